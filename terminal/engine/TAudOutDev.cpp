#include "terminal/engine/TAudOutDev.h"
#include "terminal/engine/TAlsaGuard.h"
#include "terminal/engine/TAudSound.h"
#include "terminal/engine/TVocJBuf.h"
#include <QAudioOutput>
#include <QThread>

namespace {
constexpr int FrameBytes = AudFrameBytes;
using Answer = TAudServer::Answer;
} // namespace

TAudOutDev::TAudOutDev(TAudSound* o, int n, TVocJBuf* j, TAudOutView* v) : owner(o), num(n), jbuf(j), view(v) {}

TAudOutDev::~TAudOutDev()
{
    close();
}

QString TAudOutDev::tag() const
{
    return QStringLiteral("Канал %1: ").arg(num + 1);
}

bool TAudOutDev::grownNow() const
{
    return out && outBytes > 0 && (draining || outBytes > owner->outStart);
}

// The name under which the server is asked for the open device: its own, or for ALSA's
// device that plays through it, the server's default sink (ALSA's plugin plays there and
// follows it when it changes); empty for a device without a server.
QByteArray TAudOutDev::serverName() const
{
    if (!pulse.isEmpty() || !viaServer)
        return pulse;
    return byName.isEmpty() ? TAudServer::DefaultSink : byName;
}

bool TAudOutDev::reachByName()
{
    const QByteArray name = device.toUtf8();
    if (name.isEmpty() || !alsaPulseDeviceNameOk(name.constData()))
        return false;
    byName = name;
    return true;
}

// Opens the output on its device. retry: a try again for an output that waits for the
// server, which says nothing while it still waits and says when it opens.
TAudOutDev::Opened TAudOutDev::open(bool retry)
{
    close();
    QAudioDeviceInfo dev;
    if (!TAudSound::find(QAudio::AudioOutput, byName.isEmpty() ? device : QStringLiteral("pulse"), &dev)) {
        if (retry)
            return Opened::Wait; // the server's devices may not be listed yet
        if (!device.isEmpty())
            owner->log(tag() + QStringLiteral("устройство вывода %1 отсутствует, звуковой выход не открыт").arg(device));
        return Opened::No;
    }
    if (!foundSaid) {
        foundSaid = true;
        emit owner->outFound(num); // the channel's report and jitter start again
    }
    pulse = TAudSound::pulseName(dev);
    viaServer = pulse.isEmpty() && TAudSound::viaServerDevice(dev);
    // ALSA's "pulse" opened in this thread, the backend's own openings again included, plays
    // on the server's device of that name (this thread serves this device alone).
    setAlsaPulseDevice(byName.constData());
    // Listed, but maybe gone since: the backend would wait for it for ever.
    const Answer a = owner->there(QAudio::AudioOutput, serverName());
    switch (a) {
    case Answer::Present:
    case Answer::Suspended: // a stream on a suspended sink starts at once
        break;
    case Answer::Absent:
        owner->log(tag() + QStringLiteral("устройство вывода %1 отсутствует, звуковой выход не открыт").arg(device));
        return Opened::No;
    case Answer::NoServer:
        if (viaServer)
            break; // without a server ALSA's plugin falls back to the sound card
        if (!retry)
            owner->log(tag() + QStringLiteral("звуковой сервер не запущен, устройство вывода %1 не открыто").arg(device));
        return Opened::Wait;
    case Answer::Silent:
        if (!retry)
            owner->log(tag() +
                       QStringLiteral("звуковой сервер не отвечает, устройство вывода %1 не открыто").arg(device));
        return Opened::Wait;
    }
    if (!pulse.isEmpty() || viaServer)
        owner->watchServer();
    out = new QAudioOutput(dev, owner->format(), owner);
    TAudSound::counted(out);
    watched = pulse.isEmpty();
    jbuf->pad(0);
    paddedUs = 0;
    tookAt = -1;
    stallChecks = 0;
    stalled.invalidate();
    underruns = 0;
    restarts = 0;
    shrinks = 0;
    grownLogged = false;
    calm.start();
    // The jitter buffer always has a frame to give, so an output that falls idle ran dry
    // inside the device: the device's thread was not scheduled in time. Bound to the output,
    // a late state dies with it and never reaches the channel's next output. A device
    // that stops on its own failed: its stream died with the server's connection (the
    // backend frees it), or a start again did not open.
    QObject::connect(out, &QAudioOutput::stateChanged, out, [this, o = out](QAudio::State s) {
        if (out != o)
            return;
        if (s == QAudio::IdleState)
            underrun();
        else if (s == QAudio::StoppedState && !opening && o->error() != QAudio::NoError)
            gone(true);
        publish();
    });
    // Every frame waits in the device's buffer behind those it already holds: its default
    // (a quarter of a second) would be added to every received packet. The channel's
    // buffer starts at a few periods and keeps what underruns of its earlier outputs added.
    if (owner->outStart > 0) {
        outBytes = qBound(owner->outStart, outBytes, owner->outBound());
        out->setBufferSize(outBytes);
        if (outBytes > owner->outStart)
            owner->grown();
    } else {
        outBytes = 0;
    }
    opening = true;
    out->start(jbuf);
    opening = false;
    if (out->state() == QAudio::StoppedState) {
        const QString reason = TAudSound::why(dev, out->error(), owner->format());
        close();
        // As the microphone's (see TAudInpDev::open).
        if (a == Answer::Present && (!pulse.isEmpty() || viaServer) && startTries < StartTries) {
            ++startTries;
            QThread::msleep(StartRetryMs << (startTries - 1)); // the server may accept slowly for a while
            const Opened r = open(retry);
            startTries = 0;
            return r;
        }
        startTries = 0;
        if (a == Answer::NoServer) {
            if (!retry)
                owner->log(tag() +
                           QStringLiteral("звуковой сервер не запущен, устройство вывода %1 не открыто").arg(device));
            return Opened::Wait;
        }
        if (retry)
            return Opened::Wait; // the toolkit's backend may not have its server back yet
        owner->log(tag() + QStringLiteral("устройство вывода %1 не открывается%2, звуковой выход не открыт")
                               .arg(device, reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + ')'));
        return Opened::No;
    }
    if (watched)
        watchStart();
    owner->watched();
    TAudSound::outputOpened(serverName());
    if (retry)
        owner->log(tag() + QStringLiteral("устройство вывода %1 открыто").arg(device));
    publish();
    return Opened::Yes;
}

