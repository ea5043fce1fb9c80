#include "terminal/engine/sound/TSndServer.h"
#include "terminal/engine/sound/TAudFrames.h"
#include "terminal/engine/sound/TSndClock.h"
#include "terminal/engine/sound/TSndRealtime.h"
#include "terminal/engine/sound/TSndStream.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QMetaObject>
#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <thread>

namespace {
constexpr int FrameBytes = TSndStream::FrameBytes;
constexpr int FrameSamples = FrameBytes / 2;
constexpr quint32 Unset = quint32(-1);
// The most of one write request met from the jitter buffer; the rest is silence.
constexpr int WriteMaxBytes = TSndStream::MaxBytes;
// The most one request is met with at all (a second of sound).
constexpr int WriteCapBytes = 16000;
// A stream that has not moved since its first fill is given this long (a fresh null sink
// takes its first fill and then nothing for up to about two seconds while it catches up).
constexpr int FirstDeadMs = 2 * TSndServer::DeadMs;
// A stream whose device resumed from a suspension and that has moved nothing since.
constexpr int ResumedDeadMs = 500;
// On PipeWire, a stream of ours that the server says changed, though neither its volume
// nor its mute did and we changed nothing of it (a suspension of its device, or its end):
// every stream of ours on that device is made again this long after the last such notice, and
// at most once in CooldownMs. What we do to a stream ourselves (make it, move it, ask for another buffer)
// the server tells within tens of milliseconds, on a busy machine later: what it tells
// within OwnQuietMs of them is theirs.
constexpr int RemakeMs = 1000;
// A device of the wished name that the server has not listed for this long is said to be missing.
constexpr int AbsentMs = 2000;
constexpr int OwnQuietMs = 1000;
constexpr int CooldownMs = 1500;
} // namespace

// A device's record, shared by its handle (GUI thread) and the loop that serves it.
struct TSndNode {
    int channel = 0; // -1: the microphone
    bool input = false;
    // The wish, the buffers, the serving loop, and the writes of the published values;
    // held by a loop's thread for one step, never across a call of the server's library.
    std::mutex m;
    QString device;
    quint64 gen = 0;
    QIODevice* src = nullptr;
    TAudFrames* dst = nullptr;
    int startBytes = TSndStream::StartBytes;
    int calmMs = TSndStream::CalmMs;
    TSndLoop* owner = nullptr; // the loop that serves it: no other writes to it
    // Published.
    std::atomic<int> state{int(TSndStream::State::Closed)};
    std::atomic<int> bufferBytes{0}, underruns{0}, serverDry{0}, restarts{0}, revived{0}, shrinks{0}, opened{0};
    std::atomic<qint64> bytes{0}, lost{0};
    std::atomic<quint64> wishGen{0};    // the GUI thread's gen, readable without the lock
    std::atomic<quint64> settledGen{0}; // the wish the loop has settled: open, or waiting for the server or the device
};

// One loop's side of a record: only that loop's thread touches it.
struct TSndPort {
    std::shared_ptr<TSndNode> node;
    TSndLoop* loop = nullptr;
    pa_stream* s = nullptr;
    quint64 doneGen = 0;
    QByteArray name; // the device on the server; empty: its default
    QString label;   // the name wished for, as the log says it
    bool wantOpen = false;
    bool wasReady = false; // a stream of this wish was ready: one made after it is made again
    bool failSaid = false;
    bool absentSaid = false;
    qint64 absentAt = -1; // the server's lists had no device of its name since then
    bool deadSaid = false;
    bool remade = false; // made again by us (its device changed, or it moved nothing): no restart
    qint64 ownAt = 0;      // we last made it, moved it or asked for another buffer then
    QByteArray look;       // its volume and mute, as the server last told them
    qint64 remakeAt = -1;  // to be made again then (-1: not due)
    qint64 remadeAt = -1000000;
    qint64 retryAt = 0; // a stream the server refused or lost is tried again from then
    int tlength = 0;
    int startTl = 0;       // the buffer the stream started with
    qint64 givenBytes = 0; // since the stream opened
    qint64 calmFrom = 0;
    qint64 movedAt = 0;    // the stream's last request or delivery
    qint64 resumedAt = -1; // its device's last resume, while nothing moved since
    int moves = 0;         // requests or deliveries since the stream opened
    int stillRemakes = 0;  // made again for moving nothing, since it last moved
    bool grownSaid = false;
    int underruns = 0, serverDry = 0, restarts = 0, revived = 0, shrinks = 0, opened = 0;
    qint16 frame[FrameSamples] = {};
    int fill = 0;
    char buf[WriteMaxBytes] = {};
};

// A stream of one loop's, and what its callbacks are given.
struct TSndBind {
    TSndLoop* loop;
    TSndPort* port;
    pa_stream* s;
};

// One main loop and its context.
struct TSndLoop {
    TSndServer* srv = nullptr;
    pa_threaded_mainloop* ml = nullptr;
    pa_mainloop_api* api = nullptr;
    pa_context* ctx = nullptr;
    int wakeFd = -1;
    pa_io_event* wakeEv = nullptr;
    pa_time_event* beatEv = nullptr;
    pa_time_event* retryEv = nullptr;
    std::atomic<qint64> beat{0};
    std::atomic<bool> abandoned{false}; // left behind: it serves nothing any more
    std::atomic<bool> returned{false};  // left behind and back: its streams and context ended
    std::atomic<bool> quitting{false};
    std::atomic<int> holdMs{0};
    std::atomic<bool> quitDone{false};
    std::vector<std::unique_ptr<TSndPort>> ports;
    std::vector<TSndBind*> binds; // the streams it made and has not ended
    QStringList sinks, sources;
    QByteArray defSink, defSource;
    int listing = 0;
    bool relistDue = false;
    bool wasUp = false;
    qint64 lastBeat = 0;
    qint64 lateAt = -1000000;
    qint64 graceAt = -1000000; // the beat came LateBeatMs late then: what it measures starts again there
    bool rtAsked = false;
    qint64 rtAgainAt = -1; // taken back to normal scheduling: asked again from then
    qint64 pingAt = 0;
    bool pingOut = false;
    qint64 aliveSince = -1; // the server has answered every ping since then; -1: it does not
    bool pipeWire = false;  // the server is PipeWire's

