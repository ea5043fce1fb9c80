#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TAlsaGuard.h"
#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TAudServer.h"
#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QSignalMapper>
#include <QTimer>
#include <cstring>

namespace {
constexpr int FrameSamples = AudFrameSamples;
constexpr int FrameBytes = AudFrameBytes;
constexpr int MaxDevices = 256;
// A PulseAudio input reports a period as ready right after it was read and
// then reads 0 bytes, every other period; only this many readyRead calls in a
// row that find bytes ready and read none count as a stalled input, restarted.
constexpr int StalledReads = 25;
// Reads taken in one readyRead call at most (the backend holds a few periods).
constexpr int MaxReadsPerCall = 64;
constexpr quint16 HeldInput = 1u << 8; // the input's bit among the held devices

// The first device of the mode whose name, cut to 64 characters, is the wanted one.
// An empty name (no device was there when the settings were saved) opens nothing:
// without a sound server the toolkit offers a null device whose name is empty.
// The devices are listed afresh, or come from the list of the batch of openings under way.
bool findDevice(QAudio::Mode mode, const QString& wanted, QAudioDeviceInfo* found)
{
    if (wanted.isEmpty())
        return false;
    const QList<QAudioDeviceInfo> list = TAudDevices::list(mode);
    const int n = qMin(list.size(), MaxDevices);
    for (int i = 0; i < n; ++i) {
        if (list.at(i).deviceName().left(TAudNameMax) == wanted) {
            *found = list.at(i);
            return true;
        }
    }
    return false;
}

// The name under which the PulseAudio server knows the device; empty for a device of
// another backend (ALSA's own backend never waits for a device that went away). The
// toolkit's PulseAudio backend is its default one and names its realm so; its device
// names are the server's sink and source names.
QByteArray pulseName(const QAudioDeviceInfo& dev)
{
    const QString realm = dev.realm();
    const bool pulse = realm == QLatin1String("default") || realm == QLatin1String("pulseaudio");
    return pulse ? dev.deviceName().toUtf8() : QByteArray();
}

// ALSA's devices that play and record through the sound server by ALSA's PulseAudio plugin;
// its other names go to the hardware.
bool viaServerDevice(const QAudioDeviceInfo& dev)
{
    const QString name = dev.deviceName();
    return dev.realm() == QLatin1String("alsa") && (name == QLatin1String("default") || name == QLatin1String("pulse"));
}

bool routeOn = true;

quint32 absU(qint32 v) { return v < 0 ? 0u - quint32(v) : quint32(v); }
} // namespace

void TThreadAud::setServerRoute(bool on)
{
    routeOn = on;
}

// The name under which the server is asked for an open device: its own, or for ALSA's device
// that plays through it, the server's default device; empty for a device without a server.
QByteArray TThreadAud::serverName(QAudio::Mode mode, const QByteArray& pulse, bool viaServer)
{
    if (!pulse.isEmpty() || !viaServer)
        return pulse;
    return mode == QAudio::AudioOutput ? TAudServer::DefaultSink : TAudServer::DefaultSource;
}

// Whether the device can be started without the backend waiting for ever: a device of
// the PulseAudio backend only while the server has it (see TAudServer); one of another
// backend always. No connection to the server means it went away, unless the watch is
// still connected to it: then it only takes no more connections for now (stopped with
// its backlog full), and counts as not answering. probe: a suspended source is tried
// (see TAudServer::Query).
TAudServer::Answer TThreadAud::deviceThere(QAudio::Mode mode, const QByteArray& pulse, bool probe) const
{
    if (pulse.isEmpty())
        return TAudServer::Answer::Present;
    const TAudServer::Answer a = TAudServer::query({mode, pulse, probe, false}).answer;
    if (a != TAudServer::Answer::NoServer)
        return a;
    return watch && watch->connected() ? TAudServer::Answer::Silent : TAudServer::Answer::Absent;
}

// The device to open for the one found by its name, and whether it can be started now.
// A device of the server's backend is asked for (deviceThere). ALSA's "default" and "pulse"
// play through the server: while it answers and the toolkit's backend is connected to it,
// the server's default sink (source) is opened on that backend in their place (routed);
// the sound goes where ALSA's plugin sends it, and nothing of the device waits on the
// server later on. Otherwise ALSA's own device opens, once the server answers (its start
// would wait for it); with no server at all, ALSA's plugin falls back to the hardware.
// routed and viaServer, where given, tell which of the two opens.
TAudServer::Answer TThreadAud::routeDevice(QAudio::Mode mode, QAudioDeviceInfo* dev, QByteArray* pulse, bool* routed,
                                           bool* viaServer, bool probe) const
{
    using A = TAudServer::Answer;
    if (routed)
        *routed = false;
    *pulse = pulseName(*dev);
    if (viaServer)
        *viaServer = false;
    if (!pulse->isEmpty())
        return deviceThere(mode, *pulse, probe);
    if (!viaServerDevice(*dev))
        return A::Present;
    const QByteArray name = mode == QAudio::AudioOutput ? TAudServer::DefaultSink : TAudServer::DefaultSource;
    const TAudServer::Reply r = TAudServer::query({mode, name, probe, true});
    switch (r.answer) {
    case A::Silent:
        return A::Silent;
    case A::NoServer:
        if (watch && watch->connected())
            return A::Silent;
        return A::Present; // no server: ALSA's own device
    case A::Absent:
        return A::Present;
    case A::Present:
    case A::Suspended:
        break;
    }
    if (routeOn && r.toolkitUp) {
        for (const QAudioDeviceInfo& d : TAudDevices::list(mode)) {
            if (!r.name.isEmpty() && pulseName(d) == r.name) {
                *dev = d;
                *pulse = r.name;
                if (routed)
                    *routed = true;
                return r.answer;
            }
        }
    }
    if (viaServer)
        *viaServer = true;
    return A::Present; // ALSA's own device: its input starts on a suspended source at once
}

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

