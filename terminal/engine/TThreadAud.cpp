#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TAlsaGuard.h"
#include "terminal/engine/TPulseGuard.h"
#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TAudFrames.h"
#include "terminal/engine/TAudSound.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSemaphore>
#include <QTimer>
#include <QSignalMapper>
#include <QSocketNotifier>
#include <cstring>
#include <mutex>

namespace {
constexpr int FrameSamples = AudFrameSamples;
constexpr int FrameBytes = AudFrameBytes;
constexpr quint16 InputBit = TAudSound::InputBit;
constexpr int InputSlot = TThreadAud::Channels;
// How long the engine's destruction waits for the devices' threads to let go of its buffers.
constexpr int GoneMs = 2000;

quint32 absU(qint32 v) { return v < 0 ? 0u - quint32(v) : quint32(v); }
} // namespace

struct TAudCore {
    std::array<TAudChan, TThreadAud::Channels> chans;
    TAudMic mic;
    TAudFrames frames;
};

// One device's thread and the TAudSound that serves the device there.
struct TThreadAud::Run {
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives in the thread: what is posted to it runs there
    TAudSound* sound = nullptr;
    std::shared_ptr<TAudView> view;
    std::shared_ptr<Pending> pending;
    std::shared_ptr<QSemaphore> gone; // released by its end
    bool ended = false;               // its end was posted
    bool heldSaid = false;            // the log said that it is held
    bool asking = false;              // the server is being asked whether it answers
    qint64 answeredAt = -1;           // when the server last answered while it was held; -1: not since
};

// The newest setting for a device, taken by its thread when it gets to it: settings handed
// over while it is held in a call come to one opening.
struct TThreadAud::Pending {
    std::mutex lock;
    QString name;
    bool due = false;
};

QAudioFormat TThreadAud::format()
{
    return audFormat();
}

TThreadAud::TThreadAud(QObject* parent, TTermFifoSet* f)
    : QThread(parent), fifos(f), core(new TAudCore), alive(std::make_shared<std::atomic<int>>(0))
{
    alsaGuarded();
    pulseGuarded();
    rxMap = new QSignalMapper(this);
    connect(rxMap, &QSignalMapper::mappedInt, this, &TThreadAud::rxp);
    for (int ch = 0; ch < Channels; ++ch) {
        TAudChan& c = core->chans[size_t(ch)];
        c.num = quint8(ch);
        c.cfg.buffer = AudOutEngineBuffer;
        c.dec.reset(new TVocDec);
        c.jbuf.reset(new TVocJBuf(&c.cfg, &c.rep, fifos->at(TTermFifoSet::outMon(ch))));
        c.gen.reset(new TVocGen(1000, 0.5, fifos->at(TTermFifoSet::outMon(ch))));
        TFifo* rx = fifos->at(TTermFifoSet::audRx(ch));
        rxMap->setMapping(rx, ch);
        connect(rx, &TFifo::Data, rxMap, qOverload<>(&QSignalMapper::map));
    }
    TAudMic& m = core->mic;
    m.vox.reset(new TVocVox);
    connect(m.vox.get(), &TVocVox::Sts, this, &TThreadAud::stsVox);
    m.enc.reset(new TVocEnc);
    wake = new QSocketNotifier(core->frames.wakeFd(), QSocketNotifier::Read, this);
    connect(wake, &QSocketNotifier::activated, this, [this] { frames(); });
    for (int slot = 0; slot < Slots; ++slot)
        startRun(slot);
    guard = new QTimer(this);
    guard->setInterval(HeldMs / 2);
    connect(guard, &QTimer::timeout, this, [this] { guardRuns(); });
    guard->start();
    TAudDevices::request(); // the windows' lists
    (*fifos)[TTermFifoSet::AudTx].Run(true);
}

TThreadAud::~TThreadAud()
{
    // Nothing under way reaches the engine any more, and it says nothing on its way out.
    blockSignals(true);
    QCoreApplication::removePostedEvents(this);
    if (!soundQuit(GoneMs)) {
        // Held in a device call: its thread may still read the buffers when the call
        // returns, so they stay; the process is about to end without it.
        core = nullptr;
        return;
    }
    for (auto& r : runs)
        if (r && r->thread->wait(GoneMs))
            delete r->thread;
    for (auto& r : retired)
        if (r->thread->wait(0))
            delete r->thread;
    delete core;
}