// The output is let go of before it stops: what its stopping emits finds the channel
// closed. A closing in the device's thread waits on the server as long as the backend does.
void TAudOutDev::close()
{
    QAudioOutput* o = out;
    if (!o)
        return;
    out = nullptr;
    publish(); // closed, also while a stop that waits on the server holds the thread
    o->disconnect();
    o->stop();
    owner->bury(o);
    draining = false;
    jbuf->setHold(false);
    publish();
}

bool TAudOutDev::there()
{
    const Answer a = owner->there(QAudio::AudioOutput, serverName());
    if (a == Answer::Absent || a == Answer::NoServer)
        gone(a == Answer::NoServer || TAudSound::lostWithin(TAudSound::RestartMs));
    return a == Answer::Present;
}

// wait: its stream died with the server (its connection ended): a device of the server
// waits for it and opens by itself when it answers again.
void TAudOutDev::gone(bool wait)
{
    if (!out)
        return;
    const bool server = !pulse.isEmpty() || viaServer;
    if (server)
        owner->serverDeviceGone();
    owner->log(tag() + QStringLiteral("устройство вывода %1 отключено, звуковой выход закрыт").arg(device));
    close();
    if (wait && server)
        owner->waitFor(quint16(1u << num), true);
}

void TAudOutDev::publish()
{
    view->open = out != nullptr;
    view->state = out ? int(out->state()) : int(QAudio::StoppedState);
    view->bufferSize = out ? out->bufferSize() : 0;
    view->outBytes = outBytes;
    view->underruns = underruns;
    view->restarts = restarts;
    view->shrinks = shrinks;
    view->watched = out && watched;
    view->viaServer = out && viaServer;
}

// ALSA's backend opens its device with a few periods whatever the size asked for, and
// once it has run dry refills it a period at a time, at the pace of the stream: it never
// gets ahead again. The channel's size is the sound the engine fills its device up to
// from empty.
void TAudOutDev::watchStart()
{
    since.start();
    gapBase = -1;
    filledTo = 0;
    taken = 0;
    stuck.start();
    stuckChecks = 0;
    if (outBytes > 0)
        outBytes = qMin(outBytes, limit());
    refill();
    owner->watched();
}

// Starts a watched output's device again: its stream took nothing for StuckMs. One that
// does not start again reports it stopped, and closes.
void TAudOutDev::reopen()
{
    QAudioOutput* o = out;
    draining = false;
    jbuf->setHold(false);
    jbuf->pad(0);
    o->stop();
    paddedUs = 0;
    tookAt = -1;
    o->start(jbuf);
    if (out == o && o->state() != QAudio::StoppedState)
        watchStart();
}

