/*
 * Resets controller and terminal records to empty and inspects the controller's board block.
 */
#include "config/TermFile.h"
#include <algorithm>
#include <cstring>

void devFileClear(DevFile* f)
{
    std::memset(f, 0, sizeof(DevFile));
    // Zero means CfgKindDev, so this must follow the wipe.
    f->kind = CfgKindNone;
}

quint16 devFileBoardSerial(const DevFile* f)
{
    const auto* p = reinterpret_cast<const quint8*>(f) + DevBoardSerialOffset;
    // Low byte first: 0x34, 0x12 gives 0x1234.
    return quint16(p[0] | (p[1] << 8));
}

bool devFileBoardErased(const DevFile* f)
{
    const auto* p = reinterpret_cast<const quint8*>(&f->board);
    return std::all_of(p, p + sizeof f->board, [](quint8 b) { return b == 0xFF; });
}

void termFileClear(TermFile* f)
{
    std::memset(f, 0, sizeof(TermFile));
    f->kind = CfgKindNone;
}
