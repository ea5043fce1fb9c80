#pragma once
// The terminal's audio engine. For each of the eight IP channels it decodes the received
// audio packets (ring 9+ch) into the channel's jitter buffer, from which the channel's
// sound-card output pulls; it takes the microphone's 20-ms frames, copies them to the
// microphone monitor (ring 0), feeds the voice switch and codes packets for the network
// engine (ring 17). Derived from QThread for its place among the engines, but never
// started: its slots, decoders, jitter buffers, voice switch and encoder run in the GUI
// thread. The sound devices themselves live in threads of their own, one a device
// (TAudSound): the engine hands their settings over without waiting (a device held in a
// call takes only the newest when it returns), and no call of the engine waits on them.
// A device held in a call that does not return is given up once the sound server answers
// again, and opens anew on a fresh object in a fresh thread.
#include "config/TAudCfg.h"
#include "config/TTermFifoSet.h"
#include "config/TTermNetCfg.h"
#include "terminal/engine/TAudInpDev.h"
#include "terminal/engine/TAudOutDev.h"
#include "terminal/engine/TNetClock.h"
#include "terminal/engine/TVocDec.h"
#include "terminal/engine/TVocEnc.h"
#include "terminal/engine/TVocGen.h"
#include "terminal/engine/TVocJBuf.h"
#include "terminal/engine/TVocVox.h"
#include <QAudio>
#include <QAudioFormat>
#include <QThread>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QSemaphore;
class QTimer;
class QSignalMapper;
class QSocketNotifier;
class TAudSound;
struct TAudCore;

// One channel's loudspeaker side, as the engine keeps it.
struct TAudChan {
    quint8 num = 0;
    TAudOutCfg cfg{};
    TAudRep rep{}; // counted into by the jitter buffer: read it through TThreadAud::report
    qint32 prevTransit = 0;
    quint32 jitMean = 0; // eight times the smoothed |transit difference|
    qint32 jitDev = 0;   // four times its smoothed deviation
    std::unique_ptr<TVocDec> dec;
    std::unique_ptr<TVocJBuf> jbuf;
    std::unique_ptr<TVocGen> gen;
};

// The microphone side.
struct TAudMic {
    TAudInpCfg cfg{};
    std::unique_ptr<TVocVox> vox;
    std::unique_ptr<TVocEnc> enc;
    qint16 frame[AudFrameSamples] = {};
};

// What the devices' threads last published of a channel's output and of the microphone.
struct TAudOutInfo {
    bool open = false;
    QAudio::State state = QAudio::StoppedState;
    int bufferSize = 0; // the device's
    int outBytes = 0;   // the channel's, grown by underruns
    int underruns = 0;
    int restarts = 0;
    int shrinks = 0;
    bool watched = false;   // a backend without underrun reports of its own (ALSA's)
    bool viaServer = false; // ALSA's device that plays through the sound server
    bool held = false;      // its thread is held in a call: what is published may be stale
};
struct TAudInpInfo {
    bool open = false;
    bool streaming = false;
    bool held = false;
};

class TThreadAud : public QThread
{
    Q_OBJECT
public:
    static constexpr int Channels = 8;
    static constexpr int Slots = Channels + 1; // the outputs, then the microphone
    // A device's thread that has not turned its loop for this long is held in a call; one
    // held for SwapMs is given up as soon as the sound server answers.
    static constexpr int HeldMs = 1000;
    static constexpr int SwapMs = 2000;

    TThreadAud(QObject* parent, TTermFifoSet* fifos);
    ~TThreadAud() override;

    const TAudChan& chan(int ch) const;
    const TAudMic& mic() const;
    TAudRep report(int ch) const;
    TAudOutInfo out(int ch) const;
    TAudInpInfo inp() const;
    quint16 running() const { return runMask; }
    quint16 pressed() const { return pttMask; }
    static QAudioFormat format();
    // The clock of the packets' time stamps and of the jitter; nullptr: the system clock.
    void setClock(const TNetClock* c) { clock = c; }

