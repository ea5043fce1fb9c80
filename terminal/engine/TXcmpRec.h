#pragma once
// Items the XCMP codec queues for its radio panel.
#include "config/TTermNetCfg.h"
#include <QString>
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 1)
// What the radio announces in its vendor broadcast 0xBFFF, 44 bytes.
struct XcmpPelkRec {
    quint8 ready;        // bit 0 of message byte 3
    quint8 type;         // 0 audio only, 1 accessory port, 2 GM-series, 3 DM-series
    quint16 reserved;
    TNetRtpTarget dst;   // where the terminal sends its packets, per service
};

// One indicator item of an indicator reply or broadcast, 10 bytes.
struct XcmpIndRec {
    quint16 id;          // indicator identifier
    quint8 state;
    quint8 count;
    quint16 bits;        // pattern bits
    quint16 time;
    quint8 repeat;
    quint8 reserved;
};
#pragma pack(pop)

static_assert(sizeof(XcmpPelkRec) == 44, "XcmpPelkRec is 44 bytes");
static_assert(offsetof(XcmpPelkRec, dst) == 4, "XcmpPelkRec.dst");
static_assert(sizeof(XcmpIndRec) == 10, "XcmpIndRec is 10 bytes");
static_assert(offsetof(XcmpIndRec, repeat) == 8, "XcmpIndRec.repeat");

// One line of display text: the display region (0-based) and its text.
struct XcmpDispRec {
    quint8 region = 0;
    QString text;
};
