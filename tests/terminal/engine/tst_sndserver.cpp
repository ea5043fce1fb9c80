// The sound server's devices under the audio engine, on a server of this test's own
// (XDG_RUNTIME_DIR and PULSE_SERVER of its environment: PulseAudio started by
// scripts/pa-start.sh, or a private PipeWire, see sound.cmake), which the test ends, kills,
// pauses and starts again itself. Eight outputs and the microphone on the server's layer:
// one device's list, restart or reopening starves none of the others; after any loss every
// device moves sound again soon after the server answers, by its name and on "default";
// a main loop held in a call is replaced; the lists follow the server; "default" follows
// the server's default; the exit never waits on a stopped server. Every step that could
// wait for ever is bounded by the clock or by a watchdog.
//
// KV_SND_AWAY chooses the rows of loss(): unset, the short losses; "10" or "60", the
// losses of that many seconds (each its own ctest entry, they are long). KV_SND_HELD=gone
// chooses heldLoop()'s row in which the engine goes while its loop is held. On PipeWire (seen
// from the server's own name) the rows are the subset that server supports.
#include "app/QuickExit.h"
#include "app/TConsoleQuiet.h"
#include "common/Watchdog.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TAudFrames.h"
#include "terminal/engine/sound/TSndServer.h"
#include "terminal/engine/sound/TSndStream.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
constexpr int Slots = TThreadAud::Slots; // eight outputs, then the microphone
constexpr int Mic = TThreadAud::Channels;
// What a loaded machine may add to the bound in which every device moves sound again.
constexpr int BackMs = 1000;
constexpr int SlackMs = 2000;

const QString Sink = QStringLiteral("vsink");
const QString Sink2 = QStringLiteral("vsink2");
const QString Monitor = QStringLiteral("vsink.monitor");
const QString Default = QStringLiteral("default");

const QString LostSaid = QStringLiteral("Звуковой сервер недоступен");
const QString BackSaid = QStringLiteral("Звуковой сервер снова доступен");
const QString StuckSaid = QStringLiteral("поток звукового сервера не отвечает");
const QString FoldedSaid = QStringLiteral("поток звукового сервера не отвечал ещё");
const QString StallBackSaid = QStringLiteral("соединение со звуковым сервером снова работает");
const QString ClosedSaid = QStringLiteral("поток звукового сервера на %1 закрыт");
const QString SilentSaid = QStringLiteral("Звуковой сервер не отвечает");
const QString SilentBackSaid = QStringLiteral("Звуковой сервер снова отвечает");
const QString DeadSaid = QStringLiteral("не двигался");

QString runtimeDir()
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
}

// A command's output, or a null string when it failed or outlived its bound. The event loop
// goes on meanwhile: the engine's messages come.
QString run(const QString& cmd, const QStringList& args, int ms = 15000)
{
    QProcess p;
    p.start(cmd, args);
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return out.isNull() ? QStringLiteral("") : out;
}

QString pactl(const QStringList& args)
{
    return run(QStringLiteral("pactl"), args, 10000);
}

bool answers()
{
    return !pactl({QStringLiteral("info")}).isNull();
}

bool pipeWire()
{
    static const bool pw = pactl({QStringLiteral("info")}).contains(QLatin1String("PipeWire"));
    return pw;
}

// The server (re)started in its folder; it answers when this returns true.
bool startServer()
{
    const QString script = pipeWire() ? QStringLiteral("pw-start.sh") : QStringLiteral("pa-start.sh");
    return !run(QStringLiteral(KV_SCRIPTS_DIR "/") + script, {runtimeDir()}, 40000).isNull() && answers();
}

// A pid of the server in its folder, while it is still that server's: its name, and its
// environment names the folder (pids come round quickly on these machines).
bool ours(pid_t pid, const QByteArray& name)
{
    if (pid <= 1)
        return false;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
        return false;
    QFile env(QStringLiteral("/proc/%1/environ").arg(pid));
    return env.open(QIODevice::ReadOnly) &&
           env.readAll().split('\0').contains("XDG_RUNTIME_DIR=" + QFile::encodeName(runtimeDir()));
}

// The processes that serve the sound: PulseAudio's daemon, or PipeWire and its PulseAudio server.
QList<pid_t> serverPids()
{
    QList<pid_t> pids;
    if (!pipeWire()) {
        QFile f(runtimeDir() + QStringLiteral("/pulse/pid"));
        const pid_t p = f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
        if (ours(p, "pulseaudio"))
            pids << p;
        return pids;
    }
    QFile f(runtimeDir() + QStringLiteral("/pids"));
    if (!f.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() == 2 && (w[0] == "pipewire" || w[0] == "pipewire-pulse") && ours(pid_t(w[1].toInt()), w[0]))
            pids << pid_t(w[1].toInt());
    }
    return pids;
}

// A stopped server is let run again whatever the test's outcome.
struct Paused {
    QList<pid_t> pids;
    Paused() = default;
    ~Paused() { resume(); }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;
    bool stop()
    {
        resume();
        for (pid_t p : serverPids())
            if (::kill(p, SIGSTOP) == 0)
                pids << p;
        return !pids.isEmpty();
    }
    void resume()
    {
        for (pid_t p : pids)
            ::kill(p, SIGCONT);
        pids.clear();
    }
};

enum class Loss { Exit, PaKill, Kill9, Stop };

// The server ended by `how`, and no longer answering.
bool endServer(Loss how)
{
    bool asked = false;
    // PipeWire's PulseAudio server refuses pactl exit: its daemons are ended instead.
    if (how == Loss::Exit && pipeWire()) {
        const QList<pid_t> pids = serverPids();
        for (pid_t p : pids)
            asked = ::kill(p, SIGTERM) == 0 || asked;
        asked = asked && QTest::qWaitFor([&] {
            for (pid_t p : pids)
                if (::kill(p, 0) == 0)
                    return false;
            return true;
        }, 10000);
    } else if (how == Loss::Exit) {
        asked = !pactl({QStringLiteral("exit")}).isNull();
    } else if (how == Loss::PaKill) {
        asked = !run(QStringLiteral("pulseaudio"), {QStringLiteral("-k")}).isNull();
    } else {
        const QList<pid_t> pids = serverPids();
        for (pid_t p : pids)
            asked = ::kill(p, SIGKILL) == 0 || asked;
        // Gone, not only silent: a start meanwhile would find the daemon still there.
        asked = asked && QTest::qWaitFor([&] {
            for (pid_t p : pids)
                if (::kill(p, 0) == 0)
                    return false;
            return true;
        }, 10000);
    }
    return asked && QTest::qWaitFor([] { return !answers(); }, 10000);
}

