#include "terminal/engine/sound/TSndServer.h"
#include "terminal/engine/sound/TAudFrames.h"
#include "terminal/engine/sound/TSndClock.h"
#include "terminal/engine/sound/TSndRealtime.h"
#include "terminal/engine/sound/TSndStream.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMetaObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstring>
#include <thread>

namespace {
constexpr int FrameBytes = TSndStream::FrameBytes;
constexpr int FrameSamples = FrameBytes / 2;
constexpr quint32 Unset = quint32(-1);
} // namespace

// A device's record, shared by its handle (GUI thread) and the loop's thread.
struct TSndNode {
    int channel = 0; // -1: the microphone
    bool input = false;
    std::mutex m; // the wish and the buffers; held by the loop's thread for one read or write
    QString device;
    quint64 gen = 0;
    QIODevice* src = nullptr;
    TAudFrames* dst = nullptr;
    int startBytes = TSndStream::StartBytes;
    int calmMs = TSndStream::CalmMs;
    // Published.
    std::atomic<int> state{int(TSndStream::State::Closed)};
    std::atomic<int> bufferBytes{0}, underruns{0}, serverDry{0}, restarts{0}, shrinks{0}, opened{0};
    std::atomic<qint64> bytes{0};
    std::atomic<quint64> wishGen{0};    // the GUI thread's gen, readable without the lock
    std::atomic<quint64> settledGen{0}; // the wish the loop has settled: open, or waiting for the server or the device
    // The loop's thread's.
    TSndLoop* owner = nullptr;
    pa_stream* s = nullptr;
    quint64 doneGen = 0;
    QByteArray name;      // the device on the server; empty: its default
    bool wantOpen = false;
    bool wasReady = false; // a stream of this wish was ready: one made after it is made again
    bool failSaid = false;
    bool absentSaid = false;
    qint64 retryAt = 0; // a stream the server refused or lost is tried again from then
    int tlength = 0;
    int startTl = 0;       // the buffer the stream started with
    qint64 givenBytes = 0; // since the stream opened
    qint64 calmFrom = 0;
    bool grownSaid = false;
    qint16 frame[FrameSamples] = {};
    int fill = 0;
    char buf[TSndStream::MaxBytes * 2] = {};
};

// A stream of one loop's, and what its callbacks are given: the loop that made it and the
// record it serves, kept alive by it. A loop left behind ends its own streams through
// these, never through a record that another loop now serves.
struct TSndBind {
    TSndLoop* loop;
    std::shared_ptr<TSndNode> node;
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
    std::atomic<bool> abandoned{false};
    std::atomic<bool> quitting{false};
    std::atomic<int> holdMs{0};
    std::atomic<bool> quitDone{false};
    std::vector<std::shared_ptr<TSndNode>> mine;
    std::vector<TSndBind*> binds; // the streams it made and has not ended
    QStringList sinks, sources;
    QByteArray defSink, defSource;
    int listing = 0;
    bool relistDue = false;
    bool wasUp = false;
    bool lostSaid = false;
    qint64 lastBeat = 0;
    qint64 lateAt = -1000000;
    bool rtAsked = false;

    void start();
    void connectCtx();
    void lostCtx();
    void dropCtx(); // the context let go of, its callbacks first
    void sync();
    void openNode(const std::shared_ptr<TSndNode>& n);
    void closeNode(TSndNode* n);
    void endStream(TSndBind* b);
    // The record a callback's stream serves, or null where the stream is no longer its
    // loop's current one for the record (or the loop was left behind).
    static TSndNode* served(pa_stream* s, void* bind);
    void relist();
    void listsDone();
    void retryWaiting();
    void follow(bool input, const QByteArray& def);
    void calm();
    bool lateRecently() const { return sndClockMs() - lateAt <= TSndStream::LateSpanMs; }

