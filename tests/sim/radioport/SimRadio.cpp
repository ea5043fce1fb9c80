/*
 * Plays the radio's end of the link, driven by the signals of its port object. A new link resets
 * the per-link state and announces the radio's ports; XCMP messages then go through readXcmp to
 * onMessage, while readDatagrams splits UDP traffic between the echo and onTms. Display broadcasts
 * depend on the asked set, which a display request fills and both link events clear. Nothing goes
 * out on the text stream until the terminal's own 0xBFFF message has filled the terminal array.
 */
#include "sim/radioport/SimRadio.h"
#include "sim/radioport/SimWire.h"
#include <QTime>

namespace {

constexpr quint16 PuiPtt = 1;
constexpr quint16 LedRed = 11;

using simwire::be16;
using simwire::be32;
using simwire::rd16;
using simwire::rd32;

// Display text as the radio sends it: UTF-16 big-endian, closed by U+0000.
QByteArray displayText(const QString& text)
{
    // The length in front counts bytes and includes the terminator: "AB" makes t six bytes long,
    // so the result is 00 06 00 41 00 42 00 00.
    QByteArray t;
    for (QChar c : text)
        be16(t, c.unicode());
    be16(t, 0);
    QByteArray b;
    be16(b, quint16(t.size()));
    return b + t;
}

quint16 xmodem(const QByteArray& d)
{
    quint16 crc = 0;
    for (char ch : d) {
        crc ^= quint16(quint8(ch) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16(crc << 1 ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray tmsFrame(quint32 addr, const QByteArray& pdu)
{
    // The checksum covers everything behind itself, so the body is built first. In the finished
    // frame the address is at offset 2, the PDU length at 8 and the PDU at 10, where onTms reads
    // them.
    QByteArray body;
    be32(body, addr);
    body.append('\0').append('\0');
    be16(body, quint16(pdu.size()));
    body += pdu;
    QByteArray f;
    be16(f, xmodem(body));
    return f + body;
}

} // namespace

SimRadio::SimRadio(quint8 k, const QByteArray& m, bool textMessages, QObject* parent)
    : QObject(parent), kind(k), model(m)
{
    // The sockets are opened here because linkUp sends their numbers. With k = 3 the SSRCs are
    // 0xA1000300 for audio and 0xA1000302 for texts.
    targets[0] = SimTarget{8, port.openUdp(), 0xA1000000u | k << 8}; // audio, A-law
    if (textMessages)
        targets[2] = SimTarget{100, port.openUdp(), 0xA1000002u | k << 8};
    clock.setInterval(1000);
    connect(&clock, &QTimer::timeout, this, &SimRadio::tick);
    connect(&port, &SimRadioPort::linkUp, this, &SimRadio::linkUp);
    connect(&port, &SimRadioPort::linkDown, this, &SimRadio::linkDown);
    connect(&port, &SimRadioPort::xcmpArrived, this, &SimRadio::readXcmp);
    connect(&port, &SimRadioPort::datagramArrived, this, &SimRadio::readDatagrams);
}

QString SimRadio::textOf(int region) const
{
    if (region == clockRegion)
        return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    return texts.value(region);
}

QByteArray SimRadio::displayReply(int region, const QString& text)
{
    QByteArray b;
    be16(b, 0x8401);
    b.append('\0');              // result: done
    b.append('\1').append('\0'); // as asked
    b.append(char(region + 1));
    b.append(4, '\0');
    return b + displayText(text);
}

QByteArray SimRadio::displayBroadcast(int region, const QString& text)
{
    QByteArray b;
    be16(b, 0xB401);
    b.append(char(region + 1)).append('\0');
    return b + displayText(text);
}

QByteArray SimRadio::indicatorReply(const QList<Indicator>& list)
{
    QByteArray b;
    be16(b, 0x8402);
    b.append('\0').append('\0');
    b.append(char(list.size())).append(char(9)).append('\0');
    for (const Indicator& i : list) {
        be16(b, i.id);
        b.append(char(i.state)).append('\0'); // steady: no pattern, time or repeat
        b.append(5, '\0');
    }
    return b;
}

QByteArray SimRadio::txBroadcast(bool on)
{
    QByteArray b;
    be16(b, 0xB415);
    b.append('\0').append(char(on ? 1 : 0)); // mode 0, state on or off
    return b;
}

QByteArray SimRadio::tmsText(quint32 addr, quint8 seq, const QString& text)
{
    QByteArray pdu;
    pdu.append(char(0xE0)).append('\0');
    // The seven-bit sequence number is split: five low bits here, bits 5 and 6 in the next byte,
    // so 37 (0x25) becomes 85 24.
    pdu.append(char(0x80 + (seq & 0x1F))).append(char((seq & 0x60) + 0x04));
    // The radio's texts carry two characters ahead of the message.
    for (QChar c : QStringLiteral("  ") + text)
        pdu.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return tmsFrame(addr, pdu);
}

QByteArray SimRadio::tmsAck(quint32 addr, quint8 seq, bool positive)
{
    QByteArray pdu;
    pdu.append(char(positive ? 0x9F : 0xDF)).append('\0');
    // Bit 7 announces a second byte, sent only for numbers above 31: 5 gives 05, 37 gives 85 20.
    pdu.append(char((seq & 0x1F) | ((seq & 0x60) ? 0x80 : 0)));
    if (seq & 0x60)
        pdu.append(char(seq & 0x60));
    return tmsFrame(addr, pdu);
}

void SimRadio::linkUp()
{
    // A new link can replace a live one without linkDown, so the state is reset here too. The
    // clock may still be running then, but show sends nothing while asked is empty.
    for (SimTarget& t : terminal)
        t = SimTarget{};
    asked.clear();
    tx = false;
    echo.reset();
    port.sendPelk(kind, true, targets);
}

void SimRadio::linkDown()
{
    clock.stop();
    asked.clear();
    tx = false;
    echo.reset();
}

void SimRadio::readXcmp()
{
    // Taken as they come, so that a long run keeps no history.
    const QList<QByteArray> in = port.xcmp;
    port.xcmp.clear();
    for (const QByteArray& m : in)
        onMessage(m);
}

void SimRadio::onMessage(const QByteArray& m)
{
    if (m.size() < 2)
        return;
    switch (rd16(m, 0)) {
    case 0xBFFF: { // the terminal's own ports
        quint8 type = 0;
        bool ready = false;
        if (SimRadioPort::readPelk(m, &type, &ready, terminal))
            echo.setStream(targets[0].port, terminal[0].port, terminal[0].ssrc);
        break;
    }
    case 0x000E: // status: the model number
        if (m.size() >= 3 && quint8(m[2]) == 7) {
            QByteArray r;
            be16(r, 0x800E);
            // The explicit length 2 keeps the leading zero byte, at which a plain literal would
            // end.
            port.sendXcmp(r + QByteArray("\0\7", 2) + model);
        }
        break;
    case 0x0401: // display: one region
        // Byte 3 is the region plus one: 2 asks for region 1. Zero names no region and gets no
        // reply.
        if (m.size() >= 4 && quint8(m[3]) != 0) {
            const int region = quint8(m[3]) - 1;
            asked.insert(region);
            port.sendXcmp(displayReply(region, textOf(region)));
            // A repeated request must not restart the timer, which would put off the next tick.
            if (region == clockRegion && !clock.isActive())
                clock.start();
        }
        break;
    case 0x0402: // indicators
        port.sendXcmp(indicatorReply(indicators));
        break;
    case 0x0415: { // transmit control: the transmit state
        QByteArray r;
        be16(r, 0x8415);
        r.append('\0').append(char(0x80)).append('\0').append(char(tx ? 1 : 0));
        port.sendXcmp(r);
        break;
    }
    case 0xB405: { // a key
        if (m.size() < 7)
            break;
        const quint16 key = rd16(m, 4);
        const bool down = quint8(m[6]) != 0;
        if (key == PuiPtt) {
            tx = down;
            echo.setTransmit(down);
            port.sendXcmp(txBroadcast(down));
            QByteArray ind;
            be16(ind, 0xB402);
            ind.append('\1').append(char(9)).append('\0');
            be16(ind, LedRed);
            ind.append(char(down ? 1 : 0)).append(6, '\0');
            port.sendXcmp(ind);
        } else if (down && keyRegion >= 0) {
            // The key text is broadcast but not stored, so a later display request returns what
            // textOf gives for the region.
            show(keyRegion, QStringLiteral("PUI ") + QString::number(key));
        }
        break;
    }
    default:
        break;
    }
}

void SimRadio::show(int region, const QString& text)
{
    if (asked.contains(region))
        port.sendXcmp(displayBroadcast(region, text));
}

void SimRadio::tick()
{
    show(clockRegion, textOf(clockRegion));
}

void SimRadio::readDatagrams()
{
    const QList<SimDatagram> in = port.datagrams;
    port.datagrams.clear();
    for (const SimDatagram& d : in) {
        SimRtp p;
        if (d.to == targets[0].port)
            echo.take(d.data);
        else if (targets[2].port != 0 && d.to == targets[2].port && SimRtp::decode(d.data, &p) && p.pt == targets[2].pt)
            onTms(p.payload);
    }
}

void SimRadio::onTms(const QByteArray& f)
{
    // Twelve bytes are the ten in front of the PDU plus its first two, which are read below
    // without another size test.
    if (f.size() < 12 || rd16(f, 0) != xmodem(f.mid(2)))
        return;
    const quint32 addr = rd32(f, 2);
    const int len = rd16(f, 8);
    if (f.size() < 10 + len || len < 2)
        return;
    const quint8 head = quint8(f[10]);
    int at = 12 + quint8(f[11]);
    const int end = 10 + len;
    quint8 seq = 0;
    bool encoded = false; // the second extension byte names the text's encoding
    if ((head & 0x80) && at < end) {
        // Reverses the split made in tmsText: 85 24 gives 5 | 0x20 = 37.
        const quint8 e1 = quint8(f[at++]);
        seq = e1 & 0x1F;
        if ((e1 & 0x80) && at < end) {
            seq |= quint8(f[at++]) & 0x60;
            encoded = true;
        }
    }
    if (at > end)
        return;
    if ((head & 0x0F) != 0) // the terminal's acknowledgements of the radio's texts among them
        return;
    // A text message names its encoding; the terminal's service message at link-up, a
    // text PDU without text, has a single extension byte and is not answered.
    if (!encoded)
        return;
    QString text;
    // Low byte first, unlike display text. An odd last byte is dropped: with at = 14 and end = 19,
    // only the pairs at 14 and 16 are read.
    for (int i = at; i + 1 < end; i += 2)
        text += QChar(quint16(quint8(f[i]) | quint8(f[i + 1]) << 8));
    if (head & 0x40)
        sendTms(tmsAck(addr, seq, true));
    // The answer has its own number, running from 0 to 127 and round again; a new link does not
    // reset it.
    if (!text.isEmpty())
        sendTms(tmsText(addr, quint8(textSeq++ & 0x7F), QStringLiteral("Принято: ") + text));
}

void SimRadio::sendTms(const QByteArray& frame)
{
    if (terminal[2].port == 0)
        return;
    SimRtp p;
    // Payload type and SSRC are the ones the terminal named for this service, not those in
    // targets.
    p.pt = terminal[2].pt;
    p.seq = ++tmsSeq;
    // Eight ticks per millisecond since midnight; the day's largest value, about 691 million, fits
    // 32 bits.
    p.ts = quint32(QTime::currentTime().msecsSinceStartOfDay()) * 8;
    p.ssrc = terminal[2].ssrc;
    p.payload = frame;
    port.sendRtp(targets[2].port, terminal[2].port, p);
}
