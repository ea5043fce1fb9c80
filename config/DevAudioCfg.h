#pragma once
// The controller's audio and radio-port blocks.
// Packed, little-endian, as they stand in DevFile and in *.mcd files.
#include <QtGlobal>

#pragma pack(push, 1)
// One radio port: mode word first, then the port's settings (568 bytes).
struct RadioPortCfg {
    quint8 bytes[568];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// The codec chip's start-up register words (40 bytes).
struct CodecInitCfg {
    quint8 bytes[40];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// One codec input (18 bytes).
struct CodecInpCfg {
    quint8 bytes[18];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// One codec output, line or high-power (10 bytes).
struct CodecOutCfg {
    quint8 bytes[10];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// The recorder's audio of one port (10 bytes).
struct RecoderAudCfg {
    quint8 bytes[10];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// The recorder's control (6 bytes).
struct RecoderCtrlCfg {
    quint8 bytes[6];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// One network audio encoder, forward or back direction (10 bytes).
struct EncoderCfg {
    quint8 bytes[10];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};

// The network audio decoder of one IP channel (6 bytes).
struct DecoderCfg {
    quint8 bytes[6];
    operator quint8*() { return bytes; }
    operator const quint8*() const { return bytes; }
};
#pragma pack(pop)

static_assert(sizeof(RadioPortCfg) == 568, "RadioPortCfg is 568 bytes");
static_assert(sizeof(CodecInitCfg) == 40, "CodecInitCfg is 40 bytes");
static_assert(sizeof(CodecInpCfg) == 18, "CodecInpCfg is 18 bytes");
static_assert(sizeof(CodecOutCfg) == 10, "CodecOutCfg is 10 bytes");
static_assert(sizeof(RecoderAudCfg) == 10, "RecoderAudCfg is 10 bytes");
static_assert(sizeof(RecoderCtrlCfg) == 6, "RecoderCtrlCfg is 6 bytes");
static_assert(sizeof(EncoderCfg) == 10, "EncoderCfg is 10 bytes");
static_assert(sizeof(DecoderCfg) == 6, "DecoderCfg is 6 bytes");
