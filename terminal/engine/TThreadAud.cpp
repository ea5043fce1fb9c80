#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TAlsaGuard.h"
#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TAudFrames.h"
#include "terminal/engine/TAudSound.h"
#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalMapper>
#include <QSocketNotifier>
#include <cstring>

namespace {
constexpr int FrameSamples = AudFrameSamples;
constexpr int FrameBytes = AudFrameBytes;
constexpr quint16 InputBit = TAudSound::InputBit;
// How long the engine's destruction waits for the sound thread to let go of its buffers.
constexpr int GoneMs = 2000;

quint32 absU(qint32 v) { return v < 0 ? 0u - quint32(v) : quint32(v); }

// The devices' end, in the sound thread; put off while a device is being deleted there
// (the toolkit's backend serves events meanwhile).
void endSound(TAudSound* s, std::shared_ptr<QSemaphore> done)
{
    TAudSoundThread::post([s, done] {
        if (TAudSound::deleting()) {
            endSound(s, done);
            return;
        }
        delete s;
        done->release();
    });
}
} // namespace

struct TAudCore {
    std::array<TAudChan, TThreadAud::Channels> chans;
    TAudMic mic;
    TAudFrames frames;
    TAudView view;
};

QAudioFormat TThreadAud::format()
{
    return audFormat();
}

TThreadAud::TThreadAud(QObject* parent, TTermFifoSet* f)
    : QThread(parent), fifos(f), core(new TAudCore), soundGone(std::make_shared<QSemaphore>())
{
    alsaGuarded();
    rxMap = new QSignalMapper(this);
    connect(rxMap, &QSignalMapper::mappedInt, this, &TThreadAud::rxp);
    std::array<TVocJBuf*, Channels> jbufs{};
    for (int ch = 0; ch < Channels; ++ch) {
        TAudChan& c = core->chans[size_t(ch)];
        c.num = quint8(ch);
        c.cfg.buffer = AudOutEngineBuffer;
        c.dec.reset(new TVocDec);
        c.jbuf.reset(new TVocJBuf(&c.cfg, &c.rep, fifos->at(TTermFifoSet::outMon(ch))));
        c.gen.reset(new TVocGen(1000, 0.5, fifos->at(TTermFifoSet::outMon(ch))));
        jbufs[size_t(ch)] = c.jbuf.get();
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
    sound = new TAudSound(jbufs, &core->frames, &core->view);
    sound->moveToThread(TAudSoundThread::thread());
    connect(sound, &TAudSound::mes, this, &TThreadAud::mes);
    connect(sound, &TAudSound::inpOpen, this, [this](bool on) { core->mic.enc->setInput(on); });
    TAudDevices::request(); // the windows' lists
    (*fifos)[TTermFifoSet::AudTx].Run(true);
}

TThreadAud::~TThreadAud()
{
    // Nothing under way reaches the engine any more, and it says nothing on its way out.
    blockSignals(true);
    QCoreApplication::removePostedEvents(this);
    if (!soundQuit(GoneMs)) {
        // Held in a device call: the sound thread may still read the buffers when the call
        // returns, so they stay; the process is about to end without it.
        core = nullptr;
        return;
    }
    delete core;
}

void TThreadAud::toSound(std::function<void(TAudSound*)> f)
{
    if (quitting)
        return;
    TAudSound* s = sound;
    TAudSoundThread::post([s, f = std::move(f)] { f(s); });
}

void TThreadAud::quitSound()
{
    if (quitting)
        return;
    quitting = true;
    disconnect(sound, nullptr, this, nullptr);
    endSound(sound, soundGone);
    sound = nullptr;
}

bool TThreadAud::soundQuit(int ms)
{
    quitSound();
    if (!quitDone)
        quitDone = soundGone->tryAcquire(1, ms);
    return quitDone;
}

bool TThreadAud::sync(int ms)
{
    if (quitting)
        return false;
    auto done = std::make_shared<QSemaphore>();
    TAudSoundThread::post([done] { done->release(); });
    const bool ok = done->tryAcquire(1, ms);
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
    const TAudOutView& v = core->view.outs[size_t(ch)];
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
    return i;
}

TAudInpInfo TThreadAud::inp() const
{
    return {core->view.inp.open, core->view.inp.streaming};
}

quint16 TThreadAud::waiting() const
{
    return core->view.waiting;
}

int TThreadAud::devicesAlive()
{
    return TAudSound::devicesAlive();
}

void TThreadAud::setOutStart(int bytes)
{
    toSound([bytes](TAudSound* s) { s->setOutStart(bytes); });
}

void TThreadAud::setOutCalm(int ms)
{
    toSound([ms](TAudSound* s) { s->setOutCalm(ms); });
}

void TThreadAud::setOutCfg(quint8 ch, TAudOutCfg cfg)
{
    if (ch >= Channels)
        return;
    TAudChan& c = core->chans[ch];
    c.cfg = cfg;
    c.jbuf->setReport(TAudRep{});
    c.prevTransit = 0;
    c.jitMean = 0;
    c.jitDev = 0;
    if (held) {
        heldMask = quint16(heldMask | (1u << ch));
        toSound([ch](TAudSound* s) { s->setOut(ch, QString()); }); // the device before closes
        return;
    }
    const QString name = c.cfg.deviceName();
    toSound([ch, name](TAudSound* s) { s->setOut(ch, name); });
}

void TThreadAud::setInpCfg(TAudInpCfg cfg)
{
    TAudMic& m = core->mic;
    m.cfg = cfg;
    m.vox->setCfg(m.cfg.vox, m.cfg.voxOnLevel, m.cfg.voxOnTime, m.cfg.voxOffLevel, m.cfg.voxOffTime);
    m.enc->setCfg(m.cfg.mode, m.cfg.coding, m.cfg.packet);
    m.enc->setInput(false); // until the sound thread says it opened
    core->frames.clear();
    if (held) {
        heldMask = quint16(heldMask | InputBit);
        toSound([](TAudSound* s) { s->setInp(QString()); });
        return;
    }
    const QString name = m.cfg.deviceName();
    toSound([name](TAudSound* s) { s->setInp(name); });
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

// The sound thread woke the engine: the microphone's frames that wait are coded.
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
