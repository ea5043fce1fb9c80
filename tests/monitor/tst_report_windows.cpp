// The statistics windows against the link and the simulated controller
// answering statistics: polling, pages and their texts, reset, page sets
// rebuilt by the kind of record, records dropped while stopped, and the
// controller's connection state.
#include "link/LinkRig.h"
#include "monitor/WDevReport.h"
#include "monitor/WDevReportGeneralPages.h"
#include "monitor/WDevReportNetChPages.h"
#include "monitor/WDevReportNetPages.h"
#include "monitor/WDevReportPortPages.h"
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>
#include <atomic>

using v612::Stat;
using v612::V612Sim;

namespace {
// Counts the puts into a ring as the link makes them, in its own thread: a put made
// before the test starts waiting counts too.
struct PutCount {
    // Atomic because the link's thread increments it while the test's thread reads it in a waiting
    // loop.
    std::atomic<int> n{0};
    QMetaObject::Connection c;
    // Direct, so the lambda runs inside the put, on the thread that makes it. A queued call would
    // be counted only once an event loop got round to it, and waiting on n would then depend on
    // event delivery as well.
    explicit PutCount(TFifo& f) { c = QObject::connect(&f, &TFifo::Data, &f, [this] { ++n; }, Qt::DirectConnection); }
    // The ring, not this counter, is the context object, so the connection would outlive the
    // counter and leave the lambda with a dangling this. The tests declare the counter after the
    // rig, so the ring still exists here.
    ~PutCount() { QObject::disconnect(c); }
};

// Reply data as the controller sends it: big-endian words.
class Wire
{
public:
    // Zero-filled, so a test sets only the fields it checks and the rest read as 0. Offsets are
    // bytes from the start, and a field must end within n.
    explicit Wire(int n) : b(n, 0) {}
    Wire& u16(int at, quint16 v)
    {
        b[at] = char(v >> 8);
        b[at + 1] = char(v & 0xFF);
        return *this;
    }
    // High word first: u32(4, 1000000) is 0x000F4240 and stores 00 0F 42 40 at bytes 4 to 7. The
    // setters return the object itself, so calls chain on a temporary and end in .b.
    Wire& u32(int at, quint32 v) { return u16(at, quint16(v >> 16)).u16(at + 2, quint16(v)); }
    Wire& u8(int at, quint8 v)
    {
        b[at] = char(v);
        return *this;
    }
    QByteArray b;
};

QStringList tabTexts(const WDevReportWin& w)
{
    QStringList s;
    for (int i = 0; i < w.tabs()->count(); ++i)
        s << w.tabs()->tabText(i);
    return s;
}

// Null when page i is of another class, so the tests also use it to ask which page set is up.
template <class P> P* pageAs(const WDevReportWin& w, int i) { return qobject_cast<P*>(w.page(i)); }

// What the window factory makes of a window: its requests to the link, the
// link's state to the window.
void wire(WDevReportGeneral& w, TDevThread& link)
{
    QObject::connect(&w, &WDevReportGeneral::reqReport, &link, &TDevThread::reqReportGeneral);
    QObject::connect(&w, &WDevReportGeneral::rstReport, &link, &TDevThread::rstReportGeneral);
    QObject::connect(&link, &TDevThread::conn, &w, &WDevReportGeneral::setRdy);
}
void wire(WDevReportPort& w, TDevThread& link)
{
    QObject::connect(&w, &WDevReportPort::reqReport, &link, &TDevThread::reqReportPort);
    QObject::connect(&w, &WDevReportPort::rstReport, &link, &TDevThread::rstReportPort);
    QObject::connect(&link, &TDevThread::conn, &w, &WDevReportPort::setRdy);
}
void wire(WDevReportNet& w, TDevThread& link)
{
    QObject::connect(&w, &WDevReportNet::reqReport, &link, &TDevThread::reqReportNet);
    QObject::connect(&w, &WDevReportNet::rstReport, &link, &TDevThread::rstReportNet);
    QObject::connect(&link, &TDevThread::conn, &w, &WDevReportNet::setRdy);
}
void wire(WDevReportNetCh& w, TDevThread& link)
{
    QObject::connect(&w, &WDevReportNetCh::reqReport, &link, &TDevThread::reqReportNetCh);
    QObject::connect(&w, &WDevReportNetCh::rstReport, &link, &TDevThread::rstReportNetCh);
    QObject::connect(&link, &TDevThread::conn, &w, &WDevReportNetCh::setRdy);
}

int countOf(const QStringList& names, const QString& name) { return names.count(name); }
} // namespace

