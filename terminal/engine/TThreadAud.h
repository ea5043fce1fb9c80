#pragma once
// The terminal's audio engine. For each of the eight IP channels it decodes
// the received audio packets (ring 9+ch) into the channel's jitter buffer,
// from which the channel's sound-card output pulls; it reads one microphone in
// 20-ms frames, copies them to the microphone monitor (ring 0), feeds the voice
// switch and codes packets for the network engine (ring 17). Derived from
// QThread for its place among the engines, but never started: everything runs
// in the GUI thread.
#include "config/TTermFifoSet.h"
#include "config/TAudCfg.h"
#include "config/TTermNetCfg.h"
#include "terminal/engine/TAudServer.h"
#include "terminal/engine/TNetClock.h"
#include "terminal/engine/TVocDec.h"
#include "terminal/engine/TVocEnc.h"
#include "terminal/engine/TVocGen.h"
#include "terminal/engine/TVocJBuf.h"
#include "terminal/engine/TVocVox.h"
#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <array>
#include <memory>

class QAudioInput;
class QAudioOutput;
class QIODevice;
class QSignalMapper;
class QTimer;

// One channel's loudspeaker side.
struct TAudChan {
    quint8 num = 0;
    TAudOutCfg cfg{};
    QByteArray pulse; // the PulseAudio sink the output plays on; empty for another backend
    // ALSA's device of its settings plays through the sound server ("default", "pulse"), and the
    // output was opened on the server's default sink in its place (see TThreadAud::routeDevice).
    bool routed = false;
    bool viaServer = false; // ALSA's own device that plays through the sound server
    TAudRep rep{};
    qint32 prevTransit = 0;
    quint32 jitMean = 0; // eight times the smoothed |transit difference|
    qint32 jitDev = 0;   // four times its smoothed deviation
    std::unique_ptr<TVocDec> dec;
    std::unique_ptr<TVocJBuf> jbuf;
    std::unique_ptr<TVocGen> gen;
    QAudioOutput* out = nullptr;
    int outBytes = 0;         // the output's buffer, asked for at its start; grown by underruns
    int underruns = 0;        // underruns the output reported since it opened, those of its start-up aside
    int restarts = 0;         // starts of the device with a grown buffer since the output opened
    int shrinks = 0;          // starts of the device with a smaller buffer since the output opened
    bool grownLogged = false; // the output's first growth was logged
    bool draining = false;    // the device plays out what it holds, to start again smaller
    QElapsedTimer calm;       // since the output's start, its last underrun or its last shrink
    bool opening = false;     // its first start is under way: a failure there is the opening's
    // A backend that reports no underrun of its own (ALSA's, also where it plays
    // through the sound server) is watched by the engine (TThreadAud::checkOuts).
    bool watched = false;
    int filledTo = 0;    // watched: the sound its device was last filled up to from empty, in bytes
    QElapsedTimer since; // watched: since its device started
    qint64 gapBase = -1; // watched: the least lag of the played sound behind the clock, in us; -1: none yet
    qint64 gapAt = 0;    // watched: when it was last checked, in us since the device started
    qint64 taken = 0;    // watched: the sound its device had taken at the last check, in us
    QElapsedTimer stuck; // watched: since its device last took sound
    int stuckChecks = 0; // watched: checks in a row that found it had taken nothing
};

// The microphone side.
struct TAudMic {
    TAudInpCfg cfg{};
    QAudioInput* inp = nullptr;
    QByteArray pulse; // the PulseAudio source the input reads; empty for another backend
    bool viaServer = false; // ALSA's own device that records through the sound server
    // The backend's stream of the started input. The backend frees it itself when it stops,
    // also on its own when its server goes away: it is never used once freed.
    QPointer<QIODevice> stream;
    bool starting = false; // a start of the input is under way
    std::unique_ptr<TVocVox> vox;
    std::unique_ptr<TVocEnc> enc;
    qint16 frame[160] = {};
    int fill = 0;       // bytes of the frame already read
    int missing = 320;  // bytes the frame still misses
    int idleReads = 0;  // readyRead calls in a row that read nothing
    QElapsedTimer heard; // since the input's start or the last bytes it gave
};

