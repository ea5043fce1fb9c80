#include "terminal/engine/TAudServer.h"
#include <QElapsedTimer>
#include <QThread>
#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <chrono>
#include <cstring>
#include <type_traits>
#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using Answer = TAudServer::Answer;

// A refused connection to a listening server is tried again this long after.
constexpr int RetryMs = 10;

struct Rounds {
    int open = 0;        // rounds open
    bool silent = false; // a question of the open round went unanswered
    int asked = 0;
};

Rounds& rounds()
{
    thread_local Rounds r;
    return r;
}

// Silent until the server answers. Once the device is found, the further questions (the
// clients, a try of a suspended source) are under way until `pending` is back at 0.
struct Question {
    const TAudServer::Query* q;
    bool settled = false;
    Answer answer = Answer::Silent;
    bool found = false;
    bool suspended = false; // a source the server holds suspended
    bool probing = false;   // the try of that source is under way
    bool woke = false;      // it woke for the try
    int pending = 0;
    QByteArray name;
    pa_stream* probe = nullptr;
};

void settle(Question* q, Answer a)
{
    if (q->settled)
        return;
    q->settled = true;
    q->answer = a;
}

void settleFound(Question* q)
{
    if (q->pending == 0)
        settle(q, q->suspended && !q->woke ? Answer::Suspended : Answer::Present);
}

void oneDone(Question* q)
{
    if (q->pending > 0)
        --q->pending;
    settleFound(q);
}

// A source suspended while idle wakes for a new stream before the stream is ready; one
// suspended by hand stays so, and the stream is ready and suspended.
void onProbeState(pa_stream* s, void* user)
{
    auto* q = static_cast<Question*>(user);
    if (!q->probing)
        return;
    const pa_stream_state_t st = pa_stream_get_state(s);
    if (st == PA_STREAM_READY)
        q->woke = pa_stream_is_suspended(s) == 0;
    else if (st != PA_STREAM_FAILED && st != PA_STREAM_TERMINATED)
        return;
    q->probing = false;
    oneDone(q);
}

// A stream of our own on the suspended source, at the engine's format: whether it wakes.
void startProbe(pa_context* ctx, Question* q)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 8000, 1};
    q->probe = pa_stream_new(ctx, "KV-612 probe", &spec, nullptr);
    if (!q->probe)
        return;
    pa_stream_set_state_callback(q->probe, onProbeState, q);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = 320;
    q->probing = true;
    ++q->pending;
    if (pa_stream_connect_record(q->probe, q->name.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        q->probing = false;
        --q->pending;
    }
}

// The info callbacks: one call with the device and one closing call (eol 1), or one
// call with eol -1 when the server has no such device or refused the question.
template <class Info>
void found(pa_context* ctx, const Info* info, Question* q, bool suspended)
{
    q->found = true;
    q->name = info->name ? QByteArray(info->name) : q->q->name;
    q->suspended = suspended;
    if (suspended && q->q->probe)
        startProbe(ctx, q);
}

bool isSuspended(const pa_sink_info* info)
{
    return info->state == PA_SINK_SUSPENDED;
}

bool isSuspended(const pa_source_info* info)
{
    return info->state == PA_SOURCE_SUSPENDED;
}

template <class Info>
void onInfo(pa_context* ctx, const Info* info, int eol, void* user)
{
    auto* q = static_cast<Question*>(user);
    if (q->settled || q->found) {
        if (eol != 0 && q->found)
            settleFound(q);
        return;
    }
    if (info) {
        found(ctx, info, q, isSuspended(info));
    } else if (eol != 0) {
        settle(q, pa_context_errno(ctx) == PA_ERR_NOENTITY || eol > 0 ? Answer::Absent : Answer::NoServer);
    }
}

