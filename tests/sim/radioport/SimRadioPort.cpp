/*
 * Keeps one TCP link and a set of UDP sockets on the loopback address and records what arrives on
 * them. Link bytes gather in rxBuf until they form whole messages; scripted answers go out first,
 * then one signal reports the batch. Datagrams are recorded and reported the same way, without
 * answers. Sending by UDP needs a socket opened with openUdp and goes to the peer address that
 * accept took from the link. Scripted RTP packets are paced by a single-shot timer.
 */
#include "sim/radioport/SimRadioPort.h"
#include "sim/radioport/SimWire.h"
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

const QHostAddress Loopback(QHostAddress::LocalHost);

using simwire::be16;
using simwire::be32;
using simwire::rd16;
using simwire::rd32;

void appendBlock(QByteArray& b, const SimReportBlock& r)
{
    // A block is 24 bytes, the six 32-bit words that both reports add to their length per block.
    // Fraction and loss share a word: 64 and 3 give 0x40000003.
    be32(b, r.ssrc);
    be32(b, quint32(r.fraction) << 24 | (r.lost & 0xFFFFFFu));
    be32(b, r.extSeq);
    be32(b, r.jitter);
    be32(b, r.lsr);
    be32(b, r.dlsr);
}

} // namespace

// ---- RTP packets ---------------------------------------------------------------

QByteArray SimRtp::encode() const
{
    QByteArray b;
    b.append(char(byte0));
    b.append(char((marker ? 0x80 : 0) | (pt & 0x7F)));
    be16(b, seq);
    be32(b, ts);
    be32(b, ssrc);
    b.append(payload);
    return b;
}

bool SimRtp::decode(const QByteArray& d, SimRtp* out)
{
    // The payload starts at byte 12 whatever byte0 says, so CSRCs, an extension or padding stay in
    // it. RTCP reports of 12 bytes or more pass too: type 200 reads as marker set and payload type
    // 72, so callers must compare pt.
    if (d.size() < 12 || (quint8(d[0]) & 0xC0) != 0x80)
        return false;
    out->byte0 = quint8(d[0]);
    out->marker = (quint8(d[1]) & 0x80) != 0;
    out->pt = quint8(d[1]) & 0x7F;
    out->seq = rd16(d, 2);
    out->ts = rd32(d, 4);
    out->ssrc = rd32(d, 8);
    out->payload = d.mid(12);
    return true;
}

// ---- the port --------------------------------------------------------------------

SimRadioPort::SimRadioPort(QObject* parent)
    : QObject(parent), server(new QTcpServer(this)), peer(Loopback), player(new QTimer(this))
{
    server->listen(Loopback, 0);
    connect(server, &QTcpServer::newConnection, this, &SimRadioPort::accept);
    player->setSingleShot(true);
    connect(player, &QTimer::timeout, this, &SimRadioPort::playNext);
}

SimRadioPort::~SimRadioPort()
{
    if (link) {
        // Disconnected first, because abort can emit disconnected, which would reach linkClosed
        // and emit linkDown during destruction.
        link->disconnect(this);
        link->abort();
    }
}

quint16 SimRadioPort::xcmpPort() const
{
    return server->serverPort();
}

bool SimRadioPort::linked() const
{
    return link && link->state() == QAbstractSocket::ConnectedState;
}

quint16 SimRadioPort::linkPeerPort() const
{
    return link ? link->peerPort() : 0;
}

void SimRadioPort::accept()
{
    while (QTcpSocket* s = server->nextPendingConnection()) {
        if (link) { // one link at a time: the newest wins
            // With its signals cut before abort, a replaced link emits no linkDown; listeners must
            // reset their state on linkUp.
            link->disconnect(this);
            link->abort();
            link->deleteLater();
        }
        link = s;
        peer = link->peerAddress(); // the terminal's packets go where its link comes from
        link->setParent(this);
        link->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A partial message left from the previous link would be taken for the start of the new
        // stream.
        rxBuf.clear();
        connect(link, &QTcpSocket::readyRead, this, &SimRadioPort::readLink);
        connect(link, &QTcpSocket::disconnected, this, &SimRadioPort::linkClosed);
        emit linkUp();
    }
}

void SimRadioPort::readLink()
{
    const QByteArray in = link->readAll();
    xcmpBytes += in.size();
    rxBuf += in;
    bool any = false;
    while (rxBuf.size() >= 2) {
        const int n = rd16(rxBuf, 0);
        // The length does not count its own two bytes. From 00 02 00 0E 00 the message 00 0E is
        // taken, and the last 00 waits for the next read.
        if (rxBuf.size() < 2 + n)
            break;
        const QByteArray msg = rxBuf.mid(2, n);
        rxBuf.remove(0, 2 + n);
        xcmp << msg;
        any = true;
        if (msg.size() >= 2) {
            const auto it = answers.constFind(rd16(msg, 0));
            if (it != answers.constEnd())
                sendXcmp(*it);
        }
    }
    if (any)
        emit xcmpArrived();
}

void SimRadioPort::linkClosed()
{
    emit linkDown();
}

QByteArray SimRadioPort::frame(const QByteArray& msg)
{
    QByteArray b;
    be16(b, quint16(msg.size()));
    return b + msg;
}

void SimRadioPort::sendRaw(const QByteArray& bytes)
{
    if (!link)
        return;
    link->write(bytes);
    link->flush();
    // Waits up to a second for the write, so sending does not depend on the caller returning to
    // the event loop.
    link->waitForBytesWritten(1000);
}

void SimRadioPort::sendXcmp(const QByteArray& msg)
{
    sendRaw(frame(msg));
}

