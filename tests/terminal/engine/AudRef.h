#pragma once
// Reference pieces for the audio tests, written from the wire formats and the
// ITU-T reference coder, independently of the engine's table-driven code.
#include "config/TCrc16.h"
#include <QByteArray>
#include <QVector>
#include <QtGlobal>
#include <vector>

namespace AudRef {

// ITU-T G.711 as in the G.191 software tools (loop form).
inline quint8 alawCompress(qint16 lin)
{
    int ix = lin < 0 ? (~int(lin)) >> 4 : int(lin) >> 4;
    if (ix > 15) {
        int iexp = 1;
        while (ix > 16 + 15) {
            ix >>= 1;
            ++iexp;
        }
        ix -= 16;
        ix += iexp << 4;
    }
    if (lin >= 0)
        ix |= 0x80;
    return quint8(ix ^ 0x55);
}

inline qint16 alawExpand(quint8 code)
{
    int ix = (code ^ 0x55) & 0x7F;
    const int iexp = ix >> 4;
    int mant = ix & 0x0F;
    if (iexp > 0)
        mant += 16;
    mant = (mant << 4) + 8;
    if (iexp > 1)
        mant <<= (iexp - 1);
    return qint16(code > 127 ? mant : -mant);
}

inline quint8 ulawCompress(qint16 lin)
{
    int absno = lin < 0 ? ((~int(lin)) >> 2) + 33 : (int(lin) >> 2) + 33;
    if (absno > 0x1FFF)
        absno = 0x1FFF;
    int i = absno >> 6;
    int segno = 1;
    while (i != 0) {
        ++segno;
        i >>= 1;
    }
    const int high = 8 - segno;
    const int low = 0x0F - ((absno >> segno) & 0x0F);
    int out = (high << 4) | low;
    if (lin >= 0)
        out |= 0x80;
    return quint8(out);
}

inline qint16 ulawExpand(quint8 code)
{
    const int sign = code < 0x80 ? -1 : 1;
    int mantissa = ~int(code);
    const int exponent = (mantissa >> 4) & 7;
    const int segment = exponent + 1;
    mantissa &= 0x0F;
    const int step = 4 << segment;
    return qint16(sign * ((0x80 << exponent) + step * mantissa + step / 2 - 4 * 33));
}

// Bit string, most significant bit first, as the framed payload packs it.
struct Bits {
    std::vector<bool> b;
    void put(unsigned v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            b.push_back((v >> i) & 1u);
    }
    QByteArray bytes() const
    {
        QByteArray out(int((b.size() + 7) / 8), '\0');
        for (size_t i = 0; i < b.size(); ++i)
            if (b[i])
                out[int(i / 8)] = char(quint8(out[int(i / 8)]) | (0x80u >> (i % 8)));
        return out;
    }
};

// A framed payload: check word (high byte first) over the packed frames.
inline QByteArray framed(const Bits& frames)
{
    const QByteArray data = frames.bytes();
    const quint16 c = TCrc16().Calc(data.constData(), data.size());
    QByteArray out;
    out.append(char(c >> 8));
    out.append(char(c & 0xFF));
    out.append(data);
    return out;
}

// One frame of linear samples (rate code 10).
inline void linearFrame(Bits& bits, bool start, const qint16* s, unsigned code = 10)
{
    bits.put(start ? 1u : 0u, 1);
    bits.put(code, 4);
    for (int i = 0; i < 160; ++i)
        bits.put(quint16(s[i]), 16);
}

// A frame of another rate code: head and `size` - 5 data bits of a pattern.
inline void otherFrame(Bits& bits, unsigned code, int size)
{
    bits.put(0, 1);
    bits.put(code, 4);
    for (int i = 5; i < size; ++i)
        bits.put(unsigned(i * 7 % 3 == 0), 1);
}

// Deterministic noise, not periodic over a test's length.
struct Noise {
    quint32 x;
    explicit Noise(quint32 seed) : x(seed) {}
    qint16 next(int amplitude)
    {
        x = x * 1664525u + 1013904223u;
        return qint16(int((x >> 16) % unsigned(2 * amplitude + 1)) - amplitude);
    }
    QVector<qint16> frames(int n, int amplitude)
    {
        QVector<qint16> v(n * 160);
        for (qint16& s : v)
            s = next(amplitude);
        return v;
    }
};

} // namespace AudRef
