#pragma once
// Pure handling of the controller's replies: every check and conversion that
// turns reply bytes into the records of TDevFifos, kept apart from the USB
// code so that it can be exercised (and fuzzed) over plain bytes.
//
// `received` is the number of data bytes actually in the buffer (bytes read
// minus the 8-byte header); a reply's RdS word may claim more, and no record
// ever carries more than was received.
#include "config/DevIdent.h"
#include "link/Pkt.h"
#include <QTime>
#include <QtGlobal>

namespace DevReply {

// Data bytes of a reply that are both announced by its RdS and received.
int dataLen(quint16 rds, int received);

// Copies n reply bytes as 16-bit words turned to host order into dst, cut to
// dstSize bytes; an odd last byte is not copied.
void copyWords(quint8* dst, int dstSize, const quint8* src, int n);

// Transfer size from the negotiation reply (header already in host order,
// `got` bytes read): 0 when the answer is refused (0, or 3 bytes or fewer);
// the offer 0x0600 when the read carried no data word; at most 1536.
int xferSize(const Pkt& reply, int got);

// Radio-port report: 544 bytes into out when the reply is for `port` and its
// RdS is 1..516; else 0.
int portRecord(const Pkt& reply, int received, quint8 port, const DevIdentRec& id, quint8* out);

// Network report: 4 + n bytes into out for an RdS of 1..2000; else 0.
int netRecord(const Pkt& reply, int received, const DevIdentRec& id, quint8* out);

// IP-channel report of `kind` (4 or 9): 2 + n bytes into out when the reply
// is for `channel` and its RdS is 1..1000; else 0.
int netChRecord(const Pkt& reply, int received, quint8 channel, quint16 kind, quint8* out);

// Monitor packet of `got` bytes, converted in place: the record starts at
// buf + 4; returns its length and sets *channel, or returns 0 when nothing
// is to be put (too short, channel outside 0..3 or not in the mask).
int monitorRecord(quint8* buf, int got, quint16 mask, int* channel);

// Trace reply of `got` bytes (header already in host order), turned in place
// into a TDevTrcRec stamped with `t`: returns its length, or 0 when nothing
// is to be put (not the answer to a trace read, no data, no channel word, channel not in
// the mask).
int traceRecord(Pkt* p, int got, quint16 mask, const QTime& t);

// Seconds since midnight and microseconds (milliseconds x 1000) of `t`.
void trcStamp(const QTime& t, quint32* sec, quint32* usec);

} // namespace DevReply
