/*
 * Local time comes from the system's UTC milliseconds plus a cached offset.
 */
#include "terminal/engine/TNetClock.h"

QDateTime TNetClock::now() const
{
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    // A clock set back also rereads the offset, which would otherwise outlive its second.
    if (!haveOffset || utc - offsetFrom >= 1000 || utc < offsetFrom) {
        offsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
        offsetFrom = utc;
        haveOffset = true;
    }
    return QDateTime::fromMSecsSinceEpoch(utc + offsetMs, Qt::UTC);
}