// An underrun grows the channel's buffer by one period, up to the bound; after a calm
// spell without one it comes down by a period again, down to its start size (calmStep).
// The device takes a size only when it starts, and a start throws away whatever the
// device still holds, so the output is started again with the new size only while it is
// idle and empty: every frame it was given has been played. A grown size waits for an
// underrun to find the device so; for a smaller one the jitter buffer is held: at the
// next pause in the received audio it gives nothing more, so that the device plays out
// and falls idle; a stream without a pause keeps the size. The first growth is logged.
// An underrun in the output's start-up grows nothing.
void TAudOutDev::underrun()
{
    if (!out)
        return;
    if (watched && out->state() == QAudio::IdleState) {
        // Its backend falls idle only when the jitter buffer gave nothing: played out.
        refill();
        return;
    }
    if (draining && jbuf->depth() == 0) {
        // Played out as asked, not an underrun.
        restart();
        return;
    }
    // Run dry by the server, which held up the streams of this output's own sink (stopped
    // or starved, the sink suspended or woken): nothing grows. The thread may have
    // been late meanwhile, but by the server: ALSA's plugin waits for it in the thread.
    if (owner->watcher() && owner->watcher()->heldWithin(HeldMs, QAudio::AudioOutput, serverName()))
        return;
    // Held up by the server in a way it does not tell (PipeWire's daemon stopped while its
    // PulseAudio front answers): the device took nothing while the thread kept its pace.
    if (stalled.isValid() && stalled.elapsed() <= HeldMs)
        return;
    if (TAudSound::openedBeside(serverName(), BesideMs))
        return;
    draining = false;
    jbuf->setHold(false);
    if (restarts == 0 && shrinks == 0 && out->processedUSecs() - paddedUs < qint64(StartUpMs) * 1000)
        return; // the start-up's (the device has not been started again since)
    ++underruns;
    calm.restart();
    if (outBytes <= 0)
        return; // the device's own buffer: left as it is
    const int period = out->periodSize() > 0 ? out->periodSize() : FrameBytes;
    if (outBytes + period <= limit()) {
        outBytes += period;
        if (!grownLogged) {
            grownLogged = true;
            owner->log(tag() + QStringLiteral("звуковой выход не успевает, его буфер увеличен до %1 мс")
                                   .arg(outBytes / (FrameBytes / 20)));
        }
    }
    if (outBytes > owner->outStart)
        owner->grown();
    restart();
}

// Starts the device again with the channel's size if that differs from the device's and
// the device is idle and empty.
void TAudOutDev::restart()
{
    if (watched) {
        refill();
        return;
    }
    if (out->bufferSize() == outBytes || out->state() != QAudio::IdleState || out->bytesFree() < out->bufferSize())
        return;
    if (!there())
        return;
    if (out->bufferSize() < outBytes)
        ++restarts;
    else
        ++shrinks;
    draining = false;
    jbuf->setHold(false);
    calm.restart();
    out->stop();
    out->setBufferSize(outBytes);
    out->start(jbuf);
}

// A grown output that has played a calm spell without an underrun comes down by a
// period; its device plays out what it holds (see underrun). A watched one's device is
// filled less the next time it stands empty: it plays out what it holds in the same way,
// at the next pause in the received audio.
void TAudOutDev::calmStep()
{
    if (!out || outBytes <= 0)
        return;
    if (draining) {
        restart(); // in case its fall idle was taken for an underrun
    } else if (outBytes > owner->outStart && calm.elapsed() >= owner->calmMs) {
        const int period = out->periodSize() > 0 ? out->periodSize() : FrameBytes;
        outBytes = qMax(owner->outStart, outBytes - period);
        calm.restart();
        if (watched ? filledTo > fillSize() : out->bufferSize() > outBytes) {
            draining = true;
            jbuf->setHold(true);
            restart(); // already idle and empty
        }
    }
}

// No output's buffer grows past the bound, nor a watched one's past its device's own.
int TAudOutDev::limit() const
{
    return watched ? qMin(owner->outBound(), qMax(out->bufferSize(), owner->outStart)) : owner->outBound();
}

// The sound a watched output's device is filled up to: the channel's size, at most the
// device's own buffer (all of it for the device's own default).
int TAudOutDev::fillSize() const
{
    const int size = out->bufferSize();
    return outBytes > 0 ? qMin(outBytes, size) : size;
}

