#include "terminal/engine/TAudSound.h"
#include "terminal/engine/TPulseGuard.h"
#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TVocJBuf.h"
#include <QAudioInput>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <mutex>

namespace {
using Answer = TAudServer::Answer;
constexpr int MaxDevices = 256;
// A waiting device that still does not open this long after the server answers again
// is given up: its device is not there, or the toolkit's backend lost the server.
constexpr int GiveUpMs = 10000;
// A device of the toolkit's PulseAudio backend that the server has and that still does not
// open this long after the server answers again: the backend gave its server up.
constexpr int ToolkitMs = 4500;
// A server that left a question unanswered is taken as silent this long without being asked.
constexpr int SilentKeepMs = 500;
// What the log says once for all the devices (each in its thread): that no server is
// there, since one last answered; that the toolkit's backend lost the server; and when
// the server's end was last told (told once for the devices that close with it).
std::atomic<bool> noServerSaid{false};
std::atomic<bool> toolkitLostSaid{false};
std::atomic<qint64> lostSaidAt{-1};
std::atomic<qint64> lostAt{-1}; // when a device's thread last learnt that the server went away
constexpr int LostSaidMs = 3000;

struct Sound {
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives in the thread: posted calls run there
};

void endSound();

Sound& sound()
{
    static Sound s;
    if (!s.thread) {
        s.thread = new QThread;
        s.thread->setObjectName(QStringLiteral("sound"));
        s.context = new QObject;
        s.context->moveToThread(s.thread);
        // The toolkit's backend lives here: no lock of an old main loop of its stays held.
        QObject::connect(s.thread, &QThread::started, s.thread, [] { pulseguard::dropStrayBeforeWaits(); },
                         Qt::DirectConnection);
        s.thread->start(QThread::TimeCriticalPriority);
        qAddPostRoutine(endSound);
    }
    return s;
}

// With the application object: the thread's event loop ends, within a bound (a list
// under way ends first: the toolkit's plugins go with the process). A thread held in a
// call is left behind (and the objects with it).
void endSound()
{
    Sound& s = sound();
    s.thread->quit();
    if (s.thread->wait(1000)) {
        delete s.context;
        delete s.thread;
        s.thread = nullptr;
        s.context = nullptr;
    }
}
} // namespace

QThread* TAudSoundThread::thread()
{
    return sound().thread;
}

void TAudSoundThread::post(std::function<void()> f)
{
    QMetaObject::invokeMethod(sound().context, std::move(f), Qt::QueuedConnection);
}

// ---- what the devices share ----------------------------------------------

namespace {
// The last openings of the process's outputs, by the server's name for their sink.
struct Opening {
    QByteArray sink;
    qint64 at = -1;
};
std::mutex openingsLock;
std::array<Opening, 16> openings;
int nextOpening = 0;
} // namespace

void TAudSound::outputOpened(const QByteArray& sink)
{
    if (sink.isEmpty())
        return;
    std::lock_guard<std::mutex> g(openingsLock);
    openings[size_t(nextOpening)] = {sink, clockMs()};
    nextOpening = (nextOpening + 1) % int(openings.size());
}

bool TAudSound::openedBeside(const QByteArray& sink, int ms)
{
    const qint64 now = clockMs();
    std::lock_guard<std::mutex> g(openingsLock);
    for (const Opening& o : openings)
        if (o.at >= 0 && now - o.at <= ms && o.sink == sink)
            return true;
    return false;
}

qint64 TAudSound::clockMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

namespace {
std::atomic<int> alive{0};
}

int TAudSound::devicesAlive()
{
    return alive;
}

// A child of the device, gone with it (a closing cuts the device's connections).
class Tally : public QObject
{
public:
    explicit Tally(QObject* device) : QObject(device) { ++alive; }
    ~Tally() override { --alive; }
};

void TAudSound::counted(QObject* device)
{
    new Tally(device);
}

thread_local int deletingDepth = 0;

bool TAudSound::deleting()
{
    return deletingDepth > 0;
}

void TAudSound::bury(QObject* device)
{
    device->setParent(nullptr); // deleted here once, not again with its owner
    graveyard.append(device);
    if (!sweepDue && !ending) {
        sweepDue = true;
        QTimer::singleShot(0, this, [this] {
            sweepDue = false;
            if (!ending)
                sweep();
        });
    }
}

