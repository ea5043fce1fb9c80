/*
 * Carries each channel's rings over the network: one TCP link for XCMP messages and up to five UDP
 * sockets for RTP streams, stream 0 being audio. Signal mappers turn socket, ring and timer
 * signals into calls that bear the channel, or the channel and stream. setRun binds the sockets
 * and opens the link; rtpDst takes the peer's ports and connects the UDP sockets; once the last
 * expected one is up, startStreams hands out the local ports by rtpSrc and starts the report
 * timers. When the link closes, the streams close with it. The packet buffers are shared by the
 * channels.
 */
#include "terminal/engine/TThreadNet.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TNetClock.h"
#include "terminal/engine/TNetKeepAlive.h"
#include "terminal/engine/TNetTexts.h"
#include "terminal/engine/TNetTrcRec.h"
#include <QDebug>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QSignalMapper>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <cstring>

namespace {

constexpr int KeepAliveIdleMs = 15000;
constexpr int KeepAliveIntervalMs = 10000;
// A stream's rtcpPeriod counts these ticks, so a period of 5 means a report about every five
// seconds.
constexpr int RtcpTickMs = 1000;

// Channel 2, stream 3 gives 515; the handlers split it again with key >> 8 (2) and key & 0xFF (3),
// so a stream number must stay below 256.
inline int keyOf(int ch, int svc) { return ch * 256 + svc; }

} // namespace

TThreadNet::TThreadNet(QObject* parent, TTermFifoSet* fifos)
    : QThread(parent)
    , fifos(fifos)
    , audTx(fifos->at(TTermFifoSet::AudTx))
{
    for (auto& m : mapper)
        m = new QSignalMapper(this);
    connect(mapper[MTcpConn], &QSignalMapper::mappedInt, this, &TThreadNet::xcmpConnect);
    connect(mapper[MTcpDisc], &QSignalMapper::mappedInt, this, &TThreadNet::xcmpDisconnect);
    connect(mapper[MTcpErr], &QSignalMapper::mappedInt, this, &TThreadNet::xcmpError);
    connect(mapper[MTcpRead], &QSignalMapper::mappedInt, this, &TThreadNet::xcmpRx);
    connect(mapper[MUdpConn], &QSignalMapper::mappedInt, this, &TThreadNet::rtpConnect);
    connect(mapper[MUdpDisc], &QSignalMapper::mappedInt, this, &TThreadNet::rtpDisconnect);
    connect(mapper[MUdpErr], &QSignalMapper::mappedInt, this, &TThreadNet::rtpError);
    connect(mapper[MUdpRead], &QSignalMapper::mappedInt, this, &TThreadNet::rtpRx);
    connect(mapper[MXcmpTx], &QSignalMapper::mappedInt, this, &TThreadNet::xcmpTxp);
    connect(mapper[MAppTx], &QSignalMapper::mappedInt, this, &TThreadNet::appTxp);
    connect(mapper[MTimer], &QSignalMapper::mappedInt, this, &TThreadNet::rtpTmr);

    // A socket's connected, disconnected, error and readyRead go to four mappers in a row.
    const auto mapSocket = [this](QAbstractSocket* s, int first, int id) {
        const auto map = qOverload<>(&QSignalMapper::map);
        // The enumerators from first on must stand in the order connected, disconnected, error,
        // read, for the TCP and the UDP group alike; another order would send a signal to the
        // wrong handler.
        for (int m = 0; m < 4; ++m)
            mapper[first + m]->setMapping(s, id);
        connect(s, &QAbstractSocket::connected, mapper[first], map);
        connect(s, &QAbstractSocket::disconnected, mapper[first + 1], map);
        connect(s, &QAbstractSocket::errorOccurred, mapper[first + 2], map);
        connect(s, &QIODevice::readyRead, mapper[first + 3], map);
    };

    std::memset(rxBuf, 0, sizeof rxBuf);
    std::memset(txBuf, 0, sizeof txBuf);
    std::memset(srBuf, 0, sizeof srBuf);
    std::memset(&audTxRec, 0, sizeof audTxRec);
    std::memset(&audRxRec, 0, sizeof audRxRec);

    for (int ch = 0; ch < Channels; ++ch) {
        TNetChan& c = chan[ch];
        c.num = quint8(ch);
        c.xcmpTx = fifos->at(TTermFifoSet::tx(ch, 0));
        c.xcmpRx = fifos->at(TTermFifoSet::rx(ch, 0));

        c.tcp = new QTcpSocket(this);
        c.tcp->setObjectName(QStringLiteral("xcmp%1").arg(ch));
        mapSocket(c.tcp, MTcpConn, ch);
        mapper[MXcmpTx]->setMapping(c.xcmpTx, ch);
        connect(c.xcmpTx, &TFifo::Data, mapper[MXcmpTx], qOverload<>(&QSignalMapper::map));

        for (int s = 0; s < 5; ++s) {
            const int key = keyOf(ch, s);
            c.st[s].clear();
            // Given after the clear, and not given again by rtpDst, which clears the stream too.
            // rtpConnect and rtpError look the stream's name up by it.
            c.st[s].svc = quint32(s);
            QUdpSocket* u = new QUdpSocket(this);
            u->setObjectName(QStringLiteral("rtp%1.%2").arg(ch).arg(s));
            c.udp[s] = u;
            mapSocket(u, MUdpConn, key);
            // Stream 0 delivers into the channel's audio ring and has no sending ring of its own:
            // outgoing audio comes from the one ring audTx, which audTxp spreads over the
            // channels.
            c.rx[s] = fifos->at(s == 0 ? TTermFifoSet::audRx(ch) : TTermFifoSet::rx(ch, s));
            if (s > 0) {
                c.tx[s] = fifos->at(TTermFifoSet::tx(ch, s));
                mapper[MAppTx]->setMapping(c.tx[s], key);
                connect(c.tx[s], &TFifo::Data, mapper[MAppTx], qOverload<>(&QSignalMapper::map));
                c.tx[s]->Run(true);
            }
            c.rx[s]->Run(true);
            QTimer* t = new QTimer(this);
            t->setObjectName(QStringLiteral("rtcp%1.%2").arg(ch).arg(s));
            t->setInterval(RtcpTickMs);
            c.tmr[s] = t;
            mapper[MTimer]->setMapping(t, key);
            connect(t, &QTimer::timeout, mapper[MTimer], qOverload<>(&QSignalMapper::map));
        }
        c.xcmpTx->Run(true);
        c.xcmpRx->Run(true);
    }
    connect(audTx, &TFifo::Data, this, &TThreadNet::audTxp);
}