TAudOutCfg outOn(const QString& dev)
{
    TAudOutCfg c{};
    c.setDeviceName(dev);
    c.buffer = 3;
    return c;
}

TAudInpCfg inpOn(const QString& dev)
{
    TAudInpCfg c{};
    c.setDeviceName(dev);
    c.coding = 12;
    c.packet = 1;
    return c;
}

// The engine with its devices on the server: channels 1-3 on vsink (its monitor is
// recorded), 4-6 on vsink2, where nothing else plays, 7-8 on the server's "default".
struct Rig {
    QStringList said; // outlives the engine
    TTermFifoSet fifos;
    std::unique_ptr<TThreadAud> aud{new TThreadAud(nullptr, &fifos)};
    std::array<QString, Slots> names;

    Rig()
    {
        QObject::connect(aud.get(), &TThreadAud::mes, [this](const QString& m) { said << m; });
    }
    static QString layout(int ch) { return ch < 3 ? Sink : ch < 6 ? Sink2 : Default; }
    void set(int slot, const QString& dev)
    {
        names[size_t(slot)] = dev;
        if (slot == Mic)
            aud->setInpCfg(inpOn(dev));
        else
            aud->setOutCfg(quint8(slot), outOn(dev));
    }
    // The record's devices handed over (a record loaded).
    void load(const QString& inp)
    {
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            set(ch, layout(ch));
        set(Mic, inp);
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            aud->setRun(quint8(ch), true);
            aud->setOutLvl(quint8(ch), 0.3);
        }
    }
    qint64 bytes(int slot) const { return slot == Mic ? aud->inp().bytes : aud->out(slot).bytes; }
    bool open(int slot) const { return slot == Mic ? aud->inp().streaming : aud->out(slot).open; }
    int restarts(int slot) const { return slot == Mic ? 0 : aud->out(slot).restarts; }
    std::array<qint64, Slots> allBytes() const
    {
        std::array<qint64, Slots> b{};
        for (int s = 0; s < Slots; ++s)
            b[size_t(s)] = bytes(s);
        return b;
    }
    // The slots (mask) whose devices moved more than `least` bytes within ms.
    quint16 moving(int ms, qint64 least = 319) const
    {
        const auto before = allBytes();
        QTest::qWait(ms);
        quint16 m = 0;
        for (int s = 0; s < Slots; ++s)
            if (bytes(s) - before[size_t(s)] > least)
                m = quint16(m | (1u << s));
        return m;
    }
    int lines(const QString& part) const
    {
        int n = 0;
        for (const QString& l : said)
            n += l.contains(part);
        return n;
    }
    QString report() const
    {
        QStringList s;
        for (int slot = 0; slot < Slots; ++slot)
            s << QStringLiteral("%1 %2: open %3 route %4 bytes %5 restarts %6 underruns %7")
                     .arg(slot == Mic ? QStringLiteral("mic") : QString::number(slot + 1), names[size_t(slot)])
                     .arg(open(slot))
                     .arg(aud->route(slot))
                     .arg(bytes(slot))
                     .arg(restarts(slot))
                     .arg(slot == Mic ? 0 : aud->out(slot).underruns);
        return s.join('\n') + QStringLiteral("\nwaiting 0x%1; the log:\n").arg(aud->waiting(), 0, 16) + said.join('\n');
    }
    // Every device on the server's layer and moving sound, within ms.
    bool allMoving(int ms)
    {
        return QTest::qWaitFor([&] {
            for (int s = 0; s < Slots; ++s)
                if (aud->route(s) != 1 || !open(s))
                    return false;
            return moving(200) == 0x1FF;
        }, ms);
    }
    // Since the server answered (clock): how long until every device moved two frames more
    // than at the start of the wait; -1 when not within ms. A fresh null sink takes the
    // first 200 ms of a stream and then nothing for about 1.3 s: when every device was open
    // is told apart (opened).
    qint64 backAfter(const QElapsedTimer& clock, int ms, qint64* openedAll = nullptr)
    {
        const auto from = allBytes();
        std::array<qint64, Slots> at{}, opened{};
        at.fill(-1);
        opened.fill(-1);
        qint64 up = -1;
        const auto told = [&] {
            QStringList t;
            for (int s = 0; s < Slots; ++s)
                t << QStringLiteral("%1/%2").arg(opened[size_t(s)]).arg(at[size_t(s)]);
            qInfo().noquote() << QStringLiteral("the layer's server up at %1 ms; each device open/moving at (ms): %2")
                                     .arg(up)
                                     .arg(t.join(' '));
        };
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            bool all = true;
            if (up < 0 && TSndServer::instance()->up())
                up = clock.elapsed();
            for (int s = 0; s < Slots; ++s) {
                if (opened[size_t(s)] < 0 && open(s))
                    opened[size_t(s)] = clock.elapsed();
                if (at[size_t(s)] < 0 && open(s) && bytes(s) - from[size_t(s)] >= 640)
                    at[size_t(s)] = clock.elapsed();
                all = all && at[size_t(s)] >= 0;
            }
            if (openedAll && *openedAll < 0 && *std::min_element(opened.begin(), opened.end()) >= 0)
                *openedAll = *std::max_element(opened.begin(), opened.end());
            if (all) {
                told();
                return *std::max_element(at.begin(), at.end());
            }
            QTest::qWait(5);
        }
        told();
        return -1;
    }
};

