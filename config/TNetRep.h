#pragma once
// The network report of one terminal channel (ring 98+ch), 544 bytes, little-endian.
// Words 0..15 are the channel's link counters, the only part a reset clears.
#include "config/TTermNetCfg.h"
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 1)
// One service: the stream sent, the last report block the peer sent about it,
// the stream received and the last sender report received.
struct TNetRepSvc {
    quint32 txPort;     // destination UDP port of the send stream
    quint32 txSsrc;     // SSRC written into the packets sent
    quint32 txPt;       // payload type of the packets sent
    quint32 txSeq;      // sequence number of the next packet sent
    quint32 txPkts;     // RTP packets sent
    quint32 txBytes;    // their bytes, 12-byte headers included
    quint32 rrLost;     // last report block: fraction lost (31..24), cumulative lost (23..0)
    quint32 rrExtSeq;   // last report block: extended highest sequence
    quint32 rrJitter;   // last report block: interarrival jitter, 1/65536 s
    quint32 rrLsr;      // last report block: LSR
    quint32 rrDlsr;     // last report block: DLSR, 1/65536 s
    quint32 rxSsrc;     // SSRC the received packets must carry
    quint32 rxPt;       // payload type expected: 96 + service
    quint32 rxExtSeq;   // extended highest sequence received
    quint32 rxPkts;     // RTP packets accepted, repeats included
    quint32 rxLost;     // sum of the sequence gaps
    quint32 rxJitter;   // interarrival jitter, 1/65536 s
    quint32 rxBytes;    // bytes of the packets counted in rxPkts
    quint32 srNtpSec;   // last sender report: NTP seconds
    quint32 srNtpFrac;  // last sender report: NTP fraction
    quint32 srRtpTime;  // last sender report: RTP timestamp
    quint32 srPkts;     // last sender report: sender's packet count
    quint32 srBytes;    // last sender report: sender's octet count
};

struct TNetRep {
    quint32 tcpConnects;    // XCMP links established
    quint32 tcpErrors;
    quint32 xcmpTxPkts;     // XCMP messages written
    quint32 xcmpTxBytes;    // their bytes, 2-byte length prefixes included
    quint32 xcmpRxPkts;     // XCMP messages received
    quint32 xcmpRxBytes;    // their bytes, without the prefixes
    quint32 xcmpRxErrors;   // messages over 520 bytes, read and dropped
    quint32 spare[4];
    quint32 udpTxPkts;
    quint32 udpTxBytes;
    quint32 udpRxPkts;
    quint32 udpRxBytes;
    quint32 udpRxErrors;
    quint32 localIp;        // local address of the XCMP socket, first octet on top; 0: none
    quint16 rxPort[5];      // local UDP port of each service's stream
    quint16 pad;
    quint32 peerIp;         // peer address of the XCMP socket; 0: none
    TNetRepSvc svc[5];
};
#pragma pack(pop)

// Indexes of the link counters (TNetRep words 0..15).
enum TNetRepWord {
    RepTcpConnects = 0,
    RepXcmpTxPkts = 2,
    RepXcmpTxBytes = 3,
    RepXcmpRxPkts = 4,
    RepXcmpRxBytes = 5,
    RepXcmpRxErrors = 6,
    RepLinkWords = 16
};

constexpr int TNetRepSize = 544;
static_assert(sizeof(TNetRepSvc) == 92, "TNetRepSvc is 92 bytes");
static_assert(offsetof(TNetRepSvc, rrLost) == 24, "rrLost");
static_assert(offsetof(TNetRepSvc, rxSsrc) == 44, "rxSsrc");
static_assert(offsetof(TNetRepSvc, rxBytes) == 68, "rxBytes");
static_assert(offsetof(TNetRepSvc, srNtpSec) == 72, "srNtpSec");
static_assert(offsetof(TNetRepSvc, srBytes) == 88, "srBytes");
static_assert(sizeof(TNetRep) == TNetRepSize, "TNetRep is 544 bytes");
static_assert(offsetof(TNetRep, xcmpRxErrors) == 24, "xcmpRxErrors");
static_assert(offsetof(TNetRep, spare) == 28, "spare");
static_assert(offsetof(TNetRep, udpTxPkts) == 44, "udpTxPkts");
static_assert(offsetof(TNetRep, udpRxErrors) == 60, "udpRxErrors");
static_assert(offsetof(TNetRep, localIp) == 64, "localIp");
static_assert(offsetof(TNetRep, rxPort) == 68, "rxPort");
static_assert(offsetof(TNetRep, pad) == 78, "padding");
static_assert(offsetof(TNetRep, peerIp) == 80, "peerIp");
static_assert(offsetof(TNetRep, svc) == 84, "svc");

// Layout facts of the shared stream records that the engine relies on.
static_assert(offsetof(TNetRtpEntry, port) == 2 && offsetof(TNetRtpEntry, ssrc) == 4 && sizeof(TNetRtpEntry) == 8,
              "TNetRtpTarget entry is pt, reserved, port, ssrc");
static_assert(offsetof(TAudPkt, tsHigh) == 2 && offsetof(TAudPkt, tsLow) == 4 && offsetof(TAudPkt, payload) == TAudPktHead,
              "TAudPkt head is pt, tsHigh, tsLow");
static_assert(offsetof(TAudRep, bufLoad) == 4 && offsetof(TAudRep, decoded) == 8 && offsetof(TAudRep, lost) == 12,
              "TAudRep fields");
