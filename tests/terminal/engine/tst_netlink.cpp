// The network engine's channels and XCMP links against a simulated radio port.
#include "NetRig.h"
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// The program log's lines, as the user reads them.
const QString Connecting = QStringLiteral("Устанавливается TCP соединение с контроллером ");
const QString Opened = QStringLiteral("Открыто соединение c контроллером, служба ");
const QString Closed = QStringLiteral("Закрыто соединение службы ");
const QString SvcError = QStringLiteral("Ошибка службы ");
const QString Failed = QStringLiteral("Не удалось установить TCP соединение по каналу ");

// Both ends are on loopback, so only the ports differ. The engine's own port comes first, which
// the tests read from the simulator as the port its peer connects from.
QString ends(quint16 local, quint16 peer)
{
    return QStringLiteral("127.0.0.1[%1] <=> 127.0.0.1[%2]").arg(local).arg(peer);
}

// A failed read gives -1, which matches none of the values the tests expect, so an option that
// cannot be read fails the comparison as a wrong one does.
int sockOpt(int fd, int level, int name)
{
    int v = -1;
    socklen_t len = sizeof v;
    return getsockopt(fd, level, name, &v, &len) == 0 ? v : -1;
}

// A repeatable pattern: bytes(10, 1) starts 1, 8, 15. It steps by 7 and wraps at 256, so
// neighbouring bytes differ and a shifted, cut or mixed-up message does not compare equal.
QByteArray bytes(int n, int seed)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

// A loopback port with nobody listening: the system picks a free one for the server, which stops
// listening when it goes out of scope on return. Nothing reserves the number afterwards, so use it
// promptly.
quint16 deadPort()
{
    QTcpServer s;
    s.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return s.serverPort();
}

} // namespace

// Each test builds a rig of its own, so no link, log or counter carries over from one to the next.
// Channels are numbered from 0 here and in the engine's calls, but from 1 in the log's failure
// lines.
class TstNetLink : public QObject
{
    Q_OBJECT
private slots:
    // The reports are checked straight after setCfg, with no turn of the event loop between, so
    // the engine has to report settings inside the call itself.
    void settingsReported()
    {
        NetRig rig;
        SimRadioPort sim;
        TTermNetCfg cfg = NetRig::cfgTo(sim.xcmpPort());
        const char16_t ten[] = u"Радио-0123"; // ten units, no terminating zero in the record
        // The name fills all ten units, so the reader has to stop at the field's end; looking for
        // a zero would run on into the fields that follow.
        for (int i = 0; i < 10; ++i)
            cfg.name[i] = quint16(ten[i]);
        // Bit 0 of the flags is what the report gives as enabled. Only that bit is cleared; the
        // others stay as cfgTo set them.
        cfg.flags = quint16(cfg.flags & ~1u);
        rig.net.setCfg(5, cfg);
        QCOMPARE(rig.cfgSeen.size(), 1);
        QCOMPARE(rig.cfgSeen[0].first, 5);
        QCOMPARE(rig.cfgSeen[0].second, QString::fromUtf16(ten, 10));
        QCOMPARE(rig.cfgEnabled[0], false);

        // New settings for a running channel are reported at once and leave its link alone.
        NET_TRY(rig.link(5, sim));
        // Nobody listens on the new port, so an engine that reconnected on new settings would lose
        // the link checked below.
        TTermNetCfg other = NetRig::cfgTo(deadPort());
        // A zero inside the name ends it: units 0 and 1 remain, and whatever follows the zero must
        // not be reported.
        other.name[2] = 0;
        rig.net.setCfg(5, other);
        QCOMPARE(rig.cfgSeen.last().second, QStringLiteral("Ка"));
        QCOMPARE(rig.cfgEnabled.last(), true);
        QVERIFY(sim.linked());
        QCOMPARE(rig.tcp(5)->state(), QAbstractSocket::ConnectedState);
    }

