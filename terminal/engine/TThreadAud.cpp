#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TAudFrames.h"
#include "terminal/engine/sound/TSndAlsa.h"
#include "terminal/engine/sound/TSndServer.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalMapper>
#include <QSocketNotifier>
#include <QTimer>
#include <cstring>

namespace {
constexpr int FrameSamples = AudFrameSamples;
constexpr int FrameBytes = AudFrameBytes;
constexpr quint16 InputBit = 1u << 8;
constexpr int InputSlot = TThreadAud::Channels;
// How long the engine's destruction waits for the devices to let go of its buffers.
constexpr int GoneMs = 2000;

quint32 absU(qint32 v) { return v < 0 ? 0u - quint32(v) : quint32(v); }
} // namespace

struct TAudCore {
    std::array<TAudChan, TThreadAud::Channels> chans;
    TAudMic mic;
    TAudFrames frames;
};

// One device of the engine: its stream on the sound server, and ALSA's device, made at the
// first name that is ALSA's own. At most one of them is given the name.
struct TThreadAud::Slot {
    std::unique_ptr<TSndStream> server;
    std::unique_ptr<TSndAlsa> alsa;
    int route = 0;       // 0 none or not yet known, 1 the server, 2 ALSA
    QString name;        // the device wished for (empty: none)
    QString alsaName;    // the name ALSA's device was last given
    bool heldSaid = false;
};

QAudioFormat TThreadAud::format()
{
    QAudioFormat f;
    f.setSampleRate(8000);
    f.setChannelCount(1);
    f.setSampleSize(16);
    f.setSampleType(QAudioFormat::SignedInt);
    f.setByteOrder(QAudioFormat::LittleEndian);
    f.setCodec(QStringLiteral("audio/pcm"));
    return f;
}

TThreadAud::TThreadAud(QObject* parent, TTermFifoSet* f) : QThread(parent), fifos(f), core(new TAudCore)
{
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
    TSndServer* srv = TSndServer::instance();
    for (int slot = 0; slot < Slots; ++slot) {
        auto sl = std::make_unique<Slot>();
        if (slot == InputSlot)
            sl->server.reset(new TSndStream(-1, nullptr, &core->frames));
        else
            sl->server.reset(new TSndStream(slot, core->chans[size_t(slot)].jbuf.get(), nullptr));
        devs[size_t(slot)] = std::move(sl);
    }
    connect(srv, &TSndServer::mes, this, &TThreadAud::mes);
    connect(srv, &TSndServer::opened, this, [this](int, const void* key) {
        for (int slot = 0; slot < Slots; ++slot)
            if (devs[size_t(slot)]->server->key() == key && devs[size_t(slot)]->route == 1)
                devOpened(slot);
    });
    // Every list places the names again: a name goes where it can open, and moves when
    // that changes (the server came after the program, or answered late; a cut name's
    // device listed).
    connect(TAudDevices::instance(), &TAudDevices::listed, this, [this] {
        if (quitting)
            return;
        for (int slot = 0; slot < Slots; ++slot)
            if (!devs[size_t(slot)]->name.isEmpty())
                place(slot, false);
    });
    guard = new QTimer(this);
    guard->setInterval(GuardMs);
    connect(guard, &QTimer::timeout, this, [this] { guardDevices(); });
    guard->start();
    TAudDevices::request(); // the windows' lists and ALSA's own devices
    (*fifos)[TTermFifoSet::AudTx].Run(true);
}

TThreadAud::~TThreadAud()
{
    // Nothing under way reaches the engine any more, and it says nothing on its way out.
    blockSignals(true);
    QCoreApplication::removePostedEvents(this);
    if (!soundQuit(GoneMs)) {
        // An ALSA device held in a call may still use the buffers when the call returns, so
        // they stay; the process is about to end without it.
        for (auto& sl : devs)
            (void)sl.release();
        core = nullptr;
        return;
    }
    for (auto& sl : devs)
        sl.reset(); // the server's streams let go of the buffers before this returns
    delete core;
}

QString TThreadAud::slotName(int slot) const
{
    return slot == InputSlot ? core->mic.cfg.deviceName() : core->chans[size_t(slot)].cfg.deviceName();
}

