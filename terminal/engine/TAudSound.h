#pragma once
// The audio engine's sound layer: every call of the sound system runs in a sound thread,
// never in the GUI thread, and each device (each channel's output, the microphone) has a
// thread of its own. The toolkit's audio outputs and inputs are the platform's sound
// layer, and their calls wait on the sound server (ALSA's PulseAudio plugin in the calling
// thread; the toolkit's PulseAudio backend until a stream starts), or never return (ALSA's
// plugin tearing down a lost connection); a window's work would starve the timers that
// feed them, and one device's opening, closing or listing would starve the others. So one
// TAudSound serves one device, in its thread, with its whole life (open, start, stop,
// restart, close), the server's questions and its watch, and the underrun and restart
// rules; the lists are made in the lists thread, which feeds no device (TAudDevices). The
// engine in the GUI thread hands over settings by posting to the device's thread, and the
// two meet only at the channels' jitter buffers (the outputs pull from them there) and
// the microphone's frame ring (filled there, emptied by the engine).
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

// The process's lists thread: started at its first use, ended when the application
// object goes (a thread held in a call then is left behind). It makes the device lists
// and asks the sound server the engine's questions; it feeds no device.
namespace TAudSoundThread {
QThread* thread();
// Runs f in the lists thread, after what was posted before it.
void post(std::function<void()> f);
} // namespace TAudSoundThread

// The terminal's sound: 8000 Hz, mono, 16-bit signed little-endian PCM.
QAudioFormat audFormat();

// What a device's thread publishes of its device, for the statistics and the tests.
// One TAudSound's own: the engine reads the slot of the device it serves.
struct TAudView {
    std::array<TAudOutView, 8> outs;
    TAudInpView inp;
    std::atomic<quint16> waiting{0}; // devices waiting for the server: bit ch the outputs, bit 8 the input
    // When its thread last turned its event loop, by TAudSound::clockMs (every BeatMs):
    // one that has not for long is held in a call.
    std::atomic<qint64> beat{-1};
};

// One device of an engine (the output of one channel, or the microphone), in the device's
// own thread. Built in the engine's thread and moved to its thread before any of it runs;
// deleted there. Its arrays hold a slot for every device, and only the one it serves is
// ever given a device name.
class TAudSound : public QObject
{
    Q_OBJECT
public:
    static constexpr int Channels = 8;
    static constexpr quint16 InputBit = 1u << 8;
    static constexpr int BeatMs = 200;
    // A process-wide monotonic clock, in milliseconds.
    static qint64 clockMs();
    // A stream of ours started on a sink (by the server's name for it) makes the server
    // set the sink's timing anew; the other streams on it may run dry meanwhile, by the
    // server: an output asks whether one was started beside it within ms.
    static void outputOpened(const QByteArray& sink);
    static bool openedBeside(const QByteArray& sink, int ms);
    // The server went away within ms: one started again may not have all its devices yet
    // (its modules still loading), and a device it says it lacks waits for it.
    static bool lostWithin(int ms);
    static constexpr int RestartMs = 10000;

    TAudSound(const std::array<TVocJBuf*, Channels>& jbufs, TAudFrames* frames, TAudView* view);
    ~TAudSound() override;

    // The device's thread's, posted by the engine.
    void setOut(int ch, const QString& device);
    void setInp(const QString& device);
    void takeOver(int slot, const QString& device); // slot: the channel, or Channels for the input
    void setOutStart(int bytes);
    void setOutCalm(int ms);
    void closeAll();
    // Given up by the engine while held in a call: what it does when the call returns no
    // longer reaches the engine's shared buffers (the microphone's frames).
    void retire() { retiredFlag = true; }
    void beat() { view->beat = clockMs(); } // its thread turns: it is not held
    bool retired() const { return retiredFlag; }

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
    // it deletes a device: what is posted to its thread may run then, but never an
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
    void watched(); // an output opened: the checks run
    bool outLate(qint64 withinMs) const { return lateAt >= 0 && outClock.elapsed() - lateAt <= withinMs; }

signals:
    void mes(const QString);
    void inpOpen(bool on); // the microphone opened, or closed
    void outFound(int ch); // a setting handed over found a device of its name: it opens now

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
    TAudInpDev* inp; // a child: it moves to the device's thread with its owner
    TAudView* view;
    TAudWatch* watch = nullptr; // the sound server watched since one of its devices opened
    static constexpr int RewatchMs = 500; // a watch the server refused is made anew after this
    bool goneQueued = false;    // an answer to the watch's notices is under way
    QTimer* calmTick;           // runs while some output is grown
    QTimer* outTick;            // runs while some output is open
    QTimer* recheck;            // asks again for the open devices after the server did not answer
    QTimer* waitTick;           // tries the waiting devices again
    QTimer* beatTick;           // tells the engine that the thread is not held
    std::atomic<bool> retiredFlag{false};
    QElapsedTimer outClock;
    qint64 outChecked = -1;   // when the watched outputs were last checked, by outClock; -1: not since it started
    qint64 lateAt = -1;       // when a check last came late: the thread was held up
    mutable QElapsedTimer silentAt; // when the server last left a question unanswered; invalid: it answered since
    QElapsedTimer serverGone; // since the last device of the server closed as gone; invalid: none since said
    quint16 waitMask = 0;
    QList<QObject*> graveyard; // closed devices not yet deleted
    bool sweepDue = false;
    bool ending = false; // being destroyed: its own end deletes what it closes
    bool relistDue = false;
    QElapsedTimer answered[Channels + 1]; // since the server answered while each device waited
    friend class TAudOutDev;
    friend class TAudInpDev;
};
