// Feeds arbitrary relayed boot-loader answers through the loader's rules.
// Input: byte 0 picks the check, byte 1 is the frame's first byte or the
// block length, byte 2 bit 0 makes the exchange a transfer failure; the
// rest is what the bulk read returned (header as on the wire).
#include "config/TCrc16.h"
#include "link/Pkt.h"
#include "link/TMcuBoot.h"
#include <cstdint>
#include <cstring>

static void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int kind = data[0] % 4;
    const quint8 arg = data[1];
    const int len = int(std::min(size - 3, size_t(PktBufferSize)));
    const int got = (data[2] & 1) ? -int(arg) - 1 : len;
    static Pkt pkt;
    std::memset(&pkt, 0xEE, sizeof pkt); // the request's stale bytes
    std::memcpy(&pkt, data + 3, size_t(len));
    if (len >= PktHeaderSize)
        swapBytes16(&pkt, &pkt, PktHeaderSize);
    const int n = McuBoot::received(pkt, got);
    check(n >= 0 && n <= PktDataMax && (got < PktHeaderSize || n <= got - PktHeaderSize));

    switch (kind) {
    case 0: {
        const QString s = McuBoot::judge(pkt, got, arg & 1, arg);
        // Acknowledged only by an ACK byte that really arrived.
        check(!s.isEmpty() || (n >= 1 && pkt.Data[0] == McuBoot::Ack));
        break;
    }
    case 1:
        check(McuBoot::getDump(pkt, got).count("; ") <= std::max(0, n - 2));
        break;
    case 2:
        check(McuBoot::headDump(pkt, got).count("; ") <= n);
        break;
    default: {
        static quint8 image[256];
        std::memset(image, 0xEE, sizeof image);
        const int c = arg;
        if (McuBoot::sameBlock(pkt, got, image, c))
            check(n >= c + 1);
        break;
    }
    }
    return 0;
}