QByteArray SimRadioPort::pelk(quint8 radioType, bool ready, const SimTarget (&t)[5])
{
    QByteArray b;
    be16(b, 0xBFFF);
    b.append(char(radioType));
    b.append(char(ready ? 1 : 0));
    // Entries are eight bytes, so 4 + 5 * 8 = 44. Service 2 has its port at offset 20, payload
    // type at 23 and SSRC at 24, matching readPelk.
    for (const SimTarget& e : t) {
        be16(b, e.port);
        b.append(char(0));
        b.append(char(e.pt));
        be32(b, e.ssrc);
    }
    return b; // 44 bytes
}

bool SimRadioPort::readPelk(const QByteArray& msg, quint8* radioType, bool* ready, SimTarget (&t)[5])
{
    if (msg.size() < 44 || rd16(msg, 0) != 0xBFFF)
        return false;
    *radioType = quint8(msg[2]);
    *ready = (quint8(msg[3]) & 1) != 0;
    for (int s = 0; s < 5; ++s) {
        t[s].port = rd16(msg, 4 + 8 * s);
        t[s].pt = quint8(msg[7 + 8 * s]);
        t[s].ssrc = rd32(msg, 8 + 8 * s);
    }
    return true;
}

void SimRadioPort::sendPelk(quint8 radioType, bool ready, const SimTarget (&t)[5])
{
    sendXcmp(pelk(radioType, ready, t));
}

void SimRadioPort::answer(quint16 opcode, const QByteArray& reply)
{
    answers.insert(opcode, reply);
}

void SimRadioPort::dropLink()
{
    if (link) {
        // The signals stay connected here, so this close does emit linkDown, unlike a replacement
        // in accept.
        link->disconnectFromHost();
        if (link->state() != QAbstractSocket::UnconnectedState)
            link->waitForDisconnected(1000);
    }
}

// ---- UDP ---------------------------------------------------------------------------

quint16 SimRadioPort::openUdp(quint16 port)
{
    if (udp.contains(port) && port != 0)
        return port;
    auto* u = new QUdpSocket(this);
    if (!u->bind(Loopback, port)) {
        delete u;
        return 0;
    }
    // Keyed by the port actually bound, since the argument may be 0; sendDatagram finds the socket
    // by this number.
    udp.insert(u->localPort(), u);
    connect(u, &QUdpSocket::readyRead, this, &SimRadioPort::readUdp);
    return u->localPort();
}

void SimRadioPort::readUdp()
{
    // Only a call through a socket's signal has a sender; a direct call would read nothing.
    auto* u = qobject_cast<QUdpSocket*>(sender());
    bool any = false;
    // Read until empty, because one readyRead can stand for several datagrams.
    while (u && u->hasPendingDatagrams()) {
        QByteArray d(int(qMax<qint64>(u->pendingDatagramSize(), 0)), Qt::Uninitialized);
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 n = u->readDatagram(d.data(), d.size(), &from, &fromPort);
        if (n < 0)
            break;
        d.resize(int(n));
        datagrams << SimDatagram{u->localPort(), fromPort, d};
        any = true;
    }
    if (any)
        emit datagramArrived();
}

QList<SimDatagram> SimRadioPort::datagramsTo(quint16 port) const
{
    QList<SimDatagram> out;
    for (const SimDatagram& d : datagrams)
        if (d.to == port)
            out << d;
    return out;
}

void SimRadioPort::sendDatagram(quint16 from, quint16 to, const QByteArray& d)
{
    QUdpSocket* u = udp.value(from);
    if (u)
        u->writeDatagram(d, peer, to);
}

void SimRadioPort::sendRtp(quint16 from, quint16 to, const SimRtp& p)
{
    sendDatagram(from, to, p.encode());
}

void SimRadioPort::play(quint16 from, quint16 to, const QVector<SimRtp>& steps)
{
    script = steps;
    scriptAt = 0;
    scriptFrom = from;
    scriptTo = to;
    // Each gap counts from the previous packet: gaps of 20, 20 and 60 send at 20, 40 and 100 ms at
    // the earliest. An empty list still emits played(), from the event loop. Calling play again
    // replaces a running script.
    player->start(script.isEmpty() ? 0 : script[0].gapMs);
}

void SimRadioPort::playNext()
{
    if (scriptAt < script.size())
        sendRtp(scriptFrom, scriptTo, script[scriptAt++]);
    if (scriptAt < script.size())
        player->start(script[scriptAt].gapMs);
    else
        emit played();
}

QByteArray SimRadioPort::senderReport(quint32 ssrc, quint32 ntpSec, quint32 ntpFrac, quint32 rtpTs, quint32 pkts,
                                      quint32 octets, const QVector<SimReportBlock>& blocks)
{
    QByteArray b;
    b.append(char(0x80 | (blocks.size() & 0x1F)));
    b.append(char(200));
    // RTCP gives the length in 32-bit words minus one: the 28 fixed bytes make 6, and one block
    // makes 12. The count above has five bits, so pass at most 31 blocks.
    be16(b, quint16(6 + 6 * blocks.size()));
    be32(b, ssrc);
    be32(b, ntpSec);
    be32(b, ntpFrac);
    be32(b, rtpTs);
    be32(b, pkts);
    be32(b, octets);
    for (const SimReportBlock& r : blocks)
        appendBlock(b, r);
    return b;
}

QByteArray SimRadioPort::receiverReport(quint32 ssrc, const QVector<SimReportBlock>& blocks)
{
    QByteArray b;
    b.append(char(0x80 | (blocks.size() & 0x1F)));
    b.append(char(201));
    // The fixed part is two words here, hence 1; one block makes 7.
    be16(b, quint16(1 + 6 * blocks.size()));
    be32(b, ssrc);
    for (const SimReportBlock& r : blocks)
        appendBlock(b, r);
    return b;
}
