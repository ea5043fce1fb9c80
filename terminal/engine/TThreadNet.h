#pragma once
// The terminal's network engine: eight IP channels, each an XCMP control link over
// TCP to a radio port of a controller and five RTP/RTCP service streams over UDP.
// It derives from QThread but is never started: its sockets, timers and slots all
// run in the GUI thread's event loop, and every FIFO put runs its consumer inline.
#include "terminal/engine/TNetClock.h"
#include "config/TNetRep.h"
#include "terminal/engine/TNetStream.h"
#include "terminal/engine/TNetXcmpFrame.h"
#include "config/TTermNetCfg.h"
#include <QByteArray>
#include <QString>
#include <QThread>

class QSignalMapper;
class QTcpSocket;
class QTimer;
class QUdpSocket;
class QAbstractSocket;
class QHostAddress;
class TFifo;
class TTermFifoSet;

// One IP channel of the engine.
struct TNetChan {
    enum : quint8 { Running = 1, Linked = 2 };
    quint8 num = 0;
    quint8 state = 0;               // Running: started; Linked: XCMP link connected
    TTermNetCfg cfg{};
    quint32 cnt[RepLinkWords] = {}; // link counters, TNetRep words 0..15
    TNetXcmpFrame frame;            // receive framing state of the XCMP link
    quint8 sockExpected = 0;        // service sockets the last destination target opened
    quint8 sockConnected = 0;       // of them, connected so far
    QTcpSocket* tcp = nullptr;
    QUdpSocket* udp[5] = {};
    TNetStream st[5];
    QTimer* tmr[5] = {};
    TFifo* xcmpTx = nullptr;        // [18+5ch]
    TFifo* xcmpRx = nullptr;        // [58+5ch]
    TFifo* rx[5] = {};              // service receive: [9+ch] for audio, [58+5ch+s]
    TFifo* tx[5] = {};              // service transmit [18+5ch+s], s = 1..4
};

class TThreadNet : public QThread
{
    Q_OBJECT
public:
    static constexpr int Channels = 8;

    TThreadNet(QObject* parent, TTermFifoSet* fifos);
    ~TThreadNet() override;

    // Local date and time for the RTP clock, RTCP and trace stamps; nullptr: the system clock.
    void setClock(const TNetClock* clock) { this->clock = clock; }

signals:
    void stsCfg(quint8, bool, QString);
    void setSts(quint8, TNetSts_Enum);
    void rtpSrc(quint8, TNetRtpTarget);
    void xcmpTrc(quint8, QByteArray);
    void appTrc(quint8, QByteArray);
    void audTrc(quint8, QByteArray); // declared beside the two above; never emitted
    void mes(const QString&);
    void errHost(quint8, qint8);

public slots:
    void setCfg(quint8 num, TTermNetCfg cfg);
    void getCfg(quint8 num);
    void setRun(quint8 num, bool en);
    void audRun(quint8 num, bool en);
    void audPtt(quint8 num, bool en);
    void rtpDst(quint8 num, TNetRtpTarget dst);
    void rstRep(quint8 num);
    void reqRep(quint8 num);
    void runTrcNet(quint8 num, bool en);
    void runTrcRad(quint8 num, bool en);

private slots:
    void xcmpConnect(int num);
    void xcmpDisconnect(int num);
    void xcmpError(int num);
    void xcmpRx(int num);
    void xcmpTxp(int num);
    void rtpConnect(int key);
    void rtpDisconnect(int key);
    void rtpError(int key);
    void rtpRx(int key);
    void rtpTmr(int key);
    void appTxp(int key);
    void audTxp();

private:
    enum Mapper { MTcpConn, MTcpDisc, MTcpErr, MTcpRead, MUdpConn, MUdpDisc, MUdpErr, MUdpRead,
                  MXcmpTx, MAppTx, MTimer, MapperCount };

    QString hostText(const TNetChan& c) const;
    static QString addrText(const QAbstractSocket* s);
    static QString dotted(const QHostAddress& a);
    void bindSockets(TNetChan& c);
    quint32 newRxSsrc(quint32 seed) const;
    void startStreams(TNetChan& c);
    QUdpSocket* sendSocket(TNetChan& c, const TNetStream& s) const;
    void sendBuilt(TNetChan& c, int svc, quint8 pt, quint32 ts, int length);
    void sendReport(TNetChan& c, int svc);
    void deliver(TNetChan& c, const TNetRtp::Delivery& d);
    void trace(bool xcmp, int ch, quint8 dir, const quint8* data, int n);
    QDateTime now() const;
    quint32 tod() const;

    TTermFifoSet* fifos;
    TFifo* audTx;                   // [17]
    const TNetClock* clock = nullptr;
    TNetClock sysClock;
    QSignalMapper* mapper[MapperCount] = {};
    quint16 runMask = 0;
    quint16 pttMask = 0;
    quint16 trcNetMask = 0;         // datagram trace, bit per channel
    quint16 trcRadMask = 0;         // XCMP trace, bit per channel
    TNetChan chan[Channels];

    // Datagram buffers: one for reading (shared by all channels), one for building
    // what is sent, one record of the audio transmit ring.
    quint8 rxBuf[TNetRtp::MaxDatagram];
    quint8 txBuf[TNetRtp::HeadBytes + TNetRtp::MaxPayload];
    quint8 srBuf[TNetRtp::SrBytes];
    TAudPkt audTxRec;
    TAudPkt audRxRec;
};