TThreadAud::TThreadAud(QObject* parent, TTermFifoSet* f)
    : QThread(parent), fifos(f), fmt(format())
{
    alsaGuarded();
    rxMap = new QSignalMapper(this);
    connect(rxMap, &QSignalMapper::mappedInt, this, &TThreadAud::rxp);
    for (int ch = 0; ch < Channels; ++ch) {
        TAudChan& c = chans[size_t(ch)];
        c.num = quint8(ch);
        c.cfg.buffer = AudOutEngineBuffer;
        c.dec.reset(new TVocDec);
        c.jbuf.reset(new TVocJBuf(&c.cfg, &c.rep, fifos->at(TTermFifoSet::outMon(ch))));
        c.gen.reset(new TVocGen(1000, 0.5, fifos->at(TTermFifoSet::outMon(ch))));
        TFifo* rx = fifos->at(TTermFifoSet::audRx(ch));
        rxMap->setMapping(rx, ch);
        connect(rx, &TFifo::Data, rxMap, qOverload<>(&QSignalMapper::map));
    }
    micRec.vox.reset(new TVocVox);
    connect(micRec.vox.get(), &TVocVox::Sts, this, &TThreadAud::stsVox);
    micRec.enc.reset(new TVocEnc);
    outMap = new QSignalMapper(this);
    connect(outMap, &QSignalMapper::mappedInt, this, &TThreadAud::stateOut);
    calmTick = new QTimer(this);
    connect(calmTick, &QTimer::timeout, this, [this] { outCalm(); });
    recheck = new QTimer(this);
    recheck->setSingleShot(true);
    recheck->setInterval(1000);
    connect(recheck, &QTimer::timeout, this, [this] { checkDevices(); });
    micRetry = new QTimer(this);
    micRetry->setSingleShot(true);
    micRetry->setInterval(1000);
    connect(micRetry, &QTimer::timeout, this, [this] { resumeInp(); });
    micWatch = new QTimer(this);
    micWatch->setInterval(1000);
    connect(micWatch, &QTimer::timeout, this, [this] {
        if (!micRec.inp || !micRec.stream || micRec.heard.elapsed() < InpSilentMs)
            return;
        if (watch && watch->heldWithin(InpSilentMs))
            micRec.heard.restart(); // the server holds its streams up: not a dead input
        else
            restartInp();
    });
    waitTick = new QTimer(this);
    waitTick->setSingleShot(true);
    waitTick->setInterval(WaitRetryMs);
    connect(waitTick, &QTimer::timeout, this, [this] { retryWaiting(); });
    setOutCalm(OutCalmMs);
    outClock.start();
    outTick = new QTimer(this);
    outTick->setInterval(OutCheckMs);
    connect(outTick, &QTimer::timeout, this, [this] { checkOuts(); });
    (*fifos)[TTermFifoSet::AudTx].Run(true);
}

TThreadAud::~TThreadAud()
{
    // A device's deletion serves events (the toolkit's backend does): nothing that was
    // under way reaches the engine any more, and it says nothing on its way out.
    blockSignals(true);
    QCoreApplication::removePostedEvents(this);
    delete watch;
    watch = nullptr;
    // The devices go before the jitter buffers they pull from, also those closed
    // earlier and not yet deleted. One at a time, each without its deletion still due:
    // a deletion serves events, and with them the deletions that are due.
    closeInp();
    for (TAudChan& c : chans)
        closeOut(c);
    const auto drop = [](QObject* dev) {
        QCoreApplication::removePostedEvents(dev, QEvent::DeferredDelete);
        delete dev;
    };
    while (QAudioOutput* out = findChild<QAudioOutput*>(QString(), Qt::FindDirectChildrenOnly))
        drop(out);
    while (QAudioInput* inp = findChild<QAudioInput*>(QString(), Qt::FindDirectChildrenOnly))
        drop(inp);
}

