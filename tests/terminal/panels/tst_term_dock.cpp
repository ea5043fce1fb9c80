// The terminal dock end to end: the real network and audio engines on one FIFO
// set, real sockets on 127.0.0.1 towards simulated radio ports, the dock
// creating, feeding and removing the radio panels in an MDI area.
#include "common/QuickMain.h"
#include "PanelRig.h"
#include "common/ScriptedPrompter.h"
#include "sim/radioport/SimRadioPort.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/panels/TTermDm.h"
#include "terminal/panels/TTermGm.h"
#include "terminal/panels/TTermSm.h"
#include "terminal/panels/WTerm.h"
#include "widgets/Images.h"
#include <QMdiArea>
#include <QSignalSpy>
#include <cstring>

namespace {

TTermNetCfg cfgTo(quint16 port, const char16_t* label)
{
    TTermNetCfg c;
    std::memset(&c, 0, sizeof c);
    for (int i = 0; label[i] && i < 16; ++i)
        c.name[i] = quint16(label[i]);
    c.flags = 1 | 4;        // enabled, controller by address
    c.ifAddr = 0x7F000001;
    c.ctrlAddr = 0x7F000001;
    c.ctrlPort = port;
    return c;
}

// The dock beside both engines, on one FIFO set.
struct Dock {
    ScriptedPrompter prompter;
    TTermFifoSet fifos;
    TThreadNet net{nullptr, &fifos};
    TThreadAud aud{nullptr, &fifos};
    QMdiArea mdi;
    WTerm dock{nullptr, &mdi, &net, &aud, &fifos, 10};
    QList<QPair<int, bool>> ptt, run;
    QList<QPair<int, qreal>> lvl;

    Dock()
    {
        dock.setWindowTitle(QStringLiteral(" Терминал"));
        QObject::connect(&dock, &WTerm::audPtt, [this](quint8 n, bool en) { ptt << qMakePair(int(n), en); });
        QObject::connect(&dock, &WTerm::audRun, [this](quint8 n, bool en) { run << qMakePair(int(n), en); });
        QObject::connect(&dock, &WTerm::audLvl, [this](quint8 n, qreal v) { lvl << qMakePair(int(n), v); });
        mdi.resize(1200, 900);
        mdi.show();
    }
    ~Dock() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void configure(int ch, SimRadioPort& sim)
    {
        net.setCfg(quint8(ch), cfgTo(sim.xcmpPort(), u"Канал"));
    }
    // Checks the channel's button and waits for the link.
    bool start(int ch, SimRadioPort& sim)
    {
        dock.channelButton(ch)->click();
        return QTest::qWaitFor([&] { return sim.linked() && (WTerm::connectedMask() >> ch & 1); }, 10000);
    }
};

// The radio's targets: audio and text on ports of the simulated radio port.
void targets(SimRadioPort& sim, SimTarget (&t)[5])
{
    for (SimTarget& e : t)
        e = SimTarget{};
    t[0] = SimTarget{8, sim.openUdp(), 0xA1000000};
    t[2] = SimTarget{100, sim.openUdp(), 0xA1000002};
}

bool received(const SimRadioPort& sim, const QByteArray& m) { return sim.xcmp.contains(m); }

} // namespace

class TstTermDock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rows();
    void radioToPanel();
    void announcements();
    void closingPanelStopsChannel();
    void groupWindow();
    void eightChannels();
};

void TstTermDock::initTestCase() { kvInitImages(); }

void TstTermDock::rows()
{
    Dock d;
    for (int n = 0; n < WTerm::Channels; ++n) {
        QCOMPARE(d.dock.channelButton(n)->text(), QStringLiteral("Радио %1").arg(n + 1));
        QVERIFY(!d.dock.channelButton(n)->isEnabled());
        QCOMPARE(d.dock.statusLed(n)->size(), QSize(15, 15));
    }
    QCOMPARE(d.dock.groupButton()->text(), QStringLiteral("Группа"));
    QVERIFY(!d.dock.groupButton()->isEnabled());
    QSignalSpy run(&d.dock, &WTerm::netRun);
    d.dock.Enable(3, true);
    QVERIFY(d.dock.channelButton(3)->isEnabled());
    QCOMPARE(run.count(), 0);
    d.dock.Enable(3, false);
    QCOMPARE(run.count(), 1);
    QCOMPARE(run.first().at(0).value<quint8>(), quint8(3));
    QCOMPARE(run.first().at(1).toBool(), false);
    d.dock.Enable(8, true); // no such channel
}

