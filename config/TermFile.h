#pragma once
// The terminal configuration record (*.tcd), 2180 bytes, little-endian.
#include "config/DevFile.h"
#include "config/TAudCfg.h"
#include "config/TTermNetCfg.h"

#pragma pack(push, 1)
struct TermFile {
    quint16 crc;         // TCrc16 over bytes 2..2179
    quint16 res0;
    qint32 kind;         // CfgKind
    quint32 res1;
    quint8 mark0;        // 16 in a record the program created; ignored on load
    quint8 mark1;        // 1 in a record the program created; ignored on load
    quint16 res2;
    TTermNetCfg net[8];
    TAudOutCfg audOut[8];
    TAudInpCfg audInp;
    quint16 res3;
};
#pragma pack(pop)

constexpr int TermFileSize = 2180;
static_assert(sizeof(TermFile) == TermFileSize, "TermFile is 2180 bytes");
static_assert(offsetof(TermFile, kind) == 4, "kind");
static_assert(offsetof(TermFile, mark0) == 12, "marks");
static_assert(offsetof(TermFile, net) == 16, "net blocks");
static_assert(offsetof(TermFile, audOut) == 944, "audio output blocks");
static_assert(offsetof(TermFile, audInp) == 2032, "audio input block");
static_assert(offsetof(TermFile, res3) == 2178, "tail");

void termFileClear(TermFile* f);
