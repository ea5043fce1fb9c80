#include "terminal/engine/TVocEnc.h"
#include "config/ByteOrder.h"
#include "config/TAudCfg.h"
#include "terminal/engine/G711.h"
#include "terminal/engine/TVocBits.h"
#include "terminal/engine/VocRate.h"
#include <cstring>

namespace {
constexpr int FrameSamples = AudFrameSamples;
constexpr int G711FrameBits = FrameSamples * 8;
// What the framed coder writes for every frame: head and 160 samples of 16 bits.
constexpr int LinearFrameBits = 1 + 4 + FrameSamples * 16;
static_assert(LinearFrameBits == VocRateBits[VocRateLinear], "a linear frame is 2565 bits");
}

TVocEnc::TVocEnc()
{
    std::memset(pkt, 0, sizeof pkt);
}

void TVocEnc::setCfg(quint16 m, quint16 c, quint16 p)
{
    mode = m;
    coding = c;
    packet = p;
    frames = 0;
}

void TVocEnc::setInput(bool open)
{
    st = open ? quint16(st | StInput) : quint16(st & ~StInput);
}

void TVocEnc::setPtt(bool pressed)
{
    st = pressed ? quint16(st | StPtt) : quint16(st & ~StPtt);
}

// Starts the packet if it is empty and tells whether a frame is to be added.
bool TVocEnc::begin(Kind k, int frameBits)
{
    // A packet begun by the other coder, or one the next frame would overrun,
    // is given up: no frame is ever written past the 512 data bytes.
    if (frames != 0 && (k != kind || bits + frameBits > PacketBits))
        frames = 0;
    if (frames == 0) {
        bits = 0;
        kind = k;
    }
    const bool allowed = packet != 0 && (st & StInput) && (!(mode & 1u) || (st & StPtt));
    if (!allowed) {
        st &= quint16(~StSending);
        return false;
    }
    return true;
}

int TVocEnc::finish(Kind k, int frameBits)
{
    bits += frameBits;
    ++frames;
    if (PacketBits - bits >= frameBits && frames < packet)
        return 0;
    frames = 0;
    const int dataBytes = (bits + 7) / 8;
    if (k == KindG711)
        return dataBytes;
    const quint16 c = crc.Calc(reinterpret_cast<const char*>(pkt + 2), dataBytes);
    BigEndian::put16(pkt, c);
    return dataBytes + 2;
}

int TVocEnc::encAlaw(const qint16* frame)
{
    if (!begin(KindG711, G711FrameBits))
        return 0;
    G711::encodeAlaw(frame, pkt + bits / 8, FrameSamples);
    return finish(KindG711, G711FrameBits);
}

int TVocEnc::encUlaw(const qint16* frame)
{
    if (!begin(KindG711, G711FrameBits))
        return 0;
    G711::encodeUlaw(frame, pkt + bits / 8, FrameSamples);
    return finish(KindG711, G711FrameBits);
}

int TVocEnc::encLinear(const qint16* frame)
{
    if (!begin(KindLinear, LinearFrameBits))
        return 0;
    TVocBitWriter wr;
    wr.start(pkt + 2);
    wr.skip(bits);
    const unsigned startFlag = (st & StSending) ? 0u : 1u;
    st |= StSending;
    wr.put(startFlag, 1);
    // The frame carries 160 linear samples, so it is labelled with the linear
    // code whatever other value the settings hold: a frame is never sized by
    // one code and filled by another.
    wr.put(VocRateLinear, 4);
    for (int i = 0; i < FrameSamples; ++i)
        wr.put(quint16(frame[i]), 16);
    return finish(KindLinear, LinearFrameBits);
}
