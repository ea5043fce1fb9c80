// The network engine's RTP/RTCP service streams against a simulated radio port.
#include "NetRig.h"

namespace {

// Prefixes of the engine's log lines, compared letter for letter: an RTP connection to the
// controller being set up, a connection opened with its service names, and a service connection
// closed.
const QString RtpConnecting = QStringLiteral("Устанавливается RTP соединение с контроллером ");
const QString Opened = QStringLiteral("Открыто соединение c контроллером, служба ");
const QString Closed = QStringLiteral("Закрыто соединение службы ");

// Makes n bytes that step by 13 from seed, modulo 256, so bytes(3, 1) is 1, 14, 27. As 13 is odd,
// no value repeats within 256 bytes, and a shifted or swapped payload shows up in a comparison.
QByteArray bytes(int n, int seed)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + i * 13);
    return b;
}

// Builds a record for the audio ring: the packet head, then the payload. The 32-bit timestamp is
// split into two halves, so 0x00010002 gives tsHigh 1 and tsLow 2. The payload must fit the
// packet's payload array.
QByteArray audPkt(quint16 pt, quint32 ts, const QByteArray& payload)
{
    TAudPkt p;
    std::memset(&p, 0, sizeof p);
    p.pt = pt;
    p.tsHigh = quint16(ts >> 16);
    p.tsLow = quint16(ts);
    std::memcpy(p.payload, payload.constData(), size_t(payload.size()));
    // Only the head and the bytes in use are returned, since the record's length is what tells the
    // engine the payload size.
    return QByteArray(reinterpret_cast<const char*>(&p), TAudPktHead + payload.size());
}

// One channel streaming with a simulated radio port: the port's UDP ports per
// service (0: idle), the destination target named and the source target answered.
struct Session {
    SimRadioPort sim;
    quint16 port[5] = {};
    TNetRtpTarget dst{};
    TNetRtpTarget src{};
    int ch = 0;

    // Builds a packet the engine should accept on service s: payload type 96 + s and the SSRC the
    // engine announced for it. It depends on src, so open must have run first. The payload is
    // seeded with the sequence number, which makes neighbouring packets differ.
    SimRtp rtp(int s, quint16 seq, quint32 ts, int payloadBytes = 160) const
    {
        SimRtp p;
        p.pt = quint8(96 + s);
        p.seq = seq;
        p.ts = ts;
        p.ssrc = src.svc[s].ssrc;
        p.payload = bytes(payloadBytes, seq);
        return p;
    }
    // Sends from the radio port of service s to the port the engine named for it. The stream is
    // bound to that pair, so a test that wants a wrong sender passes a different s here than it
    // gave to rtp.
    void send(int s, const SimRtp& p) { sim.sendRtp(port[s], src.svc[s].port, p); }
    // Raw form for truncated packets and RTCP reports, which SimRtp does not describe.
    void send(int s, const QByteArray& d) { sim.sendDatagram(port[s], src.svc[s].port, d); }
};

// groups: services with the same non-zero number share one port of the radio; 0 is idle.
void open(NetRig& rig, Session& ss, int ch, const QVector<int>& groups, TTermNetCfg cfg)
{
    ss.ch = ch;
    QMap<int, quint16> byGroup;
    for (int s = 0; s < 5; ++s) {
        const int g = groups[s];
        // The first service of a group opens the UDP port and later ones reuse it. With groups {1,
        // 0, 2, 0, 1}, services 0 and 4 share a port, service 2 has its own, and services 1 and 3
        // get port 0.
        if (g != 0 && !byGroup.contains(g))
            byGroup[g] = ss.sim.openUdp();
        ss.port[s] = g ? byGroup[g] : 0;
        // The SSRC encodes channel and service, so channel 4, service 0 becomes 0xA0000040.
        // Payload types start at 100, apart from the 96 + s the engine answers with, so mixing up
        // the two directions is caught.
        ss.dst.svc[s] = TNetRtpEntry{quint8(100 + s), 0, ss.port[s], 0xA0000000u + quint32(ch * 16 + s)};
    }
    NET_TRY(rig.link(ch, ss.sim, cfg));
    // Counting the answers beforehand keeps an earlier one, from another channel for instance,
    // from being taken for this channel's.
    const int before = rig.src.size();
    rig.net.rtpDst(quint8(ch), ss.dst);
    QTRY_VERIFY_WITH_TIMEOUT(rig.src.size() > before, 10000);
    QCOMPARE(rig.src.last().first, ch);
    ss.src = rig.src.last().second;
}
void open(NetRig& rig, Session& ss, int ch, const QVector<int>& groups = {1, 2, 3, 4, 5})
{
    open(rig, ss, ch, groups, NetRig::cfgTo(ss.sim.xcmpPort()));
}

// An idle or closed service is announced as an entry with every field zero, the reserved one
// included.
bool isZero(const TNetRtpEntry& e)
{
    return e.pt == 0 && e.reserved == 0 && e.port == 0 && e.ssrc == 0;
}

// Datagrams traced as received on a channel so far.
int received(const NetRig& rig)
{
    int n = 0;
    for (const auto& r : rig.appTrc)
        n += r.second.size() > 5 && r.second[5] == char(0);
    return n;
}

// RTP packets that reached one radio port, in the order they are listed there. Sender reports
// share the port and also begin with version 2, so they are told apart by their second byte, 200,
// before decoding is tried.
QList<SimRtp> rtpAt(const SimRadioPort& sim, quint16 port)
{
    QList<SimRtp> out;
    for (const SimDatagram& d : sim.datagramsTo(port)) {
        SimRtp p;
        if (quint8(d.data[1]) != 200 && SimRtp::decode(d.data, &p))
            out << p;
    }
    return out;
}

