#pragma once
// The terminal's audio engine. For each of the eight IP channels it decodes the received
// audio packets (ring 9+ch) into the channel's jitter buffer, from which the channel's
// sound-card output pulls; it takes the microphone's 20-ms frames, copies them to the
// microphone monitor (ring 0), feeds the voice switch and codes packets for the network
// engine (ring 17). Derived from QThread for its place among the engines, but never
// started: its slots, decoders, jitter buffers, voice switch and encoder run in the GUI
// thread. The devices themselves are the sound layer's (terminal/engine/sound): the sound
// server's through its own main loop (TSndStream), ALSA's own each in a thread of its own
// (TSndAlsa). The engine hands a device its name and never waits on it; the two meet only
// at the channels' jitter buffers and the microphone's frame ring.
#include "config/TAudCfg.h"
#include "config/TTermFifoSet.h"
#include "config/TTermNetCfg.h"
#include "terminal/engine/sound/TSndStream.h"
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

// What the sound layer last published of a channel's output and of the microphone.
struct TAudOutInfo {
    bool open = false; // its device moves sound
    QAudio::State state = QAudio::StoppedState;
    int bufferSize = 0; // the output's buffer, in bytes
    int outBytes = 0;   // the same (grown by underruns of ours)
    int underruns = 0;  // ours, since its device opened
    int serverDry = 0;  // the server's, which grow nothing
    int restarts = 0;   // streams made again after the server lost one
    int shrinks = 0;
    bool onServer = false; // on the sound server's own layer; false: ALSA's backend
    bool held = false;     // ALSA's device's thread is held in a call
    qint64 bytes = 0;      // sound moved
};
struct TAudInpInfo {
    bool open = false;
    bool streaming = false;
    bool held = false;
    bool onServer = false;
    qint64 bytes = 0;
};

class TThreadAud : public QThread
{
    Q_OBJECT
public:
    static constexpr int Channels = 8;
    static constexpr int Slots = Channels + 1; // the outputs, then the microphone
    static constexpr int GuardMs = 500;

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

    static constexpr int OutStartBytes = TSndStream::StartBytes;
    static constexpr int OutMaxBytes = TSndStream::MaxBytes;
    static constexpr int OutStartUpMs = TSndStream::StartUpMs;
    static constexpr int OutCalmMs = TSndStream::CalmMs;
    // The least buffer the outputs opened from now on ask for; 0: the layer's own start.
    void setOutStart(int bytes);
    void setOutCalm(int ms);
    // While held, the settings handed over are taken but no device is opened; the hold's
    // end opens those devices, the outputs in channel order and then the input. The main
    // window holds them until it has shown itself.
    void holdDevices(bool on);
    bool devicesHeld() const { return held; }
    quint16 waiting() const; // bit ch: channel ch's output wished for and not moving sound; bit 8: the input
    // Which layer a slot's device is on: 0 none (or not yet known), 1 the server, 2 ALSA.
    int route(int slot) const;

    // For the tests: waits (at most ms, serving events) until the layer has taken every
    // setting handed to it so far. The program never waits on it.
    bool sync(int ms = 5000);
    // The exit: every device closes and lets go of the engine's buffers; soundQuit tells
    // within ms whether all have. One held in a call (ALSA's plugin waiting on its server)
    // has not: the program then ends without it.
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
    struct Slot;
    void frames();
    void frameDone(const qint16* frame);
    void place(int slot, bool fresh);
    void guardDevices();
    void devOpened(int slot);
    QString slotName(int slot) const;
    quint32 tod() const { return clock ? clock->tod() : sysClock.tod(); }

    TTermFifoSet* fifos;
    const TNetClock* clock = nullptr;
    TNetClock sysClock;
    quint16 runMask = 0;
    quint16 pttMask = 0;
    // The channels, the microphone's frames: what the sound layer uses of the engine. Left
    // behind with it when an ALSA device is held in a call at the end.
    TAudCore* core;
    std::array<std::unique_ptr<Slot>, Slots> devs;
    int outStartBytes = TSndStream::StartBytes;
    int outCalmMs = TSndStream::CalmMs;
    QTimer* guard;
    bool quitting = false;
    bool quitDone = false;
    QSignalMapper* rxMap;
    QSocketNotifier* wake;
    bool held = false;
    quint16 heldMask = 0; // bit ch: channel ch's output waits for the hold's end; bit 8: the input
};
