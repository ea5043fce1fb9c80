#include "terminal/engine/TTms.h"
#include "config/ByteOrder.h"
#include "config/TCrc16.h"
#include "config/TFifo.h"
#include <cstring>

namespace {

// PDU header bits.
constexpr quint8 HdrType = 0x0F;     // 0 text, 15 acknowledgement
constexpr quint8 HdrBit6 = 0x40;     // text: acknowledgement requested; acknowledgement: negative
constexpr quint8 HdrExt = 0x80;      // a first extension byte follows the address
constexpr quint8 TypeText = 0;
constexpr quint8 TypeAck = 15;

// Extension bytes.
constexpr quint8 ExtMore = 0x80;     // first byte: a second one follows
constexpr quint8 SeqLow = 0x1F;      // sequence bits 0-4, in the first byte
constexpr quint8 SeqHigh = 0x60;     // sequence bits 5-6, in the second byte
constexpr quint8 EncUtf16 = 0x04;    // text encoding the codec sends

constexpr quint8 HdrTextSent = 0xE0; // text, acknowledgement requested, extension
constexpr quint8 HdrAckPos = 0x9F;
constexpr quint8 HdrAckNeg = 0xDF;
constexpr quint8 HdrSvc = 0xD0;      // text, acknowledgement requested, extension
constexpr quint8 SvcSeq = 3;

constexpr int MinFrame = 12;         // head and the PDU's header and address length

using BigEndian::get16;
using BigEndian::get32;
using BigEndian::put16;
using BigEndian::put32;

// UTF-16 text bytes: a leading byte-order mark picks the order and is dropped,
// without one the bytes are little-endian. An odd last byte is no code unit.
QString decodeUtf16(const quint8* p, int n)
{
    bool bigEndian = false;
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        bigEndian = p[0] == 0xFE;
        p += 2;
        n -= 2;
    }
    const int units = n / 2;
    QString s(units, Qt::Uninitialized);
    QChar* out = s.data();
    for (int k = 0; k < units; ++k) {
        const quint8 a = p[2 * k], b = p[2 * k + 1];
        out[k] = QChar(bigEndian ? ushort(a << 8 | b) : ushort(b << 8 | a));
    }
    return s;
}

} // namespace

TTms::TTms(QObject* parent)
    : QObject(parent)
{
}

void TTms::init(TFifo* txFifo, TFifo* rxFifo)
{
    txRing = txFifo;
    rxRing = rxFifo;
    if (rxRing)
        connect(rxRing, &TFifo::Data, this, &TTms::Recv);
}

void TTms::setRun(bool en)
{
    if (txRing)
        txRing->Run(en);
    txt.clear();
    ack.clear();
}

// ---- sending ---------------------------------------------------------------

void TTms::sendPdu(quint32 addr, const quint8* pdu, int length)
{
    quint8 frame[MaxFrameBytes];
    put32(frame + 2, addr);
    frame[6] = 0;
    frame[7] = 0;
    put16(frame + 8, quint16(length));
    std::memcpy(frame + HeadBytes, pdu, size_t(length));
    const int n = HeadBytes + length;
    put16(frame, crc16Xmodem(frame + 2, n - 2));
    if (txRing)
        txRing->Put(frame, quint16(n));
}

void TTms::sendTxt(const TmsTxtRec& rec)
{
    quint8 pdu[4 + MaxTextBytes];
    pdu[0] = HdrTextSent;
    pdu[1] = 0; // no address
    pdu[2] = quint8(ExtMore | (rec.seq & SeqLow));
    pdu[3] = quint8((rec.seq & SeqHigh) | EncUtf16);
    int units = rec.text.size();
    if (units > MaxTextBytes / 2) {
        units = MaxTextBytes / 2;
        // Never send half of a surrogate pair.
        if (rec.text.at(units - 1).isHighSurrogate())
            --units;
    }
    const QChar* in = rec.text.constData();
    for (int k = 0; k < units; ++k) {
        const ushort u = in[k].unicode();
        pdu[4 + 2 * k] = quint8(u);
        pdu[5 + 2 * k] = quint8(u >> 8);
    }
    sendPdu(rec.addr, pdu, 4 + 2 * units);
}

void TTms::sendAck(quint8 seq, quint32 addr, bool positive)
{
    quint8 pdu[4] = {positive ? HdrAckPos : HdrAckNeg, 0, quint8(seq & SeqLow), quint8(seq & SeqHigh)};
    int length = 3;
    if (seq & SeqHigh) {
        pdu[2] |= ExtMore;
        length = 4;
    }
    sendPdu(addr, pdu, length);
}

void TTms::sendSvc()
{
    const quint8 pdu[3] = {HdrSvc, 0, SvcSeq};
    sendPdu(SvcAddr, pdu, sizeof pdu);
}

// ---- receiving -------------------------------------------------------------

void TTms::Recv()
{
    if (!rxRing)
        return;
    quint8 buf[RxBufBytes];
    quint16 len = 0;
    while (rxRing->Take(buf, &len, sizeof buf)) { // records longer than any frame are passed over
        decode(buf, len);
    }
}

void TTms::decode(const quint8* f, int n)
{
    if (n < MinFrame)
        return;
    if (get16(f) != crc16Xmodem(f + 2, n - 2))
        return;
    const quint32 addr = get32(f + 2);
    const int pduLen = get16(f + 8);
    if (n - 8 < pduLen + 2)
        return; // the PDU length runs past the frame
    const quint8 hdr = f[10];
    const int addrLen = f[11];
    if (addrLen > pduLen - 2)
        return;
    const quint8 type = hdr & HdrType;
    if (type != TypeText && type != TypeAck)
        return;

    int at = 12 + addrLen;               // past the address
    const int end = HeadBytes + pduLen;  // end of the PDU
    quint8 seq = 0;
    if (hdr & HdrExt) {
        if (at >= end)
            return;
        const quint8 e1 = f[at++];
        seq = e1 & SeqLow;
        if (e1 & ExtMore) {
            if (at >= end)
                return;
            seq |= f[at++] & SeqHigh;
        }
    }

    if (type == TypeText) {
        TmsTxtRec r;
        r.seq = seq;
        r.addr = addr;
        // The first two characters the radio sends are not part of the text.
        r.text = decodeUtf16(f + at, end - at).mid(2);
        txt.push(r);
        emit Txt();
        if (hdr & HdrBit6)
            sendAck(seq, addr, true);
    } else {
        TmsAckRec r;
        r.seq = seq;
        r.addr = addr;
        r.positive = !(hdr & HdrBit6);
        ack.push(r);
        emit Ack();
    }
}
