#pragma once
// A PulseAudio server of the test's own (XDG_RUNTIME_DIR and PULSE_SERVER of its
// environment), which the test starts, stops, pauses and ends itself, and the audio engine
// on it with every output on one device and the microphone on another, as a record loaded
// opens them.
#include "common/Pactl.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TThreadAud.h"
#include <QAudioInput>
#include <QAudioOutput>
#include <QDeadlineTimer>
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

// The toolkit's own connection to the server is up (it connects again a few seconds
// after its server went away) and lists the devices.
inline bool toolkitConnected()
{
    TAudDevices::request(); // the sound thread loads the backend, which connects
    const QString mine = QStringLiteral("application.name = \"QtPulseAudio:%1\"").arg(::getpid());
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (pactl({QStringLiteral("list"), QStringLiteral("clients")}).contains(mine))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Each case starts on a running server to which the toolkit is connected.
inline bool serverReady()
{
    if (pactl({QStringLiteral("info")}).isEmpty() && !script("pa-start.sh"))
        return false;
    return toolkitConnected();
}

// A stopped server is let run again whatever the test's outcome.
struct Paused {
    pid_t pid;
    explicit Paused(pid_t p) : pid(p > 0 ? p : 0) // 0: nothing paused
    {
        if (pid > 0)
            ::kill(pid, SIGSTOP);
    }
    ~Paused() { resume(); }
    void resume()
    {
        if (pid > 0)
            ::kill(pid, SIGCONT);
        pid = 0;
    }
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

struct Rig {
    QStringList said; // outlives the engine
    TTermFifoSet fifos;
    std::unique_ptr<TThreadAud> aud{new TThreadAud(nullptr, &fifos)};
    Rig() { QObject::connect(aud.get(), &TThreadAud::mes, [this](const QString& m) { said << m; }); }
    void load(const QString& out, const QString& inp, int channels = TThreadAud::Channels)
    {
        for (int ch = 0; ch < channels; ++ch)
            aud->setOutCfg(quint8(ch), outOn(out));
        aud->setInpCfg(inpOn(inp));
    }
    int outputsOpen() const
    {
        int n = 0;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            n += aud->out(ch).open;
        return n;
    }
    bool micOpen() const { return aud->inp().open; }
    int lines(const QString& part) const
    {
        int n = 0;
        for (const QString& l : said)
            n += l.contains(part);
        return n;
    }
    bool playing() const
    {
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            if (!aud->out(ch).open || aud->out(ch).state != QAudio::ActiveState)
                return false;
        return aud->inp().streaming;
    }
    int devicesAlive() const { return TThreadAud::devicesAlive(); }
};

} // namespace pulserig