// Sender reports that reached one radio port, kept as raw bytes so that tests can compare them
// field by field.
QList<QByteArray> reportsAt(const SimRadioPort& sim, quint16 port)
{
    QList<QByteArray> out;
    for (const SimDatagram& d : sim.datagramsTo(port))
        if (d.data.size() > 1 && quint8(d.data[1]) == 200)
            out << d.data;
    return out;
}

} // namespace

// Each test builds its own rig and sessions, so no sockets, counters or rings carry over from one
// test to the next. Most tests open a channel, push data in at one end and compare what comes out
// at the other, then check the channel's report record.
class TstNetRtp : public QObject
{
    Q_OBJECT
private slots:
    void targets_data()
    {
        QTest::addColumn<QVector<int>>("groups");
        QTest::newRow("five distinct ports") << QVector<int>{1, 2, 3, 4, 5};
        QTest::newRow("all five on one port") << QVector<int>{1, 1, 1, 1, 1};
        QTest::newRow("idle services and a shared port") << QVector<int>{1, 0, 2, 0, 1};
        QTest::newRow("audio idle") << QVector<int>{0, 1, 1, 2, 0};
        QTest::newRow("every service idle") << QVector<int>{0, 0, 0, 0, 0};
    }

    // Checks how services are grouped onto sockets and that each active one reaches the right port
    // with its own identity.
    void targets()
    {
        QFETCH(QVector<int>, groups);
        NetRig rig;
        rig.net.setClock(&rig.clock);
        Session ss;
        NET_TRY(open(rig, ss, 2, groups));

        // One socket per distinct port of the radio, the audio socket always.
        QList<quint16> distinct{ss.port[0]};
        for (int s = 1; s < 5; ++s)
            if (ss.port[s] && !distinct.contains(ss.port[s]))
                distinct << ss.port[s];
        int connecting = 0;
        for (const QString& l : rig.log)
            connecting += l.startsWith(RtpConnecting);
        QCOMPARE(connecting, distinct.size());
        for (quint16 p : distinct)
            QVERIFY(rig.log.contains(RtpConnecting + QStringLiteral("127.0.0.1[%1]").arg(p)));

        QSet<quint32> ssrcs;
        for (int s = 0; s < 5; ++s) {
            const TNetRtpEntry& e = ss.src.svc[s];
            if (ss.port[s] == 0) {
                QVERIFY(isZero(e));
                continue;
            }
            QCOMPARE(int(e.pt), 96 + s);
            QVERIFY(e.port != 0);
            QVERIFY(e.ssrc != 0);
            ssrcs << quint32(e.ssrc);
            // Two services share a local port exactly when they share a radio port, which shows
            // that one socket serves the whole group.
            for (int k = 0; k < s; ++k)
                if (ss.port[k])
                    QCOMPARE(e.port == ss.src.svc[k].port, ss.port[s] == ss.port[k]);
        }
        // Services on a shared socket still need SSRCs of their own, because the SSRC is what
        // separates their packets on arrival.
        QCOMPARE(ssrcs.size(), 5 - groups.count(0));

        // Every service goes out to the port the radio named for it, from the port
        // the terminal named, with the SSRC and payload type the radio asked for.
        rig.fifos[TTermFifoSet::AudTx].Run(true);
        rig.net.audRun(2, true);
        const QByteArray voice = audPkt(96, 0x00010002, bytes(160, 1));
        QVERIFY(rig.fifos[TTermFifoSet::AudTx].Put(voice.constData(), quint16(voice.size())));
        for (int s = 1; s < 5; ++s)
            QVERIFY(rig.fifos[TTermFifoSet::tx(2, s)].Put("svc", 3));
        int expected = 0;
        // Audio is queued in every row, yet an idle audio service sends nothing, so just the
        // services with a port count.
        for (int s = 0; s < 5; ++s)
            expected += ss.port[s] != 0;
        QTRY_COMPARE_WITH_TIMEOUT(ss.sim.datagrams.size(), expected, 5000);
        for (int s = 0; s < 5; ++s) {
            if (!ss.port[s])
                continue;
            bool found = false;
            for (const SimDatagram& d : ss.sim.datagrams) {
                SimRtp p;
                QVERIFY(SimRtp::decode(d.data, &p));
                // Packets are matched by SSRC, since they may arrive in any order and services on
                // one port cannot be told apart by address.
                if (p.ssrc != ss.dst.svc[s].ssrc)
                    continue;
                found = true;
                QCOMPARE(d.to, ss.port[s]);
                QCOMPARE(d.from, quint16(ss.src.svc[s].port));
                QCOMPARE(int(p.pt), 100 + s);
                QCOMPARE(p.seq, quint16(1));
                QCOMPARE(p.payload, s == 0 ? bytes(160, 1) : QByteArray("svc"));
                // Audio keeps the timestamp from its ring record, while the other services are
                // stamped with the time of day when sent.
                QCOMPARE(p.ts, s == 0 ? 0x00010002u : todOf(rig.clock.t.time()));
            }
            QVERIFY2(found, qPrintable(QStringLiteral("service %1").arg(s)));
        }
    }

    // Services on one socket are logged in a single line, in service order and without the idle
    // one, followed by the local and then the radio's port.
    void sharedSocketLog()
    {
        NetRig rig;
        Session ss;
        NET_TRY(open(rig, ss, 0, {1, 1, 0, 1, 1}));
        const QString line = Opened + QStringLiteral("AUDIO ARS LOCATION TELEMETRY 127.0.0.1[%1] <=> 127.0.0.1[%2]")
                                          .arg(ss.src.svc[0].port)
                                          .arg(ss.port[0]);
        QVERIFY2(rig.log.contains(line), qPrintable(rig.log.join('\n')));
    }

