/*
 * Converts 16-bit samples to and from A-law and mu-law bytes by table lookup. The per-sample
 * functions do the arithmetic once, when the global tables object is constructed at start-up, and
 * the four public functions then only index those tables. Code that runs during static
 * initialisation elsewhere must not rely on them being filled.
 */
#include "terminal/engine/G711.h"

namespace G711 {
namespace {

int bitLength(unsigned v)
{
    int n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

// Segment 0 holds magnitudes 0..15 as they are; segment k >= 1 holds
// [16 << (k-1), 32 << (k-1)) with the four bits below its leading one.
quint8 alawCode(qint16 s)
{
    // Complementing a negative sample instead of negating it keeps -32768 at 2047; a magnitude of
    // 2048 would need an eighth segment. Sample 1000 gives m = 62, segment 2, low bits 15, so 0xAF
    // and finally 0xFA.
    const unsigned m = unsigned(s >= 0 ? s >> 4 : ~s >> 4); // 0..2047
    unsigned code;
    if (m < 16) {
        code = m;
    } else {
        const int seg = bitLength(m) - 4; // 1..7
        code = unsigned(seg) << 4 | ((m >> (seg - 1)) & 0x0Fu);
    }
    if (s >= 0)
        code |= 0x80u;
    return quint8(code ^ 0x55u);
}

// The magnitude plus the bias 33 is coded by its exponent and the four bits
// below its leading one; the code is sent complemented.
quint8 ulawCode(qint16 s)
{
    // Sample 1000 gives 250 + 33 = 283, exponent 3, low bits 1, and the byte 0xCE. The clamp keeps
    // the exponent within three bits at full scale.
    unsigned m = unsigned(s >= 0 ? s >> 2 : ~s >> 2) + 33u;
    if (m > 0x1FFFu)
        m = 0x1FFFu;
    const int e = bitLength(m >> 6); // 0..7
    unsigned code = ~(unsigned(e) << 4 | ((m >> (e + 1)) & 0x0Fu)) & 0x7Fu;
    if (s >= 0)
        code |= 0x80u;
    return quint8(code);
}

qint16 alawValue(quint8 c)
{
    const unsigned v = c ^ 0x55u;
    const unsigned seg = (v >> 4) & 7u;
    const unsigned mant = v & 0x0Fu;
    // Adding 8 lands in the middle of the coding step: 0xFA decodes to 504 << 1 = 1008.
    const int mag = seg == 0 ? int(mant << 4) + 8 : int(((mant + 16u) << 4) + 8u) << (seg - 1);
    return qint16((v & 0x80u) ? mag : -mag);
}

qint16 ulawValue(quint8 c)
{
    const unsigned v = ~unsigned(c) & 0xFFu;
    const unsigned e = (v >> 4) & 7u;
    const unsigned mant = v & 0x0Fu;
    // The bias is removed after the shift: 0xCE gives (140 << 3) - 132 = 988.
    const int mag = (int((mant << 3) + 0x84u) << e) - 0x84;
    return qint16((v & 0x80u) ? -mag : mag);
}

} // namespace

Tables::Tables()
{
    for (int c = 0; c < 256; ++c) {
        alawDec[c] = alawValue(quint8(c));
        ulawDec[c] = ulawValue(quint8(c));
    }
    // The low 4 bits of a sample do not affect its A-law code, nor the low 2 its mu-law code, so
    // 4096 and 16384 entries cover every sample.
    for (int i = 0; i < (1 << 12); ++i)
        alawEnc[i] = alawCode(qint16(quint16(i << 4)));
    for (int i = 0; i < (1 << 14); ++i)
        ulawEnc[i] = ulawCode(qint16(quint16(i << 2)));
}

const Tables tables;

// Four samples a step: the lookups are independent, so they overlap.
template <typename In, typename Out, typename Index>
inline void mapByTable(const In* in, Out* out, int n, const Out* table, Index index)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const Out a = table[index(in[i])];
        const Out b = table[index(in[i + 1])];
        const Out c = table[index(in[i + 2])];
        const Out d = table[index(in[i + 3])];
        out[i] = a;
        out[i + 1] = b;
        out[i + 2] = c;
        out[i + 3] = d;
    }
    // Handles the last zero to three samples.
    for (; i < n; ++i)
        out[i] = table[index(in[i])];
}

void encodeAlaw(const qint16* in, quint8* out, int n)
{
    // The unsigned cast sends negative samples to the upper half of the table: -16 becomes index
    // 0xFFF.
    mapByTable(in, out, n, tables.alawEnc, [](qint16 s) { return quint16(s) >> 4; });
}

void encodeUlaw(const qint16* in, quint8* out, int n)
{
    mapByTable(in, out, n, tables.ulawEnc, [](qint16 s) { return quint16(s) >> 2; });
}

void decodeAlaw(const quint8* in, qint16* out, int n)
{
    mapByTable(in, out, n, tables.alawDec, [](quint8 c) { return c; });
}

void decodeUlaw(const quint8* in, qint16* out, int n)
{
    mapByTable(in, out, n, tables.ulawDec, [](quint8 c) { return c; });
}

} // namespace G711
