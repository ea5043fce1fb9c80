#pragma once
// TCP keep-alive on a connected socket: on, the idle time before the first probe
// and the interval between probes. False when the system refuses any of it.
#include <QtGlobal>

bool netKeepAlive(qintptr fd, int idleMs, int intervalMs);
