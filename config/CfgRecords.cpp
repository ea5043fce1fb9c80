#include "config/TermFile.h"
#include <cstring>

void devFileClear(DevFile* f)
{
    std::memset(f, 0, sizeof(DevFile));
    f->kind = CfgKindNone;
}

quint16 devFileBoardSerial(const DevFile* f)
{
    const auto* p = reinterpret_cast<const quint8*>(f) + DevBoardSerialOffset;
    return quint16(p[0] | (p[1] << 8));
}

void termFileClear(TermFile* f)
{
    std::memset(f, 0, sizeof(TermFile));
    f->kind = CfgKindNone;
}