// The layer a name goes to: the server's own devices and its default names to the server
// (where one is expected, also while it does not answer yet: TAudDevices::serverExpected),
// ALSA's own devices to ALSA's backend; a name neither knows yet waits for the next list (the
// server's, which may still bring it, once ALSA's is known). ALSA's layer takes only ALSA's
// own devices, but for a machine with no server, where ALSA's layer is the only one and says
// what is missing. Placed again on every list, a name moves to the layer where it can open;
// `fresh` opens the device anew also where its layer and name stay.
void TThreadAud::place(int slot, bool fresh)
{
    Slot& sl = *devs[size_t(slot)];
    const bool input = slot == InputSlot;
    const QAudio::Mode mode = input ? QAudio::AudioInput : QAudio::AudioOutput;
    const QString& name = sl.name;
    int route = 0;
    QString serverName;
    if (name.isEmpty()) {
        route = 0;
    } else if (TSndServer::defaultName(name)) {
        route = TAudDevices::serverExpected() || !TAudDevices::alsaKnown() ? 1 : 2;
        if (route == 2 && !TAudDevices::alsaFind(mode, name, nullptr))
            route = 1;
        serverName = name;
    } else {
        for (const QString& d : TSndServer::instance()->names(input))
            if (d.left(64) == name) {
                serverName = d;
                route = 1;
                break;
            }
        if (route == 0 && TAudDevices::alsaKnown())
            // A name nobody lists waits where it can appear: on the server, or with none
            // expected, among ALSA's devices (which say that it is missing).
            route = TAudDevices::alsaFind(mode, name, nullptr) || !TAudDevices::serverExpected() ? 2 : 1;
        else if (route == 0 && sl.route == 1 && TAudDevices::serverExpected())
            route = 1; // the server's lists gone (it went away) before ALSA's came: it waits there
        if (route == 1 && serverName.isEmpty())
            serverName = name;
    }
    if (route != 1 && !sl.server->device().isEmpty())
        sl.server->close();
    if (route != 2 && sl.alsa) {
        // Its thread ends (one held in a call ends when the call returns).
        sl.alsa.reset();
        sl.alsaName.clear();
        sl.heldSaid = false;
    }
    sl.route = route;
    if (route == 1) {
        if (fresh || sl.server->device() != serverName || sl.server->info().state == TSndStream::State::Closed) {
            sl.server->setStart(outStartBytes);
            sl.server->setCalm(outCalmMs);
            sl.server->open(serverName);
        }
    } else if (route == 2) {
        if (!sl.alsa) {
            sl.alsa.reset(new TSndAlsa(input ? -1 : slot, input ? nullptr : core->chans[size_t(slot)].jbuf.get(),
                                       input ? &core->frames : nullptr, format()));
            connect(sl.alsa.get(), &TSndAlsa::mes, this, &TThreadAud::mes);
            connect(sl.alsa.get(), &TSndAlsa::opened, this, [this, slot](int) {
                if (devs[size_t(slot)]->route == 2)
                    devOpened(slot);
            });
        }
        if (fresh || sl.alsaName != name) {
            sl.alsaName = name;
            sl.alsa->open(name);
        }
    }
}

// A device of the wished name opened: the channel's report and jitter start again; the
// microphone's encoder hears that an input is there.
void TThreadAud::devOpened(int slot)
{
    if (slot == InputSlot) {
        core->mic.enc->setInput(true);
        return;
    }
    TAudChan& c = core->chans[size_t(slot)];
    c.jbuf->setReport(TAudRep{});
    c.prevTransit = 0;
    c.jitMean = 0;
    c.jitDev = 0;
}

// Twice a second: the server's loop is checked (a stuck one is replaced), and an ALSA
// device's thread held in a call is said once, and its return too.
void TThreadAud::guardDevices()
{
    if (quitting)
        return;
    TSndServer::instance()->guard();
    for (int slot = 0; slot < Slots; ++slot) {
        Slot& sl = *devs[size_t(slot)];
        if (!sl.alsa)
            continue;
        const bool h = sl.alsa->held();
        if (h == sl.heldSaid)
            continue;
        sl.heldSaid = h;
        const QString name = slotName(slot);
        const QString who = slot == InputSlot
                                ? QStringLiteral("Микрофон: устройство ввода %1").arg(name)
                                : QStringLiteral("Канал %1: устройство вывода %2").arg(slot + 1).arg(name);
        emit mes(h ? who + QStringLiteral(" не отвечает: вызов звуковой системы не возвращается")
                   : who + QStringLiteral(" снова отвечает"));
    }
}

void TThreadAud::quitSound()
{
    if (quitting)
        return;
    quitting = true;
    guard->stop();
    for (auto& sl : devs) {
        sl->server->close();
        if (sl->alsa)
            sl->alsa->end(0);
    }
}

bool TThreadAud::soundQuit(int ms)
{
    quitSound();
    if (quitDone)
        return true;
    QDeadlineTimer deadline(ms);
    bool all = true;
    for (auto& sl : devs)
        if (sl->alsa && !sl->alsa->end(int(qMax<qint64>(deadline.remainingTime(), 0))))
            all = false;
    quitDone = all;
    return all;
}

