#pragma once
// A network engine on its FIFO set, with everything it signals recorded, and the
// helpers the network tests share. Peers are SimRadioPort instances on 127.0.0.1.
#include "config/TTermFifoSet.h"
#include "sim/radioport/SimRadioPort.h"
#include "terminal/engine/TNetClock.h"
#include "config/TNetRep.h"
#include "terminal/engine/TNetTrcRec.h"
#include "terminal/engine/TThreadNet.h"
#include <QtNetwork>
#include <QtTest>
#include <cstring>

// A clock the test sets.
class FixedClock : public TNetClock
{
public:
    QDateTime t = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250));
    QDateTime now() const override { return t; }
};

inline quint32 todOf(const QTime& t)
{
    return todStamp(t.hour(), t.minute(), t.second(), t.msec());
}

inline quint32 rd32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8
        | quint8(b[at + 3]);
}

// Little-endian u32 / u16 at a byte offset of a record.
inline quint32 le32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}
inline quint16 le16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Runs a helper that checks things and leaves the test when it failed.
#define NET_TRY(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (0)

struct NetRig {
    TTermFifoSet fifos;
    TThreadNet net{nullptr, &fifos};
    FixedClock clock;
    QStringList log;
    QList<QPair<int, int>> sts;            // (channel, state)
    QList<QPair<int, int>> err;            // (channel, socket error)
    QList<QPair<int, TNetRtpTarget>> src;  // (channel, source target)
    QList<QPair<int, QString>> cfgSeen;    // stsCfg (channel, name); enabled in cfgEnabled
    QList<bool> cfgEnabled;
    QList<QPair<int, QByteArray>> xcmpTrc, appTrc;

    NetRig()
    {
        QObject::connect(&net, &TThreadNet::mes, [this](const QString& s) { log << s; });
        QObject::connect(&net, &TThreadNet::setSts, [this](quint8 c, TNetSts_Enum s) { sts << qMakePair(int(c), int(s)); });
        QObject::connect(&net, &TThreadNet::errHost, [this](quint8 c, qint8 e) { err << qMakePair(int(c), int(e)); });
        QObject::connect(&net, &TThreadNet::rtpSrc, [this](quint8 c, TNetRtpTarget t) { src << qMakePair(int(c), t); });
        QObject::connect(&net, &TThreadNet::stsCfg, [this](quint8 c, bool en, QString name) {
            cfgSeen << qMakePair(int(c), name);
            cfgEnabled << en;
        });
        QObject::connect(&net, &TThreadNet::xcmpTrc, [this](quint8 c, QByteArray r) { xcmpTrc << qMakePair(int(c), r); });
        QObject::connect(&net, &TThreadNet::appTrc, [this](quint8 c, QByteArray r) { appTrc << qMakePair(int(c), r); });
    }

    // Settings of a channel that binds to 127.0.0.1 with system-chosen ports and
    // connects to 127.0.0.1:port (or to the name given).
    static TTermNetCfg cfgTo(quint16 port, const char* name = nullptr)
    {
        TTermNetCfg c;
        std::memset(&c, 0, sizeof c);
        const char16_t label[] = u"Канал";
        for (int i = 0; i < 5; ++i)
            c.name[i] = quint16(label[i]);
        c.flags = 1;
        c.ifAddr = 0x7F000001;
        c.ctrlPort = port;
        if (name) {
            std::strncpy(reinterpret_cast<char*>(c.ctrlName), name, sizeof c.ctrlName);
        } else {
            c.flags |= 4;
            c.ctrlAddr = 0x7F000001;
        }
        return c;
    }

    QTcpSocket* tcp(int ch) { return net.findChild<QTcpSocket*>(QStringLiteral("xcmp%1").arg(ch)); }
    QUdpSocket* udp(int ch, int s) { return net.findChild<QUdpSocket*>(QStringLiteral("rtp%1.%2").arg(ch).arg(s)); }

    bool hasSts(int ch, int state) const { return sts.contains(qMakePair(ch, state)); }

    // Starts channel ch towards sim and waits until both ends have the link
    // (wrap the call in NET_TRY).
    void link(int ch, SimRadioPort& sim, TTermNetCfg cfg)
    {
        net.setCfg(quint8(ch), cfg);
        net.setRun(quint8(ch), true);
        QTRY_VERIFY_WITH_TIMEOUT(hasSts(ch, 1) && sim.linked(), 10000);
    }
    void link(int ch, SimRadioPort& sim) { link(ch, sim, cfgTo(sim.xcmpPort())); }

    // All records of a ring (switched on for the test), at most cap bytes each.
    QList<QByteArray> drain(int ring, unsigned cap = 2048)
    {
        QList<QByteArray> out;
        QByteArray buf(int(cap), 0);
        quint16 len = 0;
        while (fifos[ring].Get(buf.data(), &len, cap))
            out << buf.left(len);
        return out;
    }

    // The channel's network report, read back from its ring.
    QByteArray report(int ch)
    {
        TFifo& f = fifos[TTermFifoSet::netRep(ch)];
        f.Run(true);
        net.reqRep(quint8(ch));
        QList<QByteArray> r = drain(TTermFifoSet::netRep(ch), TNetRepSize);
        f.Run(false);
        return r.size() == 1 ? r[0] : QByteArray();
    }

    int logCount(const QString& line) const { return log.count(line); }
    bool logHas(const QString& prefix) const
    {
        for (const QString& l : log)
            if (l.startsWith(prefix))
                return true;
        return false;
    }
};

// Offsets of the network report.
namespace RepOff {
constexpr int TcpConnects = 0, XcmpTxPkts = 8, XcmpTxBytes = 12, XcmpRxPkts = 16, XcmpRxBytes = 20, XcmpRxErrors = 24;
constexpr int LocalIp = 64, RxPort = 68, Pad = 78, PeerIp = 80;
constexpr int svc(int s) { return 84 + 92 * s; }
constexpr int TxPort = 0, TxSsrc = 4, TxPt = 8, TxSeq = 12, TxPkts = 16, TxBytes = 20, RrLost = 24, RrExtSeq = 28,
              RrJitter = 32, RrLsr = 36, RrDlsr = 40, RxSsrc = 44, RxPt = 48, RxExtSeq = 52, RxPkts = 56, RxLost = 60,
              RxJitter = 64, RxBytes = 68, SrNtpSec = 72, SrNtpFrac = 76, SrRtpTime = 80, SrPkts = 84, SrBytes = 88;
} // namespace RepOff
