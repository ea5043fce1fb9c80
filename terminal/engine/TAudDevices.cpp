#include "terminal/engine/TAudDevices.h"
#include <QMutex>
#include <QMutexLocker>

namespace {
struct Kept {
    QMutex lock;
    QList<QAudioDeviceInfo> lists[2]; // output, input
    bool known[2] = {false, false};
    int batches = 0; // batches open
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
    ++k.asked;
    if (k.batches == 0)
        return QAudioDeviceInfo::availableDevices(mode);
    k.lists[s] = QAudioDeviceInfo::availableDevices(mode);
    k.known[s] = true;
    return k.lists[s];
}

void clear(Kept& k)
{
    for (int s = 0; s < 2; ++s) {
        k.lists[s].clear();
        k.known[s] = false;
    }
}
} // namespace

QList<QAudioDeviceInfo> TAudDevices::list(QAudio::Mode mode)
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return k.batches > 0 && k.known[slot(mode)] ? k.lists[slot(mode)] : ask(k, mode);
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
    clear(k);
}

int TAudDevices::enumerations()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    return k.asked;
}

TAudDevices::Batch::Batch()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    ++k.batches;
}

TAudDevices::Batch::~Batch()
{
    Kept& k = kept();
    QMutexLocker hold(&k.lock);
    if (--k.batches == 0)
        clear(k);
}