void TAudSound::sweep()
{
    ++deletingDepth;
    while (!graveyard.isEmpty())
        delete graveyard.takeLast();
    --deletingDepth;
}

bool TAudSound::find(QAudio::Mode mode, const QString& wanted, QAudioDeviceInfo* found)
{
    // An empty name (no device was there when the settings were saved) opens nothing:
    // without a sound server the toolkit offers a null device whose name is empty.
    if (wanted.isEmpty())
        return false;
    for (int pass = 0; pass < 2; ++pass) {
        const QList<QAudioDeviceInfo> list = TAudDevices::list(mode, pass == 1);
        const int n = qMin(list.size(), MaxDevices);
        for (int i = 0; i < n; ++i) {
            if (list.at(i).deviceName().left(TAudNameMax) == wanted) {
                *found = list.at(i);
                return true;
            }
        }
    }
    return false;
}

// The toolkit's PulseAudio backend is its default one and names its realm so; its device
// names are the server's sink and source names. ALSA's own backend never waits for a
// device that went away.
QByteArray TAudSound::pulseName(const QAudioDeviceInfo& dev)
{
    const QString realm = dev.realm();
    const bool pulse = realm == QLatin1String("default") || realm == QLatin1String("pulseaudio");
    return pulse ? dev.deviceName().toUtf8() : QByteArray();
}

// "default" and "pulse" go through PulseAudio's plugin (Debian's default with a server),
// "pipewire" through PipeWire's (whose server also speaks PulseAudio's protocol, so it is
// asked the same way); ALSA's other names go to the hardware or to converters.
bool TAudSound::viaServerDevice(const QAudioDeviceInfo& dev)
{
    const QString name = dev.deviceName();
    return dev.realm() == QLatin1String("alsa") &&
           (name == QLatin1String("default") || name == QLatin1String("pulse") || name == QLatin1String("pipewire"));
}

QString TAudSound::why(const QAudioDeviceInfo& dev, QAudio::Error error, const QAudioFormat& fmt)
{
    if (!dev.isFormatSupported(fmt))
        return QStringLiteral("устройство не поддерживает формат 8000 Гц, 16 бит, моно");
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("звуковая система отказала в открытии устройства");
    case QAudio::IOError:
        return QStringLiteral("ошибка ввода-вывода устройства");
    case QAudio::FatalError:
        return QStringLiteral("устройство недоступно");
    default:
        return QString();
    }
}

// ---- the devices of one engine ---------------------------------------------

QAudioFormat audFormat()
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

TAudSound::TAudSound(const std::array<TVocJBuf*, Channels>& jbufs, TAudFrames* frames, TAudView* v)
    : fmt(audFormat()), view(v)
{
    for (int ch = 0; ch < Channels; ++ch)
        outs[size_t(ch)].reset(new TAudOutDev(this, ch, jbufs[size_t(ch)], &view->outs[size_t(ch)]));
    inp = new TAudInpDev(this, frames, &view->inp);
    calmTick = new QTimer(this);
    connect(calmTick, &QTimer::timeout, this, [this] { outCalm(); });
    outTick = new QTimer(this);
    outTick->setInterval(TAudOutDev::CheckMs);
    connect(outTick, &QTimer::timeout, this, [this] { checkOuts(); });
    recheck = new QTimer(this);
    recheck->setSingleShot(true);
    recheck->setInterval(1000);
    connect(recheck, &QTimer::timeout, this, [this] { checkDevices(); });
    waitTick = new QTimer(this);
    waitTick->setSingleShot(true);
    waitTick->setInterval(1000);
    connect(waitTick, &QTimer::timeout, this, [this] { retryWaiting(); });
    beatTick = new QTimer(this);
    beatTick->setInterval(BeatMs);
    connect(beatTick, &QTimer::timeout, this, [this] { beat(); });
    beatTick->start(); // runs from the first turn of the thread it moves to
    view->beat = clockMs();
    setOutCalm(TAudOutDev::CalmMs);
    outClock.start();
}