// The output is let go of before it stops: what its stopping emits, and the queued
// events its backend serves while it is deleted, find the channel closed. It is deleted
// from the event loop, so that a closing never runs other events inside its caller,
// nor deletes an output inside one of its own signals.
void TThreadAud::closeOut(TAudChan& c)
{
    QAudioOutput* out = c.out;
    if (!out)
        return;
    c.out = nullptr;
    outMap->removeMappings(out);
    out->disconnect();
    out->stop();
    out->deleteLater();
    c.draining = false;
    c.jbuf->setHold(false);
}

// An open output whose sink the server no longer has is closed, never started again;
// while the server does not answer, it is left as it is (it plays on, or stays idle
// until it is asked for again).
bool TThreadAud::outThere(TAudChan& c)
{
    const TAudServer::Answer a = deviceThere(QAudio::AudioOutput, serverName(QAudio::AudioOutput, c.pulse, c.viaServer));
    if (a == TAudServer::Answer::Absent)
        outGone(c);
    return a == TAudServer::Answer::Present;
}

// The same for the open input.
bool TThreadAud::inpThere()
{
    const TAudServer::Answer a =
        deviceThere(QAudio::AudioInput, serverName(QAudio::AudioInput, micRec.pulse, micRec.viaServer));
    if (a == TAudServer::Answer::Absent)
        inpGone();
    return a == TAudServer::Answer::Present;
}

void TThreadAud::outGone(TAudChan& c)
{
    if (!c.pulse.isEmpty())
        serverGone.start();
    emit mes(QStringLiteral("Канал %1: устройство вывода %2 отключено, звуковой выход закрыт")
                 .arg(c.num + 1)
                 .arg(c.cfg.deviceName()));
    closeOut(c);
}

void TThreadAud::inpGone()
{
    if (!micRec.pulse.isEmpty())
        serverGone.start();
    emit mes(QStringLiteral("Устройство ввода %1 отключено, микрофон закрыт").arg(micRec.cfg.deviceName()));
    closeInp();
    micRec.enc->setInput(false);
}

// Once a device of the sound server is open, the server is watched: when it loses a sink
// or a source (its streams there simply end, and the backend says nothing), each of its
// devices open here is asked for again; the notices of one change come in a row and are
// answered once. When the server itself goes away, every stream on it is dead, also when
// a new server is there by the time the notice is served: its devices close, and the
// next opening of one of them watches the server anew.
void TThreadAud::watchServer()
{
    if (watch)
        return;
    watch = new TAudWatch(this);
    connect(
        watch, &TAudWatch::gone, this,
        [this] {
            if (goneQueued)
                return;
            goneQueued = true;
            QTimer::singleShot(0, this, [this] {
                goneQueued = false;
                checkDevices();
            });
        },
        Qt::QueuedConnection);
    connect(watch, &TAudWatch::lost, this, &TThreadAud::serverLost, Qt::QueuedConnection);
}

void TThreadAud::serverLost()
{
    if (watch) {
        watch->disconnect(this);
        watch->deleteLater();
        watch = nullptr;
    }
    recheck->stop();
    for (TAudChan& c : chans)
        if (c.out && !c.pulse.isEmpty())
            outGone(c);
    if (micRec.inp && !micRec.pulse.isEmpty())
        inpGone();
    // Said once for the devices closed now or just before (their streams may end before
    // the watch hears of it).
    if (serverGone.isValid() && serverGone.elapsed() < 10000)
        emit mes(QStringLiteral("Звуковой сервер завершил работу. Звук вернётся, когда запись терминала будет "
                                "загружена снова или окно «Аудио вход» или «Декодер» сохранено; если устройства "
                                "сервера и тогда не откроются, перезапустите программу"));
    serverGone.invalidate();
}

// Asks the server for each of its devices open here, in one round: a server that does not
// answer is waited for once, the devices stay as they are (still open after the question)
// and are asked for again a moment later.
void TThreadAud::checkDevices()
{
    TAudServer::Round round;
    bool silent = false;
    for (TAudChan& c : chans)
        if (c.out && !c.pulse.isEmpty() && !outThere(c) && c.out)
            silent = true;
    if (micRec.inp && !micRec.pulse.isEmpty() && !inpThere() && micRec.inp)
        silent = true;
    if (silent)
        recheck->start();
}

void TThreadAud::setOutCfg(quint8 ch, TAudOutCfg cfg)
{
    if (ch >= Channels)
        return;
    TAudChan& c = chans[ch];
    closeOut(c);
    c.cfg = cfg;
    waitMask = quint16(waitMask & ~(1u << ch));
    if (held) {
        heldMask = quint16(heldMask | (1u << ch));
        return;
    }
    openOut(c, false);
}

// The devices the server did not answer for wait and are tried again a moment later.
void TThreadAud::waitFor(quint16 bit)
{
    waitMask = quint16(waitMask | bit);
    if (!waitTick->isActive())
        waitTick->start();
}

