#pragma once
// Records shared by the terminal's network engine, audio engine, panels and windows.
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 1)
// Settings of one terminal IP channel, 116 bytes, little-endian.
struct TTermNetCfg {
    quint16 name[10];       // UTF-16, up to the first zero (all ten when none)
    quint16 flags;          // bit 0 enabled, bit 1 automatic local address/ports, bit 2 ctrlAddr (else ctrlName)
    quint16 reserved;
    quint32 ifAddr;         // local interface, first octet in the top byte
    quint16 xcmpPort;       // local TCP port
    quint16 udpPort[5];     // local UDP ports of services 0..4
    quint32 ctrlAddr;       // controller address when flags bit 2
    quint8 ctrlName[60];    // controller host name otherwise (bytes up to the first zero)
    quint16 ctrlPort;       // controller's XCMP TCP port
    quint16 rtcpPeriod[5];  // seconds; 0 sends no report
};

// RTP parameters of one service: payload type, UDP port (0 = not offered), SSRC.
struct TNetRtpEntry {
    quint8 pt;
    quint8 reserved;
    quint16 port;
    quint32 ssrc;
};
struct TNetRtpTarget {
    TNetRtpEntry svc[5];
};

// One audio packet in ring 9+ch (received) and ring 17 (to send); at most 518 bytes.
struct TAudPkt {
    quint16 pt;             // 0 mu-law, 8 A-law, 96 framed linear
    quint16 tsHigh;         // timestamp bits 31..16
    quint16 tsLow;          // timestamp bits 15..0
    quint8 payload[512];
};

// Audio report of one channel, 16 bytes (ring 106+ch).
struct TAudRep {
    quint32 jitter;         // 1/65536 s
    quint32 bufLoad;        // jitter-buffer frames x 1310.72, 1/65536 s
    quint32 decoded;        // 20-ms frames taken by the output
    quint32 lost;           // of those, taken while the buffer was empty
};
#pragma pack(pop)

enum TNetSts_Enum { NetStsClosed = 0, NetStsConnected = 1 };

enum TNetSvc { SvcAudio = 0, SvcArs = 1, SvcTms = 2, SvcLocation = 3, SvcTelemetry = 4, SvcCount = 5 };

constexpr int TAudPktHead = 6;
constexpr int TAudPktMax = 518;

static_assert(sizeof(TTermNetCfg) == 116, "TTermNetCfg is 116 bytes");
static_assert(offsetof(TTermNetCfg, flags) == 20, "flags");
static_assert(offsetof(TTermNetCfg, ifAddr) == 24, "ifAddr");
static_assert(offsetof(TTermNetCfg, xcmpPort) == 28, "xcmpPort");
static_assert(offsetof(TTermNetCfg, udpPort) == 30, "udpPort");
static_assert(offsetof(TTermNetCfg, ctrlAddr) == 40, "ctrlAddr");
static_assert(offsetof(TTermNetCfg, ctrlName) == 44, "ctrlName");
static_assert(offsetof(TTermNetCfg, ctrlPort) == 104, "ctrlPort");
static_assert(offsetof(TTermNetCfg, rtcpPeriod) == 106, "rtcpPeriod");
static_assert(sizeof(TNetRtpTarget) == 40, "TNetRtpTarget is 40 bytes");
static_assert(sizeof(TAudPkt) == TAudPktMax, "TAudPkt is at most 518 bytes");
static_assert(sizeof(TAudRep) == 16, "TAudRep is 16 bytes");
