#pragma once
// The sound layer's clock: milliseconds of the monotonic clock, which neither the wall
// clock's changes nor a suspended machine move backwards. Read from any thread, without a
// lock or an allocation (the devices' threads and the server's loop take it at each turn).
#include <QtGlobal>
#include <time.h>

inline qint64 sndClockMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
