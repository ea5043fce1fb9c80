// Statistics reports and resets, the monitor stream and the trace records,
// checked against the controller's wire format.
#include "LinkRig.h"
#include "link/TDevReply.h"
#include <QTime>
#include <cstring>

using v612::ReplyEdit;
using v612::Stat;
using v612::V612Sim;

Q_DECLARE_METATYPE(Stat)

namespace {
// The identity the simulated controller reports by default, as the link keeps it.
QByteArray defaultIdentHost()
{
    // 28 bytes, 14 big-endian words as sent, each turned to host order. The first, 0x0501, also
    // opens the network records.
    return hostWords(hexBytes("0501011011112222333344445555"
                              "0110a001a002a003a004a005a006"));
}

// Byte i is seed + 3i cut to 8 bits, so pattern(4, 1) is 1, 4, 7, 10. Neighbouring bytes always
// differ, which makes a missed byte swap visible, and a shorter pattern is the start of a longer
// one with the same seed, which the cut-off cases rely on.
QByteArray pattern(int n, int seed)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(seed + i * 3));
    return b;
}

// Low byte first: 0x0501 gives 01 05. Records hold words in host order, so these expectations
// assume a little-endian host.
QByteArray u16le(quint16 v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); }

QByteArray zeroPad(QByteArray b, int n)
{
    b.append(QByteArray(n - b.size(), 0));
    return b;
}
} // namespace

// Checks the way from controller bytes to ring records. Statistics tests load replies into the
// shared simulator, send a request through the link, let it settle and drain the ring. Monitor and
// trace keep the worker in a read loop, so their tests poll the rings instead and must switch
// everything off, or break the connection, before they wait for the worker to end. The last tests
// call DevReply directly on plain bytes and times, with no link involved.
class TstLinkStreams : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();

    // Maps the name in a data row to one request, so that several tests can share the rows'
    // vocabulary. An unknown name queues nothing, so a new name needs its own branch.
    static void request(LinkRig& r, const QString& what)
    {
        if (what == "general")
            r.link.reqReportGeneral();
        else if (what == "port0")
            r.link.reqReportPort(0);
        else if (what == "port1")
            r.link.reqReportPort(1);
        else if (what == "net")
            r.link.reqReportNet();
        else if (what == "netch5")
            r.link.reqReportNetCh(5);
    }

