#pragma once
// Text-message codec of one radio panel. Texts and acknowledgements travel as
// frames in the payload of the channel's text-message stream:
//   0  u16  check word, CRC-16/XMODEM over bytes 2 to the end
//   2  u32  IPv4 address of the radio (destination when sending, source when receiving)
//   6  u8,u8 0 when sending, not read when receiving
//   8  u16  PDU length L (bytes after this field)
//   10 PDU: header, address length A, A address bytes, 0-2 extension bytes, text
// All fields big-endian; the text is UTF-16 little-endian.
#include "terminal/engine/TTmsRec.h"
#include "terminal/engine/TXcmpQueue.h"
#include <QObject>

class TFifo;

class TTms : public QObject
{
    Q_OBJECT
public:
    static constexpr int RxBufBytes = 1568;   // longest record of the receive slot
    static constexpr int MaxTextBytes = 522;  // 261 UTF-16 units
    static constexpr int HeadBytes = 10;      // check word, address, two zero bytes, L
    static constexpr int MaxFrameBytes = HeadBytes + 4 + MaxTextBytes;
    static constexpr quint32 SvcAddr = 0xC0A80A01; // 192.168.10.1
    static constexpr std::size_t QueuePlaces = 256;

    explicit TTms(QObject* parent = nullptr);

    void init(TFifo* tx, TFifo* rx);
    // Switches the transmit ring on or off and empties both queues.
    void setRun(bool en);

    void sendTxt(const TmsTxtRec& rec);
    void sendSvc();
    void sendAck(quint8 seq, quint32 addr, bool positive);

    bool getTxt(TmsTxtRec* out) { return txt.pop(out); }
    bool getAck(TmsAckRec* out) { return ack.pop(out); }

public slots:
    void Recv();

signals:
    void Txt();
    void Ack();

private:
    void decode(const quint8* frame, int n);
    void sendPdu(quint32 addr, const quint8* pdu, int length);

    TFifo* txRing = nullptr;
    TFifo* rxRing = nullptr;
    TXcmpQueue<TmsTxtRec, QueuePlaces> txt;
    TXcmpQueue<TmsAckRec, QueuePlaces> ack;
};
