#pragma once
// A PulseAudio server of the test's own (XDG_RUNTIME_DIR and PULSE_SERVER of its
// environment), which the test starts, stops, pauses and ends itself, and the audio engine
// on it with every output on one device and the microphone on another, as a record loaded
// opens them. The engine's devices live in the sound thread: what it does with a setting
// is seen through its snapshots and its log, after a sync or a wait.
#include "common/Pactl.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TThreadAud.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace pulserig {

inline QString runtimeDir()
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
}

inline bool script(const char* name)
{
    QProcess p;
    p.start(QStringLiteral(KV_SCRIPTS_DIR "/") + QLatin1String(name), {runtimeDir()});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline pid_t serverPid()
{
    QFile f(runtimeDir() + QStringLiteral("/pulse/pid"));
    return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
}

// pactl run while the event loop goes on (the engine's messages come meanwhile).
inline bool pactlAsync(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    const bool done = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000);
    if (!done) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The server ended: pulseaudio -k, then until it no longer answers.
inline bool killServer()
{
    QProcess p;
    p.start(QStringLiteral("pulseaudio"), {QStringLiteral("-k")});
    if (!p.waitForFinished(10000))
        return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (pactl({QStringLiteral("info")}).isEmpty())
            return true;
        QThread::msleep(20);
    }
    return false;
}

// The toolkit's own connection to the server is up (it connects again once, three seconds
// after its server went away) and lists the devices.
inline bool toolkitConnected(int ms = 20000)
{
    TAudDevices::request(); // the sound thread loads the backend, which connects
    const QString mine = QStringLiteral("application.name = \"QtPulseAudio:%1\"").arg(::getpid());
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (pactl({QStringLiteral("list"), QStringLiteral("clients")}).contains(mine))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Each case starts on a running server to which the toolkit is connected, with no sink
// suspended.
inline bool serverReady()
{
    if (pactl({QStringLiteral("info")}).isEmpty() && !script("pa-start.sh"))
        return false;
    for (const char* sink : {"vsink", "vsink2"})
        pactl({QStringLiteral("suspend-sink"), QLatin1String(sink), QStringLiteral("0")});
    return toolkitConnected();
}

// A stopped server is let run again whatever the test's outcome.
struct Paused {
    pid_t pid;
    explicit Paused(pid_t p) : pid(0) { stop(p); } // 0: nothing paused
    ~Paused() { resume(); }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;
    void stop(pid_t p)
    {
        resume();
        if (p > 0 && ::kill(p, SIGSTOP) == 0)
            pid = p;
    }
    void resume()
    {
        if (pid > 0)
            ::kill(pid, SIGCONT);
        pid = 0;
    }
};

// A sink suspended by hand is woken whatever the test's outcome.
struct Suspended {
    QString sink;
    explicit Suspended(const QString& s) : sink(s)
    {
        if (!sink.isEmpty() && !pactlAsync({QStringLiteral("suspend-sink"), sink, QStringLiteral("1")}))
            sink.clear();
    }
    ~Suspended() { wake(); }
    Suspended(const Suspended&) = delete;
    Suspended& operator=(const Suspended&) = delete;
    bool on() const { return !sink.isEmpty(); }
    void wake()
    {
        if (!sink.isEmpty())
            pactlAsync({QStringLiteral("suspend-sink"), sink, QStringLiteral("0")});
        sink.clear();
    }
};

// The longest turn of the event loop, as a precise timer of 5 ms sees it.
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
        tick.start(5);
    }
    qint64 longest() const { return qMax(worst, clock.elapsed() - last); }

private:
    QTimer tick;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
};

inline TAudOutCfg outOn(const QString& dev, quint16 buffer = 3)
{
    TAudOutCfg c{};
    c.setDeviceName(dev);
    c.buffer = buffer;
    return c;
}

inline TAudInpCfg inpOn(const QString& dev)
{
    TAudInpCfg c{};
    c.setDeviceName(dev);
    c.coding = 12;
    c.packet = 1;
    return c;
}

inline QString openedLine(int ch, const QString& dev)
{
    return ch < 0 ? QStringLiteral("Устройство ввода %1 открыто").arg(dev)
                  : QStringLiteral("Канал %1: устройство вывода %2 открыто").arg(ch + 1).arg(dev);
}

