#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TSndServer.h"
#include <QAudioSystemPlugin>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPluginLoader>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdlib>

namespace {
struct Kept {
    QMutex lock; // all below, shared by the lists thread, the devices' threads and the GUI thread
    QList<QAudioDeviceInfo> alsa[2]; // output, input
    QStringList names[2];
    quint64 tickets = 0;
    quint64 answered = 0; // the last ticket the kept ALSA lists answer
    bool alsaKnown = false;
    bool alsaServer = false; // ALSA lists a server's plugin device
    bool published = false;
    bool held = false;
    bool heldAsked = false;
    std::atomic<int> asked{0};
};

Kept& kept()
{
    static Kept k;
    return k;
}

int slot(QAudio::Mode mode)
{
    return mode == QAudio::AudioInput ? 1 : 0;
}

std::atomic<QThread*> listsStarted{nullptr};
std::atomic<bool> listsClosing{false};

// The lists thread ends when the application object is torn down, at the start of the
// toolkit's own teardown of it (a post routine), and at the latest before the toolkit's
// sound statics are destroyed at the process's end: a list under way uses what the toolkit
// takes down there (the library paths, the main thread's event dispatcher that its answer is
// posted to), and once the application object is gone it would run on beside that teardown.
// A list under way stops at its next step (what the toolkit is listing is waited for) and
// answers nothing, and none is begun afterwards, also when asked during the teardown. The
// program itself ends without the libraries' static destructors (app/QuickExit.h), and waits
// here 1 s at most for a list that a device holds.
void endLists(int ms)
{
    listsClosing = true;
    QThread* th = listsStarted.load();
    if (th && th->isRunning()) {
        th->quit();
        th->wait(ms);
    }
}

// The lists thread: started at its first use (in the GUI thread), ended as above.
QThread* listsThread()
{
    static QThread* t = [] {
        auto* th = new QThread;
        th->setObjectName(QStringLiteral("sound-lists"));
        th->start();
        listsStarted = th;
        qAddPostRoutine([] { endLists(1000); });
        return th;
    }();
    return t;
}

// The first of the toolkit's audio plugins of the key `key` in the plugin folders, in
// the order the toolkit's own loader takes them (the first folder that has one wins);
// their descriptions are read from the files, none is loaded.
QString audioPlugin(const QStringList& folders, const QString& key)
{
    for (const QString& folder : folders) {
        const QDir audio(folder + QStringLiteral("/audio"));
        for (const QString& file : audio.entryList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(audio.filePath(file)).metaData();
            if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(QAudioSystemFactoryInterface_iid))
                continue;
            const QJsonArray keys =
                meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const QJsonValue& k : keys)
                if (k.toString().compare(key, Qt::CaseInsensitive) == 0)
                    return audio.filePath(file);
        }
    }
    return QString();
}

// The toolkit's audio plugin loader is made at the first list and keeps the plugins it
// saw then. It is made while the plugin folders are a private one alone, whose audio
// folder holds a link to the toolkit's ALSA plugin (none where it is not installed), and
// the folders are given back at once: the toolkit's PulseAudio plugin, which would open a
// connection of its own to the server at its load (and print its failures on the
// console), is never loaded, and the toolkit's lists and devices are ALSA's. Where the
// private folder cannot be made, the plugins are loaded as the toolkit finds them. (A
// plugin loader another thread makes meanwhile finds its plugins when the folders are
// given back.)
void loadAlsaAlone()
{
    const QStringList folders = QCoreApplication::libraryPaths();
    const QTemporaryDir own;
    const QString alsa = audioPlugin(folders, QStringLiteral("alsa"));
    const QString audio = own.path() + QStringLiteral("/audio");
    const bool alone = own.isValid() && QDir().mkdir(audio) &&
                       (alsa.isEmpty() || QFile::link(alsa, audio + QLatin1Char('/') + QFileInfo(alsa).fileName()));
    if (alone)
        QCoreApplication::setLibraryPaths({own.path()});
    QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    if (alone)
        QCoreApplication::setLibraryPaths(folders);
}

// The plugins are loaded once, in a thread of their own, where they stay: a PulseAudio
// plugin loaded after all connects to the server at its load and waits for it, which in
// the lists thread would hold ALSA's lists back.
void loadPlugins()
{
    // Kept to the process's end, like the plugins.
    static QThread* const th = [] {
        auto* t = new QThread;
        t->setObjectName(QStringLiteral("sound-plugins"));
        t->start();
        return t;
    }();
    static QObject* const ctx = [] {
        auto* o = new QObject;
        o->moveToThread(th);
        QSemaphore done;
        QMetaObject::invokeMethod(o, [&done] {
            loadAlsaAlone();
            done.release();
        }, Qt::QueuedConnection);
        done.acquire();
        return o;
    }();
    (void)ctx;
}