    void startStop()
    {
        NetRig rig;
        SimRadioPort sim;
        // Set up before the first start, so that it counts both connections of this test.
        QSignalSpy ups(&sim, &SimRadioPort::linkUp);
        const quint16 port = sim.xcmpPort();
        NET_TRY(rig.link(0, sim));
        rig.net.setRun(0, true); // already running: no second connection
        QCOMPARE(rig.logCount(Connecting + QStringLiteral("127.0.0.1[%1]").arg(port)), 1);
        // The port the simulator sees as its peer's is the engine's local port, needed for the log
        // lines. It is read while the link is up and used again after the stop.
        const quint16 local = sim.linkPeerPort();
        QVERIFY(rig.log.contains(Opened + QStringLiteral("XCMP ") + ends(local, port)));
        QCOMPARE(rig.sts, (QList<QPair<int, int>>{{0, 1}}));

        // Keep-alive as the connected socket reports it.
        const int fd = int(rig.tcp(0)->socketDescriptor());
        QCOMPARE(sockOpt(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        QCOMPARE(sockOpt(fd, IPPROTO_TCP, TCP_KEEPIDLE), 15);
        QCOMPARE(sockOpt(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);

        // Stopping closes the link at once, without an error.
        QSignalSpy downs(&sim, &SimRadioPort::linkDown);
        rig.net.setRun(0, false);
        QCOMPARE(rig.sts.last(), qMakePair(0, 0));
        QVERIFY(rig.log.contains(Closed + QStringLiteral("XCMP ") + ends(local, port)));
        // The count is looked at first, because wait() only notices a signal that comes after it
        // is called.
        QVERIFY(downs.count() > 0 || downs.wait(5000));
        QVERIFY(rig.err.isEmpty());
        rig.net.setRun(0, false); // stopped: nothing more
        QCOMPARE(rig.sts.size(), 2);

        // A stopped channel starts again on a fresh connection.
        NET_TRY(rig.link(0, sim));
        QCOMPARE(ups.count(), 2);
        const QByteArray rep = rig.report(0);
        QCOMPARE(le32(rep, RepOff::TcpConnects), 2u);
        QCOMPARE(le32(rep, RepOff::LocalIp), 0x7F000001u);
        QCOMPARE(le32(rep, RepOff::PeerIp), 0x7F000001u);
    }

    void autoBinding()
    {
        NetRig rig;
        SimRadioPort sim;
        TTermNetCfg cfg = NetRig::cfgTo(sim.xcmpPort());
        // Bit 1 of the flags selects automatic binding. The address and ports set below are then
        // decoys, and none of them may turn up on a socket.
        cfg.flags |= 2;
        cfg.ifAddr = 0x0A0B0C0D; // not used with automatic binding
        cfg.xcmpPort = 1;
        for (quint16& p : cfg.udpPort)
            p = 7;
        NET_TRY(rig.link(0, sim, cfg));
        // The expected address is the first IPv4 one that this machine's own host name resolves
        // to, in the resolver's order. With none, the any-address stays as the expected value.
        QHostAddress first(QHostAddress::AnyIPv4);
        for (const QHostAddress& a : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                first = a;
                break;
            }
        QSet<quint16> ports{rig.tcp(0)->localPort()};
        QCOMPARE(rig.tcp(0)->localAddress(), first);
        for (int s = 0; s < 5; ++s) {
            QCOMPARE(rig.udp(0, s)->state(), QAbstractSocket::BoundState);
            QCOMPARE(rig.udp(0, s)->localAddress(), first);
            ports << rig.udp(0, s)->localPort();
        }
        QCOMPARE(ports.size(), 6);
        // Port 0 would mean a socket that was never bound; 1 and 7 would mean that the configured
        // ports were used after all.
        QVERIFY(!ports.contains(0) && !ports.contains(7) && !ports.contains(1));
    }

    void fixedBinding()
    {
        NetRig rig;
        SimRadioPort sim;
        // One TCP port and five UDP ports. All the sockets in the block stay open until its end,
        // so the system cannot hand out one UDP port twice; closing them there frees the ports for
        // the engine to bind.
        quint16 free[6];
        {
            QTcpServer t;
            t.listen(QHostAddress(QHostAddress::LocalHost), 0);
            free[0] = t.serverPort();
            QUdpSocket u[5];
            for (int s = 0; s < 5; ++s) {
                u[s].bind(QHostAddress(QHostAddress::LocalHost), 0);
                free[1 + s] = u[s].localPort();
            }
        }
        TTermNetCfg cfg = NetRig::cfgTo(sim.xcmpPort());
        // This is the local port the link is made from; the port connected to is the one given to
        // cfgTo.
        cfg.xcmpPort = free[0];
        for (int s = 0; s < 5; ++s)
            cfg.udpPort[s] = free[1 + s];
        NET_TRY(rig.link(0, sim, cfg));
        QCOMPARE(sim.linkPeerPort(), free[0]);
        for (int s = 0; s < 5; ++s)
            QCOMPARE(rig.udp(0, s)->localPort(), free[1 + s]);
        // A restart binds the same ports again.
        rig.net.setRun(0, false);
        // The engine closed the first link itself, so TCP may still keep that port in its closing
        // wait. Binding it again at once has to work all the same.
        NET_TRY(rig.link(0, sim, cfg));
        QCOMPARE(sim.linkPeerPort(), free[0]);
        for (int s = 0; s < 5; ++s)
            QCOMPARE(rig.udp(0, s)->localPort(), free[1 + s]);
    }

    void connectByName()
    {
        NetRig rig;
        SimRadioPort sim;
        NET_TRY(rig.link(2, sim, NetRig::cfgTo(sim.xcmpPort(), "localhost")));
        // The log shows the host as it was configured, while the socket's peer is the address it
        // resolved to.
        QVERIFY(rig.log.contains(Connecting + QStringLiteral("localhost[%1]").arg(sim.xcmpPort())));
        QCOMPARE(rig.tcp(2)->peerAddress(), QHostAddress(QHostAddress::LocalHost));
    }

    void refused()
    {
        NetRig rig;
        const quint16 port = deadPort();
        rig.net.setCfg(3, NetRig::cfgTo(port));
        rig.net.setRun(3, true);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.err.isEmpty(), 10000);
        QCOMPARE(rig.err, (QList<QPair<int, int>>{{3, int(QAbstractSocket::ConnectionRefusedError)}}));
        // The link never came up, so there is no status change to report, not even a change to
        // down.
        QVERIFY(rig.sts.isEmpty());
        // The number in brackets is the socket's error code: 0 for a refused connection here, 1
        // for a close by the peer in peerCloses.
        const int at = rig.log.indexOf(QRegularExpression(QStringLiteral("^") + SvcError + QStringLiteral("XCMP: .+ \\[0\\]$")));
        QVERIFY2(at >= 0, qPrintable(rig.log.join('\n')));
        // Channel 3 appears as 4. Using value() gives an empty string past the log's end, so a
        // missing line fails the comparison instead of reading out of range.
        QCOMPARE(rig.log.value(at + 1), Failed + QStringLiteral("4=>127.0.0.1 [%1]").arg(port));
        // Stopped while still connecting: the refusal that follows is ignored.
        const int lines = rig.log.size();
        rig.net.setRun(3, true);
        // Stopped before the event loop runs again, so the refusal has not been handled yet when
        // the channel goes down.
        rig.net.setRun(3, false);
        // Waits until the socket has finished with the attempt; checked earlier, the unchanged
        // error count would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(rig.tcp(3)->state(), QAbstractSocket::UnconnectedState, 10000);
        QCOMPARE(rig.err.size(), 1);
        QCOMPARE(rig.log.size(), lines + 1); // the connect line alone
        // A start connects again and fails again.
        rig.net.setRun(3, true);
        QTRY_COMPARE_WITH_TIMEOUT(rig.err.size(), 2, 10000);
    }

    void peerCloses()
    {
        NetRig rig;
        SimRadioPort sim;
        NET_TRY(rig.link(1, sim));
        const quint16 local = sim.linkPeerPort();
        sim.dropLink();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.err.isEmpty(), 10000);
        QCOMPARE(rig.err, (QList<QPair<int, int>>{{1, int(QAbstractSocket::RemoteHostClosedError)}}));
        // Unlike a refused connection, this link was up, so its loss gives a status change as well
        // as the error.
        QCOMPARE(rig.sts, (QList<QPair<int, int>>{{1, 1}, {1, 0}}));
        const int at = rig.log.indexOf(QRegularExpression(QStringLiteral("^") + SvcError + QStringLiteral("XCMP: .+ \\[1\\]$")));
        QVERIFY2(at >= 0, qPrintable(rig.log.join('\n')));
        QCOMPARE(rig.log.value(at + 1), Failed + QStringLiteral("2=>127.0.0.1 [%1]").arg(sim.xcmpPort()));
        QVERIFY(rig.log.contains(Closed + QStringLiteral("XCMP ") + ends(local, sim.xcmpPort())));
        // Stopped by the error: the next start makes a new link.
        NET_TRY(rig.link(1, sim));
    }

    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("segments");
        QTest::addColumn<QList<int>>("deliveredAfter"); // messages in the ring after each segment
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<int>("errors");

        const QByteArray a = bytes(10, 1), b = bytes(3, 50), c = bytes(7, 90), big = bytes(521, 3), max = bytes(520, 4);
        // A frame is a two-byte length, high byte first, and then the message, so this one has 12
        // bytes. Cutting at 1 and 5 splits first the length and then the message.
        const QByteArray fa = SimRadioPort::frame(a);
        QTest::newRow("split over three segments")
            << QList<QByteArray>{fa.left(1), fa.mid(1, 4), fa.mid(5)} << QList<int>{0, 0, 1} << QList<QByteArray>{a} << 0;
        QTest::newRow("two in one segment") << QList<QByteArray>{fa + SimRadioPort::frame(b)} << QList<int>{2}
                                            << QList<QByteArray>{a, b} << 0;
        // The frames take 523 and 9 bytes. The second cut, at 524, leaves the first byte of the
        // next frame's length in the segment that ends the oversized message, so dropping must
        // stop exactly at the frame's end.
        const QByteArray fbig = SimRadioPort::frame(big) + SimRadioPort::frame(c);
        QTest::newRow("521 bytes dropped, next intact")
            << QList<QByteArray>{fbig.left(300), fbig.mid(300, 224), fbig.mid(524)} << QList<int>{0, 0, 1}
            << QList<QByteArray>{c} << 1;
        // The longest message accepted; one byte more is the dropped case above.
        QTest::newRow("520 bytes") << QList<QByteArray>{SimRadioPort::frame(max)} << QList<int>{1}
                                   << QList<QByteArray>{max} << 0;
        // A length of zero is a message too: it is delivered empty and counted as a packet of no
        // bytes, and the frame behind it is still found.
        QTest::newRow("zero length") << QList<QByteArray>{QByteArray(2, 0) + SimRadioPort::frame(b)} << QList<int>{2}
                                     << QList<QByteArray>{QByteArray(), b} << 0;
    }

