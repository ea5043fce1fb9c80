#include "SimReports.h"

namespace v612::reports {

namespace {

// Reply bytes addressed as a report page addresses its record: a page's offset less
// `base` is the reply's. Words go out big-endian; a byte at an even offset is the low
// byte of the word there (the second on the wire), one at an odd offset its high byte.
class Wire
{
public:
    Wire(int size, int base) : b(size, '\0'), base(base) {}

    Wire& u16(int off, quint32 v)
    {
        const int i = off - base;
        if (i >= 0 && i + 2 <= b.size()) {
            b[i] = char(v >> 8);
            b[i + 1] = char(v);
        }
        return *this;
    }
    Wire& u32(int off, quint32 v) { return u16(off, v >> 16).u16(off + 2, v & 0xFFFF); }
    Wire& u8(int off, quint8 v)
    {
        const int i = (off & ~1) - base + ((off & 1) ? 0 : 1);
        if (i >= 0 && i < b.size())
            b[i] = char(v);
        return *this;
    }

    QByteArray b;

private:
    int base;
};

constexpr quint32 ip(int a, int b, int c, int d)
{
    return quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d);
}

// Events at `perSecond` over `ms`.
quint32 count(qint64 ms, double perSecond)
{
    return quint32(qint64(double(ms) * perSecond / 1000.0));
}

// A triangle wave over 0..span, one step a second.
int wave(qint64 ms, int span)
{
    if (span <= 0)
        return 0;
    const int s = int((ms / 1000) % (2 * span));
    return s < span ? s : 2 * span - s;
}

// A voltage as a Q4.12 word.
quint16 volts(double v)
{
    return quint16(qint64(v * 4096.0 + 0.5));
}

// Load from the idle count: load = (clock - factor * idle) / clock; factor 29 for the
// DSP, 15 for the MCU.
quint32 idleFor(int loadPercent, quint32 factor)
{
    return quint32(96000000.0 * (100 - loadPercent) / 100.0 / factor);
}

// The TCP control link as the IP-channel report and a DM radio's port report carry it,
// 62 bytes from `at`: state, both ends, both buffers and ten counters.
void tcpLink(Wire& w, int at, quint32 ctrlAddr, quint16 ctrlPort, quint32 peerAddr, quint16 peerPort, qint64 ms)
{
    const quint32 sent = count(ms, 4), got = count(ms, 3.5);
    w.u16(at, 3); // Connected
    w.u16(at + 2, ctrlPort).u32(at + 4, ctrlAddr);
    w.u16(at + 8, peerPort).u32(at + 10, peerAddr);
    w.u16(at + 14, 4096).u16(at + 16, quint16(64 * wave(ms, 6)));  // receive buffer: size, used
    w.u16(at + 18, 4096).u16(at + 20, quint16(128 * wave(ms, 5))); // transmit buffer: size, used
    w.u32(at + 22, sent * 58).u32(at + 26, sent);
    w.u32(at + 30, got * 61).u32(at + 34, got);
    w.u32(at + 38, count(ms, 0.01)).u32(at + 42, count(ms, 0.005)).u32(at + 46, count(ms, 0.02));
    w.u32(at + 50, 1 + quint32(ms / 3600000));            // established connections
    w.u32(at + 54, quint32(0x0A3D + 0x20 * wave(ms, 8))); // mean delay, 16.16 s
    w.u32(at + 58, 32);                                   // retransmission timer: 1 s
}

} // namespace

QByteArray dsp(qint64 ms, quint32 up)
{
    Wire w(16, 0);
    w.u32(0, up).u32(4, idleFor(30 + wave(ms, 12), 29));
    w.u32(8, count(ms, 0.002)).u32(12, count(ms, 0.001));
    return w.b;
}

QByteArray mcu(qint64 ms, quint32 up)
{
    Wire w(32, 0);
    w.u32(0, up).u32(4, idleFor(18 + wave(ms, 9), 15));
    w.u32(8, count(ms, 0.003)).u32(12, count(ms, 0.001)).u32(16, count(ms, 0.0015));
    w.u32(20, count(ms, 0.004)).u32(24, count(ms, 0.0005)).u32(28, count(ms, 0.001));
    return w.b;
}