TThreadNet::~TThreadNet()
{
    // The sockets die with the engine's children; their last signals must not
    // reach an engine that is half destroyed.
    for (TNetChan& c : chan) {
        c.tcp->blockSignals(true);
        c.tcp->abort();
        for (QUdpSocket* u : c.udp) {
            u->blockSignals(true);
            u->abort();
        }
    }
}

// ---- helpers ---------------------------------------------------------------

QDateTime TThreadNet::now() const
{
    return clock ? clock->now() : sysClock.now();
}

quint32 TThreadNet::tod() const
{
    return clock ? clock->tod() : sysClock.tod();
}

QString TThreadNet::dotted(const QHostAddress& a)
{
    bool ok = false;
    // An IPv4 address mapped into IPv6 converts as well and is shown in its short dotted form;
    // what cannot be converted keeps its own text.
    const quint32 v = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v).toString() : a.toString();
}

QString TThreadNet::addrText(const QAbstractSocket* s)
{
    return dotted(s->localAddress()) + QLatin1Char('[') + QString::number(s->localPort()) + QStringLiteral("] <=> ")
        + dotted(s->peerAddress()) + QLatin1Char('[') + QString::number(s->peerPort()) + QLatin1Char(']');
}

QString TThreadNet::hostText(const TNetChan& c) const
{
    if (c.cfg.flags & 4)
        return QHostAddress(c.cfg.ctrlAddr).toString();
    // The name may fill its field without a closing zero, so the scan is bounded by the field's
    // size.
    int n = 0;
    while (n < int(sizeof c.cfg.ctrlName) && c.cfg.ctrlName[n])
        ++n;
    return QString::fromUtf8(reinterpret_cast<const char*>(c.cfg.ctrlName), n);
}

void TThreadNet::trace(bool xcmp, int ch, quint8 dir, const quint8* data, int n)
{
    // XCMP and RTP traces are switched separately, one bit per channel. With the bit clear no
    // record is built, so callers may call this for every packet.
    const quint16 mask = xcmp ? trcRadMask : trcNetMask;
    if (!(mask & (1u << ch)))
        return;
    const QByteArray rec = netTrcRec(now().time(), dir, data, n);
    if (xcmp)
        emit xcmpTrc(quint8(ch), rec);
    else
        emit appTrc(quint8(ch), rec);
}

