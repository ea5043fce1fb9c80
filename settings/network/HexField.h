#pragma once
// The register fields of the MAC, PHY and codec-chip windows: a line edit with a
// hexadecimal input mask behind a label "0x".
#include <QString>

// Upper-case hexadecimal, left-padded with "0" to `digits`.
inline QString hexText(unsigned value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// A field's text read from its last character backwards, one hexadecimal digit each
// (lower-case letters count like upper-case ones); fewer digits read right-aligned, an
// empty field as 0. The mask admits nothing but hexadecimal digits.
inline quint32 hexValue(const QString& text)
{
    quint32 v = 0;
    int shift = 0;
    for (int i = text.size() - 1; i >= 0 && shift < 32; --i, shift += 4) {
        const ushort c = text.at(i).unicode();
        v |= quint32(((c < 58 ? c - 48 : c - 55)) & 15) << shift;
    }
    return v;
}
