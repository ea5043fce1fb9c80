/*
 * Works out block sizes, sector bounds and checksums for frames relayed to the boot loader, and
 * interprets the answers. The functions share no state. Those that look into an answer's data
 * first bound it with received, so a truncated reply is not read past what arrived.
 */
#include "TMcuBoot.h"
#include "link/TDevReply.h"
#include <algorithm>
#include <cstring>

namespace McuBoot {

namespace {
// First addresses of the sectors of the 1 MB flash (16, 16, 16, 16, 64 KB,
// then seven of 128 KB).
constexpr quint32 SectorStart[Sectors + 1] = {
    0x08000000, 0x08004000, 0x08008000, 0x0800C000, 0x08010000, 0x08020000, 0x08040000,
    0x08060000, 0x08080000, 0x080A0000, 0x080C0000, 0x080E0000, 0x08100000};

QString hex(unsigned v) { return QString::number(v, 16).toUpper(); }
} // namespace

int relaySize(int xferSize)
{
    return xferSize >= 6 && xferSize <= 137 ? xferSize - 10 : 128;
}

bool relayFits(int xferSize)
{
    // Sizes 6 to 10 make r -4 to 0, which the first test rejects; below 6 the fallback of 128
    // fails the second. 137 gives 127 and 138 gives 128, both exact fits.
    const int r = relaySize(xferSize);
    return r > 0 && r + 10 <= xferSize;
}

int sectorStarting(quint32 a)
{
    for (int s = 0; s < Sectors; ++s)
        if (SectorStart[s] == a)
            return s;
    return -1;
}

quint32 sectorLast(int sector)
{
    if (sector < 0 || sector >= Sectors)
        return 0;
    return SectorStart[sector + 1] - 1;
}

quint32 blockSize(quint32 left, quint32 r, quint32 e, quint32 a)
{
    // Since e is the last address and not the one after it, a sector's final word goes out alone:
    // from 0x08003F80 with e 0x08003FFF, 127 rounds to 124, then the remaining 3 rounds to 0 and
    // becomes 4. A tail of 1 to 3 image bytes also yields 4, more than left.
    const quint32 b = std::min({left, r, quint32(e - a)}) & ~3u;
    return b ? b : 4;
}

quint8 checksum(const quint8* d, int n)
{
    quint8 x = n == 1 ? 0xFF : 0x00;
    for (int i = 0; i < n; ++i)
        x ^= d[i];
    return x;
}

int received(const Pkt& answer, int got)
{
    if (got < PktHeaderSize)
        return 0;
    return DevReply::dataLen(answer.RdS, got - PktHeaderSize);
}

QString judge(const Pkt& answer, int got, bool isPkt, quint8 sent)
{
    const QString err = QString::fromUtf8("Ошибка") + (isPkt ? " Boot Pkt" : " Boot Cmd");
    // A negative code as the 32-bit word it is (-110: FFFFFF92).
    if (got < 0)
        return err + " Res=>0x" + hex(quint32(got));
    // A read shorter than a header leaves the request's own header in place:
    // no answer came.
    if (got < PktHeaderSize)
        return err + " RdN=0";
    if (answer.RdS == 0 || answer.RdS == 0xFFFF)
        return err + " RdN=" + QString::number(answer.RdS);
    if (received(answer, got) < 1)
        return err + " RdN=0"; // announced, but the byte never arrived
    if (answer.Data[0] == Ack)
        return QString();
    return err + "[0x" + hex(sent) + "]=>0x" + hex(answer.Data[0]);
}

QString dump(const quint8* d, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += "0x" + hex(d[i]) + "; ";
    return s;
}

QString getDump(const Pkt& answer, int got)
{
    const int n = received(answer, got);
    if (n < 2)
        return QString();
    const int count = std::min(int(answer.Data[1]) + 1, n - 2);
    return dump(answer.Data + 2, count);
}

QString headDump(const Pkt& answer, int got)
{
    if (answer.RdS <= 2 || got < PktHeaderSize)
        return QString();
    return dump(answer.Data, std::min(int(answer.RdS) - 2, received(answer, got)));
}

bool sameBlock(const Pkt& answer, int got, const quint8* image, int c)
{
    // The extra byte is the ACK ahead of the block. A negative c has to be refused here, because
    // size_t would turn it into a huge length.
    if (c < 0 || received(answer, got) < c + 1)
        return false;
    return std::memcmp(answer.Data + 1, image, size_t(c)) == 0;
}

} // namespace McuBoot
