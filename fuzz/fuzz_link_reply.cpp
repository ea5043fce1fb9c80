// Feeds arbitrary controller replies through the link's reply handling.
// Input: byte 0 picks the reply kind, byte 1 the port, channel or mask, the
// rest is what the bulk read returned (header as on the wire).
#include "link/Pkt.h"
#include "config/TDevRecords.h"
#include "link/TDevReply.h"
#include "config/TCrc16.h"
#include <QTime>
#include <cstdint>
#include <cstring>

static void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Values 6 and 7 both reach the trace check in the default branch.
    const int kind = data[0] % 8;
    const quint8 arg = data[1];
    const int got = int(std::min(size - 2, size_t(PktBufferSize)));
    static Pkt pkt;
    static quint8 mon[MonBufferSize];
    static quint8 rec[2048];
    DevIdentRec id;
    std::memset(&id, 0x5A, sizeof id);
    std::memset(&pkt, 0xEE, sizeof pkt); // stale bytes must never reach a record
    std::memcpy(&pkt, data + 2, size_t(got));
    swapBytes16(&pkt, &pkt, PktHeaderSize);
    // Negative when the input is shorter than a header; the reply functions get it unclamped.
    const int received = got - PktHeaderSize;

    switch (kind) {
    case 0: {
        const int n = DevReply::xferSize(pkt, got);
        check(n >= 0 && n <= PktBufferSize);
        break;
    }
    case 1: {
        const int n = DevReply::portRecord(pkt, received, arg & 1, id, rec);
        check(n == 0 || n == int(sizeof(TDevRepPort)));
        // The payload starts at byte 28, after the identity, and what the reply did not fill must
        // be zero: with 100 bytes received, bytes 128 to 543.
        if (n)
            for (int i = 28 + std::max(0, received); i < n; ++i)
                check(rec[i] == 0);
        break;
    }
    case 2: {
        const int n = DevReply::netRecord(pkt, received, id, rec);
        // A record is its 4-byte head plus at least one byte, never more than arrived.
        check(n == 0 || (n > 4 && n <= 4 + std::min(received, RepNetMax)));
        break;
    }
    case 3: {
        // Bits 0 to 2 of arg give the channel, bit 3 picks jitter-buffer (9) or channel statistics
        // (4).
        const int n = DevReply::netChRecord(pkt, received, arg & 7, (arg & 8) ? 9 : 4, rec);
        check(n == 0 || (n > 2 && n <= 2 + std::min(received, RepNetChMax)));
        break;
    }
    case 4: {
        quint8 part[16];
        DevReply::copyWords(part, int(sizeof part), pkt.Data, DevReply::dataLen(pkt.RdS, received));
        break;
    }
    case 5: {
        // A monitor transfer has its own limit and is copied from the raw input, without the
        // header swap made for packets.
        const int len = int(std::min(size - 2, size_t(MonBufferSize)));
        std::memcpy(mon, data + 2, size_t(len));
        int ch = -1;
        const int n = DevReply::monitorRecord(mon, len, arg & 0x0F, &ch);
        check(n == 0 || (n == len - 4 && ch >= 0 && ch <= 3));
        break;
    }
    default: {
        // The record is built over the packet itself, so it may not outgrow the bytes received.
        // The fixed time keeps a run repeatable.
        const int n = DevReply::traceRecord(&pkt, got, quint16(arg | arg << 8), QTime(12, 0, 0, 1));
        check(n == 0 || (n >= PktHeaderSize + 2 && n <= got && n <= PktBufferSize));
        break;
    }
    }
    return 0;
}
