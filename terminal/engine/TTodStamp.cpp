#include "terminal/engine/TNetClock.h"
#include <QDateTime>

quint32 todStamp(int hours, int minutes, int seconds, int msec)
{
    const quint32 sec = quint32(hours) * 3600u + quint32(minutes) * 60u + quint32(seconds);
    return sec * 65536u + quint32(msec) * 65536u / 1000u;
}

quint32 todStamp()
{
    // Local time through the time-zone rules costs microseconds a call, and the audio
    // path stamps every packet: read the UTC clock and keep the local offset for a second.
    thread_local qint64 offsetMs = 0;
    thread_local qint64 offsetFrom = 0;
    thread_local bool haveOffset = false;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (!haveOffset || utc - offsetFrom >= 1000 || utc < offsetFrom) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()) * 1000;
        offsetFrom = utc;
        haveOffset = true;
    }
    constexpr qint64 day = 86400000;
    const qint64 ms = ((utc + offsetMs) % day + day) % day;
    const int s = int(ms / 1000);
    return todStamp(s / 3600, s / 60 % 60, s % 60, int(ms % 1000));
}
