#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TAudSound.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

namespace {
struct Kept {
    // The sound thread's own.
    QList<QAudioDeviceInfo> lists[2]; // output, input
    QElapsedTimer at[2];              // when each was listed; invalid: not kept
    // Shared with the GUI thread.
    QMutex lock;
    QStringList names[2];
    int known = 0; // bit s: list s has been made
    std::atomic<int> asked{0};
    std::atomic<bool> stale{false};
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
    return k.known == 3;
}

void TAudDevices::request()
{
    TAudDevices* notifier = instance();
    TAudSoundThread::post([notifier] {
        list(QAudio::AudioOutput, true);
        list(QAudio::AudioInput, true);
        emit notifier->listed();
    });
}

void TAudDevices::forget()
{
    kept().stale = true;
}

int TAudDevices::enumerations()
{
    return kept().asked;
}

QList<QAudioDeviceInfo> TAudDevices::list(QAudio::Mode mode, bool fresh)
{
    Kept& k = kept();
    const int s = slot(mode);
    if (k.stale.exchange(false)) {
        k.at[0].invalidate();
        k.at[1].invalidate();
    }
    if (!fresh && k.at[s].isValid() && k.at[s].elapsed() < KeepMs)
        return k.lists[s];
    ++k.asked;
    k.lists[s] = QAudioDeviceInfo::availableDevices(mode);
    k.at[s].start();
    QStringList names;
    for (const QAudioDeviceInfo& d : k.lists[s])
        names << d.deviceName();
    QMutexLocker hold(&k.lock);
    k.names[s] = names;
    k.known |= 1 << s;
    return k.lists[s];
}
