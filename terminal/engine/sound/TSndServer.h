#pragma once
// The sound server (PulseAudio, or PipeWire's PulseAudio-compatible one) as the program
// reaches it: one threaded main loop of libpulse and one context for the whole process,
// and one stream per device on them. No call of ours waits on the server: the GUI thread
// never takes the main loop's lock, it leaves its wishes in the streams' records and wakes
// the loop through an eventfd; the loop's thread only ever makes asynchronous requests.
// - A context that fails (the server ended, killed, restarted) is made anew ReconnectMs
//   later, for as long as it takes; every stream is then opened again by its name once
//   the server lists that device, suspended or not, or at once on the server's default.
// - The server's sinks and sources are listed from the same context, in the server's
//   order, and listed again on each of its notices: the device lists and the streams that
//   wait for a device follow the server without asking it.
// - A main loop whose thread stops turning (libpulse stuck tearing down a lost connection)
//   is left behind and a fresh main loop and context take over. Each record is served by
//   one loop at a time: a loop left behind that returns touches no record, list, state or
//   log line of the fresh one's; it ends its own streams and context, and its thread is
//   then ended and freed. At most MaxLeftBehind loops that are still stuck are left
//   behind; past that, the stuck one is waited for. Every stall is said (those that come
//   quickly folded into one line), and so is the sound's return.
// - A guard that itself ran late (the process was stopped, or starved) takes no stall for
//   the loop's: the loop is given as long again.
// - A stream that is up and moves nothing for DeadMs while the server answers (and its
//   device is not suspended) is made again, and said once.
// - On PipeWire, a notice that one of our streams changed which neither its volume, its mute
//   nor anything of ours explains has our streams on its device made again: PipeWire shows a
//   suspension in no state, and leaves every stream on the device but the first silent
//   after it.
// - The context uses libpulse's client configuration as every client of the user does
//   (shared memory with the server as the server offers it).
// - The loop's thread asks for real-time scheduling (TSndRealtime); taken back to normal
//   scheduling at the real-time limit, it says so once and asks again later.
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QIODevice;
class TAudFrames;
struct TSndNode;
struct TSndLoop;

class TSndServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReconnectMs = 500;
    static constexpr int BeatMs = 100;
    // A loop that has not turned for this long is stuck (a loaded machine delays it by far less).
    static constexpr int StuckMs = 3000;
    static constexpr int MaxLeftBehind = 4;
    // Stalls said within this much of the last line are counted into the next one.
    static constexpr int FoldMs = 10000;
    // A stream that moves nothing this long while the server answers is made again.
    static constexpr int DeadMs = 2000;
    // The server is asked this often whether it answers.
    static constexpr int PingMs = 500;
    // A thread taken back to normal scheduling asks for real time again after this long.
    static constexpr int RtAgainMs = 30000;
    // A server that has not answered a ping for this long (the connection kept) is said not to.
    static constexpr int SilentMs = 1500;
    // A loop whose beat came this late (the process stopped or starved, or the loop held)
    // gives every stream and the server as long again before taking them for dead or silent.
    static constexpr int LateBeatMs = 500;

    // The process's one; made in the GUI thread at its first use, its loop started then.
    static TSndServer* instance();
    // Whether the program's sound goes through a server: one answered since the start, or
    // one is named (PULSE_SERVER) or has its socket in the runtime folder.
    static bool configured();
    // The names ALSA gives the server's default devices: "default", "pulse", "pipewire".
    static bool defaultName(const QString& name);

    // The server's last lists, in its order (its names); empty while it is away.
    QStringList names(bool input) const;
    bool up() const { return ready.load(); }
    // Counts of the server's lists and of its contexts made so far (for the tests).
    int lists() const { return nLists.load(); }
    int contexts() const { return nContexts.load(); }
    int leftBehind() const { return nLeft.load(); } // still stuck
    int stalls() const { return nStalls.load(); }   // left behind since the start
    int freed() const { return nFreed.load(); }     // left behind, back and freed
    int realtime() const { return rtState.load(); } // 0 not yet asked, 1 granted, -1 refused

    // For the tests: the loop's thread is held in a call for ms (as libpulse stuck in a
    // teardown would hold it): at once (holdLoop), or inside the next lost connection's
    // teardown (holdTeardown).
    void holdLoop(int ms);
    void holdTeardown(int ms);
    // For the tests: the loop's thread is held for ms inside its next write to a stream (as a
    // starved machine holds it there).
    void holdWrite(int ms);
    // The GUI thread's check of the loop, run by the engine's guard: a stuck loop is left
    // behind and a fresh one takes over; loops left behind that came back are freed.
    void guard();
    // The exit: the streams stop; the loop is ended if it answers within ms, else left.
    void quit(int ms);

signals:
    void mes(const QString text);
    void listed(); // the server's lists changed
    // A stream of a device wished for (the channel; -1 the microphone) is open for the
    // first time since the wish: the device of that name is there.
    void opened(int channel, const void* key); // key: the stream's (TSndStream::key)

private:
    friend class TSndStream;
    friend struct TSndLoop;
    TSndServer();
    void attach(const std::shared_ptr<TSndNode>& n);
    void wake();
    std::shared_ptr<TSndLoop> current() const;
    // From a loop's thread: each does nothing unless `from` is the current loop.
    void publish(const TSndLoop* from, QStringList sinks, QStringList sources);
    void say(const TSndLoop* from, const QString& text);
    // A state of the server's said once when it comes (on) and, if said, when it goes; from
    // the current loop alone.
    void sayState(const TSndLoop* from, bool& state, bool on, const QString& text);
    void sayRealtime(const TSndLoop* from, int got, const QString& text);
    void setReady(const TSndLoop* from, bool up);
    void notifyOpened(const TSndLoop* from, int channel, const void* key);
    void post(const QString& text); // under the lock, or from the GUI thread
    void reap();                    // loops left behind that came back are freed

    mutable std::mutex lock; // nodes, the lists, the current loop; held for short steps only
    std::vector<std::shared_ptr<TSndNode>> nodes;
    QStringList sinkNames, sourceNames;
    std::shared_ptr<TSndLoop> loop;
    std::vector<std::shared_ptr<TSndLoop>> left; // stuck, left behind
    std::atomic<bool> ready{false};
    std::atomic<bool> everReady{false};
    std::atomic<bool> stallOpen{false}; // a stall was said and the sound's return not yet
    std::atomic<int> nLists{0};
    std::atomic<int> nContexts{0};
    std::atomic<int> nLeft{0};
    std::atomic<int> nStalls{0};
    std::atomic<int> nFreed{0};
    std::atomic<int> rtState{0};
    std::atomic<int> teardownHoldMs{0};
    std::atomic<int> writeHoldMs{0};
    // What the log last said of the server, whichever loop said it (under the lock).
    bool lostSaid = false;   // the connection was lost
    bool silentSaid = false; // the server stopped answering, the connection kept
    bool lateSaid = false;   // no server has answered since the start, and devices wait for one
    int rtSaid = 0;          // the real-time scheduling said: 1 granted, -1 not, 0 nothing yet
    bool rtDropSaid = false; // the drop at the real-time limit said
    // The guard's own (GUI thread).
    qint64 lastGuard = 0;
    qint64 graceFrom = 0;
    qint64 stallSaidAt = -1000000;
    int stallsFolded = 0;
    bool fullSaid = false;
    bool quitting = false;
};
