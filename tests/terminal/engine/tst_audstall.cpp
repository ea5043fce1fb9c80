// The window never waits on the sound server, on a PulseAudio server of this test's own.
// Every sound-device call runs in the sound thread; the GUI thread hands settings over and
// reads snapshots. With eight outputs and the microphone on each backend (the toolkit's
// PulseAudio backend on vsink, ALSA's own "default", and ALSA's "default" again after the
// server was restarted under it), the server stopped or the sink suspended: no turn of
// the event loop waits for it. A record loaded while the server is stopped returns at
// once and its devices open by themselves once it runs. The server's questions and its
// watch, which tells a hold-up of a sink from one of another sink; an underrun of ours
// while another sink suspends and wakes still counts; a fresh sink that takes nothing
// for over a second at first is not taken for a dead device. Every step runs under a
// watchdog.
#include "AudFeed.h"
#include "PulseRig.h"
#include "app/TConsoleQuiet.h"
#include "app/QuickExit.h"
#include "common/Watchdog.h"
#include "terminal/engine/TAudServer.h"
#include "terminal/engine/TAudSound.h"
#include <QCoreApplication>
#include <QElapsedTimer>

using namespace pulserig;
Q_DECLARE_METATYPE(TAudServer::Answer)

namespace {
// The highest number the server has given a stream of the kind ("sink-inputs",
// "source-outputs"); -1: no answer. A device started again makes a new one.
int lastStream(const char* kind)
{
    QString out;
    if (!pactlAsync({QStringLiteral("list"), QStringLiteral("short"), QLatin1String(kind)}, &out))
        return -1;
    int last = 0;
    for (const QString& line : out.split('\n'))
        last = qMax(last, line.section('\t', 0, 0).toInt());
    return last;
}

const QString Default = QStringLiteral("default");
const QString Sink = QStringLiteral("vsink");
const QString Monitor = QStringLiteral("vsink.monitor");
const QString Sink2 = QStringLiteral("vsink2");

// The longest turn of the event loop the test allows while the server is held up. The
// GUI thread does nothing but hand settings over, feed the jitter buffers and code the
// microphone's frames: measured 11-22 ms (an ASan build), 46 ms once with every core busy
// beside the test. Any wait on the server is far longer: a question's bound (300 ms), or
// the whole hold-up.
constexpr int TurnMs = 100;
// A record loaded: nine settings handed over, nothing waited for.
constexpr int LoadMs = 50;

// A case's devices and hold-up: every output on `out`, the microphone on `inp`, ALSA's
// devices reopened by themselves after a restart of the server first, then the server
// stopped or its sink vsink suspended.
struct HeldRow {
    const char* name;
    QString out;
    QString inp;
    bool restart;
    bool suspend;
};
void heldRows(std::initializer_list<HeldRow> rows)
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("inp");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("suspend");
    for (const HeldRow& r : rows)
        QTest::newRow(r.name) << r.out << r.inp << r.restart << r.suspend;
}

// The server ended and started again at once (the toolkit connects again three seconds
// after the loss); the engine's devices open again by themselves, each with its line. A
// device on ALSA's "default" whose thread did not hear of the loss (its watch not yet let in
// by the server, whose backlog is short while all the devices connect) is found taking
// nothing and started again in place, on the new server: it says nothing, and plays.
bool restartUnder(const Rig& r)
{
    if (!killServer() || !script("pa-start.sh"))
        return false;
    const auto back = [&](int ch) {
        const QString dev = ch < 0 ? r.inpName : r.outs[ch];
        const int opened = r.lines(openedLine(ch, dev));
        return opened == 1 || (opened == 0 && dev == Default && r.lines(goneLine(ch, dev)) == 0);
    };
    if (QTest::qWaitFor(
            [&] {
                for (int ch = -1; ch < TThreadAud::Channels; ++ch)
                    if (!back(ch))
                        return false;
                return r.playing();
            },
            20000))
        return true;
    qInfo().noquote() << r.report();
    return false;
}
} // namespace