// A watched output's device that stands empty (or nearly) is filled with silence up to
// the channel's size ahead of what the jitter buffer gives, so that it plays that far
// ahead of the stream again; one that still holds sound goes on at its level. Counted as
// a start of the device with a grown or a smaller buffer.
void TAudOutDev::refill()
{
    const int size = out->bufferSize();
    const int period = out->periodSize() > 0 ? out->periodSize() : FrameBytes;
    if (out->state() == QAudio::StoppedState || size <= 0 || jbuf->padding() > 0 || size - out->bytesFree() >= period)
        return;
    const int to = fillSize();
    if (filledTo > 0 && to > filledTo)
        ++restarts;
    else if (filledTo > 0 && to < filledTo)
        ++shrinks;
    filledTo = to;
    draining = false;
    jbuf->setHold(false);
    calm.restart();
    gapBase = -1; // it played nothing meanwhile: the clock is taken afresh
    const int pad = qMax(to / FrameBytes - 1, 0);
    jbuf->pad(pad);
    paddedUs += qint64(pad) * 20000;
}

// Whether a watched output's device has run dry since the last check: it holds nothing
// now, or the sound it has played fell behind the clock (an underrun over before the
// check). The played sound is what the device was given less what it still holds; its
// lag behind the clock keeps its least value, which may creep by DriftPpm. A new device
// takes a few hundred milliseconds to begin playing: the lag counts once it played StartUpMs.
TAudOutDev::Dry TAudOutDev::dry()
{
    if (out->state() != QAudio::ActiveState || jbuf->padding() > 0)
        return Dry::No;
    const int size = out->bufferSize();
    const int free = out->bytesFree();
    const bool empty = size > 0 && free >= size;
    const qint64 now = since.nsecsElapsed() / 1000;
    const qint64 played = out->processedUSecs() - owner->format().durationForBytes(qMax(size - free, 0));
    const qint64 gap = now - played;
    if (played < qint64(StartUpMs) * 1000) {
        gapBase = -1;
        return empty ? Dry::Empty : Dry::No;
    }
    if (gapBase < 0)
        gapBase = gap;
    else
        gapBase = qMin(gap, gapBase + (now - gapAt) * DriftPpm / 1000000);
    gapAt = now;
    const bool late = gap - gapBase > qint64(GapMs) * 1000;
    if (late)
        gapBase = gap;
    return empty ? Dry::Empty : late ? Dry::Late : Dry::No;
}

// Every CheckMs for a watched output: an underrun found is taken as one the backend
// reported, and an empty device is filled again also when the underrun was the
// start-up's. defaultSink: the server's answer for its default sink in this round of
// checks, asked at most once for all of them (-1 until asked).
void TAudOutDev::check(int* defaultSink, bool onTime)
{
    if (!out)
        return;
    const qint64 t = out->processedUSecs();
    // A device that plays and took nothing over a check that came in time, while the
    // jitter buffer had sound to give, was held up by the server.
    // Two checks in a row, so that a device that takes its sound in larger steps is not
    // taken for one held up.
    if (tookAt >= 0 && t == tookAt && onTime && out->state() == QAudio::ActiveState && !draining && !jbuf->held()) {
        if (++stallChecks >= 2)
            stalled.start();
    } else {
        stallChecks = 0;
    }
    tookAt = t;
    if (!watched)
        return;
    if (t != taken || out->state() != QAudio::ActiveState) {
        taken = t;
        stuck.restart();
        stuckChecks = 0;
    } else if (++stuckChecks >= StuckMs * 8 / 10 / CheckMs && stuck.elapsed() >= StuckMs) {
        // Through a server that does not answer (stopped, its sink suspended) the device is
        // not dead, and its stop would wait for the server: it is left as it is.
        Answer a = Answer::Present;
        if (viaServer) {
            if (*defaultSink < 0)
                *defaultSink = int(owner->there(QAudio::AudioOutput, TAudServer::DefaultSink));
            a = Answer(*defaultSink);
        }
        if (a == Answer::Silent || a == Answer::Suspended) {
            stuck.restart();
            stuckChecks = 0;
            return;
        }
        reopen();
        publish();
        return;
    }
    const Dry d = dry();
    if (d == Dry::No)
        return;
    // An empty device took all it was given and waited for more: ours. Behind the clock
    // while the device's thread kept its pace, the server held the device up (stopped, its
    // sink suspended or catching up): nothing of ours was late, and nothing grows.
    if (d == Dry::Empty || owner->outLate(LateSpanMs))
        underrun();
    if (out)
        refill();
    publish();
}