    // Checks that a target still waiting for its name lookup survives the arrival of another
    // channel's target, so that both channels get their answer.
    void twoChannelsAtOnce()
    {
        // A host name makes the first channel's service sockets wait for its lookup,
        // so its target is still out when the second channel's is given. The second
        // may answer at once: the lookup's result is cached as soon as it is in.
        NetRig rig;
        Session a, b;
        NET_TRY(rig.link(0, a.sim));
        NET_TRY(rig.link(1, b.sim));
        // From now on the controller is named (the links stay as they are).
        rig.net.setCfg(0, NetRig::cfgTo(a.sim.xcmpPort(), "localhost"));
        rig.net.setCfg(1, NetRig::cfgTo(b.sim.xcmpPort(), "localhost"));
        Session* both[2] = {&a, &b};
        for (int ch = 0; ch < 2; ++ch) {
            Session& ss = *both[ch];
            for (int s = 0; s < 5; ++s) {
                ss.port[s] = s < 2 ? ss.sim.openUdp() : 0;
                ss.dst.svc[s] = TNetRtpEntry{quint8(100 + s), 0, ss.port[s], quint32(0x100 + s)};
            }
        }
        rig.net.rtpDst(0, a.dst);
        // No answer may be given inside the call itself, which shows that the first channel really
        // is waiting when the second target arrives.
        QVERIFY(rig.src.isEmpty());
        rig.net.rtpDst(1, b.dst);
        // At this point the list may be empty or hold channel 1, but not channel 0. The loop
        // accepts both cases.
        for (const auto& s : rig.src)
            QCOMPARE(s.first, 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.src.size(), 2, 10000);
        QSet<int> chans{rig.src[0].first, rig.src[1].first};
        QCOMPARE(chans, (QSet<int>{0, 1}));
        for (const auto& s : rig.src)
            for (int svc = 0; svc < 2; ++svc)
                QVERIFY(s.second.svc[svc].port != 0);
    }

    // Rows vary one property at a time. A packet with a wrong header, SSRC or sender is neither
    // counted nor delivered. One with an unsuitable payload type or size is counted as received
    // but not delivered.
    void filtering_data()
    {
        QTest::addColumn<int>("svc");      // the stream whose SSRC the packet carries
        QTest::addColumn<int>("via");      // the service whose ports it travels between
        QTest::addColumn<int>("byte0");
        QTest::addColumn<int>("pt");
        QTest::addColumn<int>("payload");
        QTest::addColumn<bool>("rightSsrc");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("delivered"); // payload bytes delivered, -1 none

        QTest::newRow("audio, framed linear") << 0 << 0 << 0x80 << 96 << 160 << true << true << 160;
        QTest::newRow("audio, A-law") << 0 << 0 << 0x80 << 8 << 160 << true << true << 160;
        QTest::newRow("audio, mu-law") << 0 << 0 << 0x80 << 0 << 160 << true << true << 160;
        QTest::newRow("audio, marker bit") << 0 << 0 << 0x80 << (0x80 | 96) << 160 << true << true << 160;
        QTest::newRow("audio, payload type 97") << 0 << 0 << 0x80 << 97 << 160 << true << true << -1;
        QTest::newRow("audio, 512-byte payload") << 0 << 0 << 0x80 << 96 << 512 << true << true << 512;
        // The audio limit is 512 payload bytes: 512 passes whole and 513 is dropped, not
        // shortened.
        QTest::newRow("audio, 513-byte payload") << 0 << 0 << 0x80 << 96 << 513 << true << true << -1;
        QTest::newRow("wrong SSRC") << 0 << 0 << 0x80 << 96 << 160 << false << false << -1;
        QTest::newRow("version 1") << 0 << 0 << 0x40 << 96 << 160 << true << false << -1;
        QTest::newRow("extension bit") << 0 << 0 << 0x90 << 96 << 160 << true << false << -1;
        QTest::newRow("CSRC count") << 0 << 0 << 0x81 << 96 << 160 << true << false << -1;
        QTest::newRow("another service's peer port") << 0 << 1 << 0x80 << 96 << 160 << true << false << -1;
        QTest::newRow("header cut short") << 0 << 0 << 0x80 << 96 << -1 << true << false << -1;
        QTest::newRow("text message") << 2 << 2 << 0x80 << 98 << 40 << true << true << 40;
        QTest::newRow("text, payload type 96") << 2 << 2 << 0x80 << 96 << 40 << true << true << -1;
        // The 1588-byte payload and 12-byte header make 1600 bytes. The read stops at 1580, which
        // leaves 1568 payload bytes, and these are still delivered.
        QTest::newRow("ARS, 1600-byte datagram cut to 1580") << 1 << 1 << 0x80 << 97 << 1588 << true << true << 1568;
    }