    void start();
    void connectCtx();
    void lostCtx();
    void dropCtx(); // the context let go of, its callbacks first
    void sync();
    void openNode(TSndPort* p);
    void closeNode(TSndPort* p);
    void remake(TSndPort* p); // made again by us at once: no restart counted, nothing said
    int leastBytes(TSndPort* p) const; // the least buffer an output asks for
    void subscribe();
    void endStream(TSndBind* b);
    void endAll(); // a loop left behind, back: all of its own ends
    // The port a callback's stream serves, or null where the stream is no longer the port's
    // (or the loop was left behind).
    static TSndPort* served(pa_stream* s, void* bind);
    static TSndPort* moving(pa_stream* s, void* bind); // served, for a request: its movement noted
    static void moved(TSndPort* p)
    {
        p->movedAt = sndClockMs();
        if (++p->moves >= 2) // past the first fill of a fresh stream
            p->stillRemakes = 0;
    }
    // The record's published side, written only by the loop that serves it.
    template <class F> bool pub(TSndPort* p, F&& f)
    {
        TSndNode& n = *p->node;
        std::lock_guard<std::mutex> g(n.m);
        if (n.owner != this)
            return false;
        f(n);
        return true;
    }
    void setState(TSndPort* p, TSndStream::State st)
    {
        pub(p, [st](TSndNode& n) { n.state = int(st); });
    }
    void settle(TSndPort* p)
    {
        const quint64 g = p->doneGen;
        pub(p, [g](TSndNode& n) { n.settledGen = g; });
    }
    void counts(TSndPort* p);
    void relist();
    void listsDone();
    void retryWaiting();
    void follow(bool input, const QByteArray& def);
    void calm();
    void ping(qint64 now);
    void watch(qint64 now);
    void late(); // our own thread was held up: what comes now is ours to count
    void absent(qint64 now);
    qint64 readyAt = 0; // the context last became ready then
    bool anyWanted() const;
    void realtime(qint64 now);
    void streamSeen(uint32_t idx, bool input, const QByteArray& look);
    void remakeChanged(qint64 now);
    bool lateRecently() const { return sndClockMs() - lateAt <= TSndStream::LateSpanMs; }
    static QString whose(const TSndPort* p)
    {
        return p->node->input ? QStringLiteral("Микрофон") : QStringLiteral("Канал %1").arg(p->node->channel + 1);
    }
    // The device as every line names it: «Микрофон: устройство ввода X», «Канал N: устройство вывода X».
    static QString who(const TSndPort* p)
    {
        return whose(p) +
               (p->node->input ? QStringLiteral(": устройство ввода ") : QStringLiteral(": устройство вывода ")) +
               (p->label.isEmpty() ? QStringLiteral("default") : p->label);
    }

    static void onWake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self);
    static void onBeat(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onCtx(pa_context* c, void* self);
    static void onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t idx, void* self);
    static void onServerInfo(pa_context* c, const pa_server_info* i, void* self);
    static void onPing(pa_context* c, const pa_server_info* i, void* self);
    void onDevice(pa_context* c, const char* name, int eol, bool source);
    static void onSink(pa_context* c, const pa_sink_info* i, int eol, void* self);
    static void onSource(pa_context* c, const pa_source_info* i, int eol, void* self);
    static void onSinkInput(pa_context* c, const pa_sink_input_info* i, int eol, void* self);
    static void onSourceOutput(pa_context* c, const pa_source_output_info* i, int eol, void* self);
    static void onStream(pa_stream* s, void* bind);
    static void onEnding(pa_stream* s, void*); // a stream let go of before it was up
    static void onWrite(pa_stream* s, size_t n, void* bind);
    static void onRead(pa_stream* s, size_t n, void* bind);
    static void onUnderflow(pa_stream* s, void* bind);
    static void onSuspended(pa_stream* s, void* bind);
};

namespace {
void arm(pa_mainloop_api* api, pa_time_event* e, int ms)
{
    struct timeval tv;
    pa_timeval_add(pa_gettimeofday(&tv), pa_usec_t(ms) * 1000);
    api->time_restart(e, &tv);
}

pa_time_event* timer(pa_mainloop_api* api, int ms, pa_time_event_cb_t cb, void* self)
{
    struct timeval tv;
    pa_timeval_add(pa_gettimeofday(&tv), pa_usec_t(ms) * 1000);
    return api->time_new(api, &tv, cb, self);
}
} // namespace

// What the server's library reports of a stream, in our words.
static QString errorText(int err)
{
    switch (err) {
    case PA_OK:
        return QStringLiteral("без ошибки");
    case PA_ERR_ACCESS:
        return QStringLiteral("доступ запрещён");
    case PA_ERR_NOENTITY:
        return QStringLiteral("устройства нет");
    case PA_ERR_KILLED:
        return QStringLiteral("поток закрыт сервером");
    case PA_ERR_CONNECTIONREFUSED:
        return QStringLiteral("сервер отказал в соединении");
    case PA_ERR_CONNECTIONTERMINATED:
        return QStringLiteral("соединение с сервером прервано");
    case PA_ERR_TIMEOUT:
        return QStringLiteral("сервер не ответил вовремя");
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
        return QStringLiteral("устройство не принимает такой поток");
    case PA_ERR_BUSY:
        return QStringLiteral("устройство занято");
    case PA_ERR_BADSTATE:
        return QStringLiteral("устройство в неподходящем состоянии");
    default:
        return QStringLiteral("ошибка сервера %1").arg(err);
    }
}

// A stream on a device by name stays there: when the device goes, the server would move it
// to its default, and it fails instead, to be opened again by its name when the device is
// back. One on the default follows the default.
// - PulseAudio: an output asks for its buffer as a whole (tlength, the server's and ours
//   together), refilled half a frame at a time, without latency adjustment: the server then
//   runs the sink at what is left after two refills (20 ms of 40), where adjustment would
//   halve that and wake the server twice as often.
// - PipeWire: an output asks for three frames, refilled a frame at a time, with latency
//   adjustment (with less, or without adjustment, PipeWire lets a recording of the same
//   device go 100 ms and more without a delivery).
// - The microphone asks for a frame at a time, with latency adjustment: the source delivers
//   each frame as it is recorded.
static pa_stream_flags_t flags(const char* dev, bool adjust)
{
    return pa_stream_flags_t((adjust ? PA_STREAM_ADJUST_LATENCY : 0) | (dev ? PA_STREAM_DONT_MOVE : 0));
}

static pa_buffer_attr playAttr(int tlength, bool pipeWire)
{
    pa_buffer_attr a;
    a.maxlength = Unset;
    a.tlength = quint32(tlength);
    a.prebuf = Unset;
    a.minreq = pipeWire ? FrameBytes : FrameBytes / 2;
    a.fragsize = Unset;
    return a;
}

// The least buffer an output asks for on PipeWire.
constexpr int PipeWireStartBytes = 3 * FrameBytes;

// An output's buffer asked for anew, without waiting for the server's answer.
static void askBuffer(TSndLoop* l, TSndPort* p)
{
    const pa_buffer_attr a = playAttr(p->tlength, l->pipeWire);
    p->ownAt = sndClockMs();
    if (pa_operation* o = pa_stream_set_buffer_attr(p->s, &a, nullptr, nullptr))
        pa_operation_unref(o);
    const int t = p->tlength;
    l->pub(p, [t](TSndNode& n) { n.bufferBytes = t; });
}

// ---- the loop ---------------------------------------------------------------------------

void TSndLoop::start()
{
    ml = pa_threaded_mainloop_new();
    api = pa_threaded_mainloop_get_api(ml);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeEv = api->io_new(api, wakeFd, PA_IO_EVENT_INPUT, &TSndLoop::onWake, this);
    beat = sndClockMs();
    lastBeat = beat;
    beatEv = timer(api, TSndServer::BeatMs, &TSndLoop::onBeat, this);
    retryEv = timer(api, 0, &TSndLoop::onRetry, this); // connects at once
    pa_threaded_mainloop_set_name(ml, "kv612-sound");
    pa_threaded_mainloop_start(ml);
}

