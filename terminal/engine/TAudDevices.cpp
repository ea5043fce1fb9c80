#include "terminal/engine/TAudDevices.h"
#include <QMutex>
#include <QMutexLocker>

namespace {
struct Kept {
    QMutex lock;
    QList<QAudioDeviceInfo> lists[2]; // output, input
    bool known[2] = {false, false};
    int asked = 0;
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

QList<QAudioDeviceInfo> ask(Kept& k, QAudio::Mode mode)
{
    const int s = slot(mode);
    k.lists[s] = QAudioDeviceInfo::availableDevices(mode);
    k.known[s] = true;
    ++k.asked;
    return k.lists[s];
}
} // namespace

QList<QAudioDeviceInfo> TAudDevices::list(QAudio::Mode mode)
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return k.known[slot(mode)] ? k.lists[slot(mode)] : ask(k, mode);
}

QList<QAudioDeviceInfo> TAudDevices::refresh(QAudio::Mode mode)
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return ask(k, mode);
}

void TAudDevices::forget()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    for (int s = 0; s < 2; ++s) {
        k.lists[s].clear();
        k.known[s] = false;
    }
}

int TAudDevices::enumerations()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return k.asked;
}
