/*
 * Turns the controller's big-endian replies into host-order records. The port and net builders
 * expect a header already in host order and data still in wire order; they check the header
 * fields, limit the length through dataLen, clear the output and fill it with copyWords. Monitor
 * and trace replies are converted in place in the receive buffer. From the record functions, 0
 * means no record and any other value is the record's length in bytes.
 */
#include "TDevReply.h"
#include "config/TDevRecords.h"
#include <algorithm>
#include <cstddef>
#include <cstring>

namespace DevReply {

static quint16 be16(const quint8* p) { return quint16(p[0] << 8 | p[1]); }

int dataLen(quint16 rds, int received)
{
    return std::max(0, std::min(int(rds), received));
}

// Drops an odd last byte: n = 7 with room for 10 moves 6. Source and destination must be different
// buffers, as the first store of a pair would overwrite a byte still to be read.
void copyWords(quint8* dst, int dstSize, const quint8* src, int n)
{
    const int m = std::min(n, dstSize) & ~1;
    for (int i = 0; i < m; i += 2) {
        dst[i] = src[i + 1];
        dst[i + 1] = src[i];
    }
}

int xferSize(const Pkt& reply, int got)
{
    if (got <= 3)
        return 0;
    // A read without a whole data word leaves the offer standing.
    const int v = got >= PktHeaderSize + 2 ? be16(reply.Data) : PktOfferedSize;
    if (v == 0)
        return 0;
    return std::min(v, PktBufferSize);
}

// The record has its full size however short the reply is; what the data does not reach stays 0.
int portRecord(const Pkt& reply, int received, quint8 port, const DevIdentRec& id, quint8* out)
{
    if (reply.ch() != port || reply.RdS < 1 || reply.RdS > RepPortMax)
        return 0;
    const int n = dataLen(reply.RdS, received);
    if (n == 0)
        return 0;
    auto* r = reinterpret_cast<TDevRepPort*>(out);
    std::memset(r, 0, sizeof *r);
    std::memcpy(&r->ident, &id, sizeof id);
    copyWords(r->data, RepPortMax, reply.Data, n);
    return int(sizeof *r);
}

// The length varies with the data, 4 + n, so out needs that much room. With an odd n the last byte
// stays 0, because copyWords moves whole words.
int netRecord(const Pkt& reply, int received, const DevIdentRec& id, quint8* out)
{
    if (reply.RdS < 1 || reply.RdS > RepNetMax)
        return 0;
    const int n = dataLen(reply.RdS, received);
    if (n == 0)
        return 0;
    auto* r = reinterpret_cast<TDevRepNet*>(out);
    std::memset(r, 0, size_t(4 + n));
    std::memcpy(&r->ident0, &id, 2); // flags, then controller type
    r->kind = PktNet;
    copyWords(r->data, n, reply.Data, n);
    return 4 + n;
}

int netChRecord(const Pkt& reply, int received, quint8 channel, quint16 kind, quint8* out)
{
    if (reply.ch() != channel || reply.RdS < 1 || reply.RdS > RepNetChMax)
        return 0;
    const int n = dataLen(reply.RdS, received);
    if (n == 0)
        return 0;
    auto* r = reinterpret_cast<TDevRepNetCh*>(out);
    std::memset(r, 0, size_t(2 + n));
    r->kind = kind;
    copyWords(r->data, n, reply.Data, n);
    return 2 + n;
}

int monitorRecord(quint8* buf, int got, quint16 mask, int* channel)
{
    const int n = got - 4;
    if (n <= 0)
        return 0;
    const int ch = be16(buf);
    if (ch > 3 || !(mask & (1u << ch)))
        return 0;
    // Each whole 4-byte group is reversed, 11 22 33 44 becoming 44 33 22 11; with n = 10 the last
    // two bytes stay as received.
    quint8* s = buf + 4;
    for (int i = 0; i + 4 <= n; i += 4) {
        std::swap(s[i], s[i + 3]);
        std::swap(s[i + 1], s[i + 2]);
    }
    *channel = ch;
    return n;
}

int traceRecord(Pkt* p, int got, quint16 mask, const QTime& t)
{
    // Only the answer to a trace read carries a record; a late answer to any
    // other request is no trace.
    if (got < PktHeaderSize || p->Id != PktTrace || p->op() != 1)
        return 0;
    const int n = dataLen(p->RdS, got - PktHeaderSize);
    if (n < 2) // no channel word
        return 0;
    const int ch = be16(p->Data);
    if (ch >= TraceChannels || !(mask & (1u << ch)))
        return 0;
    // The stamp goes over the header, the host-order channel over its wire word.
    quint32 sec, usec;
    trcStamp(t, &sec, &usec);
    const quint16 hostCh = quint16(ch);
    // n and ch must be taken before this point, since the stores below replace the header and the
    // channel word they come from.
    quint8* r = p->raw();
    std::memcpy(r + offsetof(TDevTrcRec, sec), &sec, 4);
    std::memcpy(r + offsetof(TDevTrcRec, usec), &usec, 4);
    std::memcpy(r + offsetof(TDevTrcRec, ch), &hostCh, 2);
    return n + PktHeaderSize;
}

// Seconds count from midnight: 01:02:03.004 gives 3723 and 4000.
void trcStamp(const QTime& t, quint32* sec, quint32* usec)
{
    *sec = quint32(t.hour() * 3600 + t.minute() * 60 + t.second());
    *usec = quint32(t.msec()) * 1000u;
}

} // namespace DevReply