// One round of tries for the waiting devices: a server still silent is waited for once.
void TThreadAud::retryWaiting()
{
    const quint16 w = waitMask;
    waitMask = 0;
    if (held) {
        heldMask = quint16(heldMask | w); // opened at the hold's end
        return;
    }
    TAudDevices::Batch batch;
    // A server that still does not answer is asked once, before the devices are listed.
    const TAudServer::Answer a = TAudServer::ask(QAudio::AudioOutput, TAudServer::DefaultSink);
    if (a == TAudServer::Answer::Silent || (a == TAudServer::Answer::NoServer && watch && watch->connected())) {
        waitFor(w);
        return;
    }
    for (int ch = 0; ch < Channels; ++ch)
        if (w & (1u << ch))
            openOut(chans[size_t(ch)], true);
    if (w & HeldInput)
        micRec.enc->setInput(openInp(true));
}

// Opens the channel's output on the device its settings name. retry: a try again for an
// output the server did not answer for, which says nothing while it still waits and says
// when it opens.
bool TThreadAud::openOut(TAudChan& c, bool retry)
{
    const int ch = c.num;
    QAudioDeviceInfo dev;
    if (!findDevice(QAudio::AudioOutput, c.cfg.deviceName(), &dev))
        return false;
    // Listed, but maybe gone since: the backend would wait for it for ever.
    switch (routeDevice(QAudio::AudioOutput, &dev, &c.pulse, &c.routed, &c.viaServer, false)) {
    case TAudServer::Answer::Present:
    case TAudServer::Answer::Suspended: // a stream on a suspended sink starts at once
        break;
    case TAudServer::Answer::Absent:
    case TAudServer::Answer::NoServer:
        emit mes(QStringLiteral("Канал %1: устройство вывода %2 отсутствует, звуковой выход не открыт")
                     .arg(ch + 1)
                     .arg(c.cfg.deviceName()));
        return false;
    case TAudServer::Answer::Silent:
        if (!retry)
            emit mes(QStringLiteral("Канал %1: звуковой сервер не отвечает, устройство вывода %2 не открыто")
                         .arg(ch + 1)
                         .arg(c.cfg.deviceName()));
        waitFor(quint16(1u << ch));
        return false;
    }
    if (!c.pulse.isEmpty() || c.viaServer)
        watchServer();
    c.rep = TAudRep{};
    c.prevTransit = 0;
    c.jitMean = 0;
    c.jitDev = 0;
    c.out = new QAudioOutput(dev, fmt, this);
    c.watched = c.pulse.isEmpty();
    c.jbuf->pad(0);
    c.underruns = 0;
    c.restarts = 0;
    c.shrinks = 0;
    c.grownLogged = false;
    c.calm.start();
    outMap->setMapping(c.out, ch);
    connect(c.out, &QAudioOutput::stateChanged, outMap, qOverload<>(&QSignalMapper::map));
    // The jitter buffer always has a frame to give, so an output that falls idle
    // ran dry inside the device: the process was not scheduled in time. The state
    // comes from the sound system's thread; bound to the output, a late one dies
    // with it and never reaches the channel's next output.
    // A device that stops on its own failed: its stream died with the server's connection
    // (the backend frees it), or a start again did not open.
    connect(c.out, &QAudioOutput::stateChanged, c.out, [this, &c, out = c.out](QAudio::State s) {
        if (s == QAudio::IdleState)
            outUnderrun(c);
        else if (s == QAudio::StoppedState && c.out == out && !c.opening && out->error() != QAudio::NoError)
            outGone(c);
    });
    // Every frame waits in the device's buffer behind those it already holds: its
    // default (a quarter of a second) would be added to every received packet.
    // The channel's buffer starts at a few periods and keeps what underruns of
    // its earlier outputs have added.
    if (outStart > 0) {
        c.outBytes = qBound(outStart, c.outBytes, outBound());
        c.out->setBufferSize(c.outBytes);
        if (c.outBytes > outStart && !calmTick->isActive())
            calmTick->start();
    } else {
        c.outBytes = 0;
    }
    c.opening = true;
    c.out->start(c.jbuf.get());
    c.opening = false;
    if (c.out->state() == QAudio::StoppedState) {
        emit mes(QStringLiteral("Канал %1: устройство вывода %2 не открывается, звуковой выход не открыт")
                     .arg(ch + 1)
                     .arg(c.cfg.deviceName()));
        closeOut(c);
        return false;
    }
    if (c.watched)
        watchOut(c);
    if (retry)
        emit mes(QStringLiteral("Канал %1: устройство вывода %2 открыто").arg(ch + 1).arg(c.cfg.deviceName()));
    return true;
}

// ALSA's backend opens its device with a few periods whatever the size asked for,
// and once it has run dry refills it a period at a time, at the pace of the stream:
// it never gets ahead again. The channel's size is the sound the engine fills its
// device up to from empty.
void TThreadAud::watchOut(TAudChan& c)
{
    c.since.start();
    c.gapBase = -1;
    c.filledTo = 0;
    c.taken = 0;
    c.stuck.start();
    c.stuckChecks = 0;
    if (c.outBytes > 0)
        c.outBytes = qMin(c.outBytes, outLimit(c));
    refillOut(c);
    if (!outTick->isActive()) {
        outChecked = -1;
        outTick->start();
    }
}