void onState(pa_context* ctx, void* user)
{
    auto* q = static_cast<Question*>(user);
    switch (pa_context_get_state(ctx)) {
    case PA_CONTEXT_READY: {
        const char* name = q->q->name.constData();
        pa_operation* op = q->q->mode == QAudio::AudioOutput
                               ? pa_context_get_sink_info_by_name(ctx, name, onInfo<pa_sink_info>, q)
                               : pa_context_get_source_info_by_name(ctx, name, onInfo<pa_source_info>, q);
        if (op)
            pa_operation_unref(op);
        else
            settle(q, Answer::NoServer);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        settle(q, Answer::NoServer);
        break;
    default:
        break;
    }
}
// The server's socket as libpulse finds it: the first "unix:" (or absolute) entry of
// PULSE_SERVER, else the runtime folder's.
QByteArray socketPath()
{
    const QByteArray servers = qgetenv("PULSE_SERVER");
    if (!servers.isEmpty()) {
        for (const QByteArray& s : servers.split(' ')) {
            if (s.startsWith("unix:"))
                return s.mid(5);
            if (s.startsWith('/'))
                return s;
        }
        return QByteArray();
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QByteArray() : runtime + "/pulse/native";
}

// A server that is there but takes no more connections (stopped with its backlog full)
// refuses libpulse as one that is not there at all: its socket still has a listener.
bool listening()
{
    const QByteArray path = socketPath();
    sockaddr_un addr{};
    if (path.isEmpty() || path.size() >= int(sizeof addr.sun_path))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int err = errno;
    ::close(fd);
    return rc == 0 || err == EAGAIN || err == EINPROGRESS;
}
} // namespace

const QByteArray TAudServer::DefaultSink = QByteArrayLiteral("@DEFAULT_SINK@");
const QByteArray TAudServer::DefaultSource = QByteArrayLiteral("@DEFAULT_SOURCE@");

namespace {
// One connection's try: settled with the answer, or Silent when the server did not answer
// within waitMs.
void askOnce(const TAudServer::Query& query, int waitMs, Question* q)
{
    q->q = &query;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) {
        settle(q, Answer::NoServer);
        return;
    }
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "KV-612");
    if (ctx) {
        pa_context_set_state_callback(ctx, onState, q);
        if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            settle(q, Answer::NoServer);
        QElapsedTimer since;
        since.start();
        while (!q->settled) {
            const qint64 left = waitMs - since.elapsed();
            if (left <= 0 || pa_mainloop_prepare(loop, int(left * 1000)) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
        if (!q->settled && q->found) {
            q->pending = 0;
            settleFound(q);
        }
        if (q->probe) {
            pa_stream_set_state_callback(q->probe, nullptr, nullptr);
            pa_stream_disconnect(q->probe);
            pa_stream_unref(q->probe);
            q->probe = nullptr;
        }
        pa_context_set_state_callback(ctx, nullptr, nullptr);
        pa_context_disconnect(ctx);
        pa_context_unref(ctx);
    } else {
        settle(q, Answer::NoServer);
    }
    pa_mainloop_free(loop);
}
} // namespace

// No answer in time is not "no such device": a stopped or swapped-out server takes the
// connection (the kernel's backlog) and answers once it runs again. A device found whose
// further questions are not all answered in time is there; a suspended source whose try
// did not wake it in time is Suspended. A connection refused by a server that listens
// (its backlog full for a moment: the devices' threads ask at once) is tried again
// within the same bound.
TAudServer::Reply TAudServer::query(const Query& query, int waitMs)
{
    Reply reply;
    if (query.name.isEmpty()) {
        reply.answer = Answer::Absent;
        return reply;
    }
    Rounds& r = rounds();
    if (r.open > 0 && r.silent)
        return reply;
    ++r.asked;
    QElapsedTimer since;
    since.start();
    Question q;
    for (;;) {
        q = Question();
        askOnce(query, int(qMax<qint64>(waitMs - since.elapsed(), 1)), &q);
        if (q.answer != Answer::NoServer || !listening())
            break;
        if (waitMs - since.elapsed() <= RetryMs) {
            q.answer = Answer::Silent;
            break;
        }
        QThread::msleep(RetryMs);
    }
    reply.answer = q.answer;
    reply.name = q.name;
    if (reply.answer == Answer::Silent && r.open > 0)
        r.silent = true;
    return reply;
}

TAudServer::Round::Round()
{
    ++rounds().open;
}

TAudServer::Round::~Round()
{
    Rounds& r = rounds();
    if (--r.open == 0)
        r.silent = false;
}

int TAudServer::questions()
{
    return rounds().asked;
}

TAudWatch::TAudWatch(QObject* parent) : QObject(parent)
{
    loop = pa_threaded_mainloop_new();
    if (!loop)
        return;
    ctx = pa_context_new(pa_threaded_mainloop_get_api(loop), "KV-612");
    if (ctx) {
        pa_context_set_state_callback(ctx, onState, this);
        pa_context_set_subscribe_callback(
            ctx,
            [](pa_context* c, pa_subscription_event_type_t t, uint32_t i, void* self) { onEvent(c, int(t), i, self); },
            this);
        if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
            pa_threaded_mainloop_start(loop) >= 0)
            return;
        pa_context_unref(ctx);
        ctx = nullptr;
    }
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
}

TAudWatch::~TAudWatch()
{
    if (!loop)
        return;
    pa_threaded_mainloop_stop(loop);
    if (ping)
        pa_threaded_mainloop_get_api(loop)->time_free(ping);
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_set_subscribe_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
    pa_threaded_mainloop_free(loop);
}

qint64 TAudWatch::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TAudWatch::serverHeldWithin(int ms) const
{
    const qint64 at = heldAt;
    return at >= 0 && nowMs() - at <= ms;
}

bool TAudWatch::heldWithin(int ms, QAudio::Mode mode, const QByteArray& name) const
{
    if (serverHeldWithin(ms))
        return true;
    const bool source = mode == QAudio::AudioInput;
    const qint64 now = nowMs();
    std::lock_guard<std::mutex> g(lock);
    const QByteArray deflt = source ? TAudServer::DefaultSource : TAudServer::DefaultSink;
    const char* wanted = name == deflt ? defaults[source ? 1 : 0] : name.constData();
    if (name == deflt && movedAt[source ? 1 : 0] >= 0 && now - movedAt[source ? 1 : 0] <= ms)
        return true;
    if (!*wanted)
        return false;
    for (const Change& c : changes)
        if (c.at >= 0 && c.source == source && now - c.at <= ms && std::strcmp(c.name, wanted) == 0)
            return true;
    return false;
}

