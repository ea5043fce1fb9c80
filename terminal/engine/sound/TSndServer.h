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
//   is said once in the log and left behind; a fresh main loop and context take over.
//   At most MaxLeftBehind are ever left behind; after that the stuck one is waited for.
// - The context has no shared memory with the server (libpulse's client configuration
//   enable-shm = no): a teardown that waits on memory imported from the server is the
//   known way for that thread to stick, and 8 kHz mono moves 16 kB a second.
// - The loop's thread asks for real-time scheduling once (TSndRealtime).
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
    int leftBehind() const { return nLeft.load(); }
    int realtime() const { return rtState.load(); } // 0 not yet asked, 1 granted, -1 refused

    // For the tests: the loop's thread is held in a call for ms (as libpulse stuck in a
    // teardown would hold it).
    void holdLoop(int ms);
    // The GUI thread's check of the loop, run by the engine's guard: a stuck loop is left
    // behind and a fresh one takes over.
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
    void publish(QStringList sinks, QStringList sources); // from the loop's thread
    void say(const QString& text);                      // from any thread
    void notifyOpened(int channel, const void* key);    // from the loop's thread

    mutable std::mutex lock; // nodes, the lists, the current loop
    std::vector<std::shared_ptr<TSndNode>> nodes;
    QStringList sinkNames, sourceNames;
    std::shared_ptr<TSndLoop> loop;
    std::vector<std::shared_ptr<TSndLoop>> left; // stuck, left behind
    std::atomic<bool> ready{false};
    std::atomic<bool> everReady{false};
    std::atomic<int> nLists{0};
    std::atomic<int> nContexts{0};
    std::atomic<int> nLeft{0};
    std::atomic<int> rtState{0};
    bool stuckSaid = false;
    bool quitting = false;
};