QString TThreadAud::slotName(int slot) const
{
    return slot == InputSlot ? core->mic.cfg.deviceName() : core->chans[size_t(slot)].cfg.deviceName();
}

void TThreadAud::startRun(int slot)
{
    std::array<TVocJBuf*, Channels> jbufs{};
    for (int ch = 0; ch < Channels; ++ch)
        jbufs[size_t(ch)] = core->chans[size_t(ch)].jbuf.get();
    auto r = std::make_unique<Run>();
    r->view = std::make_shared<TAudView>();
    r->pending = std::make_shared<Pending>();
    r->gone = std::make_shared<QSemaphore>();
    r->thread = new QThread;
    r->thread->setObjectName(slot == InputSlot ? QStringLiteral("sound-in") : QStringLiteral("sound-out-%1").arg(slot + 1));
    r->context = new QObject;
    r->context->moveToThread(r->thread);
    r->sound = new TAudSound(jbufs, &core->frames, r->view.get());
    r->sound->setOutStart(outStartBytes);
    r->sound->setOutCalm(outCalmMs);
    r->sound->moveToThread(r->thread);
    connect(r->sound, &TAudSound::mes, this, &TThreadAud::mes);
    if (slot == InputSlot) {
        connect(r->sound, &TAudSound::inpOpen, this, [this](bool on) { core->mic.enc->setInput(on); });
    } else {
        // The channel's report and jitter start again when a device of its name opens.
        connect(r->sound, &TAudSound::outFound, this, [this](int ch) {
            if (ch < 0 || ch >= Channels)
                return;
            TAudChan& c = core->chans[size_t(ch)];
            c.jbuf->setReport(TAudRep{});
            c.prevTransit = 0;
            c.jitMean = 0;
            c.jitDev = 0;
        });
    }
    // Locks of the toolkit's old main loops are let go of before each wait for events.
    connect(r->thread, &QThread::started, r->thread, [] { pulseguard::dropStrayBeforeWaits(); }, Qt::DirectConnection);
    ++*alive;
    r->thread->start(QThread::TimeCriticalPriority);
    runs[size_t(slot)] = std::move(r);
}