bool TThreadAud::sync(int ms)
{
    if (quitting)
        return false;
    QDeadlineTimer deadline(ms);
    for (;;) {
        QCoreApplication::sendPostedEvents();
        bool settled = true;
        for (int slot = 0; slot < Slots && settled; ++slot) {
            const Slot& sl = *devs[size_t(slot)];
            if (sl.route == 1 && !sl.server->settled())
                settled = false;
            if (sl.route == 0 && !sl.name.isEmpty() && !TAudDevices::alsaKnown())
                settled = false;
        }
        if (settled || deadline.hasExpired())
            return settled;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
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
    const Slot& sl = *devs[size_t(ch)];
    TAudOutInfo i;
    if (sl.route == 1) {
        const TSndStream::Info s = sl.server->info();
        i.open = s.state == TSndStream::State::Running;
        i.bufferSize = s.bufferBytes;
        i.underruns = s.underruns;
        i.serverDry = s.serverDry;
        i.restarts = s.restarts;
        i.shrinks = s.shrinks;
        i.bytes = s.bytes;
        i.onServer = true;
    } else if (sl.route == 2 && sl.alsa) {
        const TSndAlsa::Shared& a = sl.alsa->shared();
        i.open = a.open;
        i.bufferSize = a.bufferBytes;
        i.underruns = a.underruns;
        i.restarts = a.restarts;
        i.bytes = a.bytes;
        i.held = sl.alsa->held();
    }
    i.outBytes = i.bufferSize;
    i.state = i.open ? QAudio::ActiveState : QAudio::StoppedState;
    return i;
}

TAudInpInfo TThreadAud::inp() const
{
    const Slot& sl = *devs[size_t(InputSlot)];
    TAudInpInfo i;
    if (sl.route == 1) {
        const TSndStream::Info s = sl.server->info();
        i.open = i.streaming = s.state == TSndStream::State::Running;
        i.bytes = s.bytes;
        i.onServer = true;
    } else if (sl.route == 2 && sl.alsa) {
        i.open = i.streaming = sl.alsa->shared().open;
        i.bytes = sl.alsa->shared().bytes;
        i.held = sl.alsa->held();
    }
    return i;
}

int TThreadAud::route(int slot) const
{
    return slot >= 0 && slot < Slots ? devs[size_t(slot)]->route : 0;
}

quint16 TThreadAud::waiting() const
{
    quint16 w = 0;
    for (int slot = 0; slot < Slots; ++slot) {
        const bool on = slot == InputSlot ? inp().open : out(slot).open;
        if (!devs[size_t(slot)]->name.isEmpty() && !on)
            w = quint16(w | (1u << slot));
    }
    return w;
}

void TThreadAud::setOutStart(int bytes)
{
    outStartBytes = bytes > 0 ? bytes : TSndStream::StartBytes;
    for (int ch = 0; ch < Channels; ++ch)
        devs[size_t(ch)]->server->setStart(outStartBytes);
}

void TThreadAud::setOutCalm(int ms)
{
    outCalmMs = ms;
    for (int ch = 0; ch < Channels; ++ch)
        devs[size_t(ch)]->server->setCalm(ms);
}

void TThreadAud::setOutCfg(quint8 ch, TAudOutCfg cfg)
{
    if (ch >= Channels || quitting)
        return;
    TAudChan& c = core->chans[ch];
    c.cfg = cfg;
    Slot& sl = *devs[ch];
    if (held) {
        heldMask = quint16(heldMask | (1u << ch));
        sl.name.clear(); // the device before closes
    } else {
        sl.name = c.cfg.deviceName();
    }
    // Every setting opens the device anew, also with an unchanged name.
    place(ch, true);
}

void TThreadAud::setInpCfg(TAudInpCfg cfg)
{
    if (quitting)
        return;
    TAudMic& m = core->mic;
    m.cfg = cfg;
    m.vox->setCfg(m.cfg.vox, m.cfg.voxOnLevel, m.cfg.voxOnTime, m.cfg.voxOffLevel, m.cfg.voxOffTime);
    m.enc->setCfg(m.cfg.mode, m.cfg.coding, m.cfg.packet);
    m.enc->setInput(false); // until its device opens
    core->frames.clear();
    Slot& sl = *devs[InputSlot];
    if (held) {
        heldMask = quint16(heldMask | InputBit);
        sl.name.clear();
    } else {
        sl.name = m.cfg.deviceName();
    }
    place(InputSlot, true);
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