class TThreadAud : public QThread
{
    Q_OBJECT
public:
    static constexpr int Channels = 8;

    TThreadAud(QObject* parent, TTermFifoSet* fifos);
    ~TThreadAud() override;

    // For the statistics and the tests: the state of one channel and of the microphone.
    const TAudChan& chan(int ch) const { return chans[size_t(ch)]; }
    const TAudMic& mic() const { return micRec; }
    quint16 running() const { return runMask; }
    quint16 pressed() const { return pttMask; }
    static QAudioFormat format();
    // The clock of the packets' time stamps and of the jitter; nullptr: the system clock.
    void setClock(const TNetClock* c) { clock = c; }

    // Each channel's output buffer at its first opening and its bound, in bytes.
    static constexpr int OutStartBytes = 960;  // three device periods of 20 ms
    static constexpr int OutMaxBytes = 3840;   // twelve periods
    // The least buffer the outputs opened from now on ask for; 0 leaves the
    // device's own default (the benchmark compares the two).
    void setOutStart(int bytes) { outStart = bytes; }
    // While held, the settings handed over are taken but no device is opened; the hold's
    // end opens those devices, the outputs in channel order and then the input. The main
    // window holds them until it has shown itself: asking the sound system for its
    // devices and opening them takes longer than building the whole window.
    void holdDevices(bool on);
    bool devicesHeld() const { return held; }
    // An underrun before the device was given this much sound since the output
    // opened comes from the start-up: the program was still busy (opening the
    // other devices, building its windows) when the device wanted its next
    // frames. It leaves the buffer as it is.
    static constexpr int OutStartUpMs = 150;
    // How long a grown output plays without an underrun before its buffer
    // comes down by a period.
    static constexpr int OutCalmMs = 10000;
    // An open input that has given nothing for this long is started again; one that does
    // not start closes. A monitor source can take two seconds to give its first bytes;
    // an ALSA device whose stream failed for good reports nothing at all. An input whose
    // source the server holds suspended, or whose server does not answer, is not dead: it
    // is left as it is and asked for again after the same time.
    static constexpr int InpSilentMs = 5000;
    // Devices that could not open because the server did not answer (or held the source
    // suspended) are tried again this often, until they open or their settings change.
    static constexpr int WaitRetryMs = 1000;
    quint16 waiting() const { return waitMask; } // bit ch: channel ch's output; bit 8: the input
    // ALSA's "default" and "pulse" play and record through the sound server: while the server
    // and the toolkit's own connection to it are there, they are opened on the server's
    // default sink and source through the toolkit's PulseAudio backend, whose calls never wait
    // on the server once a stream is there (ALSA's wait as long as the server does not run).
    // Off: always on ALSA's own backend (for the tests of that backend).
    static void setServerRoute(bool on);
    void setOutCalm(int ms);
    // How often a watched output's device is checked, and the sound it may
    // play late against the clock before that counts as an underrun; its own
    // clock may run slower than the system's by OutDriftPpm unnoticed.
    static constexpr int OutCheckMs = 100;
    static constexpr int OutGapMs = 60;
    static constexpr int OutDriftPpm = 300;
    // A check that comes this much later than its time found the engine held up; an output
    // found behind the clock within OutLateSpanMs after it fell behind by our lateness, one
    // found behind otherwise by the server's (it is filled again, its buffer stays as it is).
    static constexpr int OutLateMs = 40;
    static constexpr int OutLateSpanMs = 2000;
    // An underrun within this long after the server held its streams up (TAudWatch::heldWithin)
    // is the server's: it is not counted and grows nothing.
    static constexpr int OutHeldMs = 3000;
    // A watched output's device that has taken no sound for this long while it plays
    // (and the engine ran meanwhile: over most of its checks, not a program held up)
    // has a stream that failed for good (an ALSA device whose sound server went away):
    // it is started again, and closes if it does not start. A fresh sink takes nothing
    // for over a second while it catches up, and one that plays through a server that
    // does not answer is left alone: neither is dead.
    static constexpr int OutStuckMs = 3000;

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
    void stateOut(int ch);
    void stateInp(QAudio::State state);
    void readInp();
    void rxp(int num);
    void stsVox(bool on);

private:
    void closeOut(TAudChan& c);
    // Whether the open output (input) may be started again: false when its device went
    // away, and it is closed, or when the server does not answer, and it is left as it is.
    bool outThere(TAudChan& c);
    bool inpThere();
    TAudServer::Answer deviceThere(QAudio::Mode mode, const QByteArray& pulse, bool probe = false) const;
    static QByteArray serverName(QAudio::Mode mode, const QByteArray& pulse, bool viaServer);
    TAudServer::Answer routeDevice(QAudio::Mode mode, QAudioDeviceInfo* dev, QByteArray* pulse, bool* routed,
                                   bool* viaServer, bool probe) const;
    bool openOut(TAudChan& c, bool retry);
    bool openInp(bool retry);
    void waitFor(quint16 bit);
    void retryWaiting();
    void outGone(TAudChan& c); // closed, the log says its device went away
    void inpGone();
    void watchServer();
    void serverLost();
    void checkDevices();
    void outUnderrun(TAudChan& c);
    void outCalm();
    void restartOut(TAudChan& c);
    void checkOuts();
    void watchOut(TAudChan& c);
    void reopenOut(TAudChan& c);
    enum class Dry { No, Empty, Late }; // a watched output's device: playing, holds nothing, behind the clock
    Dry outDry(TAudChan& c);
    void refillOut(TAudChan& c);
    int fillSize(const TAudChan& c) const;
    int outLimit(const TAudChan& c) const;
    int outBound() const { return qMax(OutMaxBytes, outStart); } // no output's buffer grows past it
    void closeInp();
    bool startInp(bool opening); // opening: a failure is the opening's, not the device's going
    bool restartInp();
    void resumeInp();
    void frameDone();
    quint32 tod() const { return clock ? clock->tod() : sysClock.tod(); }

