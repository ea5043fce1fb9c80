/*
 * Matches received datagrams to one of five streams, keeps that stream's counters, and builds the
 * headers and reports sent back. receive() parts RTCP from RTP; an RTP packet goes through
 * countRtp() before its payload is checked, and what passes returns as a Delivery. That points
 * into the datagram, so deliver() must run before the buffer is reused. senderReport() turns the
 * counters into loss, jitter and timing fields.
 */
#include "terminal/engine/TNetStream.h"
#include "config/TFifo.h"
#include "config/TTermNetCfg.h"
#include <QDateTime>
#include <cstring>

void TNetStream::clear()
{
    const quint32 keep = svc;
    *this = TNetStream();
    svc = keep;
}

namespace TNetRtp {

int findStream(const TNetStream* st, quint16 peerPort, quint32 ssrc)
{
    // Port 0 is tested by itself, so an idle stream cannot match a socket whose peer port is 0.
    for (int i = 0; i < 5; ++i)
        if (st[i].remotePort != 0 && st[i].remotePort == peerPort && st[i].rxSsrc == ssrc)
            return i;
    return -1;
}

bool countRtp(TNetStream& s, const quint8* d, int n, quint32 now)
{
    s.rxBytes += quint32(n);
    s.rxPkts += 1;
    const quint16 seq = get16(d + 2);
    const quint16 newest = quint16(s.rxExtSeq);
    if (seq == newest)
        return false;
    // The 16-bit difference carries over the wrap: from 65535 to 1 the step is 2, so the extended
    // number grows by 2 and one packet counts as lost.
    const quint16 step = quint16(seq - newest);
    s.rxExtSeq += step;
    s.rxLost += quint16(step - 1);
    // RFC 3550 A.8: J += |D| - (J + 8) / 16 with J kept sixteen times the estimate.
    const quint32 transit = now - get32(d + 4);
    // Read as signed, the difference stays small when either clock wraps modulo 2^32.
    const qint32 diff = qint32(transit - s.lastTransit);
    s.lastTransit = transit;
    const quint32 absDiff = diff < 0 ? 0u - quint32(diff) : quint32(diff);
    // With J = 1600 and |D| = 160: 1600 - 100 + 160 = 1660, which senderReport() sends as 1660 /
    // 16 = 103.
    s.jitter = s.jitter - (s.jitter + 8u) / 16u + absDiff;
    return true;
}

void readRtcp(TNetStream& s, const quint8* d, int n, quint32 now)
{
    // The length field counts 32-bit words less one, so 12 means 52 bytes. A packet that claims
    // more than the datagram holds changes nothing.
    const int size = 4 * int(get16(d + 2)) + 4;
    if (n < size)
        return;
    int count = d[0] & 0x1F;
    int rest = size - 8;
    // Report blocks start at byte 8, or at 28 after the sender information of type 200. Both the
    // bytes left and the header's count bound the loop below.
    int at = 8;
    if (d[1] == 200) {
        if (rest < 20)
            return;
        for (int k = 0; k < 5; ++k)
            s.lastSr[k] = get32(d + 8 + 4 * k);
        s.srArrival = now;
        rest -= 20;
        at = 28;
    }
    // Report blocks: SSRC (skipped), then five words; the last one stays.
    while (rest >= 24 && count > 0) {
        for (int k = 0; k < 5; ++k)
            s.lastRb[k] = get32(d + at + 4 + 4 * k);
        at += 24;
        rest -= 24;
        --count;
    }
}

Delivery receive(TNetStream* st, quint16 peerPort, const quint8* d, int n, quint32 now)
{
    Delivery out;
    if (n < 2 || (d[0] & 0xC0) != 0x80)
        return out;
    // These values in the second byte would be RTP payload types 72 and 73 with the marker bit
    // set, so such RTP packets are taken for RTCP.
    if (d[1] == 200 || d[1] == 201) {
        if (n < 8)
            return out;
        const int i = findStream(st, peerPort, get32(d + 4));
        if (i >= 0)
            readRtcp(st[i], d, n, now);
        return out;
    }
    if (n < HeadBytes)
        return out;
    const int i = findStream(st, peerPort, get32(d + 8));
    if (i < 0 || (d[0] & 0x1F) != 0) // extension bit or CSRCs
        return out;
    TNetStream& s = st[i];
    // Counting comes before the payload checks: a packet of a refused type or length still enters
    // the statistics, so it does not show up as loss.
    if (!countRtp(s, d, n, now))
        return out;
    const quint8 pt = d[1] & 0x7F;
    const int len = n - HeadBytes;
    if (s.svc == 0) {
        // The audio stream takes types 0 and 8 beside its own, and its length is capped here
        // because deliver() copies it into the record unchecked.
        if (pt != 0 && pt != 8 && pt != s.rxPt)
            return out;
        if (len > MaxAudioPayload)
            return out;
    } else if (pt != s.rxPt) {
        return out;
    }
    out.stream = i;
    out.pt = pt;
    out.ts = get32(d + 4);
    out.payload = d + HeadBytes;
    out.length = len;
    return out;
}

void deliver(const Delivery& d, TAudPkt* rec, TFifo* const rx[5])
{
    if (d.stream < 0 || d.stream > 4 || !rx[d.stream])
        return;
    if (d.stream == 0) {
        rec->pt = d.pt;
        rec->tsHigh = quint16(d.ts >> 16);
        rec->tsLow = quint16(d.ts);
        std::memcpy(rec->payload, d.payload, size_t(d.length));
        // Only the filled part of the record goes into the ring, not the whole payload array.
        rx[0]->Put(rec, quint16(TAudPktHead + d.length));
    } else {
        rx[d.stream]->Put(d.payload, quint16(d.length));
    }
}

void writeHeader(TNetStream& s, quint8* out, quint8 pt, quint32 ts)
{
    out[0] = 0x80;
    // The mask keeps the marker bit clear in what is sent.
    out[1] = pt & 0x7F;
    // The counter has 32 bits and only its low 16 are sent, so the number wraps from 65535 to 0.
    // The packet and byte totals are left to the caller.
    put16(out + 2, quint16(s.txSeq));
    s.txSeq += 1;
    put32(out + 4, ts);
    put32(out + 8, s.txSsrc);
}

void ntpTime(const QDateTime& t, quint32* sec, quint32* frac)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    const qint64 s = qint64(tm.second()) + 60 * qint64(tm.minute()) + 3600 * qint64(tm.hour())
        + 86400 * qint64(d.day()) + 2629743 * qint64(d.month()) + 31556926 * qint64(d.year() - 1900);
    *sec = quint32(quint64(s));
    *frac = quint32((quint64(quint32(tm.msec())) << 32) / 1000u);
}

