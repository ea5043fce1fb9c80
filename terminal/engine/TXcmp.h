#pragma once
// XCMP codec of one radio panel: builds the requests and broadcasts the panel
// sends to its radio and decodes the replies and broadcasts the radio sends
// back. Messages travel whole (opcode first, big-endian, without the TCP length
// word) through the channel's XCMP transmit and receive rings.
#include "config/TTermNetCfg.h"
#include "terminal/engine/TXcmpQueue.h"
#include "terminal/engine/TXcmpRec.h"
#include <QByteArray>
#include <QObject>

class TFifo;

class TXcmp : public QObject
{
    Q_OBJECT
public:
    static constexpr int RxBufBytes = 1500;   // receive records are at most 520 bytes
    static constexpr int PelkBytes = 44;      // vendor broadcast 0xBFFF
    static constexpr std::size_t QueuePlaces = 256;

    explicit TXcmp(QObject* parent = nullptr);

    // Keeps the two rings and decodes whatever the receive ring gets from now on.
    void init(TFifo* tx, TFifo* rx);
    // Switches the transmit ring on or off and starts over: empty queues,
    // no model text, not transmitting.
    void setRun(bool en);

    void reqSts(quint8 cond);
    void reqDisp(quint8 a, quint8 b);
    void reqInd(quint8 a, quint8 b);
    void reqTxCtrl(quint8 a, quint8 b);
    void sendPui(quint16 key, quint8 state);
    void sendPelk(bool ready, const TNetRtpTarget* target);

    // A vendor broadcast read by someone else (its opcode word already in host
    // order; only bytes 2 to 43 are read). Shorter than 44 bytes: ignored.
    void putPelk(const void* msg, int length);

    bool getPelk(XcmpPelkRec* out) { return pelk.pop(out); }
    bool getDisp(XcmpDispRec* out) { return disp.pop(out); }
    bool getInd(XcmpIndRec* out) { return ind.pop(out); }
    QByteArray getModel() const { return model; }
    bool isTx() const { return tx; }

public slots:
    void Recv();

signals:
    void chgPelk();
    void chgDisp();
    void chgInd();
    void chgModel();
    void chgTxCtrl();

private:
    void decode(const quint8* msg, int length);
    void send(const quint8* msg, int length);
    void decodePelk(const quint8* msg);
    void decodeStatus(const quint8* msg, int length);
    void decodeDisplay(const quint8* msg, int length, int regionAt, int countAt);
    void decodeIndicators(const quint8* msg, int length, int countAt, int sizeAt, int firstAt);
    void decodeTxCtrl(quint8 mode, quint8 state);

    TFifo* txRing = nullptr;
    TFifo* rxRing = nullptr;
    TXcmpQueue<XcmpPelkRec, QueuePlaces> pelk;
    TXcmpQueue<XcmpDispRec, QueuePlaces> disp;
    TXcmpQueue<XcmpIndRec, QueuePlaces> ind;
    QByteArray model;
    bool tx = false;
};