    void filtering()
    {
        QFETCH(int, svc);
        QFETCH(int, via);
        QFETCH(int, byte0);
        QFETCH(int, pt);
        QFETCH(int, payload);
        QFETCH(bool, rightSsrc);
        QFETCH(bool, counted);
        QFETCH(int, delivered);
        NetRig rig;
        Session ss;
        NET_TRY(open(rig, ss, 3));
        rig.net.runTrcNet(3, true);

        // A payload of -1 marks the cut header: the packet is built with an empty payload and
        // shortened below.
        SimRtp p = ss.rtp(svc, 10, 0x12345678, qMax(payload, 0));
        p.byte0 = quint8(byte0);
        p.pt = quint8(pt & 0x7F);
        p.marker = (pt & 0x80) != 0;
        // Changing one bit is enough, as the SSRC has to match in full.
        if (!rightSsrc)
            p.ssrc ^= 0x00010000;
        QByteArray d = p.encode();
        // An RTP header without CSRC entries takes 12 bytes, so 11 is the longest datagram that is
        // still too short.
        if (payload < 0)
            d.truncate(11);
        ss.send(via, d);
        // The trace record shows the datagram has been read, so an empty ring below means it was
        // refused and not merely late.
        QTRY_COMPARE_WITH_TIMEOUT(received(rig), 1, 5000);
        // Traced as read, before any check; at most 1580 bytes.
        QCOMPARE(rig.appTrc[0].second.mid(TNetTrcHead), d.left(1580));

        const int ring = svc == 0 ? TTermFifoSet::audRx(3) : TTermFifoSet::rx(3, svc);
        const QList<QByteArray> got = rig.drain(ring, 1600);
        if (delivered < 0) {
            QCOMPARE(got.size(), 0);
        } else {
            QCOMPARE(got.size(), 1);
            if (svc == 0) {
                QCOMPARE(got[0].size(), TAudPktHead + delivered);
                // The audio record carries the payload type without the marker bit and the
                // timestamp in two halves: 0x12345678 arrives as 0x1234 and 0x5678.
                QCOMPARE(le16(got[0], 0), quint16(pt & 0x7F));
                QCOMPARE(le16(got[0], 2), quint16(0x1234));
                QCOMPARE(le16(got[0], 4), quint16(0x5678));
                QCOMPARE(got[0].mid(TAudPktHead), p.payload);
            } else {
                QCOMPARE(got[0], p.payload.left(delivered));
            }
        }
        const QByteArray rep = rig.report(3);
        QCOMPARE(le32(rep, RepOff::svc(svc) + RepOff::RxPkts), counted ? 1u : 0u);
        // Byte counts include the RTP header, so a 160-byte payload counts as 172, and they stop
        // at the 1580 bytes actually read.
        QCOMPARE(le32(rep, RepOff::svc(svc) + RepOff::RxBytes), counted ? quint32(qMin(d.size(), 1580)) : 0u);
    }

    // The expected loss is the extended highest sequence number minus the packets delivered. A
    // first packet 1000 thus gives 1000 - 1 = 999, and 5, 5, 6 gives 6 - 2 = 4, because the repeat
    // does not make up for a lost packet.
    void sequence_data()
    {
        QTest::addColumn<QVector<int>>("seqs");
        QTest::addColumn<QVector<int>>("delivered");
        QTest::addColumn<quint32>("extSeq");
        QTest::addColumn<quint32>("lost");

        QTest::newRow("first at 1000") << QVector<int>{1000} << QVector<int>{1000} << 1000u << 999u;
        QTest::newRow("in order") << QVector<int>{1, 2, 3} << QVector<int>{1, 2, 3} << 3u << 0u;
        QTest::newRow("duplicate") << QVector<int>{5, 5, 6} << QVector<int>{5, 6} << 6u << 4u;
        QTest::newRow("two lost") << QVector<int>{1, 2, 5} << QVector<int>{1, 2, 5} << 5u << 2u;
        // A step backwards is taken for a wrap: 2 after 3 becomes 65536 + 2 = 65538, and with
        // three packets delivered the loss is 65535. The packet itself is still delivered.
        QTest::newRow("late packet") << QVector<int>{1, 3, 2} << QVector<int>{1, 3, 2} << 65538u << 65535u;
        QTest::newRow("sequence wraps") << QVector<int>{65534, 65535, 0, 1} << QVector<int>{65534, 65535, 0, 1}
                                        << 65537u << 65533u;
        // The newest sequence starts at 0, so a first packet 0 counts as a repeat.
        QTest::newRow("first at 0") << QVector<int>{0, 1} << QVector<int>{1} << 1u << 0u;
    }

    // Plays a scripted run of sequence numbers on the audio stream, then compares what was
    // delivered with the counters.
    void sequence()
    {
        QFETCH(QVector<int>, seqs);
        QFETCH(QVector<int>, delivered);
        QFETCH(quint32, extSeq);
        QFETCH(quint32, lost);
        NetRig rig;
        Session ss;
        NET_TRY(open(rig, ss, 1));
        rig.net.runTrcNet(1, true);
        QVector<SimRtp> script;
        quint32 bytesSent = 0;
        for (int q : seqs) {
            // The timestamp is 160 times the sequence number, so the number can be recovered from
            // the audio record, which does not contain it.
            script << ss.rtp(0, quint16(q), quint32(q) * 160u, 20);
            script.last().gapMs = 2;
            // A 12-byte header plus the 20-byte payload.
            bytesSent += 32;
        }
        // The spy is attached before play starts, so the end signal cannot slip by unnoticed.
        QSignalSpy done(&ss.sim, &SimRadioPort::played);
        ss.sim.play(ss.port[0], ss.src.svc[0].port, script);
        QVERIFY(done.wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(received(rig), seqs.size(), 5000);

        QVector<int> got;
        for (const QByteArray& r : rig.drain(TTermFifoSet::audRx(1)))
            got << int((quint32(le16(r, 2)) << 16 | le16(r, 4)) / 160);
        QCOMPARE(got, delivered);
        const QByteArray rep = rig.report(1);
        const int at = RepOff::svc(0);
        // A repeated packet counts as received although it is not delivered, so this is the number
        // sent.
        QCOMPARE(le32(rep, at + RepOff::RxPkts), quint32(seqs.size()));
        QCOMPARE(le32(rep, at + RepOff::RxBytes), bytesSent);
        QCOMPARE(le32(rep, at + RepOff::RxExtSeq), extSeq);
        QCOMPARE(le32(rep, at + RepOff::RxLost), lost);
    }

    // The estimate J is kept in sixteenths: each packet adds the absolute change in transit and
    // takes off (J + 8) / 16, rounded down. The report shows J / 16. The transit before the first
    // packet is 0, so a first transit of 50 gives J = 50 and a reported 3.
    void jitter_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QVector<int>>("transit"); // arrival minus RTP timestamp, 1/65536 s
        QTest::addColumn<quint32>("jitter");        // as reported: the estimate in 1/65536 s

        QTest::newRow("steady") << QTime(9, 0) << QVector<int>{0, 0, 0, 0} << 0u;
        QTest::newRow("first transit counts") << QTime(9, 0) << QVector<int>{50} << 3u;
        // 0, 0, 1600, 3100, 2906 sixteenths
        QTest::newRow("one late packet") << QTime(9, 0) << QVector<int>{0, 0, 1600, 0, 0} << 181u;
        // timestamp ahead of arrival: the difference is signed; 0, 100, 194
        QTest::newRow("negative transit") << QTime(9, 0) << QVector<int>{0, -100, 0} << 12u;
        // arrival stamps just after midnight, timestamps just before the wrap: 100, 94, 288
        QTest::newRow("RTP clock wraps") << QTime(0, 0) << QVector<int>{100, 100, 300} << 18u;
    }