// The device's end, in its thread; put off while a device is being deleted there (the
// toolkit's backend serves events meanwhile). A thread held in a call ends when it returns.
void TThreadAud::endRun(Run& r)
{
    if (r.ended)
        return;
    r.ended = true;
    disconnect(r.sound, nullptr, this, nullptr);
    struct End {
        // The view is kept until the device's end: the engine may be gone by then.
        static void post(QObject* context, TAudSound* s, std::shared_ptr<QSemaphore> done,
                         std::shared_ptr<std::atomic<int>> alive, std::shared_ptr<TAudView> view)
        {
            QMetaObject::invokeMethod(
                context,
                [context, s, done, alive, view] {
                    if (TAudSound::deleting()) {
                        post(context, s, done, alive, view);
                        return;
                    }
                    delete s;
                    pulseguard::dropStray(); // none held past the thread's end
                    --*alive;
                    done->release();
                    context->deleteLater(); // with the thread's end
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
        }
    };
    End::post(r.context, r.sound, r.gone, alive, r.view);
}

void TThreadAud::toRun(int slot, std::function<void(TAudSound*)> f)
{
    if (quitting || slot < 0 || slot >= Slots)
        return;
    Run& r = *runs[size_t(slot)];
    TAudSound* s = r.sound;
    QMetaObject::invokeMethod(
        r.context,
        [s, f = std::move(f)] {
            s->beat();
            f(s);
            s->beat();
        },
        Qt::QueuedConnection);
}

void TThreadAud::toAll(std::function<void(TAudSound*)> f)
{
    for (int slot = 0; slot < Slots; ++slot)
        toRun(slot, f);
}

void TThreadAud::toDevice(int slot, std::function<void()> f)
{
    toRun(slot, [f = std::move(f)](TAudSound*) { f(); });
}

// A device's setting: its thread takes the newest when it gets to it.
void TThreadAud::handOver(int slot, const QString& name)
{
    if (quitting)
        return;
    const std::shared_ptr<Pending> p = runs[size_t(slot)]->pending;
    {
        std::lock_guard<std::mutex> g(p->lock);
        p->name = name;
        if (p->due)
            return;
        p->due = true;
    }
    toRun(slot, [p, slot](TAudSound* s) {
        QString n;
        {
            std::lock_guard<std::mutex> g(p->lock);
            n = p->name;
            p->due = false;
        }
        if (s->retired())
            return;
        if (slot == InputSlot)
            s->setInp(n);
        else
            s->setOut(slot, n);
    });
}

// Twice a second: a device's thread that has not turned its loop for HeldMs is held in a
// call (said once); one held for SwapMs is given up once the sound server answers again,
// and its device opens anew in a fresh thread. While the server does not answer, is not
// there, or holds the device suspended, the call may still return by itself.
void TThreadAud::guardRuns()
{
    if (quitting)
        return;
    const qint64 now = TAudSound::clockMs();
    for (int slot = 0; slot < Slots; ++slot) {
        Run& r = *runs[size_t(slot)];
        const qint64 beat = r.view->beat;
        const qint64 late = now - beat;
        if (late < HeldMs) {
            r.heldSaid = false;
            r.answeredAt = -1;
            continue;
        }
        if (!r.heldSaid) {
            r.heldSaid = true;
            const QString name = slotName(slot);
            emit mes(slot == InputSlot
                         ? QStringLiteral("Устройство ввода %1 не отвечает: вызов звуковой системы не возвращается")
                               .arg(name)
                         : QStringLiteral("Канал %1: устройство вывода %2 не отвечает: вызов звуковой системы не "
                                          "возвращается")
                               .arg(slot + 1)
                               .arg(name));
        }
        if (late < SwapMs || r.asking)
            continue;
        // Given up only when it has not turned since the server answered, a guard's tick
        // ago: a call held by a server that just came back returns by then.
        if (r.answeredAt >= 0 && beat < r.answeredAt && now - r.answeredAt >= HeldMs / 2) {
            swapRun(slot);
            continue;
        }
        r.asking = true;
        QPointer<TThreadAud> self(this);
        // The server is asked for the device itself (ALSA's names that play through it: its
        // default): one it holds suspended holds the call, which returns when it is woken.
        const QAudio::Mode mode = slot == InputSlot ? QAudio::AudioInput : QAudio::AudioOutput;
        const QString name = slotName(slot);
        const bool viaDefault = name == QLatin1String("default") || name == QLatin1String("pulse") ||
                                name == QLatin1String("pipewire");
        const QByteArray asked = !viaDefault ? name.toUtf8()
                                 : slot == InputSlot ? TAudServer::DefaultSource
                                                     : TAudServer::DefaultSink;
        TAudSoundThread::post([self, slot, mode, asked] {
            TAudServer::Round round;
            const int a = int(TAudServer::ask(mode, asked));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, slot, a] {
                    if (self)
                        self->serverAnswered(slot, a);
                },
                Qt::QueuedConnection);
        });
    }
}

void TThreadAud::serverAnswered(int slot, int answer)
{
    Run& r = *runs[size_t(slot)];
    r.asking = false;
    if (quitting)
        return;
    const auto a = TAudServer::Answer(answer);
    if (a == TAudServer::Answer::Silent || a == TAudServer::Answer::NoServer || a == TAudServer::Answer::Suspended) {
        r.answeredAt = -1; // the call may return by itself when the server does
        return;
    }
    if (r.answeredAt < 0)
        r.answeredAt = TAudSound::clockMs();
}

void TThreadAud::swapRun(int slot)
{
    std::unique_ptr<Run> old = std::move(runs[size_t(slot)]);
    old->sound->retire();
    endRun(*old);
    QThread* th = old->thread;
    connect(th, &QThread::finished, this, [this, th] {
        for (auto it = retired.begin(); it != retired.end(); ++it)
            if ((*it)->thread == th) {
                th->wait();
                delete th;
                retired.erase(it);
                return;
            }
    });
    retired.push_back(std::move(old));
    startRun(slot);
    // Its device opens anew in the fresh thread at its next try, and says so.
    if (held)
        return; // the hold's end hands it over
    const QString name = slotName(slot);
    toRun(slot, [slot, name](TAudSound* s) { s->takeOver(slot, name); });
}

void TThreadAud::quitSound()
{
    if (quitting)
        return;
    quitting = true;
    guard->stop();
    for (auto& r : runs)
        endRun(*r);
}