void TSndLoop::connectCtx()
{
    if (ctx || quitting || abandoned)
        return;
    pa_proplist* p = pa_proplist_new();
    pa_proplist_sets(p, PA_PROP_APPLICATION_NAME, "KV-612");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ID, "kv612");
    ctx = pa_context_new_with_proplist(api, "KV-612", p);
    pa_proplist_free(p);
    if (!ctx) {
        arm(api, retryEv, TSndServer::ReconnectMs);
        return;
    }
    ++srv->nContexts;
    pa_context_set_state_callback(ctx, &TSndLoop::onCtx, this);
    pa_context_set_subscribe_callback(ctx, &TSndLoop::onEvent, this);
    pingOut = false;
    aliveSince = -1;
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        lostCtx();
}

void TSndLoop::dropCtx()
{
    if (!ctx)
        return;
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_set_subscribe_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
    ctx = nullptr;
    pingOut = false;
    aliveSince = -1;
    pipeWire = false; // the next server says what it is
}

// The context failed or ended: every stream is let go of, and a fresh context is tried later.
void TSndLoop::lostCtx()
{
    if (wasUp)
        srv->sayState(this, srv->lostSaid, true,
                      QStringLiteral("Звуковой сервер недоступен: звук вернётся сам, когда сервер ответит"));
    for (auto& p : ports)
        if (p->s) {
            closeNode(p.get());
            setState(p.get(), p->wantOpen ? TSndStream::State::Waiting : TSndStream::State::Closed);
            // The tests' teardown that sticks, amid the streams: what this loop writes of the
            // rest once it returns must not reach a fresh loop's records.
            if (const int ms = srv->teardownHoldMs.exchange(0))
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    dropCtx();
    listing = 0;
    relistDue = false;
    srv->setReady(this, false);
    wasUp = false;
    sinks.clear();
    sources.clear();
    srv->publish(this, {}, {});
    for (auto& p : ports)
        settle(p.get()); // each waits for the server
    if (!srv->everReady && anyWanted())
        srv->sayState(this, srv->lateSaid, true,
                      QStringLiteral("Звуковой сервер пока не отвечает: устройства откроются, когда он ответит"));
    if (!quitting && !abandoned)
        arm(api, retryEv, TSndServer::ReconnectMs);
}

bool TSndLoop::anyWanted() const
{
    for (const auto& p : ports)
        if (p->wantOpen)
            return true;
    return false;
}

void TSndLoop::onCtx(pa_context* c, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (l->abandoned || c != l->ctx)
        return;
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY: {
        l->wasUp = true;
        l->srv->sayState(l, l->srv->lostSaid, false, QStringLiteral("Звуковой сервер снова доступен"));
        l->srv->sayState(l, l->srv->silentSaid, false, QString()); // a fresh connection: nothing to say
        l->srv->sayState(l, l->srv->lateSaid, false, QStringLiteral("Звуковой сервер ответил: устройства открываются"));
        l->srv->setReady(l, true);
        if (l->srv->stallOpen.load())
            l->srv->say(l, QStringLiteral("Звук: соединение со звуковым сервером снова работает"));
        l->subscribe();
        l->aliveSince = sndClockMs();
        l->readyAt = l->aliveSince;
        l->relist();
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        l->lostCtx();
        break;
    default:
        break;
    }
}

// The server's notices asked for: its devices and itself, and on PipeWire the streams' own
// changes too (see streamSeen); PulseAudio is spared every client's stream notices.
void TSndLoop::subscribe()
{
    int mask = PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER;
    if (pipeWire)
        mask |= PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT;
    if (pa_operation* o = pa_context_subscribe(ctx, pa_subscription_mask_t(mask), nullptr, nullptr))
        pa_operation_unref(o);
}

void TSndLoop::onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t idx, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (l->abandoned || c != l->ctx)
        return;
    const int facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A device's own changes (its volume, its suspension) change no list.
    // Streams' own changes: on PipeWire, one of ours may be a suspension of its device.
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT || facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
        if (l->pipeWire && type == PA_SUBSCRIPTION_EVENT_CHANGE) {
            pa_operation* o = facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT
                                  ? pa_context_get_sink_input_info(c, idx, &TSndLoop::onSinkInput, l)
                                  : pa_context_get_source_output_info(c, idx, &TSndLoop::onSourceOutput, l);
            if (o)
                pa_operation_unref(o);
        }
        return;
    }
    // A device's own changes (its volume, its suspension) change no list.
    if (facility != PA_SUBSCRIPTION_EVENT_SERVER && type == PA_SUBSCRIPTION_EVENT_CHANGE)
        return;
    l->relist();
}

void TSndLoop::relist()
{
    if (!ctx || pa_context_get_state(ctx) != PA_CONTEXT_READY)
        return;
    if (listing > 0) {
        relistDue = true;
        return;
    }
    listing = 3;
    sinks.clear();
    sources.clear();
    pa_operation* o[3] = {pa_context_get_server_info(ctx, &TSndLoop::onServerInfo, this),
                          pa_context_get_sink_info_list(ctx, &TSndLoop::onSink, this),
                          pa_context_get_source_info_list(ctx, &TSndLoop::onSource, this)};
    for (pa_operation* op : o) {
        if (op)
            pa_operation_unref(op);
        else
            --listing;
    }
    if (listing == 0)
        listsDone();
}

void TSndLoop::onServerInfo(pa_context* c, const pa_server_info* i, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (l->abandoned || c != l->ctx)
        return;
    if (i) {
        const bool pw = i->server_name && std::strstr(i->server_name, "PipeWire");
        if (pw != l->pipeWire) {
            l->pipeWire = pw;
            l->subscribe();
        }
        const QByteArray sink = i->default_sink_name ? QByteArray(i->default_sink_name) : QByteArray();
        const QByteArray source = i->default_source_name ? QByteArray(i->default_source_name) : QByteArray();
        if (!l->defSink.isEmpty() && sink != l->defSink)
            l->follow(false, sink);
        if (!l->defSource.isEmpty() && source != l->defSource)
            l->follow(true, source);
        l->defSink = sink;
        l->defSource = source;
    }
    if (--l->listing == 0)
        l->listsDone();
}

// The answer to a ping: the server answers.
void TSndLoop::onPing(pa_context* c, const pa_server_info*, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (l->abandoned || c != l->ctx)
        return;
    l->pingOut = false;
    if (l->aliveSince < 0)
        l->aliveSince = sndClockMs();
    l->srv->sayState(l, l->srv->silentSaid, false, QStringLiteral("Звуковой сервер снова отвечает"));
}

// One device of a list (a sink or a source), or its end (eol).
void TSndLoop::onDevice(pa_context* c, const char* name, int eol, bool source)
{
    if (abandoned || c != ctx)
        return;
    if (eol == 0 && name) {
        (source ? sources : sinks) << QString::fromUtf8(name);
        return;
    }
    if (--listing == 0)
        listsDone();
}

void TSndLoop::onSink(pa_context* c, const pa_sink_info* i, int eol, void* self)
{
    static_cast<TSndLoop*>(self)->onDevice(c, i ? i->name : nullptr, eol, false);
}

void TSndLoop::onSource(pa_context* c, const pa_source_info* i, int eol, void* self)
{
    static_cast<TSndLoop*>(self)->onDevice(c, i ? i->name : nullptr, eol, true);
}

namespace {
// What the server's notice of a stream's change may be of, beside a suspension.
QByteArray look(const pa_cvolume& v, int mute)
{
    QByteArray b(reinterpret_cast<const char*>(&v), int(sizeof v));
    b.append(char(mute));
    return b;
}
} // namespace