// What is posted to it runs there.
QObject* listsContext()
{
    static QObject* c = [] {
        auto* o = new QObject;
        o->moveToThread(listsThread());
        return o;
    }();
    return c;
}

// The names the windows take: "default" first, then the server's devices, then ALSA's own.
void publish()
{
    Kept& k = kept();
    TSndServer* srv = TSndServer::instance();
    const bool server = TSndServer::configured();
    {
        QMutexLocker hold(&k.lock);
        if (k.held) {
            k.heldAsked = true;
            return;
        }
        for (int s = 0; s < 2; ++s) {
            QStringList n;
            if (server)
                n << QStringLiteral("default");
            for (const QString& d : srv->names(s == 1))
                if (!n.contains(d))
                    n << d;
            for (const QAudioDeviceInfo& d : k.alsa[s])
                if (!n.contains(d.deviceName()))
                    n << d.deviceName();
            k.names[s] = n;
        }
        k.published = k.alsaKnown || srv->lists() > 0;
    }
    emit TAudDevices::instance()->listed();
}

// The application is being torn down: no list is begun or answered.
bool closing()
{
    return listsClosing || QCoreApplication::closingDown();
}

void make(quint64 ticket)
{
    if (closing())
        return;
    Kept& k = kept();
    quint64 answers;
    {
        QMutexLocker hold(&k.lock);
        if (k.held) {
            k.heldAsked = true;
            return;
        }
        if (k.answered >= ticket)
            return; // a list begun after it answered it
        answers = k.tickets;
    }
    // The plugins' thread is not started during the teardown either.
    if (closing())
        return;
    loadPlugins();
    // Registered after the toolkit's own (its plugin loader is made by the first list), so
    // that it runs before their destruction at exit().
    static const bool endsAtExit = [] {
        std::atexit([] { endLists(5000); });
        return true;
    }();
    (void)endsAtExit;
    QList<QAudioDeviceInfo> lists[2];
    for (int s = 0; s < 2; ++s) {
        if (closing())
            return;
        k.asked.fetch_add(1);
        for (const QAudioDeviceInfo& d :
             QAudioDeviceInfo::availableDevices(s == 1 ? QAudio::AudioInput : QAudio::AudioOutput))
            if (d.realm() == QLatin1String("alsa"))
                lists[s] << d;
    }
    {
        QMutexLocker hold(&k.lock);
        for (int s = 0; s < 2; ++s)
            k.alsa[s] = lists[s];
        k.answered = answers;
        k.alsaKnown = true;
        k.alsaServer = false;
        for (const QAudioDeviceInfo& d : lists[0])
            if (d.deviceName() == QLatin1String("pulse") || d.deviceName() == QLatin1String("pipewire"))
                k.alsaServer = true;
    }
    if (closing())
        return;
    QMetaObject::invokeMethod(TAudDevices::instance(), [] { publish(); }, Qt::QueuedConnection);
}
} // namespace

TAudDevices* TAudDevices::instance()
{
    static TAudDevices* one = [] {
        auto* d = new TAudDevices; // lives as long as the process
        QObject::connect(TSndServer::instance(), &TSndServer::listed, d, [] { publish(); });
        return d;
    }();
    return one;
}

QStringList TAudDevices::names(QAudio::Mode mode)
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return k.names[slot(mode)];
}

bool TAudDevices::known()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return k.published;
}

void TAudDevices::request()
{
    instance();
    Kept& k = kept();
    quint64 t;
    {
        QMutexLocker hold(&k.lock);
        t = ++k.tickets;
    }
    QMetaObject::invokeMethod(listsContext(), [t] { make(t); }, Qt::QueuedConnection);
}

int TAudDevices::enumerations()
{
    return kept().asked;
}

void TAudDevices::holdLists(bool on)
{
    Kept& k = kept();
    bool asked;
    {
        QMutexLocker hold(&k.lock);
        k.held = on;
        asked = k.heldAsked;
        k.heldAsked = false;
    }
    if (!on && asked) {
        request();
        publish();
    }
}

bool TAudDevices::alsaKnown()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return k.alsaKnown;
}

bool TAudDevices::serverExpected()
{
    if (TSndServer::configured())
        return true;
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return k.alsaServer;
}

bool TAudDevices::alsaFind(QAudio::Mode mode, const QString& wanted, QAudioDeviceInfo* found)
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    const QList<QAudioDeviceInfo>& l = k.alsa[slot(mode)];
    for (int i = 0; i < l.size() && i < 256; ++i)
        if (l[i].deviceName().left(64) == wanted) {
            if (found)
                *found = l[i];
            return true;
        }
    return false;
}
