#pragma once
// Window identifier: side << 24 | type << 8 | index.
//   side  0 the controller's windows (the configuration write and board tasks included),
//         1 the terminal's windows, 2 the read and software tasks and the about box;
//   type  the kind of window, read as 16 bits;
//   index the radio port, IP channel or monitor channel, 0 when there is only one.
#include <QtGlobal>

namespace WinId {

enum Side : int { SideDev = 0, SideTerm = 1, SideTsk = 2 };

constexpr int make(int side, int type, int index)
{
    return int((quint32(side & 0xFF) << 24) | (quint32(type & 0xFFFF) << 8) | quint32(index & 0xFF));
}
constexpr int side(int id) { return int((quint32(id) >> 24) & 0xFF); }
constexpr int type(int id) { return int((quint32(id) >> 8) & 0xFFFF); }
constexpr int index(int id) { return int(quint32(id) & 0xFF); }

// Window types of the controller side (0).
enum Dev : int {
    DevWriteType = 4,   // configuration write task
    DevBoardType = 5,   // board-identity task
    DevArp = 6,
    DevNetCh = 7,       // index: IP channel
    DevMux = 8,
    DevMac = 9,
    DevPhy = 10,
    DevCodec = 11,
    DevRadio = 12,      // index: radio port
    DevCodecInp = 13,   // index: radio port
    DevCodecOutL = 15,  // index: radio port
    DevCodecOutH = 16,  // index: radio port
    DevEncoder = 19,    // index: radio port
    DevEncoderBack = 20,
    DevDecoder = 21,    // index: IP channel
    DevRecorder = 22,
    DevRepGeneral = 23,
    DevRepPort = 24,    // index: radio port
    DevRepNet = 25,
    DevRepNetCh = 26,   // index: IP channel
    DevScope = 27,      // index: monitor channel
    DevTrace = 30,
    DevInfo = 33,
};

// Window types of the terminal side (1); index: IP channel where there are eight.
enum Term : int {
    TermNetCfg = 7,
    TermAudInp = 13,
    TermAudOut = 14,
    TermReport = 25,
    TermScopeInp = 28,
    TermScopeOut = 29,
    TermTraceNet = 31,
    TermTraceRad = 32,
};

// Window types of side 2: the read and software tasks and the about box.
enum Tsk : int { TskReadType = 1, TskDspType = 2, TskMcuType = 3, TskAboutType = 33 };

// Identifiers the main window refers to by name.
constexpr int TskRead = make(SideTsk, TskReadType, 0);   // 0x2000100
constexpr int TskDsp = make(SideTsk, TskDspType, 0);     // 0x2000200
constexpr int TskMcu = make(SideTsk, TskMcuType, 0);     // 0x2000300
constexpr int About = make(SideTsk, TskAboutType, 0);    // 0x2002100
constexpr int DevWrite = make(SideDev, DevWriteType, 0); // 0x0400
constexpr int DevBoard = make(SideDev, DevBoardType, 0); // 0x0500

static_assert(TskRead == 0x2000100 && TskDsp == 0x2000200 && TskMcu == 0x2000300, "task ids");
static_assert(About == 0x2002100 && DevWrite == 0x0400 && DevBoard == 0x0500, "fixed ids");

} // namespace WinId
