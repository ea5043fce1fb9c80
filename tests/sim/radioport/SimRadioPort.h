#pragma once
// A controller's radio port as a terminal meets it, on 127.0.0.1:
// - XCMP over TCP: a listening port; every message travels behind its length
//   (u16, big-endian); the port records what it receives, sends what a test
//   scripts (whole messages, raw segments, the vendor broadcast 0xBFFF naming
//   its RTP targets) and can answer requests by opcode;
// - RTP/RTCP over UDP: one socket per port it names, each service sent from the
//   port named for it to the address the terminal's link comes from (127.0.0.1
//   before a link); RTP packets with scripted sequence, payload type, SSRC,
//   timestamp and pauses; sender and receiver reports; every datagram received
//   is recorded with the ports it travelled between.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QVector>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;
class QTimer;

// One service entry of the vendor broadcast: payload type, UDP port, SSRC.
struct SimTarget {
    quint8 pt = 0;
    quint16 port = 0;
    quint32 ssrc = 0;
};

// One RTP packet, as sent by the port or as read back from a datagram.
struct SimRtp {
    quint8 byte0 = 0x80;   // version 2, no padding, extension or CSRCs
    bool marker = false;
    quint8 pt = 0;
    quint16 seq = 0;
    quint32 ts = 0;
    quint32 ssrc = 0;
    QByteArray payload;
    int gapMs = 0;         // pause before the packet when played

    QByteArray encode() const;
    static bool decode(const QByteArray& d, SimRtp* out); // false: not a 12-byte-headed RTP packet
};

// One RTCP report block.
struct SimReportBlock {
    quint32 ssrc = 0;
    quint8 fraction = 0;
    quint32 lost = 0;      // 24 bits
    quint32 extSeq = 0;
    quint32 jitter = 0;
    quint32 lsr = 0;
    quint32 dlsr = 0;
};

struct SimDatagram {
    quint16 to = 0;        // the port's own UDP port that received it
    quint16 from = 0;      // the sender's port
    QByteArray data;
};

class SimRadioPort : public QObject
{
    Q_OBJECT
public:
    explicit SimRadioPort(QObject* parent = nullptr);
    ~SimRadioPort() override;

    // XCMP link
    quint16 xcmpPort() const;
    bool linked() const;
    quint16 linkPeerPort() const;        // the terminal's end of the link
    void sendXcmp(const QByteArray& msg);
    void sendRaw(const QByteArray& bytes);
    void sendPelk(quint8 radioType, bool ready, const SimTarget (&t)[5]);
    void answer(quint16 opcode, const QByteArray& reply); // send reply to every message with opcode
    void dropLink();
    static QByteArray frame(const QByteArray& msg);
    static QByteArray pelk(quint8 radioType, bool ready, const SimTarget (&t)[5]);
    static bool readPelk(const QByteArray& msg, quint8* radioType, bool* ready, SimTarget (&t)[5]);

    QList<QByteArray> xcmp;              // messages received, without their lengths
    qint64 xcmpBytes = 0;                // bytes received on the link

    // RTP/RTCP
    quint16 openUdp(quint16 port = 0);   // 0: a port the system chooses; returns the port
    void sendDatagram(quint16 from, quint16 to, const QByteArray& d);
    void sendRtp(quint16 from, quint16 to, const SimRtp& p);
    void play(quint16 from, quint16 to, const QVector<SimRtp>& script); // played() at the end
    static QByteArray senderReport(quint32 ssrc, quint32 ntpSec, quint32 ntpFrac, quint32 rtpTs, quint32 pkts,
                                   quint32 octets, const QVector<SimReportBlock>& blocks);
    static QByteArray receiverReport(quint32 ssrc, const QVector<SimReportBlock>& blocks);
    QList<SimDatagram> datagrams;        // everything received, in order
    QList<SimDatagram> datagramsTo(quint16 port) const;

signals:
    void linkUp();
    void linkDown();
    void xcmpArrived();
    void datagramArrived();
    void played();

private slots:
    void accept();
    void readLink();
    void linkClosed();
    void readUdp();
    void playNext();

private:
    QTcpServer* server;
    QHostAddress peer; // where UDP goes: the linked terminal, else 127.0.0.1
    QTcpSocket* link = nullptr;
    QByteArray rxBuf;
    QHash<quint16, QByteArray> answers;
    QMap<quint16, QUdpSocket*> udp;
    QTimer* player;
    QVector<SimRtp> script;
    int scriptAt = 0;
    quint16 scriptFrom = 0;
    quint16 scriptTo = 0;
};
