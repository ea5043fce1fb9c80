#pragma once
// One trace record of the network engine: a time-stamped copy of an XCMP message
// or a UDP datagram of a channel, 6 + n bytes:
//   0 hour, 1 minute, 2 second, 3-4 millisecond (big-endian), 5 direction
//   (0 received, 1 sent), 6.. the traced bytes.
#include <QByteArray>
#include <QTime>

enum TNetTrcDir : quint8 { TrcRx = 0, TrcTx = 1 };

constexpr int TNetTrcHead = 6;

QByteArray netTrcRec(const QTime& t, quint8 dir, const quint8* data, int n);
