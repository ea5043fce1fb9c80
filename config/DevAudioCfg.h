#pragma once
// The controller's audio and radio-port blocks.
// Packed, little-endian, as they stand in DevFile and in *.mcd files.
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 1)
// The codec chip's start-up register writes (40 bytes): twenty codec register words,
// register number << 8 | value (the value byte first in the record).
struct CodecInitCfg {
    quint16 reg[20];
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};
#pragma pack(pop)
static_assert(sizeof(CodecInitCfg) == 40, "CodecInitCfg is 40 bytes");
static_assert(offsetof(CodecInitCfg, reg) == 0, "codec init registers");
constexpr int CodecInitWords = 20;

// The block of one radio port, 568 bytes: an 8-byte head common to every interface
// mode and a mode block laid out by the pages of the mode in the low byte of the
// mode word. The mode layouts overlap; what the current mode does not write keeps
// whatever an earlier mode left there.
// Low byte of the port mode word: the interface mode.
enum RadIfMode : quint8 {
    RadIfAudio = 0,  // audio transit
    RadIfIo = 1,     // radio on I/O lines
    RadIfGm = 2,     // MOTOROLA GM
    RadIfDm = 3,     // MOTOROLA DM
    RadIfRep = 4,    // repeater
    RadIfOff = 5,    // port off
};

// High byte of the port mode word: the connected device.
enum RadDevType : quint8 {
    RadDevNone = 0,
    RadDevCm = 1,
    RadDevGm = 2,
    RadDevDm1000 = 3,
    RadDevDm2600 = 4,
    RadDevDm4000 = 5,
};

// The port mode word: RadDevType << 8 | RadIfMode.
typedef quint16 RadMode;
constexpr RadMode radMode(quint8 devType, quint8 ifMode) { return RadMode(devType << 8 | ifMode); }
constexpr quint8 radIfMode(RadMode m) { return quint8(m & 0xFF); }
constexpr quint8 radDevType(RadMode m) { return quint8(m >> 8); }

#pragma pack(push, 1)
// Audio transit (+8..+51).
struct RadAudBlock {
    quint16 model[6];   // "M50RNF9AA2AN", two characters a word, the first in the high byte
    quint16 name[16];   // UTF-16, at most 15 characters, zero-filled
};

// Radio on I/O lines (+8..+517).
struct RadSmBlock {
    quint16 model[6];        // "M50RNF9AA2AN"
    quint8 contact[8][2];    // ConFunc, ConLevel per contact row
    quint16 supply;          // volts * 4096
    quint16 chName[16][15];  // UTF-16, at most 14 characters each
};

// MOTOROLA GM (+8..+29).
struct RadGmBlock {
    quint16 rxLevel;   // 0..255
    quint16 model[6];  // twelve characters, the first of each pair in the high byte
    quint16 desc[4];   // descriptor derived from the model number
};

// MOTOROLA DM (+8..+85).
struct RadDmBlock {
    quint16 ctrl;        // bit 0 PTT through USB, bit 1 CSQ through USB
    quint16 zero0[6];
    quint16 fix1500;
    quint16 fix127;
    quint16 zero1[4];
    quint16 dhcpClient;
    quint16 ars1, tms1, loc1, tel1;   // service ports, first copy
    quint16 dhcpServer;
    quint16 ars2, tms2, loc2, tel2;   // the same ports, second copy
    quint16 zero2[4];
    quint16 xcmpClient;
    quint16 xcmpServer;
    quint16 tcpZero;
    quint16 kaInterval;   // s
    quint16 kaTimer;      // s
    quint16 kaCount;
    quint16 rtxTimeout;   // 31.25 ms units
    quint16 rtxCount;
    quint16 connTimer;    // s
    quint16 ackTimeout;   // 31.25 ms units
    quint16 closeTimeout; // 31.25 ms units
    quint16 tcpFlags;     // bit 1 adaptive retransmission timer
};

