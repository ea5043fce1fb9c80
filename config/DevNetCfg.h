#pragma once
// The network and hardware blocks of DevFile, packed and little-endian as they stand in
// the record and in *.mcd files: the eight IP channels, the ARP hold time, the Ethernet
// MAC and PHY registers and the board identity. Each block converts to its bytes.

// NetChCfg: the settings block of one controller IP channel: 83 little-endian u16 words, eight of
// them in DevFile from offset 1408 (channel c at 1408 + 166 * c). An IPv4 address takes
// two words, high half first. The groups of words 14-21 (IP layer), 22-35 (UDP), 36-51
// (TCP), 52-62 (RTP) and 63-82 (LCP) are what the controller's protocol stack reads; the
// own and remote address and ports appear once for the channel (words 3-8) and again in
// every group that uses them.
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 1)
struct NetChCfg {
    quint16 radioIf;        //  0 radio interface: 0 port 1, 1 port 2, 2 none
    quint16 protocol;       //  1 0 "V515:LCP", 1 "TCP, RTP"
    quint16 mode;           //  2 1 server, 0 client
    quint16 ownAddr[2];     //  3 own IPv4 address
    quint16 ownPort;        //  5 own XCMP port
    quint16 remAddr[2];     //  6 remote controller's address
    quint16 remPort;        //  8 remote controller's XCMP port
    quint16 rtpPort[5];     //  9 RTP ports: audio, ARS, TMS, Location, Telemetry
    quint16 ipOwnAddr[2];   // 14 IP layer: own address
    quint16 ipGateway[2];   // 16 IP layer: default gateway
    quint16 ipMask[2];      // 18 IP layer: subnet mask
    quint16 ipMtu;          // 20 MTU, bytes
    quint16 ipTtl;          // 21 TTL of sent packets
    quint16 udpOwnAddr[2];  // 22 UDP: own address
    quint16 udpPeerAddr[2]; // 24 UDP: peer address, always 0
    quint16 udpOwnPort[5];  // 26 UDP: own ports
    quint16 udpPeerPort[5]; // 31 UDP: peer ports, always 0
    quint16 tcpOwnAddr[2];  // 36 TCP: own address
    quint16 tcpRemAddr[2];  // 38 TCP: remote address in client mode, else 0
    quint16 tcpOwnPort;     // 40 TCP: own XCMP port
    quint16 tcpRemPort;     // 41 TCP: remote XCMP port in client mode, else 0
    quint16 tos;            // 42 type-of-service byte of sent packets
    quint16 tcpKeepIntv;    // 43 keep-alive interval, s
    quint16 tcpKeepTimer;   // 44 keep-alive timer, s
    quint16 tcpKeepCount;   // 45 keep-alive count
    quint16 tcpRetrTime;    // 46 retransmission time-out, 31.25 ms ticks
    quint16 tcpRetrCount;   // 47 retransmission count
    quint16 tcpConnTimer;   // 48 connection request timer, s
    quint16 tcpAckTime;     // 49 acknowledgement time-out, ticks
    quint16 tcpCloseTime;   // 50 connection close time-out, ticks
    quint16 tcpFlags;       // 51 bit 0 server mode, bit 1 adaptive retransmission
    quint16 rtpFlags;       // 52 bit 0 server mode
    quint16 rtpPt[5];       // 53 RTP payload types of the five services
    quint16 rtcpIntv[5];    // 58 RTCP report intervals, s
    quint16 lcpOwnAddr[2];  // 63 LCP: own address
    quint16 lcpRemAddr[2];  // 65 LCP: remote address in client mode, else 0
    quint16 lcpOwnPort;     // 67 LCP: own XCMP port
    quint16 lcpRemPort;     // 68 LCP: remote XCMP port in client mode, else 0
    quint16 lcpTos;         // 69 LCP: type-of-service byte (copy of word 42)
    quint16 lcpRes0;        // 70 kept as the record holds it
    quint16 lcpN0;          // 71 number of ARP requests
    quint16 lcpN1;          // 72 largest packet: bytes / 16 - 1
    quint16 lcpN2;          // 73 packet retransmissions
    quint16 lcpN3;          // 74 link-check packets
    quint16 lcpK;           // 75 buffer window size
    quint16 lcpT0;          // 76 link reset timer, ticks
    quint16 lcpT1;          // 77 longest retransmission time, ticks
    quint16 lcpT2;          // 78 acknowledgement timer, ticks
    quint16 lcpT3;          // 79 link-check timer, ticks
    quint16 lcpLoss;        // 80 link-loss time = T3 * (N3 + 1), ticks
    quint16 lcpFlags;       // 81 bit 0 acknowledge, bit 1 adaptive timers, bit 4 server mode
    quint16 lcpRes1;        // 82 kept as the record holds it

