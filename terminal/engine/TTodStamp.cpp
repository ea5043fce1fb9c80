/*
 * Packs a time of day into 32-bit units of 1/65536 s.
 */
#include "terminal/engine/TNetClock.h"
#include <QDateTime>

quint32 todStamp(int hours, int minutes, int seconds, int msec)
{
    const quint32 sec = quint32(hours) * 3600u + quint32(minutes) * 60u + quint32(seconds);
    // Seconds fill the upper half and wrap at 18:12:16; 500 ms adds 32768.
    return sec * 65536u + quint32(msec) * 65536u / 1000u;
}

quint32 todStamp()
{
    thread_local TNetClock clock;
    return clock.tod();
}

quint32 TNetClock::tod() const
{
    const QTime t = now().time();
    return todStamp(t.hour(), t.minute(), t.second(), t.msec());
}
