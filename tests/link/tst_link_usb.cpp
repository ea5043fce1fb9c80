// Finding, starting and dropping the controller on USB.
#include "LinkRig.h"
#include <QFile>

using v612::ReplyEdit;
using v612::V612Sim;

// Drives the link against the simulated USB library and checks each case from two sides: the
// message lines and connection signals gathered by the rig, and the opens, closes, packets and
// transfers logged by the simulator. A test first sets up the simulator, then makes a LinkRig,
// queues work with update(), reqConn() or a report request, and calls settle() before it looks at
// results. The simulator is one shared object, so its state would pass from test to test without
// the reset in init().
class TstLinkUsb : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();

private slots:
    // QtTest runs this before each test function and again before each data row, so a fault or
    // product name set by one row is gone in the next. The reset state has a controller plugged
    // in: several tests expect a connection without calling plug().
    void init() { sim.reset(); }

    void testsRunAgainstTheSimulatedLibrary()
    {
        // On Linux this lists the files mapped into the running process, so a real library linked
        // in or loaded would show here by name.
        QFile maps("/proc/self/maps");
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libusb-0.1"));
    }

    void noControllerAtStartSaysNothing()
    {
        sim.unplug();
        LinkRig r;
        r.link.update();
        r.settle();
        QVERIFY(r.lines.isEmpty());
        QVERIFY(r.conns.isEmpty());
        QCOMPARE(sim.openCount(), 0);
        // The check alone reported nothing; an explicit question is answered even though the state
        // never changed.
        r.link.reqConn();
        r.settle();
        QCOMPARE(r.conns, QList<bool>{false});
    }

    void plugThenUnplugFollowsTheDevice()
    {
        sim.unplug();
        LinkRig r;
        r.link.update();
        r.settle();
        // The first check ran with an empty bus, so this one has to notice an arrival rather than
        // a controller present from the start.
        sim.plug();
        r.link.update();
        r.settle();
        QCOMPARE(r.lines, QStringList{ru("Контроллер PELK V-612 подключен к шине USB")});
        QCOMPARE(r.conns, QList<bool>{true});
        QVERIFY(sim.isClaimed());
        QCOMPARE(sim.configuration(), 2);
        QCOMPARE(packetNames(sim.packets()), (QStringList{"0/2/0", "0/0/0", "0/3/0", "6/0/0"}));

        // A further device change with the controller still there changes nothing.
        r.clear();
        r.link.update();
        r.link.reqConn();
        r.settle();
        QVERIFY(r.lines.isEmpty());
        // The single true is the answer to reqConn; the repeated check adds no signal, and no
        // packet goes out.
        QCOMPARE(r.conns, QList<bool>{true});
        QCOMPARE(sim.packetCount(), 0);

        r.clear();
        sim.unplug();
        r.link.update();
        r.settle();
        QCOMPARE(r.lines, QStringList{r.disconnectLine()});
        QCOMPARE(r.conns, QList<bool>{false});
        QCOMPARE(sim.closeCount(), 1);
        r.link.reqConn();
        r.settle();
        // The list was not cleared after the unplug: the first false is the disconnection, the
        // second the answer to reqConn.
        QCOMPARE(r.conns, (QList<bool>{false, false}));
    }

    // Unplugged and plugged in again while no check ran (a job held the link,
    // or the notices came late): the controller is back under another device
    // number and the held handle is dead. The check that follows closes it
    // and opens the controller present, so the next job works. The notices
    // of the removal and of the arrival may both come after the re-plug.
    void replugBetweenJobs_data()
    {
        QTest::addColumn<int>("notices");
        QTest::newRow("one check") << 1;
        QTest::newRow("a check for each notice") << 2;
    }
    void replugBetweenJobs()
    {
        QFETCH(int, notices);
        LinkRig r;
        QVERIFY(r.connectController());
        r.fifos[TDevFifos::General].Run(true);
        r.link.reqReportGeneral();
        r.settle();
        QCOMPARE(r.drain(TDevFifos::General).size(), 1);

        const int number = sim.deviceNumber();
        sim.unplug();
        sim.plug();
        // With an unchanged number the link could not tell the new device from the old one, and
        // the test would prove nothing.
        QVERIFY(sim.deviceNumber() != number);
        QVERIFY(!sim.isOpen()); // the link's handle is of the controller unplugged
        for (int i = 0; i < notices; ++i)
            r.link.update();
        // Queued straight behind the checks with no settle() between, so the report succeeds only
        // if the checks have already replaced the dead handle.
        r.link.reqReportGeneral();
        r.settle();
        QCOMPARE(r.drain(TDevFifos::General).size(), 1);
        QCOMPARE(r.lines, (QStringList{r.disconnectLine(), ru("Контроллер PELK V-612 подключен к шине USB")}));
        QCOMPARE(r.conns, (QList<bool>{false, true}));
        // One open for the first connection and one after the re-plug. With two notices the second
        // check must find the new handle good, or the count would be 3.
        QCOMPARE(sim.openCount(), 2);
        QCOMPARE(sim.closeCount(), 1);
        QVERIFY(sim.isClaimed());
        QCOMPARE(sim.configuration(), 2);
    }

    // The name differs from the accepted one in its last digit only. The device has to be opened
    // before its product name can be read, hence one open and one matching close although nothing
    // is reported.
    void anotherProductIsClosedSilently()
    {
        sim.setProduct("PELK V-613");
        LinkRig r;
        r.link.update();
        r.link.reqConn();
        r.settle();
        QVERIFY(r.lines.isEmpty());
        QCOMPARE(r.conns, QList<bool>{false}); // only the answer to reqConn
        QVERIFY(!sim.isOpen());
        QCOMPARE(sim.openCount(), 1);
        QCOMPARE(sim.closeCount(), 1);
    }

    void controllerListedAfterAnotherDeviceIsFound()
    {
        sim.setForeignDeviceFirst(true);
        LinkRig r;
        QVERIFY(r.connectController());
    }

    void negotiation_data()
    {
        QTest::addColumn<int>("answer");
        // Number of reply bytes kept; -1 leaves the reply whole.
        QTest::addColumn<int>("cutTo");
        QTest::addColumn<int>("readFault");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<bool>>("conns");
        QTest::addColumn<int>("readSize"); // of the exchanges that follow; 0: closed
        const QString up = ru("Контроллер PELK V-612 подключен к шине USB");
        const QString down = ru("Контроллер PELK V-612 отключен от шины USB");
        const QString initErr = ru("Ошибка инициализации соединения");
        QTest::newRow("1536 accepted") << 0x600 << -1 << 0 << QStringList{up} << QList<bool>{true} << 1536;
        QTest::newRow("512 accepted") << 0x200 << -1 << 0 << QStringList{up} << QList<bool>{true} << 512;
        // 0x800 is 2048, more than the 1536 offered, so later reads stay at 1536.
        QTest::newRow("above the buffer clamped") << 0x800 << -1 << 0 << QStringList{up} << QList<bool>{true} << 1536;
        // A zero size ends the connection with two lines but no connection signal, unlike the
        // failed read below, which also emits false.
        QTest::newRow("answer 0") << 0 << -1 << 0 << QStringList{initErr, down} << QList<bool>{} << 0;
        // The reply header takes 8 bytes, so cutting there removes the answer 0x200 and the
        // offered 1536 stays in force. At 9 bytes half of the two-byte value is left, and it is
        // ignored too.
        QTest::newRow("header only: offer stands") << 0x200 << 8 << 0 << QStringList{up} << QList<bool>{true} << 1536;
        QTest::newRow("one data byte: offer stands") << 0x200 << 9 << 0 << QStringList{up} << QList<bool>{true} << 1536;
        QTest::newRow("4 bytes: offer stands") << 0x200 << 4 << 0 << QStringList{up} << QList<bool>{true} << 1536;
        // Four bytes are the shortest reply accepted; one less counts as a failed negotiation.
        QTest::newRow("3 bytes refused") << 0x200 << 3 << 0 << QStringList{initErr, down} << QList<bool>{} << 0;
        QTest::newRow("read fails") << 0x600 << -1 << -110
                                    << QStringList{ru("Ошибка передачи команды: 2 ошибка=-110"), down}
                                    << QList<bool>{false} << 0;
    }
    void negotiation()
    {
        QFETCH(int, answer);
        QFETCH(int, cutTo);
        QFETCH(int, readFault);
        QFETCH(QStringList, lines);
        QFETCH(QList<bool>, conns);
        QFETCH(int, readSize);
        sim.setNegotiationAnswer(answer);
        if (cutTo >= 0) {
            ReplyEdit e;
            e.id = 0;
            e.op = 2;
            e.cutTo = cutTo;
            sim.editReply(e);
        }
        if (readFault)
            sim.failTransfer(0x81, readFault, 1, 0, 2);
        LinkRig r;
        r.link.update();
        r.settle();
        QCOMPARE(r.lines, lines);
        QCOMPARE(r.conns, conns);
        // A readSize of 0 stands for a link that must have closed its handle.
        QCOMPARE(sim.isOpen(), readSize > 0);
        if (readSize > 0) {
            const auto t = sim.transfers();
            // Without this the loop below could pass without comparing anything.
            QVERIFY(t.size() > 2);
            for (int i = 2; i < t.size(); ++i) // after the negotiation's write and read
                if (t[i].ep == 0x81)
                    QCOMPARE(t[i].length, readSize);
        }
    }

    void negotiationOnTheWire()
    {
        LinkRig r;
        r.link.update();
        r.settle();
        const auto ps = sim.packets();
        QVERIFY(!ps.isEmpty());
        // Eight header bytes, then 06 00: the offered size 0x600, or 1536, high byte first. The
        // first read asks for that same length, since no other size is agreed yet.
        QCOMPARE(ps[0].wire.toHex(), QByteArray("00000200000200000600"));
        const auto t = sim.transfers();
        QCOMPARE(t[0].ep, quint8(0x01));
        QCOMPARE(t[0].length, 10);
        QCOMPARE(t[0].timeout, 5000);
        // Bit 7 of a USB endpoint address marks the direction towards the host, so 0x81 is the
        // read side and 0x01 the write side.
        QCOMPARE(t[1].ep, quint8(0x81));
        QCOMPARE(t[1].length, 1536);
        QCOMPARE(t[1].timeout, 5000);
        // The identity read that follows is a header-only exchange with 1000 ms each way.
        QCOMPARE(ps[1].wire.toHex(), QByteArray("0000000000000000"));
        QCOMPARE(t[2].timeout, 1000);
        QCOMPARE(t[3].timeout, 1000);
    }

    void identityReadByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<quint16>("word0");
        QTest::addColumn<QStringList>("packets");
        QTest::addColumn<QStringList>("extraLines");
        QTest::newRow("user mode") << 1 << quint16(0x0501) << QStringList{"0/2/0", "0/0/0", "0/3/0", "6/0/0"}
                                   << QStringList{};
        // Bit 0 of the first word is clear (0x0500 against 0x0501), so 6/0/0 is not sent and an
        // error line follows, yet the controller stays connected.
        QTest::newRow("no MCU identifier") << 1 << quint16(0x0500) << QStringList{"0/2/0", "0/0/0", "0/3/0"}
                                           << QStringList{ru("Ошибка, версия ПО MCU не поддерживается")};
        // At levels 9 and 10 the link stops after the negotiation and reads no identity, even
        // though the word is a valid one.
        QTest::newRow("level 9") << 9 << quint16(0x0501) << QStringList{"0/2/0"} << QStringList{};
        QTest::newRow("level 10") << 10 << quint16(0x0501) << QStringList{"0/2/0"} << QStringList{};
    }
    void identityReadByLevel()
    {
        QFETCH(int, level);
        QFETCH(quint16, word0);
        QFETCH(QStringList, packets);
        QFETCH(QStringList, extraLines);
        sim.setIdentity({word0, 0x0117, 1, 2, 3, 4, 5, 0x0112, 6, 7, 8, 9, 10, 11});
        LinkRig r(level);
        r.link.update();
        r.settle();
        QCOMPARE(packetNames(sim.packets()), packets);
        QCOMPARE(r.lines, QStringList{ru("Контроллер PELK V-612 подключен к шине USB")} + extraLines);
        QCOMPARE(r.conns, QList<bool>{true});

        // The general report carries the identity as read (or all zero when skipped).
        r.fifos[TDevFifos::General].Run(true);
        r.link.reqReportGeneral();
        r.settle();
        const auto recs = r.drain(TDevFifos::General);
        QCOMPARE(recs.size(), 1);
        const quint16 words[14] = {word0, 0x0117, 1, 2, 3, 4, 5, 0x0112, 6, 7, 8, 9, 10, 11};
        QByteArray ident;
        for (int i = 0; i < 14; ++i) {
            // The first seven words need level 1; the other seven also need bit 0 of word0. For
            // 0x0500 the record therefore holds words 0 to 6 and then 14 zero bytes.
            const bool read = level == 1 && (i < 7 || (word0 & 1));
            // Low byte first: 0x0117 is stored as 17 01. Fourteen words make the 28 bytes compared
            // below.
            ident.append(char(read ? words[i] & 0xFF : 0));
            ident.append(char(read ? words[i] >> 8 : 0));
        }
        QCOMPARE(recs[0].left(28).toHex(), ident.toHex());
    }

    void refusedOpen_data()
    {
        QTest::addColumn<int>("configCode");
        QTest::addColumn<int>("claimCode");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<QStringList>("lines");
        // A refused configuration reports its code, a refused interface gives a line without one,
        // and a failed open gives no line at all.
        QTest::newRow("configuration") << -16 << 0 << false
                                       << QStringList{ru("Конфигурация контроллера не доступна, Error=-16")};
        QTest::newRow("interface") << 0 << -16 << false << QStringList{ru("Интерфейс контроллера не доступен")};
        QTest::newRow("no handle") << 0 << 0 << true << QStringList{};
    }
    void refusedOpen()
    {
        QFETCH(int, configCode);
        QFETCH(int, claimCode);
        QFETCH(bool, openFails);
        QFETCH(QStringList, lines);
        sim.refuseConfiguration(configCode);
        sim.refuseInterface(claimCode);
        sim.setOpenFails(openFails);
        LinkRig r;
        r.link.update();
        r.link.reqConn();
        r.settle();
        QCOMPARE(r.lines, lines);
        QCOMPARE(r.conns, QList<bool>{false});
        QVERIFY(!sim.isOpen());
        // Negotiation starts only once configuration and interface are both granted, so a refusal
        // leaves the wire silent.
        QCOMPARE(sim.packetCount(), 0);
    }

    // What fits in the buffer is "PELK V-612 and much", which begins with the accepted name. The
    // link must compare the whole text, as a match on the beginning alone would connect here.
    void productStringThatFillsTheBuffer()
    {
        // 25 characters offered; the 20-byte buffer keeps 19 and its zero.
        sim.setProduct("PELK V-612 and much more");
        LinkRig r;
        r.link.update();
        r.settle();
        // Nobody called reqConn, so a rejected product leaves the list empty instead of holding a
        // false.
        QVERIFY(r.conns.isEmpty());
        QVERIFY(!sim.isOpen());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstLinkUsb)
#include "tst_link_usb.moc"
