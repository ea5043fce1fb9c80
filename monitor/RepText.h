#pragma once
// What the statistics pages read and write beside the shared report texts
// (widgets/ReportText.h): words of a record, endpoints, MAC addresses, link
// states, bar and load values. Report records hold every 16-bit word in host
// order; a 32-bit value is two such words, high word first.
#include "widgets/ReportText.h"
#include <QString>
#include <QtGlobal>
#include <cstring>

namespace RepText {

// The 16-bit word at byte `off` of a record, in host order.
inline quint16 word(const uchar* rec, int off)
{
    quint16 w;
    std::memcpy(&w, rec + off, sizeof w);
    return w;
}
// The 32-bit value whose high word is at `off` and low word at `off + 2`.
inline quint32 dword(const uchar* rec, int off)
{
    return quint32(word(rec, off)) << 16 | word(rec, off + 2);
}

QString decSigned(quint32 v);  // the bits read as a signed 32-bit value
QString timerText(quint32 v);  // protocol timer in 31.25 ms ticks, as seconds with four decimals
QString endpointText(quint32 a, quint16 port); // "a.b.c.d [port]"
QString macText(quint16 w0, quint16 w1, quint16 w2); // six bytes, high byte of each word first
QString tcpState(quint16 s);   // "Listen" .. "Close", else "Error"
QString lcpState(quint16 s);   // "Listen", "SynSent", "Connected", else "Error"
QString gmState(quint16 s);    // the GM radio's power state in brackets, "-" above 6

// used * 100 / size in integer division, 0 for a zero size; not clamped.
int barValue(quint16 used, quint16 size);
// Processor load in percent from uptime and idle count: 0 while the uptime is
// 0, else trunc((96000000 - factor * idle) / 96000000 * 100); may be negative.
int loadValue(quint32 uptime, quint32 idle, quint32 factor);

} // namespace RepText