void TstTermDock::radioToPanel()
{
    Dock d;
    SimRadioPort sim;
    sim.answer(0x000E, rig::model("M25KHN1AN"));
    d.configure(2, sim);
    QCOMPARE(d.dock.channelButton(2)->text(), QStringLiteral("Канал"));
    QVERIFY(d.dock.channelButton(2)->isEnabled());
    QVERIFY(d.start(2, sim));
    QVERIFY(d.dock.statusLed(2)->isOn(0));

    // Anything before the vendor broadcast is dropped.
    sim.sendXcmp(rig::display(1, QStringLiteral("early")));
    sim.sendXcmp(rig::hex("84 01 00 00 00 01 00 00 00 00 00 00"));
    QTest::qWait(50); // nothing to wait for: no panel must appear
    QVERIFY(!d.dock.panel(2));

    SimTarget t[5];
    targets(sim, t);
    sim.sendPelk(2, true, t);
    QTRY_VERIFY_WITH_TIMEOUT(d.dock.panel(2), 10000);
    TTermRad* p = d.dock.panel(2);
    QCOMPARE(p->objectName(), QStringLiteral("TTermGm"));
    QCOMPARE(p->windowTitle(), QStringLiteral("Канал"));
    QVERIFY(d.mdi.subWindowList().contains(p));
    QVERIFY(d.ptt.contains(qMakePair(2, false)));
    // Ready: audio routed, the engine opened its streams and the panel answered.
    QTRY_VERIFY_WITH_TIMEOUT(p->srcIsKnown(), 10000);
    QVERIFY(d.run.contains(qMakePair(2, true)));
    QVERIFY(d.dock.groupButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(received(sim, rig::hex("00 0E 07")), 10000);
    const int at = sim.xcmp.indexOf(rig::hex("00 0E 07"));
    quint8 kind = 9;
    bool ready = false;
    SimTarget src[5];
    QVERIFY(at > 0 && SimRadioPort::readPelk(sim.xcmp[at - 1], &kind, &ready, src));
    QVERIFY(ready);
    QVERIFY(src[0].port != 0 && src[2].port != 0);
    // The model reply built the front, which asked for its state.
    QTRY_VERIFY_WITH_TIMEOUT(p->hasFront(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(received(sim, rig::hex("04 01 01 05 05")), 10000);
    // The active panel is heard at its volume.
    QTRY_VERIFY(d.lvl.contains(qMakePair(2, 0.33)));

    // Display and indicator broadcasts are shown.
    sim.sendXcmp(rig::display(1, QStringLiteral("ABC") + QChar(0)));
    sim.sendXcmp(rig::indicators({{14, 5, 0, 0, 0, 0}, {11, 1, 0, 0, 0, 0}}));
    QTRY_VERIFY_WITH_TIMEOUT(!p->displayWidget().line(1).drawn().isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p->displayWidget().stripItem().shownOrder().size() == 1, 10000);
    QTRY_VERIFY(p->led(6).isLit());

    // A key press reaches the radio as its PUI broadcast.
    p->key(9)->click();
    QTRY_VERIFY_WITH_TIMEOUT(received(sim, rig::pui(92, 1)) && received(sim, rig::pui(92, 0)), 10000);
    // PTT goes to the radio and to both engines.
    d.ptt.clear();
    p->key(0)->click();
    QTRY_VERIFY_WITH_TIMEOUT(received(sim, rig::pui(1, 1)), 10000);
    QCOMPARE(d.ptt, (QList<QPair<int, bool>>{{2, true}}));
    QCOMPARE(int(d.dock.pttMaskValue()), 4);

    // The peer closes the link: warning after the socket's signal, panel removed,
    // LED off, button unchecked, PTT released.
    QPointer<TTermRad> gone(p);
    sim.dropLink();
    QTRY_VERIFY_WITH_TIMEOUT(!d.dock.panel(2), 10000);
    QVERIFY(!d.dock.statusLed(2)->isOn(0));
    QVERIFY(d.ptt.contains(qMakePair(2, false)));
    QTRY_VERIFY_WITH_TIMEOUT(!d.prompter.boxes.isEmpty(), 10000);
    QCOMPARE(d.prompter.boxes.size(), 1);
    QCOMPARE(d.prompter.boxes.first().title, QStringLiteral(" Терминал"));
    QCOMPARE(d.prompter.boxes.first().text,
             QString::fromUtf8("Отключено cоединение с радиостанцией 3. Ошибка IP host=%1.")
                 .arg(int(QAbstractSocket::RemoteHostClosedError)));
    QCOMPARE(d.prompter.boxes.first().icon, Prompter::Warning);
    QVERIFY(!d.dock.channelButton(2)->isChecked());
    QTRY_VERIFY(!gone);
    QVERIFY(!d.dock.groupButton()->isEnabled());
}

void TstTermDock::announcements()
{
    Dock d;
    SimRadioPort sim;
    d.configure(0, sim);
    SimTarget t[5];
    targets(sim, t);
    const QByteArray pelk = SimRadioPort::pelk(0, true, t);

    // A vendor broadcast shorter than a whole record creates nothing; the next one does.
    QVERIFY(d.start(0, sim));
    sim.sendXcmp(pelk.left(40));
    QTest::qWait(50);
    QVERIFY(!d.dock.panel(0));
    sim.sendXcmp(pelk);
    QTRY_VERIFY_WITH_TIMEOUT(d.dock.panel(0), 10000);
    QCOMPARE(d.dock.panel(0)->objectName(), QStringLiteral("TTermAud"));

    // Stopping removes the panel; a kind above 3 creates none, nor does a later broadcast.
    d.dock.channelButton(0)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d.dock.panel(0), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!sim.linked(), 10000);
    QVERIFY(d.start(0, sim));
    sim.sendPelk(4, true, t);
    QTest::qWait(50);
    QVERIFY(!d.dock.panel(0));
    sim.sendPelk(3, true, t);
    QTest::qWait(50);
    QVERIFY(!d.dock.panel(0));
    // Restarted, the channel takes the next announcement again.
    d.dock.channelButton(0)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!sim.linked(), 10000);
    QVERIFY(d.start(0, sim));
    sim.sendPelk(3, true, t);
    QTRY_VERIFY_WITH_TIMEOUT(d.dock.panel(0), 10000);
    QCOMPARE(d.dock.panel(0)->objectName(), QStringLiteral("TTermDm"));
}

void TstTermDock::closingPanelStopsChannel()
{
    Dock d;
    SimRadioPort sim;
    sim.answer(0x000E, rig::model("M28JNN1K"));
    d.configure(5, sim);
    QVERIFY(d.start(5, sim));
    SimTarget t[5];
    targets(sim, t);
    sim.sendPelk(3, true, t);
    QTRY_VERIFY_WITH_TIMEOUT(d.dock.panel(5) && d.dock.panel(5)->hasFront(), 10000);
    QPointer<TTermRad> p = d.dock.panel(5);
    p->setPtt(true);
    QTRY_VERIFY_WITH_TIMEOUT(received(sim, rig::pui(1, 1)), 10000);
    // The panel's close button: the channel stops, the engine's closed report
    // removes the panel, which goes only after its own close handler has returned.
    bool aliveAfterClose = false;
    p->close();
    aliveAfterClose = !p.isNull();
    QVERIFY(aliveAfterClose); // never deleted inside its own close handler
    QVERIFY(!d.dock.channelButton(5)->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!d.dock.panel(5), 10000);
    QVERIFY(d.ptt.contains(qMakePair(5, false)));
    QTRY_VERIFY(!p);
    QVERIFY(!d.dock.statusLed(5)->isOn(0));
    QTRY_VERIFY_WITH_TIMEOUT(received(sim, rig::pui(1, 0)), 5000);
    QVERIFY(d.prompter.boxes.isEmpty());
}

void TstTermDock::groupWindow()
{
    Dock d;
    SimRadioPort sims[2];
    const int chans[2] = {1, 6};
    for (int i = 0; i < 2; ++i) {
        sims[i].answer(0x000E, rig::model("M25BHC1AN"));
        d.configure(chans[i], sims[i]);
        QVERIFY(d.start(chans[i], sims[i]));
        SimTarget t[5];
        targets(sims[i], t);
        sims[i].sendPelk(2, true, t);
    }
    QTRY_VERIFY_WITH_TIMEOUT(d.dock.panel(1) && d.dock.panel(1)->hasFront(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(d.dock.panel(6) && d.dock.panel(6)->hasFront(), 10000);
    d.dock.groupButton()->click();
    TTermGrp* g = d.dock.groupWindow();
    QVERIFY(g);
    QCOMPARE(g->windowTitle(), QStringLiteral("Группа"));
    QVERIFY(g->memberButton(1)->isEnabled());
    QVERIFY(g->memberButton(6)->isEnabled());
    QVERIFY(!g->memberButton(0)->isEnabled());
    QCOMPARE(g->memberButton(6)->text(), QStringLiteral("Канал"));
    g->memberButton(1)->click();
    g->memberButton(6)->click();
    d.mdi.setActiveSubWindow(g);
    d.lvl.clear();
    d.mdi.setActiveSubWindow(d.dock.panel(1));
    d.mdi.setActiveSubWindow(g);
    QVERIFY(d.lvl.contains(qMakePair(1, 0.33)));
    QVERIFY(d.lvl.contains(qMakePair(6, 0.33)));
    // The group's PTT keys both radios.
    d.ptt.clear();
    g->pttButton()->click();
    QVERIFY(d.dock.panel(1)->isPtt());
    QVERIFY(d.dock.panel(6)->isPtt());
    QCOMPARE(int(d.dock.pttMaskValue()), 2 | 64);
    QTRY_VERIFY_WITH_TIMEOUT(received(sims[0], rig::pui(1, 1)) && received(sims[1], rig::pui(1, 1)), 10000);
    // The radios stop transmitting: no panel keys any more, the group's PTT is released.
    sims[0].sendXcmp(rig::txCtrl(0, 1));
    sims[1].sendXcmp(rig::txCtrl(0, 1));
    sims[0].sendXcmp(rig::txCtrl(0, 0));
    sims[1].sendXcmp(rig::txCtrl(0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(d.dock.pttMaskValue() == 0, 10000);
    QVERIFY(!g->pttButton()->isChecked());
    // Closing the group window unchecks the group button; the window goes after its handler.
    QPointer<TTermGrp> gone(g);
    g->close();
    QVERIFY(!d.dock.groupButton()->isChecked());
    QVERIFY(!d.dock.groupWindow());
    QTRY_VERIFY(!gone);
    // Stopping every channel closes, unchecks and disables the group.
    d.dock.groupButton()->click();
    QVERIFY(d.dock.groupWindow());
    d.dock.channelButton(1)->click();
    d.dock.channelButton(6)->click();
    QVERIFY(!d.dock.groupWindow());
    QVERIFY(!d.dock.groupButton()->isChecked());
    QVERIFY(!d.dock.groupButton()->isEnabled());
}

void TstTermDock::eightChannels()
{
    Dock d;
    SimRadioPort sims[WTerm::Channels];
    for (int n = 0; n < WTerm::Channels; ++n) {
        sims[n].answer(0x000E, rig::model(n % 2 ? "M28JNN1K" : "M25KHN1AN"));
        d.configure(n, sims[n]);
    }
    for (int round = 0; round < 3; ++round) {
        for (int n = 0; n < WTerm::Channels; ++n) {
            QVERIFY2(d.start(n, sims[n]), qPrintable(QStringLiteral("round %1 channel %2").arg(round).arg(n)));
            SimTarget t[5];
            targets(sims[n], t);
            sims[n].sendPelk(n % 2 ? 3 : 2, true, t);
        }
        for (int n = 0; n < WTerm::Channels; ++n)
            QTRY_VERIFY_WITH_TIMEOUT(d.dock.panel(n) && d.dock.panel(n)->hasFront(), 10000);
        QCOMPARE(d.mdi.subWindowList().size(), WTerm::Channels);
        QCOMPARE(int(WTerm::connectedMask()), 0xFF);
        for (int n = 0; n < WTerm::Channels; ++n)
            d.dock.channelButton(n)->click();
        for (int n = 0; n < WTerm::Channels; ++n)
            QTRY_VERIFY_WITH_TIMEOUT(!d.dock.panel(n) && !sims[n].linked(), 10000);
        QCOMPARE(int(WTerm::connectedMask()), 0);
        QTRY_VERIFY(d.mdi.subWindowList().isEmpty());
    }
    QVERIFY(d.prompter.boxes.isEmpty());
}

KV_QUICK_TEST_MAIN(TstTermDock)
#include "tst_term_dock.moc"
