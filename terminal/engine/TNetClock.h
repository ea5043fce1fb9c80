#pragma once
// The network engine's source of local date and time (RTP clock, RTCP times,
// trace stamps). The engine uses the system clock unless given another one.
#include <QDateTime>

class TNetClock
{
public:
    virtual ~TNetClock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};