    // Sets arrival times through the simulated clock and derives each timestamp from the wanted
    // transit, so the result does not depend on real network delay.
    void jitter()
    {
        QFETCH(QTime, start);
        QFETCH(QVector<int>, transit);
        QFETCH(quint32, jitter);
        NetRig rig;
        rig.net.setClock(&rig.clock);
        Session ss;
        NET_TRY(open(rig, ss, 0));
        rig.net.runTrcNet(0, true);
        for (int k = 0; k < transit.size(); ++k) {
            rig.clock.t = QDateTime(QDate(2024, 6, 1), start.addMSecs(20 * k));
            const quint32 arrival = todOf(rig.clock.t.time());
            // Unsigned arithmetic handles both special cases: a transit of -100 puts the timestamp
            // 100 ahead, and at midnight 0 - 100 wraps to 0xFFFFFF9C. Sequence numbers start at 1
            // because 0 would count as a repeat.
            ss.send(0, ss.rtp(0, quint16(k + 1), arrival - quint32(transit[k])));
            // Each packet must be read before the clock moves on, or it would be stamped with a
            // later arrival time.
            QTRY_COMPARE_WITH_TIMEOUT(received(rig), k + 1, 5000);
        }
        QCOMPARE(le32(rig.report(0), RepOff::svc(0) + RepOff::RxJitter), jitter);
    }

