#pragma once
// Records the link puts into the controller's rings (TDevFifos). Words taken
// from replies are in host order; trace payloads travel as received.
#include "config/DevIdent.h"
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 1)
// General report, ring 5.
struct TDevRepGeneral {
    DevIdentRec ident; // the link's identity as last read
    quint8 dsp[16];    // DSP counters (identifier 0, operation 5)
    quint8 mcu[32];    // MCU counters (identifier 6, operation 2)
    quint8 phy[28];    // PHY counters (identifier 1, operation 3)
};

// Radio-port report, ring 6 + port. data[0] is the port's mode.
struct TDevRepPort {
    DevIdentRec ident;
    quint8 data[516];
};

// Network report, ring 8: 4 + n bytes.
struct TDevRepNet {
    quint16 ident0; // identity word 0: controller type << 8 | flags
    quint16 kind;   // 4, the packet identifier
    quint8 data[2000];
};

// IP-channel report, ring 9 + channel: 2 + n bytes.
struct TDevRepNetCh {
    quint16 kind; // 4 channel statistics, 9 jitter-buffer statistics
    quint8 data[1000];
};

// Trace record, ring 4: 8 + n bytes, built in place over the reply packet
// (n = channel word and payload, at most the 1528 data bytes of a packet).
struct TDevTrcRec {
    quint32 sec;  // seconds since local midnight when the record was read
    quint32 usec; // microseconds within that second (milliseconds x 1000)
    quint16 ch;   // trace channel: 0 radio rx, 1 radio tx, 2 LAN rx, 3 LAN tx
    quint8 data[1526];
};
#pragma pack(pop)

static_assert(sizeof(TDevRepGeneral) == 104, "general report is 104 bytes");
static_assert(offsetof(TDevRepGeneral, dsp) == 28 && offsetof(TDevRepGeneral, mcu) == 44
                  && offsetof(TDevRepGeneral, phy) == 76, "general report layout");
static_assert(sizeof(TDevRepPort) == 544, "port report is 544 bytes");
static_assert(offsetof(TDevRepNet, data) == 4, "network report head");
static_assert(offsetof(TDevRepNetCh, data) == 2, "IP-channel report head");
static_assert(sizeof(TDevTrcRec) == 1536, "a trace record fits the packet buffer");
static_assert(offsetof(TDevTrcRec, data) == 10, "trace payload at 10");

// Longest records a consumer's buffer must take, per ring.
constexpr int MonRecMax = 1020;   // rings 0..3: a 1024-byte transfer less its 4-byte head
constexpr int TrcRecMax = 1536;   // ring 4
constexpr int RepNetRecMax = 4 + 1528; // ring 8: no reply carries more than a packet's data

constexpr int RepPortMax = 516;
constexpr int RepNetMax = 2000;
constexpr int RepNetChMax = 1000;
constexpr int MonBufferSize = 1024;
constexpr int TraceChannels = 16;