void TSndLoop::onSinkInput(pa_context* c, const pa_sink_input_info* i, int eol, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (i && eol == 0 && c == l->ctx && !l->abandoned)
        l->streamSeen(i->index, false, look(i->volume, i->mute));
}

void TSndLoop::onSourceOutput(pa_context* c, const pa_source_output_info* i, int eol, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (i && eol == 0 && c == l->ctx && !l->abandoned)
        l->streamSeen(i->index, true, look(i->volume, i->mute));
}

// One of our streams the server says changed: where neither its volume nor its mute did
// and nothing of ours explains it, every stream of ours on its device is to be made again.
void TSndLoop::streamSeen(uint32_t idx, bool input, const QByteArray& seen)
{
    const qint64 now = sndClockMs();
    TSndPort* p = nullptr;
    for (auto& q : ports)
        if (q->node->input == input && q->s && pa_stream_get_state(q->s) == PA_STREAM_READY &&
            pa_stream_get_index(q->s) == idx)
            p = q.get();
    if (!p)
        return;
    const bool same = p->look == seen;
    p->look = seen;
    // Ours too: what the server tells of our streams after this loop's own pause (the
    // program stopped or starved: they ran dry or over meanwhile), on a busy machine later.
    if (!same || now - p->ownAt < OwnQuietMs || now - graceAt < 2 * OwnQuietMs)
        return;
    const uint32_t dev = pa_stream_get_device_index(p->s);
    // After the last of them (a starved server may take a while), and CooldownMs after the
    // last making again at the soonest: a notice that comes sooner is put off, not dropped.
    for (auto& q : ports)
        if (q->node->input == input && q->s && pa_stream_get_state(q->s) == PA_STREAM_READY &&
            pa_stream_get_device_index(q->s) == dev)
            q->remakeAt = std::max(now + RemakeMs, q->remadeAt + CooldownMs);
}

void TSndLoop::remakeChanged(qint64 now)
{
    for (auto& up : ports) {
        TSndPort* p = up.get();
        if (p->remakeAt < 0 || now < p->remakeAt)
            continue;
        p->remakeAt = -1;
        if (!p->s || pa_stream_get_state(p->s) != PA_STREAM_READY)
            continue;
        p->remadeAt = now;
        remake(p);
    }
}

void TSndLoop::listsDone()
{
    // The names first: a list counted is one whose names can be read.
    srv->publish(this, sinks, sources);
    if (relistDue) {
        relistDue = false;
        relist();
        return;
    }
    retryWaiting();
}

// The streams on the server's default move with it (servers differ in whether they do it
// themselves).
void TSndLoop::follow(bool input, const QByteArray& def)
{
    if (def.isEmpty())
        return;
    for (auto& p : ports) {
        if (!p->s || p->node->input != input || !p->name.isEmpty() || pa_stream_get_state(p->s) != PA_STREAM_READY)
            continue;
        const uint32_t idx = pa_stream_get_index(p->s);
        p->ownAt = sndClockMs();
        pa_operation* o = input ? pa_context_move_source_output_by_name(ctx, idx, def.constData(), nullptr, nullptr)
                                : pa_context_move_sink_input_by_name(ctx, idx, def.constData(), nullptr, nullptr);
        if (o)
            pa_operation_unref(o);
    }
}

void TSndLoop::retryWaiting()
{
    const qint64 now = sndClockMs();
    qint64 next = -1;
    for (auto& p : ports) {
        if (!p->wantOpen || p->s)
            continue;
        if (now < p->retryAt) {
            next = next < 0 ? p->retryAt : std::min(next, p->retryAt);
            continue;
        }
        openNode(p.get());
    }
    if (next >= 0)
        arm(api, retryEv, int(next - now) + 1);
}

// A device the server has not listed for AbsentMs of its answering (a server that came back
// lists its devices a moment after it answers) is said to be missing, once for the wish.
void TSndLoop::absent(qint64 now)
{
    if (!ctx || pa_context_get_state(ctx) != PA_CONTEXT_READY)
        return;
    for (auto& up : ports) {
        TSndPort* p = up.get();
        if (p->s || !p->wantOpen || p->absentAt < 0 || p->absentSaid ||
            now - std::max({p->absentAt, readyAt, graceAt}) < AbsentMs)
            continue;
        p->absentSaid = true;
        srv->say(this, who(p) + QStringLiteral(" отсутствует на звуковом сервере; оно откроется, когда появится"));
    }
}

void TSndLoop::late()
{
    lateAt = sndClockMs();
}

void TSndLoop::onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (l->abandoned || l->quitting)
        return;
    if (!l->ctx) {
        l->connectCtx();
        return;
    }
    l->retryWaiting();
}

void TSndLoop::onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    quint64 v;
    [[maybe_unused]] const ssize_t r = ::read(fd, &v, sizeof v);
    if (const int ms = l->holdMs.exchange(0))
        std::this_thread::sleep_for(std::chrono::milliseconds(ms)); // the tests' stuck loop
    if (l->abandoned)
        return;
    l->sync();
}

