#pragma once
// Chunk rules of the SPI flash pass-through. One exchange carries the
// instruction (opcode and 3 address bytes) and the data in a packet whose
// reply must fit the transfer size, so a chunk holds at most the transfer
// size less 10 bytes, and never more than one 256-byte page.
//
// Read chunks are cut to an odd length (255, not 256). Program chunks stay
// inside their page (the flash wraps a page program at the page's end) and
// are cut to an odd length too unless they fill a whole page.
#include <QtGlobal>
#include <algorithm>

namespace FlashChunk {

constexpr quint32 FlashSize = 0x80000;  // 512 KB
constexpr quint32 FlashLast = FlashSize - 1;
constexpr quint32 BlockSize = 0x10000;  // erase unit
constexpr quint32 PageSize = 256;       // program unit
constexpr int MinXferSize = 11;         // below this a chunk has no room for data

// Largest chunk for a transfer size; 0 when the transfer size leaves no room.
inline quint32 largest(int xferSize)
{
    if (xferSize < MinXferSize)
        return 0;
    return xferSize <= 265 ? quint32(xferSize - 10) : PageSize;
}

// Next read chunk with `left` bytes to go (left > 0, big > 0).
inline quint32 readChunk(quint32 big, quint32 left)
{
    quint32 n = std::min(big, left);
    if (n % 2 == 0)
        --n;
    return n;
}

// Next program chunk at `address` with `left` bytes to go (left > 0, big > 0).
inline quint32 programChunk(quint32 big, quint32 address, quint32 left)
{
    quint32 n = std::min(big, PageSize - (address & (PageSize - 1)));
    n = std::min(n, left);
    if (n <= 255 && n % 2 == 0)
        --n;
    return n;
}

} // namespace FlashChunk
