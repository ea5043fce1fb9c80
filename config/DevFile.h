#pragma once
// The controller configuration record (*.mcd), 3040 bytes, little-endian.
#include "config/DevAudioCfg.h"
#include "config/DevIdent.h"
#include "config/DevNetCfg.h"
#include <QtGlobal>
#include <cstddef>

enum CfgKind : qint32 { CfgKindDev = 0, CfgKindTerm = 1, CfgKindNone = 2 };

#pragma pack(push, 1)
struct DevFile {
    quint16 crc;              // TCrc16 over bytes 2..3039
    quint16 res0;
    qint32 kind;              // CfgKind
    quint32 res1;
    DevIdentRec ident;
    quint8 imageCrc[2];       // image CRC as the controller stored it, big-endian
    RadioPortCfg radioPort[2];
    CodecInitCfg codecInit;
    CodecInpCfg codecInp[2];
    CodecOutCfg codecOutLine[2];
    CodecOutCfg codecOutHp[2];
    RecoderAudCfg recoderAud[2];
    RecoderCtrlCfg recoderCtrl;
    EncoderCfg encoderFwd[2];
    EncoderCfg encoderBack[2];
    DecoderCfg decoder[8];    // IP channels 0..7
    NetChCfg netCh[8];        // IP channels 0..7
    ArpCfg arp;
    MacCfg mac;
    PhyCfg phy;
    BoardCfg board;
    quint16 res2;
};
#pragma pack(pop)

constexpr int DevFileSize = 3040;
constexpr int DevImageOffset = 42;   // body written to flash as the configuration image
constexpr int DevImageSize = 2784;
constexpr int DevBoardSerialOffset = 2832;

static_assert(sizeof(DevFile) == DevFileSize, "DevFile is 3040 bytes");
static_assert(offsetof(DevFile, kind) == 4, "kind");
static_assert(offsetof(DevFile, ident) == 12, "ident");
static_assert(offsetof(DevFile, imageCrc) == 40, "image crc");
static_assert(offsetof(DevFile, radioPort) == 42, "radio ports");
static_assert(offsetof(DevFile, codecInit) == 1178, "codec init");
static_assert(offsetof(DevFile, codecInp) == 1218, "codec inputs");
static_assert(offsetof(DevFile, codecOutLine) == 1254, "codec line outputs");
static_assert(offsetof(DevFile, codecOutHp) == 1274, "codec hp outputs");
static_assert(offsetof(DevFile, recoderAud) == 1294, "recorder audio");
static_assert(offsetof(DevFile, recoderCtrl) == 1314, "recorder control");
static_assert(offsetof(DevFile, encoderFwd) == 1320, "encoders fwd");
static_assert(offsetof(DevFile, encoderBack) == 1340, "encoders back");
static_assert(offsetof(DevFile, decoder) == 1360, "decoders");
static_assert(offsetof(DevFile, netCh) == 1408, "ip channels");
static_assert(offsetof(DevFile, arp) == 2736, "arp");
static_assert(offsetof(DevFile, mac) == 2738, "mac");
static_assert(offsetof(DevFile, phy) == 2762, "phy");
static_assert(offsetof(DevFile, board) == 2826, "board");
static_assert(offsetof(DevFile, res2) == 3038, "tail");
static_assert(DevImageOffset + DevImageSize == offsetof(DevFile, board), "image body ends at the board block");

// Zeroes the record and marks it empty (kind 2).
void devFileClear(DevFile* f);
quint16 devFileBoardSerial(const DevFile* f);
// The board block is as a flash erase leaves it (every byte 0xFF): a board
// write cut after its erase. It holds no identity and must be written again.
bool devFileBoardErased(const DevFile* f);