// ---- settings and channel start/stop ---------------------------------------

void TThreadNet::setCfg(quint8 num, TTermNetCfg cfg)
{
    if (num >= Channels)
        return;
    // The sockets are not touched here. Bindings change at the next start of the channel, while
    // rtpDst reads the host and startStreams the report periods from whatever settings are stored
    // when they run.
    chan[num].cfg = cfg;
    getCfg(num);
}

void TThreadNet::getCfg(quint8 num)
{
    if (num >= Channels)
        return;
    const TTermNetCfg& cfg = chan[num].cfg;
    // The name holds at most ten UTF-16 units, and one of full length has no closing zero.
    int n = 0;
    while (n < 10 && cfg.name[n])
        ++n;
    emit stsCfg(num, (cfg.flags & 1) != 0, QString::fromUtf16(reinterpret_cast<const ushort*>(cfg.name), n));
}

void TThreadNet::bindSockets(TNetChan& c)
{
    QHostAddress addr;
    quint16 tcpPort = 0;
    quint16 udpPort[5] = {};
    // With this flag the ports stay 0, so the system picks free ones, and the address is the first
    // IPv4 one found for the machine's own name. If none is found, the sockets bind to any IPv4
    // address.
    if (c.cfg.flags & 2) {
        addr = QHostAddress(QHostAddress::AnyIPv4);
        // This form of the lookup blocks: the caller of setRun waits here until the name is
        // resolved or the lookup fails.
        const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                addr = a;
                break;
            }
        }
    } else {
        addr = QHostAddress(c.cfg.ifAddr);
        tcpPort = c.cfg.xcmpPort;
        std::memcpy(udpPort, c.cfg.udpPort, sizeof udpPort);
    }
    // A socket left bound by an earlier run is closed and bound afresh; one that is
    // still connecting or looking up its host is left alone.
    auto bindOne = [&](QAbstractSocket* s, quint16 port) {
        if (s->state() == QAbstractSocket::BoundState)
            s->abort();
        if (s->state() == QAbstractSocket::UnconnectedState)
            s->bind(addr, port);
    };
    bindOne(c.tcp, tcpPort);
    for (int s = 0; s < 5; ++s)
        bindOne(c.udp[s], udpPort[s]);
}