    static constexpr int OutStartBytes = TAudOutDev::StartBytes;
    static constexpr int OutMaxBytes = TAudOutDev::MaxBytes;
    static constexpr int OutStartUpMs = TAudOutDev::StartUpMs;
    static constexpr int OutCalmMs = TAudOutDev::CalmMs;
    static constexpr int InpSilentMs = TAudInpDev::SilentMs;
    // Devices that could not open because the server did not answer or was not there
    // are tried again this often, until they open or their settings change.
    static constexpr int WaitRetryMs = 1000;
    // The least buffer the outputs opened from now on ask for; 0 leaves the device's own
    // default (the benchmark compares the two).
    void setOutStart(int bytes);
    void setOutCalm(int ms);
    // While held, the settings handed over are taken but no device is opened; the hold's
    // end opens those devices, the outputs in channel order and then the input. The main
    // window holds them until it has shown itself.
    void holdDevices(bool on);
    bool devicesHeld() const { return held; }
    quint16 waiting() const; // bit ch: channel ch's output; bit 8: the input
    // The toolkit's device objects in being, of every engine (a closed device is deleted).
    static int devicesAlive();

    // For the tests: waits (at most ms) until every device's thread and the lists thread
    // have done what was handed to them so far, then takes what they said. The program
    // never waits on them.
    bool sync(int ms = 5000);
    // For the tests: runs f in the thread of a device (slot: the channel, or Channels for
    // the microphone), after what was handed to it before.
    void toDevice(int slot, std::function<void()> f);
    // The exit: each device's thread closes its device and lets go of the engine's buffers;
    // soundQuit tells within ms whether all have. One held in a device call (a backend that
    // waits on its sound server) has not: the program then ends without it.
    void quitSound();
    bool soundQuit(int ms);

signals:
    void mes(const QString);
    void inpVox(bool on);

public slots:
    void setOutCfg(quint8 ch, TAudOutCfg cfg);
    void setInpCfg(TAudInpCfg cfg);
    void setRun(quint8 ch, bool on);
    void setPtt(quint8 ch, bool pressed);
    void rstRep(quint8 ch);
    void reqRep(quint8 ch);
    void setOutLvl(quint8 ch, qreal level);

private slots:
    void rxp(int num);
    void stsVox(bool on);

private:
    struct Run;
    struct Pending;
    void frames();
    void frameDone(const qint16* frame);
    void startRun(int slot);
    void endRun(Run& r);
    void toRun(int slot, std::function<void(TAudSound*)> f);
    void toAll(std::function<void(TAudSound*)> f);
    void handOver(int slot, const QString& name);
    void guardRuns();
    void serverAnswered(int slot, int answer);
    void swapRun(int slot);
    QString slotName(int slot) const;
    quint32 tod() const { return clock ? clock->tod() : sysClock.tod(); }

    TTermFifoSet* fifos;
    const TNetClock* clock = nullptr;
    TNetClock sysClock;
    quint16 runMask = 0;
    quint16 pttMask = 0;
    // The channels, the microphone's frames and the published state: what the devices' threads
    // uses of the engine. Left behind with it when it is held in a device call at the end.
    TAudCore* core;
    std::array<std::unique_ptr<Run>, Slots> runs;
    std::vector<std::unique_ptr<Run>> retired; // given up while held; they end when their call returns
    std::shared_ptr<std::atomic<int>> alive;   // this engine's TAudSound objects not yet ended
    int outStartBytes = TAudOutDev::StartBytes;
    int outCalmMs = TAudOutDev::CalmMs;
    QTimer* guard;
    bool quitting = false;
    bool quitDone = false;
    QSignalMapper* rxMap;
    QSocketNotifier* wake;
    bool held = false;
    quint16 heldMask = 0; // bit ch: channel ch's output waits for the hold's end; bit 8: the input
};