    // The block as bytes, as the record and its files hold it.
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};
#pragma pack(pop)

constexpr int NetChCfgSize = 166;
constexpr int NetChCfgWords = 83;
constexpr int NetChCount = 8;

// Flag bits of words 51, 52 and 81.
constexpr quint16 NetTcpServer = 0x0001;
constexpr quint16 NetTcpAdaptive = 0x0002;
constexpr quint16 NetRtpServer = 0x0001;
constexpr quint16 NetLcpAck = 0x0001;
constexpr quint16 NetLcpAdaptive = 0x0002;
constexpr quint16 NetLcpServer = 0x0010;

// Radio interface values of word 0.
enum NetRadioIf : quint16 { NetIfRadio1 = 0, NetIfRadio2 = 1, NetIfNone = 2 };

// Word n of the block lies at byte 2 * n.
#define KV_NETCH_AT(field, word) static_assert(offsetof(NetChCfg, field) == 2 * (word), #field)
static_assert(sizeof(NetChCfg) == NetChCfgSize, "NetChCfg is 166 bytes");
KV_NETCH_AT(radioIf, 0);
KV_NETCH_AT(protocol, 1);
KV_NETCH_AT(mode, 2);
KV_NETCH_AT(ownAddr, 3);
KV_NETCH_AT(ownPort, 5);
KV_NETCH_AT(remAddr, 6);
KV_NETCH_AT(remPort, 8);
KV_NETCH_AT(rtpPort, 9);
KV_NETCH_AT(ipOwnAddr, 14);
KV_NETCH_AT(ipGateway, 16);
KV_NETCH_AT(ipMask, 18);
KV_NETCH_AT(ipMtu, 20);
KV_NETCH_AT(ipTtl, 21);
KV_NETCH_AT(udpOwnAddr, 22);
KV_NETCH_AT(udpPeerAddr, 24);
KV_NETCH_AT(udpOwnPort, 26);
KV_NETCH_AT(udpPeerPort, 31);
KV_NETCH_AT(tcpOwnAddr, 36);
KV_NETCH_AT(tcpRemAddr, 38);
KV_NETCH_AT(tcpOwnPort, 40);
KV_NETCH_AT(tcpRemPort, 41);
KV_NETCH_AT(tos, 42);
KV_NETCH_AT(tcpKeepIntv, 43);
KV_NETCH_AT(tcpKeepTimer, 44);
KV_NETCH_AT(tcpKeepCount, 45);
KV_NETCH_AT(tcpRetrTime, 46);
KV_NETCH_AT(tcpRetrCount, 47);
KV_NETCH_AT(tcpConnTimer, 48);
KV_NETCH_AT(tcpAckTime, 49);
KV_NETCH_AT(tcpCloseTime, 50);
KV_NETCH_AT(tcpFlags, 51);
KV_NETCH_AT(rtpFlags, 52);
KV_NETCH_AT(rtpPt, 53);
KV_NETCH_AT(rtcpIntv, 58);
KV_NETCH_AT(lcpOwnAddr, 63);
KV_NETCH_AT(lcpRemAddr, 65);
KV_NETCH_AT(lcpOwnPort, 67);
KV_NETCH_AT(lcpRemPort, 68);
KV_NETCH_AT(lcpTos, 69);
KV_NETCH_AT(lcpRes0, 70);
KV_NETCH_AT(lcpN0, 71);
KV_NETCH_AT(lcpN1, 72);
KV_NETCH_AT(lcpN2, 73);
KV_NETCH_AT(lcpN3, 74);
KV_NETCH_AT(lcpK, 75);
KV_NETCH_AT(lcpT0, 76);
KV_NETCH_AT(lcpT1, 77);
KV_NETCH_AT(lcpT2, 78);
KV_NETCH_AT(lcpT3, 79);
KV_NETCH_AT(lcpLoss, 80);
KV_NETCH_AT(lcpFlags, 81);
KV_NETCH_AT(lcpRes1, 82);
#undef KV_NETCH_AT