    static void onWake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self);
    static void onBeat(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onCtx(pa_context* c, void* self);
    static void onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t idx, void* self);
    static void onServerInfo(pa_context* c, const pa_server_info* i, void* self);
    void onDevice(pa_context* c, const char* name, int eol, bool source);
    static void onSink(pa_context* c, const pa_sink_info* i, int eol, void* self);
    static void onSource(pa_context* c, const pa_source_info* i, int eol, void* self);
    static void onStream(pa_stream* s, void* node);
    static void onEnding(pa_stream* s, void*); // a stream let go of before it was up
    static void onWrite(pa_stream* s, size_t n, void* node);
    static void onRead(pa_stream* s, size_t n, void* node);
    static void onUnderflow(pa_stream* s, void* node);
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

// libpulse's client configuration as the user has it, with shared memory off: a file of
// the process's own, named by PULSE_CLIENTCONFIG before the first context is made.
void noShm()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QString from = qEnvironmentVariable("PULSE_CLIENTCONFIG");
    if (from.isEmpty()) {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        from = home + QStringLiteral("/pulse/client.conf");
        if (!QFileInfo::exists(from))
            from = QStringLiteral("/etc/pulse/client.conf");
    }
    QByteArray text;
    QFile in(from);
    if (in.open(QIODevice::ReadOnly))
        text = in.read(64 * 1024);
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text += "enable-shm = no\n";
    // One file a user and runtime folder, written whole or not at all: the program may end
    // by _exit, and a file of its own per process would be left behind each time.
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::tempPath();
    const QString path = QStringLiteral("%1/kv612-pulse-client-%2.conf").arg(dir).arg(uint(getuid()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return; // the user's own configuration then
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(path));
}
} // namespace

// A stream on a device by name stays there: when the device goes, the server would move it
// to its default, and it fails instead, to be opened again by its name when the device is
// back. One on the default follows the default.
static pa_stream_flags_t flags(const char* dev)
{
    return pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | (dev ? PA_STREAM_DONT_MOVE : 0));
}

// What an output asks of the server: tlength bytes of buffer, asked for a frame at a time.
static pa_buffer_attr playAttr(int tlength)
{
    pa_buffer_attr a;
    a.maxlength = Unset;
    a.tlength = quint32(tlength);
    a.prebuf = Unset;
    a.minreq = FrameBytes;
    a.fragsize = Unset;
    return a;
}

// An output's buffer asked for anew, without waiting for the server's answer.
static void askBuffer(TSndNode* n)
{
    const pa_buffer_attr a = playAttr(n->tlength);
    if (pa_operation* o = pa_stream_set_buffer_attr(n->s, &a, nullptr, nullptr))
        pa_operation_unref(o);
    n->bufferBytes = n->tlength;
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
    if (ctx || quitting)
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
}

// The context failed or ended: every stream is let go of, and a fresh context is tried later.
void TSndLoop::lostCtx()
{
    for (auto& n : mine)
        if (n->s) {
            closeNode(n.get());
            n->state = int(n->wantOpen ? TSndStream::State::Waiting : TSndStream::State::Closed);
        }
    dropCtx();
    listing = 0;
    relistDue = false;
    srv->ready = false;
    if (wasUp && !lostSaid) {
        lostSaid = true;
        srv->say(QStringLiteral("Звуковой сервер недоступен: звук вернётся сам, когда сервер ответит"));
    }
    wasUp = false;
    sinks.clear();
    sources.clear();
    srv->publish({}, {});
    for (auto& n : mine)
        n->settledGen = n->doneGen; // each waits for the server
    if (!quitting && !abandoned)
        arm(api, retryEv, TSndServer::ReconnectMs);
}

