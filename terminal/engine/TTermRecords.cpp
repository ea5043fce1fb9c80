/*
 * Packs a time of day as seconds modulo 65536 and a 16-bit fraction: 1 s 500 ms gives 98304.
 */
#include "terminal/engine/TTermNetCfg.h"
#include <QTime>

quint32 todStamp(int hours, int minutes, int seconds, int msec)
{
    const quint32 sec = quint32(hours) * 3600u + quint32(minutes) * 60u + quint32(seconds);
    return sec * 65536u + quint32(msec) * 65536u / 1000u;
}

quint32 todStamp()
{
    const QTime t = QTime::currentTime();
    return todStamp(t.hour(), t.minute(), t.second(), t.msec());
}