class TstAudStall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(script("pa-start.sh"), "no PulseAudio server for the test"); }
    void cleanupTestCase() { script("pa-stop.sh"); }
    void init() { QVERIFY(serverReady()); }

    void questions_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("suspend"); // vsink suspended meanwhile
        QTest::addColumn<bool>("probe");
        QTest::addColumn<TAudServer::Answer>("answer");
        QTest::addColumn<QByteArray>("device");
        using A = TAudServer::Answer;
        QTest::newRow("default sink") << true << TAudServer::DefaultSink << false << false << A::Present
                                      << QByteArray("vsink");
        QTest::newRow("default source, tried") << false << TAudServer::DefaultSource << false << true << A::Present
                                               << QByteArray("vsink.monitor");
        QTest::newRow("sink suspended") << true << QByteArray("vsink") << true << false << A::Suspended
                                        << QByteArray("vsink");
        QTest::newRow("monitor suspended") << false << QByteArray("vsink.monitor") << true << false << A::Suspended
                                           << QByteArray("vsink.monitor");
        QTest::newRow("monitor suspended by hand, tried")
            << false << TAudServer::DefaultSource << true << true << A::Suspended << QByteArray("vsink.monitor");
        QTest::newRow("another monitor, tried") << false << QByteArray("vsink2.monitor") << true << true << A::Present
                                                << QByteArray("vsink2.monitor");
        QTest::newRow("no such source") << false << QByteArray("nosuch") << false << true << A::Absent << QByteArray();
    }
    // What the server is asked before a device starts: the default names stand for the
    // devices ALSA's plugin plays through, a suspended device is told apart, and a source
    // suspended by hand gives nothing to a try.
    void questions()
    {
        QFETCH(bool, output);
        QFETCH(QByteArray, name);
        QFETCH(bool, suspend);
        QFETCH(bool, probe);
        QFETCH(TAudServer::Answer, answer);
        QFETCH(QByteArray, device);
        Suspended held(suspend ? Sink : QString());
        QCOMPARE(held.on(), suspend);
        const TAudServer::Reply r = TAudServer::query({output ? QAudio::AudioOutput : QAudio::AudioInput, name, probe});
        held.wake();
        QCOMPARE(r.answer, answer);
        QCOMPARE(r.name, device);
    }

    // A desktop's server suspends a device nobody uses: a try of such a source wakes it,
    // and it is there (a microphone opened on it starts at once).
    void idleSource()
    {
        const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-suspend-on-idle"),
                                      QStringLiteral("timeout=1")});
        QVERIFY(!module.isEmpty());
        const auto suspended = [] {
            return pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                .split('\n')
                .filter(QStringLiteral("vsink2.monitor"))
                .join(QString())
                .contains(QStringLiteral("SUSPENDED"));
        };
        const bool idle = QTest::qWaitFor(suspended, 10000);
        QCOMPARE(TAudServer::ask(QAudio::AudioInput, "vsink2.monitor"), TAudServer::Answer::Suspended);
        const TAudServer::Answer tried = TAudServer::query({QAudio::AudioInput, "vsink2.monitor", true}).answer;
        pactl({QStringLiteral("unload-module"), module});
        QVERIFY(idle);
        QCOMPARE(tried, TAudServer::Answer::Present);
    }

    void watchHeld_data()
    {
        QTest::addColumn<bool>("stop");     // the server stopped for 400 ms
        QTest::addColumn<QString>("sink");  // else this sink suspended, or woken
        QTest::addColumn<bool>("wake");
        QTest::addColumn<bool>("server");   // what the watch then says: the server held up,
        QTest::addColumn<bool>("vsink");    // vsink's streams held up,
        QTest::addColumn<bool>("deflt");    // the default sink's (vsink),
        QTest::addColumn<bool>("monitor");  // vsink.monitor's,
        QTest::addColumn<bool>("vsink2");   // vsink2's
        QTest::newRow("server stopped") << true << QString() << false << true << true << true << true << true;
        QTest::newRow("another sink suspended") << false << Sink2 << false << false << false << false << false << true;
        QTest::newRow("another sink woken") << false << Sink2 << true << false << false << false << false << true;
        QTest::newRow("the sink suspended") << false << Sink << false << false << true << true << true << false;
        QTest::newRow("the sink woken") << false << Sink << true << false << true << true << true << false;
    }
    // The watch tells which streams the server held up: all of them while it was stopped,
    // those of a sink (and of its monitor) that was suspended or woken, by its name or by
    // the default name standing for it; not those of another sink, nor after a while.
    void watchHeld()
    {
        QFETCH(bool, stop);
        QFETCH(QString, sink);
        QFETCH(bool, wake);
        QFETCH(bool, server);
        QFETCH(bool, vsink);
        QFETCH(bool, deflt);
        QFETCH(bool, monitor);
        QFETCH(bool, vsink2);
        constexpr int WithinMs = 1000;
        TAudWatch watch(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(watch.connected(), 5000);
        const auto heldAny = [&] {
            return watch.serverHeldWithin(WithinMs) || watch.heldWithin(WithinMs, QAudio::AudioOutput, "vsink") ||
                   watch.heldWithin(WithinMs, QAudio::AudioOutput, "vsink2") ||
                   watch.heldWithin(WithinMs, QAudio::AudioInput, "vsink.monitor");
        };
        const auto setSink = [&](bool on) {
            return pactlAsync({QStringLiteral("suspend-sink"), sink, on ? QStringLiteral("1") : QStringLiteral("0")});
        };
        QTest::qWait(300); // the server's default names answered
        // A loaded machine may hold the server up by itself now and then: such a round
        // tells nothing of the sinks and is tried again.
        for (int round = 0;; ++round) {
            QVERIFY2(round < 5, "the server was held up by the machine in every round");
            if (wake)
                QVERIFY(setSink(true)); // to be woken once that is over
            QTRY_VERIFY_WITH_TIMEOUT(!heldAny(), 5000);
            QElapsedTimer since;
            since.start();
            if (stop) {
                Paused pause(serverPid());
                QVERIFY(pause.pid > 0);
                QTest::qWait(400);
            } else {
                QVERIFY(setSink(!wake));
            }
            // Until the watch has heard of it (its notice is served in its own thread).
            const bool heard = QTest::qWaitFor(
                [&] {
                    return watch.serverHeldWithin(WithinMs) ||
                           watch.heldWithin(WithinMs, QAudio::AudioOutput, sink.toUtf8());
                },
                3000);
            const bool serverHeld = watch.serverHeldWithin(WithinMs);
            const bool got[4] = {watch.heldWithin(WithinMs, QAudio::AudioOutput, "vsink"),
                                 watch.heldWithin(WithinMs, QAudio::AudioOutput, TAudServer::DefaultSink),
                                 watch.heldWithin(WithinMs, QAudio::AudioInput, "vsink.monitor"),
                                 watch.heldWithin(WithinMs, QAudio::AudioOutput, "vsink2")};
            const bool serverAfter = watch.serverHeldWithin(WithinMs);
            const qint64 took = since.elapsed();
            if (!stop && !wake)
                QVERIFY(setSink(false));
            QVERIFY(heard);
            if (!server && (serverHeld || serverAfter || took > WithinMs / 2))
                continue;
            QCOMPARE(serverHeld, server);
            QCOMPARE(got[0], vsink);
            QCOMPARE(got[1], deflt);
            QCOMPARE(got[2], monitor);
            QCOMPARE(got[3], vsink2);
            break;
        }
        // And after a while, nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!heldAny(), 5000);
    }

    void stall_data()
    {
        heldRows({{"vsink, server stopped", Sink, Monitor, false, false},
                  {"vsink, sink suspended", Sink, Monitor, false, true},
                  {"default, server stopped", Default, Default, false, false},
                  {"default, sink suspended", Default, Default, false, true},
                  {"default after a restart, server stopped", Default, Default, true, false},
                  {"default after a restart, sink suspended", Default, Default, true, true}});
    }
    // Eight outputs playing a stream and the microphone recording; the server stopped for
    // five seconds, or the sink (and so its monitor) suspended for longer than the input's
    // silence check. No turn of the event loop waits for the server; nothing closes,
    // nothing is started again, nothing counts as late; afterwards every device plays on.
    void stall()
    {
        QFETCH(QString, out);
        QFETCH(QString, inp);
        QFETCH(bool, restart);
        QFETCH(bool, suspend);
        Rig r;
        Watchdog guard("the engine while the server is held up", 90000);
        QVERIFY(r.load(out, inp));
        QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.log()));
        r.play();
        Feeder feed(&r.fifos);
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        if (restart)
            QVERIFY(restartUnder(r));
        QTest::qWait(500);
        const int said = r.said.size();
        const int outStreams = lastStream("sink-inputs"), inpStreams = lastStream("source-outputs");
        QVERIFY(outStreams >= 0 && inpStreams >= 0);

        qint64 longest = 0;
        if (suspend) {
            Suspended held(Sink);
            QVERIFY(held.on());
            TurnMeter turns;
            QTest::qWait(TThreadAud::InpSilentMs + 1500);
            longest = turns.longest();
        } else {
            TurnMeter turns;
            Paused pause(serverPid());
            QVERIFY(pause.pid > 0);
            QTest::qWait(5000);
            pause.resume();
            QTest::qWait(1000);
            longest = turns.longest();
        }
        if (suspend) {
            TurnMeter turns; // the sink woken
            QTest::qWait(1000);
            longest = qMax(longest, turns.longest());
        }
        qInfo("longest turn: %lld ms", longest);
        QVERIFY2(longest < TurnMs, qPrintable(QStringLiteral("a turn of %1 ms").arg(longest)));
        QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.log()));
        // Nothing gone, nothing late by the hold-up, which would run every output dry at
        // once: a machine as loaded as the whole suite makes it may hold the sound thread up
        // past a device's buffer now and then, which is ours, on a channel or two.
        const QStringList since = r.said.mid(said);
        for (const QString& line : since)
            QVERIFY2(line.contains(QStringLiteral("звуковой выход не успевает")), qPrintable(since.join('\n')));
        QVERIFY2(since.size() <= 2, qPrintable(since.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        // Playing on: soon every output takes half a second's frames in a second (an output
        // of ALSA's that its plugin is still recovering takes less for a moment).
        int slow = -1;
        quint32 slowTook = 0;
        // (Waited for by the clock: QTRY counts its own 50-ms steps, not the second each try takes.)
        QVERIFY2(QTest::qWaitFor([&] { return (slow = r.slowInASecond(25, false, &slowTook)) < 0; }, 5000),
                 qPrintable(QStringLiteral("channel %1 slow: %2 frames in the last second\n").arg(slow + 1).arg(slowTook) +
                           r.report()));
        // No device started again but those a lateness of ours grew (a new stream each). ALSA's
        // own backend makes a new stream of the server at each recovery of its device, by itself.
        if (out == Sink) {
            int grown = 0;
            for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                grown += r.aud->out(ch).restarts + r.aud->out(ch).shrinks;
            const int streams = lastStream("sink-inputs") - outStreams;
            QVERIFY2(streams <= grown, qPrintable(QStringLiteral("%1 new streams, %2 grown\n").arg(streams).arg(grown) +
                                                  r.report()));
            QCOMPARE(lastStream("source-outputs"), inpStreams);
        }
    }

    // One output of the toolkit's PulseAudio backend with a small buffer, run dry by the
    // sound thread held up (a call that sleeps, posted to it), while another sink is
    // suspended and woken every 1.3 s: the server held up that sink's streams, not this
    // one's, so each underrun is ours: counted, and the buffer grows.
    void underrunBesideHeldSink()
    {
        Rig r;
        Watchdog guard("an output run dry beside a suspended sink", 60000);
        r.aud->setOutStart(320);
        r.aud->setOutCfg(0, outOn(Sink));
        r.aud->setRun(0, true);
        r.aud->setOutLvl(0, 0.3);
        QVERIFY(r.aud->sync());
        QVERIFY2(r.aud->out(0).open, qPrintable(r.log()));
        Feeder feed(&r.fifos);
        feed.channels = 1;
        feed.start();
        QTRY_COMPARE_WITH_TIMEOUT(r.aud->out(0).state, QAudio::ActiveState, 10000);
        TAudWatch watch(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(watch.connected(), 5000);
        bool suspended = false;
        QTimer toggle;
        connect(&toggle, &QTimer::timeout, this, [&] {
            suspended = !suspended;
            QProcess::startDetached(QStringLiteral("pactl"), {QStringLiteral("suspend-sink"), Sink2,
                                                              suspended ? QStringLiteral("1") : QStringLiteral("0")});
        });
        toggle.start(1300);
        struct Wake {
            ~Wake() { pactl({QStringLiteral("suspend-sink"), QStringLiteral("vsink2"), QStringLiteral("0")}); }
        } wakeAtEnd;
        QTRY_VERIFY_WITH_TIMEOUT(watch.heldWithin(TAudOutDev::HeldMs, QAudio::AudioOutput, "vsink2"), 5000);
        const TAudOutInfo start = r.aud->out(0);
        int rounds = 0;
        for (; rounds < 40; ++rounds) {
            r.aud->toDevice(0, [] { QThread::msleep(150); });
            QTest::qWait(400);
            const TAudOutInfo now = r.aud->out(0);
            if (now.underruns >= start.underruns + 3 && now.outBytes > start.outBytes)
                break;
        }
        const TAudOutInfo end = r.aud->out(0);
        qInfo("%d rounds: %d underruns counted, buffer %d to %d bytes", rounds + 1, end.underruns - start.underruns,
              start.outBytes, end.outBytes);
        // The other sink was held up all along.
        QVERIFY(watch.heldWithin(TAudOutDev::HeldMs, QAudio::AudioOutput, "vsink2"));
        QVERIFY2(end.underruns >= start.underruns + 3,
                 qPrintable(QStringLiteral("%1 underruns counted").arg(end.underruns - start.underruns)));
        QVERIFY2(end.outBytes > start.outBytes, qPrintable(QString::number(end.outBytes)));
        QVERIFY(r.aud->out(0).open);
    }

    void freshSink_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("vsink, the server's backend") << Sink;
        QTest::newRow("default, ALSA's own backend") << Default;
    }
    // One output on a fresh server, whose idle null sink takes the first 200 ms of a
    // stream and then nothing for over a second: idle for a while, then fed five seconds
    // of stream, it plays every frame and is never started again.
    void freshSink()
    {
        QFETCH(QString, device);
        QVERIFY(killServer());
        QVERIFY(script("pa-start.sh"));
        QVERIFY(toolkitConnected());
        Rig r;
        Watchdog guard("one output on a fresh server", 60000);
        r.aud->setOutCfg(0, outOn(device, 100)); // a fixed jitter buffer of two seconds
        r.aud->setOutLvl(0, 0.3);
        r.aud->setRun(0, true);
        QVERIFY(r.aud->sync());
        QVERIFY2(r.aud->out(0).open, qPrintable(r.log()));
        QCOMPARE(r.aud->out(0).viaServer, device == Default);
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                QString out;
                return pactlAsync({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &out) &&
                       !out.isEmpty();
            }(),
            5000);
        const int streams = lastStream("sink-inputs");
        QTest::qWait(3000);
        const quint32 before = r.aud->report(0).decoded - r.aud->report(0).lost;
        Feeder feed(&r.fifos);
        feed.channels = 1;
        feed.start();
        QTest::qWait(5000);
        feed.stop();
        const int sent = feed.sent;
        QTRY_VERIFY_WITH_TIMEOUT(r.aud->chan(0).jbuf->depth() == 0, 5000);
        QTest::qWait(200);
        const quint32 played = r.aud->report(0).decoded - r.aud->report(0).lost - before;
        QVERIFY2(played >= quint32(sent), qPrintable(QStringLiteral("%1 of %2 frames taken").arg(played).arg(sent)));
        // Nothing closed or started again, but for a buffer grown by a lateness of ours, which a
        // machine as loaded as the whole suite makes it may cause. ALSA's own backend makes a
        // new stream of the server at each recovery of its device, by itself: there only
        // what was said tells.
        // (The streams counted first: a start again meanwhile is then in the output's counts.)
        const int newStreams = lastStream("sink-inputs") - streams;
        const TAudOutInfo o = r.aud->out(0);
        if (device != Default)
            QVERIFY2(newStreams <= o.restarts + o.shrinks,
                     qPrintable(QStringLiteral("%1 new streams, %2 restarts, %3 shrinks\n")
                                    .arg(newStreams).arg(o.restarts).arg(o.shrinks) +
                                r.report() + QLatin1Char('\n') + pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})));
        else if (newStreams > o.restarts + o.shrinks)
            qInfo("%d new streams of ALSA's plugin, %d restarts, %d shrinks", newStreams, o.restarts, o.shrinks);
        for (const QString& line : r.said)
            QVERIFY2(line.contains(QStringLiteral("не успевает")), qPrintable(line));
    }

    void loadWhileHeld_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("inp");
        QTest::addColumn<bool>("over");    // loaded over a record whose devices are open
        QTest::addColumn<bool>("suspend"); // vsink suspended, else the server stopped
        QTest::addColumn<bool>("held");    // the devices' threads wait in the old devices' closing meanwhile
        QTest::addColumn<int>("waiting");  // the devices that wait for the server meanwhile
        QTest::addColumn<int>("opened");   // those that say they opened once it answers
        QTest::newRow("vsink, server stopped") << Sink << Monitor << true << false << false << 0x1FF << 0x1FF;
        QTest::newRow("default, server stopped") << Default << Default << true << false << true << 0 << 0;
        QTest::newRow("vsink, sink suspended") << Sink << Monitor << true << true << false << 0x100 << 0x100;
        QTest::newRow("default, sink suspended") << Default << Default << true << true << false << 0x100 << 0x100;
        // Last: ALSA's "default" opened while the server refuses connections stays unknown to
        // ALSA for the rest of the process.
        QTest::newRow("default, server stopped, nothing open before")
            << Default << Default << false << false << false << 0x1FF << 0x1FF;
    }
    // A record loaded (over one already open, as File → Open does, or the first) while the
    // server is held up returns at once, and no turn of the event loop waits meanwhile.
    // Devices the server does not answer for wait, each said once to wait; once it runs
    // again each opens by itself within a few seconds, with a line. A sink suspended by
    // hand takes its outputs at once; the microphone on its monitor waits until the sink is
    // woken. ALSA's device that plays through the server waits in its closing until the
    // server answers (its plugin drains): only that device's thread waits (it says once
    // that it is held), and the new device opens once the closing returns, with nothing
    // more to say.
    void loadWhileHeld()
    {
        QFETCH(QString, out);
        QFETCH(QString, inp);
        QFETCH(bool, over);
        QFETCH(bool, suspend);
        QFETCH(bool, held);
        QFETCH(int, waiting);
        QFETCH(int, opened);
        Rig r;
        Watchdog guard("a record loaded while the server is held up", 90000);
        if (over) {
            QVERIFY(r.load(out, inp));
            QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.log()));
            QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        }
        QElapsedTimer resumed;
        bool loose = false;
        {
            Suspended hold(suspend ? Sink : QString());
            QCOMPARE(hold.on(), suspend);
            Paused pause(suspend ? 0 : serverPid());
            TurnMeter turns;
            QElapsedTimer took;
            took.start();
            r.post(out, inp);
            const qint64 ms = took.elapsed();
            qInfo("the record loaded in %lld ms", ms);
            QVERIFY2(ms < LoadMs, qPrintable(QString::number(ms)));
            // Held up for a few tries again: no turn waits for the server meanwhile.
            QTest::qWait(2 * TThreadAud::WaitRetryMs + 500);
            const qint64 longest = turns.longest();
            qInfo("longest turn: %lld ms", longest);
            QVERIFY2(longest < TurnMs, qPrintable(QString::number(longest)));
            // ALSA's microphone on the monitor of a sink suspended by hand either waits for it
            // (its source told suspended) or, taken for one suspended while idle, is held in
            // its start until the sink is woken: only its own thread, said once.
            // ALSA's outputs on that sink may be held in their closing (its plugin drains) as
            // well, or not, by the race of their threads with the suspension.
            loose = suspend && inp == Default;
            if (held) {
                QVERIFY2(!r.aud->sync(200), "no device's thread is held in a device call");
            } else if (loose) {
                QCOMPARE(int(r.aud->waiting() & 0xFF), 0);
            } else {
                QVERIFY(r.aud->sync());
                QCOMPARE(int(r.aud->waiting()), waiting);
                QCOMPARE(r.outputsOpen(), waiting & 0xFF ? 0 : 8);
                QVERIFY(!r.micOpen());
            }
            resumed.start();
        }
        Watchdog opening("the devices opening after the hold-up", 30000);
        QTRY_VERIFY_WITH_TIMEOUT(r.outputsOpen() == 8 && r.micOpen(), 2 * TThreadAud::WaitRetryMs + 3000);
        qInfo("all open %lld ms after the hold-up", resumed.elapsed());
        QVERIFY(r.aud->sync());
        QCOMPARE(r.aud->waiting(), quint16(0));
        // Said once to wait, once opened; nothing else.
        int lines = 0;
        const bool micHeldLine =
            r.lines(QStringLiteral("Устройство ввода %1 не отвечает: вызов звуковой системы не возвращается").arg(inp)) == 1;
        const bool micHeld = loose && micHeldLine;
        for (int ch = -1; ch < TThreadAud::Channels; ++ch) {
            const bool waited = waiting & (ch < 0 ? 0x100 : 1 << ch) && !(ch < 0 && micHeld);
            const bool said = opened & (ch < 0 ? 0x100 : 1 << ch) && !(ch < 0 && micHeld);
            const QString wait =
                ch < 0 ? (suspend ? QStringLiteral("Устройство ввода %1 приостановлено звуковым сервером, микрофон не открыт")
                                  : QStringLiteral("Звуковой сервер не отвечает, устройство ввода %1 не открыто"))
                             .arg(inp)
                       : QStringLiteral("Канал %1: звуковой сервер не отвечает, устройство вывода %2 не открыто")
                             .arg(ch + 1)
                             .arg(out);
            QVERIFY2(r.lines(wait) == int(waited), qPrintable(r.log()));
            QVERIFY2(r.lines(openedLine(ch, ch < 0 ? inp : out)) == int(said), qPrintable(r.log()));
            lines += int(waited) + int(said);
        }
        // A machine as loaded as the whole suite makes it may hold a device's thread up past
        // its buffer now and then, which is ours, on a channel or two. A device held in its
        // closing says so once.
        const int late = r.lines(QStringLiteral("звуковой выход не успевает"));
        const int heldLines = r.lines(QStringLiteral("не отвечает: вызов звуковой системы не возвращается"));
        QVERIFY2(held || loose ? heldLines <= TThreadAud::Slots : heldLines == 0, qPrintable(r.log()));
        QVERIFY2(r.said.size() == lines + late + heldLines && late <= 2, qPrintable(r.log()));
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TConsoleQuiet::install(&app); // the sound libraries' floods summed up, as the program does
        TstAudStall tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audstall.moc"