// The wishes of the GUI thread: streams opened, closed, devices forgotten.
void TSndLoop::sync()
{
    std::vector<std::shared_ptr<TSndNode>> all;
    {
        std::lock_guard<std::mutex> g(srv->lock);
        all = srv->nodes;
    }
    const auto serves = [this](TSndNode& n) {
        std::lock_guard<std::mutex> g(n.m);
        return n.owner == this;
    };
    // Those no longer wanted (their handles gone) end here.
    for (auto it = ports.begin(); it != ports.end();) {
        const bool kept = std::find(all.begin(), all.end(), (*it)->node) != all.end() && serves(*(*it)->node);
        if (!kept) {
            closeNode(it->get());
            it = ports.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& n : all) {
        TSndPort* p = nullptr;
        for (auto& q : ports)
            if (q->node == n)
                p = q.get();
        if (!p) {
            if (!serves(*n))
                continue;
            ports.push_back(std::make_unique<TSndPort>());
            p = ports.back().get();
            p->node = n;
            p->loop = this;
        }
        QString dev;
        quint64 gen;
        {
            std::lock_guard<std::mutex> g(n->m);
            dev = n->device;
            gen = n->gen;
        }
        if (gen == p->doneGen)
            continue;
        p->doneGen = gen;
        closeNode(p);
        p->wantOpen = !dev.isEmpty();
        p->name = TSndServer::defaultName(dev) ? QByteArray() : dev.toUtf8();
        p->label = dev;
        p->wasReady = false;
        p->failSaid = false;
        p->absentSaid = false;
        p->absentAt = -1;
        p->deadSaid = false;
        p->remade = false;
        p->retryAt = 0;
        p->stillRemakes = 0;
        p->grownSaid = false;
        p->underruns = p->serverDry = p->restarts = p->revived = p->shrinks = 0;
        counts(p);
        setState(p, p->wantOpen ? TSndStream::State::Waiting : TSndStream::State::Closed);
        if (p->wantOpen)
            openNode(p);
        else
            settle(p);
    }
    if (quitting) {
        for (auto& p : ports)
            closeNode(p.get());
        dropCtx();
        quitDone = true;
    }
}

// The port's counters published.
void TSndLoop::counts(TSndPort* p)
{
    pub(p, [p](TSndNode& n) {
        n.underruns = p->underruns;
        n.serverDry = p->serverDry;
        n.restarts = p->restarts;
        n.revived = p->revived;
        n.shrinks = p->shrinks;
        n.opened = p->opened;
    });
}

void TSndLoop::endStream(TSndBind* b)
{
    pa_stream* s = b->s;
    pa_stream_set_write_callback(s, nullptr, nullptr);
    pa_stream_set_read_callback(s, nullptr, nullptr);
    pa_stream_set_underflow_callback(s, nullptr, nullptr);
    pa_stream_set_suspended_callback(s, nullptr, nullptr);
    if (pa_stream_get_state(s) == PA_STREAM_CREATING) {
        // The server has not answered its creation yet, and a stream cannot be disconnected
        // before: it would come up later with no one to end it. It ends when it is up.
        pa_stream_set_state_callback(s, &TSndLoop::onEnding, nullptr);
    } else {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        if (pa_stream_get_state(s) == PA_STREAM_READY)
            pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
    binds.erase(std::find(binds.begin(), binds.end(), b));
    delete b;
}

void TSndLoop::closeNode(TSndPort* p)
{
    if (!p->s)
        return;
    pa_stream* s = p->s;
    p->s = nullptr;
    pub(p, [](TSndNode& n) { n.bufferBytes = 0; });
    for (TSndBind* b : binds)
        if (b->s == s) {
            endStream(b);
            return;
        }
}

void TSndLoop::remake(TSndPort* p)
{
    closeNode(p);
    p->remade = true;
    p->retryAt = 0;
    openNode(p);
}

int TSndLoop::leastBytes(TSndPort* p) const
{
    int start;
    {
        std::lock_guard<std::mutex> g(p->node->m);
        start = p->node->startBytes;
    }
    return pipeWire ? std::max(start, PipeWireStartBytes) : start;
}

void TSndLoop::endAll()
{
    while (!binds.empty())
        endStream(binds.back());
    for (auto& p : ports)
        p->s = nullptr;
    ports.clear();
    dropCtx();
}

void TSndLoop::onEnding(pa_stream* s, void*)
{
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(s); // terminated next
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_unref(s);
        break;
    default:
        break;
    }
}

TSndPort* TSndLoop::moving(pa_stream* s, void* bind)
{
    TSndPort* p = served(s, bind);
    if (p)
        moved(p);
    return p;
}

TSndPort* TSndLoop::served(pa_stream* s, void* bind)
{
    auto* b = static_cast<TSndBind*>(bind);
    if (b->loop->abandoned)
        return nullptr;
    return b->port->s == s ? b->port : nullptr;
}

void TSndLoop::openNode(TSndPort* p)
{
    TSndNode* n = p->node.get();
    if (p->s || !p->wantOpen || abandoned)
        return;
    if (!ctx || pa_context_get_state(ctx) != PA_CONTEXT_READY || listing > 0) {
        setState(p, TSndStream::State::Waiting);
        if (!ctx || (wasUp && listing == 0))
            settle(p); // the server is away: it opens when it is back
        return;
    }
    if (!p->name.isEmpty()) {
        const QStringList& list = n->input ? sources : sinks;
        const QString want = QString::fromUtf8(p->name);
        QString found;
        for (const QString& d : list)
            if (d == want || (want.size() == 64 && d.left(64) == want)) { // a name a record cut to 64 characters
                found = d;
                break;
            }
        if (found.isEmpty()) {
            setState(p, TSndStream::State::Waiting); // it opens when the server lists it
            settle(p);
            if (p->absentAt < 0)
                p->absentAt = sndClockMs(); // said if still so a while later (absent())
            return;
        }
        p->absentAt = -1;
        p->name = found.toUtf8();
    }
    pa_sample_spec ss;
    ss.format = PA_SAMPLE_S16LE;
    ss.rate = 8000;
    ss.channels = 1;
    const QByteArray title = n->input ? QByteArrayLiteral("KV-612: микрофон")
                                      : QStringLiteral("KV-612: канал %1").arg(n->channel + 1).toUtf8();
    pa_stream* s = pa_stream_new(ctx, title.constData(), &ss, nullptr);
    if (!s) {
        setState(p, TSndStream::State::Waiting);
        return;
    }
    p->s = s;
    p->ownAt = sndClockMs();
    p->look.clear();
    p->remakeAt = -1;
    p->fill = 0;
    p->givenBytes = 0;
    p->moves = 0;
    p->resumedAt = -1;
    p->calmFrom = sndClockMs();
    p->movedAt = p->calmFrom;
    auto* b = new TSndBind{this, p, s};
    binds.push_back(b);
    pa_stream_set_state_callback(s, &TSndLoop::onStream, b);
    pa_stream_set_suspended_callback(s, &TSndLoop::onSuspended, b);
    const char* dev = p->name.isEmpty() ? nullptr : p->name.constData();
    int rc;
    if (n->input) {
        pa_buffer_attr a;
        a.maxlength = Unset;
        a.tlength = Unset;
        a.prebuf = Unset;
        a.minreq = Unset;
        a.fragsize = FrameBytes;
        pa_stream_set_read_callback(s, &TSndLoop::onRead, b);
        rc = pa_stream_connect_record(s, dev, &a, flags(dev, true));
    } else {
        const int start = leastBytes(p);
        if (p->tlength < start || !p->wasReady)
            p->tlength = start;
        p->startTl = p->tlength;
        const pa_buffer_attr a = playAttr(p->tlength, pipeWire);
        pa_stream_set_write_callback(s, &TSndLoop::onWrite, b);
        pa_stream_set_underflow_callback(s, &TSndLoop::onUnderflow, b);
        rc = pa_stream_connect_playback(s, dev, &a, flags(dev, pipeWire), nullptr, nullptr);
    }
    if (abandoned)
        return; // left behind while it asked: its streams end with it
    setState(p, TSndStream::State::Opening);
    if (rc < 0) {
        closeNode(p);
        setState(p, TSndStream::State::Waiting);
        p->retryAt = sndClockMs() + TSndServer::ReconnectMs;
        settle(p);
    }
}

void TSndLoop::onStream(pa_stream* s, void* bind)
{
    TSndPort* p = served(s, bind);
    if (!p)
        return;
    TSndLoop* l = p->loop;
    TSndNode* n = p->node.get();
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY: {
        const bool remade = p->remade;
        p->remade = false;
        // Said at the wish's first opening and after its trouble was said; a stream opened
        // again after a loss of the server is told by the server's return alone.
        const bool tell = !remade && (!p->wasReady || p->failSaid || p->absentSaid);
        if (p->wasReady && !remade)
            ++p->restarts;
        else if (!p->wasReady)
            l->srv->notifyOpened(l, n->channel, n);
        p->wasReady = true;
        p->failSaid = false;
        p->absentSaid = false;
        ++p->opened;
        p->movedAt = sndClockMs();
        int given = p->tlength; // as asked: the server counts its own latency into what it grants
        if (n->input)
            if (const pa_buffer_attr* a = pa_stream_get_buffer_attr(s))
                given = int(a->fragsize);
        l->pub(p, [given](TSndNode& x) { x.bufferBytes = given; });
        l->counts(p);
        if (tell)
            l->srv->say(l, who(p) + QStringLiteral(" открыто"));
        l->setState(p, TSndStream::State::Running);
        l->settle(p);
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
        const int err = l->ctx ? pa_context_errno(l->ctx) : 0;
        p->remade = false; // what opens it next is a restart: the stream we made again is gone
        l->closeNode(p);
        l->setState(p, p->wantOpen ? TSndStream::State::Waiting : TSndStream::State::Closed);
        p->retryAt = sndClockMs() + TSndServer::ReconnectMs;
        l->settle(p);
        if (!p->failSaid && p->wantOpen && l->ctx && pa_context_get_state(l->ctx) == PA_CONTEXT_READY) {
            p->failSaid = true;
            l->srv->say(l, QStringLiteral("%1: поток звукового сервера на %2 закрыт (%3), он откроется снова, когда "
                                          "устройство будет доступно")
                               .arg(whose(p),
                                    p->name.isEmpty() ? QStringLiteral("default") : QString::fromUtf8(p->name),
                                    errorText(err)));
        }
        l->relist(); // the device went away, or the lists are behind
        break;
    }
    default:
        break;
    }
}