// Starts a watched output's device again: its stream took nothing for OutStuckMs.
// One that does not start again reports it stopped, and closes (see setOutCfg).
void TThreadAud::reopenOut(TAudChan& c)
{
    QAudioOutput* out = c.out;
    c.draining = false;
    c.jbuf->setHold(false);
    c.jbuf->pad(0);
    out->stop();
    out->start(c.jbuf.get());
    if (c.out == out && out->state() != QAudio::StoppedState)
        watchOut(c);
}

// An underrun grows the channel's buffer by one period, up to the bound; after
// a calm spell without one it comes down by a period again, down to its start
// size (outCalm). The device takes a size only when it starts, and a start
// throws away whatever the device still holds, so the output is started again
// with the new size only while it is idle and empty: every frame it was given
// has been played, and the new device takes the next ones from the jitter
// buffer. A grown size waits for an underrun to find the device so; for a
// smaller one the jitter buffer is held: at the next pause in the received
// audio it gives nothing more, so that the device plays out and falls idle at
// the end of what it was given; a stream without a pause keeps the size.
// If it was already given more (the output caught up before the underrun was
// handled), it goes on at its size, and the new size serves from its next
// start. The first growth of an output is logged. An underrun in the output's
// start-up, before its device has been given OutStartUpMs of sound, grows
// nothing: a stream without a pause would keep that growth to its end.
void TThreadAud::outUnderrun(TAudChan& c)
{
    if (!c.out)
        return;
    if (c.watched && c.out->state() == QAudio::IdleState) {
        // Its backend falls idle only when the jitter buffer gave nothing: played
        // out, not an underrun.
        refillOut(c);
        return;
    }
    if (c.draining && c.jbuf->depth() == 0) {
        // Played out as asked, not an underrun; if a frame came meanwhile,
        // the device plays it and falls idle again after it.
        restartOut(c);
        return;
    }
    // Run dry by the server, which held its streams up (stopped or starved, a sink
    // suspended or woken): nothing of ours was late, nothing grows.
    // A watched output's device found empty by the engine took all it was given: ours.
    if (!c.watched && watch && watch->heldWithin(OutHeldMs))
        return;
    // Frames wait while the device ran dry: an underrun, also while draining;
    // the smaller size is given up.
    c.draining = false;
    c.jbuf->setHold(false);
    if (c.restarts == 0 && c.shrinks == 0 && c.out->processedUSecs() < qint64(OutStartUpMs) * 1000)
        return; // the start-up's (the device has not been started again since)
    ++c.underruns;
    c.calm.restart();
    if (c.outBytes <= 0)
        return; // the device's own buffer: left as it is
    const int period = c.out->periodSize() > 0 ? c.out->periodSize() : FrameBytes;
    if (c.outBytes + period <= outLimit(c)) {
        c.outBytes += period;
        if (!c.grownLogged) {
            c.grownLogged = true;
            emit mes(QStringLiteral("Канал %1: звуковой выход не успевает, его буфер увеличен до %2 мс")
                         .arg(c.num + 1)
                         .arg(c.outBytes / (FrameBytes / 20)));
        }
    }
    if (c.outBytes > outStart && !c.watched && !calmTick->isActive())
        calmTick->start();
    restartOut(c);
}

// Starts the device again with the channel's size if that differs from the
// device's and the device is idle and empty.
void TThreadAud::restartOut(TAudChan& c)
{
    if (c.watched) {
        refillOut(c);
        return;
    }
    if (c.out->bufferSize() == c.outBytes || c.out->state() != QAudio::IdleState ||
        c.out->bytesFree() < c.out->bufferSize())
        return;
    if (!outThere(c))
        return;
    if (c.out->bufferSize() < c.outBytes)
        ++c.restarts;
    else
        ++c.shrinks;
    c.draining = false;
    c.jbuf->setHold(false);
    c.calm.restart();
    c.out->stop();
    c.out->setBufferSize(c.outBytes);
    c.out->start(c.jbuf.get());
}

void TThreadAud::setOutCalm(int ms)
{
    calmMs = qMax(ms, 1);
    calmTick->setInterval(qBound(10, calmMs / 4, 1000));
}

// A grown output that has played a calm spell without an underrun comes down
// by a period; its device plays out what it holds (see outUnderrun). A watched
// one keeps its size, at most its device's own buffer: its device cannot be
// brought down without running it dry.
void TThreadAud::outCalm()
{
    bool grown = false;
    for (TAudChan& c : chans) {
        if (!c.out || c.outBytes <= 0)
            continue;
        if (c.watched)
            continue;
        if (c.draining) {
            restartOut(c); // in case its fall idle was taken for an underrun
        } else if (c.outBytes > outStart && c.calm.elapsed() >= calmMs) {
            const int period = c.out->periodSize() > 0 ? c.out->periodSize() : FrameBytes;
            c.outBytes = qMax(outStart, c.outBytes - period);
            c.calm.restart();
            if (c.out->bufferSize() > c.outBytes) {
                c.draining = true;
                c.jbuf->setHold(true);
                restartOut(c); // already idle and empty
            }
        }
        grown = grown || c.draining || c.outBytes > outStart;
    }
    if (!grown)
        calmTick->stop();
}

