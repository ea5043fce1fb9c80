#pragma once
// The audio engine's sound layer: every call of the sound system runs in the sound
// thread, never in the GUI thread. The toolkit's audio outputs and inputs are the
// platform's sound layer, and their calls wait on the sound server (ALSA's PulseAudio
// plugin in the calling thread; the toolkit's PulseAudio backend until a stream starts),
// while a window's work would starve the timers that feed them. So the devices live
// here, with their whole life (list, open, start, stop, restart, close), the server's
// questions and its watch, and the underrun and restart rules. The engine in the GUI
// thread hands over settings by posting to the sound thread, and the two meet only at
// the channels' jitter buffers (the outputs pull from them here) and the microphone's
// frame ring (filled here, emptied by the engine).
#include "terminal/engine/TAudFrames.h"
#include "terminal/engine/TAudInpDev.h"
#include "terminal/engine/TAudOutDev.h"
#include "terminal/engine/TAudServer.h"
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QTimer;
class TVocJBuf;

// The process's sound thread: started at its first use, ended when the application
// object goes (a thread held in a device call then is left behind).
namespace TAudSoundThread {
QThread* thread();
// Runs f in the sound thread, after what was posted before it.
void post(std::function<void()> f);
} // namespace TAudSoundThread

// The terminal's sound: 8000 Hz, mono, 16-bit signed little-endian PCM.
QAudioFormat audFormat();

// What the sound thread publishes of its devices, for the statistics and the tests.
struct TAudView {
    std::array<TAudOutView, 8> outs;
    TAudInpView inp;
    std::atomic<quint16> waiting{0}; // devices waiting for the server: bit ch the outputs, bit 8 the input
};

// The devices of one engine, in the sound thread. Built in the engine's thread and moved
// to the sound thread before any of it runs; deleted there.
class TAudSound : public QObject
{
    Q_OBJECT
public:
    static constexpr int Channels = 8;
    static constexpr quint16 InputBit = 1u << 8;

    TAudSound(const std::array<TVocJBuf*, Channels>& jbufs, TAudFrames* frames, TAudView* view);
    ~TAudSound() override;

    // The sound thread's, posted by the engine.
    void setOut(int ch, const QString& device);
    void setInp(const QString& device);
    void setOutStart(int bytes);
    void setOutCalm(int ms);
    void closeAll();

    // For the devices.
    // The first listed device of the mode whose name, cut to 64 characters, is the wanted one.
    static bool find(QAudio::Mode mode, const QString& wanted, QAudioDeviceInfo* found);
    // The name under which the PulseAudio server knows a device of the toolkit's PulseAudio
    // backend; empty for another backend.
    static QByteArray pulseName(const QAudioDeviceInfo& dev);
    // ALSA's devices that play and record through a sound server by ALSA's plugin.
    static bool viaServerDevice(const QAudioDeviceInfo& dev);
    // Why the toolkit did not start a device, where it tells it; empty where it does not.
    static QString why(const QAudioDeviceInfo& dev, QAudio::Error error, const QAudioFormat& fmt);
    const QAudioFormat& format() const { return fmt; }
    // The toolkit's device objects in being, of every engine (for the tests: a closed
    // device is deleted); counted by each device made.
    static int devicesAlive();
    static void counted(QObject* device);
    // A closed device is deleted from the event loop, never inside one of its own signals
    // nor inside its closer's caller. The toolkit's PulseAudio backend serves events while
    // it deletes a device: what is posted to the sound thread may run then, but never an
    // engine's end (see deleting), and a device is deleted once.
    void bury(QObject* device);
    static bool deleting();
    void log(const QString& text) { emit mes(text); }
    TAudWatch* watcher() const { return watch; }
    void watchServer();
    // Whether the device can be started without the backend waiting for ever (see the
    // source). name: the server's name for the device, empty for a device without one.
    TAudServer::Answer there(QAudio::Mode mode, const QByteArray& name, bool probe = false) const;
    void waitFor(quint16 bit, bool fresh);
    void serverDeviceGone() { serverGone.start(); }
    int outStart = TAudOutDev::StartBytes;
    int calmMs = TAudOutDev::CalmMs;
    int outBound() const { return qMax(TAudOutDev::MaxBytes, outStart); }
    void grown(); // an output's buffer grew: the calm rule runs
    void watched(); // a watched output opened: the check runs
    bool outLate(qint64 withinMs) const { return lateAt >= 0 && outClock.elapsed() - lateAt <= withinMs; }

signals:
    void mes(const QString);
    void inpOpen(bool on); // the microphone opened, or closed

private:
    void sweep();
    void relist();
    void serverLost();
    void checkDevices();
    void retryWaiting();
    void checkOuts();
    void outCalm();

    QAudioFormat fmt;
    std::array<std::unique_ptr<TAudOutDev>, Channels> outs;
    TAudInpDev* inp; // a child: it moves to the sound thread with its owner
    TAudView* view;
    TAudWatch* watch = nullptr; // the sound server watched since one of its devices opened
    bool goneQueued = false;    // an answer to the watch's notices is under way
    QTimer* calmTick;           // runs while some output is grown
    QTimer* outTick;            // runs while some watched output is open
    QTimer* recheck;            // asks again for the open devices after the server did not answer
    QTimer* waitTick;           // tries the waiting devices again
    QElapsedTimer outClock;
    qint64 outChecked = -1;   // when the watched outputs were last checked, by outClock; -1: not since it started
    qint64 lateAt = -1;       // when a check last came late: the sound thread was held up
    mutable QElapsedTimer silentAt; // when the server last left a question unanswered; invalid: it answered since
    QElapsedTimer serverGone; // since the last device of the server closed as gone; invalid: none since said
    quint16 waitMask = 0;
    QList<QObject*> graveyard; // closed devices not yet deleted
    bool sweepDue = false;
    bool ending = false; // being destroyed: its own end deletes what it closes
    bool relistDue = false;
    QElapsedTimer answered[Channels + 1]; // since the server answered while each device waited
    bool noServerSaid = false;   // the log has said that no server is there since one last answered
    bool toolkitLostSaid = false; // the log has said that the toolkit's backend lost the server
    friend class TAudOutDev;
    friend class TAudInpDev;
};
