#include "terminal/engine/TAudServer.h"
#include <QElapsedTimer>
#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

namespace {
using Answer = TAudServer::Answer;

struct Rounds {
    int open = 0;        // rounds open
    bool silent = false; // a question of the open round went unanswered
    int asked = 0;
};

Rounds& rounds()
{
    static Rounds r; // used from the GUI thread only
    return r;
}

// Silent until the server answers; still Silent when the wait is over.
struct Question {
    QAudio::Mode mode;
    const char* name;
    Answer answer = Answer::Silent;
};

// The info callbacks: one call with the device and one closing call (eol 1), or one
// call with eol -1 when the server has no such device or refused the question.
template <class Info>
void onInfo(pa_context* ctx, const Info* info, int eol, void* user)
{
    auto* q = static_cast<Question*>(user);
    if (q->answer != Answer::Silent)
        return;
    if (info)
        q->answer = Answer::Present;
    else if (eol != 0)
        q->answer = pa_context_errno(ctx) == PA_ERR_NOENTITY || eol > 0 ? Answer::Absent : Answer::NoServer;
}

void onState(pa_context* ctx, void* user)
{
    auto* q = static_cast<Question*>(user);
    switch (pa_context_get_state(ctx)) {
    case PA_CONTEXT_READY: {
        pa_operation* op = q->mode == QAudio::AudioOutput
                               ? pa_context_get_sink_info_by_name(ctx, q->name, onInfo<pa_sink_info>, q)
                               : pa_context_get_source_info_by_name(ctx, q->name, onInfo<pa_source_info>, q);
        if (op)
            pa_operation_unref(op);
        else
            q->answer = Answer::NoServer;
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        if (q->answer == Answer::Silent)
            q->answer = Answer::NoServer;
        break;
    default:
        break;
    }
}
} // namespace

// No answer in time is not "no such device": a stopped or swapped-out server takes the
// connection (the kernel's backlog) and answers once it runs again.
TAudServer::Answer TAudServer::ask(QAudio::Mode mode, const QByteArray& name, int waitMs)
{
    if (name.isEmpty())
        return Answer::Absent;
    Rounds& r = rounds();
    if (r.open > 0 && r.silent)
        return Answer::Silent;
    ++r.asked;
    Question q{mode, name.constData()};
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return Answer::NoServer;
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "KV-612");
    if (ctx) {
        pa_context_set_state_callback(ctx, onState, &q);
        if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            q.answer = Answer::NoServer;
        QElapsedTimer since;
        since.start();
        while (q.answer == Answer::Silent) {
            const qint64 left = waitMs - since.elapsed();
            if (left <= 0 || pa_mainloop_prepare(loop, int(left * 1000)) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
        pa_context_set_state_callback(ctx, nullptr, nullptr);
        pa_context_disconnect(ctx);
        pa_context_unref(ctx);
    } else {
        q.answer = Answer::NoServer;
    }
    pa_mainloop_free(loop);
    if (q.answer == Answer::Silent && r.open > 0)
        r.silent = true;
    return q.answer;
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
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_set_subscribe_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
    pa_threaded_mainloop_free(loop);
}

void TAudWatch::onState(pa_context* ctx, void* self)
{
    switch (pa_context_get_state(ctx)) {
    case PA_CONTEXT_READY: {
        static_cast<TAudWatch*>(self)->up = true;
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE);
        if (pa_operation* op = pa_context_subscribe(ctx, mask, nullptr, nullptr))
            pa_operation_unref(op);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        static_cast<TAudWatch*>(self)->up = false;
        emit static_cast<TAudWatch*>(self)->lost();
        break;
    default:
        break;
    }
}

void TAudWatch::onEvent(pa_context*, int type, quint32, void* self)
{
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE)
        emit static_cast<TAudWatch*>(self)->gone();
}