    void framing()
    {
        QFETCH(QList<QByteArray>, segments);
        QFETCH(QList<int>, deliveredAfter);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(int, errors);
        NetRig rig;
        SimRadioPort sim;
        NET_TRY(rig.link(4, sim));
        QList<QByteArray> got;
        // The ring is emptied as soon as data is signalled, so the number of messages got can be
        // compared after each segment.
        QObject::connect(&rig.fifos[TTermFifoSet::rx(4, 0)], &TFifo::Data,
                         [&] { got += rig.drain(TTermFifoSet::rx(4, 0), 520); });
        for (int i = 0; i < segments.size(); ++i) {
            // Each segment is awaited before the next is sent; otherwise TCP could join them and
            // the split under test would be lost.
            QSignalSpy arrived(rig.tcp(4), &QIODevice::readyRead);
            sim.sendRaw(segments[i]);
            QVERIFY(arrived.wait(5000));
            QCOMPARE(got.size(), deliveredAfter[i]);
        }
        QCOMPARE(got, messages);
        const QByteArray rep = rig.report(4);
        int total = 0;
        for (const QByteArray& m : messages)
            total += m.size();
        // Received bytes are counted without the lengths, and a dropped message counts only as an
        // error: the 521-byte case gives 1 packet, 7 bytes and 1 error.
        QCOMPARE(le32(rep, RepOff::XcmpRxPkts), quint32(messages.size()));
        QCOMPARE(le32(rep, RepOff::XcmpRxBytes), quint32(total));
        QCOMPARE(le32(rep, RepOff::XcmpRxErrors), quint32(errors));
    }

