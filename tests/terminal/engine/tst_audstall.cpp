// The window never waits on the sound server, on a PulseAudio server of this test's own:
// with eight outputs and the microphone on ALSA's "default" (which plays through the
// server) and on the server's own sink, the longest turn of the event loop while the
// server is stopped or the sink suspended; a record loaded while the server is stopped,
// whose devices open by themselves once it answers; the engine destroyed meanwhile; and a
// single output on a fresh server, whose sink takes nothing for over a second at first,
// playing every frame without being started again. Every step runs under a watchdog.
#include "AudFeed.h"
#include "PulseRig.h"
#include "app/QuickExit.h"
#include "common/Watchdog.h"
#include "terminal/engine/TAudServer.h"
#include <QCoreApplication>
#include <QElapsedTimer>

using namespace pulserig;
Q_DECLARE_METATYPE(TAudServer::Answer)

namespace {
// The longest turn of the event loop, as a precise timer of 10 ms sees it.
class TurnMeter : public QObject
{
public:
    TurnMeter()
    {
        tick.setTimerType(Qt::PreciseTimer);
        connect(&tick, &QTimer::timeout, this, [this] {
            const qint64 now = clock.elapsed();
            worst = qMax(worst, now - last);
            last = now;
        });
        clock.start();
        tick.start(10);
    }
    qint64 longest() const { return qMax(worst, clock.elapsed() - last); }

private:
    QTimer tick;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
};

// The highest number the server has given a stream of the kind ("sink-inputs",
// "source-outputs"); -1: no answer. A device started again makes a new one.
int lastStream(const char* kind)
{
    const QString out = pactl({QStringLiteral("list"), QStringLiteral("short"), QLatin1String(kind)});
    if (out.isNull())
        return -1;
    int last = 0;
    for (const QString& line : out.split('\n'))
        last = qMax(last, line.section('\t', 0, 0).toInt());
    return last;
}

// pactl run while the event loop goes on.
bool pactlAsync(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000) &&
           p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

quint32 framesTaken(const TAudChan& c)
{
    return c.rep.decoded - c.rep.lost;
}

const QString Default = QStringLiteral("default");
const QString Sink = QStringLiteral("vsink");
const QString Monitor = QStringLiteral("vsink.monitor");
const QString Sink2 = QStringLiteral("vsink2");
// A case's devices and hold-up: every output on `out`, the microphone on `inp`, the server
// stopped or its sink vsink suspended.
struct HeldRow {
    const char* name;
    QString out;
    QString inp;
    bool suspend;
};
void heldRows(std::initializer_list<HeldRow> rows)
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("inp");
    QTest::addColumn<bool>("suspend");
    for (const HeldRow& r : rows)
        QTest::newRow(r.name) << r.out << r.inp << r.suspend;
}

// A turn of the event loop the test allows: one question to a server that does not answer,
// and what a loaded machine adds.
constexpr int TurnMs = TAudServer::WaitMs + 400;
// A record loaded with the server held up: eight outputs and the microphone closed and opened,
// one question to a server that does not answer, on a machine loaded by the whole suite.
constexpr int LoadMs = 1500;
} // namespace