// In the device's thread, never inside a device's deletion (see TThreadAud::quitSound). Nothing
// under way reaches the engine any more; the watch goes first, then the devices, one at a time.
TAudSound::~TAudSound()
{
    ending = true;
    blockSignals(true);
    QCoreApplication::removePostedEvents(this);
    delete watch;
    watch = nullptr;
    closeAll();
    ++deletingDepth;
    delete inp;
    inp = nullptr;
    for (auto& o : outs)
        o.reset();
    sweep();
    --deletingDepth;
}

void TAudSound::setOut(int ch, const QString& device)
{
    if (ch < 0 || ch >= Channels)
        return;
    TAudOutDev& o = *outs[size_t(ch)];
    o.close();
    waitMask = quint16(waitMask & ~(1u << ch));
    view->waiting = waitMask;
    o.setDevice(device);
    if (o.open(false) == TAudOutDev::Opened::Wait)
        waitFor(quint16(1u << ch), true);
}

void TAudSound::setInp(const QString& device)
{
    inp->close();
    waitMask = quint16(waitMask & ~InputBit);
    view->waiting = waitMask;
    inp->setDevice(device);
    const TAudInpDev::Opened r = inp->open(false);
    if (r == TAudInpDev::Opened::Wait)
        waitFor(InputBit, true);
    emit inpOpen(r == TAudInpDev::Opened::Yes);
}

// A device taken over from a thread that was held in a call: it waits as one whose stream
// died with its server, and opens at the next try, with its line.
void TAudSound::takeOver(int slot, const QString& device)
{
    if (slot == Channels) {
        inp->setDevice(device);
        waitFor(InputBit, true);
    } else if (slot >= 0 && slot < Channels) {
        outs[size_t(slot)]->setDevice(device);
        waitFor(quint16(1u << slot), true);
    }
}

void TAudSound::setOutStart(int bytes)
{
    outStart = bytes;
}

void TAudSound::setOutCalm(int ms)
{
    calmMs = qMax(ms, 1);
    calmTick->setInterval(qBound(10, calmMs / 4, 1000));
}

void TAudSound::closeAll()
{
    waitTick->stop();
    recheck->stop();
    waitMask = 0;
    view->waiting = 0;
    inp->close();
    for (auto& o : outs)
        o->close();
    calmTick->stop();
    outTick->stop();
}

void TAudSound::grown()
{
    if (!calmTick->isActive())
        calmTick->start();
}

void TAudSound::watched()
{
    if (!outTick->isActive()) {
        outChecked = -1;
        outTick->start();
    }
}

// A device of the server's own backend can be started only while the server has it (see
// TAudServer); one of another backend always. No connection to the server means it went
// away, unless the watch is still connected to it: then it only takes no more connections
// for now (stopped with its backlog full), and does not answer.
TAudServer::Answer TAudSound::there(QAudio::Mode mode, const QByteArray& name, bool probe) const
{
    if (name.isEmpty())
        return Answer::Present;
    // A record loaded asks for nine devices in a row: a server that just left a question
    // unanswered is not waited for again at once.
    if (silentAt.isValid() && silentAt.elapsed() < SilentKeepMs)
        return Answer::Silent;
    Answer a = TAudServer::query({mode, name, probe}).answer;
    if (a == Answer::NoServer && watch && watch->connected())
        a = Answer::Silent;
    if (a == Answer::Silent)
        silentAt.start();
    else
        silentAt.invalidate();
    return a;
}

// Once a device of the sound server is open, the server is watched: when it loses a sink
// or a source (its streams there simply end, and the backend says nothing), each of its
// devices open here is asked for again; the notices of one change come in a row and are
// answered once. When the server itself goes away, every stream on it is dead, also when
// a new server is there by the time the notice is served: its devices close and wait for
// it, and the next opening of one of them watches the server anew.
void TAudSound::watchServer()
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
    // Its connection may end before these connections are made (its own thread runs from
    // the start): that end is looked at here as well, and each watch's end is answered once.
    const auto ended = [this, w = watch] {
        if (watch != w)
            return;
        if (w->everUp()) {
            serverLost();
            return;
        }
        // Refused before it was ever up: the server lost nothing; watched anew a moment later.
        watch->disconnect(this);
        watch->deleteLater();
        watch = nullptr;
        QTimer::singleShot(RewatchMs, this, [this] {
            if (watch || ending)
                return;
            bool onServer = inp->onServer();
            for (const auto& o : outs)
                onServer = onServer || o->onServer();
            if (onServer)
                watchServer();
        });
    };
    connect(watch, &TAudWatch::lost, this, ended, Qt::QueuedConnection);
    if (watch->ended())
        QTimer::singleShot(0, this, ended);
}