    void messagesBothWays()
    {
        NetRig rig;
        SimRadioPort sim;
        NET_TRY(rig.link(6, sim));
        const QByteArray status = QByteArray::fromHex("000e07");
        const QByteArray model = QByteArray::fromHex("800e0007") + "M27JQH9JA7AN";
        // The simulator sends this back for a request that starts with 000E, so the first put
        // below also brings about the first message received.
        sim.answer(0x000E, model);
        QList<QByteArray> got;
        QObject::connect(&rig.fifos[TTermFifoSet::rx(6, 0)], &TFifo::Data,
                         [&] { got += rig.drain(TTermFifoSet::rx(6, 0), 520); });

        // A codec's put goes out at once, behind its length.
        QVERIFY(rig.fifos[TTermFifoSet::tx(6, 0)].Put(status.constData(), quint16(status.size())));
        const QByteArray longest = bytes(520, 9);
        QVERIFY(rig.fifos[TTermFifoSet::tx(6, 0)].Put(longest.constData(), 520));
        QTRY_COMPARE_WITH_TIMEOUT(sim.xcmp.size(), 2, 5000);
        QCOMPARE(sim.xcmp[0], status);
        QCOMPARE(sim.xcmp[1], longest);
        // The simulator counts what came over the wire, lengths included: 5 + 522 = 527 bytes.
        QCOMPARE(sim.xcmpBytes, qint64(2 + 3 + 2 + 520));
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 1, 5000);
        QCOMPARE(got[0], model);