void TSndLoop::onSuspended(pa_stream* s, void* bind)
{
    TSndPort* p = served(s, bind);
    if (!p)
        return;
    const qint64 now = sndClockMs();
    p->movedAt = now;
    p->resumedAt = pa_stream_is_suspended(s) == 0 ? now : -1;
}

void TSndLoop::onWrite(pa_stream* s, size_t nbytes, void* bind)
{
    const qint64 began = sndClockMs();
    TSndPort* p = moving(s, bind);
    if (!p)
        return;
    TSndLoop* l = p->loop;
    TSndNode& n = *p->node;
    // Whole frames: the jitter buffer gives nothing less; a request's rest is met by the next
    // frame. What the server asks past the largest buffer (after a pause of its own, or an
    // underrun) is met with silence: the jitter buffer is not drained to catch up.
    qint64 frames = qint64(std::min<size_t>((nbytes + FrameBytes - 1) / FrameBytes, WriteCapBytes / FrameBytes));
    qint64 fromSource = WriteMaxBytes;
    while (frames > 0) {
        const qint64 want = std::min<qint64>(frames, WriteMaxBytes / FrameBytes) * FrameBytes;
        qint64 got = 0;
        {
            // The jitter buffer may give fewer frames than asked at a time (it stops where
            // its ring runs empty, or one frame short of the request): asked again, it
            // gives the rest, the lost ones as it hides them. Only one that gives nothing
            // (paused, or none there) leaves the rest silent.
            std::lock_guard<std::mutex> g(n.m);
            if (n.owner != l)
                return;
            while (n.src && got < std::min(want, fromSource)) {
                const qint64 r = n.src->read(p->buf + got, std::min(want, fromSource) - got);
                if (r <= 0)
                    break;
                got += r;
            }
            n.bytes += want;
        }
        fromSource = std::max<qint64>(0, fromSource - want);
        if (got < want)
            std::memset(p->buf + got, 0, size_t(want - got));
        const int rc = pa_stream_write(s, p->buf, size_t(want), nullptr, 0, PA_SEEK_RELATIVE);
        if (const int ms = l->srv->writeHoldMs.exchange(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(ms)); // the tests' write held up, its data sent next
        if (sndClockMs() - began > TSndStream::LateMs)
            l->late(); // held in this request (in the write, say): the underruns it causes are ours
        if (rc < 0)
            return;
        p->givenBytes += want;
        frames -= want / FrameBytes;
    }
}

void TSndLoop::onUnderflow(pa_stream* s, void* bind)
{
    TSndPort* p = served(s, bind);
    if (!p)
        return;
    TSndLoop* l = p->loop;
    // Where in the stream it ran dry (the write request that followed may already be
    // answered): within the start-up, the buffer it was first filled with aside.
    const qint64 at = pa_stream_get_underflow_index(s);
    if ((at >= 0 ? at : p->givenBytes) < qint64(TSndStream::StartUpMs) * 16 + p->startTl) // 16 bytes a millisecond
        return;
    // Our thread held up where nothing of ours measured it (in a call of the library's, or
    // not scheduled): the beat, due before this notice, has not come yet.
    if (sndClockMs() - l->lastBeat > TSndServer::BeatMs + TSndStream::LateMs)
        l->late();
    if (!l->lateRecently()) {
        ++p->serverDry; // the server held the sound up, not we
        l->counts(p);
        return;
    }
    ++p->underruns;
    p->calmFrom = sndClockMs();
    l->counts(p);
    if (p->tlength + FrameBytes > TSndStream::MaxBytes)
        return;
    p->tlength += FrameBytes;
    if (!p->grownSaid) {
        p->grownSaid = true;
        l->srv->say(l, QStringLiteral("Канал %1: звуковой выход не успевает, его буфер увеличен до %2 мс")
                           .arg(p->node->channel + 1)
                           .arg(p->tlength / (FrameBytes / 20)));
    }
    askBuffer(l, p);
}

// A grown output that played a calm spell comes down by a frame.
void TSndLoop::calm()
{
    const qint64 now = sndClockMs();
    for (auto& p : ports) {
        if (!p->s || p->node->input || pa_stream_get_state(p->s) != PA_STREAM_READY)
            continue;
        const int start = leastBytes(p.get());
        int calmMs;
        {
            std::lock_guard<std::mutex> g(p->node->m);
            calmMs = p->node->calmMs;
        }
        if (p->tlength <= start || now - p->calmFrom < calmMs)
            continue;
        p->tlength = std::max(start, p->tlength - FrameBytes);
        p->calmFrom = now;
        ++p->shrinks;
        counts(p.get());
        askBuffer(this, p.get());
    }
}

// The server is asked, PingMs apart, for its information: one that does not answer within
// that is not answering (stopped, or held), and no stream is taken for dead meanwhile.
void TSndLoop::ping(qint64 now)
{
    if (!ctx || pa_context_get_state(ctx) != PA_CONTEXT_READY)
        return;
    // Unanswered for SilentMs of the time this loop itself ran: the server is stopped or held
    // (the connection is kept, so this is no loss).
    if (pingOut && now - std::max(pingAt, graceAt) >= TSndServer::SilentMs)
        srv->sayState(this, srv->silentSaid, true,
                      QStringLiteral("Звуковой сервер не отвечает (соединение с ним есть): звук вернётся сам, когда "
                                     "сервер ответит"));
    if (now - pingAt < TSndServer::PingMs)
        return;
    if (pingOut) {
        aliveSince = -1;
        return; // the last one is still out
    }
    pingAt = now;
    if (pa_operation* o = pa_context_get_server_info(ctx, &TSndLoop::onPing, this)) {
        pingOut = true;
        pa_operation_unref(o);
    }
}

// A stream that is up and moves nothing while the program and the server both run is made
// again: its still time counts from its last movement, the server's last silence and this
// loop's own last late beat, whichever came last. One on a device the server calls suspended
// is made again too (a server may call a device suspended that is not, and leave the stream
// so), unsaid. One made again that stays still waits twice as long each time, up to 16 times.
void TSndLoop::watch(qint64 now)
{
    if (aliveSince < 0)
        return;
    for (auto& up : ports) {
        TSndPort* p = up.get();
        if (!p->s || pa_stream_get_state(p->s) != PA_STREAM_READY)
            continue;
        const bool suspended = pa_stream_is_suspended(p->s) == 1;
        if (p->resumedAt >= 0 && p->movedAt > p->resumedAt)
            p->resumedAt = -1; // it moves again
        int limit = p->resumedAt >= 0 ? ResumedDeadMs : p->moves < 2 ? FirstDeadMs : TSndServer::DeadMs;
        if (suspended)
            limit = TSndServer::DeadMs;
        // One made again that still does not move is given longer each time (a starved
        // server may take seconds to start a fresh stream): never a loop of makings.
        limit <<= std::min(p->stillRemakes, 4);
        const qint64 from = std::max({p->resumedAt >= 0 ? p->resumedAt : p->movedAt, aliveSince, graceAt});
        if (now - from <= limit)
            continue;
        ++p->revived;
        counts(p);
        const int still = p->stillRemakes;
        remake(p);
        p->stillRemakes = still + 1; // until it moves
        if (suspended)
            continue;
        if (!p->deadSaid) {
            p->deadSaid = true;
            srv->say(this, QStringLiteral("%1: поток звукового сервера на %2 не двигался %3 мс при отвечающем сервере, "
                                          "он открыт заново")
                               .arg(whose(p), p->label.isEmpty() ? QStringLiteral("default") : p->label)
                               .arg(now - from));
        }
    }
}

void TSndLoop::onRead(pa_stream* s, size_t, void* bind)
{
    TSndPort* p = served(s, bind);
    if (!p)
        return;
    TSndLoop* l = p->loop;
    TSndNode& n = *p->node;
    for (;;) {
        const void* data = nullptr;
        size_t len = 0;
        if (pa_stream_peek(s, &data, &len) < 0 || len == 0)
            return; // a notice that brought nothing is no movement
        moved(p);
        // A hole (data null) is sound the server lost: it goes on as silence, counted.
        const char* src = static_cast<const char*>(data);
        size_t left = len & ~size_t(1);
        qint64 moved = 0;
        while (left > 0) {
            const size_t k = std::min(left, size_t(FrameBytes - p->fill));
            if (src)
                std::memcpy(reinterpret_cast<char*>(p->frame) + p->fill, src + moved, k);
            else
                std::memset(reinterpret_cast<char*>(p->frame) + p->fill, 0, k);
            p->fill += int(k);
            moved += qint64(k);
            left -= k;
            if (p->fill == FrameBytes) {
                p->fill = 0;
                std::lock_guard<std::mutex> g(n.m);
                if (n.owner == l && n.dst)
                    n.dst->put(p->frame);
            }
        }
        l->pub(p, [moved, src](TSndNode& x) {
            x.bytes += moved;
            if (!src)
                x.lost += moved;
        });
        pa_stream_drop(s);
    }
}

// Real-time scheduling, asked for once by each loop's thread, and again a while after the
// real-time limit took it back to normal scheduling.
void TSndLoop::realtime(qint64 now)
{
    if (TSndRealtime::takeDrops() > 0) {
        rtAgainAt = now + TSndServer::RtAgainMs;
        srv->rtState = -1;
        srv->sayRealtime(this, -2, TSndRealtime::droppedLine());
    }
    if (rtAsked && (rtAgainAt < 0 || now < rtAgainAt))
        return;
    const bool again = rtAsked;
    rtAsked = true;
    rtAgainAt = -1;
    const pid_t tid = pid_t(syscall(SYS_gettid));
    TSndServer* s = srv;
    const TSndLoop* self = this; // compared, never followed: the loop may be gone by the answer
    std::thread([s, self, tid, again] {
        bool granted = false;
        const QString line = TSndRealtime::request(tid, &granted);
        s->rtState = granted ? 1 : -1;
        if (!again)
            s->sayRealtime(self, granted ? 1 : -1, line);
    }).detach();
}

void TSndLoop::onBeat(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    const qint64 now = sndClockMs();
    if (now - l->lastBeat > TSndServer::BeatMs + TSndStream::LateMs)
        l->lateAt = now;
    if (now - l->lastBeat > TSndServer::LateBeatMs)
        l->graceAt = now; // the program stopped or starved, or this loop held: nothing ran meanwhile
    l->lastBeat = now;
    l->beat = now;
    if (l->abandoned) {
        // Back after it was left behind: its streams and its context end, and it sleeps
        // until the guard ends its thread.
        l->endAll();
        l->returned = true;
        return;
    }
    arm(api, e, TSndServer::BeatMs);
    l->realtime(now);
    l->calm();
    l->ping(now);
    l->watch(now);
    l->absent(now);
    l->remakeChanged(now);
}

// ---- the server --------------------------------------------------------------------------

TSndServer* TSndServer::instance()
{
    // Made once and never deleted: the loop's thread may outlive the application object.
    static TSndServer* s = new TSndServer;
    return s;
}

TSndServer::TSndServer()
{
    TSndRealtime::guardSignal(); // before the loop's thread asks for real time
    loop = std::make_shared<TSndLoop>();
    loop->srv = this;
    loop->start();
}

void TSndServer::sayState(const TSndLoop* from, bool& state, bool on, const QString& text)
{
    std::lock_guard<std::mutex> g(lock);
    if (loop.get() != from || state == on)
        return;
    state = on;
    if (!text.isEmpty())
        post(text);
}

// Once in the process, and again only when what a loop got differs from what was said; the
// drop at the real-time limit (-2) once in the process.
void TSndServer::sayRealtime(const TSndLoop* from, int got, const QString& text)
{
    std::lock_guard<std::mutex> g(lock);
    if (loop.get() != from)
        return;
    if (got == -2) {
        if (rtDropSaid)
            return;
        rtDropSaid = true;
    } else {
        if (got == rtSaid)
            return;
        rtSaid = got;
    }
    post(text);
}

bool TSndServer::configured()
{
    if (instance()->everReady)
        return true;
    // A server named by its socket is there where the socket is; one named otherwise (a
    // host) is taken as there.
    const QString named = qEnvironmentVariable("PULSE_SERVER").trimmed();
    if (!named.isEmpty()) {
        for (const QString& one : named.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QString path = one;
            if (path.startsWith(QLatin1String("unix:")))
                path = path.mid(5);
            else if (!path.startsWith(QLatin1Char('/')))
                return true;
            if (QFileInfo::exists(path))
                return true;
        }
        return false;
    }
    const QString rt = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !rt.isEmpty() && QFileInfo::exists(rt + QStringLiteral("/pulse/native"));
}

bool TSndServer::defaultName(const QString& name)
{
    return name == QLatin1String("default") || name == QLatin1String("pulse") || name == QLatin1String("pipewire");
}

QStringList TSndServer::names(bool input) const
{
    std::lock_guard<std::mutex> g(lock);
    return input ? sourceNames : sinkNames;
}

std::shared_ptr<TSndLoop> TSndServer::current() const
{
    std::lock_guard<std::mutex> g(lock);
    return loop;
}

void TSndServer::attach(const std::shared_ptr<TSndNode>& n)
{
    {
        std::lock_guard<std::mutex> g(lock);
        {
            std::lock_guard<std::mutex> gn(n->m);
            n->owner = loop.get();
        }
        nodes.push_back(n);
    }
    wake();
}

void TSndServer::wake()
{
    const std::shared_ptr<TSndLoop> l = current();
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t r = ::write(l->wakeFd, &one, sizeof one);
}

void TSndServer::publish(const TSndLoop* from, QStringList sinks, QStringList sources)
{
    bool changed;
    {
        std::lock_guard<std::mutex> g(lock);
        if (loop.get() != from)
            return;
        changed = sinks != sinkNames || sources != sourceNames;
        sinkNames = std::move(sinks);
        sourceNames = std::move(sources);
        if (!sinkNames.isEmpty() || !sourceNames.isEmpty() || from->ctx)
            ++nLists;
    }
    if (changed && !quitting)
        QMetaObject::invokeMethod(this, [this] { emit listed(); }, Qt::QueuedConnection);
}

void TSndServer::post(const QString& text)
{
    if (quitting || QCoreApplication::closingDown())
        return;
    QMetaObject::invokeMethod(this, [this, text] { emit mes(text); }, Qt::QueuedConnection);
}

void TSndServer::say(const TSndLoop* from, const QString& text)
{
    std::lock_guard<std::mutex> g(lock);
    if (loop.get() == from)
        post(text);
}

void TSndServer::setReady(const TSndLoop* from, bool up)
{
    std::lock_guard<std::mutex> g(lock);
    if (loop.get() != from)
        return;
    ready = up;
    if (up)
        everReady = true;
}

void TSndServer::notifyOpened(const TSndLoop* from, int channel, const void* key)
{
    std::lock_guard<std::mutex> g(lock);
    if (loop.get() != from || quitting || QCoreApplication::closingDown())
        return;
    QMetaObject::invokeMethod(this, [this, channel, key] { emit opened(channel, key); }, Qt::QueuedConnection);
}

void TSndServer::holdLoop(int ms)
{
    current()->holdMs = ms;
    wake();
}

void TSndServer::holdTeardown(int ms)
{
    teardownHoldMs = ms;
}

void TSndServer::holdWrite(int ms)
{
    writeHoldMs = ms;
}

// Loops left behind that came back (their streams and context ended in their own thread)
// have their threads ended and are freed, in a thread of its own: the end of a loop's
// thread waits for that thread.
void TSndServer::reap()
{
    for (auto it = left.begin(); it != left.end();) {
        if (!(*it)->returned) {
            ++it;
            continue;
        }
        std::shared_ptr<TSndLoop> l = *it;
        it = left.erase(it);
        ++nFreed;
        std::thread([l] {
            pa_threaded_mainloop_stop(l->ml);
            pa_threaded_mainloop_free(l->ml);
            ::close(l->wakeFd);
        }).detach();
    }
    nLeft = int(left.size());
}

void TSndServer::guard()
{
    if (quitting)
        return;
    const qint64 now = sndClockMs();
    reap();
    // The guard itself late (the process stopped and continued, or starved): the loop had
    // no time to turn either, and is given as long again.
    if (lastGuard != 0 && now - lastGuard > StuckMs / 3)
        graceFrom = now;
    lastGuard = now;
    if (stallsFolded > 0 && now - stallSaidAt >= FoldMs) {
        emit mes(QStringLiteral("Звук: поток звукового сервера не отвечал ещё %1 раз(а)").arg(stallsFolded));
        stallsFolded = 0;
        stallSaidAt = now;
    }
    const std::shared_ptr<TSndLoop> l = current();
    const qint64 late = now - std::max(l->beat.load(), graceFrom);
    if (late < StuckMs) {
        if (fullSaid) {
            fullSaid = false;
            emit mes(QStringLiteral("Звук: поток звукового сервера снова отвечает"));
        }
        return;
    }
    if (int(left.size()) >= MaxLeftBehind) {
        if (!fullSaid)
            emit mes(QStringLiteral("Звук: поток звукового сервера не отвечает; новых соединений больше не "
                                    "открывается, звук вернётся, когда он ответит"));
        fullSaid = true;
        return;
    }
    ++nStalls;
    if (now - stallSaidAt >= FoldMs) {
        emit mes(QStringLiteral("Звук: поток звукового сервера не отвечает %1 с (вызов библиотеки сервера не "
                                "возвращается); звук продолжается на новом соединении")
                     .arg(late / 1000));
        stallSaidAt = now;
    } else {
        ++stallsFolded;
    }
    stallOpen = true;
    auto fresh = std::make_shared<TSndLoop>();
    fresh->srv = this;
    fresh->start();
    {
        // From here on the loop left behind serves nothing: what it writes of a record, a
        // list, the state or the log is dropped.
        std::lock_guard<std::mutex> g(lock);
        l->abandoned = true;
        loop = fresh;
        ready = false;
        for (auto& n : nodes) {
            std::lock_guard<std::mutex> gn(n->m);
            n->owner = fresh.get();
        }
    }
    left.push_back(l);
    nLeft = int(left.size());
    wake();
}

void TSndServer::quit(int ms)
{
    if (quitting)
        return;
    const std::shared_ptr<TSndLoop> l = current();
    l->quitting = true;
    wake();
    quitting = true;
    if (sndClockMs() - l->beat >= StuckMs)
        return; // left as it is: the process ends without it
    // Its streams and context end in its thread; the loop's end waits for that thread:
    // both waits are bounded, and a loop that does not answer is left.
    const qint64 until = sndClockMs() + ms;
    while (!l->quitDone && sndClockMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!l->quitDone)
        return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([l, done] {
        pa_threaded_mainloop_stop(l->ml);
        *done = true;
    }).detach();
    while (!*done && sndClockMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// ---- the handle ----------------------------------------------------------------------------

TSndStream::TSndStream(int channel, QIODevice* out, TAudFrames* in) : node(std::make_shared<TSndNode>())
{
    node->channel = channel;
    node->input = in != nullptr;
    node->src = out;
    node->dst = in;
    TSndServer::instance()->attach(node);
}

TSndStream::~TSndStream()
{
    {
        std::lock_guard<std::mutex> g(node->m);
        node->src = nullptr;
        node->dst = nullptr;
        node->device.clear();
        ++node->gen;
    }
    TSndServer* srv = TSndServer::instance();
    {
        std::lock_guard<std::mutex> g(srv->lock);
        auto& v = srv->nodes;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (*it == node) {
                v.erase(it);
                break;
            }
    }
    srv->wake();
}

void TSndStream::open(const QString& device)
{
    wanted = device;
    {
        std::lock_guard<std::mutex> g(node->m);
        node->device = device;
        node->wishGen = ++node->gen;
    }
    TSndServer::instance()->wake();
}

void TSndStream::setStart(int bytes)
{
    std::lock_guard<std::mutex> g(node->m);
    node->startBytes = bytes > 0 ? std::min(bytes, MaxBytes) : StartBytes;
}

void TSndStream::setCalm(int ms)
{
    std::lock_guard<std::mutex> g(node->m);
    node->calmMs = ms;
}

const void* TSndStream::key() const
{
    return node.get();
}

bool TSndStream::settled() const
{
    return node->settledGen.load() == node->wishGen.load();
}

TSndStream::Info TSndStream::info() const
{
    Info i;
    i.state = State(node->state.load());
    i.bufferBytes = node->bufferBytes;
    i.underruns = node->underruns;
    i.serverDry = node->serverDry;
    i.restarts = node->restarts;
    i.revived = node->revived;
    i.shrinks = node->shrinks;
    i.opened = node->opened;
    i.bytes = node->bytes;
    i.lost = node->lost;
    return i;
}