bool TAudSound::lostWithin(int ms)
{
    const qint64 at = lostAt;
    return at >= 0 && clockMs() - at <= ms;
}

void TAudSound::serverLost()
{
    if (ending)
        return;
    lostAt = clockMs();
    if (watch) {
        watch->disconnect(this);
        watch->deleteLater();
        watch = nullptr;
    }
    recheck->stop();
    quint16 closed = 0;
    for (int ch = 0; ch < Channels; ++ch) {
        TAudOutDev& o = *outs[size_t(ch)];
        if (o.onServer()) {
            o.gone();
            closed = quint16(closed | (1u << ch));
        }
    }
    if (inp->onServer()) {
        inp->gone();
        closed = quint16(closed | InputBit);
    }
    // Said once for the devices closed now or just before (their streams may end before
    // the watch hears of it), and once for those of the other threads that close with them.
    if (closed || (serverGone.isValid() && serverGone.elapsed() < 10000)) {
        const qint64 now = clockMs();
        qint64 said = lostSaidAt;
        if ((said < 0 || now - said > LostSaidMs) && lostSaidAt.compare_exchange_strong(said, now))
            log(QStringLiteral("Звуковой сервер завершил работу. Его устройства откроются снова сами, когда он "
                               "будет запущен"));
    }
    serverGone.invalidate();
    noServerSaid = false;
    toolkitLostSaid = false;
    if (closed)
        waitFor(closed, true);
}

// Asks the server for each of its devices open here, in one round: a server that does not
// answer is waited for once, the devices stay as they are and are asked for again a moment later.
void TAudSound::checkDevices()
{
    if (ending)
        return;
    relist();
    TAudServer::Round round;
    bool silent = false;
    for (auto& o : outs)
        if (o->isOpen() && o->onServer() && !o->there() && o->isOpen())
            silent = true;
    if (inp->isOpen() && inp->onServer() && !inp->there() && inp->isOpen())
        silent = true;
    if (silent)
        recheck->start();
}

// A device of the server went away: the windows' lists are made again, a moment later (the
// toolkit's backend follows the server's devices by notices of its own).
void TAudSound::relist()
{
    if (relistDue)
        return;
    relistDue = true;
    QTimer::singleShot(500, this, [this] {
        relistDue = false;
        if (!ending)
            TAudDevices::request(); // in the lists thread
    });
}

// The devices the server did not answer for wait and are tried again a moment later.
// fresh: the device starts to wait now.
void TAudSound::waitFor(quint16 bit, bool fresh)
{
    if (ending)
        return;
    if (fresh)
        for (int slot = 0; slot <= Channels; ++slot)
            if (bit & (1u << slot))
                answered[slot].invalidate();
    waitMask = quint16(waitMask | bit);
    view->waiting = waitMask;
    if (!waitTick->isActive())
        waitTick->start();
}