void TThreadNet::setRun(quint8 num, bool en)
{
    if (num >= Channels)
        return;
    TNetChan& c = chan[num];
    c.frame.reset();
    if (!en) {
        if (!(c.state & TNetChan::Running))
            return;
        // Cleared before anything closes: xcmpError passes over errors of a channel that is not
        // running, so one raised by the closing itself does not start a second stop.
        c.state &= quint8(~TNetChan::Running);
        // Disconnecting runs the close handling at once (xcmpDisconnect, rtpDisconnect).
        if (c.tcp->state() == QAbstractSocket::ConnectedState)
            c.tcp->disconnectFromHost();
        // xcmpDisconnect has closed these if the link was up; the loop is for streams connected
        // while it was not.
        for (QUdpSocket* u : c.udp)
            if (u->state() == QAbstractSocket::ConnectedState)
                u->disconnectFromHost();
        return;
    }
    if (c.state & TNetChan::Running)
        return;
    // Comes before the connect, since a socket connects from the local address and port it is
    // already bound to.
    bindSockets(c);
    // Set before connectToHost, because a failure may be signalled from inside that call and
    // xcmpError ignores a channel that is not marked running.
    c.state |= TNetChan::Running;
    const QString host = hostText(c);
    emit mes(QString::fromUtf8(TNetText::TcpConnecting) + host + QLatin1Char('[') + QString::number(c.cfg.ctrlPort)
             + QLatin1Char(']'));
    c.tcp->connectToHost(host, c.cfg.ctrlPort, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void TThreadNet::audRun(quint8 num, bool en)
{
    if (num >= Channels)
        return;
    if (en) {
        runMask |= quint16(1u << num);
    } else {
        runMask &= quint16(~(1u << num));
        // Stopping the audio also releases the channel's ptt bit, so that it is not found still
        // pressed at the next audRun.
        pttMask &= quint16(~(1u << num));
    }
}

void TThreadNet::audPtt(quint8 num, bool en)
{
    if (num >= Channels)
        return;
    if (en)
        pttMask |= quint16(1u << num);
    else
        pttMask &= quint16(~(1u << num));
}

// ---- XCMP link ---------------------------------------------------------------

void TThreadNet::xcmpConnect(int num)
{
    TNetChan& c = chan[num];
    // A failure here is logged and no more: the link is used without the keep-alive settings.
    if (!netKeepAlive(c.tcp->socketDescriptor(), KeepAliveIdleMs, KeepAliveIntervalMs))
        qDebug("%s", TNetText::KeepAliveError);
    c.state |= TNetChan::Linked;
    c.cnt[RepTcpConnects] += 1;
    // A new link starts at a message boundary, so whatever was left of a message from the link
    // before must not be joined to it.
    c.frame.reset();
    emit mes(QString::fromUtf8(TNetText::Opened) + QStringLiteral("XCMP ") + addrText(c.tcp));
    emit setSts(quint8(num), NetStsConnected);
}

void TThreadNet::xcmpDisconnect(int num)
{
    TNetChan& c = chan[num];
    emit mes(QString::fromUtf8(TNetText::Closed) + QStringLiteral("XCMP ") + addrText(c.tcp));
    // The streams do not outlive the link. Each disconnect runs rtpDisconnect, which clears the
    // streams of that socket and, after the last one, announces that there are none.
    for (QUdpSocket* u : c.udp)
        if (u->state() == QAbstractSocket::ConnectedState)
            u->disconnectFromHost();
    // Running is left to setRun; when the link is lost through an error, xcmpError calls it.
    c.state &= quint8(~TNetChan::Linked);
    emit setSts(quint8(num), NetStsClosed);
}

void TThreadNet::xcmpError(int num)
{
    TNetChan& c = chan[num];
    if (!(c.state & TNetChan::Running))
        return;
    // Taken before setRun closes the socket, so that errHost reports the error that led here.
    const QAbstractSocket::SocketError code = c.tcp->error();
    if (code == QAbstractSocket::AddressInUseError)
        return;
    // A plain network error gives no message texts, but it stops the channel and is reported
    // through errHost like the others.
    if (code != QAbstractSocket::NetworkError) {
        emit mes(QString::fromUtf8(TNetText::SvcError) + QStringLiteral("XCMP: ") + c.tcp->errorString()
                 + QStringLiteral(" [") + QString::number(int(code)) + QLatin1Char(']'));
        // A connection that never came up has no peer address: name the target instead.
        const bool havePeer = !c.tcp->peerAddress().isNull();
        const QString peer = havePeer ? dotted(c.tcp->peerAddress()) : hostText(c);
        const quint16 port = havePeer ? c.tcp->peerPort() : c.cfg.ctrlPort;
        emit mes(QString::fromUtf8(TNetText::TcpFailed) + QString::number(num + 1) + QStringLiteral("=>") + peer
                 + QStringLiteral(" [") + QString::number(port) + QLatin1Char(']'));
    }
    setRun(quint8(num), false);
    // Receivers of the signals sent while closing may start the channel again at once; errHost is
    // then left out, as it would be taken for a failure of the new run.
    if (!(c.state & TNetChan::Running))
        emit errHost(quint8(num), qint8(code));
}

void TThreadNet::xcmpRx(int num)
{
    TNetChan& c = chan[num];
    quint8 msg[TNetXcmpFrame::MaxMsg];
    // Each put runs the slot's consumer at once; it may stop the channel.
    while (c.tcp->state() == QAbstractSocket::ConnectedState) {
        quint16 len = 0;
        const TNetXcmpFrame::Result r = c.frame.next(*c.tcp, msg, &len);
        if (r == TNetXcmpFrame::None)
            break;
        // A dropped message is counted and reading goes on, since whole messages may already wait
        // behind it.
        if (r == TNetXcmpFrame::Dropped) {
            c.cnt[RepXcmpRxErrors] += 1;
            continue;
        }
        c.cnt[RepXcmpRxPkts] += 1;
        c.cnt[RepXcmpRxBytes] += len;
        trace(true, num, TrcRx, msg, len);
        c.xcmpRx->Put(msg, len);
    }
}

void TThreadNet::xcmpTxp(int num)
{
    TNetChan& c = chan[num];
    quint8 block[2 + TNetXcmpFrame::MaxMsg];
    quint16 len = 0;
    // The ring is emptied also while the link is down. Those messages are discarded, so that a
    // later link does not begin with stale ones.
    while (c.xcmpTx->Take(block + 2, &len, TNetXcmpFrame::MaxMsg)) {
        if (c.tcp->state() != QAbstractSocket::ConnectedState)
            continue;
        // The prefix gives the length of the message alone, without its own two bytes; the byte
        // counter and the trace below include them. A 10-byte message has prefix 10 and counts 12.
        TNetRtp::put16(block, len);
        c.tcp->write(reinterpret_cast<const char*>(block), len + 2);
        c.cnt[RepXcmpTxPkts] += 1;
        c.cnt[RepXcmpTxBytes] += quint32(len) + 2;
        trace(true, num, TrcTx, block, len + 2);
    }
}

// ---- RTP/RTCP service streams -------------------------------------------------

quint32 TThreadNet::newRxSsrc(quint32 seed) const
{
    // Equal seeds give equal sequences, and rtpDst passes the same seed for all five streams. The
    // second call therefore draws the first stream's number again, finds it in use and takes the
    // next one. This needs each result to be stored in its stream before the next call.
    QRandomGenerator gen(seed);
    for (;;) {
        const quint32 v = gen.generate();
        // Zero is not given out, so it cannot be mistaken for the empty entry of a stream that is
        // not in use.
        if (v == 0)
            continue;
        bool used = false;
        for (const TNetChan& c : chan)
            for (const TNetStream& s : c.st)
                used = used || s.rxSsrc == v;
        if (!used)
            return v;
    }
}

void TThreadNet::rtpDst(quint8 num, TNetRtpTarget dst)
{
    if (num >= Channels)
        return;
    TNetChan& c = chan[num];
    const QString host = hostText(c);
    // The old connections must go before the streams are filled in below: rtpDisconnect finds its
    // streams by remote port, and would clear new ones that use the same port.
    for (QUdpSocket* u : c.udp) {
        if (u->state() == QAbstractSocket::ConnectedState)
            u->disconnectFromHost(); // runs rtpDisconnect at once
        else if (u->state() != QAbstractSocket::UnconnectedState && u->state() != QAbstractSocket::BoundState)
            u->abort(); // still looking up or connecting for an earlier target
    }
    const quint32 seed = quint32(now().time().msecsSinceStartOfDay() / 1000);
    for (int s = 0; s < 5; ++s) {
        TNetStream& st = c.st[s];
        st.clear();
        // Audio gets 96 and the last stream 100. startStreams announces the same numbers, so the
        // two places must change together.
        st.rxPt = quint8(96 + s);
        st.txSeq = 1;
        st.remotePort = dst.svc[s].port;
        st.txPt = dst.svc[s].pt;
        st.txSsrc = dst.svc[s].ssrc;
        st.rxSsrc = newRxSsrc(seed);
    }
    // One socket per distinct controller port; the audio socket always.
    bool chosen[5] = {};
    c.sockConnected = 0;
    c.sockExpected = 0;
    for (int s = 0; s < 5; ++s) {
        chosen[s] = s == 0;
        if (s > 0 && c.st[s].remotePort != 0) {
            chosen[s] = true;
            // A stream whose port an earlier stream already has shares that one's socket. Ports
            // 10, 20, 20, 0, 30 choose sockets 0, 1 and 4, so three are expected; the stream with
            // port 0 is not in use.
            for (int k = 0; k < s; ++k)
                chosen[s] = chosen[s] && c.st[k].remotePort != c.st[s].remotePort;
        }
        if (chosen[s])
            ++c.sockExpected;
    }
    // Connecting is a pass of its own because a UDP connect to a numeric address may finish inside
    // connectToHost. rtpConnect then compares with sockExpected, which must be complete, or
    // startStreams would run too early.
    for (int s = 0; s < 5; ++s) {
        if (!chosen[s])
            continue;
        emit mes(QString::fromUtf8(TNetText::RtpConnecting) + host + QLatin1Char('[')
                 + QString::number(c.st[s].remotePort) + QLatin1Char(']'));
        c.udp[s]->connectToHost(host, c.st[s].remotePort, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    }
}

void TThreadNet::startStreams(TNetChan& c)
{
    TNetRtpTarget src;
    std::memset(&src, 0, sizeof src);
    for (int i = 0; i < 5; ++i) {
        TNetStream& st = c.st[i];
        // Port 0 marks a stream not in use. It has to be skipped before the search below, where it
        // would match any unconnected socket, whose peer port is 0 too. Its entry in src stays
        // zero.
        if (st.remotePort == 0) {
            st.rtcpPeriod = 0;
            continue;
        }
        quint16 local = 0;
        // The search goes by peer port and not by stream number, so streams with a shared port get
        // the same local port.
        for (QUdpSocket* u : c.udp) {
            if (u->peerPort() == st.remotePort) {
                local = u->localPort();
                break;
            }
        }
        st.localPort = local;
        src.svc[i].pt = quint8(96 + i);
        src.svc[i].port = local;
        src.svc[i].ssrc = st.rxSsrc;
        st.rtcpPeriod = c.cfg.rtcpPeriod[i];
        // The first report comes a full period after the start. With a period of 0 the count stays
        // 0 and rtpTmr sends nothing.
        st.rtcpCount = st.rtcpPeriod;
        c.tmr[i]->start();
    }
    emit rtpSrc(c.num, src);
}

void TThreadNet::rtpConnect(int key)
{
    TNetChan& c = chan[key >> 8];
    QUdpSocket* u = c.udp[key & 0xFF];
    const quint16 peer = u->peerPort();
    QString names;
    for (TNetStream& st : c.st) {
        // One socket may serve several streams, so all that use its peer port are named and given
        // its local port.
        if (st.remotePort != 0 && st.remotePort == peer) {
            names += QLatin1String(TNetText::SvcName[st.svc]) + QLatin1Char(' ');
            if (st.localPort == 0)
                st.localPort = u->localPort(); // the send path looks the socket up by it
        }
    }
    emit mes(QString::fromUtf8(TNetText::Opened) + names + addrText(u));
    // The count stops at sockExpected, so startStreams runs once for a target, when the last
    // socket comes up, and rtpSrc carries all the ports together.
    if (c.sockConnected < c.sockExpected && ++c.sockConnected == c.sockExpected)
        startStreams(c);
}

void TThreadNet::rtpDisconnect(int key)
{
    TNetChan& c = chan[key >> 8];
    QUdpSocket* u = c.udp[key & 0xFF];
    const quint16 peer = u->peerPort();
    QString names;
    for (int i = 0; i < 5; ++i) {
        TNetStream& st = c.st[i];
        // All streams that share the socket end with it, and their names are gathered for the
        // message before they are cleared.
        if (st.remotePort != 0 && st.remotePort == peer) {
            names += QLatin1String(TNetText::SvcName[i]) + QLatin1Char(' ');
            st.clear();
            c.tmr[i]->stop();
        }
    }
    emit mes(QString::fromUtf8(TNetText::Closed) + names + addrText(u));
    // With the last socket gone every stream is cleared, and a target of zeros tells the receivers
    // of rtpSrc that no stream is left. While others are still up, nothing is announced.
    if (c.sockConnected > 0 && --c.sockConnected == 0) {
        for (int i = 0; i < 5; ++i) {
            c.st[i].clear();
            c.tmr[i]->stop();
        }
        TNetRtpTarget none;
        std::memset(&none, 0, sizeof none);
        emit rtpSrc(c.num, none);
    }
}

void TThreadNet::rtpError(int key)
{
    TNetChan& c = chan[key >> 8];
    QUdpSocket* u = c.udp[key & 0xFF];
    const QAbstractSocket::SocketError code = u->error();
    if (code == QAbstractSocket::SocketAccessError || code == QAbstractSocket::AddressInUseError)
        return;
    QString names;
    for (const TNetStream& st : c.st)
        if (st.remotePort == u->peerPort() && st.localPort == u->localPort())
            names += QLatin1String(TNetText::SvcName[st.svc]) + QLatin1Char(' ');
    // An error here is reported and changes nothing else: unlike xcmpError, this handler neither
    // closes the socket nor stops the channel.
    emit mes(QString::fromUtf8(TNetText::SvcError) + names + QStringLiteral(": ") + u->errorString()
             + QStringLiteral(" [") + QString::number(int(code)) + QLatin1Char(']'));
}

void TThreadNet::rtpRx(int key)
{
    const int ch = key >> 8;
    TNetChan& c = chan[ch];
    QUdpSocket* u = c.udp[key & 0xFF];
    // The socket's read notifier is switched on again only by a read. After an
    // ICMP port-unreachable on a connected socket readyRead comes with no
    // datagram pending (the system's error took its place); a handler that
    // read nothing then would leave the socket deaf for the rest of the run.
    // So every call reads at least once; that read, finding nothing, reports
    // the socket's error through errorOccurred (rtpError).
    bool read = false;
    for (;;) {
        const QAbstractSocket::SocketState state = u->state();
        if (state != QAbstractSocket::ConnectedState && state != QAbstractSocket::BoundState)
            break; // a consumer stopped the channel
        const bool pending = u->hasPendingDatagrams();
        if (!pending && read)
            break;
        read = true;
        const qint64 n = u->readDatagram(reinterpret_cast<char*>(rxBuf), TNetRtp::MaxDatagram);
        if (n <= 0) {
            if (!pending)
                break; // nothing was there: the notifier is armed again
            emit mes(QString::fromUtf8(TNetText::UdpError));
            if (n < 0)
                break; // nothing was taken: do not spin on it
            continue;
        }
        // Traced before it is examined, so that datagrams refused by the receive step show up as
        // well.
        trace(false, ch, TrcRx, rxBuf, int(n));
        // The peer port goes along because the socket may carry several streams, and the time of
        // day is the moment of arrival. A negative stream number means there is nothing to hand to
        // a ring.
        const TNetRtp::Delivery d = TNetRtp::receive(c.st, u->peerPort(), rxBuf, int(n), tod());
        if (d.stream >= 0)
            deliver(c, d);
    }
}

void TThreadNet::deliver(TNetChan& c, const TNetRtp::Delivery& d)
{
    TNetRtp::deliver(d, &audRxRec, c.rx);
}

QUdpSocket* TThreadNet::sendSocket(TNetChan& c, const TNetStream& s) const
{
    // Both ports must match on a connected socket. If streams 1 and 2 share a controller port,
    // both are sent through socket 1, since socket 2 was not connected. Without a match the
    // callers send nothing.
    for (QUdpSocket* u : c.udp)
        if (u->state() == QAbstractSocket::ConnectedState && u->peerPort() == s.remotePort
            && u->localPort() == s.localPort)
            return u;
    return nullptr;
}

// Sends the payload already in txBuf + 12 as one RTP packet on stream svc.
void TThreadNet::sendBuilt(TNetChan& c, int svc, quint8 pt, quint32 ts, int length)
{
    TNetStream& s = c.st[svc];
    if (s.remotePort == 0)
        return;
    QUdpSocket* u = sendSocket(c, s);
    if (!u)
        return;
    // The header goes into the space the caller left in front of the payload, so the packet leaves
    // in one write.
    TNetRtp::writeHeader(s, txBuf, pt, ts);
    const int n = TNetRtp::HeadBytes + length;
    // A datagram the socket refused (buffer full, a pending error) was not sent.
    if (u->write(reinterpret_cast<const char*>(txBuf), n) != n)
        return;
    // Counted after the write, so that these totals hold what the socket accepted; the bytes
    // include the RTP header.
    s.txPkts += 1;
    s.txBytes += quint32(n);
    trace(false, c.num, TrcTx, txBuf, n);
}

void TThreadNet::appTxp(int key)
{
    TNetChan& c = chan[key >> 8];
    const int svc = key & 0xFF;
    quint16 len = 0;
    // The payload is taken straight to its place behind the header. The ring is emptied even when
    // the stream has no target or socket, as sendBuilt then drops the packet.
    while (c.tx[svc]->Take(txBuf + TNetRtp::HeadBytes, &len, TNetRtp::MaxPayload))
        sendBuilt(c, svc, c.st[svc].txPt, tod(), len);
}

void TThreadNet::audTxp()
{
    quint16 len = 0;
    while (audTx->Take(&audTxRec, &len, sizeof audTxRec)) {
        if (len < TAudPktHead)
            continue;
        const quint16 pt = audTxRec.pt;
        // These are the types TThreadAud writes: 0 for u-law, 8 for A-law and 96 for linear
        // samples. Records of another type are passed over.
        if (pt != 0 && pt != 8 && pt != 96)
            continue;
        const int length = len - TAudPktHead;
        // The stamp was taken when the microphone frame was coded, and all channels send the same
        // one. Halves 1 and 32768 make 98304, which is 1.5 seconds in todStamp's units.
        const quint32 ts = quint32(audTxRec.tsHigh) << 16 | audTxRec.tsLow;
        for (TNetChan& c : chan) {
            if (!(runMask & (1u << c.num)))
                continue;
            std::memcpy(txBuf + TNetRtp::HeadBytes, audTxRec.payload, size_t(length));
            // Types 0 and 8 have a fixed meaning in RTP and go out unchanged. 96 stands for linear
            // sound inside the program and is replaced by the number the peer gave for this
            // stream: if that is 97, the packet says 97.
            sendBuilt(c, 0, pt == 96 ? c.st[0].txPt : quint8(pt), ts, length);
        }
    }
}

void TThreadNet::rtpTmr(int key)
{
    TNetChan& c = chan[key >> 8];
    const int svc = key & 0xFF;
    TNetStream& s = c.st[svc];
    // The stream may have been cleared since the timer was started; the timer then stops itself.
    if (s.remotePort == 0) {
        c.tmr[svc]->stop();
        return;
    }
    if (s.rtcpCount == 0)
        return;
    // A period of 3 counts 3, 2, 1, 0 and sends on the third tick, after which the count is loaded
    // again.
    if (--s.rtcpCount == 0) {
        sendReport(c, svc);
        s.rtcpCount = s.rtcpPeriod;
    }
}

void TThreadNet::sendReport(TNetChan& c, int svc)
{
    TNetStream& s = c.st[svc];
    QUdpSocket* u = sendSocket(c, s);
    if (!u)
        return;
    // The clock is read once and the stamp is worked out from that reading; a separate call of
    // tod() could give the report two different moments.
    const QDateTime t = now();
    const QTime tm = t.time();
    TNetRtp::senderReport(s, srBuf, t, todStamp(tm.hour(), tm.minute(), tm.second(), tm.msec()));
    u->write(reinterpret_cast<const char*>(srBuf), TNetRtp::SrBytes);
    trace(false, c.num, TrcTx, srBuf, TNetRtp::SrBytes);
}

// ---- reports and traces -------------------------------------------------------

void TThreadNet::rstRep(quint8 num)
{
    if (num >= Channels)
        return;
    // Clears the channel's own counters; the packet and byte counts kept in its streams last until
    // the streams are cleared.
    std::memset(chan[num].cnt, 0, sizeof chan[num].cnt);
}

void TThreadNet::reqRep(quint8 num)
{
    if (num >= Channels)
        return;
    const TNetChan& c = chan[num];
    TNetRep r;
    std::memset(&r, 0, sizeof r);
    // The record must begin with the counters, in the order of their indexes in cnt, since they
    // are copied as one block.
    std::memcpy(&r, c.cnt, sizeof c.cnt);
    r.localIp = c.tcp->localAddress().toIPv4Address();
    r.peerIp = c.tcp->peerAddress().toIPv4Address();
    for (int s = 0; s < 5; ++s) {
        const TNetStream& st = c.st[s];
        TNetRepSvc& v = r.svc[s];
        r.rxPort[s] = st.localPort;
        v.txPort = st.remotePort;
        v.txSsrc = st.txSsrc;
        v.txPt = st.txPt;
        v.txSeq = st.txSeq;
        v.txPkts = st.txPkts;
        v.txBytes = st.txBytes;
        v.rrLost = st.lastRb[0];
        v.rrExtSeq = st.lastRb[1];
        v.rrJitter = st.lastRb[2];
        v.rrLsr = st.lastRb[3];
        v.rrDlsr = st.lastRb[4];
        v.rxSsrc = st.rxSsrc;
        v.rxPt = st.rxPt;
        v.rxExtSeq = st.rxExtSeq;
        v.rxPkts = st.rxPkts;
        v.rxLost = st.rxLost;
        // The stream keeps its jitter multiplied by 16, so a stored 320 is reported as 20.
        v.rxJitter = st.jitter / 16u;
        v.rxBytes = st.rxBytes;
        v.srNtpSec = st.lastSr[0];
        v.srNtpFrac = st.lastSr[1];
        v.srRtpTime = st.lastSr[2];
        v.srPkts = st.lastSr[3];
        v.srBytes = st.lastSr[4];
    }
    fifos->at(TTermFifoSet::netRep(num))->Put(&r, TNetRepSize);
}

void TThreadNet::runTrcNet(quint8 num, bool en)
{
    if (num >= Channels)
        return;
    if (en)
        trcNetMask |= quint16(1u << num);
    else
        trcNetMask &= quint16(~(1u << num));
}

void TThreadNet::runTrcRad(quint8 num, bool en)
{
    if (num >= Channels)
        return;
    // trace looks at the bit for each message, so a switch takes effect with the next one, also on
    // an open link.
    if (en)
        trcRadMask |= quint16(1u << num);
    else
        trcRadMask &= quint16(~(1u << num));
}
