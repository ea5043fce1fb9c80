#pragma once
// A radio panel on its own four rings (XCMP and text-message, transmit and
// receive), and the radio's side of them: messages written out by hand from
// the wire format, put into the receive rings; what the panel sent read back
// from the transmit rings.
#include "config/TFifo.h"
#include "config/TTermNetCfg.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtTest>
#include <memory>

namespace rig {

inline QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

inline QByteArray be16(int v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v)); }

// A target of five services: port base+s, pt 96+s, ssrc tag<<8 | s.
inline TNetRtpTarget target(quint16 base, quint32 tag, bool textPort = true)
{
    TNetRtpTarget t{};
    for (int s = 0; s < 5; ++s) {
        t.svc[s].port = (s == 2 && !textPort) ? 0 : quint16(base + s);
        t.svc[s].pt = quint8(96 + s);
        t.svc[s].ssrc = tag << 8 | quint32(s);
    }
    return t;
}

// Vendor broadcast 0xBFFF: kind, ready bit, then per service port, 0, pt, ssrc.
inline QByteArray pelk(int kind, bool ready, const TNetRtpTarget& t)
{
    QByteArray m = hex("BF FF");
    m.append(char(kind)).append(char(ready ? 1 : 0));
    for (const TNetRtpEntry& e : t.svc) {
        m += be16(e.port);
        m.append('\0').append(char(e.pt));
        m += be16(int(e.ssrc >> 16)) + be16(int(e.ssrc & 0xFFFF));
    }
    return m;
}

// Status reply with the model number (condition 7).
inline QByteArray model(const QByteArray& text) { return hex("80 0E 00 07") + text; }

// Display broadcast for a region (0-based), text as big-endian UTF-16.
inline QByteArray display(int region, const QString& text)
{
    QByteArray m = hex("B4 01");
    m.append(char(region + 1)).append('\0');
    m += be16(text.size() * 2);
    for (QChar c : text)
        m += be16(c.unicode());
    return m;
}

struct Ind {
    int id, state, count, bits, time, repeat;
};

// Indicator broadcast with 9-byte entries.
inline QByteArray indicators(const QList<Ind>& list)
{
    QByteArray m = hex("B4 02");
    m.append(char(list.size())).append(char(9)).append('\0');
    for (const Ind& i : list) {
        m += be16(i.id);
        m.append(char(i.state)).append(char(i.count));
        m += be16(i.bits) + be16(i.time);
        m.append(char(i.repeat));
    }
    return m;
}

// Transmit control broadcast: mode, state.
inline QByteArray txCtrl(int mode, int state)
{
    QByteArray m = hex("B4 15");
    m.append(char(mode)).append(char(state));
    return m;
}

// The PUI broadcast the panel sends for a key.
inline QByteArray pui(int code, int state)
{
    QByteArray m = hex("B4 05 00 00") + be16(code);
    m.append(char(state)).append('\0').append('\3');
    return m;
}

// CRC-16/XMODEM, bit by bit.
inline quint16 xmodem(const QByteArray& d)
{
    quint16 crc = 0;
    for (char ch : d) {
        crc ^= quint16(quint8(ch) << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? quint16(crc << 1 ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// A text-message frame as the radio sends it.
inline QByteArray tmsFrame(quint32 addr, const QByteArray& pdu)
{
    QByteArray body;
    body += be16(int(addr >> 16)) + be16(int(addr & 0xFFFF));
    body.append('\0').append('\0');
    body += be16(pdu.size());
    body += pdu;
    const quint16 crc = xmodem(body);
    return be16(crc) + body;
}

inline QByteArray utf16le(const QString& s)
{
    QByteArray out;
    for (QChar c : s)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

// The panel's rings; whatever the panel puts into a transmit ring is taken out
// at once, inside the put, as the network engine does.
struct Rings {
    TFifo xcmpTx{16384}, xcmpRx{16384}, tmsTx{16384}, tmsRx{16384};
    QList<QByteArray> xcmpOut, tmsOut;
    Rings()
    {
        xcmpTx.Run(true); // as the network engine leaves them
        xcmpRx.Run(true);
        tmsRx.Run(true);
        QObject::connect(&xcmpTx, &TFifo::Data, [this] { xcmpOut += drain(xcmpTx); });
        QObject::connect(&tmsTx, &TFifo::Data, [this] { tmsOut += drain(tmsTx); });
    }
    void radio(const QByteArray& m) { QVERIFY(xcmpRx.Put(m.constData(), quint16(m.size()))); }
    void radioText(const QByteArray& m) { QVERIFY(tmsRx.Put(m.constData(), quint16(m.size()))); }
    static QList<QByteArray> drain(TFifo& f)
    {
        QList<QByteArray> out;
        quint8 buf[1600];
        quint16 len = 0;
        while (f.Get(buf, &len, sizeof buf))
            out << QByteArray(reinterpret_cast<const char*>(buf), len);
        return out;
    }
    QList<QByteArray> sent() { return take(xcmpOut); }
    QList<QByteArray> sentText() { return take(tmsOut); }
    static QList<QByteArray> take(QList<QByteArray>& l)
    {
        QList<QByteArray> out;
        out.swap(l);
        return out;
    }
};

} // namespace rig