// Our sink-inputs (by their channel in the stream's name) and the sinks they play on.
QMap<int, QString> sinkInputs()
{
    QMap<QString, QString> sinkNames; // index -> name
    for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}).split('\n')) {
        const QStringList w = line.split('\t');
        if (w.size() >= 2)
            sinkNames[w[0]] = w[1];
    }
    QMap<int, QString> on;
    const QString mine = QStringLiteral("application.process.id = \"%1\"").arg(::getpid());
    const QRegularExpression channel(QStringLiteral("media.name = \"KV-612: канал (\\d+)\""));
    for (const QString& block : pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).split(QStringLiteral("Sink Input #"))) {
        if (!block.contains(mine))
            continue;
        const QRegularExpressionMatch m = channel.match(block);
        const QRegularExpressionMatch s = QRegularExpression(QStringLiteral("\\n\\s*Sink: (\\d+)")).match(block);
        if (m.hasMatch() && s.hasMatch())
            on[m.captured(1).toInt()] = sinkNames.value(s.captured(1));
    }
    return on;
}
// The indexes of this process's sink-inputs and source-outputs on the server: a stream made
// again has a new one.
QStringList ourStreamIds()
{
    const QString mine = QStringLiteral("application.process.id = \"%1\"").arg(::getpid());
    QStringList ids;
    for (const char* what : {"sink-inputs", "source-outputs"}) {
        const QString out = pactl({QStringLiteral("list"), QString::fromLatin1(what)});
        const QString head = QString::fromLatin1(what) == QLatin1String("sink-inputs") ? QStringLiteral("Sink Input #")
                                                                                        : QStringLiteral("Source Output #");
        for (const QString& block : out.split(head, Qt::SkipEmptyParts))
            if (block.contains(mine))
                ids << head + block.section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    ids.sort();
    return ids;
}

// How many sink-inputs and source-outputs of this process's the server has.
int ourStreams(const char* what)
{
    const QString mine = QStringLiteral("application.process.id = \"%1\"").arg(::getpid());
    return pactl({QStringLiteral("list"), QString::fromLatin1(what)}).count(mine);
}

// The mode of this process's run (KV_SND_MODE): "late", the server started after the
// program; "dropin", the server named only in a drop-in of the client configuration.
QByteArray mode()
{
    return qgetenv("KV_SND_MODE");
}
} // namespace

