/*
 * Formats trace records as text lines and fills in capture-file headers. devLine and netLine take
 * the same path: check the head length, empty the caller's string, append time and direction
 * label, then dump the remaining bytes through appendBytes. A record that fails the length check
 * leaves the string as it was.
 */
#include "monitor/TrcText.h"
#include <QtEndian>
#include <cstring>

namespace TrcText {

namespace {
const char hexDigits[] = "0123456789ABCDEF";

// The width is a minimum: 7 at width 3 becomes "007", while a longer number keeps all its digits.
void appendNumber(QString* s, quint32 v, int width)
{
    *s += QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

void appendTime(QString* s, quint32 h, quint32 m, quint32 sec, quint32 ms)
{
    appendNumber(s, h, 2);
    *s += QLatin1Char(':');
    appendNumber(s, m, 2);
    *s += QLatin1Char(':');
    appendNumber(s, sec, 2);
    *s += QLatin1Char(':');
    appendNumber(s, ms, 3);
    *s += QLatin1String("; ");
}
} // namespace

// Grows the string once and writes through a raw pointer, six characters per byte. The pointer
// must be taken after the resize, which may move the text; n must not be negative.
void appendBytes(QString* line, const uchar* bytes, int n)
{
    const int at = line->size();
    line->resize(at + 6 * n);
    QChar* out = line->data() + at;
    for (int i = 0; i < n; ++i) {
        *out++ = QLatin1Char('0');
        *out++ = QLatin1Char('x');
        *out++ = QLatin1Char(hexDigits[bytes[i] >> 4]);
        *out++ = QLatin1Char(hexDigits[bytes[i] & 15]);
        *out++ = QLatin1Char(',');
        *out++ = QLatin1Char(' ');
    }
}

quint32 devSeconds(const uchar* rec) { return qFromLittleEndian<quint32>(rec); }
quint32 devMicros(const uchar* rec) { return qFromLittleEndian<quint32>(rec + 4); }
quint16 devChannel(const uchar* rec) { return qFromLittleEndian<quint16>(rec + 8); }

bool devLine(const uchar* rec, int length, QString* line)
{
    if (length < DevHead)
        return false;
    static const char* const labels[DevChannels] = {"Radio Rx=>", "Radio Tx=>", "LAN Rx=>", "LAN Tx=>"};
    const quint32 sec = devSeconds(rec);
    line->resize(0);
    line->reserve(26 + 6 * (length - DevHead));
    // 3725 seconds and 42999 microseconds give "01:02:05:042; ", the rest of the millisecond being
    // cut off.
    appendTime(line, sec / 3600, sec % 3600 / 60, sec % 60, devMicros(rec) / 1000);
    const quint16 ch = devChannel(rec);
    // A channel of 4 or more gets no label, but its bytes are still listed.
    if (ch < DevChannels)
        *line += QLatin1String(labels[ch]);
    appendBytes(line, rec + DevHead, length - DevHead);
    return true;
}

bool netLine(const QByteArray& rec, QString* line)
{
    if (rec.size() < NetHead)
        return false;
    const auto* b = reinterpret_cast<const uchar*>(rec.constData());
    line->resize(0);
    line->reserve(20 + 6 * (rec.size() - NetFirstByte));
    appendTime(line, b[0], b[1], b[2], qFromBigEndian<quint16>(b + 3));
    *line += QLatin1String(b[5] == 0 ? "Rxp=>" : b[5] == 1 ? "Txp=>" : "Err=>");
    appendBytes(line, b + NetFirstByte, rec.size() - NetFirstByte);
    return true;
}

void pcapFileHeader(uchar out[PcapFileHead])
{
    // Readers recognise the byte order and the microsecond timestamps by this number, so it has to
    // be written in the same order as the fields after it.
    qToLittleEndian<quint32>(0xA1B2C3D4u, out);
    qToLittleEndian<quint16>(2, out + 4);
    qToLittleEndian<quint16>(4, out + 6);
    qToLittleEndian<qint32>(0, out + 8);
    qToLittleEndian<quint32>(0, out + 12);
    qToLittleEndian<quint32>(65536, out + 16);
    qToLittleEndian<quint32>(1, out + 20);
}

void pcapRecHeader(uchar out[PcapRecHead], quint32 sec, quint32 usec, quint32 length)
{
    qToLittleEndian<quint32>(sec, out);
    qToLittleEndian<quint32>(usec, out + 4);
    // Captured length and original length are equal, which declares the frame uncut. A reader
    // finds the next record by the first of them, so exactly this many bytes must follow.
    qToLittleEndian<quint32>(length, out + 8);
    qToLittleEndian<quint32>(length, out + 12);
}

} // namespace TrcText
