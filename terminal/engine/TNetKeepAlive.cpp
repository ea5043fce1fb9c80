/*
 * Turns on TCP keep-alive through the platform's own socket options: Windows takes both times in
 * milliseconds in one call, other systems take separate options in seconds.
 */
#include "terminal/engine/TNetKeepAlive.h"

#if defined(Q_OS_WIN)
#include <winsock2.h>
#include <mstcpip.h>

bool netKeepAlive(qintptr fd, int idleMs, int intervalMs)
{
    tcp_keepalive ka;
    ka.onoff = 1;
    ka.keepalivetime = ULONG(idleMs);
    ka.keepaliveinterval = ULONG(intervalMs);
    DWORD ret = 0;
    return WSAIoctl(SOCKET(fd), SIO_KEEPALIVE_VALS, &ka, sizeof ka, nullptr, 0, &ret, nullptr, nullptr) == 0;
}

#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

// Systems that take the keep-alive times as separate options, in whole seconds.
bool netKeepAlive(qintptr fd, int idleMs, int intervalMs)
{
    if (fd < 0)
        return false;
    const int s = int(fd);
    const int on = 1;
    // Whole seconds, rounded down but at least 1: 2500 ms gives 2, and 400 ms gives 1 instead of
    // 0, which is no valid time.
    const int idle = qMax(1, idleMs / 1000);
    const int interval = qMax(1, intervalMs / 1000);
    bool ok = setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
#if defined(TCP_KEEPIDLE)
    // The call stands left of && so that it is made even after an earlier option failed.
    ok = setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 && ok;
#elif defined(TCP_KEEPALIVE)
    ok = setsockopt(s, IPPROTO_TCP, TCP_KEEPALIVE, &idle, sizeof idle) == 0 && ok;
#endif
#if defined(TCP_KEEPINTVL)
    ok = setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 && ok;
#endif
    return ok;
}
#endif