bool TThreadAud::soundQuit(int ms)
{
    quitSound();
    if (quitDone)
        return true;
    QDeadlineTimer deadline(ms);
    for (auto& r : runs) {
        if (!r->gone->tryAcquire(1, int(qMax<qint64>(deadline.remainingTime(), 0))))
            return false;
        r->gone->release(); // for a later question
    }
    // Those given up while held end when their call returns.
    while (*alive > 0 && !deadline.hasExpired())
        QThread::msleep(5);
    quitDone = *alive == 0;
    return quitDone;
}

bool TThreadAud::sync(int ms)
{
    if (quitting)
        return false;
    auto done = std::make_shared<QSemaphore>();
    for (int slot = 0; slot < Slots; ++slot)
        toDevice(slot, [done] { done->release(); });
    TAudSoundThread::post([done] { done->release(); });
    const bool ok = done->tryAcquire(Slots + 1, ms);
    QCoreApplication::sendPostedEvents(this);
    return ok;
}

const TAudChan& TThreadAud::chan(int ch) const
{
    return core->chans[size_t(ch)];
}

const TAudMic& TThreadAud::mic() const
{
    return core->mic;
}

TAudRep TThreadAud::report(int ch) const
{
    return core->chans[size_t(ch)].jbuf->report();
}

TAudOutInfo TThreadAud::out(int ch) const
{
    const Run& r = *runs[size_t(ch)];
    const TAudOutView& v = r.view->outs[size_t(ch)];
    TAudOutInfo i;
    i.open = v.open;
    i.state = QAudio::State(v.state.load());
    i.bufferSize = v.bufferSize;
    i.outBytes = v.outBytes;
    i.underruns = v.underruns;
    i.restarts = v.restarts;
    i.shrinks = v.shrinks;
    i.watched = v.watched;
    i.viaServer = v.viaServer;
    i.held = TAudSound::clockMs() - r.view->beat >= HeldMs;
    return i;
}

TAudInpInfo TThreadAud::inp() const
{
    const Run& r = *runs[size_t(InputSlot)];
    return {r.view->inp.open, r.view->inp.streaming, TAudSound::clockMs() - r.view->beat >= HeldMs};
}

quint16 TThreadAud::waiting() const
{
    quint16 w = 0;
    for (const auto& r : runs)
        w = quint16(w | r->view->waiting);
    return w;
}

int TThreadAud::devicesAlive()
{
    return TAudSound::devicesAlive();
}

void TThreadAud::setOutStart(int bytes)
{
    outStartBytes = bytes;
    toAll([bytes](TAudSound* s) { s->setOutStart(bytes); });
}

void TThreadAud::setOutCalm(int ms)
{
    outCalmMs = ms;
    toAll([ms](TAudSound* s) { s->setOutCalm(ms); });
}

void TThreadAud::setOutCfg(quint8 ch, TAudOutCfg cfg)
{
    if (ch >= Channels)
        return;
    TAudChan& c = core->chans[ch];
    c.cfg = cfg;
    if (held) {
        heldMask = quint16(heldMask | (1u << ch));
        handOver(ch, QString()); // the device before closes
        return;
    }
    handOver(ch, c.cfg.deviceName());
}

void TThreadAud::setInpCfg(TAudInpCfg cfg)
{
    TAudMic& m = core->mic;
    m.cfg = cfg;
    m.vox->setCfg(m.cfg.vox, m.cfg.voxOnLevel, m.cfg.voxOnTime, m.cfg.voxOffLevel, m.cfg.voxOffTime);
    m.enc->setCfg(m.cfg.mode, m.cfg.coding, m.cfg.packet);
    m.enc->setInput(false); // until the device's thread says it opened
    core->frames.clear();
    if (held) {
        heldMask = quint16(heldMask | InputBit);
        handOver(InputSlot, QString());
        return;
    }
    handOver(InputSlot, m.cfg.deviceName());
}

void TThreadAud::holdDevices(bool on)
{
    held = on;
    if (on)
        return;
    const quint16 w = heldMask;
    heldMask = 0;
    for (int ch = 0; ch < Channels; ++ch)
        if (w & (1u << ch))
            setOutCfg(quint8(ch), TAudOutCfg(core->chans[size_t(ch)].cfg));
    if (w & InputBit)
        setInpCfg(TAudInpCfg(core->mic.cfg));
}