// No output's buffer grows past the bound, nor a watched one's past its device's own.
int TThreadAud::outLimit(const TAudChan& c) const
{
    return c.watched ? qMin(outBound(), qMax(c.out->bufferSize(), outStart)) : outBound();
}

// The sound a watched output's device is filled up to: the channel's size, at
// most the device's own buffer (all of it for the device's own default).
int TThreadAud::fillSize(const TAudChan& c) const
{
    const int size = c.out->bufferSize();
    return c.outBytes > 0 ? qMin(c.outBytes, size) : size;
}

// A watched output's device that stands empty (or nearly: the backend reports
// idle with less than a period left) is filled with silence up to the channel's
// size ahead of what the jitter buffer gives, so that it plays that far ahead of
// the stream again; one that still holds sound goes on at its level, and the
// channel's size serves from the next time it stands empty. Counted as a start
// of the device with a grown or a smaller buffer.
void TThreadAud::refillOut(TAudChan& c)
{
    const int size = c.out->bufferSize();
    const int period = c.out->periodSize() > 0 ? c.out->periodSize() : FrameBytes;
    if (c.out->state() == QAudio::StoppedState || size <= 0 || c.jbuf->padding() > 0 ||
        size - c.out->bytesFree() >= period)
        return;
    const int to = fillSize(c);
    if (c.filledTo > 0 && to > c.filledTo)
        ++c.restarts;
    else if (c.filledTo > 0 && to < c.filledTo)
        ++c.shrinks;
    c.filledTo = to;
    c.draining = false;
    c.jbuf->setHold(false);
    c.calm.restart();
    c.gapBase = -1; // it played nothing meanwhile: the clock is taken afresh
    c.jbuf->pad(to / FrameBytes - 1);
}

// Whether a watched output's device has run dry since the last check: it holds
// nothing now (the loop of a backend that refills it a period at a time), or the
// sound it has played fell behind the clock (an underrun over before the check).
// The played sound is what the device was given less what it still holds; its
// lag behind the clock keeps its least value, which may creep by OutDriftPpm.
// A new device takes a few hundred milliseconds to begin playing what it holds
// (the sound server's stream starts): the lag counts once it has played
// OutStartUpMs.
TThreadAud::Dry TThreadAud::outDry(TAudChan& c)
{
    // Not playing, or not yet filled.
    if (c.out->state() != QAudio::ActiveState || c.jbuf->padding() > 0)
        return Dry::No;
    const int size = c.out->bufferSize();
    const int free = c.out->bytesFree();
    const bool empty = size > 0 && free >= size;
    const qint64 now = c.since.nsecsElapsed() / 1000;
    const qint64 played = c.out->processedUSecs() - fmt.durationForBytes(qMax(size - free, 0));
    const qint64 gap = now - played;
    if (played < qint64(OutStartUpMs) * 1000) {
        c.gapBase = -1;
        return empty ? Dry::Empty : Dry::No;
    }
    if (c.gapBase < 0)
        c.gapBase = gap;
    else
        c.gapBase = qMin(gap, c.gapBase + (now - c.gapAt) * OutDriftPpm / 1000000);
    c.gapAt = now;
    const bool late = gap - c.gapBase > qint64(OutGapMs) * 1000;
    if (late)
        c.gapBase = gap;
    return empty ? Dry::Empty : late ? Dry::Late : Dry::No;
}

// Every OutCheckMs while some watched output is open: an underrun found is
// taken as one the backend reported (outUnderrun), and an empty device is
// filled again also when the underrun was the start-up's.
void TThreadAud::checkOuts()
{
    // A check that comes late found the engine held up: what its devices lack since is ours.
    const qint64 now = outClock.elapsed();
    if (outChecked >= 0 && now - outChecked > OutCheckMs + OutLateMs)
        lateAt = now;
    outChecked = now;
    bool any = false;
    for (TAudChan& c : chans) {
        if (!c.out || !c.watched)
            continue;
        any = true;
        const qint64 taken = c.out->processedUSecs();
        if (taken != c.taken || c.out->state() != QAudio::ActiveState) {
            c.taken = taken;
            c.stuck.restart();
            c.stuckChecks = 0;
        } else if (++c.stuckChecks >= OutStuckMs * 8 / 10 / OutCheckMs && c.stuck.elapsed() >= OutStuckMs) {
            // Through a server that does not answer (stopped, its sink suspended) the device
            // is not dead, and its stop would wait for the server: it is left as it is.
            const TAudServer::Answer a = c.viaServer ? deviceThere(QAudio::AudioOutput, TAudServer::DefaultSink)
                                                     : TAudServer::Answer::Present;
            if (a == TAudServer::Answer::Silent || a == TAudServer::Answer::Suspended) {
                c.stuck.restart();
                c.stuckChecks = 0;
                continue;
            }
            reopenOut(c);
            continue;
        }
        const Dry dry = outDry(c);
        if (dry == Dry::No)
            continue;
        // An empty device took all it was given and waited for more: ours. Behind the clock
        // while the engine kept its pace, the server held the device up (stopped, its sink
        // suspended or catching up): nothing of ours was late, and nothing grows.
        if (dry == Dry::Empty || (lateAt >= 0 && now - lateAt <= OutLateSpanMs))
            outUnderrun(c);
        if (c.out)
            refillOut(c);
    }
    if (!any)
        outTick->stop();
}

