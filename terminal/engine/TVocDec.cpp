#include "terminal/engine/TVocDec.h"
#include "config/ByteOrder.h"
#include "config/TAudCfg.h"
#include "terminal/engine/G711.h"
#include "terminal/engine/TVocBits.h"
#include "terminal/engine/VocRate.h"
#include <cstring>

namespace {
constexpr int FrameSamples = AudFrameSamples;
constexpr int FrameHeadBits = 5; // start flag and rate code
}

int TVocDec::decAlaw(const quint8* payload, int length)
{
    const int n = length < 0 ? 0 : (length > MaxSamples ? MaxSamples : length);
    G711::decodeAlaw(payload, out, n);
    return n;
}

int TVocDec::decUlaw(const quint8* payload, int length)
{
    const int n = length < 0 ? 0 : (length > MaxSamples ? MaxSamples : length);
    G711::decodeUlaw(payload, out, n);
    return n;
}

int TVocDec::decLinear(const quint8* payload, int length)
{
    if (length < 2)
        return 0;
    const quint16 check = BigEndian::get16(payload);
    if (crc.Calc(reinterpret_cast<const char*>(payload + 2), length - 2) != check)
        return 0;
    // Every read below stays within the bits counted in `left`.
    qint64 left = qint64(length - 2) * 8;
    int n = 0;
    TVocBitReader rd;
    rd.start(payload + 2);
    while (left > 7 && n < MaxSamples) {
        rd.get(1); // start flag, not needed for playing
        const unsigned code = rd.get(4);
        const int size = vocRateBits(code);
        if (size == 0 || size > left)
            break;
        if (code == VocRateLinear) {
            for (int i = 0; i < FrameSamples; ++i)
                out[n + i] = qint16(quint16(rd.get(16)));
        } else {
            // Vocoder and G.711 frames inside a framed payload play as silence of their length.
            std::memset(out + n, 0, FrameSamples * sizeof(qint16));
            rd.skip(size - FrameHeadBits);
        }
        left -= size;
        n += FrameSamples;
    }
    return n;
}
