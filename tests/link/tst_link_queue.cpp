// Packet exchanges, their failures, the packet log, and the command queue:
// order, stopping, data copied when queued, restarting an ending worker.
#include "LinkRig.h"

using v612::ReplyEdit;
using v612::V612Sim;

// Drives the link through a LinkRig against the one simulated controller that all tests here
// share. A test usually connects, arranges a fault, a delay or a changed reply in the simulator,
// then queues requests. The requests run on a worker thread, so the test lets it finish or reach a
// known packet before comparing what went over the wire with the log lines, connection changes and
// ring records that came back.
class TstLinkQueue : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();

private slots:
    // Qt Test calls this before each test function and each data row, so faults and packet counts
    // left in the shared simulator cannot reach the next row.
    void init() { sim.reset(); }

    // Endpoint 0x01 carries the write and 0x81 the read. A negative code and a transfer of 0 bytes
    // both count as failures here; a codec write of 0 bytes behaves differently and has its own
    // test below. The network reset is 4/1, so 4 * 256 + 1 = 1025.
    void transferFailureDropsTheLink_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("ep");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // The packet is named Id << 8 | Op: radio-port report 7/2 = 1794, codec word 12/0 = 3072.
        QTest::newRow("report write times out") << "port" << 0x01 << -110 << ru("Ошибка передачи команды: 1794 ошибка=-110");
        QTest::newRow("report write moves nothing") << "port" << 0x01 << 0 << ru("Ошибка передачи команды: 1794 ошибка=0");
        QTest::newRow("report read fails") << "port" << 0x81 << -32 << ru("Ошибка передачи команды: 1794 ошибка=-32");
        QTest::newRow("report read empty") << "port" << 0x81 << 0 << ru("Ошибка передачи команды: 1794 ошибка=0");
        QTest::newRow("codec write fails") << "codec" << 0x01 << -19 << ru("Ошибка передачи команды: 3072 ошибка=-19");
        QTest::newRow("codec read empty") << "codec" << 0x81 << 0 << ru("Ошибка передачи команды: 3072 ошибка=0");
        QTest::newRow("reset write fails") << "rstnet" << 0x01 << -5 << ru("Ошибка передачи команды: 1025 ошибка=-5");
    }
    void transferFailureDropsTheLink()
    {
        QFETCH(QString, request);
        QFETCH(int, ep);
        QFETCH(int, code);
        QFETCH(QString, line);
        LinkRig r;
        QVERIFY(r.connectController());
        sim.failTransfer(quint8(ep), code);
        if (request == "port")
            r.link.reqReportPort(0);
        else if (request == "codec")
            r.link.codecReg(0x1F80);
        else
            r.link.rstReportNet();
        r.link.reqReportGeneral(); // finds no device: does nothing
        r.settle();
        QCOMPARE(r.lines, (QStringList{line, r.disconnectLine()}));
        QCOMPARE(r.conns, QList<bool>{false});
        QVERIFY(!sim.isOpen());
        // A failed write leaves no packet in the simulator's record, while a failed read comes
        // after its packet was already taken.
        QCOMPARE(sim.packets().size(), ep == 0x01 ? 0 : 1);
    }

    void zeroLengthWriteOfADataPacketCounts()
    {
        // Unlike a header-only exchange, a packet with data whose write moves
        // nothing is not a failure in itself: the read decides (here it times
        // out, as the controller got nothing).
        LinkRig r;
        QVERIFY(r.connectController());
        sim.failTransfer(0x01, 0);
        r.link.codecReg(0x0102);
        r.settle();
        QCOMPARE(r.lines, (QStringList{ru("Ошибка передачи команды: 3072 ошибка=-110"), r.disconnectLine()}));
        const auto t = sim.transfers();
        // Two transfers show that the exchange went on to the read after the empty write; the -110
        // in the log belongs to that read.
        QCOMPARE(t.size(), 2);
        QCOMPARE(t[0].result, 0);
        QCOMPARE(t[1].ep, quint8(0x81));
        QCOMPARE(t[1].timeout, 1000);
    }

    // A value of -1 leaves that part of the reply alone, so each row spoils one thing: the Id
    // becomes 6 instead of 7, the Op 1 instead of 2, or the reply is cut to 5 of its 8 header
    // bytes.
    void echoMismatchKeepsTheDevice_data()
    {
        QTest::addColumn<int>("setId");
        QTest::addColumn<int>("setOp");
        QTest::addColumn<int>("cutTo");
        QTest::newRow("other identifier") << 6 << -1 << -1;
        QTest::newRow("other operation") << -1 << 1 << -1;
        QTest::newRow("shorter than a header") << -1 << -1 << 5;
    }
    // A wrong echo costs only its own exchange. The edit spoils a single reply, so of two
    // identical requests the first is logged as an error and the second leaves a record.
    void echoMismatchKeepsTheDevice()
    {
        QFETCH(int, setId);
        QFETCH(int, setOp);
        QFETCH(int, cutTo);
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[TDevFifos::port(0)].Run(true);
        ReplyEdit e;
        e.id = 7;
        e.setId = setId;
        e.setOp = setOp;
        e.cutTo = cutTo;
        sim.editReply(e);
        r.link.reqReportPort(0);
        r.link.reqReportPort(0);
        r.settle();
        QCOMPARE(r.lines, QStringList{ru("Ошибка приема идентификатора устройства")});
        QVERIFY(r.conns.isEmpty());
        QVERIFY(sim.isOpen());
        QCOMPARE(r.drain(TDevFifos::port(0)).size(), 1); // the second exchange went through
    }

    void packetLog_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("viaSetLevel");
        QTest::addColumn<QStringList>("lines");
        const QString line = "Pkt.Id=0xC   Pkt.Op=0x0   Pkt.Ch=0x0   Pkt.WdS=0x2   Pkt.RdS=0x0   Pkt.Data=0x1F; 0x80; ";
        QTest::newRow("level 10") << 10 << false << QStringList{line};
        QTest::newRow("set to 10 later") << 1 << true << QStringList{line};
        QTest::newRow("level 9") << 9 << false << QStringList{};
    }
    void packetLog()
    {
        QFETCH(int, level);
        QFETCH(bool, viaSetLevel);
        QFETCH(QStringList, lines);
        LinkRig r(level);
        QVERIFY(r.connectController());
        if (viaSetLevel)
            r.link.setLevel(10);
        r.link.codecReg(0x1F80);
        r.settle();
        QCOMPARE(r.lines, lines);
        const auto ps = sim.packets();
        QCOMPARE(ps.size(), 1);
        // In wire order: Id 000c, the Op and Ch bytes 00 00, WdS 0002, RdS 0000, then the codec
        // word 1f80. All words are big-endian.
        QCOMPARE(ps[0].wire.toHex(), QByteArray("000c0000000200001f80"));
    }

    void noDeviceSendsAndLogsNothing()
    {
        sim.unplug();
        LinkRig r(10);
        r.link.update();
        const quint16 phy[32] = {1, 2, 3};
        r.link.codecReg(0x1F80);
        r.link.sendPhy(0, 0, phy, 64);
        r.link.reqReportGeneral();
        r.link.rstReportGeneral();
        r.link.reqReportPort(0);
        r.link.rstReportPort(1);
        r.link.reqReportNet();
        r.link.rstReportNet();
        r.link.reqReportNetCh(2);
        r.link.rstReportNetCh(2);
        r.link.setMonitor(0, true);
        r.link.traceChs(1);
        r.settle();
        QVERIFY(r.lines.isEmpty());
        QVERIFY(r.conns.isEmpty());
        QVERIFY(sim.transfers().isEmpty());
    }

    void phyBlockOnTheWire()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        quint16 phy[32];
        // Word i has high byte i and low byte 0x20 + i, for example 0x0121 for i = 1. The two
        // always differ, so a block sent in the wrong byte order cannot pass.
        for (int i = 0; i < 32; ++i)
            phy[i] = quint16(0x0100 * i + 0x20 + i);
        r.link.sendPhy(0, 0, phy, 64);
        r.settle();
        const auto ps = sim.packets();
        QCOMPARE(ps.size(), 1);
        QCOMPARE(ps[0].wire.left(8).toHex(), QByteArray("0002000000400000"));
        QByteArray data;
        for (quint16 w : phy)
            data.append(char(w >> 8)).append(char(w & 0xFF));
        QCOMPARE(ps[0].data.toHex(), data.toHex());
    }

    void requestsRunInOrder()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        r.link.codecReg(0x0101);
        r.link.rstReportPort(1);
        r.link.codecReg(0x0202);
        r.link.rstReportNetCh(3);
        r.link.rstReportGeneral();
        r.link.codecReg(0x0303);
        r.settle();
        // One reset request can send several packets: channel 3 gives 4/3 and 9/1, the general
        // reset 0/4, 6/1 and 1/2. No other request's packet may come between them.
        QCOMPARE(packetNames(sim.packets()),
                 (QStringList{"12/0/0", "7/1/1", "12/0/0", "4/3/3", "9/1/3", "0/4/0", "6/1/0", "1/2/0", "12/0/0"}));
        QCOMPARE(sim.packets()[2].data.toHex(), QByteArray("0202"));
    }

    void stopWhileIdleClosesTheDevice()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        r.link.stop();
        QVERIFY(r.link.wait(5000));
        r.deliver();
        QCOMPARE(r.lines, QStringList{r.disconnectLine()});
        // An ordered stop is logged as a disconnect but signals no connection change, unlike a
        // device lost through a failed transfer.
        QVERIFY(r.conns.isEmpty());
        QVERIFY(!sim.isOpen());
        // Requests after the stop are dropped.
        r.link.update();
        r.link.codecReg(0x0101);
        r.link.reqConn();
        QVERIFY(r.link.wait(5000));
        r.deliver();
        QCOMPARE(sim.packetCount(), 0);
        // The single open was made while connecting; neither update() nor reqConn() may open the
        // device again after a stop.
        QCOMPARE(sim.openCount(), 1);
        QVERIFY(r.conns.isEmpty());
    }

    // The 150 ms delay on the 7/2 reply keeps the first request in progress when stop() arrives.
    // Its record must still be delivered.
    void stopLetsTheRunningCommandFinish()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[TDevFifos::port(0)].Run(true);
        ReplyEdit slow;
        slow.id = 7;
        slow.op = 2;
        slow.delayMs = 150;
        sim.editReply(slow);
        r.link.reqReportPort(0);
        r.link.rstReportNet();
        QVERIFY(sim.waitPackets(1, 2000)); // the report is under way
        r.link.stop();
        QVERIFY(r.link.wait(5000));
        r.deliver();
        QCOMPARE(r.drain(TDevFifos::port(0)).size(), 1);
        QCOMPARE(packetNames(sim.packets()), QStringList{"7/2/0"}); // the reset never ran
        QCOMPARE(r.lines, QStringList{r.disconnectLine()});
    }

    // If sendPhy() kept only the caller's pointer, zeroing the array would put 00000000 on the
    // wire. Its first two arguments land in the Op and Ch bytes, 03 and 04.
    void dataIsCopiedWhenQueued()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        ReplyEdit slow;
        slow.id = 7;
        slow.delayMs = 100;
        sim.editReply(slow);
        r.link.reqReportPort(0); // holds the worker while the caller changes its buffer
        QVERIFY(sim.waitPackets(1, 2000));
        quint16 words[2] = {0x1234, 0x5678};
        r.link.sendPhy(3, 4, words, 4);
        words[0] = words[1] = 0;
        r.settle();
        const auto ps = sim.packets();
        QCOMPARE(ps.size(), 2);
        QCOMPARE(ps[1].wire.toHex(), QByteArray("0002030400040000" "12345678"));
    }

    void oddPhyByteCountTakesTheHighByte()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        const quint16 words[2] = {0x1234, 0x5678};
        // The words go out as 12 34 56 78, so three bytes end after the upper half of the second
        // word.
        r.link.sendPhy(0, 0, words, 3);
        r.settle();
        QCOMPARE(sim.packets().value(0).data.toHex(), QByteArray("123456"));
    }

    void requestAsTheWorkerEndsIsNotStranded()
    {
        // Each request arrives while the worker may be deciding to end.
        LinkRig r;
        QVERIFY(r.connectController());
        for (int i = 0; i < 300; ++i) {
            r.link.codecReg(quint16(i));
            if (!sim.waitPackets(i + 1, 2000))
                QFAIL(qPrintable(QString("request %1 was never run").arg(i)));
            // Pausing in every third round shifts the moment of the next request, so that it can
            // meet a worker still busy, one about to end or one already gone.
            if (i % 3 == 0)
                QThread::usleep(50);
        }
    }
};

QTEST_GUILESS_MAIN(TstLinkQueue)
#include "tst_link_queue.moc"