// Let go of first and deleted from the event loop, as an output (closeOut).
void TThreadAud::closeInp()
{
    QAudioInput* inp = micRec.inp;
    if (!inp)
        return;
    micRetry->stop();
    micWatch->stop();
    if (QIODevice* s = micRec.stream)
        disconnect(s, &QIODevice::readyRead, this, &TThreadAud::readInp);
    micRec.inp = nullptr;
    micRec.stream = nullptr;
    inp->disconnect();
    inp->stop();
    inp->deleteLater();
}

// Starts the open input (again); the server has been asked for its source just before.
// A start that fails closes the microphone. opening: the input's first start.
bool TThreadAud::startInp(bool opening)
{
    QAudioInput* inp = micRec.inp;
    micRec.starting = true;
    QIODevice* s = inp->start();
    micRec.starting = false;
    if (micRec.inp != inp)
        return false; // closed meanwhile
    if (!s || inp->state() == QAudio::StoppedState) {
        if (opening) {
            emit mes(
                QStringLiteral("Устройство ввода %1 не открывается, микрофон не открыт").arg(micRec.cfg.deviceName()));
            closeInp();
            micRec.enc->setInput(false);
        } else {
            inpGone();
        }
        return false;
    }
    // ALSA's backend never deletes the stream it hands out (its next start deletes the
    // one before): it goes with the input.
    if (!s->parent())
        s->setParent(inp);
    micRec.stream = s;
    micRec.heard.start();
    micWatch->start();
    connect(s, &QIODevice::readyRead, this, &TThreadAud::readInp);
    return true;
}

// Starts again the open input whose source the server did not answer for: a source that
// went away closes the microphone; while the server does not answer or holds the source
// suspended, a moment later.
void TThreadAud::resumeInp()
{
    if (!micRec.inp || micRec.stream)
        return;
    if (inpThere())
        startInp(false);
    else if (micRec.inp)
        micRetry->start();
}

// Captures again from a fresh stream: the stream failed or gives nothing. A source that
// went away closes the microphone; one the server does not answer for or holds suspended
// is not dead, and the input is left as it is: its start would wait for the server.
bool TThreadAud::restartInp()
{
    TAudMic& m = micRec;
    if (!inpThere()) {
        if (m.inp)
            m.heard.restart(); // asked for again after as long a silence
        return false;
    }
    if (QIODevice* s = m.stream)
        disconnect(s, &QIODevice::readyRead, this, &TThreadAud::readInp);
    m.stream = nullptr;
    m.idleReads = 0;
    m.inp->stop();
    m.inp->reset();
    return startInp(false);
}

void TThreadAud::setInpCfg(TAudInpCfg cfg)
{
    closeInp();
    micRec.cfg = cfg;
    const TAudInpCfg& m = micRec.cfg;
    micRec.vox->setCfg(m.vox, m.voxOnLevel, m.voxOnTime, m.voxOffLevel, m.voxOffTime);
    micRec.enc->setCfg(m.mode, m.coding, m.packet);
    waitMask = quint16(waitMask & ~HeldInput);
    if (held) {
        heldMask = quint16(heldMask | HeldInput);
        micRec.enc->setInput(false);
        return;
    }
    micRec.enc->setInput(openInp(false));
}

// Opens the microphone on the device its settings name; retry as for an output (openOut).
// Its backend's start waits for the source's first sound: a source the server holds
// suspended waits, as one the server does not answer for.
bool TThreadAud::openInp(bool retry)
{
    const TAudInpCfg& m = micRec.cfg;
    QAudioDeviceInfo dev;
    micRec.pulse.clear();
    micRec.viaServer = false;
    if (!findDevice(QAudio::AudioInput, m.deviceName(), &dev))
        return false;
    // Listed, but maybe gone since: the backend would wait for it for ever.
    switch (routeDevice(QAudio::AudioInput, &dev, &micRec.pulse, nullptr, &micRec.viaServer, true)) {
    case TAudServer::Answer::Present:
        break;
    case TAudServer::Answer::Absent:
    case TAudServer::Answer::NoServer:
        emit mes(QStringLiteral("Устройство ввода %1 отсутствует, микрофон не открыт").arg(m.deviceName()));
        return false;
    case TAudServer::Answer::Silent:
        if (!retry)
            emit mes(
                QStringLiteral("Звуковой сервер не отвечает, устройство ввода %1 не открыто").arg(m.deviceName()));
        waitFor(HeldInput);
        return false;
    case TAudServer::Answer::Suspended:
        if (!retry)
            emit mes(QStringLiteral("Устройство ввода %1 приостановлено звуковым сервером, микрофон не открыт")
                         .arg(m.deviceName()));
        waitFor(HeldInput);
        return false;
    }
    if (!micRec.pulse.isEmpty() || micRec.viaServer)
        watchServer();
    micRec.fill = 0;
    micRec.missing = FrameBytes;
    micRec.idleReads = 0;
    micRec.inp = new QAudioInput(dev, fmt, this);
    micRec.inp->setBufferSize(FrameBytes);
    connect(micRec.inp, &QAudioInput::stateChanged, this, &TThreadAud::stateInp);
    if (!startInp(true))
        return false;
    if (retry)
        emit mes(QStringLiteral("Устройство ввода %1 открыто").arg(m.deviceName()));
    return true;
}

