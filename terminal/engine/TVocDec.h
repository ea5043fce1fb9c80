#pragma once
// Decodes the audio payloads received on one channel into 16-bit samples:
// G.711 A-law and mu-law, and the framed linear format of payload type 96
// (a check word, then bit-packed frames each carrying its rate code).
#include "config/TCrc16.h"
#include <QtGlobal>

class TVocDec
{
public:
    static constexpr int MaxSamples = 4800; // 30 frames

    // Each gives the number of samples now in samples(); at most MaxSamples.
    int decAlaw(const quint8* payload, int length);
    int decUlaw(const quint8* payload, int length);
    // A multiple of 160; 0 when the check word fails or no whole frame is there.
    int decLinear(const quint8* payload, int length);

    const qint16* samples() const { return out; }

private:
    TCrc16 crc;
    qint16 out[MaxSamples];
};
