#pragma once
// How the statistics pages turn report words into texts, as plain functions
// over bytes. Report records hold every 16-bit word in host order; a 32-bit
// value is two such words, high word first.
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

// dst[i] = word[2i] << 16 | word[2i + 1] for i < n / 4; the n mod 4 trailing
// bytes are ignored.
void swapWords(const uchar* src, quint32* dst, quint16 n);

QString dec(quint32 v);        // unsigned decimal
QString decSigned(quint32 v);  // the same bits read as a signed 32-bit value
QString secText(quint16 v);    // v / 50 (integer), two decimals: a time in 20 ms steps
QString fixText(quint16 v);    // unsigned Q4.12, four decimals
QString lvlText(quint8 v);     // contact level: "Низкий", "Высокий", "Отключен"
QString fix16Text(quint32 v);  // 16.16 fixed point, four decimals
QString msText(quint32 v);     // 16.16 fixed-point seconds as milliseconds, two decimals
QString timerText(quint32 v);  // protocol timer in 31.25 ms ticks, as seconds with four decimals
QString ipText(quint32 a);     // dotted IPv4, most significant byte first
QString endpointText(quint32 a, quint16 port); // "a.b.c.d [port]"
QString macText(quint16 w0, quint16 w1, quint16 w2); // six bytes, high byte of each word first
QString ssrcText(quint32 v);   // "0x" and lower-case hexadecimal without leading zeros
QString ntpText(quint64 t);    // seconds in the high 32 bits: "Y:M:D:h:m:s,f"
QString tcpState(quint16 s);   // "Listen" .. "Close", else "Error"
QString lcpState(quint16 s);   // "Listen", "SynSent", "Connected", else "Error"
QString gmState(quint16 s);    // the GM radio's power state in brackets, "-" above 6

// used * 100 / size in integer division, 0 for a zero size; not clamped.
int barValue(quint16 used, quint16 size);
// Processor load in percent from uptime and idle count: 0 while the uptime is
// 0, else trunc((96000000 - factor * idle) / 96000000 * 100); may be negative.
int loadValue(quint32 uptime, quint32 idle, quint32 factor);

} // namespace RepText