// Every PingMs in the watching thread: a question under way for longer than LateMs finds the
// server holding up; else a new one goes out.
void TAudWatch::onPing(pa_mainloop_api*, pa_time_event* e, const struct timeval*, void* self)
{
    auto* w = static_cast<TAudWatch*>(self);
    const qint64 now = nowMs();
    if (w->pingSent >= 0) {
        if (now - w->pingSent > LateMs)
            w->heldAt = now;
    } else if (pa_operation* op = pa_context_get_server_info(w->ctx, onPong, w)) {
        w->pingSent = now;
        pa_operation_unref(op);
    }
    pa_context_rttime_restart(w->ctx, e, pa_rtclock_now() + pa_usec_t(PingMs) * PA_USEC_PER_MSEC);
}

void TAudWatch::onPong(pa_context*, const pa_server_info* info, void* self)
{
    auto* w = static_cast<TAudWatch*>(self);
    if (info) {
        std::lock_guard<std::mutex> g(w->lock);
        const char* names[2] = {info->default_sink_name, info->default_source_name};
        for (int i = 0; i < 2; ++i) {
            char name[NameMax] = {};
            if (names[i])
                std::strncpy(name, names[i], NameMax - 1);
            // A new default moves the streams of ALSA's plugin to it: they are held up meanwhile.
            if (w->defaults[i][0] && std::strcmp(name, w->defaults[i]) != 0)
                w->movedAt[i] = nowMs();
            std::memcpy(w->defaults[i], name, NameMax);
        }
    }
    const qint64 now = nowMs();
    if (w->pingSent >= 0 && now - w->pingSent > LateMs)
        w->heldAt = now;
    w->pingSent = -1;
}

void TAudWatch::onState(pa_context* ctx, void* self)
{
    switch (pa_context_get_state(ctx)) {
    case PA_CONTEXT_READY: {
        auto* w = static_cast<TAudWatch*>(self);
        w->up = true;
        w->wasUp = true;
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE);
        if (pa_operation* op = pa_context_subscribe(ctx, mask, nullptr, nullptr))
            pa_operation_unref(op);
        if (!w->ping)
            w->ping = pa_context_rttime_new(ctx, pa_rtclock_now() + pa_usec_t(PingMs) * PA_USEC_PER_MSEC, onPing, w);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        static_cast<TAudWatch*>(self)->up = false;
        static_cast<TAudWatch*>(self)->over = true;
        emit static_cast<TAudWatch*>(self)->lost();
        break;
    default:
        break;
    }
}

// A sink or a source that goes into or out of suspension holds its streams up.
void TAudWatch::changed(bool source, quint32 index, bool isSuspended, const char* name)
{
    int at = -1;
    for (int i = 0; i < nSuspended; ++i)
        if (suspended[size_t(i)].index == index && suspended[size_t(i)].source == source)
            at = i;
    if (isSuspended == (at >= 0))
        return;
    if (name) {
        std::lock_guard<std::mutex> g(lock);
        Change* c = nullptr;
        for (Change& k : changes)
            if (k.at >= 0 && k.source == source && std::strncmp(k.name, name, NameMax - 1) == 0)
                c = &k;
        if (!c) {
            c = &changes[size_t(nextChange)];
            nextChange = (nextChange + 1) % int(changes.size());
        }
        c->source = source;
        std::memset(c->name, 0, NameMax);
        std::strncpy(c->name, name, NameMax - 1);
        c->at = nowMs();
    }
    if (at >= 0)
        suspended[size_t(at)] = suspended[size_t(--nSuspended)];
    else if (nSuspended < int(suspended.size()))
        suspended[size_t(nSuspended++)] = Held{index, source};
}

template <class Info>
void TAudWatch::onChanged(pa_context*, const Info* info, int, void* self)
{
    if (info)
        static_cast<TAudWatch*>(self)->changed(std::is_same<Info, pa_source_info>::value, info->index,
                                               isSuspended(info), info->name);
}

void TAudWatch::onEvent(pa_context* ctx, int type, quint32 index, void* self)
{
    auto* w = static_cast<TAudWatch*>(self);
    switch (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
    case PA_SUBSCRIPTION_EVENT_REMOVE:
        emit w->gone();
        break;
    case PA_SUBSCRIPTION_EVENT_CHANGE: {
        // Which state it is in now.
        pa_operation* op =
            (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK
                ? pa_context_get_sink_info_by_index(ctx, index, onChanged<pa_sink_info>, w)
                : pa_context_get_source_info_by_index(ctx, index, onChanged<pa_source_info>, w);
        if (op)
            pa_operation_unref(op);
        break;
    }
    default:
        break;
    }
}