QByteArray phy(qint64 ms)
{
    Wire w(28, 0);
    w.u32(0, 7); // link on, 100 Mbit/s, full duplex
    w.u32(4, count(ms, 0.05)).u32(8, count(ms, 0.01)).u32(12, count(ms, 84));
    w.u32(16, count(ms, 0.002)).u32(20, count(ms, 0.001)).u32(24, count(ms, 97));
    return w.b;
}

QByteArray net(qint64 ms)
{
    Wire w(316, 0);
    const quint32 macOut = count(ms, 84), macIn = count(ms, 97);
    w.u32(0, macOut * 190).u32(4, macOut).u32(8, count(ms, 0.01));
    w.u32(12, macIn * 176).u32(16, macIn).u32(20, count(ms, 0.002)).u32(24, count(ms, 0.3));
    // The ARP table: the terminals and the gateway the controller talks to, each
    // entry's time running down and starting again as it is refreshed.
    const struct {
        quint32 addr;
        quint16 mac[3];
    } arp[] = {
        {ip(192, 168, 10, 254), {0x001B, 0x2163, 0x0A01}},
        {ip(192, 168, 10, 100), {0x3C97, 0x0E5A, 0x41C2}},
        {ip(192, 168, 10, 101), {0x3C97, 0x0E5A, 0x41C3}},
        {ip(192, 168, 10, 102), {0x0050, 0xB6F0, 0x1D0B}},
    };
    for (int i = 0; i < int(sizeof arp / sizeof arp[0]); ++i) {
        const int e = 28 + 12 * i;
        w.u32(e, arp[i].addr).u16(e + 4, quint16(1200 - (ms / 1000 + 311 * i) % 1200));
        w.u16(e + 6, arp[i].mac[0]).u16(e + 8, arp[i].mac[1]).u16(e + 10, arp[i].mac[2]);
    }
    const quint32 ipOut = count(ms, 80), ipIn = count(ms, 92);
    w.u32(220, ipOut * 176).u32(224, ipOut).u32(228, ipIn * 162).u32(232, ipIn);
    w.u32(236, count(ms, 0.001)).u32(240, count(ms, 0.2));
    const quint32 udpOut = count(ms, 72), udpIn = count(ms, 85);
    w.u32(244, udpOut * 180).u32(248, udpOut).u32(252, udpIn * 168).u32(256, udpIn);
    w.u32(260, count(ms, 0.001)).u32(264, count(ms, 0.15));
    w.u32(268, count(ms, 0.001)).u32(272, count(ms, 0.002)).u32(276, count(ms, 0.003)).u32(280, count(ms, 0.01));
    const quint32 xcmpOut = count(ms, 4), xcmpIn = count(ms, 3.5);
    w.u32(284, xcmpOut).u32(288, xcmpOut * 58).u32(292, xcmpIn).u32(296, xcmpIn * 61);
    const quint32 rtpOut = count(ms, 50), rtpIn = count(ms, 50);
    w.u32(300, rtpOut).u32(304, rtpOut * 172).u32(308, rtpIn).u32(312, rtpIn * 172);
    return w.b;
}