        // The radio's vendor broadcast reaches the ring as it stands.
        SimTarget t[5];
        // Every target gets values of its own, so a swapped or repeated entry would show in the
        // comparison.
        for (int s = 0; s < 5; ++s)
            t[s] = SimTarget{quint8(96 + s), quint16(30000 + s), 0x11110000u + quint32(s)};
        sim.sendPelk(3, true, t);
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 5000);
        QCOMPARE(got[1], SimRadioPort::pelk(3, true, t));
        QCOMPARE(got[1].size(), 44);

        QByteArray rep = rig.report(6);
        QCOMPARE(le32(rep, RepOff::XcmpTxPkts), 2u);
        // Sent bytes include the two-byte lengths, received ones do not: 527 sent for messages of
        // 3 and 520 bytes, but 16 + 44 = 60 received. Keep this difference when changing the
        // counters.
        QCOMPARE(le32(rep, RepOff::XcmpTxBytes), quint32(5 + 522));
        QCOMPARE(le32(rep, RepOff::XcmpRxPkts), 2u);
        QCOMPARE(le32(rep, RepOff::XcmpRxBytes), quint32(model.size() + 44));

        // Without a link a message is dropped and not counted.
        rig.net.setRun(6, false);
        QVERIFY(rig.fifos[TTermFifoSet::tx(6, 0)].Put(status.constData(), 3));
        rep = rig.report(6);
        QCOMPARE(le32(rep, RepOff::XcmpTxPkts), 2u);
        QCOMPARE(le32(rep, RepOff::XcmpTxBytes), quint32(5 + 522));
        // The engine has taken the message out of the ring, so it cannot go out late when the link
        // is made again.
        QCOMPARE(rig.drain(TTermFifoSet::tx(6, 0)).size(), 0);
    }

    void xcmpTraces()
    {
        NetRig rig;
        rig.net.setClock(&rig.clock);
        // A fixed clock makes the trace's time bytes predictable. Millisecond 258 is 0x0102, so
        // both of its bytes are non-zero and their order shows.
        rig.clock.t = QDateTime(QDate(2024, 1, 1), QTime(0, 0, 1, 258));
        SimRadioPort sim0, sim1;
        NET_TRY(rig.link(0, sim0));
        NET_TRY(rig.link(1, sim1));
        // Only channel 1 is traced, but both channels get the same traffic below, so an entry from
        // channel 0 would show as a wrong channel or an extra entry.
        rig.net.runTrcRad(1, true);
        const QByteArray msg = bytes(20, 33);
        for (int ch = 0; ch < 2; ++ch)
            QVERIFY(rig.fifos[TTermFifoSet::tx(ch, 0)].Put(msg.constData(), 20));
        sim0.sendXcmp(msg);
        sim1.sendXcmp(msg);
        QTRY_COMPARE_WITH_TIMEOUT(rig.xcmpTrc.size(), 2, 5000);
        const QByteArray head = QByteArray::fromHex("0000010102"); // 00:00:01, millisecond 258
        // Sent first (inside the put), with its length; then received, without it.
        QCOMPARE(rig.xcmpTrc[0].first, 1);
        // Five bytes of time, one of direction (1 sent, 0 received), the two-byte length and 20 of
        // message make 28. The received entry has no length, hence 26.
        QCOMPARE(rig.xcmpTrc[0].second, head + char(1) + QByteArray::fromHex("0014") + msg);
        QCOMPARE(rig.xcmpTrc[0].second.size(), 28);
        QCOMPARE(rig.xcmpTrc[1].first, 1);
        QCOMPARE(rig.xcmpTrc[1].second, head + char(0) + msg);
        QCOMPARE(rig.xcmpTrc[1].second.size(), 26);
        // Waits until channel 0 has received its message as well, so that the final count of
        // entries covers it. An empty report is read as 0 and tried again.
        QTRY_COMPARE_WITH_TIMEOUT(rig.report(0).isEmpty() ? 0u : le32(rig.report(0), RepOff::XcmpRxPkts), 1u, 5000);

        // Switched off: nothing more.
        rig.net.runTrcRad(1, false);
        QVERIFY(rig.fifos[TTermFifoSet::tx(1, 0)].Put(msg.constData(), 20));
        sim1.sendXcmp(msg);
        // The receive counter shows that the message has been through the engine; without this
        // wait the count of entries could be checked before it arrived.
        QTRY_COMPARE_WITH_TIMEOUT(le32(rig.report(1), RepOff::XcmpRxPkts), 2u, 5000);
        QCOMPARE(rig.xcmpTrc.size(), 2);
        QVERIFY(rig.appTrc.isEmpty());
    }
};

// Sockets and signal spies need an event loop but no window, so a core application is enough and
// the test runs without a display.
QTEST_GUILESS_MAIN(TstNetLink)
#include "tst_netlink.moc"
