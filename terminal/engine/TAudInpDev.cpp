#include "terminal/engine/TAudInpDev.h"
#include "terminal/engine/TAlsaGuard.h"
#include "terminal/engine/TAudFrames.h"
#include "terminal/engine/TAudSound.h"
#include <QAudioInput>
#include <QThread>
#include <QTimer>

namespace {
constexpr int FrameBytes = AudFrameBytes;
using Answer = TAudServer::Answer;
// A PulseAudio input reports a period as ready right after it was read and then reads
// 0 bytes, every other period; only this many readyRead calls in a row that find bytes
// ready and read none count as a stalled input, restarted.
constexpr int StalledReads = 25;
// Reads taken in one readyRead call at most (the backend holds a few periods).
constexpr int MaxReadsPerCall = 64;
} // namespace

TAudInpDev::TAudInpDev(TAudSound* o, TAudFrames* f, TAudInpView* v) : QObject(o), owner(o), frames(f), view(v)
{
    watchdog = new QTimer(this);
    watchdog->setInterval(1000);
    connect(watchdog, &QTimer::timeout, this, [this] {
        if (!inp || !stream || heard.elapsed() < SilentMs)
            return;
        TAudWatch* w = owner->watcher();
        if (w && w->heldWithin(SilentMs, QAudio::AudioInput, serverName()))
            heard.restart(); // the server holds up its source: not a dead input
        else
            restart();
    });
}

TAudInpDev::~TAudInpDev()
{
    close();
}

QByteArray TAudInpDev::serverName() const
{
    if (!pulse.isEmpty() || !viaServer)
        return pulse;
    return byName.isEmpty() ? TAudServer::DefaultSource : byName;
}

bool TAudInpDev::reachByName()
{
    const QByteArray name = device.toUtf8();
    if (name.isEmpty() || !alsaPulseDeviceNameOk(name.constData()))
        return false;
    byName = name;
    return true;
}

void TAudInpDev::publish()
{
    view->open = inp != nullptr;
    view->streaming = inp && stream;
}

// Opens the microphone on its device; retry as for an output. Its backend's start waits
// for the source's first sound: a source the server holds suspended waits, as one the
// server does not answer for.
TAudInpDev::Opened TAudInpDev::open(bool again)
{
    close();
    QAudioDeviceInfo dev;
    if (!TAudSound::find(QAudio::AudioInput, byName.isEmpty() ? device : QStringLiteral("pulse"), &dev)) {
        if (again)
            return Opened::Wait;
        if (!device.isEmpty())
            owner->log(QStringLiteral("Устройство ввода %1 отсутствует, микрофон не открыт").arg(device));
        return Opened::No;
    }
    pulse = TAudSound::pulseName(dev);
    viaServer = pulse.isEmpty() && TAudSound::viaServerDevice(dev);
    setAlsaPulseDevice(byName.constData()); // see TAudOutDev::open
    const Answer a = owner->there(QAudio::AudioInput, serverName(), true);
    switch (a) {
    case Answer::Present:
        break;
    case Answer::Absent:
        owner->log(QStringLiteral("Устройство ввода %1 отсутствует, микрофон не открыт").arg(device));
        return Opened::No;
    case Answer::NoServer:
        if (viaServer)
            break; // without a server ALSA's plugin falls back to the sound card
        if (!again)
            owner->log(QStringLiteral("Звуковой сервер не запущен, устройство ввода %1 не открыто").arg(device));
        return Opened::Wait;
    case Answer::Silent:
        if (!again)
            owner->log(QStringLiteral("Звуковой сервер не отвечает, устройство ввода %1 не открыто").arg(device));
        return Opened::Wait;
    case Answer::Suspended:
        if (!again)
            owner->log(QStringLiteral("Устройство ввода %1 приостановлено звуковым сервером, микрофон не открыт")
                           .arg(device));
        return Opened::Wait;
    }
    if (!pulse.isEmpty() || viaServer)
        owner->watchServer();
    fill = 0;
    missing = FrameBytes;
    idleReads = 0;
    inp = new QAudioInput(dev, owner->format(), this);
    TAudSound::counted(inp);
    inp->setBufferSize(FrameBytes);
    connect(inp, &QAudioInput::stateChanged, this, &TAudInpDev::onState);
    if (!start(true)) {
        // A server that answers refuses a stream now and then while many of ours connect at
        // once (its backlog of waiting connections is short): tried again a moment later.
        if (a == Answer::Present && (!pulse.isEmpty() || viaServer) && startTries < StartTries) {
            ++startTries;
            QThread::msleep(StartRetryMs << (startTries - 1)); // the server may accept slowly for a while
            const Opened r = open(again);
            startTries = 0;
            return r;
        }
        startTries = 0;
        const QString reason = TAudSound::why(dev, QAudio::OpenError, owner->format());
        if (a == Answer::NoServer) {
            if (!again)
                owner->log(QStringLiteral("Звуковой сервер не запущен, устройство ввода %1 не открыто").arg(device));
            return Opened::Wait;
        }
        if (again)
            return Opened::Wait;
        owner->log(QStringLiteral("Устройство ввода %1 не открывается%2, микрофон не открыт")
                       .arg(device, reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + ')'));
        return Opened::No;
    }
    if (again)
        owner->log(QStringLiteral("Устройство ввода %1 открыто").arg(device));
    return Opened::Yes;
}

