// Datagrams as a radio port might send them, through the receive path of one
// channel's five streams: sequence, loss, jitter, RTCP sender information and
// report blocks, payload delivery into the receive rings; then the sender reports
// built from that state.
// Input: records of [peer selector][length high][length low][datagram bytes].
#include "terminal/engine/TNetStream.h"
#include "config/TFifo.h"
#include "config/TTermNetCfg.h"
#include <QDateTime>
#include <cstdlib>
#include <cstring>

namespace {

const quint16 Ports[6] = {5000, 5001, 5002, 5002, 0, 4000}; // services 2 and 3 share a port; 4 idle

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TNetStream st[5];
    for (int s = 0; s < 5; ++s) {
        st[s].clear();
        st[s].svc = quint32(s);
        st[s].remotePort = Ports[s];
        st[s].localPort = quint16(6000 + s);
        st[s].rxPt = quint8(96 + s);
        st[s].rxSsrc = 0x11111111u * quint32(s + 1);
        st[s].txSsrc = 0xA0000000u + quint32(s);
        st[s].txSeq = 1;
    }
    static quint8 buf[TNetRtp::MaxDatagram];
    static TFifo rings[5] = {TFifo(8192), TFifo(8192), TFifo(8192), TFifo(8192), TFifo(8192)};
    TFifo* const rx[5] = {&rings[0], &rings[1], &rings[2], &rings[3], &rings[4]};
    static TAudPkt rec;
    static quint8 out[2048];
    quint32 now = 0x12340000;
    size_t at = 0;
    while (at + 3 <= size) {
        const quint16 peer = Ports[data[at] % 6];
        size_t n = size_t(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        n = n < size - at ? n : size - at;
        const int len = int(n < size_t(TNetRtp::MaxDatagram) ? n : size_t(TNetRtp::MaxDatagram)); // cut like a read
        std::memcpy(buf, data + at, size_t(len));
        at += n;
        now += 1310;
        const TNetRtp::Delivery d = TNetRtp::receive(st, peer, buf, len, now);
        if (d.stream >= 0) {
            check(d.stream < 5 && d.length >= 0 && d.payload == buf + TNetRtp::HeadBytes);
            check(d.length + TNetRtp::HeadBytes == len);
            if (d.stream == 0)
                check(d.length <= TNetRtp::MaxAudioPayload);
            else
                check(d.pt == 96 + d.stream);
            // The engine's own delivery into the stream's ring, and what a
            // consumer then takes out of it.
            TNetRtp::deliver(d, &rec, rx);
            quint16 got = 0;
            if (rx[d.stream]->Get(out, &got, sizeof out)) {
                const int head = d.stream == 0 ? TAudPktHead : 0;
                check(got == head + d.length);
                check(std::memcmp(out + head, d.payload, size_t(d.length)) == 0);
            }
        }
    }
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    quint8 sr[TNetRtp::SrBytes];
    quint8 head[TNetRtp::HeadBytes];
    for (TNetStream& s : st) {
        TNetRtp::senderReport(s, sr, t, now);
        check(sr[0] == 0x81 && sr[1] == 200 && (sr[33] & 0x80) == 0);
        TNetRtp::writeHeader(s, head, 96, now);
    }
    return 0;
}