#pragma pack(push, 1)
// ArpCfg, one word at 2736, right behind the eighth NetChCfg.
struct ArpCfg {
    quint16 hold; // ARP entry hold time, seconds, 1-65535
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};

// MacCfg, 24 bytes at 2738: six registers of the two MAC ports, side by side.
struct MacCfg {
    quint16 reg[12]; // MacReg order
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};
enum MacReg {
    MacFfr0, MacFfr1, MacFlow0, MacFlow1, MacHth0, MacHth1,
    MacHtl0, MacHtl1, MacVlan0, MacVlan1, MacRtp0, MacRtp1, MacRegCount
};

// PhyCfg, 64 bytes at 2762: sixteen PHY register writes.
struct PhyEntry {
    quint16 reg; // register number
    quint16 val; // value written
};
struct PhyCfg {
    PhyEntry e[16];
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};

// BoardCfg, 212 bytes at 2826: the board identity, kept on the controller as it stands.
struct BoardCfg {
    quint8 mac[6];      // Ethernet address, byte 0 shown first
    quint16 serial;     // serial number
    quint16 year;       // manufacturing date
    quint8 month;
    quint8 day;
    quint8 descLen;     // bytes of the description; a value above the field is cut to it
    quint8 desc[199];   // description, Latin-1
    operator quint8*() { return reinterpret_cast<quint8*>(this); }
    operator const quint8*() const { return reinterpret_cast<const quint8*>(this); }
};
#pragma pack(pop)

constexpr quint16 ArpHoldDefault = 120;
constexpr int MacCfgSize = 24;
constexpr int PhyCfgSize = 64;
constexpr int PhyEntries = 16;
constexpr int BoardCfgSize = 212;
constexpr int BoardDescMax = 199;

static_assert(sizeof(ArpCfg) == 2 && offsetof(ArpCfg, hold) == 0, "ArpCfg is one word");
static_assert(sizeof(MacCfg) == MacCfgSize, "MacCfg is 24 bytes");
static_assert(offsetof(MacCfg, reg) == 0, "MAC registers");
static_assert(MacRegCount == 12 && MacFlow0 * 2 == 4 && MacHth0 * 2 == 8 && MacHtl0 * 2 == 12 &&
                  MacVlan0 * 2 == 16 && MacRtp0 * 2 == 20 && MacRtp1 * 2 == 22,
              "MAC register offsets");
static_assert(sizeof(PhyEntry) == 4, "PhyEntry is 4 bytes");
static_assert(offsetof(PhyEntry, reg) == 0 && offsetof(PhyEntry, val) == 2, "PHY entry fields");
static_assert(sizeof(PhyCfg) == PhyCfgSize, "PhyCfg is 64 bytes");
static_assert(sizeof(BoardCfg) == BoardCfgSize, "BoardCfg is 212 bytes");
static_assert(offsetof(BoardCfg, mac) == 0, "board mac");
static_assert(offsetof(BoardCfg, serial) == 6, "board serial");
static_assert(offsetof(BoardCfg, year) == 8, "board year");
static_assert(offsetof(BoardCfg, month) == 10, "board month");
static_assert(offsetof(BoardCfg, day) == 11, "board day");
static_assert(offsetof(BoardCfg, descLen) == 12, "board description length");
static_assert(offsetof(BoardCfg, desc) == 13, "board description");