inline QString goneLine(int ch, const QString& dev)
{
    return ch < 0 ? QStringLiteral("Устройство ввода %1 отключено, микрофон закрыт").arg(dev)
                  : QStringLiteral("Канал %1: устройство вывода %2 отключено, звуковой выход закрыт").arg(ch + 1).arg(dev);
}

struct Rig {
    QStringList said; // outlives the engine
    TTermFifoSet fifos;
    std::unique_ptr<TThreadAud> aud{new TThreadAud(nullptr, &fifos)};
    QString outs[TThreadAud::Channels];
    QString inpName;
    Rig()
    {
        QObject::connect(aud.get(), &TThreadAud::mes, [this](const QString& m) { said << m; });
    }
    // Handed over, not waited for.
    void post(const QString& out, const QString& inp, int channels = TThreadAud::Channels)
    {
        for (int ch = 0; ch < channels; ++ch) {
            aud->setOutCfg(quint8(ch), outOn(out));
            outs[ch] = out;
        }
        aud->setInpCfg(inpOn(inp));
        inpName = inp;
    }
    // Handed over and done by the sound thread.
    bool load(const QString& out, const QString& inp, int channels = TThreadAud::Channels)
    {
        post(out, inp, channels);
        return aud->sync(20000);
    }
    void play()
    {
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            aud->setRun(quint8(ch), true);
            aud->setOutLvl(quint8(ch), 0.3);
        }
    }
    int outputsOpen() const
    {
        int n = 0;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            n += aud->out(ch).open;
        return n;
    }
    bool micOpen() const { return aud->inp().open; }
    // The devices whose threads are held in a call: bit ch the outputs, bit 8 the input.
    quint16 heldDevices() const
    {
        quint16 h = aud->inp().held ? 0x100 : 0;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            if (aud->out(ch).held)
                h = quint16(h | (1u << ch));
        return h;
    }
    int lines(const QString& part) const
    {
        int n = 0;
        for (const QString& l : said)
            n += l.contains(part);
        return n;
    }
    QString log() const { return said.join('\n'); }
    // What the log said but an output grown for a lateness of a loaded machine, which may
    // come at any moment and is said to be so.
    int events() const { return said.size() - lines(QStringLiteral("звуковой выход не успевает")); }
    // Every output open and playing (of the first `channels`), the microphone streaming.
    bool playing(int channels = TThreadAud::Channels) const
    {
        for (int ch = 0; ch < channels; ++ch)
            if (!aud->out(ch).open || aud->out(ch).state != QAudio::ActiveState)
                return false;
        return aud->inp().streaming;
    }
    // Each device's state, for a failure's message.
    QString states() const
    {
        QStringList s;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            const TAudOutInfo o = aud->out(ch);
            s << QStringLiteral("%1:%2").arg(ch + 1).arg(o.open ? int(o.state) : -1);
        }
        s << QStringLiteral("mic:%1%2").arg(int(aud->inp().open)).arg(int(aud->inp().streaming));
        return s.join(' ') + QStringLiteral(" (state: 0 active, 1 suspended, 2 stopped, 3 idle; -1 closed)");
    }
    // The devices' states and the log, for a case that failed.
    QString report() const { return states() + QLatin1Char('\n') + log(); }
    // The frames each output took from its jitter buffer.
    std::array<quint32, TThreadAud::Channels> taken() const
    {
        std::array<quint32, TThreadAud::Channels> t{};
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            t[size_t(ch)] = aud->report(ch).decoded;
        return t;
    }
    int devicesAlive() const { return TThreadAud::devicesAlive(); }
    // Over one second, the first output (with openOnly, the first open one) that took fewer
    // than `frames` frames, and how many it took; -1 when every one took them.
    int slowInASecond(quint32 frames, bool openOnly, quint32* took = nullptr) const
    {
        const auto before = taken();
        QTest::qWait(1000);
        const auto after = taken();
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            const quint32 n = after[size_t(ch)] - before[size_t(ch)];
            if ((!openOnly || aud->out(ch).open) && n < frames) {
                if (took)
                    *took = n;
                return ch;
            }
        }
        return -1;
    }
};

} // namespace pulserig
