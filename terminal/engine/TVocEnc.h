#pragma once
// Codes 20-ms microphone frames into RTP audio payloads: G.711 A-law or
// mu-law (one byte a sample, up to three frames a packet), or the framed
// linear format (check word + one 2565-bit frame, 323 bytes).
#include "config/TCrc16.h"
#include <QtGlobal>

class TVocEnc
{
public:
    static constexpr int PacketBits = 4096;          // 512 data bytes
    static constexpr int PacketBytes = 2 + PacketBits / 8;

    // State bits.
    static constexpr quint16 StInput = 0x1;   // an input is open
    static constexpr quint16 StSending = 0x2; // set by the first framed frame after a pause
    static constexpr quint16 StPtt = 0x4;     // a PTT is pressed on some channel

    TVocEnc();

    // Takes the microphone settings and starts a new packet.
    void setCfg(quint16 mode, quint16 coding, quint16 packet);
    void setInput(bool open);
    void setPtt(bool pressed);

    // Each adds one frame of 160 samples and gives the byte length of the
    // finished packet in data(), or 0 while it is not finished or nothing is sent.
    int encAlaw(const qint16* frame);
    int encUlaw(const qint16* frame);
    int encLinear(const qint16* frame);

    const quint8* data() const { return pkt; }
    quint16 state() const { return st; }

private:
    enum Kind { KindG711, KindLinear };
    bool begin(Kind kind, int frameBits);
    int finish(Kind kind, int frameBits);

    quint16 st = 0;
    quint16 mode = 0;
    quint16 coding = 0;
    quint16 packet = 0;
    int bits = 0;      // bits written into the packet in progress
    quint16 frames = 0; // frames in it
    Kind kind = KindG711;
    TCrc16 crc;
    quint8 pkt[PacketBytes]; // check word (framed format only) and 512 data bytes
};
