#pragma once
// One channel's loudspeaker device, in its own thread: the toolkit's output pulling from
// the channel's jitter buffer, from its opening to its closing, and the rules that keep
// it playing: an underrun of ours grows its buffer, a calm spell brings it down again (on
// every backend), a backend that reports no underrun of its own (ALSA's) is watched
// against the clock, a device that stopped taking sound is started again, and a device
// that took nothing over two checks while its thread kept its pace was held up by the
// server: an underrun soon after is the server's and grows nothing.
#include <QAudio>
#include <QAudioDeviceInfo>
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <atomic>

class QAudioOutput;
class TAudSound;
class TVocJBuf;

// What the device's thread publishes of one output (see TAudView).
struct TAudOutView {
    std::atomic<bool> open{false};
    std::atomic<int> state{int(QAudio::StoppedState)};
    std::atomic<int> bufferSize{0};
    std::atomic<int> outBytes{0};
    std::atomic<int> underruns{0};
    std::atomic<int> restarts{0};
    std::atomic<int> shrinks{0};
    std::atomic<bool> watched{false};
    std::atomic<bool> viaServer{false};
};

class TAudOutDev
{
public:
    // The output's buffer at its first opening and its bound, in bytes.
    static constexpr int StartBytes = 960; // three device periods of 20 ms
    static constexpr int MaxBytes = 3840;  // twelve periods
    // An underrun before the device was given this much sound since the output opened
    // (the silence it was filled with aside) comes from the start-up: it leaves the
    // buffer as it is.
    static constexpr int StartUpMs = 150;
    // How long a grown output plays without an underrun before its buffer comes down by a period.
    static constexpr int CalmMs = 10000;
    // How often a watched output's device is checked, and the sound it may play late
    // against the clock before that counts as an underrun; its own clock may run slower
    // than the system's by DriftPpm unnoticed.
    static constexpr int CheckMs = 100;
    static constexpr int GapMs = 60;
    static constexpr int DriftPpm = 300;
    // A check this much later than its time found the device's thread held up; an output
    // found behind the clock within LateSpanMs after that fell behind by our lateness, one
    // found behind otherwise by the server's (it is filled again, its buffer stays).
    static constexpr int LateMs = 40;
    static constexpr int LateSpanMs = 2000;
    // An underrun within this long after the server held up the streams of the output's
    // own sink is the server's: it is not counted and grows nothing.
    static constexpr int HeldMs = 3000;
    // An underrun within this long after a stream of ours started on the same sink (this
    // output's own, or another's) is the server's, which sets the sink's timing anew.
    static constexpr int BesideMs = 1000;
    // A watched output's device that has taken no sound for this long while it plays (and
    // the device's thread ran meanwhile) has a stream that failed for good: it is started
    // again, and closes if it does not start. A fresh sink takes nothing for over a second
    // while it catches up, and one behind a server that does not answer is left alone.
    static constexpr int StuckMs = 3000;

    TAudOutDev(TAudSound* owner, int num, TVocJBuf* jbuf, TAudOutView* view);
    ~TAudOutDev();

    void setDevice(const QString& name)
    {
        device = name;
        foundSaid = false;
        byName.clear();
    }
    // From now on (until its setting changes) the device is reached through ALSA's plugin,
    // by its name on the server: the toolkit's PulseAudio backend gave its server up. False
    // for a name that cannot be given to ALSA.
    bool reachByName();
    bool reachedByName() const { return !byName.isEmpty(); }
    const QString& deviceName() const { return device; }
    enum class Opened { Yes, No, Wait };
    Opened open(bool retry);
    void close();
    bool isOpen() const { return out != nullptr; }
    // Of the sound server: its own device, or ALSA's that plays through it.
    bool onServer() const { return out && (!pulse.isEmpty() || viaServer); }
    bool isWatched() const { return out && watched; }
    bool grownNow() const;
    // Asks the server for its device: closed when the server no longer has it. False also
    // while the server does not answer (left as it is).
    bool there();
    void gone(bool wait = false); // closed; the log says its device went away
    void calmStep();
    // Every CheckMs while open. onTime: the check came in its time (the thread was not
    // held up). defaultSink: the server's answer for its default sink in this round; -1:
    // not asked.
    void check(int* defaultSink, bool onTime);
    void publish();

private:
    void underrun();
    void restart();
    void watchStart();
    void reopen();
    enum class Dry { No, Empty, Late }; // playing, holds nothing, behind the clock
    Dry dry();
    void refill();
    int fillSize() const;
    int limit() const;
    QByteArray serverName() const;
    QString tag() const;

    TAudSound* owner;
    int num;
    TVocJBuf* jbuf;
    TAudOutView* view;
    QString device;
    QAudioOutput* out = nullptr;
    QByteArray pulse;         // the PulseAudio sink it plays on; empty for another backend
    QByteArray byName;        // the server's sink it plays on through ALSA's "pulse"; empty: not so
    bool viaServer = false;   // ALSA's own device that plays through the sound server
    int outBytes = 0;         // the output's buffer, asked for at its start; grown by underruns
    int underruns = 0;        // underruns since it opened, those of its start-up aside
    int restarts = 0;         // starts of the device with a grown buffer since it opened
    int shrinks = 0;          // starts of the device with a smaller buffer since it opened
    bool grownLogged = false; // its first growth was logged
    bool draining = false;    // the device plays out what it holds, to start again smaller
    QElapsedTimer calm;       // since its start, its last underrun or its last shrink
    bool opening = false;     // its first start is under way: a failure there is the opening's
    bool foundSaid = false;   // the engine was told that a device of its name was found
    int startTries = 0;       // tries again of an opening whose start the server refused
    static constexpr int StartTries = 4; // 30, 60, 120 and 240 ms apart
    static constexpr int StartRetryMs = 30;
    qint64 paddedUs = 0;      // the silence it was filled with since it opened
    qint64 tookAt = -1;       // the sound its device had taken at the last check, in us; -1: none since it started
    QElapsedTimer stalled;    // since its device last took nothing over two checks of ours that came in time
    int stallChecks = 0;      // checks in a row, in time, over which its device took nothing
    bool watched = false;     // a backend that reports no underrun of its own
    int filledTo = 0;         // watched: the sound its device was last filled up to from empty, in bytes
    QElapsedTimer since;      // watched: since its device started
    qint64 gapBase = -1;      // watched: the least lag of the played sound behind the clock, in us
    qint64 gapAt = 0;         // watched: when it was last checked, in us since the device started
    qint64 taken = 0;         // watched: the sound its device had taken at the last check, in us
    QElapsedTimer stuck;      // watched: since its device last took sound
    int stuckChecks = 0;      // watched: checks in a row that found it had taken nothing
};