class TstAudStall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(script("pa-start.sh"), "no PulseAudio server for the test"); }
    void cleanupTestCase() { script("pa-stop.sh"); }
    void init()
    {
        QVERIFY(serverReady());
        pactl({QStringLiteral("suspend-sink"), Sink, QStringLiteral("0")});
    }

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
    // devices ALSA's plugin plays through, a suspended device is told apart, a source
    // suspended by hand gives nothing to a try, and the toolkit's own connection is seen.
    void questions()
    {
        QFETCH(bool, output);
        QFETCH(QByteArray, name);
        QFETCH(bool, suspend);
        QFETCH(bool, probe);
        QFETCH(TAudServer::Answer, answer);
        QFETCH(QByteArray, device);
        if (suspend)
            QVERIFY(pactlAsync({QStringLiteral("suspend-sink"), Sink, QStringLiteral("1")}));
        const TAudServer::Reply r =
            TAudServer::query({output ? QAudio::AudioOutput : QAudio::AudioInput, name, probe, true});
        pactl({QStringLiteral("suspend-sink"), Sink, QStringLiteral("0")});
        QCOMPARE(r.answer, answer);
        QCOMPARE(r.name, device);
        QCOMPARE(r.toolkitUp, !device.isEmpty());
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
        const TAudServer::Answer tried = TAudServer::query({QAudio::AudioInput, "vsink2.monitor", true, false}).answer;
        pactl({QStringLiteral("unload-module"), module});
        QVERIFY(idle);
        QCOMPARE(tried, TAudServer::Answer::Present);
    }

    // The watch tells when the server held its streams up: stopped for a while, or a sink
    // suspended and woken; not while it runs on.
    void watchHeld()
    {
        TAudWatch watch(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(watch.connected(), 5000);
        QTest::qWait(500);
        QVERIFY(!watch.heldWithin(400));
        {
            Paused pause(serverPid());
            QVERIFY(pause.pid > 0);
            QTest::qWait(400);
        }
        QVERIFY(watch.heldWithin(300));
        QTRY_VERIFY_WITH_TIMEOUT(!watch.heldWithin(400), 5000);
        QVERIFY(pactlAsync({QStringLiteral("suspend-sink"), Sink2, QStringLiteral("1")}));
        QTRY_VERIFY_WITH_TIMEOUT(watch.heldWithin(400), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.heldWithin(400), 5000);
        QVERIFY(pactlAsync({QStringLiteral("suspend-sink"), Sink2, QStringLiteral("0")}));
        QTRY_VERIFY_WITH_TIMEOUT(watch.heldWithin(400), 2000);
    }

    void stall_data()
    {
        heldRows({{"default, server stopped", Default, Default, false},
                  {"default, sink suspended", Default, Default, true},
                  {"vsink, server stopped", Sink, Monitor, false},
                  {"vsink, sink suspended", Sink, Monitor, true}});
    }
    // Eight outputs playing a stream and the microphone recording; the server stopped, or
    // the sink (and so its monitor) suspended, for longer than the input's silence check.
    // No turn of the event loop waits for the server; nothing closes, nothing is started
    // again, nothing counts as late; afterwards every device plays on.
    void stall()
    {
        QFETCH(QString, out);
        QFETCH(QString, inp);
        QFETCH(bool, suspend);
        Rig r;
        {
            Watchdog guard("opening the devices");
            r.load(out, inp);
        }
        QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.said.join('\n')));
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            r.aud->setRun(quint8(ch), true);
            r.aud->setOutLvl(quint8(ch), 0.3);
        }
        Feeder feed(&r.fifos);
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        QTest::qWait(500);
        const int outStreams = lastStream("sink-inputs"), inpStreams = lastStream("source-outputs");
        QVERIFY(outStreams >= 0 && inpStreams >= 0);

        Watchdog guard("the engine while the server is held up");
        const int holdMs = TThreadAud::InpSilentMs + 1500;
        qint64 longest = 0;
        if (suspend) {
            QVERIFY(pactlAsync({QStringLiteral("suspend-sink"), Sink, QStringLiteral("1")}));
            TurnMeter turns;
            QTest::qWait(holdMs);
            QVERIFY(pactlAsync({QStringLiteral("suspend-sink"), Sink, QStringLiteral("0")}));
            QTest::qWait(1000);
            longest = turns.longest();
        } else {
            TurnMeter turns;
            {
                Paused pause(serverPid());
                QVERIFY(pause.pid > 0);
                QTest::qWait(holdMs);
            }
            QTest::qWait(1000);
            longest = turns.longest();
        }
        QVERIFY2(longest < TurnMs, qPrintable(QStringLiteral("a turn of %1 ms").arg(longest)));
        QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.said.join('\n')));
        // Nothing gone, nothing late by the hold-up, which would run every output dry at
        // once: a machine as loaded as the whole suite makes it may hold the engine up past a
        // device's buffer now and then, which is ours, on a channel or two.
        int late = 0;
        for (const QString& line : r.said) {
            QVERIFY2(line.contains(QStringLiteral("звуковой выход не успевает")), qPrintable(r.said.join('\n')));
            ++late;
        }
        QVERIFY2(late <= 2, qPrintable(r.said.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        // Playing on: every output takes frames of the stream again.
        std::array<quint32, TThreadAud::Channels> taken{};
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            taken[size_t(ch)] = framesTaken(r.aud->chan(ch));
        QTest::qWait(1000);
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            QVERIFY2(framesTaken(r.aud->chan(ch)) - taken[size_t(ch)] >= 25, qPrintable(QString::number(ch)));
        // No device started again but those a lateness of ours grew (a new stream each).
        int grown = 0;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            grown += r.aud->chan(ch).restarts + r.aud->chan(ch).shrinks;
        QVERIFY(lastStream("sink-inputs") - outStreams <= grown);
        QCOMPARE(lastStream("source-outputs"), inpStreams);
    }

    void loadWhileHeld_data()
    {
        heldRows({{"default, server stopped", Default, Default, false},
                  {"vsink, server stopped", Sink, Monitor, false},
                  {"vsink, sink suspended", Sink, Monitor, true}});
    }
    // A record loaded (over one already open, as File → Open does) while the server is
    // stopped: the server is waited for once, the devices are said to wait for it, and once
    // it answers each opens by itself, with a line. A sink suspended by hand takes its
    // outputs at once; the microphone on its monitor waits until it is no longer suspended.
    void loadWhileHeld()
    {
        QFETCH(QString, out);
        QFETCH(QString, inp);
        QFETCH(bool, suspend);
        Rig r;
        Watchdog guard("a record loaded while the server is held up");
        r.load(out, inp);
        QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.said.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        {
            if (suspend)
                QVERIFY(pactlAsync({QStringLiteral("suspend-sink"), Sink, QStringLiteral("1")}));
            Paused pause(suspend ? 0 : serverPid());
            QElapsedTimer took;
            took.start();
            r.load(out, inp);
            const qint64 ms = took.elapsed();
            QVERIFY2(ms < LoadMs, qPrintable(QString::number(ms)));
            QCOMPARE(r.outputsOpen(), suspend ? 8 : 0);
            QVERIFY(!r.micOpen());
            const int waiting = suspend ? 1 : 9;
            if (suspend) {
                QVERIFY2(r.lines(QStringLiteral("Устройство ввода %1 приостановлено звуковым сервером, микрофон не открыт")
                                     .arg(inp)) == 1,
                         qPrintable(r.said.join('\n')));
            } else {
                QVERIFY2(
                    r.lines(QStringLiteral("звуковой сервер не отвечает, устройство вывода %1 не открыто").arg(out)) == 8,
                    qPrintable(r.said.join('\n')));
                QCOMPARE(
                    r.lines(QStringLiteral("Звуковой сервер не отвечает, устройство ввода %1 не открыто").arg(inp)), 1);
            }
            QCOMPARE(r.said.size(), waiting);
            // Still held up: tried again, nothing more said, no turn waits longer than a question.
            TurnMeter turns;
            QTest::qWait(2 * TThreadAud::WaitRetryMs + 500);
            QVERIFY2(turns.longest() < TurnMs, qPrintable(QString::number(turns.longest())));
            QCOMPARE(r.said.size(), waiting);
            QCOMPARE(r.aud->waiting(), quint16(suspend ? 0x100 : 0x1FF));
            if (suspend)
                QVERIFY(pactlAsync({QStringLiteral("suspend-sink"), Sink, QStringLiteral("0")}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(r.outputsOpen() == 8 && r.micOpen(), 2 * TThreadAud::WaitRetryMs + 1000);
        QCOMPARE(r.aud->waiting(), quint16(0));
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            QVERIFY2(r.lines(QStringLiteral("Канал %1: устройство вывода %2 открыто").arg(ch + 1).arg(out)) ==
                         (suspend ? 0 : 1),
                     qPrintable(r.said.join('\n')));
        QCOMPARE(r.lines(QStringLiteral("Устройство ввода %1 открыто").arg(inp)), 1);
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
    }

    void destroyWhileStopped_data()
    {
        heldRows({{"default", Default, Default, false}, {"vsink", Sink, Monitor, false}});
    }
    // The program ends while the server is stopped: the engine and its devices go at once.
    void destroyWhileStopped()
    {
        QFETCH(QString, out);
        QFETCH(QString, inp);
        Rig r;
        Watchdog guard("the engine destroyed while the server is stopped");
        r.load(out, inp);
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        Paused pause(serverPid());
        QTest::qWait(200);
        QElapsedTimer took;
        took.start();
        r.aud.reset();
        QVERIFY2(took.elapsed() < LoadMs, qPrintable(QString::number(took.elapsed())));
    }

    void freshSink_data()
    {
        QTest::addColumn<bool>("route");
        QTest::newRow("on the server's backend") << true;
        QTest::newRow("on ALSA's own backend") << false;
    }
    // One output on "default" on a fresh server, whose idle null sink takes the first
    // 200 ms of a stream and then nothing for over a second: idle for a while, then fed
    // five seconds of stream, it plays every frame and is never started again.
    void freshSink()
    {
        QFETCH(bool, route);
        QVERIFY(killServer());
        QVERIFY(script("pa-start.sh"));
        QVERIFY(toolkitConnected());
        TThreadAud::setServerRoute(route);
        struct Restore {
            ~Restore() { TThreadAud::setServerRoute(true); }
        } restore;
        Rig r;
        Watchdog guard("one output on a fresh server");
        r.aud->setOutCfg(0, outOn(Default, 100)); // a fixed jitter buffer of two seconds
        r.aud->setOutLvl(0, 0.3);
        r.aud->setRun(0, true);
        const TAudChan& c = r.aud->chan(0);
        QVERIFY2(c.out, qPrintable(r.said.join('\n')));
        QCOMPARE(c.routed, route);
        QTRY_VERIFY_WITH_TIMEOUT(lastStream("sink-inputs") >= 0, 5000);
        const int streams = lastStream("sink-inputs");
        QTest::qWait(3000);
        const quint32 before = framesTaken(c);
        Feeder feed(&r.fifos);
        feed.channels = 1;
        feed.start();
        QTest::qWait(5000);
        feed.stop();
        const int sent = feed.sent;
        QTRY_VERIFY_WITH_TIMEOUT(c.jbuf->depth() == 0, 5000);
        QTest::qWait(200);
        QVERIFY2(framesTaken(c) - before >= quint32(sent),
                 qPrintable(QStringLiteral("%1 of %2 frames taken").arg(framesTaken(c) - before).arg(sent)));
        // Nothing closed or started again, but for a buffer grown by a lateness of ours, which a
        // machine as loaded as the whole suite makes it may cause.
        QVERIFY(lastStream("sink-inputs") - streams <= c.restarts + c.shrinks);
        for (const QString& line : r.said)
            QVERIFY2(line.contains(QStringLiteral("не успевает")), qPrintable(line));
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TstAudStall tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audstall.moc"