// Repeater (+8..+73).
struct RadRepBlock {
    quint16 model[6];      // "M50RNF9AA2AN"
    quint16 name[16];      // UTF-16, at most 15 characters
    quint16 flags;         // bit 0 transit, bit 1 simplex
    quint8 contact[8][2];  // ConFunc, ConLevel per contact row
    quint16 supply;        // volts * 4096
    quint16 pttOff;        // s, 0..3600
};

struct RadioPortCfg {
    quint16 mode;       // RadMode
    quint16 flags;      // bit 0 power from the device, 1 power for it, 2 IP-channel sync, 3-4 output level
    quint16 syncTimer;  // 31.25 ms units
    quint16 micMask;    // bit n: microphone audio to IP channel n
    union {
        quint8 raw[560];
        RadAudBlock aud;
        RadSmBlock sm;
        RadGmBlock gm;
        RadDmBlock dm;
        RadRepBlock rep;
    };
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};
#pragma pack(pop)

constexpr int RadioPortCfgSize = 568;
static_assert(sizeof(RadioPortCfg) == RadioPortCfgSize, "RadioPortCfg is 568 bytes");
static_assert(offsetof(RadioPortCfg, mode) == 0 && offsetof(RadioPortCfg, flags) == 2, "head");
static_assert(offsetof(RadioPortCfg, syncTimer) == 4 && offsetof(RadioPortCfg, micMask) == 6, "head");
static_assert(offsetof(RadioPortCfg, raw) == 8, "mode block");

static_assert(offsetof(RadioPortCfg, aud.model) == 8 && offsetof(RadioPortCfg, aud.name) == 20, "audio");
static_assert(sizeof(RadAudBlock) == 44, "audio block ends at +51");

static_assert(offsetof(RadioPortCfg, sm.model) == 8 && offsetof(RadioPortCfg, sm.contact) == 20, "io lines");
static_assert(offsetof(RadioPortCfg, sm.supply) == 36 && offsetof(RadioPortCfg, sm.chName) == 38, "io lines");
static_assert(sizeof(RadSmBlock) == 510, "io-line block ends at +517");

static_assert(offsetof(RadioPortCfg, gm.rxLevel) == 8 && offsetof(RadioPortCfg, gm.model) == 10, "gm");
static_assert(offsetof(RadioPortCfg, gm.desc) == 22 && sizeof(RadGmBlock) == 22, "gm block ends at +29");

static_assert(offsetof(RadioPortCfg, dm.ctrl) == 8 && offsetof(RadioPortCfg, dm.zero0) == 10, "dm");
static_assert(offsetof(RadioPortCfg, dm.fix1500) == 22 && offsetof(RadioPortCfg, dm.fix127) == 24, "dm");
static_assert(offsetof(RadioPortCfg, dm.zero1) == 26 && offsetof(RadioPortCfg, dm.dhcpClient) == 34, "dm");
static_assert(offsetof(RadioPortCfg, dm.ars1) == 36 && offsetof(RadioPortCfg, dm.tms1) == 38, "dm");
static_assert(offsetof(RadioPortCfg, dm.loc1) == 40 && offsetof(RadioPortCfg, dm.tel1) == 42, "dm");
static_assert(offsetof(RadioPortCfg, dm.dhcpServer) == 44 && offsetof(RadioPortCfg, dm.ars2) == 46, "dm");
static_assert(offsetof(RadioPortCfg, dm.tms2) == 48 && offsetof(RadioPortCfg, dm.loc2) == 50, "dm");
static_assert(offsetof(RadioPortCfg, dm.tel2) == 52 && offsetof(RadioPortCfg, dm.zero2) == 54, "dm");
static_assert(offsetof(RadioPortCfg, dm.xcmpClient) == 62 && offsetof(RadioPortCfg, dm.xcmpServer) == 64, "dm");
static_assert(offsetof(RadioPortCfg, dm.tcpZero) == 66 && offsetof(RadioPortCfg, dm.kaInterval) == 68, "dm tcp");
static_assert(offsetof(RadioPortCfg, dm.kaTimer) == 70 && offsetof(RadioPortCfg, dm.kaCount) == 72, "dm tcp");
static_assert(offsetof(RadioPortCfg, dm.rtxTimeout) == 74 && offsetof(RadioPortCfg, dm.rtxCount) == 76, "dm tcp");
static_assert(offsetof(RadioPortCfg, dm.connTimer) == 78 && offsetof(RadioPortCfg, dm.ackTimeout) == 80, "dm tcp");
static_assert(offsetof(RadioPortCfg, dm.closeTimeout) == 82 && offsetof(RadioPortCfg, dm.tcpFlags) == 84, "dm tcp");
static_assert(sizeof(RadDmBlock) == 78, "dm block ends at +85");

