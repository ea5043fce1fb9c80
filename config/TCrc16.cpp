#include "TCrc16.h"

namespace {
// Reflected-polynomial table entry for one byte value.
quint16 modbusEntry(unsigned v)
{
    quint16 c = quint16(v);
    for (int i = 0; i < 8; ++i)
        c = (c & 1u) ? quint16((c >> 1) ^ 0xA001u) : quint16(c >> 1);
    return c;
}

struct XmodemTable {
    quint16 t[256];
    constexpr XmodemTable() : t{}
    {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i << 8;
            for (int b = 0; b < 8; ++b)
                c = (c & 0x8000u) ? ((c << 1) ^ 0x1021u) : (c << 1);
            t[i] = quint16(c & 0xFFFFu);
        }
    }
};
constexpr XmodemTable kXmodem;
} // namespace

TCrc16::TCrc16()
{
    // Entries of the single-bit values, byte-swapped; the rest are their xor.
    quint16 bit[8];
    for (int b = 0; b < 8; ++b) {
        const quint16 e = modbusEntry(1u << b);
        bit[b] = quint16((e << 8) | (e >> 8));
    }
    for (unsigned i = 0; i < 256; ++i) {
        quint16 e = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1u << b))
                e ^= bit[b];
        table[i] = e;
        reflected[i] = quint16((e << 8) | (e >> 8));
    }
    for (unsigned i = 0; i < 256; ++i)
        reflected2[i] = quint16((reflected[i] >> 8) ^ reflected[reflected[i] & 0xFFu]);
}

quint16 TCrc16::Calc(const char* data, int length) const
{
    if (length <= 0)
        return 0;
    // The byte-swapped register of the table form, crc = (crc << 8 ^ table[crc >> 8 ^ b]) & 0xFFFF,
    // is the usual reflected register swapped; running the reflected form and swapping once at
    // the end gives the same sum with one operation less per byte.
    const auto* p = reinterpret_cast<const uchar*>(data);
    const uchar* const end = p + length;
    quint32 crc = 0xFFFFu;
    // Two bytes a step: reflected2[i] is the register after i and then a zero byte.
    for (; end - p >= 2; p += 2) {
        crc ^= quint32(p[0]) | quint32(p[1]) << 8;
        crc = reflected2[crc & 0xFFu] ^ reflected[crc >> 8];
    }
    if (p != end)
        crc = (crc >> 8) ^ reflected[(crc ^ *p) & 0xFFu];
    return quint16(~((crc << 8) | (crc >> 8)));
}

quint16 crc16Xmodem(const uchar* data, int length)
{
    unsigned crc = 0;
    for (int k = 0; k < length; ++k)
        crc = ((crc << 8) ^ kXmodem.t[((crc >> 8) ^ data[k]) & 0xFFu]) & 0xFFFFu;
    return quint16(crc);
}

void swapBytes16(const void* source, void* destination, unsigned length)
{
    const auto* s = static_cast<const uchar*>(source);
    auto* d = static_cast<uchar*>(destination);
    for (unsigned k = 0; k + 1 < length; k += 2) {
        const uchar a = s[k];
        const uchar b = s[k + 1];
        d[k] = b;
        d[k + 1] = a;
    }
}
