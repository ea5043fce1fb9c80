#pragma once
#include <QtGlobal>

#pragma pack(push, 1)
// Audio output settings of one channel (136 bytes).
struct TAudOutCfg {
    quint8 raw[136];
};
// Audio input settings (146 bytes).
struct TAudInpCfg {
    quint8 raw[146];
};
#pragma pack(pop)
static_assert(sizeof(TAudOutCfg) == 136, "TAudOutCfg is 136 bytes");
static_assert(sizeof(TAudInpCfg) == 146, "TAudInpCfg is 146 bytes");
