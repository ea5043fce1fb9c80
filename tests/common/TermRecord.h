#pragma once
// Terminal records as the program writes them, for the tests and benchmarks that start
// the program on a "Terminal.tcd" of their own.
#include "config/TCrc16.h"
#include "config/TermFile.h"
#include <QByteArray>
#include <cstring>

namespace termrec {

// The head of a terminal file, every output on the engine's buffer setting and no
// device named, the microphone coded mu-law in 20-ms packets.
inline TermFile blank()
{
    TermFile t;
    std::memset(&t, 0, sizeof t);
    t.kind = CfgKindTerm;
    t.mark0 = 16;
    t.mark1 = 1;
    for (int c = 0; c < 8; ++c)
        t.audOut[c].buffer = 3;
    t.audInp.coding = 12;
    t.audInp.packet = 1;
    return t;
}

// The record's bytes, its check sum in place.
inline QByteArray sealed(TermFile t)
{
    char* b = reinterpret_cast<char*>(&t);
    const quint16 sum = TCrc16().Calc(b + 2, TermFileSize - 2);
    b[0] = char(sum & 0xFF);
    b[1] = char(sum >> 8);
    return QByteArray(b, TermFileSize);
}

} // namespace termrec