// Each test prepares the simulator's replies, connects a rig, builds a window on one of the rig's
// rings, wires it and starts it. A reply stays set and answers later polls too, so replacing it
// with setStat while the window runs is how a test feeds in a changed record.
class TstReportWindows : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();

private slots:
    // Qt Test runs this before each test function and each data row. The simulator is one shared
    // object, so replies, identity and packet log would otherwise carry over from the test before.
    void init() { sim.reset(); }

    void generalPollsOnceASecondAndShows()
    {
        sim.setStat(Stat::Dsp, Wire(16).u32(0, 0xFFFFFFFF).u32(4, 1000000).b);
        sim.setStat(Stat::Mcu, Wire(32).u32(0, 77).u32(4, 1000000).b);
        sim.setStat(Stat::Phy, Wire(28).u32(0, 7).u32(12, 4294967295u).b);
        LinkRig r;
        QVERIFY(r.connectController());
        // Declared after the rig and so destroyed before it: the window holds a ring that belongs
        // to the rig. The same order is kept in the other tests.
        WDevReportGeneral w(nullptr, r.fifos.at(TDevFifos::General), 1);
        wire(w, r.link);
        QCOMPARE(w.startButton()->text(), ru("Старт"));
        QVERIFY(tabTexts(w).isEmpty());
        QSignalSpy asks(&w, &WDevReportGeneral::reqReport);

        w.startButton()->click();
        QCOMPARE(w.startButton()->text(), ru("Cтоп"));
        // Checked with no event loop in between, so the first request must be emitted inside the
        // click itself, not by the first tick of the timer.
        QCOMPARE(asks.size(), 1); // at once
        QTRY_COMPARE_WITH_TIMEOUT(tabTexts(w), (QStringList{ru("Система"), "Ethernet"}), 5000);
        auto* sys = pageAs<WDevReportGeneralSys>(w, 0);
        auto* phy = pageAs<WDevReportGeneralPhy>(w, 1);
        QVERIFY(sys && phy);
        // All bits set must read as 4294967295, so this field is unsigned; the resets field in
        // portModeChanges shows the same bits as -1.
        QCOMPARE(sys->dspUptime->text(), QString("4294967295"));
        QCOMPARE(sys->dspLoad->value(), 69);
        QCOMPARE(sys->mcuUptime->text(), QString("77"));
        QCOMPARE(sys->mcuLoad->value(), 84);
        QCOMPARE(phy->speed->text(), QString("100BASE-TX"));
        QCOMPARE(phy->txFrames->text(), QString("4294967295"));

        // The next request a second later, by the timer.
        QVERIFY(asks.wait(3000));
        QCOMPARE(asks.size(), 2);
        r.settle();
        // The log still holds whatever was sent since the rig connected, so only this packet is
        // counted: one from the click, one from the timer. Whole lists are compared only after
        // clearLog().
        QCOMPARE(countOf(packetNames(sim.packets()), "0/5/0"), 2);

        // Stopped: nothing more is asked for.
        w.startButton()->click();
        QCOMPARE(w.startButton()->text(), ru("Cтарт"));
        QVERIFY(!w.pollTimer().isActive());
        QVERIFY(!r.fifos[TDevFifos::General].Enabled());

        // "Сброс" goes out whether the window runs or not.
        sim.clearLog();
        w.resetButton()->click();
        r.settle();
        QCOMPARE(packetNames(sim.packets()), (QStringList{"0/4/0", "6/1/0", "1/2/0"}));
    }

    void generalPagesByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tabs");
        QTest::newRow("level 10") << 10 << 3;
        QTest::newRow("level 9") << 9 << 2;
        QTest::newRow("user") << 1 << 2;
    }
    void generalPagesByLevel()
    {
        QFETCH(int, level);
        LinkRig r(level);
        QVERIFY(r.connectController());
        WDevReportGeneral w(nullptr, r.fifos.at(TDevFifos::General), level);
        wire(w, r.link);
        w.startButton()->click();
        // Waits for any page at all, then compares the number once. A wrong number fails
        // immediately instead of after the full timeout, which relies on a page set being added in
        // one go.
        QTRY_VERIFY_WITH_TIMEOUT(w.tabs()->count() > 0, 5000);
        QTEST(w.tabs()->count(), "tabs");
    }

    // Records found while the window is stopped are taken and dropped.
    void stoppedDropsRecords()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        WDevReportNet w(nullptr, r.fifos.at(TDevFifos::Net), 1);
        wire(w, r.link);
        // The window was never started, so the test enables the ring and asks the link directly;
        // otherwise there would be no record for the window to drop.
        r.fifos[TDevFifos::Net].Run(true);
        PutCount puts(r.fifos[TDevFifos::Net]);
        r.link.reqReportNet();
        QTRY_VERIFY_WITH_TIMEOUT(puts.n > 0, 5000);
        r.deliver();
        QCOMPARE(w.tabs()->count(), 0);
        // Needed beside the tab check: no tabs could also mean that the record was never read. The
        // empty ring shows that it was taken out.
        QCOMPARE(r.drain(TDevFifos::Net).size(), 0);
    }

    void portModeChanges()
    {
        // Byte 1 is the mode that picks the page set. The word at 2 is a channel mask: 0x0003
        // lights channels 0 and 1 and leaves 2 dark.
        sim.setStat(Stat::Port, Wire(64).u8(1, 0).u16(2, 0x0003).u32(12, 0xFFFFFFFF).b, 1);
        LinkRig r(10);
        QVERIFY(r.connectController());
        WDevReportPort w(nullptr, r.fifos.at(TDevFifos::port(1)), 1, 10);
        wire(w, r.link);
        QSignalSpy asks(&w, &WDevReportPort::reqReport);
        w.startButton()->click();
        QCOMPARE(asks.size(), 1);
        QCOMPARE(asks[0][0].value<quint8>(), quint8(1));
        QTRY_VERIFY_WITH_TIMEOUT(pageAs<WDevReportPortNtAud>(w, 0) != nullptr, 5000);
        QCOMPARE(tabTexts(w), QStringList{ru("Общая")});
        auto* aud = pageAs<WDevReportPortNtAud>(w, 0);
        QTRY_COMPARE_WITH_TIMEOUT(aud->head.resets->text(), QString("-1"), 5000);
        QVERIFY(aud->head.channels->isOn(0) && aud->head.channels->isOn(1) && !aud->head.channels->isOn(2));

        // A mode above 4 changes nothing on the screen.
        sim.setStat(Stat::Port, Wire(64).u8(1, 5).b, 1);
        // Nothing on the screen is going to change, so there is no text to wait for. The test
        // waits for a fresh request and lets its reply arrive before looking.
        QVERIFY(asks.wait(3000));
        r.settle();
        QCOMPARE(w.page(0), static_cast<WDevReportPage*>(aud));
        // The new record has zeros at offset 12, so a surviving -1 shows that the whole record was
        // ignored, not just its mode.
        QCOMPARE(aud->head.resets->text(), QString("-1"));

        // DM radio at level 10: the port page and eight more.
        sim.setStat(Stat::Port, Wire(64).u8(1, 3).u16(20, 4096).b, 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.tabs()->count(), 9, 5000);
        QCOMPARE(tabTexts(w), (QStringList{ru("Общая"), "XNL", ru("Приложения"), "TCP", "UDP", "IP", "MAC", "CDC", "OTG"}));
        // Page 0 is now of another class, so it is fetched again; aud belongs to the previous set
        // and must not be used from here on.
        auto* dm = pageAs<WDevReportPortNtDm>(w, 0);
        QVERIFY(dm);
        QCOMPARE(dm->supply->text(), QString("1.0000"));
        QCOMPARE(dm->head.mode->text(), QString("MOTOROLA DM"));

        sim.clearLog();
        w.resetButton()->click();
        r.settle();
        QCOMPARE(packetNames(sim.packets()), QStringList{"7/1/1"});
    }

    void portDmBelowLevel10()
    {
        // Eight bytes are enough to choose the page by mode. The same mode that gives nine tabs at
        // level 10 gives only the port page at level 7.
        sim.setStat(Stat::Port, Wire(8).u8(1, 3).b, 0);
        LinkRig r(7);
        QVERIFY(r.connectController());
        WDevReportPort w(nullptr, r.fifos.at(TDevFifos::port(0)), 0, 7);
        wire(w, r.link);
        w.startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(pageAs<WDevReportPortNtDm>(w, 0) != nullptr, 5000);
        QCOMPARE(w.tabs()->count(), 1);
    }

    void networkNeedsAV612()
    {
        Wire body(316);
        body.u32(0, 11).u32(4, 12).u16(28, 0xC0A8).u16(30, 0x0001).u16(32, 65535).u16(34, 0x0011).u16(36, 0x2233)
            .u16(38, 0xAABB).u32(312, 0xFFFFFFFF);
        sim.setStat(Stat::Net, body.b);
        sim.setIdentity({0x0401, 0x0110, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x0110, 1, 2, 3, 4, 5, 6});
        {
            LinkRig r;
            QVERIFY(r.connectController());
            WDevReportNet w(nullptr, r.fifos.at(TDevFifos::Net), 1);
            wire(w, r.link);
            PutCount puts(r.fifos[TDevFifos::Net]);
            w.startButton()->click();
            // Proves that a record did reach the ring; without it, the check for no tabs would
            // pass even if no reply had come.
            QTRY_VERIFY_WITH_TIMEOUT(puts.n > 0, 5000);
            r.deliver();
            QCOMPARE(w.tabs()->count(), 0);
        }
        // Undoes the identity set above, which has to happen before the second rig connects. It
        // clears the replies as well, so the network one is set again. The braces have already
        // destroyed the first window and rig.
        sim.reset();
        sim.setStat(Stat::Net, body.b);
        LinkRig r;
        QVERIFY(r.connectController());
        WDevReportNet w(nullptr, r.fifos.at(TDevFifos::Net), 1);
        wire(w, r.link);
        w.startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(tabTexts(w), (QStringList{"MAC", "ARP", "IP", "UDP", ru("Приложения")}), 5000);
        auto* mac = pageAs<WDevNtReportNetMac>(w, 0);
        auto* arp = pageAs<WDevNtReportNetArp>(w, 1);
        auto* app = pageAs<WDevNtReportNetApp>(w, 4);
        QCOMPARE(mac->counters.label(0)->text(), QString("12"));
        QCOMPARE(mac->counters.label(1)->text(), QString("11"));
        QCOMPARE(arp->rows[0].ip->text(), QString("192.168.0.1"));
        QCOMPARE(arp->rows[0].mac->text(), QString("00:11:22:33:AA:BB"));
        QCOMPARE(arp->rows[0].time->text(), QString("65535"));
        QCOMPARE(app->counters.label(11)->text(), QString("4294967295"));

        // A reply shorter than the pages read is skipped, never read past.
        sim.setStat(Stat::Net, Wire(100).u32(0, 99).b);
        QSignalSpy asks(&w, &WDevReportNet::reqReport);
        QVERIFY(asks.wait(3000));
        QTRY_COMPARE_WITH_TIMEOUT(mac->counters.label(1)->text(), QString("99"), 5000);
        QCOMPARE(app->counters.label(11)->text(), QString("4294967295"));
        // The first ARP row lies inside the 100 bytes and is zero there, yet the old address
        // stays: a page whose data is not complete is skipped as a whole and keeps its texts.
        QCOMPARE(arp->rows[0].ip->text(), QString("192.168.0.1"));
    }

    void ipChannelProtocols()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        WDevReportNetCh w(nullptr, r.fifos.at(TDevFifos::netCh(5)), 5, 1);
        wire(w, r.link);
        // Unlike the general window, this one has a page before any record arrives.
        QCOMPARE(tabTexts(w), QStringList{ru("Аудио")});
        auto* jbuf = pageAs<WDevReportNetChJBuf>(w, 0);

        // Protocol 0: LCP and the jitter buffer.
        sim.setStat(Stat::NetCh, Wire(72).u16(0, 0).u16(2, 2).b, 5);
        // The loss is the word at 12 over the word at 8: 3 of 200 is 1.5 percent.
        sim.setStat(Stat::Jitter, Wire(16).u32(0, 0x00000148).u32(8, 200).u32(12, 3).b, 5);
        QSignalSpy asks(&w, &WDevReportNetCh::reqReport);
        w.startButton()->click();
        QCOMPARE(asks[0][0].value<quint8>(), quint8(5));
        QTRY_COMPARE_WITH_TIMEOUT(tabTexts(w), (QStringList{"LCP", ru("Аудио")}), 5000);
        // The set was rebuilt with LCP in front, so the jitter page is now at index 1 and the
        // pointer taken before the start is out of date.
        jbuf = pageAs<WDevReportNetChJBuf>(w, 1);
        QTRY_COMPARE_WITH_TIMEOUT(jbuf->lossPercent->text(), QString("1.5000"), 5000);
        QCOMPARE(jbuf->jitter->text(), QString("5.00"));
        QCOMPARE(pageAs<WDevReportNetChLcp>(w, 0)->state->text(), QString("Connected"));

        // Protocol 1: TCP, RTP, five RTCP pages and the jitter buffer.
        Wire tcp(542);
        // The size is 2 bytes of protocol, 80 bytes ahead of the RTCP blocks and five blocks of
        // 92: 542. TMS is the third block, so two are stepped over, and its field at 52 lands at
        // offset 318.
        tcp.u16(0, 1).u16(2, 3).u32(2 + 80 + 92 * 2 + 52, 0xFFFFFFFF);
        sim.setStat(Stat::NetCh, tcp.b, 5);
        QTRY_COMPARE_WITH_TIMEOUT(w.tabs()->count(), 8, 5000);
        QCOMPARE(tabTexts(w), (QStringList{"TCP", "RTP", "AUD", "ARS", "TMS", "LOC", "TEL", ru("Аудио")}));
        auto* tms = pageAs<WDevReportNetChRtpc>(w, 4);
        QTRY_COMPARE_WITH_TIMEOUT(tms->rxNumber->text(), QString("4294967295"), 5000);
        QCOMPARE(pageAs<WDevReportNetChTcp>(w, 0)->tcp.state->text(), QString("Connected"));

        // Protocol 2 keeps the jitter-buffer set; 3 rebuilds it on every record.
        sim.setStat(Stat::NetCh, Wire(4).u16(0, 2).b, 5);
        QTRY_COMPARE_WITH_TIMEOUT(tabTexts(w), QStringList{ru("Аудио")}, 5000);
        WDevReportPage* kept = w.page(0);
        QVERIFY(asks.wait(3000));
        r.settle();
        // The same object after one more record means that the set was not rebuilt.
        QCOMPARE(w.page(0), kept);

        sim.clearLog();
        w.resetButton()->click();
        r.settle();
        QCOMPARE(packetNames(sim.packets()), (QStringList{"4/3/5", "9/1/5"}));
    }

    // The controller's connection: lost, the window stops and its start button
    // is disabled; back, the button is enabled and the window stays stopped.
    void connectionState()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        WDevReportGeneral w(nullptr, r.fifos.at(TDevFifos::General), 1);
        wire(w, r.link);
        w.startButton()->click();
        QVERIFY(w.running());
        sim.unplug();
        // Called by hand after unplugging and again after plugging in, so that the link looks at
        // the connection now.
        r.link.update();
        QTRY_VERIFY_WITH_TIMEOUT(!w.startButton()->isEnabled(), 5000);
        // Only the button is waited for. The stop, the text and the ring are checked straight
        // after it, so setRdy must have done all of that by the time the button is disabled.
        QVERIFY(!w.running());
        QCOMPARE(w.startButton()->text(), ru("Cтарт"));
        QVERIFY(!r.fifos[TDevFifos::General].Enabled());
        sim.plug();
        r.link.update();
        QTRY_VERIFY_WITH_TIMEOUT(w.startButton()->isEnabled(), 5000);
        QVERIFY(!w.running());
    }
};

QTEST_MAIN(TstReportWindows)
#include "tst_report_windows.moc"
