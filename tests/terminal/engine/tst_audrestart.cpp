// The sound server ended, started again, stopped and ended for good under the audio
// engine, on a PulseAudio server of this test's own. Devices come back by themselves:
// once the server answers again each device of a backend that still reaches it opens
// again without a reload, with a line (ALSA's "default" always; the toolkit's PulseAudio
// backend only for a server back within a few seconds, as it connects again only once,
// three seconds after the loss: after that the log says so, once). Meanwhile the log
// says the server is not there, never that a device does not open or is missing. The exit
// takes two seconds at most in every state, also when the server holds the sound thread
// in a device call. Nothing crashes when the server ends, comes back or pauses (freed
// memory is filled: see audio.cmake). Every step that could wait for ever runs under a
// watchdog.
#include "AudFeed.h"
#include "PulseRig.h"
#include "app/TConsoleQuiet.h"
#include "app/QuickExit.h"
#include "common/Watchdog.h"
#include "terminal/engine/TAudServer.h"
#include "terminal/engine/TPulseGuard.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>

extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

using namespace pulserig;

namespace {
const QString Sink = QStringLiteral("vsink");
const QString Monitor = QStringLiteral("vsink.monitor");
const QString Default = QStringLiteral("default");
const QString Sink2 = QStringLiteral("vsink2");
// Channels 1-4 on the toolkit's PulseAudio backend, 5-8 on ALSA's own "default".
constexpr int ServerOuts = 4;

const QString GoneSaid =
    QStringLiteral("Звуковой сервер завершил работу. Его устройства откроются снова сами, когда он будет запущен");
const QString HeldSaid = QStringLiteral("не отвечает: вызов звуковой системы не возвращается");
const QString NoServerSaid =
    QStringLiteral("Звуковой сервер не запущен: устройства откроются, когда он будет запущен");
const QString ToolkitLostSaid = QStringLiteral("Звуковой сервер запущен снова, но звуковая библиотека Qt больше не связана с ним");

void loadMixed(Rig& r, const QString& inp)
{
    for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
        r.outs[ch] = ch < ServerOuts ? Sink : Default;
        r.aud->setOutCfg(quint8(ch), outOn(r.outs[ch]));
    }
    r.inpName = inp;
    r.aud->setInpCfg(inpOn(inp));
}

// Waits for a condition; on a timeout the engine's log and waiting devices are shown.
template <class F>
bool waitShowing(const Rig& r, F cond, int ms)
{
    if (QTest::qWaitFor(cond, ms))
        return true;
    qInfo().noquote() << QStringLiteral("waiting 0x%1, held 0x%2, %3; the log:\n")
                                 .arg(r.aud->waiting(), 0, 16)
                                 .arg(r.heldDevices(), 0, 16)
                                 .arg(r.states()) +
                             r.log();
    return false;
}

// What the log must never say while the server is away or back: the devices are there.
bool noFailure(const Rig& r)
{
    return r.lines(QStringLiteral("не открывается")) == 0 && r.lines(QStringLiteral("отсутствует")) == 0;
}

// The exit, as the main window does it: the sound thread let go of first, then waited for.
constexpr int QuitMs = 700;
// What a loaded machine adds to a bound of the exit.
constexpr int SlackMs = 300;
} // namespace

class TstAudRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(script("pa-start.sh"), "no PulseAudio server for the test"); }
    void cleanupTestCase() { script("pa-stop.sh"); }
    void init() { QVERIFY(serverReady()); }

    // After a restart, the engine watches the new server: a sink that goes away closes its
    // channels and the microphone on its monitor, with one line each.
    void sinkGoneAfterRestart()
    {
        QVERIFY(killServer());
        QVERIFY(script("pa-start.sh"));
        QVERIFY(toolkitConnected());
        Rig r;
        Watchdog guard("the engine after the sink went away", 60000);
        QVERIFY(r.load(Sink2, Sink2 + QStringLiteral(".monitor"), 2));
        QCOMPARE(r.outputsOpen(), 2);
        QVERIFY(r.micOpen());
        QTRY_VERIFY2_WITH_TIMEOUT(r.aud->out(1).open && r.aud->out(1).state == QAudio::ActiveState,
                                  qPrintable(r.report()), 10000);
        QString module;
        for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
                                       .split('\n'))
            if (line.contains(QStringLiteral("sink_name=vsink2 ")))
                module = line.section('\t', 0, 0);
        QVERIFY(!module.isEmpty());
        QVERIFY(pactlAsync({QStringLiteral("unload-module"), module}));
        QTRY_VERIFY2_WITH_TIMEOUT(r.outputsOpen() == 0 && !r.micOpen(), qPrintable(r.report()), 10000);
        QTest::qWait(300);
        for (int ch = -1; ch < 2; ++ch)
            QVERIFY2(r.lines(goneLine(ch, ch < 0 ? Sink2 + QStringLiteral(".monitor") : Sink2)) == 1, qPrintable(r.log()));
        QVERIFY2(r.events() == 3, qPrintable(r.log()));
        // The next case starts on a full server.
        QVERIFY(killServer());
        QVERIFY(script("pa-start.sh"));
    }

    void serverSilent_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("inp");
        QTest::newRow("vsink") << Sink << Monitor;
        QTest::newRow("default") << Default << Default;
    }
    // A server that does not answer for a while (stopped, as a busy machine does to it)
    // while an unrelated sink goes: every device stays open, nothing is said, and once it
    // answers again the devices play on.
    void serverSilent()
    {
        QFETCH(QString, out);
        QFETCH(QString, inp);
        const QString other = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                     QStringLiteral("sink_name=kvother"), QStringLiteral("rate=8000")});
        QVERIFY(!other.isEmpty());
        Rig r;
        Watchdog guard("the engine while its server is stopped", 60000);
        QVERIFY(r.load(out, inp));
        QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.log()));
        r.play();
        Feeder feed(&r.fifos);
        feed.start();
        QTRY_VERIFY2_WITH_TIMEOUT(r.playing(), qPrintable(r.report()), 10000);
        QVERIFY(pactlAsync({QStringLiteral("unload-module"), other})); // its notice is served while the server is stopped
        {
            Paused pause(serverPid());
            QVERIFY(pause.pid > 0);
            QTest::qWait(1500);
        }
        QTest::qWait(2000); // the devices asked for again once it answers
        QCOMPARE(r.outputsOpen(), 8);
        QVERIFY(r.micOpen());
        for (const QString& line : r.said)
            QVERIFY2(line.contains(QStringLiteral("не успевает")), qPrintable(r.log()));
        QTRY_VERIFY2_WITH_TIMEOUT(r.playing(), qPrintable(r.states()), 10000);
        const auto before = r.taken();
        QTest::qWait(1000);
        const auto after = r.taken();
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            QVERIFY2(after[size_t(ch)] - before[size_t(ch)] >= 25, qPrintable(QString::number(ch)));
    }

    void exits_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("quits"); // the sound thread lets go within QuitMs: 1 yes, 0 no, -1 either
        QTest::newRow("playing on vsink") << QStringLiteral("playing vsink") << 1;
        // Each closing of ALSA's device plays out what it holds first: measured 0.5 to 1.3 s
        // for nine of them, one after another.
        QTest::newRow("playing on ALSA's default") << QStringLiteral("playing default") << -1;
        QTest::newRow("server stopped, vsink open") << QStringLiteral("stopped vsink") << 1;
        QTest::newRow("server stopped, ALSA's default open") << QStringLiteral("stopped default") << 0;
        QTest::newRow("devices waiting for a stopped server") << QStringLiteral("waiting") << 1;
        // Last: the toolkit's backend connects again only to a server back within a few seconds.
        // ALSA's PulseAudio plugin tearing down the lost connection may never return from a
        // device's closing (the sound library's own fault): that device alone is left behind.
        QTest::newRow("server gone, devices closed") << QStringLiteral("gone") << -1;
    }
    // The exit as the main window does it (the sound thread let go of, then waited for),
    // and the engine's destruction: two seconds at most each, in every state. A sound thread
    // held in a device call by a stopped server does not let go in time; the engine is
    // destroyed all the same, within its bound, and leaves its buffers to that thread.
    void exits()
    {
        QFETCH(QString, state);
        QFETCH(int, quits);
        Watchdog guard("the exit", 60000);
        // An engine left to a sound thread held in a device call is not freed, on purpose:
        // the process is about to end.
        const bool alsa = state.endsWith(QLatin1String("default")) || state == QLatin1String("gone");
        if (alsa && __lsan_disable)
            __lsan_disable();
        auto r = std::make_unique<Rig>();
        if (alsa && __lsan_enable)
            __lsan_enable();
        Paused pause(0);
        if (state == QLatin1String("waiting")) {
            pause.stop(serverPid());
            r->post(Sink, Monitor);
            QTRY_COMPARE_WITH_TIMEOUT(r->aud->waiting(), quint16(0x1FF), 10000);
        } else {
            if (state == QLatin1String("gone"))
                loadMixed(*r, Default);
            else if (state.endsWith(QLatin1String("default")))
                r->post(Default, Default);
            else
                r->post(Sink, Monitor);
            QVERIFY(r->aud->sync());
            QVERIFY2(r->outputsOpen() == 8 && r->micOpen(), qPrintable(r->log()));
            r->play();
            QTRY_VERIFY2_WITH_TIMEOUT(r->playing(), qPrintable(r->report()), 10000);
            if (state.startsWith(QLatin1String("stopped"))) {
                pause.stop(serverPid());
                QTest::qWait(300);
            } else if (state == QLatin1String("gone")) {
                QVERIFY(killServer());
                QTRY_VERIFY2_WITH_TIMEOUT(r->outputsOpen() == 0 && !r->micOpen() && r->lines(GoneSaid) == 1,
                                          qPrintable(r->report()), 5000);
            }
        }
        QElapsedTimer took;
        took.start();
        r->aud->quitSound();
        const bool quit = r->aud->soundQuit(QuitMs);
        const qint64 quitMs = took.elapsed();
        took.restart();
        r->aud.reset();
        const qint64 destroyMs = took.elapsed();
        qInfo("the sound thread %s in %lld ms, the engine destroyed in %lld ms", quit ? "let go" : "held", quitMs,
              destroyMs);
        if (quits >= 0)
            QCOMPARE(quit, quits == 1);
        QVERIFY2(quitMs <= QuitMs + SlackMs, qPrintable(QString::number(quitMs)));
        QVERIFY2(destroyMs <= 2000 + SlackMs, qPrintable(QString::number(destroyMs)));
        if (quits != 0) // the exit done, one way or the other, within two seconds
            QVERIFY2(quitMs + destroyMs <= 2000 + SlackMs, qPrintable(QString::number(quitMs + destroyMs)));
        pause.resume();
        if (state == QLatin1String("gone"))
            QVERIFY(script("pa-start.sh"));
        // What was left to the devices' threads goes once the server answers; nothing is
        // touched after it is freed.
        if (quit)
            QTRY_COMPARE_WITH_TIMEOUT(TThreadAud::devicesAlive(), 0, 10000);
    }

    void comeBack_data()
    {
        QTest::addColumn<int>("downMs");  // how long the server stays away
        QTest::addColumn<QString>("inp"); // the microphone's device
        QTest::addColumn<bool>("toolkit"); // the toolkit's backend connects to it again
        QTest::addColumn<int>("rounds");  // the order in which the engine and the toolkit learn of the end varies
        QTest::newRow("back at once") << 0 << Monitor << true << 3;
        QTest::newRow("back after 2 s") << 2000 << Monitor << true << 1;
        // These leave the toolkit's backend without its server for the rest of the
        // process: each runs in a process of its own (see main).
        QTest::newRow("back after 10 s") << 10000 << Default << false << 1;
        QTest::newRow("back after 60 s") << 60000 << Monitor << false << 1;
    }
    // Eight outputs (four on vsink, four on ALSA's "default") and the microphone playing
    // and recording; the server ends, and is started again after a while. Each device
    // closes with one line and the server's end is said once; while it is away the log
    // says it is not there; once it runs, every device opens again by itself, with one
    // line, and plays: those of the toolkit's backend, when it gave its server up, by their
    // names through ALSA's plugin (said once).
    void comeBack()
    {
        QFETCH(int, downMs);
        QFETCH(QString, inp);
        QFETCH(bool, toolkit);
        QFETCH(int, rounds);
        for (int round = 0; round < rounds; ++round) {
            if (round > 0)
                QVERIFY(toolkitConnected());
            Rig r;
            Watchdog guard("the engine while its server is away and back", downMs + 90000);
            loadMixed(r, inp);
            QVERIFY(r.aud->sync());
            QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.log()));
            r.play();
            Feeder feed(&r.fifos);
            feed.start();
            QTRY_VERIFY2_WITH_TIMEOUT(r.playing(), qPrintable(r.report()), 10000);
            QVERIFY2(r.events() == 0, qPrintable(r.log()));

            const int keptBefore = pulseguard::kept();
            QVERIFY(killServer());
            QElapsedTimer down;
            down.start();
            // Back at once, an output on ALSA's "default" whose thread did not hear of the loss
            // (its watch had not yet been let in by the server, whose backlog is short while
            // all the devices and their watches connect) is found taking nothing and started
            // again in place, on the new server: it says nothing, and plays (checked below).
            const auto lived = [&](int ch) {
                return downMs == 0 && ch >= ServerOuts && r.aud->out(ch).open && r.lines(goneLine(ch, r.outs[ch])) == 0 &&
                       r.lines(openedLine(ch, r.outs[ch])) == 0;
            };
            const auto allGone = [&] {
                for (int ch = -1; ch < TThreadAud::Channels; ++ch)
                    if (r.lines(goneLine(ch, ch < 0 ? inp : r.outs[ch])) != 1 && !lived(ch))
                        return false;
                return r.lines(GoneSaid) == 1;
            };
            // What is found wrong past this point is gathered, so that the row goes on to
            // what the devices of the other backend do.
            QStringList faults;
            const auto expect = [&](bool ok, const QString& what) {
                if (!ok)
                    faults << what;
            };
            if (downMs > 0) {
                // Every device closed, deleted and waiting; the server said to be away, once.
                QVERIFY(waitShowing(r, allGone, 10000));
                QVERIFY(r.aud->sync());
                QCOMPARE(r.outputsOpen(), 0);
                QVERIFY(!r.micOpen());
                QVERIFY(waitShowing(r, [&] { return r.lines(NoServerSaid) == 1; }, 3 * TThreadAud::WaitRetryMs + 1000));
                // A device whose closing never returns (ALSA's plugin tearing down the lost
                // connection) is held instead, alone: it opens anew once the server is back.
                // Which of them wait at this moment depends on how each thread learnt of the
                // loss; that every one opens again is checked once the server is back.
                const quint16 held = r.heldDevices();
                if ((r.aud->waiting() | held) != 0x1FF)
                    qInfo("waiting 0x%x, held 0x%x after the loss", r.aud->waiting(), held);
                expect(QTest::qWaitFor([&] { return r.devicesAlive() == 0; }, 10000),
                       QStringLiteral("%1 closed devices not deleted").arg(r.devicesAlive()));
                const int left = int(downMs - down.elapsed());
                if (left > 0)
                    QTest::qWait(left);
                QVERIFY2(noFailure(r) && r.lines(NoServerSaid) == 1 && r.events() == 11 + r.lines(HeldSaid),
                         qPrintable(r.log()));
            }
            const quint16 waited = r.aud->waiting();
            QVERIFY(script("pa-start.sh"));
            QElapsedTimer up;
            up.start();
            // Back: those that can reach it open by themselves, each with one line.
            // Every device: those of the toolkit's backend that lost its server by their names
            // through ALSA's plugin.
            const quint16 back = 0x1FF;
            const auto reopened = [&](quint16 which) {
                for (int ch = -1; ch < TThreadAud::Channels; ++ch) {
                    const bool expected = back & which & (ch < 0 ? 0x100 : 1u << ch);
                    const bool open = ch < 0 ? r.micOpen() : r.aud->out(ch).open;
                    if (expected && !lived(ch) && (!open || r.lines(openedLine(ch, ch < 0 ? inp : r.outs[ch])) != 1))
                        return false;
                }
                return true;
            };
            // ALSA's first: its devices never wait for the toolkit.
            const quint16 alsa = quint16(0xF0 | (inp == Default ? 0x100 : 0));
            QVERIFY(waitShowing(r, [&] { return reopened(alsa); }, 15000));
            qInfo("round %d: away %lld ms, ALSA's open again %lld ms after the server's start", round,
                  qint64(down.elapsed() - up.elapsed()), up.elapsed());
            if (toolkit) {
                if (!waitShowing(r, [&] { return reopened(0x1FF) || r.lines(ToolkitLostSaid) == 1; }, 15000))
                    faults << QStringLiteral("the toolkit's devices not open again (waiting 0x%1 before the start)")
                                  .arg(waited, 0, 16);
            }
            QVERIFY2(allGone(), qPrintable(r.log()));
            // The toolkit's backend tries its server once, three seconds after the loss: on a
            // loaded machine a server started two seconds after it may not listen yet. Its
            // devices then open by name, as when the server stays away longer.
            const bool byName = !toolkit || r.lines(ToolkitLostSaid) == 1;
            if (toolkit && byName)
                qInfo("the toolkit's backend missed its one try to connect again: its devices by name");
            else if (toolkit)
                qInfo("the toolkit's open again %lld ms after the server's start", up.elapsed());
            if (byName) {
                // The toolkit's backend gave its server up: once the server has answered for a
                // while (said once), the rest open by their names through ALSA's plugin.
                if (waitShowing(r, [&] { return r.lines(ToolkitLostSaid) == 1; }, 20000))
                    qInfo("the toolkit's loss said %lld ms after the server's start", up.elapsed());
                else
                    faults << QStringLiteral("the toolkit's loss not said");
                if (waitShowing(r, [&] { return reopened(0x1FF); }, 15000))
                    qInfo("the server's devices open again by name %lld ms after the server's start", up.elapsed());
                else
                    faults << QStringLiteral("the server's devices not open again by name (waiting 0x%1)")
                                  .arg(r.aud->waiting(), 0, 16);
                QVERIFY(r.aud->sync());
                QCOMPARE(r.aud->waiting(), quint16(0));
                for (int ch = 0; ch < ServerOuts; ++ch)
                    QVERIFY(!r.aud->out(ch).open || r.aud->out(ch).viaServer);
            }
            // Playing again.
            QTRY_VERIFY2_WITH_TIMEOUT(
                [&] {
                    for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                        if (r.aud->out(ch).open && r.aud->out(ch).state != QAudio::ActiveState)
                            return false;
                    return !r.micOpen() || r.aud->inp().streaming;
                }(),
                qPrintable(r.report()), 10000);
            // A fresh sink takes the first 200 ms of a new stream and then nothing for over
            // a second: each open output takes a second's frames in a second, soon.
            // By the clock: QTRY counts its own 50-ms steps, not the second each try takes.
            QVERIFY2(QTest::qWaitFor([&] { return r.slowInASecond(40, true) < 0; }, 10000), qPrintable(r.report()));
            QTest::qWait(300); // notices that come late find nothing to say
            // The toolkit's backend let go of its main loop at the loss, while its devices'
            // threads may still have been in it: kept, not freed.
            expect(pulseguard::kept() > keptBefore, QStringLiteral("the toolkit's main loop not kept"));
            QVERIFY2(noFailure(r) && r.lines(GoneSaid) == 1 && r.lines(ToolkitLostSaid) <= int(byName),
                     qPrintable(r.log()));
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n') + QStringLiteral("\nthe log:\n") + r.log()));
        }
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h). Run
// without names, the test runs every function but the rows of comeBack that leave the
// toolkit's backend without its server: each of those runs by its name in a process of
// its own (audio.cmake).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TConsoleQuiet::install(&app); // the sound libraries' floods summed up, as the program does
        TstAudRestart tc;
        QTEST_SET_MAIN_SOURCE_PATH
        QStringList args = app.arguments();
        if (args.size() == 1) {
            const QMetaObject* mo = tc.metaObject();
            // The exits last: the one with the server gone may take the toolkit's backend
            // past its one try to connect again on a loaded machine, and the rows of
            // comeBack that run here want it connected.
            bool exits = false;
            for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
                const QMetaMethod m = mo->method(i);
                const QByteArray name = m.name();
                if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || name.endsWith("_data") ||
                    name == "init" || name == "cleanup" || name == "initTestCase" || name == "cleanupTestCase")
                    continue;
                if (name == "comeBack")
                    args << QStringLiteral("comeBack:back at once");
                else if (name == "exits")
                    exits = true;
                else
                    args << QString::fromLatin1(name);
            }
            // The exit with the server gone runs in a process of its own (audio.cmake): after the
            // rows before it, a device's close at the loss has been seen to abort inside the
            // toolkit's PulseAudio backend, now and then.
            if (exits)
                for (const char* row : {"playing on vsink", "playing on ALSA's default", "server stopped, vsink open",
                                        "server stopped, ALSA's default open", "devices waiting for a stopped server"})
                    args << QStringLiteral("exits:") + QLatin1String(row);
        }
        rc = QTest::qExec(&tc, args);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audrestart.moc"
