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

// Identifiers the main window refers to by name.
constexpr int TskRead = make(SideTsk, 1, 0);   // 0x2000100
constexpr int TskDsp = make(SideTsk, 2, 0);    // 0x2000200
constexpr int TskMcu = make(SideTsk, 3, 0);    // 0x2000300
constexpr int About = make(SideTsk, 33, 0);    // 0x2002100
constexpr int DevWrite = make(SideDev, 4, 0);  // 0x0400
constexpr int DevBoard = make(SideDev, 5, 0);  // 0x0500

static_assert(TskRead == 0x2000100 && TskDsp == 0x2000200 && TskMcu == 0x2000300, "task ids");
static_assert(About == 0x2002100 && DevWrite == 0x0400 && DevBoard == 0x0500, "fixed ids");

} // namespace WinId
