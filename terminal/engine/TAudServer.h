#pragma once
// Asks the PulseAudio server itself whether it has a sink or a source of a name, waiting
// a bounded time for the answer. The toolkit's PulseAudio backend waits without a bound
// for a stream on a sink or source that the server does not have (the server refuses the
// stream and the backend goes on waiting for it to become ready), and its device list
// follows the server only after a while; so the audio engine asks the server just before
// it starts a device of that backend, and leaves a device the server does not have
// unopened. Its input's start waits, too, for as long as its source is suspended by hand
// (one suspended while idle wakes for the new stream): a suspended source is tried first. Each question
// connects afresh: a few milliseconds against a local server.
// Used from the devices' threads and the lists thread, which it blocks at most the wait given; never from the GUI thread.
#include <QAudio>
#include <QByteArray>

class TAudServer
{
public:
    static constexpr int WaitMs = 300;
    enum class Answer {
        Present,   // the server has the device (a source: one that gives sound)
        Absent,    // the server says it has no such device
        NoServer,  // no server there: its socket has no listener
        Silent,    // the server did not answer in time, or takes no more connections (stopped, swapped out)
        Suspended, // held suspended: a source gives nothing (and a stream on it waits), a sink takes nothing
    };
    // The names of the server's default sink and source, which ALSA's PulseAudio plugin plays
    // and records through.
    static const QByteArray DefaultSink;
    static const QByteArray DefaultSource;

    // One question: a sink (output) or a source (input) of a name, or one of the default names.
    struct Query {
        QAudio::Mode mode = QAudio::AudioOutput;
        QByteArray name;
        // A suspended source is tried with a stream of this question's own: one suspended
        // while idle wakes for it and is there; one suspended by hand stays so, and is
        // Suspended. Without a try, and for a sink (a stream on one starts at once), a
        // suspended device is Suspended.
        bool probe = false;
    };
    struct Reply {
        Answer answer = Answer::Silent;
        QByteArray name; // the device's own name (what a default name stands for)
    };
    static Reply query(const Query& q, int waitMs = WaitMs);
    static Answer ask(QAudio::Mode mode, const QByteArray& name, int waitMs = WaitMs)
    {
        return query({mode, name, false}, waitMs).answer;
    }
    // True when the server has a sink (output) or source (input) of that name.
    static bool has(QAudio::Mode mode, const QByteArray& name, int waitMs = WaitMs)
    {
        return ask(mode, name, waitMs) == Answer::Present;
    }

    // One action's questions (a record loaded, the devices checked after a notice) for as
    // long as it lives: once the server has left one of them unanswered, the others are
    // answered Silent at once, so that the action waits for one bound in all and not one
    // per device. Rounds nest; the outermost ends it. Each thread has rounds of its own.
    class Round
    {
    public:
        Round();
        ~Round();
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;
    };
    // How many questions have gone to the server since the program started (for the tests).
    static int questions();
};

#include <QObject>
#include <array>
#include <atomic>
#include <mutex>

struct pa_context;
struct pa_mainloop_api;
struct pa_server_info;
struct pa_threaded_mainloop;
struct pa_time_event;

// Tells when the PulseAudio server lost a sink or a source, or when the server itself
// went away, from a connection of its own served in a thread of its own. The server's
// streams on a sink that goes away simply end, and the toolkit's backend reports nothing
// of it: the audio engine asks the server again for each device it has open when told.
// A connection whose server went away stays failed: once lost() came, the watch watches
// nothing more, and a new one is needed for a server that comes back.
class TAudWatch : public QObject
{
    Q_OBJECT
public:
    explicit TAudWatch(QObject* parent);
    ~TAudWatch() override;
    // Connected to its server, which has not gone away since: a server that takes no more
    // connections (stopped, its backlog full) is still there.
    bool connected() const { return up; }
    // Its connection ended (failed or closed), and whether it had been up before: one refused
    // before it was ever up (the server's backlog full while many connect at once) lost nothing.
    bool ended() const { return over; }
    bool everUp() const { return wasUp; }
    // The server held up, within the last ms milliseconds, the streams on the sink (output)
    // or source (input) of that name (or of a default name: the server's default device):
    // it answered a question of the watch late (stopped, starved: all its streams are held),
    // or that device was suspended or woken, or (a default name) the default moved to
    // another device, which moves the streams of ALSA's plugin there. A stream on it that ran dry then did so by the
    // server; a stream on another device did not.
    bool heldWithin(int ms, QAudio::Mode mode, const QByteArray& name) const;
    // The server itself held up all its streams within the last ms milliseconds.
    bool serverHeldWithin(int ms) const;
    // Questions the watch puts to its server, this often; one unanswered this long came late.
    static constexpr int PingMs = 100;
    static constexpr int LateMs = 150;

signals:
    // Both emitted in the watching thread: connect them queued (the default across threads).
    void gone(); // the server lost a sink or a source
    void lost(); // the connection to the server failed or ended (see ended(), everUp())

private:
    static void onState(pa_context* ctx, void* self);
    static void onEvent(pa_context* ctx, int type, quint32 index, void* self);
    static void onPing(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);
    static void onPong(pa_context* ctx, const pa_server_info* info, void* self);
    void changed(bool source, quint32 index, bool suspended, const char* name); // a device's state, told by the server
    template <class Info>
    static void onChanged(pa_context* ctx, const Info* info, int eol, void* self);
    static qint64 nowMs();
    pa_threaded_mainloop* loop = nullptr;
    pa_context* ctx = nullptr;
    pa_time_event* ping = nullptr;
    qint64 pingSent = -1; // when the question under way went out; -1: none (the watching thread's)
    std::atomic<bool> up{false};
    std::atomic<bool> wasUp{false};
    std::atomic<bool> over{false};
    std::atomic<qint64> heldAt{-1}; // when the server was last seen holding up, by nowMs
    // The devices last told suspended (the watching thread's); a few: the rest are not followed.
    struct Held {
        quint32 index;
        bool source;
    };
    std::array<Held, 16> suspended{};
    int nSuspended = 0;
    // When each device last went into or out of suspension, by name, and the server's
    // default devices (its answers to the questions): shared with the asking thread.
    static constexpr int NameMax = 128;
    struct Change {
        bool source = false;
        char name[NameMax] = {};
        qint64 at = -1;
    };
    mutable std::mutex lock;
    std::array<Change, 16> changes{};
    int nextChange = 0;
    char defaults[2][NameMax] = {}; // sink, source
    qint64 movedAt[2] = {-1, -1};   // when each default last changed to another device, by nowMs

};
