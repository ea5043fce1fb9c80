#pragma once
// Bit cursors over a byte buffer: fields of 1..16 bits, most significant bit
// first, each byte filled from its top bit down. The framed linear payload is
// written and read this way, so its samples are big-endian and need not start
// on a byte boundary.
#include <QtGlobal>

// Writes into a buffer whose bytes behind the cursor may hold anything: each
// field clears the bits it does not fill in its last byte.
class TVocBitWriter
{
public:
    void start(quint8* buffer)
    {
        ptr = buffer;
        bit = 0;
    }
    // Moves on over bits already written (they stay as they are).
    void skip(int n)
    {
        ptr += (bit + n) >> 3;
        bit = (bit + n) & 7;
    }
    void put(unsigned value, int n)
    {
        // Join the bits already in the current byte with the new field and
        // store whole bytes; what stays below 8 bits is kept in the byte itself.
        quint32 acc = bit ? quint32(*ptr >> (8 - bit)) : 0u;
        int have = bit + n;
        acc = (acc << n) | (value & ((1u << n) - 1u));
        while (have >= 8) {
            have -= 8;
            *ptr++ = quint8(acc >> have);
        }
        bit = have;
        if (have)
            *ptr = quint8(acc << (8 - have));
    }
    // Bytes touched so far (a partial last byte counts).
    int bytes(const quint8* buffer) const { return int(ptr - buffer) + (bit ? 1 : 0); }

private:
    quint8* ptr = nullptr;
    int bit = 0; // next bit in *ptr, 0 = most significant
};

// Reads fields; the caller checks beforehand that the bits it asks for are there.
class TVocBitReader
{
public:
    void start(const quint8* buffer)
    {
        ptr = buffer;
        bit = 0;
    }
    unsigned get(int n)
    {
        // At most 16 bits from a bit offset of at most 7 span at most three bytes;
        // only the bytes that hold asked-for bits are touched.
        const int end = bit + n;
        quint32 w = quint32(ptr[0]) << 16;
        if (end > 8)
            w |= quint32(ptr[1]) << 8;
        if (end > 16)
            w |= quint32(ptr[2]);
        const unsigned v = (w >> (24 - end)) & ((1u << n) - 1u);
        ptr += end >> 3;
        bit = end & 7;
        return v;
    }
    void skip(int n)
    {
        const int end = bit + n;
        ptr += end >> 3;
        bit = end & 7;
    }

private:
    const quint8* ptr = nullptr;
    int bit = 0;
};