void TSndLoop::onCtx(pa_context* c, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (l->abandoned || c != l->ctx)
        return;
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY: {
        l->wasUp = true;
        if (l->lostSaid)
            l->srv->say(QStringLiteral("Звуковой сервер снова доступен"));
        l->lostSaid = false;
        l->srv->ready = true;
        l->srv->everReady = true;
        pa_operation* o = pa_context_subscribe(
            c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
            nullptr, nullptr);
        if (o)
            pa_operation_unref(o);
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

void TSndLoop::onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    if (l->abandoned || c != l->ctx)
        return;
    const int facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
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

void TSndLoop::listsDone()
{
    // The names first: a list counted is one whose names can be read.
    srv->publish(sinks, sources);
    ++srv->nLists;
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
    for (auto& n : mine) {
        if (!n->s || n->input != input || !n->name.isEmpty() || pa_stream_get_state(n->s) != PA_STREAM_READY)
            continue;
        const uint32_t idx = pa_stream_get_index(n->s);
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
    for (auto& n : mine) {
        if (!n->wantOpen || n->s)
            continue;
        if (now < n->retryAt) {
            next = next < 0 ? n->retryAt : std::min(next, n->retryAt);
            continue;
        }
        openNode(n);
    }
    if (next >= 0)
        arm(api, retryEv, int(next - now) + 1);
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
    // Those no longer wanted (their handles gone) end here.
    for (auto it = mine.begin(); it != mine.end();) {
        bool kept = false;
        for (auto& n : all)
            kept = kept || n == *it;
        if (!kept) {
            closeNode(it->get());
            it = mine.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& n : all) {
        bool known = false;
        for (auto& m : mine)
            known = known || m == n;
        if (!known) {
            mine.push_back(n);
            n->owner = this;
            n->s = nullptr; // a stream of a loop left behind is that loop's, and ended by it
            n->doneGen = 0;
        }
        QString dev;
        quint64 gen;
        {
            std::lock_guard<std::mutex> g(n->m);
            dev = n->device;
            gen = n->gen;
        }
        if (gen == n->doneGen)
            continue;
        n->doneGen = gen;
        closeNode(n.get());
        n->wantOpen = !dev.isEmpty();
        n->name = TSndServer::defaultName(dev) ? QByteArray() : dev.toUtf8();
        n->wasReady = false;
        n->failSaid = false;
        n->absentSaid = false;
        n->retryAt = 0;
        n->grownSaid = false;
        n->underruns = 0;
        n->serverDry = 0;
        n->restarts = 0;
        n->shrinks = 0;
        n->state = int(n->wantOpen ? TSndStream::State::Waiting : TSndStream::State::Closed);
        if (n->wantOpen)
            openNode(n);
        else
            n->settledGen = gen;
    }
    if (quitting) {
        for (auto& n : mine)
            closeNode(n.get());
        dropCtx();
        quitDone = true;
    }
}

void TSndLoop::endStream(TSndBind* b)
{
    pa_stream* s = b->s;
    pa_stream_set_write_callback(s, nullptr, nullptr);
    pa_stream_set_read_callback(s, nullptr, nullptr);
    pa_stream_set_underflow_callback(s, nullptr, nullptr);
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
    for (auto it = binds.begin(); it != binds.end(); ++it)
        if (*it == b) {
            binds.erase(it);
            break;
        }
    delete b;
}

void TSndLoop::closeNode(TSndNode* n)
{
    if (!n->s)
        return;
    pa_stream* s = n->s;
    n->s = nullptr;
    n->bufferBytes = 0;
    for (TSndBind* b : binds)
        if (b->s == s) {
            endStream(b);
            return;
        }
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

TSndNode* TSndLoop::served(pa_stream* s, void* bind)
{
    auto* b = static_cast<TSndBind*>(bind);
    if (b->loop->abandoned)
        return nullptr;
    TSndNode* n = b->node.get();
    return n->s == s && n->owner == b->loop ? n : nullptr;
}

void TSndLoop::openNode(const std::shared_ptr<TSndNode>& sp)
{
    TSndNode* n = sp.get();
    if (n->s || !n->wantOpen)
        return;
    if (!ctx || pa_context_get_state(ctx) != PA_CONTEXT_READY || listing > 0) {
        n->state = int(TSndStream::State::Waiting);
        if (!ctx || (wasUp && listing == 0))
            n->settledGen = n->doneGen; // the server is away: it opens when it is back
        return;
    }
    if (!n->name.isEmpty() && !(n->input ? sources : sinks).contains(QString::fromUtf8(n->name))) {
        n->state = int(TSndStream::State::Waiting); // it opens when the server lists it
        n->settledGen = n->doneGen;
        if (!n->absentSaid) {
            n->absentSaid = true;
            srv->say(n->input ? QStringLiteral("Устройство ввода %1 отсутствует, микрофон не открыт")
                                    .arg(QString::fromUtf8(n->name))
                              : QStringLiteral("Канал %1: устройство вывода %2 отсутствует, звуковой выход не открыт")
                                    .arg(n->channel + 1)
                                    .arg(QString::fromUtf8(n->name)));
        }
        return;
    }
    pa_sample_spec ss;
    ss.format = PA_SAMPLE_S16LE;
    ss.rate = 8000;
    ss.channels = 1;
    const QByteArray title = n->input ? QByteArrayLiteral("KV-612: микрофон")
                                      : QStringLiteral("KV-612: канал %1").arg(n->channel + 1).toUtf8();
    pa_stream* s = pa_stream_new(ctx, title.constData(), &ss, nullptr);
    if (!s) {
        n->state = int(TSndStream::State::Waiting);
        return;
    }
    n->s = s;
    n->owner = this;
    n->fill = 0;
    n->givenBytes = 0;
    n->calmFrom = sndClockMs();
    auto* b = new TSndBind{this, sp, s};
    binds.push_back(b);
    pa_stream_set_state_callback(s, &TSndLoop::onStream, b);
    const char* dev = n->name.isEmpty() ? nullptr : n->name.constData();
    int rc;
    if (n->input) {
        pa_buffer_attr a;
        a.maxlength = Unset;
        a.tlength = Unset;
        a.prebuf = Unset;
        a.minreq = Unset;
        a.fragsize = FrameBytes;
        pa_stream_set_read_callback(s, &TSndLoop::onRead, b);
        rc = pa_stream_connect_record(s, dev, &a, flags(dev));
    } else {
        int start;
        {
            std::lock_guard<std::mutex> g(n->m);
            start = n->startBytes;
        }
        if (n->tlength < start || !n->wasReady)
            n->tlength = start;
        n->startTl = n->tlength;
        const pa_buffer_attr a = playAttr(n->tlength);
        pa_stream_set_write_callback(s, &TSndLoop::onWrite, b);
        pa_stream_set_underflow_callback(s, &TSndLoop::onUnderflow, b);
        rc = pa_stream_connect_playback(s, dev, &a, flags(dev), nullptr, nullptr);
    }
    n->state = int(TSndStream::State::Opening);
    if (rc < 0) {
        closeNode(n);
        n->state = int(TSndStream::State::Waiting);
        n->retryAt = sndClockMs() + TSndServer::ReconnectMs;
        n->settledGen = n->doneGen;
    }
}

void TSndLoop::onStream(pa_stream* s, void* node)
{
    TSndNode* n = served(s, node);
    if (!n)
        return;
    TSndLoop* l = n->owner;
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY: {
        if (n->wasReady)
            ++n->restarts;
        else
            l->srv->notifyOpened(n->channel, n);
        n->wasReady = true;
        n->failSaid = false;
        n->absentSaid = false;
        ++n->opened;
        if (n->input) {
            if (const pa_buffer_attr* a = pa_stream_get_buffer_attr(s))
                n->bufferBytes = int(a->fragsize);
        } else {
            n->bufferBytes = n->tlength; // as asked: the server counts its own latency into what it grants
        }
        {
            const QString dev = n->name.isEmpty() ? QStringLiteral("default") : QString::fromUtf8(n->name);
            l->srv->say(n->input ? QStringLiteral("Устройство ввода %1 открыто").arg(dev)
                                 : QStringLiteral("Канал %1: устройство вывода %2 открыто").arg(n->channel + 1).arg(dev));
        }
        n->state = int(TSndStream::State::Running);
        n->settledGen = n->doneGen;
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
        const int err = l->ctx ? pa_context_errno(l->ctx) : 0;
        l->closeNode(n);
        n->state = int(n->wantOpen ? TSndStream::State::Waiting : TSndStream::State::Closed);
        n->retryAt = sndClockMs() + TSndServer::ReconnectMs;
        n->settledGen = n->doneGen;
        if (!n->failSaid && n->wantOpen && l->ctx && pa_context_get_state(l->ctx) == PA_CONTEXT_READY) {
            n->failSaid = true;
            const QString who = n->input ? QStringLiteral("Микрофон") : QStringLiteral("Канал %1").arg(n->channel + 1);
            l->srv->say(QStringLiteral("%1: поток звукового сервера на %2 закрыт (%3), он откроется снова, когда "
                                       "устройство будет доступно")
                            .arg(who, n->name.isEmpty() ? QStringLiteral("default") : QString::fromUtf8(n->name),
                                 QString::fromUtf8(pa_strerror(err))));
        }
        l->relist(); // the device went away, or the lists are behind
        break;
    }
    default:
        break;
    }
}

void TSndLoop::onWrite(pa_stream* s, size_t nbytes, void* node)
{
    TSndNode* n = served(s, node);
    if (!n)
        return;
    // Whole frames: the jitter buffer gives nothing less; a request's rest is met by the next frame.
    size_t frames = (nbytes + FrameBytes - 1) / FrameBytes;
    while (frames > 0) {
        const size_t k = std::min(frames, sizeof n->buf / FrameBytes);
        const qint64 want = qint64(k) * FrameBytes;
        qint64 got = 0;
        {
            // The jitter buffer may give fewer frames than asked at a time (it stops where
            // its ring runs empty, or one frame short of the request): asked again, it
            // gives the rest, the lost ones as it hides them. Only one that gives nothing
            // (paused, or none there) leaves the rest silent.
            std::lock_guard<std::mutex> g(n->m);
            while (n->src && got < want) {
                const qint64 r = n->src->read(n->buf + got, want - got);
                if (r <= 0)
                    break;
                got += r;
            }
        }
        if (got < want)
            std::memset(n->buf + got, 0, size_t(want - got));
        if (pa_stream_write(s, n->buf, size_t(want), nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        n->givenBytes += want;
        n->bytes += want;
        frames -= k;
    }
}

void TSndLoop::onUnderflow(pa_stream* s, void* node)
{
    TSndNode* n = served(s, node);
    if (!n)
        return;
    TSndLoop* l = n->owner;
    // Where in the stream it ran dry (the write request that followed may already be
    // answered): within the start-up, the buffer it was first filled with aside.
    const qint64 at = pa_stream_get_underflow_index(s);
    if ((at >= 0 ? at : n->givenBytes) < qint64(TSndStream::StartUpMs) * 16 + n->startTl) // 16 bytes a millisecond
        return;
    if (!l->lateRecently()) {
        ++n->serverDry; // the server held the sound up, not we
        return;
    }
    ++n->underruns;
    n->calmFrom = sndClockMs();
    if (n->tlength + FrameBytes > TSndStream::MaxBytes)
        return;
    n->tlength += FrameBytes;
    if (!n->grownSaid) {
        n->grownSaid = true;
        l->srv->say(QStringLiteral("Канал %1: звуковой выход не успевает, его буфер увеличен до %2 мс")
                        .arg(n->channel + 1)
                        .arg(n->tlength / (FrameBytes / 20)));
    }
    askBuffer(n);
}

// A grown output that played a calm spell comes down by a frame.
void TSndLoop::calm()
{
    const qint64 now = sndClockMs();
    for (auto& n : mine) {
        if (!n->s || n->input || pa_stream_get_state(n->s) != PA_STREAM_READY)
            continue;
        int start, calmMs;
        {
            std::lock_guard<std::mutex> g(n->m);
            start = n->startBytes;
            calmMs = n->calmMs;
        }
        if (n->tlength <= start || now - n->calmFrom < calmMs)
            continue;
        n->tlength = std::max(start, n->tlength - FrameBytes);
        n->calmFrom = now;
        ++n->shrinks;
        askBuffer(n.get());
    }
}

void TSndLoop::onRead(pa_stream* s, size_t, void* node)
{
    TSndNode* n = served(s, node);
    if (!n)
        return;
    for (;;) {
        const void* data = nullptr;
        size_t len = 0;
        if (pa_stream_peek(s, &data, &len) < 0 || len == 0)
            return;
        if (data) { // a hole (data null) is dropped
            const char* p = static_cast<const char*>(data);
            size_t left = len & ~size_t(1);
            n->bytes += qint64(left);
            while (left > 0) {
                const size_t k = std::min(left, size_t(FrameBytes - n->fill));
                std::memcpy(reinterpret_cast<char*>(n->frame) + n->fill, p, k);
                n->fill += int(k);
                p += k;
                left -= k;
                if (n->fill == FrameBytes) {
                    n->fill = 0;
                    std::lock_guard<std::mutex> g(n->m);
                    if (n->dst)
                        n->dst->put(n->frame);
                }
            }
        }
        pa_stream_drop(s);
    }
}

void TSndLoop::onBeat(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self)
{
    auto* l = static_cast<TSndLoop*>(self);
    const qint64 now = sndClockMs();
    if (now - l->lastBeat > TSndServer::BeatMs + TSndStream::LateMs)
        l->lateAt = now;
    l->lastBeat = now;
    l->beat = now;
    if (l->abandoned) {
        // Back after it was left behind: its streams and its context end, and it sleeps.
        while (!l->binds.empty())
            l->endStream(l->binds.back());
        l->mine.clear();
        l->dropCtx();
        return;
    }
    if (!l->rtAsked) {
        l->rtAsked = true;
        const pid_t tid = pid_t(syscall(SYS_gettid));
        TSndServer* srv = l->srv;
        std::thread([srv, tid] {
            bool granted = false;
            const QString line = TSndRealtime::request(tid, &granted);
            srv->rtState = granted ? 1 : -1;
            srv->say(line);
        }).detach();
    }
    l->calm();
    arm(api, e, TSndServer::BeatMs);
}

// ---- the server --------------------------------------------------------------------------

TSndServer* TSndServer::instance()
{
    // Made once and never deleted: the loop's thread may outlive the application object.
    static TSndServer* s = [] {
        noShm();
        return new TSndServer;
    }();
    return s;
}

TSndServer::TSndServer()
{
    loop = std::make_shared<TSndLoop>();
    loop->srv = this;
    loop->start();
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

void TSndServer::publish(QStringList sinks, QStringList sources)
{
    bool changed;
    {
        std::lock_guard<std::mutex> g(lock);
        changed = sinks != sinkNames || sources != sourceNames;
        sinkNames = std::move(sinks);
        sourceNames = std::move(sources);
    }
    if (changed && !quitting)
        QMetaObject::invokeMethod(this, [this] { emit listed(); }, Qt::QueuedConnection);
}

void TSndServer::say(const QString& text)
{
    if (quitting || QCoreApplication::closingDown())
        return;
    QMetaObject::invokeMethod(this, [this, text] { emit mes(text); }, Qt::QueuedConnection);
}

void TSndServer::notifyOpened(int channel, const void* key)
{
    if (quitting || QCoreApplication::closingDown())
        return;
    QMetaObject::invokeMethod(this, [this, channel, key] { emit opened(channel, key); }, Qt::QueuedConnection);
}

void TSndServer::holdLoop(int ms)
{
    current()->holdMs = ms;
    wake();
}

void TSndServer::guard()
{
    if (quitting)
        return;
    const std::shared_ptr<TSndLoop> l = current();
    const qint64 late = sndClockMs() - l->beat;
    if (late < StuckMs)
        return;
    if (int(left.size()) >= MaxLeftBehind) {
        if (!stuckSaid)
            emit mes(QStringLiteral("Звук: поток звукового сервера не отвечает; новых соединений больше не "
                                    "открывается, звук вернётся, когда он ответит"));
        stuckSaid = true;
        return;
    }
    emit mes(QStringLiteral("Звук: поток звукового сервера не отвечает %1 с (вызов библиотеки сервера не "
                            "возвращается); звук продолжается на новом соединении")
                 .arg(late / 1000));
    l->abandoned = true;
    left.push_back(l);
    nLeft = int(left.size());
    ready = false;
    auto fresh = std::make_shared<TSndLoop>();
    fresh->srv = this;
    fresh->start();
    {
        std::lock_guard<std::mutex> g(lock);
        loop = fresh;
        for (auto& n : nodes) {
            std::lock_guard<std::mutex> gn(n->m);
            ++n->gen; // opened anew on the fresh loop
        }
    }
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
    i.shrinks = node->shrinks;
    i.opened = node->opened;
    i.bytes = node->bytes;
    return i;
}