QByteArray netCh(int ch, int protocol, qint64 ms)
{
    const quint32 own = ip(192, 168, 10, 1), peer = ip(192, 168, 10, quint8(100 + ch));
    const quint16 ownPort = quint16(30010 + ch), peerPort = quint16(40010 + ch);
    if (protocol == 0) {
        // The protocol word, then the LCP link (body offsets from reply byte 2).
        Wire w(2 + 70, -2);
        w.u16(-2, 0);
        w.u16(0, 2); // Connected
        w.u16(2, ownPort).u32(4, own).u16(8, peerPort).u32(10, peer);
        w.u16(14, quint16(96 * wave(ms, 7))).u16(16, 2048); // transmit buffer: used, size
        w.u32(18, 1 + quint32(ms / 3600000)).u32(22, quint32(0x0A3D + 0x20 * wave(ms, 8)));
        const quint32 dataOut = count(ms, 2), dataIn = count(ms, 1.8);
        w.u32(26, dataOut).u32(30, dataOut * 40).u32(34, count(ms, 0.02)).u32(38, 32);
        w.u32(42, dataIn).u32(46, dataIn * 44);
        const quint32 audOut = count(ms, 50), audIn = count(ms, 50);
        w.u32(50, audOut).u32(54, audOut * 160).u32(58, audIn).u32(62, audIn * 160).u32(66, count(ms, 0.05));
        return w.b;
    }
    // The protocol word, the TCP link, then the five RTP services (audio, ARS, TMS,
    // location, telemetry): addresses and receive ports, and a block of each.
    Wire w(2 + 540, -2);
    w.u16(-2, 1);
    tcpLink(w, 0, own, ownPort, peer, peerPort, ms);
    w.u32(62, own);
    for (int k = 0; k < 5; ++k)
        w.u16(66 + 2 * k, quint16(50000 + 100 * ch + 2 * k));
    w.u32(76, peer);
    const quint32 ntpSeconds = 3975000000u + quint32(ms / 1000); // an NTP time in 2025
    for (int k = 0; k < 5; ++k) {
        const int s = 80 + 92 * k;
        const double rate = k == 0 ? 50 : 1.0 / (4 + k); // audio, or a message now and then
        const int payload = k == 0 ? 160 : 48 + 16 * k;
        const quint32 out = count(ms, rate), in = count(ms, rate * 0.98);
        const quint32 lost = count(ms, rate * 0.002);
        w.u32(s, quint32(50000 + 100 * ch + 2 * k));                 // transmit port
        w.u32(s + 4, (0x5EC00000u | quint32(ch) << 8 | quint32(k))); // transmit SSRC
        w.u32(s + 8, k == 0 ? 8 : quint32(96 + k));                  // payload types: PCMA, then dynamic
        w.u32(s + 12, (1000 + out) & 0xFFFF).u32(s + 16, out).u32(s + 20, out * quint32(payload));
        w.u32(s + 24, quint32(wave(ms, 3)) << 24 | lost); // fraction lost, cumulative lost
        w.u32(s + 28, 0x00010000u + in).u32(s + 32, quint32(0x0148 + 0x10 * wave(ms, 5)));
        w.u32(s + 36, (ntpSeconds - 5) << 16).u32(s + 40, 0x00004000);
        w.u32(s + 44, (0xA1100000u | quint32(ch) << 8 | quint32(k))); // receive SSRC
        w.u32(s + 48, k == 0 ? 8 : quint32(96 + k));
        w.u32(s + 52, (2000 + in) & 0xFFFF).u32(s + 56, in).u32(s + 60, lost);
        w.u32(s + 64, quint32(0x0120 + 0x10 * wave(ms, 4))).u32(s + 68, in * quint32(payload));
        w.u32(s + 72, ntpSeconds).u32(s + 76, quint32(quint64(ms % 1000) * 4294967u));
        w.u32(s + 80, quint32(ms * 8)).u32(s + 84, out).u32(s + 88, out * quint32(payload));
    }
    return w.b;
}

QByteArray jitter(int ch, qint64 ms)
{
    Wire w(16, 0);
    const quint32 decoded = count(ms, 50);
    w.u32(0, quint32(0x0148 + 0x18 * wave(ms + 1000 * ch, 6)));  // 5 ms and a little more
    w.u32(4, quint32(0x0F5C + 0x40 * wave(ms + 1000 * ch, 10))); // 60 ms and a little more
    w.u32(8, decoded).u32(12, decoded / 400);
    return w.b;
}