void senderReport(TNetStream& s, quint8* out, const QDateTime& t, quint32 tod)
{
    const quint32 expected = s.rxExtSeq - s.expPrior;
    const quint32 received = s.rxPkts - s.rxPrior;
    // The priors move on with each report, so the fraction covers only the time since the previous
    // one; calling this without sending loses that interval.
    s.expPrior = s.rxExtSeq;
    s.rxPrior = s.rxPkts;
    quint32 fraction = 0;
    // 100 expected and 75 received give 25 * 256 / 100 = 64. Duplicates can lift received to
    // expected or above, which gives 0; nothing received gives 256, cut to 255 to fit its byte.
    if (expected != 0 && received < expected)
        fraction = quint32(quint64(expected - received) * 256u / expected);
    if (fraction > 255)
        fraction = 255;

    quint32 sec, frac;
    ntpTime(t, &sec, &frac);
    out[0] = 0x81;
    out[1] = 200;
    // The length in words less one: 52 / 4 - 1 = 12.
    put16(out + 2, 12);
    put32(out + 4, s.txSsrc);
    put32(out + 8, sec);
    put32(out + 12, frac);
    put32(out + 16, tod);
    put32(out + 20, s.txPkts);
    put32(out + 24, s.txBytes);
    put32(out + 28, s.rxSsrc);
    // The mask keeps the total within the positive range of the signed 24-bit loss field below the
    // fraction.
    put32(out + 32, fraction << 24 | (s.rxLost & 0x7FFFFFu));
    put32(out + 36, s.rxExtSeq);
    put32(out + 40, s.jitter / 16u);
    const bool haveSr = s.srArrival != 0;
    // The middle 32 bits of the NTP time received: seconds 0x11112222 and fraction 0x33334444 give
    // 0x22223333. The delay after it is in 1/65536 s, and its subtraction holds across the stamp's
    // wrap at midnight.
    put32(out + 44, haveSr ? (s.lastSr[0] & 0xFFFFu) << 16 | s.lastSr[1] >> 16 : 0u);
    put32(out + 48, haveSr ? tod - s.srArrival : 0u);
}

} // namespace TNetRtp
