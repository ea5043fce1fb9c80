#pragma once
// The controller's network and hardware blocks.
// Packed, little-endian, as they stand in DevFile and in *.mcd files.
#include <QtGlobal>

#pragma pack(push, 1)
// One controller IP channel: 83 little-endian 16-bit words (166 bytes).
struct NetChCfg {
    quint8 bytes[166];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// The ARP settings (2 bytes).
struct ArpCfg {
    quint8 bytes[2];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// The Ethernet MAC settings (24 bytes).
struct MacCfg {
    quint8 bytes[24];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// The Ethernet PHY settings (64 bytes).
struct PhyCfg {
    quint8 bytes[64];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// The board identity; u16 serial number at offset 6 (212 bytes).
struct BoardCfg {
    quint8 bytes[212];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};
#pragma pack(pop)

static_assert(sizeof(NetChCfg) == 166, "NetChCfg is 166 bytes");
static_assert(sizeof(ArpCfg) == 2, "ArpCfg is 2 bytes");
static_assert(sizeof(MacCfg) == 24, "MacCfg is 24 bytes");
static_assert(sizeof(PhyCfg) == 64, "PhyCfg is 64 bytes");
static_assert(sizeof(BoardCfg) == 212, "BoardCfg is 212 bytes");