QByteArray port(int port, int mode, qint64 ms)
{
    Wire w(516, 28);
    const bool keyed = (ms / 3000) % 4 == 1; // the radio keyed now and then
    w.u8(28, quint8(mode));
    w.u16(30, quint16(1u << (port & 7))); // the IP channel of the port connected
    w.u16(32, quint16(32 * wave(ms, 8))).u16(34, 1024);
    w.u16(36, quint16(48 * wave(ms, 6))).u16(38, 1024);
    w.u32(40, 1 + quint32(ms / 1800000));
    switch (mode) {
    case 0: // audio transit
        w.u8(44, 0x01).u8(45, 1);
        break;
    case 1: // radio on I/O lines
    case 4: // repeater
        w.u8(44, 0x01).u8(45, 1).u8(46, keyed ? 0x01 : 0);
        w.u16(48, volts(12.6 + 0.1 * wave(ms, 3))).u16(50, volts(0.8 + 0.05 * wave(ms, 6)));
        if (mode == 1) {
            w.u16(52, keyed ? 0x05 : 0x04);
        } else {
            w.u16(52, keyed ? quint16(3000 - (ms % 3000) / 20) : 0); // PTT reset timer, 20 ms units
            w.u16(54, keyed ? 0x05 : 0x04);
        }
        break;
    case 2: // GM radio
        w.u32(44, count(ms, 0.01)).u32(48, count(ms, 0.02));
        w.u8(52, 0x01).u8(53, 1).u8(54, keyed ? 0x01 : 0).u8(55, keyed ? 1 : 0);
        w.u8(56, 0x03).u16(58, volts(13.2 + 0.1 * wave(ms, 4))).u16(60, volts(4.9 + 0.02 * wave(ms, 3)));
        w.u16(62, 4); // ready
        break;
    case 3: { // DM radio over USB
        w.u8(44, 0x01).u8(45, 1).u8(46, keyed ? 0x01 : 0);
        w.u16(48, volts(13.6 + 0.1 * wave(ms, 4))).u16(50, volts(1.1 + 0.05 * wave(ms, 5)));
        const quint32 macOut = count(ms, 6), macIn = count(ms, 7);
        w.u32(52, macOut * 120).u32(56, macOut).u32(60, count(ms, 0.01));
        w.u32(64, macIn * 110).u32(68, macIn).u32(72, count(ms, 0.002)).u32(76, count(ms, 0.005));
        const quint32 ipOut = count(ms, 5.5), ipIn = count(ms, 6.5);
        w.u32(80, ipOut * 100).u32(84, ipOut).u32(88, ipIn * 96).u32(92, ipIn);
        w.u32(96, count(ms, 0.001)).u32(100, count(ms, 0.003));
        const quint32 udpOut = count(ms, 1.5), udpIn = count(ms, 2);
        w.u32(104, udpOut * 60).u32(108, udpOut).u32(112, udpIn * 52).u32(116, udpIn);
        w.u32(120, count(ms, 0.001)).u32(124, count(ms, 0.002));
        tcpLink(w, 128, ip(192, 168, 10, 1), 8002, ip(192, 168, 10, 2), 8002, ms);
        // Application counters: four the pages do not show, then XNL, DHCP, ARS, TMS,
        // location and telemetry.
        const double perService[] = {4, 0.01, 0.2, 0.1, 0.5, 0.05};
        const int sizes[] = {24, 300, 40, 90, 60, 36};
        for (int i = 0; i < 4; ++i)
            w.u32(190 + 4 * i, count(ms, 1));
        for (int k = 0; k < 6; ++k) {
            const int at = 206 + 16 * k;
            const quint32 out = count(ms, perService[k]), in = count(ms, perService[k] * 1.1);
            w.u32(at, out).u32(at + 4, out * quint32(sizes[k])).u32(at + 8, in).u32(at + 12, in * quint32(sizes[k]));
        }
        w.u32(302, count(ms, 0.01)).u32(306, count(ms, 0.005)).u32(310, count(ms, 0.02));
        // The USB host channels: control, interrupt, data receive, data transmit; each
        // with three driver counters and the ten interrupt flags of its channel.
        const double traffic[] = {1, 125, 7, 6};
        for (int c = 0; c < 4; ++c) {
            const int at = 314 + 52 * c;
            const quint32 n = count(ms, traffic[c]);
            w.u32(at, n).u32(at + 4, c == 0 ? n : n / 10).u32(at + 8, count(ms, 0.001 * (c + 1)));
            const quint32 flags[] = {0, n, n, 0, n / 1000, count(ms, 0.001), 0, count(ms, 0.002), n / 200, n / 3};
            for (int f = 0; f < 10; ++f)
                w.u32(at + 12 + 4 * f, flags[f]);
        }
        break;
    }
    default:
        break;
    }
    return w.b;
}

} // namespace v612::reports
