#pragma once
// G.711 A-law and mu-law by table, with the rounding of the ITU-T reference
// coder: A-law codes the top 12 bits of a sample, mu-law the top 14 bits, and
// a negative sample is coded by its one's complement. Decoding gives 16-bit
// values (the 13-bit A-law value times 8, the 14-bit mu-law value times 4).
#include <QtGlobal>

namespace G711 {

struct Tables {
    Tables();
    qint16 alawDec[256];
    qint16 ulawDec[256];
    quint8 alawEnc[1 << 12]; // by the sample's top 12 bits
    quint8 ulawEnc[1 << 14]; // by the sample's top 14 bits
};
extern const Tables tables;

inline quint8 alaw(qint16 s) { return tables.alawEnc[quint16(s) >> 4]; }
inline quint8 ulaw(qint16 s) { return tables.ulawEnc[quint16(s) >> 2]; }
inline qint16 alawToLinear(quint8 c) { return tables.alawDec[c]; }
inline qint16 ulawToLinear(quint8 c) { return tables.ulawDec[c]; }

void encodeAlaw(const qint16* in, quint8* out, int n);
void encodeUlaw(const qint16* in, quint8* out, int n);
void decodeAlaw(const quint8* in, qint16* out, int n);
void decodeUlaw(const quint8* in, qint16* out, int n);

} // namespace G711