    // Compares a complete sender report byte for byte, with the clock and the report timer both
    // under the test's control.
    void senderReport()
    {
        NetRig rig;
        rig.net.setClock(&rig.clock);
        Session ss;
        TTermNetCfg cfg = NetRig::cfgTo(ss.sim.xcmpPort());
        // The period is set for audio alone; the ARS stream is open too, to show that it sends no
        // reports.
        cfg.rtcpPeriod[0] = 1;
        NET_TRY(open(rig, ss, 4, {1, 2, 0, 0, 0}, cfg));
        // Drive the report timer by hand.
        QTimer* tick = rig.net.findChild<QTimer*>(QStringLiteral("rtcp4.0"));
        QVERIFY(tick && tick->isActive());
        tick->stop();
        // Single shot makes each start(0) yield exactly one report. A repeating timer of 0 ms
        // would fire on every pass of the event loop.
        tick->setSingleShot(true);
        rig.net.runTrcNet(4, true);

        // Received: 1, 2, 4 (one lost), arriving on their timestamps (no jitter).
        const quint32 now = todOf(rig.clock.t.time());
        for (quint16 q : {1, 2, 4})
            ss.send(0, ss.rtp(0, q, now));
        // Sent: two packets of 160 bytes.
        rig.fifos[TTermFifoSet::AudTx].Run(true);
        rig.net.audRun(4, true);
        const QByteArray voice = audPkt(8, 7, bytes(160, 2));
        for (int i = 0; i < 2; ++i)
            QVERIFY(rig.fifos[TTermFifoSet::AudTx].Put(voice.constData(), quint16(voice.size())));
        // The radio's sender report, one second and a quarter earlier.
        QTRY_COMPARE_WITH_TIMEOUT(received(rig), 3, 5000);
        rig.clock.t = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 29));
        ss.send(0, SimRadioPort::senderReport(ss.src.svc[0].ssrc, 0x12345678, 0x9ABCDEF0, 0x01020304, 7, 999, {}));
        // The report's arrival time has to be recorded at 10:20:29 before the clock moves to
        // 10:20:30.250, as the 1.25 s delay is the difference.
        QTRY_COMPARE_WITH_TIMEOUT(received(rig), 4, 5000);
        rig.clock.t = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250));

        tick->start(0);
        QTRY_COMPARE_WITH_TIMEOUT(reportsAt(ss.sim, ss.port[0]).size(), 1, 5000);
        // 81 is version 2 with one report block, c8 is type 200, and 000c is the length in 32-bit
        // words minus one: 13 words, or 52 bytes. The SSRC is the one open gave to channel 4,
        // service 0.
        QByteArray expected = QByteArray::fromHex("81c8000c") + QByteArray::fromHex("a0000040");
        expected += QByteArray::fromHex("e9bc1443"); // NTP seconds of 2024-03-05 10:20:30
        expected += QByteArray::fromHex("40000000"); // a quarter second
        // Seconds since midnight in 16.16 fixed point: 10:20:30 is 37230 = 0x916e, and a quarter
        // second is 0x4000.
        expected += QByteArray::fromHex("916e4000"); // time-of-day stamp
        // Each packet counts as 172 bytes, header included: 2 * 172 = 344 = 0x158.
        expected += QByteArray::fromHex("00000002") + QByteArray::fromHex("00000158"); // 2 packets, 344 bytes
        QByteArray rxSsrc(4, 0);
        // The SSRC goes out with its highest byte first, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            rxSsrc[i] = char(ss.src.svc[0].ssrc >> (24 - 8 * i));
        expected += rxSsrc;
        // The fraction is in 256ths: four packets expected and three received give 1/4, or 0x40.
        // The lower three bytes are the total lost.
        expected += QByteArray::fromHex("40000001"); // a quarter lost, one in all
        expected += QByteArray::fromHex("00000004") + QByteArray::fromHex("00000000");
        // The low half of the NTP seconds and the high half of the fraction: 0x12345678 and
        // 0x9ABCDEF0 give 0x56789ABC.
        expected += QByteArray::fromHex("56789abc"); // middle of the radio's NTP time
        // In units of 1/65536 s: 1.25 * 65536 = 81920 = 0x14000.
        expected += QByteArray::fromHex("00014000"); // 1.25 s since it arrived
        const QByteArray first = reportsAt(ss.sim, ss.port[0])[0];
        QCOMPARE(first.toHex(), expected.toHex());
        QCOMPARE(rig.appTrc.last().second, netTrcRec(QTime(10, 20, 30, 250), TrcTx,
                                                     reinterpret_cast<const quint8*>(expected.constData()), 52));

        // Nothing new since: no loss in the interval; counts and times stand.
        tick->start(0);
        QTRY_COMPARE_WITH_TIMEOUT(reportsAt(ss.sim, ss.port[0]).size(), 2, 5000);
        QByteArray second = expected;
        // Byte 32 is the fraction lost: 8 bytes of header and SSRC, 20 of sender information and 4
        // of the block's SSRC come before it. The total of one lost packet stays.
        second[32] = 0;
        QCOMPARE(reportsAt(ss.sim, ss.port[0])[1].toHex(), second.toHex());
        // Reports are not counted as packets sent.
        QCOMPARE(le32(rig.report(4), RepOff::svc(0) + RepOff::TxPkts), 2u);
        QCOMPARE(reportsAt(ss.sim, ss.port[1]).size(), 0);
    }

    // Runs the report timer on real time, unlike the test that drives it by hand.
    void reportPeriod()
    {
        NetRig rig;
        Session ss;
        TTermNetCfg cfg = NetRig::cfgTo(ss.sim.xcmpPort());
        cfg.rtcpPeriod[0] = 1; // audio every second, ARS never
        QElapsedTimer since;
        // Started before the channel opens, so the measured time covers the whole timer period.
        // The bound of 900 ms leaves room for a timer that fires slightly early.
        since.start();
        NET_TRY(open(rig, ss, 0, {1, 2, 0, 0, 0}, cfg));
        QTRY_COMPARE_WITH_TIMEOUT(reportsAt(ss.sim, ss.port[0]).size(), 1, 10000);
        QVERIFY(since.elapsed() >= 900);
        QCOMPARE(reportsAt(ss.sim, ss.port[0])[0].size(), 52);
        QCOMPARE(reportsAt(ss.sim, ss.port[1]).size(), 0);
    }

    // Checks every part of the session record against known traffic on two services, with a third
    // one idle for comparison.
    void sessionReport()
    {
        NetRig rig;
        rig.net.setClock(&rig.clock);
        Session ss;
        NET_TRY(open(rig, ss, 7, {1, 0, 2, 0, 0}));
        rig.net.runTrcNet(7, true);
        rig.fifos[TTermFifoSet::AudTx].Run(true);
        rig.net.audRun(7, true);
        const QByteArray voice = audPkt(96, 1, bytes(100, 3));
        for (int i = 0; i < 3; ++i)
            rig.fifos[TTermFifoSet::AudTx].Put(voice.constData(), quint16(voice.size()));
        QVERIFY(rig.fifos[TTermFifoSet::tx(7, 0)].Put("ab", 2)); // one XCMP message too
        for (quint16 q : {10, 11, 13})
            ss.send(2, ss.rtp(2, q, todOf(rig.clock.t.time()), 30));
        SimReportBlock older, last;
        older.fraction = 1;
        older.lost = 2;
        last.ssrc = 0xDEADBEEF; // stored whatever source it reports on
        last.fraction = 128;
        last.lost = 291;
        last.extSeq = 5000;
        last.jitter = 77;
        last.lsr = 0x11112222;
        last.dlsr = 0x3333;
        ss.send(2, SimRadioPort::receiverReport(ss.src.svc[2].ssrc, {older, last}));
        ss.send(0, SimRadioPort::senderReport(ss.src.svc[0].ssrc, 1, 2, 3, 4, 5, {}));
        // Three RTP packets and two RTCP reports. Reports are traced like packets but are left out
        // of the RxPkts count checked below.
        QTRY_COMPARE_WITH_TIMEOUT(received(rig), 5, 5000);

        const QByteArray rep = rig.report(7);
        QCOMPARE(rep.size(), TNetRepSize);
        QCOMPARE(le32(rep, RepOff::TcpConnects), 1u);
        QCOMPARE(le32(rep, RepOff::XcmpTxPkts), 1u);
        // The two message bytes are counted as four, because two more go over the link with them.
        QCOMPARE(le32(rep, RepOff::XcmpTxBytes), 4u);
        QCOMPARE(le32(rep, RepOff::LocalIp), 0x7F000001u);
        QCOMPARE(le32(rep, RepOff::PeerIp), 0x7F000001u);
        for (int s = 0; s < 5; ++s)
            QCOMPARE(le16(rep, RepOff::RxPort + 2 * s), quint16(ss.src.svc[s].port));
        QCOMPARE(le16(rep, RepOff::Pad), quint16(0));

        const int a = RepOff::svc(0);
        QCOMPARE(le32(rep, a + RepOff::TxPort), quint32(ss.port[0]));
        QCOMPARE(le32(rep, a + RepOff::TxSsrc), quint32(ss.dst.svc[0].ssrc));
        QCOMPARE(le32(rep, a + RepOff::TxPt), 100u);
        // This is the number the next packet will carry: it starts at 1 and three packets have
        // gone out.
        QCOMPARE(le32(rep, a + RepOff::TxSeq), 4u);
        QCOMPARE(le32(rep, a + RepOff::TxPkts), 3u);
        QCOMPARE(le32(rep, a + RepOff::TxBytes), 3u * 112u);
        QCOMPARE(le32(rep, a + RepOff::RxSsrc), quint32(ss.src.svc[0].ssrc));
        QCOMPARE(le32(rep, a + RepOff::RxPt), 96u);
        // The sender report was sent with the values 1 to 5, so the loop checks that its five
        // words are stored in their order.
        for (int k = 0; k < 5; ++k)
            QCOMPARE(le32(rep, a + RepOff::SrNtpSec + 4 * k), quint32(k + 1));

        const int t = RepOff::svc(2);
        QCOMPARE(le32(rep, t + RepOff::TxPort), quint32(ss.port[2]));
        QCOMPARE(le32(rep, t + RepOff::TxSeq), 1u);
        // The fraction takes the top byte and the total lost the lower 24 bits, the same layout as
        // in the report block.
        QCOMPARE(le32(rep, t + RepOff::RrLost), 128u << 24 | 291u);
        QCOMPARE(le32(rep, t + RepOff::RrExtSeq), 5000u);
        QCOMPARE(le32(rep, t + RepOff::RrJitter), 77u);
        QCOMPARE(le32(rep, t + RepOff::RrLsr), 0x11112222u);
        QCOMPARE(le32(rep, t + RepOff::RrDlsr), 0x3333u);
        QCOMPARE(le32(rep, t + RepOff::RxPt), 98u);
        QCOMPARE(le32(rep, t + RepOff::RxExtSeq), 13u);
        QCOMPARE(le32(rep, t + RepOff::RxPkts), 3u);
        // The highest number is 13 and three packets came in, so 10 count as lost. The count runs
        // from 0 and not from the first packet seen.
        QCOMPARE(le32(rep, t + RepOff::RxLost), 10u);
        QCOMPARE(le32(rep, t + RepOff::RxBytes), 3u * 42u);
        QCOMPARE(le32(rep, t + RepOff::SrNtpSec), 0u);
        // An idle service is set up (SSRCs, payload types, sequence 1) but carries nothing.
        const int idle = RepOff::svc(1);
        QCOMPARE(le32(rep, idle + RepOff::TxPort), 0u);
        QCOMPARE(le32(rep, idle + RepOff::TxPt), 101u);
        QCOMPARE(le32(rep, idle + RepOff::TxSeq), 1u);
        QCOMPARE(le32(rep, idle + RepOff::RxPt), 97u);
        QCOMPARE(le32(rep, idle + RepOff::TxPkts) | le32(rep, idle + RepOff::RxPkts), 0u);
        QCOMPARE(le16(rep, RepOff::RxPort + 2), quint16(0));

        // A reset clears the link words alone; two requests without traffic agree.
        rig.net.rstRep(7);
        const QByteArray after = rig.report(7);
        // The first 64 bytes hold the words for the link as a whole, and the service blocks after
        // them must be untouched.
        QCOMPARE(after.left(64), QByteArray(64, 0));
        QCOMPARE(after.mid(64), rep.mid(64));
        QCOMPARE(rig.report(7), after);
        // With the report ring switched off a request produces nothing.
        rig.net.reqRep(7);
        rig.fifos[TTermFifoSet::netRep(7)].Run(true);
        QCOMPARE(rig.drain(TTermFifoSet::netRep(7)).size(), 0);
    }

    // Covers which audio packets go out and how their headers are filled in, then the text stream,
    // then stopping audio.
    void sending()
    {
        NetRig rig;
        rig.net.setClock(&rig.clock);
        Session on, off;
        NET_TRY(open(rig, on, 0));
        NET_TRY(open(rig, off, 1));
        rig.net.runTrcNet(0, true);
        TFifo& aud = rig.fifos[TTermFifoSet::AudTx];
        aud.Run(true);
        rig.net.audRun(0, true);
        const QByteArray body = bytes(160, 5);
        // Type 96 is replaced by the one the radio asked for, 8 and 0 go out unchanged, and 5 and
        // 97 are dropped. The accepted cases come first, so the index of a sent packet matches its
        // case and its timestamp.
        struct { quint16 pt; int sentAs; } cases[] = {{96, 100}, {8, 8}, {0, 0}, {5, -1}, {97, -1}};
        quint32 ts = 0x00FF0000;
        for (const auto& c : cases) {
            const QByteArray p = audPkt(c.pt, ts++, body);
            QVERIFY(aud.Put(p.constData(), quint16(p.size())));
        }
        QVERIFY(aud.Put("abcd", 4)); // shorter than a packet head
        QTRY_COMPARE_WITH_TIMEOUT(rtpAt(on.sim, on.port[0]).size(), 3, 5000);
        const QList<SimRtp> got = rtpAt(on.sim, on.port[0]);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(int(got[i].pt), cases[i].sentAs);
            // The numbers run without a gap, starting at 1.
            QCOMPARE(got[i].seq, quint16(i + 1));
            QCOMPARE(got[i].ts, 0x00FF0000u + quint32(i));
            QCOMPARE(got[i].ssrc, quint32(on.dst.svc[0].ssrc));
            QCOMPARE(got[i].payload, body);
            QCOMPARE(got[i].byte0, quint8(0x80));
            QVERIFY(!got[i].marker);
        }
        // Traced as written: header and payload.
        QCOMPARE(rig.appTrc.size(), 3);
        QCOMPARE(rig.appTrc[0].second, netTrcRec(rig.clock.t.time(), TrcTx,
                                                 reinterpret_cast<const quint8*>(on.sim.datagramsTo(on.port[0])[0].data.constData()),
                                                 172));

        // A text-message payload goes out on its own stream, stamped with the clock.
        QVERIFY(rig.fifos[TTermFifoSet::tx(0, 2)].Put("frame", 5));
        QTRY_COMPARE_WITH_TIMEOUT(rtpAt(on.sim, on.port[2]).size(), 1, 5000);
        const SimRtp text = rtpAt(on.sim, on.port[2])[0];
        QCOMPARE(int(text.pt), 102);
        QCOMPARE(text.payload, QByteArray("frame"));
        QCOMPARE(text.ts, todOf(rig.clock.t.time()));
        QCOMPARE(on.sim.datagramsTo(on.port[2])[0].from, quint16(on.src.svc[2].port));

        // Audio stops with audRun false; the other channel never had it.
        rig.net.audRun(0, false);
        const QByteArray p = audPkt(8, 0, body);
        QVERIFY(aud.Put(p.constData(), quint16(p.size())));
        // This message is queued after the audio packet and acts as a marker: once it has arrived,
        // an audio packet sent before it would have been seen too.
        QVERIFY(rig.fifos[TTermFifoSet::tx(0, 2)].Put("x", 1));
        QTRY_COMPARE_WITH_TIMEOUT(rtpAt(on.sim, on.port[2]).size(), 2, 5000);
        QCOMPARE(rtpAt(on.sim, on.port[0]).size(), 3);
        QCOMPARE(off.sim.datagrams.size(), 0);
    }

    // The radio's port is not open yet: the first datagram draws an ICMP
    // port-unreachable and the socket refuses the next write, which is not
    // counted as sent; the stream goes on receiving.
    void refusedWrite()
    {
        NetRig rig;
        rig.net.setClock(&rig.clock);
        Session ss;
        QUdpSocket probe;
        // Binding to port 0 lets the system pick a free port. Closing the probe leaves a number
        // that nothing listens on, which the test needs for the refusal.
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 closed = probe.localPort();
        probe.close();
        NET_TRY(rig.link(6, ss.sim));
        // The target is filled in by hand, since open would create a listening port. Setting
        // port[0] as well lets send work later, once the port is open.
        ss.port[0] = closed;
        ss.dst.svc[0] = TNetRtpEntry{8, 0, closed, 0xA0000060u};
        rig.net.rtpDst(6, ss.dst);
        QTRY_COMPARE_WITH_TIMEOUT(rig.src.size(), 1, 10000);
        ss.src = rig.src.last().second;
        rig.net.runTrcNet(6, true);
        rig.fifos[TTermFifoSet::AudTx].Run(true);
        rig.net.audRun(6, true);
        const QByteArray voice = audPkt(8, 1, bytes(160, 4));
        QVERIFY(rig.fifos[TTermFifoSet::AudTx].Put(voice.constData(), quint16(voice.size())));
        QThread::msleep(50); // the port-unreachable comes back meanwhile
        QVERIFY(rig.fifos[TTermFifoSet::AudTx].Put(voice.constData(), quint16(voice.size())));
        const QByteArray rep = rig.report(6);
        QCOMPARE(le32(rep, RepOff::svc(0) + RepOff::TxPkts), 1u);
        QCOMPARE(le32(rep, RepOff::svc(0) + RepOff::TxBytes), 172u);
        // The refused packet still uses up a sequence number: two attempts move the next number
        // from 1 to 3, although one packet of 172 bytes is counted and traced.
        QCOMPARE(le32(rep, RepOff::svc(0) + RepOff::TxSeq), 3u);
        QCOMPARE(rig.appTrc.size(), 1);

        // Once the port opens, everything it sends arrives.
        QCOMPARE(ss.sim.openUdp(closed), closed);
        for (quint16 q = 1; q <= 5; ++q)
            ss.send(0, ss.rtp(0, q, q * 160u));
        QTRY_COMPARE_WITH_TIMEOUT(received(rig), 5, 5000);
        QCOMPARE(le32(rig.report(6), RepOff::svc(0) + RepOff::RxPkts), 5u);
    }

    // Checks what is announced, logged and cleared when a target is replaced and when the channel
    // is stopped.
    void closing()
    {
        NetRig rig;
        Session ss;
        NET_TRY(open(rig, ss, 5, {1, 2, 0, 0, 0}));
        const TNetRtpTarget firstSrc = ss.src;

        // A new target closes the streams first, then opens them anew.
        const quint16 other = ss.sim.openUdp();
        TNetRtpTarget dst = ss.dst;
        dst.svc[1].port = other;
        const int before = rig.src.size();
        rig.net.rtpDst(5, dst);
        // Two announcements are expected for one new target: first an all-zero one for the closed
        // streams, then the new ports.
        QTRY_COMPARE_WITH_TIMEOUT(rig.src.size(), before + 2, 5000);
        for (const TNetRtpEntry& e : rig.src[before].second.svc)
            QVERIFY(isZero(e));
        // The log line must name the old port pair, so the first source target was saved before
        // the change.
        QVERIFY(rig.logHas(Closed + QStringLiteral("AUDIO 127.0.0.1[%1] <=> 127.0.0.1[%2]").arg(firstSrc.svc[0].port).arg(ss.port[0])));
        QVERIFY(rig.logHas(Closed + QStringLiteral("ARS 127.0.0.1[")));
        const TNetRtpTarget next = rig.src.last().second;
        QVERIFY(next.svc[0].port != 0 && next.svc[1].port != 0);
        QCOMPARE(le32(rig.report(5), RepOff::svc(1) + RepOff::TxPort), quint32(other));

        // Stopping the channel closes the streams and clears their statistics.
        rig.net.setRun(5, false);
        // Checked without waiting: the all-zero target has to be announced before setRun returns.
        QCOMPARE(rig.src.size(), before + 3);
        for (const TNetRtpEntry& e : rig.src.last().second.svc)
            QVERIFY(isZero(e));
        for (int s = 0; s < 5; ++s)
            QVERIFY(rig.udp(5, s)->state() != QAbstractSocket::ConnectedState);
        // The five service blocks take 92 bytes each. Stopping clears all 460, whereas resetting
        // the report leaves them alone.
        QCOMPARE(rig.report(5).mid(RepOff::svc(0), 5 * 92), QByteArray(5 * 92, 0));
    }
};

// Runs the tests with a core application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstNetRtp)
#include "tst_netrtp.moc"