void TThreadAud::holdDevices(bool on)
{
    held = on;
    if (on)
        return;
    const quint16 waiting = heldMask;
    heldMask = 0;
    TAudDevices::Batch batch; // one list per direction for them all
    for (int ch = 0; ch < Channels; ++ch)
        if (waiting & (1u << ch))
            setOutCfg(quint8(ch), TAudOutCfg(chans[size_t(ch)].cfg));
    if (waiting & HeldInput)
        setInpCfg(TAudInpCfg(micRec.cfg));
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
    micRec.enc->setPtt(pttMask != 0);
}

void TThreadAud::rstRep(quint8 ch)
{
    if (ch < Channels)
        chans[ch].rep = TAudRep{};
}

void TThreadAud::reqRep(quint8 ch)
{
    if (ch >= Channels)
        return;
    TAudChan& c = chans[ch];
    c.rep.bufLoad = c.jbuf->load();
    (*fifos)[TTermFifoSet::audRep(ch)].Put(&c.rep, quint16(sizeof c.rep));
}

void TThreadAud::setOutLvl(quint8 ch, qreal level)
{
    if (ch < Channels)
        chans[ch].jbuf->setLvl(level);
}

void TThreadAud::stateOut(int) {}

// An input that stops on its own failed: its stream died with the server's connection
// (the backend has freed it).
void TThreadAud::stateInp(QAudio::State state)
{
    if (state == QAudio::StoppedState && micRec.inp && !micRec.starting && micRec.inp->error() != QAudio::NoError)
        inpGone();
}

void TThreadAud::stsVox(bool on)
{
    emit inpVox(on);
}

void TThreadAud::readInp()
{
    TAudMic& m = micRec;
    if (!m.stream) {
        if (m.inp)
            m.inp->stop();
        return;
    }
    bool restarted = false;
    bool gotBytes = false;
    bool readNothing = false;
    for (int reads = 0; reads < MaxReadsPerCall; ++reads) {
        if (!m.inp || !m.stream)
            return; // closed, or its stream freed, by what a frame set off
        const int n = m.inp->bytesReady();
        if (n <= 0)
            break;
        char* at = reinterpret_cast<char*>(m.frame) + m.fill;
        const qint64 r = m.stream->read(at, qMin(n, m.missing));
        if (r == 0) {
            readNothing = true; // reported ready but not there yet: wait for the next readyRead
            break;
        }
        if (r < 0) {
            if (restarted)
                return;
            // A failed read: capture again from a fresh stream.
            restarted = true;
            if (!restartInp())
                return;
            continue;
        }
        // Advance by what was read: a short read leaves the rest of the frame to the next reads.
        gotBytes = true;
        m.heard.restart();
        m.fill += int(r);
        m.missing -= int(r);
        if (m.missing == 0)
            frameDone();
    }
    // A source that has nothing yet (a monitor can take two seconds to start)
    // is waited for; only ready bytes that cannot be read count as a stall.
    if (gotBytes) {
        m.idleReads = 0;
    } else if (readNothing && ++m.idleReads >= StalledReads && !restarted && m.inp && m.stream) {
        restartInp();
    }
}

void TThreadAud::frameDone()
{
    TAudMic& m = micRec;
    (*fifos)[TTermFifoSet::MicMon].Put(m.frame, FrameBytes);
    m.vox->feed(m.frame, FrameSamples);
    int len;
    quint16 pt;
    switch (m.cfg.coding) {
    case 11:
        len = m.enc->encAlaw(m.frame);
        pt = 8;
        break;
    case 12:
        len = m.enc->encUlaw(m.frame);
        pt = 0;
        break;
    default:
        len = m.enc->encLinear(m.frame);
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
    m.fill = 0;
    m.missing = FrameBytes;
}

void TThreadAud::rxp(int num)
{
    if (num < 0 || num >= Channels)
        return;
    TAudChan& c = chans[size_t(num)];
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
        c.rep.jitter = quint32(c.jitDev) + (c.jitMean >> 3);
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