static_assert(offsetof(RadioPortCfg, rep.model) == 8 && offsetof(RadioPortCfg, rep.name) == 20, "repeater");
static_assert(offsetof(RadioPortCfg, rep.flags) == 52 && offsetof(RadioPortCfg, rep.contact) == 54, "repeater");
static_assert(offsetof(RadioPortCfg, rep.supply) == 70 && offsetof(RadioPortCfg, rep.pttOff) == 72, "repeater");
static_assert(sizeof(RadRepBlock) == 66, "repeater block ends at +73");

// One codec register word: register number << 8 | value. In the record the value
// byte lies at the even offset and the register byte after it.
typedef quint16 CodecReg;
constexpr CodecReg codecReg(quint8 reg, quint8 value) { return CodecReg(reg << 8 | value); }
constexpr quint8 codecRegNum(CodecReg w) { return quint8(w >> 8); }
constexpr quint8 codecRegValue(CodecReg w) { return quint8(w & 0xFF); }

#pragma pack(push, 1)
// Codec input channel of one radio port: nine register words.
struct CodecInpCfg {
    CodecReg w[9];
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};

// One codec output (line or high-power) of a radio port: four sources and the amplifier.
struct CodecOutCfg {
    CodecReg w[5];
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};

// One of the two recorder audio blocks: five register words.
struct RecoderAudCfg {
    CodecReg w[5];
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};

// Recorder control lines: bit 0 microphone by PTT, 1 microphone by indicator,
// 2 receiver by CSQ, 3 receiver by indicator; one word per radio.
struct RecoderCtrlCfg {
    quint16 flags[2];
    quint16 third;  // kept as found
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};

// Network audio encoder of one port and direction.
struct EncoderCfg {
    quint8 flags;     // bit 0 keyed by CSQ/PTT, bits 1-2 voice activity, bit 3 noise suppressor
    quint8 res;
    quint16 rate;     // VocRate code
    quint16 frames;   // 20 ms frames per packet
    quint16 vadGain;  // gain << 7
    quint16 ancGain;  // gain << 7
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};

// Jitter buffer of the decoder of one IP channel.
struct DecoderCfg {
    quint8 flags;     // bit 0 adaptive
    quint8 res;
    quint16 length;   // 20 ms units, 1..9
    quint16 res2;     // kept on save, 0 after a reset
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};
#pragma pack(pop)

static_assert(sizeof(CodecInpCfg) == 18, "CodecInpCfg");
static_assert(sizeof(CodecOutCfg) == 10, "CodecOutCfg");
static_assert(sizeof(RecoderAudCfg) == 10, "RecoderAudCfg");
static_assert(sizeof(RecoderCtrlCfg) == 6 && offsetof(RecoderCtrlCfg, third) == 4, "RecoderCtrlCfg");
static_assert(sizeof(EncoderCfg) == 10, "EncoderCfg");
static_assert(offsetof(EncoderCfg, rate) == 2 && offsetof(EncoderCfg, frames) == 4, "EncoderCfg");
static_assert(offsetof(EncoderCfg, vadGain) == 6 && offsetof(EncoderCfg, ancGain) == 8, "EncoderCfg");
static_assert(sizeof(DecoderCfg) == 6, "DecoderCfg");
static_assert(offsetof(DecoderCfg, length) == 2 && offsetof(DecoderCfg, res2) == 4, "DecoderCfg");
