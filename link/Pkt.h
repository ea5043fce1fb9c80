#pragma once
// The controller's packet: an 8-byte header of four big-endian 16-bit words
// (identifier, operation << 8 | channel, write size, read size) and its data,
// carried in bulk transfers on endpoint 0x01 (requests) and 0x81 (replies).
//
// In memory the header is kept in host order while a packet is built or
// examined; it is turned big-endian (swapBytes16 over the 8 bytes) just
// before a write and back just after a read. Data stay as they travel.
#include <QtGlobal>

constexpr int PktHeaderSize = 8;
constexpr int PktBufferSize = 1536; // the one packet buffer; no read asks for more
constexpr int PktDataMax = PktBufferSize - PktHeaderSize;

struct Pkt {
    quint16 Id;   // packet identifier
    quint16 OpCh; // operation << 8 | channel
    quint16 WdS;  // request: data bytes that follow; reply: 0
    quint16 RdS;  // request: data bytes wanted back; reply: data bytes it carries
    quint8 Data[PktDataMax];

    quint8 op() const { return quint8(OpCh >> 8); }
    quint8 ch() const { return quint8(OpCh & 0xFF); }
    void setHeader(quint16 id, quint8 op, quint8 ch, quint16 wds, quint16 rds)
    {
        Id = id;
        OpCh = quint16(op << 8 | ch);
        WdS = wds;
        RdS = rds;
    }
    quint8* raw() { return reinterpret_cast<quint8*>(this); }
    const quint8* raw() const { return reinterpret_cast<const quint8*>(this); }
};
static_assert(sizeof(Pkt) == PktBufferSize, "the packet buffer is 1536 bytes");

// Packet identifiers.
enum PktId : quint16 {
    PktDsp = 0,     // identity, SPI flash pass-through, negotiation, DSP counters, MCU relay
    PktPhy = 1,     // PHY counters
    PktPhyTest = 2, // PHY block
    PktNet = 4,     // network and IP-channel statistics
    PktMcu = 6,     // MCU identity and counters
    PktPort = 7,    // radio-port statistics
    PktJitter = 9,  // IP-channel jitter buffer statistics
    PktTrace = 10,  // trace mask and trace records
    PktMonitor = 11,// monitor channels
    PktCodec = 12   // codec register word
};

// Operations of identifier 0.
enum PktDspOp : quint8 {
    DspOpIdent = 0,    // identity word 0
    DspOpFlash = 1,    // SPI flash instruction pass-through
    DspOpXferSize = 2, // transfer-size negotiation
    DspOpIdentExt = 3, // identity words 1..6
    DspOpStatRst = 4,
    DspOpStat = 5,
    DspOpMcuLines = 6, // MCU reset and boot lines
    DspOpMcuRelay = 7  // bytes to and from the MCU's serial boot loader
};

constexpr quint16 PktOfferedSize = 0x0600; // transfer size offered at the start of the link