class TstSndServer : public QObject
{
    Q_OBJECT
    QStringList measured; // the come-back times, told at the end
private slots:
    void initTestCase()
    {
        QVERIFY2(!runtimeDir().isEmpty(), "no XDG_RUNTIME_DIR for the test's own server");
        if (!pipeWire())
            QVERIFY2(startServer(), "no PulseAudio server for the test");
        QVERIFY2(answers(), "no sound server for the test");
        qInfo("on %s", pipeWire() ? "PipeWire" : "PulseAudio");
    }
    void cleanupTestCase()
    {
        for (const QString& m : measured)
            qInfo().noquote() << m;
        if (!pipeWire())
            run(QStringLiteral(KV_SCRIPTS_DIR "/pa-stop.sh"), {runtimeDir()});
    }
    // Each case starts on a server that answers, with the record's sinks there and vsink the default.
    void init()
    {
        if (!mode().isEmpty())
            return; // the case sets its own server up, before the layer's first use
        if (!answers() || pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}).count(QStringLiteral("vsink")) < 2)
            QVERIFY(startServer());
        QVERIFY(!pactl({QStringLiteral("set-default-sink"), Sink}).isNull());
        QVERIFY(QTest::qWaitFor([] { return TSndServer::instance()->up(); }, 10000));
    }

    void apart_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a list") << QStringLiteral("list");
        QTest::newRow("a restart") << QStringLiteral("restart");
        QTest::newRow("a close and an open") << QStringLiteral("reopen");
    }
    // One device (channel 1) listed, restarted or closed and opened again every 0.4 s for
    // six seconds: the other eight move sound in every window of 100 ms, and none of them is
    // made again or underruns for us.
    void apart()
    {
        QFETCH(QString, what);
        Watchdog dog("one device disturbed beside the others", 60000);
        Rig r;
        r.load(Monitor);
        QVERIFY2(r.allMoving(10000), qPrintable(r.report()));
        QTest::qWait(500); // past a fresh sink's catching up
        std::array<int, Slots> under{};
        for (int s = 0; s < Mic; ++s)
            under[size_t(s)] = r.aud->out(s).underruns;
        QElapsedTimer clock;
        clock.start();
        qint64 nextAt = 0, windowAt = 0;
        auto window = r.allBytes();
        int windows = 0, gaps = 0;
        QStringList gapsSeen;
        bool closed = false;
        while (clock.elapsed() < 6000) {
            if (clock.elapsed() >= nextAt) {
                nextAt += 400;
                if (what == QLatin1String("list")) {
                    TAudDevices::request();
                } else if (what == QLatin1String("restart")) {
                    r.set(0, Sink);
                } else {
                    r.set(0, closed ? Sink : QString());
                    closed = !closed;
                }
            }
            QTest::qWait(5);
            if (clock.elapsed() - windowAt < 100)
                continue;
            const auto now = r.allBytes();
            ++windows;
            for (int s = 1; s < Slots; ++s)
                if (now[size_t(s)] == window[size_t(s)]) {
                    ++gaps;
                    gapsSeen << QStringLiteral("slot %1 at %2 ms (a window of %3 ms)")
                                    .arg(s + 1)
                                    .arg(windowAt)
                                    .arg(clock.elapsed() - windowAt);
                }
            window = now;
            windowAt = clock.elapsed();
        }
        qInfo("%s: %d windows of 100 ms, %d without sound", qPrintable(what), windows, gaps);
        QVERIFY2(gaps == 0, qPrintable(gapsSeen.join('\n') + '\n' + r.report()));
        for (int s = 1; s < Slots; ++s) {
            QCOMPARE(r.restarts(s), 0);
            if (s < Mic)
                QVERIFY2(r.aud->out(s).underruns == under[size_t(s)], qPrintable(r.report()));
        }
        // The disturbed one plays too, once left alone.
        if (closed)
            r.set(0, Sink);
        QVERIFY2(r.allMoving(5000), qPrintable(r.report()));
    }

    void loss_data()
    {
        QTest::addColumn<int>("how");    // Loss
        QTest::addColumn<int>("awayMs"); // how long the server is away (or stopped)
        QTest::addColumn<QString>("inp"); // the microphone's device
        QTest::addColumn<int>("reload"); // the record loaded again: 0 no, 1 while away, 2 once back
        const QByteArray away = qgetenv("KV_SND_AWAY");
        const auto row = [](const char* name, Loss how, int ms, const QString& inp, int reload = 0) {
            QTest::newRow(name) << int(how) << ms << inp << reload;
        };
        if (pipeWire()) {
            if (away.isEmpty()) {
                row("exit, back at once", Loss::Exit, 0, Monitor);
                row("exit, back after 2 s", Loss::Exit, 2000, Default);
                row("stopped 0.5 s", Loss::Stop, 500, Monitor);
                row("stopped 2 s", Loss::Stop, 2000, Default);
                row("stopped 8 s", Loss::Stop, 8000, Monitor);
            }
            return;
        }
        if (away.isEmpty()) {
            row("exit, back at once", Loss::Exit, 0, Monitor);
            row("exit, back after 2 s", Loss::Exit, 2000, Default);
            row("pulseaudio -k, back after 2 s", Loss::PaKill, 2000, Monitor);
            row("kill -9, back at once", Loss::Kill9, 0, Default);
            row("kill -9, back after 2 s", Loss::Kill9, 2000, Monitor);
            row("stopped 0.5 s", Loss::Stop, 500, Monitor);
            row("stopped 2 s", Loss::Stop, 2000, Default);
            row("stopped 8 s", Loss::Stop, 8000, Monitor);
        } else if (away == "10") {
            row("exit, back after 10 s", Loss::Exit, 10000, Monitor);
            row("kill -9, back after 10 s", Loss::Kill9, 10000, Default);
            row("stopped 10 s", Loss::Stop, 10000, Monitor);
            row("exit for 10 s, the record loaded again meanwhile", Loss::Exit, 10000, Monitor, 1);
            row("exit for 10 s, the record loaded again once back", Loss::Exit, 10000, Default, 2);
        } else if (away == "60") {
            row("exit, back after 60 s", Loss::Exit, 60000, Monitor);
            row("kill -9 for 60 s, the record loaded again meanwhile", Loss::Kill9, 60000, Default, 1);
        }
    }
    // The server lost while every device moves sound: ended (pactl exit, pulseaudio -k),
    // killed or stopped, and back after a while. Once it answers again every device moves
    // sound within a second (and what a loaded machine adds); a server that ended made each
    // stream again once and said so, one that was only stopped made none again and said no
    // loss: a stop of a few seconds is said during it and its end once it answers, one of
    // half a second not at all; the outputs moved nothing while it was stopped.
    void loss()
    {
        QFETCH(int, how);
        QFETCH(int, awayMs);
        QFETCH(QString, inp);
        QFETCH(int, reload);
        const Loss kind = Loss(how);
        Watchdog dog("the engine while its server is away and back", awayMs + 120000);
        Rig r;
        r.load(inp);
        QVERIFY2(r.allMoving(10000), qPrintable(r.report()));
        QCOMPARE(r.lines(LostSaid), 0);
        std::array<int, Slots> restarts{};
        for (int s = 0; s < Slots; ++s)
            restarts[size_t(s)] = r.restarts(s);
        QElapsedTimer clock;
        Paused pause;
        const int saidBefore = r.said.size();
        if (kind == Loss::Stop) {
            QVERIFY(pause.stop());
            if (awayMs >= 1000) {
                // Once what the server had asked for is given, no output moves anything.
                QTest::qWait(300);
                const quint16 m = r.moving(awayMs - 500, 0);
                QVERIFY2((m & 0xFF) == 0, qPrintable(QStringLiteral("moving 0x%1\n").arg(m, 0, 16) + r.report()));
            } else {
                QTest::qWait(awayMs);
            }
            if (awayMs >= 2 * TSndServer::SilentMs + 1000)
                QVERIFY2(r.lines(SilentSaid) == 1 && r.lines(SilentBackSaid) == 0, qPrintable(r.report()));
            pause.resume();
            clock.start();
        } else {
            QVERIFY(endServer(kind));
            QVERIFY2(QTest::qWaitFor([&] { return r.lines(LostSaid) == 1 && r.aud->waiting() == 0x1FF; }, 5000),
                     qPrintable(r.report()));
            if (reload == 1) {
                r.load(inp);
                QVERIFY(r.aud->sync(5000)); // waits for the server: settled at once
            }
            QTest::qWait(qMax(0, awayMs - 300));
            QCOMPARE(r.aud->waiting(), quint16(0x1FF));
            QVERIFY(startServer());
            clock.start();
        }
        qint64 opened = -1;
        const qint64 back = r.backAfter(clock, BackMs + SlackMs + 10000, &opened);
        measured << QStringLiteral("%1 (%2): every device open %3 ms and moving %4 ms after the server answered")
                        .arg(QString::fromLatin1(QTest::currentDataTag()), pipeWire() ? "PipeWire" : "PulseAudio")
                        .arg(opened)
                        .arg(back);
        qInfo().noquote() << measured.last();
        QVERIFY2(back >= 0, qPrintable(r.report()));
        QVERIFY2(back <= BackMs + SlackMs, qPrintable(QString::number(back) + '\n' + r.report()));
        QTest::qWait(300); // what comes late finds nothing to say
        if (kind == Loss::Stop) {
            QVERIFY2(r.lines(LostSaid) == 0 && r.lines(BackSaid) == 0, qPrintable(r.report()));
            // Its end said where its start was; a stop shorter than the bound (with a ping's
            // pace on top) never said.
            QTRY_VERIFY2_WITH_TIMEOUT(r.lines(SilentSaid) == r.lines(SilentBackSaid), qPrintable(r.report()), 3000);
            if (awayMs >= 2 * TSndServer::SilentMs + 1000)
                QCOMPARE(r.lines(SilentBackSaid), 1);
            if (awayMs + TSndServer::PingMs < TSndServer::SilentMs)
                QCOMPARE(r.lines(SilentSaid), 0);
            for (int s = 0; s < Mic; ++s)
                QVERIFY2(r.restarts(s) == restarts[size_t(s)], qPrintable(r.report()));
        } else {
            QVERIFY2(r.lines(LostSaid) == 1 && r.lines(BackSaid) == 1, qPrintable(r.report()));
            // A record loaded again opens its devices afresh: nothing made again to count.
            if (reload == 0) {
                for (int s = 0; s < Mic; ++s)
                    QVERIFY2(r.restarts(s) == restarts[size_t(s)] + 1,
                             qPrintable(r.said.mid(saidBefore).join('\n') + QStringLiteral("\n") + r.report()));
                // The loss and the return, not a line for each device (an output that could
                // not keep up on a loaded machine aside).
                QStringList devices;
                for (const QString& l : r.said.mid(saidBefore))
                    if ((l.startsWith(QStringLiteral("Канал ")) || l.startsWith(QStringLiteral("Микрофон"))) &&
                        !l.contains(QStringLiteral("не успевает")))
                        devices << l;
                QVERIFY2(devices.isEmpty(), qPrintable(r.said.mid(saidBefore).join('\n')));
            }
        }
        if (reload == 2) {
            r.load(inp);
            QVERIFY2(r.allMoving(BackMs + SlackMs + 1000), qPrintable(r.report()));
        }
        QVERIFY2(r.lines(QStringLiteral("закрыт (")) == 0, qPrintable(r.report()));
    }

    // The main loop's thread held in a call (as libpulse stuck in a teardown holds it): the
    // guard says so once, leaves it behind and a fresh loop with a context of its own takes
    // over, on which every device moves sound again. The one left behind, back, touches
    // nothing of the fresh one's: the server has the fresh loop's streams alone, the lists
    // stay, nothing more is said of a loss; its thread is then ended and freed, and the
    // sound's return is said.
    void heldLoop_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("teardown"); // held inside a lost connection's teardown
        // The program's engine and its devices go while the loop left behind is still held:
        // a process of its own (KV_SND_HELD=gone), since a fault there ends the process.
        if (qgetenv("KV_SND_HELD") == "gone") {
            QTest::newRow("the engine gone before the loop returns") << false << false;
        } else {
            QTest::newRow("the engine plays on") << true << false;
            QTest::newRow("held in a lost connection's teardown") << true << true;
        }
    }
    void heldLoop()
    {
        QFETCH(bool, kept);
        QFETCH(bool, teardown);
        const int HoldMs = TSndServer::StuckMs + 2000;
        Watchdog dog("a main loop held", 90000);
        auto rig = std::make_unique<Rig>();
        Rig& r = *rig;
        r.load(Monitor);
        QVERIFY2(r.allMoving(10000), qPrintable(r.report()));
        TSndServer* srv = TSndServer::instance();
        const int contexts = srv->contexts();
        const int left = srv->leftBehind();
        const int freed = srv->freed();
        const int stalls = srv->stalls();
        QElapsedTimer clock;
        clock.start();
        if (teardown) {
            // The server killed and back at once: the loop's teardown of the lost connection
            // holds it, and the fresh loop finds the server there.
            srv->holdTeardown(HoldMs);
            QVERIFY(endServer(Loss::Kill9));
            clock.restart();
            QVERIFY(startServer());
        } else {
            srv->holdLoop(HoldMs);
        }
        QVERIFY2(QTest::qWaitFor([&] { return srv->stalls() == stalls + 1; }, TSndServer::StuckMs + 3000),
                 qPrintable(r.report()));
        const qint64 said = clock.elapsed();
        QCOMPARE(srv->leftBehind(), left + 1);
        if (!kept) {
            rig.reset();
            QTest::qWait(int(qMax<qint64>(0, HoldMs + 1000 - clock.elapsed())));
            QVERIFY(QTest::qWaitFor([&] { return srv->up(); }, 5000));
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return srv->contexts() > contexts; }, 5000));
        QElapsedTimer fresh;
        fresh.start();
        const qint64 back = r.backAfter(fresh, 10000);
        measured << QStringLiteral("held loop%1 (%2): said after %3 ms, every device moving %4 ms later")
                        .arg(teardown ? " in a teardown" : "", pipeWire() ? "PipeWire" : "PulseAudio")
                        .arg(said)
                        .arg(back);
        qInfo().noquote() << measured.last();
        QVERIFY2(back >= 0 && back <= BackMs + SlackMs + 1000, qPrintable(r.report()));
        const int lost = r.lines(LostSaid);
        // Past the hold's end: the loop left behind ends its own and is freed.
        QVERIFY2(QTest::qWaitFor([&] { return srv->freed() > freed; }, HoldMs + 5000), qPrintable(r.report()));
        QCOMPARE(srv->leftBehind(), left);
        QVERIFY2(r.allMoving(5000), qPrintable(r.report()));
        QVERIFY(srv->up());
        QVERIFY(srv->names(false).contains(Sink));
        QVERIFY(TAudDevices::names(QAudio::AudioOutput).contains(Sink));
        QTRY_COMPARE_WITH_TIMEOUT(ourStreams("sink-inputs"), TThreadAud::Channels, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ourStreams("source-outputs"), 1, 5000);
        QVERIFY2(r.moving(300) == 0x1FF, qPrintable(r.report()));
        QCOMPARE(srv->stalls(), stalls + 1);
        QCOMPARE(r.lines(LostSaid), lost);
        QVERIFY2(r.lines(StallBackSaid) >= 1, qPrintable(r.report()));
        // Said at once, or, coming soon after another, folded into a line of its own.
        QTRY_VERIFY2_WITH_TIMEOUT(r.lines(StuckSaid) + r.lines(FoldedSaid) == 1, qPrintable(r.report()),
                                  TSndServer::FoldMs + 1000);
    }

    // The guard late by as much as the loop (the process stopped and continued, or starved:
    // here the GUI thread and the loop held together) takes no stall for the loop's.
    void guardLate()
    {
        Watchdog dog("the guard late with the loop", 60000);
        Rig r;
        r.load(Monitor);
        QVERIFY2(r.allMoving(10000), qPrintable(r.report()));
        TSndServer* srv = TSndServer::instance();
        const int stalls = srv->stalls();
        const int contexts = srv->contexts();
        const int HoldMs = TSndServer::StuckMs + 1000;
        srv->holdLoop(HoldMs);
        QThread::msleep(HoldMs); // the GUI thread as stopped as the loop
        QTest::qWait(3 * TThreadAud::GuardMs);
        QCOMPARE(srv->stalls(), stalls);
        QCOMPARE(srv->contexts(), contexts);
        QCOMPARE(r.lines(StuckSaid), 0);
        QVERIFY2(r.allMoving(5000), qPrintable(r.report()));
    }

    // The program itself stopped for five seconds and continued (Ctrl+Z, a debugger, a
    // laptop's suspend), three times, its server running on: no stream is taken for dead
    // (the server keeps the same streams, nothing is said of them or of the server), and
    // every device moves again within three seconds.
    void programStopped()
    {
        Watchdog dog("the program stopped", 120000);
        Rig r;
        r.load(Monitor);
        QVERIFY2(r.allMoving(10000), qPrintable(r.report()));
        QTest::qWait(500); // past a fresh sink's catching up
        QTRY_COMPARE_WITH_TIMEOUT(ourStreamIds().size(), Slots, 5000);
        const QStringList ids = ourStreamIds();
        for (int round = 0; round < 3; ++round) {
            const int said = r.said.size();
            // A process of its own stops this one and lets it go on five seconds later.
            QVERIFY(QProcess::startDetached(QStringLiteral("sh"),
                                            {QStringLiteral("-c"),
                                             QStringLiteral("sleep 0.2; kill -STOP $0; sleep 5; kill -CONT $0"),
                                             QString::number(::getpid())}));
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0, gap = 0;
            while (gap < 4500 && clock.elapsed() < 20000) {
                QTest::qWait(5);
                gap = qMax(gap, clock.elapsed() - last);
                last = clock.elapsed();
            }
            QVERIFY2(gap >= 4500, "the process was not stopped");
            QElapsedTimer back;
            back.start();
            const qint64 moving = r.backAfter(back, 10000);
            measured << QStringLiteral("program stopped 5 s (%1): every device moving %2 ms after it went on")
                            .arg(pipeWire() ? "PipeWire" : "PulseAudio")
                            .arg(moving);
            QVERIFY2(moving >= 0 && moving <= 3000, qPrintable(QString::number(moving) + '\n' + r.report()));
            QTest::qWait(TSndServer::DeadMs + 500); // a watch that took them for dead has spoken by now
            QCOMPARE(ourStreamIds(), ids);
            const QStringList since = r.said.mid(said);
            QVERIFY2(since.filter(DeadSaid).isEmpty() && since.filter(SilentSaid).isEmpty() &&
                         since.filter(LostSaid).isEmpty() && since.filter(StuckSaid).isEmpty(),
                     qPrintable(r.report()));
        }
    }

    // The program started before its sound server (KV_SND_MODE=late, a process of its own):
    // its devices by name, "default", and a sink and a monitor whose names the record cut
    // to 64 characters, all handed over before the server answers; once it answers, every
    // one of them plays on the server.
    void lateServer()
    {
        if (mode() != "late")
            QSKIP("a process of its own: KV_SND_MODE=late");
        Watchdog dog("the server after the program", 90000);
        if (answers())
            QVERIFY(endServer(Loss::Exit));
        const QString longSink = QStringLiteral("usb_headset_with_a_name_longer_than_a_record_keeps_%1_analog_mono")
                                     .arg(QStringLiteral("x").repeated(3));
        QVERIFY(longSink.size() > 64);
        Rig r;
        r.load(Monitor);
        r.set(3, longSink.left(64));
        r.set(Mic, (longSink + QStringLiteral(".monitor")).left(64));
        QTest::qWait(3000);
        QVERIFY(r.aud->waiting() == 0x1FF);
        // A server not up yet is one line, not a device missing or to be replaced.
        QVERIFY2(r.lines(QStringLiteral("Звуковой сервер пока не отвечает")) == 1, qPrintable(r.report()));
        QVERIFY2(r.lines(QStringLiteral("отсутствует")) == 0 && r.lines(QStringLiteral("выберите другое")) == 0,
                 qPrintable(r.report()));
        QVERIFY(startServer());
        QElapsedTimer clock;
        clock.start();
        const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=") + longSink, QStringLiteral("format=s16le"),
                                      QStringLiteral("rate=8000"), QStringLiteral("channels=1")});
        QVERIFY(!module.isEmpty());
        const qint64 back = r.backAfter(clock, 15000);
        measured << QStringLiteral("started before the server (%1): every device moving %2 ms after it answered")
                        .arg(pipeWire() ? "PipeWire" : "PulseAudio")
                        .arg(back);
        QVERIFY2(back >= 0 && back <= 4000, qPrintable(QString::number(back) + '\n' + r.report()));
        QVERIFY2(r.lines(QStringLiteral("выберите другое")) == 0, qPrintable(r.report()));
        const QMap<int, QString> on = sinkInputs();
        QCOMPARE(on.value(4), longSink);
        QCOMPARE(on.value(1), Sink);
        QCOMPARE(ourStreams("source-outputs"), 1);
        pactl({QStringLiteral("unload-module"), module});
    }

    // The server named only in a drop-in of the user's client configuration
    // (KV_SND_MODE=dropin, a process of its own): no PULSE_SERVER, no socket in the runtime
    // folder; the program reaches it as every client does, and every device plays.
    void dropIn()
    {
        if (mode() != "dropin")
            QSKIP("a process of its own: KV_SND_MODE=dropin");
        Watchdog dog("a server named in a drop-in", 60000);
        QVERIFY(answers() || startServer());
        const QString socket = runtimeDir() + QStringLiteral("/pulse/native");
        QVERIFY(QFileInfo::exists(socket));
        QTemporaryDir conf;
        QVERIFY(conf.isValid());
        const QString file = conf.path() + QStringLiteral("/client.conf");
        QFile main(file);
        QVERIFY(main.open(QIODevice::WriteOnly));
        main.write("# the user's own\n");
        main.close();
        QVERIFY(QDir().mkpath(file + QStringLiteral(".d")));
        QFile drop(file + QStringLiteral(".d/50-server.conf"));
        QVERIFY(drop.open(QIODevice::WriteOnly));
        drop.write("default-server = unix:" + QFile::encodeName(socket) + "\n");
        drop.close();
        const QByteArray files = QFile::encodeName(conf.path() + QStringLiteral("/runtime"));
        struct Env {
            QByteArray rt = qgetenv("XDG_RUNTIME_DIR"), server = qgetenv("PULSE_SERVER");
            ~Env()
            {
                qputenv("XDG_RUNTIME_DIR", rt);
                qputenv("PULSE_SERVER", server);
                qunsetenv("PULSE_CLIENTCONFIG");
            }
        } restored;
        QVERIFY(QDir().mkpath(conf.path() + QStringLiteral("/runtime")));
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(file));
        qunsetenv("PULSE_SERVER");
        qputenv("XDG_RUNTIME_DIR", files); // no socket where the runtime folder says
        QVERIFY(answers()); // pactl reads the drop-in too
        Rig r;
        r.load(Monitor);
        QVERIFY2(r.allMoving(10000), qPrintable(r.report()));
        QCOMPARE(ourStreams("sink-inputs"), TThreadAud::Channels);
        QCOMPARE(ourStreams("source-outputs"), 1);
        QVERIFY(TSndServer::configured());
        // Nothing of the user's written.
        QCOMPARE(QDir(conf.path()).entryList(QDir::Files), QStringList{QStringLiteral("client.conf")});
        QCOMPARE(QDir(file + QStringLiteral(".d")).entryList(QDir::Files), QStringList{QStringLiteral("50-server.conf")});
        QVERIFY(QDir(QString::fromLocal8Bit(files)).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    }

    // SIGXCPU (the real-time limit reached, or sent from outside) twice: the program plays on.
    void realtimeLimit()
    {
        Watchdog dog("SIGXCPU", 30000);
        Rig r;
        r.load(Monitor);
        QVERIFY2(r.allMoving(10000), qPrintable(r.report()));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(::kill(::getpid(), SIGXCPU), 0);
            QTest::qWait(300);
        }
        QVERIFY2(r.allMoving(3000), qPrintable(r.report()));
    }

    // A sink that carries several of the program's streams suspended for a while and
    // resumed gives every one of them back, heard on its monitor by the microphone that
    // recorded through the suspension, within two seconds of the resume.
    void suspended_data()
    {
        QTest::addColumn<int>("streams");
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
        QTest::newRow("eight") << 8;
    }
    void suspended()
    {
        QFETCH(int, streams);
        Watchdog dog("a suspended sink", 60000);
        // A tone of its own on each output (a sine of 8000 / (8 + 2i) Hz): what the sink's
        // monitor hears of each is told apart.
        class Tone : public QIODevice
        {
        public:
            explicit Tone(int period) : period(period) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
            bool isSequential() const override { return true; }
            const int period;

        protected:
            qint64 readData(char* data, qint64 maxlen) override
            {
                auto* p = reinterpret_cast<qint16*>(data);
                for (qint64 i = 0; i < maxlen / 2; ++i, ++n)
                    p[i] = qint16(1500 * std::sin(2 * M_PI * double(n % period) / period));
                return maxlen & ~qint64(1);
            }
            qint64 writeData(const char*, qint64) override { return -1; }
            qint64 n = 0;
        };
        std::vector<std::unique_ptr<Tone>> tones;
        std::vector<std::unique_ptr<TSndStream>> outs;
        for (int i = 0; i < streams; ++i) {
            tones.push_back(std::make_unique<Tone>(8 + 2 * i));
            outs.push_back(std::make_unique<TSndStream>(i, tones.back().get(), nullptr));
            outs.back()->open(Sink);
        }
        TAudFrames heard;
        TSndStream mic(-1, nullptr, &heard);
        mic.open(Monitor);
        // 200 ms of what the monitor delivered, and the tones heard in them: a tone's
        // share of the window's energy at its frequency (Goertzel), against what it would
        // be alone at full level.
        const auto window = [&]() {
            std::vector<qint16> got;
            qint16 f[TAudFrames::Samples];
            QDeadlineTimer until(3000);
            while (got.size() < 1600 && !until.hasExpired()) {
                heard.woken();
                while (heard.take(f))
                    got.insert(got.end(), f, f + TAudFrames::Samples);
                QTest::qWait(10);
            }
            got.resize(1600);
            quint32 mask = 0;
            for (int i = 0; i < streams; ++i) {
                const double w = 2 * M_PI / (8 + 2 * i), k = 2 * std::cos(w);
                double s1 = 0, s2 = 0;
                for (qint16 v : got) {
                    const double s0 = v + k * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                const double mag = std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2);
                if (mag > 0.25 * 1500 * 1600 / 2)
                    mask |= 1u << i;
            }
            return mask;
        };
        const quint32 all = (1u << streams) - 1;
        QVERIFY2(QTest::qWaitFor([&] { return window() == all; }, 10000), "never heard before the suspension");
        QTest::qWait(1500); // what the server tells of the streams' making is past
        QVERIFY(!pactl({QStringLiteral("suspend-sink"), Sink, QStringLiteral("1")}).isNull());
        QTest::qWait(3000);
        QVERIFY(!pactl({QStringLiteral("suspend-sink"), Sink, QStringLiteral("0")}).isNull());
        QElapsedTimer clock;
        clock.start();
        quint32 last = 0;
        const bool back = QTest::qWaitFor([&] { return (last = window()) == all; }, 2000 + SlackMs);
        measured << QStringLiteral("suspended sink with %1 streams (%2): all heard again %3 ms after the resume")
                        .arg(streams)
                        .arg(pipeWire() ? "PipeWire" : "PulseAudio")
                        .arg(back ? clock.elapsed() : -1);
        qInfo().noquote() << measured.last();
        QVERIFY2(back, qPrintable(QStringLiteral("after the resume, heard 0x%1 of 0x%2").arg(last, 0, 16).arg(all, 0, 16)));
        // And from two and a half seconds after the resume on (past a making again of the
        // streams that the server's notices of the resume may still cause), in every window.
        QTest::qWait(int(qMax<qint64>(0, 2500 - clock.elapsed())));
        heard.clear();
        for (int w = 0; w < 5; ++w) {
            const quint32 m = window();
            QVERIFY2(m == all, qPrintable(QStringLiteral("window %1 past 2.5 s after the resume: heard 0x%2 of 0x%3")
                                               .arg(w)
                                               .arg(m, 0, 16)
                                               .arg(all, 0, 16)));
        }
    }

    // An output's source that gives fewer frames than asked at a time (the jitter buffer
    // stops where its ring runs empty, or a frame short of the request) is asked again:
    // every byte the stream moves is the source's, from its first request (three frames at
    // once) on, none silence of ours.
    void shortReadsPlayedWhole()
    {
        Watchdog dog("short reads", 30000);
        class OneFrame : public QIODevice
        {
        public:
            OneFrame() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
            bool isSequential() const override { return true; }
            std::atomic<qint64> given{0};

        protected:
            qint64 readData(char* data, qint64 maxlen) override
            {
                const qint64 n = qMin<qint64>(maxlen, 320);
                std::memset(data, 0x11, size_t(n));
                given += n;
                return n;
            }
            qint64 writeData(const char*, qint64) override { return -1; }
        } src;
        TSndStream out(0, &src, nullptr);
        out.open(Sink);
        QVERIFY(QTest::qWaitFor([&] { return out.info().bytes >= 16000; }, 10000));
        out.close();
        QVERIFY(QTest::qWaitFor([&] { return out.settled(); }, 5000));
        QCOMPARE(out.info().bytes, src.given.load());
    }

    // A request made while a list is being made is answered by a list begun after it; the
    // names are the server's ("default" first, its order) and then ALSA's. A sink loaded
    // on the server is listed without a request, and a device of its name that waits opens
    // by itself; unloaded, it is gone and the device waits (said), loaded again it opens again.
    void lists()
    {
        Watchdog dog("the lists", 90000);
        Rig r;
        QVERIFY(QTest::qWaitFor([] { return TAudDevices::known(); }, 10000));
        // The engine's own request answered first: no list under way.
        int seen = -1;
        QVERIFY(QTest::qWaitFor([&] {
            const int now = TAudDevices::enumerations();
            const bool still = now == seen;
            seen = now;
            // Both directions of a list are asked for one after the other: an odd count is a
            // list under way, whatever its pace on a loaded machine.
            return still && now % 2 == 0 && QTest::qWaitFor([] { return false; }, 300) == false &&
                   TAudDevices::enumerations() == now;
        }, 10000));
        QSignalSpy listed(TAudDevices::instance(), &TAudDevices::listed);
        const int e0 = TAudDevices::enumerations();
        TAudDevices::request();
        // The second request while the first list is under way (it has asked once).
        QDeadlineTimer deadline(10000);
        while (TAudDevices::enumerations() == e0 && !deadline.hasExpired())
            QThread::usleep(200);
        QVERIFY(TAudDevices::enumerations() > e0);
        TAudDevices::request();
        // ALSA's lists come through the toolkit, whose PulseAudio plugin (loaded with it, its
        // list not used) may still be connecting again after the rows' losses of the server.
        QVERIFY2(QTest::qWaitFor([&] { return TAudDevices::enumerations() >= e0 + 4 && listed.count() >= 1; }, 30000),
                 qPrintable(QStringLiteral("%1 lists of one direction, %2 published")
                                .arg(TAudDevices::enumerations() - e0)
                                .arg(listed.count())));
        const QStringList outs = TAudDevices::names(QAudio::AudioOutput);
        const QStringList inps = TAudDevices::names(QAudio::AudioInput);
        QVERIFY2(outs.value(0) == Default && inps.value(0) == Default, qPrintable(outs.join(' ') + " / " + inps.join(' ')));
        const QStringList sinks = TSndServer::instance()->names(false);
        QVERIFY2(sinks.indexOf(Sink) >= 0 && sinks.indexOf(Sink) < sinks.indexOf(Sink2), qPrintable(sinks.join(' ')));
        QCOMPARE(outs.mid(1, sinks.size()), sinks);
        QVERIFY2(inps.contains(Monitor) && inps.indexOf(Monitor) <= TSndServer::instance()->names(true).size(),
                 qPrintable(inps.join(' ')));
        QVERIFY2(outs.size() > sinks.size() + 1, "no ALSA device after the server's");

        const QString sink3 = QStringLiteral("vsink3");
        r.set(4, sink3);
        QVERIFY(r.aud->sync(5000));
        QVERIFY(!r.open(4) && (r.aud->waiting() & 0x10));
        const QStringList load = {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=") + sink3, QStringLiteral("format=s16le"),
                                  QStringLiteral("rate=8000"), QStringLiteral("channels=1")};
        for (int round = 0; round < 2; ++round) {
            const QString module = pactl(load);
            QVERIFY(!module.isEmpty());
            QVERIFY2(QTest::qWaitFor([&] { return TAudDevices::names(QAudio::AudioOutput).contains(sink3); }, 5000),
                     qPrintable(TAudDevices::names(QAudio::AudioOutput).join(' ')));
            QVERIFY2(QTest::qWaitFor([&] { return r.open(4) && r.moving(200) & 0x10; }, 5000), qPrintable(r.report()));
            QVERIFY(!pactl({QStringLiteral("unload-module"), module}).isNull());
            QVERIFY2(QTest::qWaitFor([&] { return !TAudDevices::names(QAudio::AudioOutput).contains(sink3); }, 5000),
                     qPrintable(TAudDevices::names(QAudio::AudioOutput).join(' ')));
            QVERIFY2(QTest::qWaitFor([&] { return !r.open(4) && r.lines(ClosedSaid.arg(sink3)) == round + 1; }, 5000),
                     qPrintable(r.report()));
        }
    }

    // A device on "default" follows the server's default sink; one by name stays on its own.
    void followsDefault()
    {
        Watchdog dog("the default followed", 60000);
        Rig r;
        r.set(0, Default);
        r.set(1, Sink);
        // Both move first: a fresh null sink holds a new stream's first fill for up to two
        // seconds, and a stream moved meanwhile carries that with it.
        QVERIFY2(QTest::qWaitFor([&] { return r.open(0) && r.open(1) && (r.moving(200) & 3) == 3; }, 10000),
                 qPrintable(r.report()));
        QTRY_COMPARE_WITH_TIMEOUT(sinkInputs().value(1), Sink, 5000);
        QCOMPARE(sinkInputs().value(2), Sink);
        for (const QString& to : {Sink2, Sink}) {
            QVERIFY(!pactl({QStringLiteral("set-default-sink"), to}).isNull());
            QTRY_COMPARE_WITH_TIMEOUT(sinkInputs().value(1), to, 5000);
            QCOMPARE(sinkInputs().value(2), Sink);
            QVERIFY2(QTest::qWaitFor([&] { return r.moving(200) & 1; }, 5000), qPrintable(r.report()));
            QCOMPARE(r.restarts(0), 0);
        }
    }

    // Devices opened and let go of at once, again and again (a new record, closed, loaded
    // again, the window gone), many while the server is still making their streams: none of
    // them stays on the server.
    void lettingGoLeavesNothing()
    {
        Watchdog dog("devices let go of while they open", 60000);
        for (int round = 0; round < 5; ++round) {
            Rig r;
            r.load(Default);
            for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                r.set(ch, QString());
            r.load(Default);
            if (round % 2)
                QTest::qWait(round * 3); // some of them up by now
        }
        QTRY_VERIFY2_WITH_TIMEOUT(sinkInputs().isEmpty(), qPrintable(QStringList(sinkInputs().values()).join(',')),
                                  5000);
    }

    void exits_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("server stopped, devices playing") << QStringLiteral("playing");
        QTest::newRow("server stopped before the record") << QStringLiteral("waiting");
        QTest::newRow("server gone") << QStringLiteral("gone");
    }
    // The exit as the main window does it (the devices let go of, then waited for) and the
    // engine's destruction: at most two seconds each whatever the server does.
    void exits()
    {
        QFETCH(QString, state);
        Watchdog dog("the exit", 60000);
        auto r = std::make_unique<Rig>();
        Paused pause;
        if (state == QLatin1String("waiting")) {
            QVERIFY(pause.stop());
            r->load(Monitor);
            QTest::qWait(500); // the streams asked of a server that does not answer
            QVERIFY(r->aud->waiting() == 0x1FF);
        } else {
            r->load(Monitor);
            QVERIFY2(r->allMoving(10000), qPrintable(r->report()));
            if (state == QLatin1String("gone"))
                QVERIFY(endServer(Loss::Exit));
            else
                QVERIFY(pause.stop());
            QTest::qWait(300);
        }
        QElapsedTimer took;
        took.start();
        r->aud->quitSound();
        const bool quit = r->aud->soundQuit(2000);
        const qint64 quitMs = took.elapsed();
        took.restart();
        r.reset();
        const qint64 destroyMs = took.elapsed();
        qInfo("let go %s in %lld ms, destroyed in %lld ms", quit ? "all" : "not all", quitMs, destroyMs);
        QVERIFY(quit);
        QVERIFY2(quitMs <= 2000, qPrintable(QString::number(quitMs)));
        QVERIFY2(destroyMs <= 2000, qPrintable(QString::number(destroyMs)));
    }
};

// The sound plugins' own teardown at process exit is skipped, as the program does (see
// app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TConsoleQuiet::install(&app);
        TstSndServer tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_sndserver.moc"
