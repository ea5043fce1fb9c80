#pragma once
#include <QtGlobal>

#pragma pack(push, 1)
// Settings of one terminal IP channel (116 bytes); the network engine's issue lays out its fields.
struct TTermNetCfg {
    quint8 raw[116];
};
#pragma pack(pop)
static_assert(sizeof(TTermNetCfg) == 116, "TTermNetCfg is 116 bytes");