private slots:
    void init() { sim.reset(); }

    void reports_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QList<int>>("kinds"); // Stat values to set, with...
        QTest::addColumn<QList<QByteArray>>("wire"); // ...their wire bytes
        QTest::addColumn<int>("ring");
        QTest::addColumn<QList<QByteArray>>("records");

        const QByteArray dsp = pattern(16, 1), mcu = pattern(32, 2), phy = pattern(28, 3);
        const QByteArray id = defaultIdentHost();
        QTest::newRow("general") << "general" << QList<int>{int(Stat::Dsp), int(Stat::Mcu), int(Stat::Phy)}
                                 << QList<QByteArray>{dsp, mcu, phy} << int(TDevFifos::General)
                                 << QList<QByteArray>{id + hostWords(dsp) + hostWords(mcu) + hostWords(phy)};
        // Each part keeps its fixed place whatever its reply length: 20 DSP bytes are cut to 16,
        // the empty MCU reply leaves 32 zeros, and 6 PHY bytes are followed by 22 zeros.
        QTest::newRow("general, DSP reply too long and MCU empty")
            << "general" << QList<int>{int(Stat::Dsp), int(Stat::Mcu), int(Stat::Phy)}
            << QList<QByteArray>{pattern(20, 1), QByteArray(), pattern(6, 3)} << int(TDevFifos::General)
            << QList<QByteArray>{id + hostWords(pattern(16, 1)) + QByteArray(32, 0) + zeroPad(hostWords(pattern(6, 3)), 28)};
        QTest::newRow("port 0") << "port0" << QList<int>{int(Stat::Port)} << QList<QByteArray>{pattern(64, 9)}
                                << TDevFifos::port(0) << QList<QByteArray>{zeroPad(id + hostWords(pattern(64, 9)), 544)};
        // The largest port reply taken: 28 identity bytes + 516 fill the 544-byte record exactly,
        // so nothing is padded.
        QTest::newRow("port, 516 bytes") << "port0" << QList<int>{int(Stat::Port)} << QList<QByteArray>{pattern(516, 4)}
                                         << TDevFifos::port(0) << QList<QByteArray>{id + hostWords(pattern(516, 4))};
        // Bytes are converted in pairs, so the fifth, which has no partner, is not carried and its
        // place reads zero.
        QTest::newRow("port, odd length") << "port0" << QList<int>{int(Stat::Port)} << QList<QByteArray>{pattern(5, 4)}
                                          << TDevFifos::port(0)
                                          << QList<QByteArray>{zeroPad(id + hostWords(pattern(4, 4)), 544)};
        QTest::newRow("network") << "net" << QList<int>{int(Stat::Net)} << QList<QByteArray>{pattern(100, 5)}
                                 << int(TDevFifos::Net)
                                 << QList<QByteArray>{u16le(0x0501) + u16le(4) + hostWords(pattern(100, 5))};
        QTest::newRow("network, odd length") << "net" << QList<int>{int(Stat::Net)} << QList<QByteArray>{pattern(7, 5)}
                                             << int(TDevFifos::Net)
                                             << QList<QByteArray>{u16le(0x0501) + u16le(4) + zeroPad(hostWords(pattern(7, 5)), 7)};
        // One request gives two records in the same ring, told apart by the leading word: 4 for
        // the statistics, 9 for the jitter buffer.
        QTest::newRow("IP channel") << "netch5" << QList<int>{int(Stat::NetCh), int(Stat::Jitter)}
                                    << QList<QByteArray>{pattern(48, 6), pattern(1000, 7)} << TDevFifos::netCh(5)
                                    << QList<QByteArray>{u16le(4) + hostWords(pattern(48, 6)),
                                                         u16le(9) + hostWords(pattern(1000, 7))};
        QTest::newRow("IP channel, empty statistics still asks the jitter buffer")
            << "netch5" << QList<int>{int(Stat::NetCh), int(Stat::Jitter)}
            << QList<QByteArray>{QByteArray(), pattern(10, 7)} << TDevFifos::netCh(5)
            << QList<QByteArray>{u16le(9) + hostWords(pattern(10, 7))};
        QTest::newRow("port, empty reply") << "port1" << QList<int>{int(Stat::Port)} << QList<QByteArray>{QByteArray()}
                                           << TDevFifos::port(1) << QList<QByteArray>{};
        // One byte over the limit drops the whole reply instead of cutting it, unlike the DSP part
        // of the general record.
        QTest::newRow("port, 517 bytes") << "port1" << QList<int>{int(Stat::Port)} << QList<QByteArray>{pattern(517, 1)}
                                         << TDevFifos::port(1) << QList<QByteArray>{};
        QTest::newRow("network, empty reply") << "net" << QList<int>{int(Stat::Net)} << QList<QByteArray>{QByteArray()}
                                              << int(TDevFifos::Net) << QList<QByteArray>{};
        QTest::newRow("IP channel, 1001 bytes") << "netch5" << QList<int>{int(Stat::NetCh), int(Stat::Jitter)}
                                                << QList<QByteArray>{pattern(1001, 1), pattern(1001, 2)}
                                                << TDevFifos::netCh(5) << QList<QByteArray>{};
    }
    void reports()
    {
        QFETCH(QString, what);
        QFETCH(QList<int>, kinds);
        QFETCH(QList<QByteArray>, wire);
        QFETCH(int, ring);
        QFETCH(QList<QByteArray>, records);
        for (int i = 0; i < kinds.size(); ++i)
            sim.setStat(Stat(kinds[i]), wire[i], what == "port1" ? 1 : what == "netch5" ? 5 : 0);
        LinkRig r;
        QVERIFY(r.connectController());
        // All rings run, not just the expected one, so that a record sent to the wrong ring shows
        // up in the last loop.
        for (int i = 0; i < TDevFifos::Count; ++i)
            r.fifos[i].Run(true);
        request(r, what);
        r.settle();
        const auto got = r.drain(ring);
        QCOMPARE(got.size(), records.size());
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].toHex(), records[i].toHex());
        for (int i = 0; i < TDevFifos::Count; ++i)
            if (i != ring)
                QVERIFY2(r.drain(i).isEmpty(), qPrintable(QString("ring %1").arg(i)));
        // An empty or oversized reply is not an error: nothing is logged and the device stays
        // open.
        QVERIFY(r.lines.isEmpty());
        QVERIFY(sim.isOpen());
    }

    // setCh and setRdS overwrite fields of the reply header, -1 leaving them as sent, while the
    // data stays the same. This tests what the link takes from the header apart from what arrived.
    void replyHeaderDecides_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("setCh");
        QTest::addColumn<int>("setRdS");
        QTest::addColumn<int>("ring");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("length"); // of the first record
        QTest::newRow("port reply for the other port") << "port0" << 1 << -1 << TDevFifos::port(0) << 0 << 0;
        // Only the statistics reply, Id 4, gets the wrong channel and is dropped. The jitter
        // reply, Id 9, is untouched and gives the one record of 2 + 32 bytes.
        QTest::newRow("IP-channel reply for another channel") << "netch5" << 4 << -1 << TDevFifos::netCh(5) << 1 << 2 + 32;
        // The read-size word claims more than arrived: only what arrived is carried.
        QTest::newRow("port claims 400 bytes") << "port0" << -1 << 400 << TDevFifos::port(0) << 1 << 544;
        QTest::newRow("network claims 2000 bytes") << "net" << -1 << 2000 << int(TDevFifos::Net) << 1 << 4 + 64;
        // The claimed size alone decides: 2001 is refused although just 64 bytes arrived, while
        // 2000 passes and yields 4 + 64.
        QTest::newRow("network claims 2001 bytes") << "net" << -1 << 2001 << int(TDevFifos::Net) << 0 << 0;
        QTest::newRow("port claims nothing") << "port0" << -1 << 0 << TDevFifos::port(0) << 0 << 0;
    }
    void replyHeaderDecides()
    {
        QFETCH(QString, what);
        QFETCH(int, setCh);
        QFETCH(int, setRdS);
        QFETCH(int, ring);
        QFETCH(int, records);
        QFETCH(int, length);
        sim.setStat(Stat::Port, pattern(64, 1), 0);
        sim.setStat(Stat::Net, pattern(64, 1), 0);
        sim.setStat(Stat::NetCh, pattern(48, 1), 5);
        sim.setStat(Stat::Jitter, pattern(32, 1), 5);
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[ring].Run(true);
        ReplyEdit e;
        e.id = what == "port0" ? 7 : 4;
        e.setCh = setCh;
        e.setRdS = setRdS;
        sim.editReply(e);
        request(r, what);
        r.settle();
        const auto got = r.drain(ring);
        QCOMPARE(got.size(), records);
        if (records) {
            QCOMPARE(got[0].size(), length);
            if (what == "port0") // 64 bytes arrived; the rest of the record is zero
                QCOMPARE(got[0].mid(28 + 64), QByteArray(544 - 28 - 64, 0));
        }
        QVERIFY(r.lines.isEmpty());
    }

    // Ports 0 and 1 and channel 5 are accepted in other tests; port 2, IP channel 8 and monitor
    // channel 4 must be refused before anything reaches the wire.
    void portOrChannelOutOfRangeSendsNothing()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        r.link.reqReportPort(2);
        r.link.rstReportPort(2);
        r.link.reqReportNetCh(8);
        r.link.rstReportNetCh(8);
        r.link.setMonitor(4, true);
        r.settle();
        QCOMPARE(sim.packetCount(), 0);
    }

    // The edit turns the echo of the second exchange, 6/2, into 6/3. The sequence stops there
    // without sending its third packet, and the good first answer must not end up in a partial
    // record.
    void generalReportNeedsAllThreeAnswers()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[TDevFifos::General].Run(true);
        ReplyEdit e;
        e.id = 6;
        e.op = 2;
        e.setOp = 3;
        sim.editReply(e);
        r.link.reqReportGeneral();
        r.settle();
        QVERIFY(r.drain(TDevFifos::General).isEmpty());
        QCOMPARE(packetNames(sim.packets()), (QStringList{"0/5/0", "6/2/0"}));
    }

    // failOp picks the reply to spoil by its Op alone: 4 hits 0/4 and 3 hits 4/3. Each is the
    // first packet of its sequence, so the packets after it must not be sent.
    void resets_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("failOp"); // an echo mismatch on this operation (-1 none)
        QTest::addColumn<QStringList>("packets");
        QTest::newRow("general") << "general" << -1 << QStringList{"0/4/0", "6/1/0", "1/2/0"};
        QTest::newRow("general stops at a bad answer") << "general" << 4 << QStringList{"0/4/0"};
        QTest::newRow("port 1") << "port1" << -1 << QStringList{"7/1/1"};
        QTest::newRow("network") << "net" << -1 << QStringList{"4/1/0"};
        QTest::newRow("IP channel 5") << "netch5" << -1 << QStringList{"4/3/5", "9/1/5"};
        QTest::newRow("IP channel stops at a bad answer") << "netch5" << 3 << QStringList{"4/3/5"};
    }
    void resets()
    {
        QFETCH(QString, what);
        QFETCH(int, failOp);
        QFETCH(QStringList, packets);
        LinkRig r;
        QVERIFY(r.connectController());
        if (failOp >= 0) {
            ReplyEdit e;
            e.op = failOp;
            e.setId = 99;
            sim.editReply(e);
        }
        if (what == "general")
            r.link.rstReportGeneral();
        else if (what == "port1")
            r.link.rstReportPort(1);
        else if (what == "net")
            r.link.rstReportNet();
        else
            r.link.rstReportNetCh(5);
        r.settle();
        QCOMPARE(packetNames(sim.packets()), packets);
        for (const auto& p : sim.packets())
            QCOMPARE(p.wire.size(), 8);
    }

    // The controller's own counters: a controller that has run a while shows traffic,
    // and a reset starts its counters again from nothing.
    void builtInCountersRestartAtReset_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("ring");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("offset"); // of a 32-bit traffic counter in the record
        // The PHY part starts after the identity, DSP and MCU parts, 28 + 16 + 32 = 76, and the
        // counter lies 12 bytes into it.
        QTest::newRow("general: PHY frames sent") << "general" << int(TDevFifos::General) << 104 << 76 + 12;
        QTest::newRow("network: MAC packets sent") << "net" << int(TDevFifos::Net) << 4 + 316 << 4 + 4;
        QTest::newRow("IP channel: TCP packets sent") << "netch5" << TDevFifos::netCh(5) << 2 + 2 + 540 << 4 + 26;
    }
    // Reads a counter, resets, then reads it again. Traffic may have resumed by the second read,
    // so the value must be below a tenth of the first rather than zero: with 1001 before, 1001 /
    // 10 = 100 and at most 99 passes.
    void builtInCountersRestartAtReset()
    {
        QFETCH(QString, what);
        QFETCH(int, ring);
        QFETCH(int, length);
        QFETCH(int, offset);
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[ring].Run(true);
        // Runs a whole request and takes the counter from its first record. A missing record or
        // one of another length gives -1, which fails both checks below and keeps the read inside
        // the record.
        const auto counter = [&]() -> qint64 {
            request(r, what);
            r.settle();
            const auto got = r.drain(ring);
            if (got.isEmpty() || got[0].size() != length)
                return -1;
            const auto* b = reinterpret_cast<const uchar*>(got[0].constData()) + offset;
            // The upper 16 bits come first and each half has its low byte first, so bytes 01 00 02
            // 00 give 0x00010002 = 65538.
            return qint64(quint32(b[1] << 8 | b[0]) << 16 | quint32(b[3] << 8 | b[2]));
        };
        const qint64 before = counter();
        QVERIFY2(before > 1000, qPrintable(QString::number(before)));
        if (what == "general")
            r.link.rstReportGeneral();
        else if (what == "net")
            r.link.rstReportNet();
        else
            r.link.rstReportNetCh(5);
        r.settle();
        const qint64 after = counter();
        QVERIFY2(after >= 0 && after < before / 10, qPrintable(QString("%1 after %2").arg(after).arg(before)));
    }

    // While a channel is on, the worker stays in its read loop, so results are polled for. Bit n
    // of the mask stands for channel n: the mask is 1 with channel 0 on and 3 with both.
    void monitorStream()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[0].Run(true);
        r.fifos[1].Run(true);
        r.link.setMonitor(0, true);
        QTRY_COMPARE(sim.monitorMask(), quint16(1));
        QCOMPARE(packetNames(sim.packets()), QStringList{"11/1/0"});

        sim.pushMonitorSamples(0, {1, -2, 0x12345678});
        sim.pushMonitorSamples(1, {5});                     // channel 1 is off: dropped
        sim.pushMonitor(hexBytes("00000000"));              // no samples
        sim.pushMonitor(hexBytes("0000abcd" "01020304" "0506")); // a partial group stays as it is
        QList<QByteArray> got;
        // The macro evaluates this repeatedly and each drain empties the ring, so += keeps the
        // records that arrived in earlier rounds.
        QTRY_VERIFY((got += r.drain(0)).size() >= 2);
        const qint32 s[3] = {1, -2, 0x12345678};
        QCOMPARE(got[0], QByteArray(reinterpret_cast<const char*>(s), 12));
        // The four leading bytes are dropped, the full group 01020304 is reversed to host order,
        // and the two leftover bytes follow unswapped. That this is the second record also shows
        // that the block without samples made none.
        QCOMPARE(got[1].toHex(), QByteArray("040302010506"));
        QVERIFY(r.drain(1).isEmpty());

        // A second channel joins the running loop; switching both off ends it.
        r.link.setMonitor(1, true);
        // The mask must include channel 1 before its sample is pushed, or the sample would be
        // dropped like the earlier one.
        QTRY_COMPARE(sim.monitorMask(), quint16(3));
        sim.pushMonitorSamples(1, {7});
        QList<QByteArray> second;
        QTRY_VERIFY(!(second += r.drain(1)).isEmpty());
        QCOMPARE(second.size(), 1);
        r.link.setMonitor(0, false);
        r.link.setMonitor(1, false);
        QVERIFY(r.link.wait(3000)); // the loop ended and the worker with it
        QCOMPARE(sim.monitorMask(), quint16(0));
        QVERIFY(r.lines.isEmpty());
        QVERIFY(sim.isOpen());
    }

    // Which read errors mean the device is gone: -5, -19, -32 and -108 drop the link, while -110
    // and -71 let the loop read on. -5 appears at both levels because the log level must not
    // affect that choice.
    void monitorReadErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("-5 at level 10") << -5 << 10 << true;
        QTest::newRow("-ENODEV at level 10") << -19 << 10 << true;
        QTest::newRow("-EPIPE at level 1") << -32 << 1 << true;
        QTest::newRow("-ESHUTDOWN at level 1") << -108 << 1 << true;
        QTest::newRow("-EIO at level 1") << -5 << 1 << true;
        QTest::newRow("time-out goes on") << -110 << 10 << false;
        QTest::newRow("-EPROTO goes on") << -71 << 10 << false;
    }
    void monitorReadErrors()
    {
        QFETCH(int, code);
        QFETCH(int, level);
        QFETCH(bool, dropped);
        LinkRig r(level);
        QVERIFY(r.connectController());
        r.fifos[0].Run(true);
        r.link.setMonitor(0, true);
        QTRY_COMPARE(sim.monitorMask(), quint16(1));
        // A lost device keeps failing, so it is unplugged. In the other rows the reads fail for a
        // while and then recover, which the sample pushed later proves.
        if (dropped)
            sim.unplug(code);
        else
            sim.failTransfer(0x82, code, 3);
        if (dropped) {
            QVERIFY(r.link.wait(3000));
            r.deliver();
            QStringList want;
            // The monitor's own error line, ending in =-5 for example, is expected at level 10 and
            // not at 1; the disconnect line comes at either level.
            if (level == 10)
                want << ru("Ошибка монитора") + " =" + QString::number(code);
            want << r.disconnectLine();
            QCOMPARE(r.lines, want);
            QCOMPARE(r.conns, QList<bool>{false});
            // The next device change finds nothing to open.
            r.clear();
            // The loss was already reported, so looking for a device again must not repeat it.
            r.link.update();
            r.settle();
            QVERIFY(r.lines.isEmpty() && r.conns.isEmpty());
        } else {
            sim.pushMonitorSamples(0, {42});
            QList<QByteArray> got;
            QTRY_VERIFY(!(got += r.drain(0)).isEmpty());
            QCOMPARE(got.size(), 1);
            r.deliver();
            QVERIFY(r.lines.isEmpty());
            QVERIFY(r.conns.isEmpty());
            r.link.setMonitor(0, false);
            QVERIFY(r.link.wait(3000));
        }
    }

    // A record is 4 bytes of seconds since midnight, 4 of microseconds, 2 of channel, then the
    // payload: the 14-byte frame gives 24 bytes, its 3-byte start 13. Mask 0x05 has bits 0 and 2
    // set, so the data pushed for channels 1 and 16 must leave no record.
    void traceRecords()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[TDevFifos::Trace].Run(true);
        // The controller holds the records before tracing starts, so that no
        // answer can arrive after its read has given up.
        const QByteArray frame = hexBytes("ffffffffffff0011223344550806");
        sim.pushTrace(0, frame);
        sim.pushTrace(1, hexBytes("0102"));   // channel 1 is not traced
        sim.pushTrace(2, frame.left(3));
        sim.pushTrace(16, hexBytes("0102"));  // no such channel
        const quint32 before = quint32(QTime::currentTime().msecsSinceStartOfDay() / 1000);
        r.link.traceChs(0x05);
        QList<QByteArray> got;
        QTRY_VERIFY((got += r.drain(TDevFifos::Trace)).size() >= 2);
        const quint32 after = quint32(QTime::currentTime().msecsSinceStartOfDay() / 1000);
        QCOMPARE(got.size(), 2);
        const quint16 chans[2] = {0, 2};
        const QByteArray payloads[2] = {frame, frame.left(3)};
        for (int i = 0; i < 2; ++i) {
            const QByteArray& g = got[i];
            QCOMPARE(g.size(), 10 + payloads[i].size());
            quint32 sec, usec;
            quint16 ch;
            std::memcpy(&sec, g.constData(), 4);
            std::memcpy(&usec, g.constData() + 4, 4);
            std::memcpy(&ch, g.constData() + 8, 2);
            if (after >= before) // not across midnight
                QVERIFY(sec >= before && sec <= after);
            QVERIFY(usec < 1000000 && usec % 1000 == 0);
            QCOMPARE(ch, chans[i]);
            QCOMPARE(g.mid(10).toHex(), payloads[i].toHex());
        }

        // Setting the mask to 0 ends every circulating read.
        r.link.traceChs(0x04);
        r.link.traceChs(0);
        // wait() returns true only once the worker has ended, so a read still circulating would
        // make this time out.
        QVERIFY(r.link.wait(3000));
        r.deliver();
        QCOMPARE(sim.traceMask(), quint16(0));
        QVERIFY(r.lines.isEmpty());
        for (const auto& p : sim.packets())
            QVERIFY(p.id == 10 && p.wire.size() == 8);
        for (const auto& t : sim.transfers())
            if (t.ep == 0x81 && t.timeout != 1000)
                QCOMPARE(t.timeout, 100);
    }

    void traceReplyClaimingMoreThanArrived()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[TDevFifos::Trace].Run(true);
        ReplyEdit e;
        e.id = 10;
        e.op = 1;
        // The reply claims 1400 bytes but holds 5, the channel word and 3 data bytes. The record
        // must follow the arrived length, or unrelated buffer contents would pass as trace data.
        e.setRdS = 1400;
        sim.editReply(e);
        sim.pushTrace(0, hexBytes("a1a2a3"));
        r.link.traceChs(0x01);
        QList<QByteArray> got;
        QTRY_VERIFY(!(got += r.drain(TDevFifos::Trace)).isEmpty());
        QCOMPARE(got[0].size(), 8 + 2 + 3);
        QCOMPARE(got[0].mid(10).toHex(), QByteArray("a1a2a3"));
        r.link.traceChs(0);
        QVERIFY(r.link.wait(3000));
    }

    // A failed read in the trace loop is logged at level 10 and not at 1, while a failed write
    // gives the usual command error even at level 1. Both drop the link.
    void traceFailures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("device gone at level 10") << "gone" << 10 << QStringList{ru("Ошибка трассировки =-19")};
        QTest::newRow("device gone at level 1") << "gone" << 1 << QStringList{};
        // Trace read 10/1: 10 << 8 | 1 = 2561.
        QTest::newRow("request write fails") << "write" << 1 << QStringList{ru("Ошибка передачи команды: 2561 ошибка=-110")};
    }
    void traceFailures()
    {
        QFETCH(QString, how);
        QFETCH(int, level);
        QFETCH(QStringList, first);
        LinkRig r(level);
        QVERIFY(r.connectController());
        r.link.traceChs(0x01);
        // The mask exchange must be finished first, otherwise the injected fault could hit it
        // instead of the trace loop.
        QTRY_COMPARE(sim.traceMask(), quint16(1));
        if (how == "gone")
            sim.failTransfer(0x81, -19); // the next read is the loop's
        else
            sim.failTransfer(0x01, -110, 1, 10, 1);
        QVERIFY(r.link.wait(3000));
        r.deliver();
        QCOMPARE(r.lines, first + QStringList{r.disconnectLine()});
        QCOMPARE(r.conns, QList<bool>{false});
    }

    // Trace replies on plain bytes: which become records, and their length.
    void traceReply_data()
    {
        QTest::addColumn<QByteArray>("reply"); // as read, header big-endian
        QTest::addColumn<int>("len");
        // In words: Id 10, Op 1 with Ch 0, WdS 0, RdS 4, then channel 2 and the data aabb. The
        // time stamp takes the place of the 8-byte header, so the record is as long as the reply:
        // 8 + 4 = 12.
        QTest::newRow("record of channel 2") << hexBytes("000a0100" "0000" "0004" "0002" "aabb") << 12;
        QTest::newRow("read size beyond the bytes read") << hexBytes("000a0100" "0000" "0010" "0002" "aabb") << 12;
        QTest::newRow("channel word only") << hexBytes("000a0100" "0000" "0002" "0000") << 10;
        QTest::newRow("answer to a statistics request") << hexBytes("00040100" "0000" "0004" "0002" "aabb") << 0;
        QTest::newRow("answer to the trace mask") << hexBytes("000a0000" "0000" "0004" "0002" "aabb") << 0;
        QTest::newRow("no channel word") << hexBytes("000a0100" "0000" "0001" "00") << 0;
        QTest::newRow("channel not traced") << hexBytes("000a0100" "0000" "0004" "0001" "aabb") << 0;
        // The channel word 0x0010 is 16, one past the highest bit of a 16-bit mask.
        QTest::newRow("no such channel") << hexBytes("000a0100" "0000" "0004" "0010" "aabb") << 0;
        QTest::newRow("header cut short") << hexBytes("000a01") << 0;
    }
    // Calls traceRecord() with mask 0x0005, which admits channels 0 and 2. The call rewrites the
    // packet in place, so the results are read back from p.
    void traceReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, len);
        Pkt p;
        std::memset(&p, 0, sizeof p);
        std::memcpy(&p, reply.constData(), size_t(reply.size()));
        // The link turns the header to host order before it looks at it.
        auto word = [&](int i) {
            return i + 1 < reply.size() ? quint16(quint8(reply[i]) << 8 | quint8(reply[i + 1])) : quint16(0);
        };
        // Fewer than 8 bytes hold no full header to convert. The 3-byte row leaves them as read
        // and must still give length 0.
        if (reply.size() >= PktHeaderSize)
            p.setHeader(word(0), quint8(word(2) >> 8), quint8(word(2)), word(4), word(6));
        const QByteArray data = reply.mid(PktHeaderSize);
        QCOMPARE(DevReply::traceRecord(&p, reply.size(), 0x0005, QTime(1, 0, 0)), len);
        if (len > 0) {
            quint16 ch;
            std::memcpy(&ch, p.raw() + 8, 2);
            QCOMPARE(ch, quint16(data[1]));
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(p.raw()) + 10, len - 10), data.mid(2));
        }
    }

    void traceStamp_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<uint>("sec");
        QTest::addColumn<uint>("usec");
        QTest::newRow("just after midnight") << QTime(0, 0, 0, 5) << 0u << 5000u;
        // 13 * 3600 + 14 * 60 + 15 = 47655 seconds, and 678 ms are 678000 microseconds.
        QTest::newRow("afternoon") << QTime(13, 14, 15, 678) << 47655u << 678000u;
        QTest::newRow("last millisecond") << QTime(23, 59, 59, 999) << 86399u << 999000u;
    }
    void traceStamp()
    {
        QFETCH(QTime, time);
        QFETCH(uint, sec);
        QFETCH(uint, usec);
        quint32 s = 0, u = 0;
        DevReply::trcStamp(time, &s, &u);
        QCOMPARE(s, sec);
        QCOMPARE(u, usec);
    }
};

QTEST_GUILESS_MAIN(TstLinkStreams)
#include "tst_link_streams.moc"
