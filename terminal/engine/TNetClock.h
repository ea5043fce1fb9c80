#pragma once
// The terminal engines' source of local date and time (RTP clock, RTCP times,
// trace stamps, audio stamps). now() gives the local wall-clock date and time; both
// engines use this system clock unless they are given another one (tests do).
#include <QDateTime>

class TNetClock
{
public:
    virtual ~TNetClock() = default;
    // The default reads the system's UTC clock and keeps the local offset from UTC
    // for a second at a time: converting every packet's arrival through the time-
    // zone rules costs far more than the rest of its handling. The result carries
    // the local wall-clock fields (in a UTC-spec QDateTime, so reading them back
    // needs no conversion).
    virtual QDateTime now() const;
    // The time-of-day stamp of now() (the RTP clock, see todStamp).
    quint32 tod() const;

private:
    mutable qint64 offsetMs = 0;
    mutable qint64 offsetFrom = 0;  // UTC msecs when the offset was read
    mutable bool haveOffset = false;
};

// The terminal's RTP clock: local time of day in 1/65536 s, modulo 2^32.
quint32 todStamp();
// The same for a given time of day (for tests and for callers that already hold the time).
quint32 todStamp(int hours, int minutes, int seconds, int msec);