// Let go of first and deleted from the event loop, as an output.
void TAudInpDev::close()
{
    QAudioInput* i = inp;
    if (!i)
        return;
    watchdog->stop();
    if (QIODevice* s = stream)
        s->disconnect(this);
    inp = nullptr;
    stream = nullptr;
    publish(); // closed, also while a stop that waits on the server holds the thread
    i->disconnect();
    i->stop();
    owner->bury(i);
    publish();
}

// Starts the open input (again); the server has been asked for its source just before.
// A start that fails closes the microphone (opening: the caller says why).
bool TAudInpDev::start(bool opening)
{
    QAudioInput* i = inp;
    starting = true;
    QIODevice* s = i->start();
    starting = false;
    if (inp != i)
        return false; // closed meanwhile
    if (!s || i->state() == QAudio::StoppedState) {
        if (opening)
            close();
        else
            gone();
        return false;
    }
    // ALSA's backend never deletes the stream it hands out (its next start deletes the
    // one before): it goes with the input.
    if (!s->parent())
        s->setParent(i);
    stream = s;
    heard.start();
    watchdog->start();
    connect(s, &QIODevice::readyRead, this, &TAudInpDev::read);
    publish();
    return true;
}

bool TAudInpDev::there()
{
    const Answer a = owner->there(QAudio::AudioInput, serverName());
    if (a == Answer::Absent || a == Answer::NoServer)
        gone(a == Answer::NoServer || TAudSound::lostWithin(TAudSound::RestartMs));
    return a == Answer::Present;
}

// wait: as for an output.
void TAudInpDev::gone(bool wait)
{
    if (!inp)
        return;
    const bool server = !pulse.isEmpty() || viaServer;
    if (server)
        owner->serverDeviceGone();
    owner->log(QStringLiteral("Устройство ввода %1 отключено, микрофон закрыт").arg(device));
    close();
    emit owner->inpOpen(false);
    if (wait && server)
        owner->waitFor(TAudSound::InputBit, true);
}

// Captures again from a fresh stream: the stream failed or gives nothing. A source that
// went away closes the microphone; one the server does not answer for or holds suspended
// is not dead, and the input is left as it is: its start would wait for the server.
bool TAudInpDev::restart()
{
    if (!there()) {
        if (inp)
            heard.restart(); // asked for again after as long a silence
        return false;
    }
    if (QIODevice* s = stream)
        s->disconnect(this);
    stream = nullptr;
    idleReads = 0;
    inp->stop();
    inp->reset();
    return start(false);
}

// An input that stops on its own failed: its stream died with the server's connection
// (the backend has freed it).
void TAudInpDev::onState(QAudio::State state)
{
    if (state == QAudio::StoppedState && inp && !starting && inp->error() != QAudio::NoError)
        gone(true);
}

void TAudInpDev::read()
{
    if (!stream) {
        if (inp)
            inp->stop();
        return;
    }
    bool restarted = false;
    bool gotBytes = false;
    bool readNothing = false;
    for (int reads = 0; reads < MaxReadsPerCall; ++reads) {
        if (!inp || !stream)
            return; // closed, or its stream freed
        const int n = inp->bytesReady();
        if (n <= 0)
            break;
        char* at = reinterpret_cast<char*>(frame) + fill;
        const qint64 r = stream->read(at, qMin(n, missing));
        if (r == 0) {
            readNothing = true; // reported ready but not there yet: wait for the next readyRead
            break;
        }
        if (r < 0) {
            if (restarted)
                return;
            restarted = true; // a failed read: capture again from a fresh stream
            if (!restart())
                return;
            continue;
        }
        // Advance by what was read: a short read leaves the rest of the frame to the next reads.
        gotBytes = true;
        heard.restart();
        fill += int(r);
        missing -= int(r);
        if (missing == 0) {
            if (!owner->retired())
                frames->put(frame);
            fill = 0;
            missing = FrameBytes;
        }
    }
    // A source that has nothing yet (a monitor can take two seconds to start) is waited
    // for; only ready bytes that cannot be read count as a stall.
    if (gotBytes)
        idleReads = 0;
    else if (readNothing && ++idleReads >= StalledReads && !restarted && inp && stream)
        restart();
}