// One round of tries for the waiting devices. The server is asked once first: while it
// does not answer, or is not there, they go on waiting without being listed. Once it
// answers, each is opened; one that still does not open is tried again, and given up
// GiveUpMs after the server answered.
void TAudSound::retryWaiting()
{
    const quint16 w = waitMask;
    if (!w || ending)
        return;
    waitMask = 0;
    view->waiting = 0;
    TAudServer::Round round;
    silentAt.invalidate(); // asked afresh
    const Answer a = there(QAudio::AudioOutput, TAudServer::DefaultSink);
    if (a == Answer::Silent) {
        waitFor(w, false);
        return;
    }
    if (a == Answer::NoServer) {
        if (!noServerSaid.exchange(true))
            log(QStringLiteral("Звуковой сервер не запущен: устройства откроются, когда он будет запущен"));
        for (QElapsedTimer& t : answered)
            t.invalidate();
        waitFor(w, false);
        return;
    }
    noServerSaid = false;
    const auto giveUp = [&](int slot, QAudio::Mode mode, const QString& device) {
        QElapsedTimer& t = answered[slot];
        if (!t.isValid())
            t.start();
        const quint16 bit = slot < Channels ? quint16(1u << slot) : InputBit;
        // The server has the device, and the toolkit's backend cannot open it: the backend
        // gave its server up (it tries again once, a few seconds after losing it). From then
        // on its devices are reached by their names through ALSA's plugin, which connects
        // afresh at every opening; once that is said, the others follow at once.
        const bool served = TAudServer::ask(mode, device.toUtf8()) == Answer::Present;
        const bool byName = slot < Channels ? outs[size_t(slot)]->reachedByName() : inp->reachedByName();
        if (served && !byName && (t.elapsed() >= ToolkitMs || toolkitLostSaid)) {
            if (slot < Channels ? outs[size_t(slot)]->reachByName() : inp->reachByName()) {
                if (!toolkitLostSaid.exchange(true))
                    log(QStringLiteral("Звуковой сервер запущен снова, но звуковая библиотека Qt больше не связана с "
                                       "ним: его устройства (%1 и другие) открываются через ALSA")
                            .arg(device));
                t.restart();
                // Tried that way at once.
                if (slot < Channels) {
                    if (outs[size_t(slot)]->open(true) != TAudOutDev::Opened::Wait) {
                        t.invalidate();
                        return;
                    }
                } else {
                    const TAudInpDev::Opened r = inp->open(true);
                    if (r != TAudInpDev::Opened::Wait) {
                        t.invalidate();
                        emit inpOpen(r == TAudInpDev::Opened::Yes);
                        return;
                    }
                }
                waitFor(bit, false);
                return;
            }
        }
        if (t.elapsed() < GiveUpMs) {
            waitFor(bit, false);
            return;
        }
        t.invalidate();
        if (served) {
            log(slot < Channels ? QStringLiteral("Канал %1: устройство вывода %2 не открывается, звуковой выход не открыт")
                                      .arg(slot + 1)
                                      .arg(device)
                                : QStringLiteral("Устройство ввода %1 не открывается, микрофон не открыт").arg(device));
        } else if (slot < Channels) {
            log(QStringLiteral("Канал %1: устройство вывода %2 отсутствует, звуковой выход не открыт")
                    .arg(slot + 1)
                    .arg(device));
        } else {
            log(QStringLiteral("Устройство ввода %1 отсутствует, микрофон не открыт").arg(device));
        }
    };
    for (int ch = 0; ch < Channels; ++ch) {
        if (!(w & (1u << ch)))
            continue;
        TAudOutDev& o = *outs[size_t(ch)];
        switch (o.open(true)) {
        case TAudOutDev::Opened::Yes:
        case TAudOutDev::Opened::No:
            answered[ch].invalidate();
            break;
        case TAudOutDev::Opened::Wait:
            giveUp(ch, QAudio::AudioOutput, o.deviceName());
            break;
        }
    }
    if (w & InputBit) {
        const TAudInpDev::Opened r = inp->open(true);
        if (r == TAudInpDev::Opened::Wait) {
            giveUp(Channels, QAudio::AudioInput, inp->deviceName());
        } else {
            answered[Channels].invalidate();
            emit inpOpen(r == TAudInpDev::Opened::Yes);
        }
    }
}

// Every CheckMs while some output is open. A check that comes late found the
// device's thread held up: what its devices lack since is ours.
void TAudSound::checkOuts()
{
    if (ending)
        return;
    const qint64 now = outClock.elapsed();
    const bool onTime = outChecked >= 0 && now - outChecked <= TAudOutDev::CheckMs + TAudOutDev::LateMs;
    if (outChecked >= 0 && !onTime)
        lateAt = now;
    outChecked = now;
    TAudServer::Round round;
    int defaultSink = -1;
    bool any = false;
    for (auto& o : outs) {
        if (!o->isOpen())
            continue;
        any = true;
        o->check(&defaultSink, onTime);
    }
    if (!any)
        outTick->stop();
}

void TAudSound::outCalm()
{
    if (ending)
        return;
    bool grownAny = false;
    for (auto& o : outs) {
        o->calmStep();
        grownAny = grownAny || o->grownNow();
    }
    if (!grownAny)
        calmTick->stop();
}