void TThreadAud::setRun(quint8 ch, bool on)
{
    if (ch >= Channels)
        return;
    runMask = on ? quint16(runMask | (1u << ch)) : quint16(runMask & ~(1u << ch));
}

void TThreadAud::setPtt(quint8 ch, bool pressed)
{
    if (ch >= Channels)
        return;
    pttMask = pressed ? quint16(pttMask | (1u << ch)) : quint16(pttMask & ~(1u << ch));
    core->mic.enc->setPtt(pttMask != 0);
}

void TThreadAud::rstRep(quint8 ch)
{
    if (ch < Channels)
        core->chans[ch].jbuf->setReport(TAudRep{});
}

void TThreadAud::reqRep(quint8 ch)
{
    if (ch >= Channels)
        return;
    TAudChan& c = core->chans[ch];
    TAudRep r = c.jbuf->report();
    r.bufLoad = c.jbuf->load();
    (*fifos)[TTermFifoSet::audRep(ch)].Put(&r, quint16(sizeof r));
}

void TThreadAud::setOutLvl(quint8 ch, qreal level)
{
    if (ch < Channels)
        core->chans[ch].jbuf->setLvl(level);
}

void TThreadAud::stsVox(bool on)
{
    emit inpVox(on);
}

// The microphone's thread woke the engine: the microphone's frames that wait are coded.
void TThreadAud::frames()
{
    TAudMic& m = core->mic;
    core->frames.woken();
    while (core->frames.take(m.frame))
        frameDone(m.frame);
}

void TThreadAud::frameDone(const qint16* frame)
{
    TAudMic& m = core->mic;
    (*fifos)[TTermFifoSet::MicMon].Put(frame, FrameBytes);
    m.vox->feed(frame, FrameSamples);
    int len;
    quint16 pt;
    switch (m.cfg.coding) {
    case 11:
        len = m.enc->encAlaw(frame);
        pt = 8;
        break;
    case 12:
        len = m.enc->encUlaw(frame);
        pt = 0;
        break;
    default:
        len = m.enc->encLinear(frame);
        pt = 96;
        break;
    }
    if (len > 0 && runMask != 0) {
        TAudPkt pkt;
        pkt.pt = pt;
        const quint32 ts = tod();
        pkt.tsHigh = quint16(ts >> 16);
        pkt.tsLow = quint16(ts);
        std::memcpy(pkt.payload, m.enc->data(), size_t(len));
        (*fifos)[TTermFifoSet::AudTx].Put(&pkt, quint16(TAudPktHead + len));
    }
}

void TThreadAud::rxp(int num)
{
    if (num < 0 || num >= Channels)
        return;
    TAudChan& c = core->chans[size_t(num)];
    TFifo& rx = (*fifos)[TTermFifoSet::audRx(num)];
    TAudPkt pkt;
    quint16 len = 0;
    while (rx.Take(&pkt, &len, sizeof pkt)) { // records longer than a packet are passed over
        if (!(runMask & (1u << num)) || len < TAudPktHead)
            continue;
        const int payloadLen = len - TAudPktHead;
        const quint32 ts = quint32(pkt.tsHigh) << 16 | pkt.tsLow;
        const qint32 transit = qint32(tod() - ts);
        const qint32 d = qint32(quint32(transit) - quint32(c.prevTransit));
        c.prevTransit = transit;
        const qint32 dm = qint32(absU(d) - (c.jitMean >> 3));
        c.jitMean += quint32(dm);
        c.jitDev = qint32(quint32(c.jitDev) + absU(dm) - quint32(c.jitDev >> 2));
        c.jbuf->setJitter(quint32(c.jitDev) + (c.jitMean >> 3));
        int n;
        switch (pkt.pt) {
        case 0:
            n = c.dec->decUlaw(pkt.payload, payloadLen);
            break;
        case 8:
            n = c.dec->decAlaw(pkt.payload, payloadLen);
            break;
        default:
            n = c.dec->decLinear(pkt.payload, payloadLen);
            break;
        }
        const qint16* s = c.dec->samples();
        for (int i = 0; i + FrameSamples <= n; i += FrameSamples)
            c.jbuf->putFrame(s + i, FrameSamples);
    }
}