    TTermFifoSet* fifos;
    const TNetClock* clock = nullptr;
    TNetClock sysClock;
    QAudioFormat fmt;
    quint16 runMask = 0;
    quint16 pttMask = 0;
    int outStart = OutStartBytes;
    int calmMs = OutCalmMs;
    QTimer* calmTick; // runs while some output is grown
    QTimer* outTick;  // runs while some watched output is open
    QElapsedTimer outClock;
    qint64 outChecked = -1; // when the watched outputs were last checked, by outClock; -1: not since it started
    qint64 lateAt = -1;     // when a check last came late
    std::array<TAudChan, Channels> chans;
    TAudMic micRec;
    QSignalMapper* rxMap;
    QSignalMapper* outMap;
    bool held = false;
    quint16 heldMask = 0; // bit ch: channel ch's output waits for the hold's end; bit 8: the input
    TAudWatch* watch = nullptr; // the sound server watched since one of its devices opened
    bool goneQueued = false;    // an answer to the watch's notices is under way
    QTimer* recheck;            // asks again for the open devices after the server did not answer
    QTimer* micRetry;           // starts again the microphone the server did not answer for
    QTimer* micWatch;           // runs while the microphone is open: one that gives nothing is started again
    QElapsedTimer serverGone;   // since the last device of the server closed as gone; invalid: none since said
    quint16 waitMask = 0;       // devices waiting for the server to answer: bit ch the outputs, bit 8 the input
    QTimer* waitTick;           // tries them again
};
