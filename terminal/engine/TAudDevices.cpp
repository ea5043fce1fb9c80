#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TAudSound.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>

namespace {
struct Kept {
    QMutex lock; // all below, shared by the lists thread, the devices' threads and the GUI thread
    QList<QAudioDeviceInfo> lists[2]; // output, input
    QStringList names[2];
    QElapsedTimer clock;   // the time base of madeAt
    qint64 madeAt = -1;    // when the kept lists began to be made; -1: none kept
    // Every request takes the next ticket; a list answers the tickets taken before it
    // began (a clock's stamp cannot tell a request from a list begun in the same tick).
    quint64 tickets = 0;
    quint64 answered = 0;  // the last ticket the kept lists answer
    bool known = false;
    bool stale = false;
    bool held = false;
    bool heldAsked = false; // something was asked while held
    std::atomic<int> asked{0};
    Kept() { clock.start(); }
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

// In the lists thread: a list is made unless the kept one began after `ticket` was taken
// (it answers what was asked before it began). Both directions, then published together.
void make(quint64 ticket)
{
    if (QCoreApplication::closingDown())
        return; // the toolkit's plugins are going
    Kept& k = kept();
    qint64 from;
    quint64 answers;
    {
        QMutexLocker hold(&k.lock);
        if (k.held) {
            k.heldAsked = true;
            return;
        }
        if (!k.stale && k.answered >= ticket) // tickets start at 1: none is answered before a list
            return;
        k.stale = false;
        from = k.clock.elapsed();
        answers = k.tickets;
    }
    QList<QAudioDeviceInfo> lists[2];
    QStringList names[2];
    for (int s = 0; s < 2; ++s) {
        k.asked.fetch_add(1);
        lists[s] = QAudioDeviceInfo::availableDevices(s == 1 ? QAudio::AudioInput : QAudio::AudioOutput);
        for (const QAudioDeviceInfo& d : lists[s])
            names[s] << d.deviceName();
    }
    {
        QMutexLocker hold(&k.lock);
        for (int s = 0; s < 2; ++s) {
            k.lists[s] = lists[s];
            k.names[s] = names[s];
        }
        k.madeAt = from;
        k.answered = answers;
        k.known = true;
    }
    emit TAudDevices::instance()->listed();
}

quint64 ticket()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return ++k.tickets;
}
} // namespace

TAudDevices* TAudDevices::instance()
{
    static TAudDevices* one = new TAudDevices; // lives as long as the process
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
    return k.known;
}

void TAudDevices::request()
{
    instance();
    const quint64 t = ticket();
    TAudSoundThread::post([t] { make(t); });
}

void TAudDevices::forget()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    k.stale = true;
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
    if (!on && asked)
        request();
}

QList<QAudioDeviceInfo> TAudDevices::list(QAudio::Mode mode, bool fresh)
{
    instance();
    Kept& k = kept();
    const int s = slot(mode);
    quint64 t;
    {
        QMutexLocker hold(&k.lock);
        if (!fresh && !k.stale && k.madeAt >= 0 && k.clock.elapsed() - k.madeAt < KeepMs)
            return k.lists[s];
        t = ++k.tickets;
    }
    if (QThread::currentThread() == TAudSoundThread::thread()) {
        make(t);
    } else {
        const auto done = std::make_shared<QSemaphore>();
        TAudSoundThread::post([t, done] {
            make(t);
            done->release();
        });
        done->tryAcquire(1, ListWaitMs); // a list held back or stuck: the kept one serves meanwhile
    }
    QMutexLocker hold(&k.lock);
    return k.lists[s];
}
