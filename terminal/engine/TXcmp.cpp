/*
 * Translates between the radio's control messages and records for the panel. The senders build
 * fixed byte arrays and put them into the transmit ring. In the other direction the receive ring's
 * Data signal starts a loop that takes out the records and picks a decoder by the message class
 * and function in the opcode. A decoder queues a record, or updates the model or transmit state,
 * and then emits the matching signal. The rings come from init, which has to run before messages
 * can flow.
 */
#include "terminal/engine/TXcmp.h"
#include "config/ByteOrder.h"
#include "config/TFifo.h"

namespace {

// Message classes: the top four bits of the opcode.
constexpr unsigned ClassReply = 0x8;
constexpr unsigned ClassBroadcast = 0xB;

// Functions: the low twelve bits.
constexpr unsigned FnStatus = 0x00E;
constexpr unsigned FnDisplay = 0x401;
constexpr unsigned FnIndicators = 0x402;
constexpr unsigned FnTxCtrl = 0x415;
constexpr unsigned FnVendor = 0xFFF;

constexpr quint8 CondModel = 7;      // status condition: the model number
constexpr quint8 TxCtrlReplyLength = 6;
constexpr quint8 TxCtrlReplyFn = 0x80;

using BigEndian::get16;
using BigEndian::get32;
using BigEndian::put16;
using BigEndian::put32;

// Byte k of an indicator entry of `size` bytes; bytes the entry does not hold read as 0.
inline quint8 entryByte(const quint8* entry, int size, int k) { return k < size ? entry[k] : 0; }

} // namespace

TXcmp::TXcmp(QObject* parent)
    : QObject(parent)
{
}

// A null ring leaves its direction idle: send and Recv then return without doing anything.
void TXcmp::init(TFifo* txFifo, TFifo* rxFifo)
{
    txRing = txFifo;
    rxRing = rxFifo;
    if (rxRing)
        connect(rxRing, &TFifo::Data, this, &TXcmp::Recv);
}

// Switching on and switching off both drop what was decoded so far, without a change signal. Since
// tx falls back to false, the next report of a transmission counts as a change again.
void TXcmp::setRun(bool en)
{
    if (txRing)
        txRing->Run(en);
    pelk.clear();
    disp.clear();
    ind.clear();
    model.clear();
    tx = false;
}

// ---- senders ---------------------------------------------------------------

void TXcmp::send(const quint8* msg, int length)
{
    if (txRing)
        txRing->Put(msg, quint16(length));
}

void TXcmp::reqSts(quint8 cond)
{
    // The opcode goes out high byte first with class 0; the reply carries the same function under
    // class 8, as 0x800E.
    const quint8 m[3] = {0x00, 0x0E, cond};
    send(m, sizeof m);
}

void TXcmp::reqDisp(quint8 a, quint8 b)
{
    // The radio expects the second argument twice.
    const quint8 m[5] = {0x04, 0x01, a, b, b};
    send(m, sizeof m);
}

void TXcmp::reqInd(quint8 a, quint8 b)
{
    const quint8 m[8] = {0x04, 0x02, a, b, 0x02, 0x00, 0x00, 0xFF};
    send(m, sizeof m);
}

void TXcmp::reqTxCtrl(quint8 a, quint8 b)
{
    const quint8 m[4] = {0x04, 0x15, a, b};
    send(m, sizeof m);
}

void TXcmp::sendPui(quint16 key, quint8 state)
{
    const quint8 m[9] = {0xB4, 0x05, 0x00, 0x00, quint8(key >> 8), quint8(key), state, 0x00, 0x03};
    send(m, sizeof m);
}

void TXcmp::sendPelk(bool ready, const TNetRtpTarget* target)
{
    // Bytes not named here start as zero. Each service then takes eight bytes from byte 4 on, so
    // service 1 starts at byte 12; decodePelk reads the same layout.
    quint8 m[PelkBytes] = {0xBF, 0xFF, 0x00, quint8(ready ? 1 : 0)};
    for (int s = 0; s < SvcCount; ++s) {
        quint8* e = m + 4 + 8 * s;
        // Without a target every service is sent with the values of a default entry.
        const TNetRtpEntry& t = target ? target->svc[s] : TNetRtpEntry{};
        put16(e, t.port);
        e[2] = 0x00;
        e[3] = t.pt;
        put32(e + 4, t.ssrc);
    }
    send(m, sizeof m);
}

// ---- decoders --------------------------------------------------------------

void TXcmp::Recv()
{
    if (!rxRing)
        return;
    quint8 buf[RxBufBytes];
    quint16 len = 0;
    while (rxRing->Take(buf, &len, sizeof buf)) // records too long for any message are passed over
        decode(buf, len);
}

void TXcmp::decode(const quint8* msg, int length)
{
    if (length < 2)
        return;
    // For example 0xB402 splits into class 0xB and function 0x402.
    const quint16 opcode = get16(msg);
    const unsigned fn = opcode & 0x0FFFu;
    switch (opcode >> 12) {
    case ClassReply:
        // A reply has one more leading byte than a broadcast, and only 0 or 4 in it lets the
        // message through.
        if (length < 3 || (msg[2] != 0 && msg[2] != 4))
            return;
        switch (fn) {
        case FnStatus:
            decodeStatus(msg, length);
            break;
        case FnDisplay:
            // Replies and broadcasts share one decoder and differ only in offsets: here the text
            // starts at byte 12, in a broadcast at byte 6.
            decodeDisplay(msg, length, 5, 10);
            break;
        case FnIndicators:
            decodeIndicators(msg, length, 4, 5, 7);
            break;
        case FnTxCtrl:
            // Stricter than the broadcast form: the length must match exactly and a 4 in byte 2 is
            // refused.
            if (length == TxCtrlReplyLength && msg[2] == 0 && msg[3] == TxCtrlReplyFn)
                decodeTxCtrl(msg[4], msg[5]);
            break;
        default:
            break;
        }
        break;
    case ClassBroadcast:
        switch (fn) {
        case FnDisplay:
            decodeDisplay(msg, length, 2, 4);
            break;
        case FnIndicators:
            decodeIndicators(msg, length, 2, 3, 5);
            break;
        case FnTxCtrl:
            if (length >= 4)
                decodeTxCtrl(msg[2], msg[3]);
            break;
        case FnVendor:
            // decodePelk reads fixed offsets without a length of its own, so this check has to
            // come first.
            if (length >= PelkBytes)
                decodePelk(msg);
            break;
        default:
            break;
        }
        break;
    default:
        break; // requests and anything else
    }
}

void TXcmp::decodeStatus(const quint8* msg, int length)
{
    if (length <= 4 || msg[3] != CondModel)
        return;
    // The bytes are copied, because msg points into Recv's local buffer.
    model = QByteArray(reinterpret_cast<const char*>(msg + 4), length - 4);
    emit chgModel();
}

void TXcmp::decodeDisplay(const quint8* msg, int length, int regionAt, int countAt)
{
    const int textAt = countAt + 2;
    // Regions count from 1 in the message and from 0 in the record; a 0 would wrap to 255.
    if (length < textAt || msg[regionAt] == 0)
        return;
    // The text is what the byte count names, cut at the end of the message;
    // an odd last byte is no code unit.
    int units = get16(msg + countAt) / 2;
    // A broadcast of 16 bytes that announces 20 text bytes gives 5 units, not 10.
    if (units > (length - textAt) / 2)
        units = (length - textAt) / 2;
    XcmpDispRec r;
    r.region = quint8(msg[regionAt] - 1);
    r.text.resize(units);
    QChar* out = r.text.data();
    for (int k = 0; k < units; ++k)
        out[k] = QChar(get16(msg + textAt + 2 * k));
    disp.push(r);
    emit chgDisp();
}

void TXcmp::decodeIndicators(const quint8* msg, int length, int countAt, int sizeAt, int firstAt)
{
    if (length <= sizeAt)
        return;
    const int count = msg[countAt];
    const int size = msg[sizeAt];
    for (int e = 0; e < count; ++e) {
        // The announced size sets the stride, so entries longer than the fields read here still
        // line up: with size 9 a reply's entries start at bytes 7, 16 and 25.
        const int at = firstAt + e * size;
        if (at + size > length)
            break; // entries lie in order: no later one fits either
        const quint8* p = msg + at;
        XcmpIndRec r{};
        r.id = quint16(entryByte(p, size, 0) << 8 | entryByte(p, size, 1));
        r.state = entryByte(p, size, 2);
        r.count = entryByte(p, size, 3);
        r.bits = quint16(entryByte(p, size, 4) << 8 | entryByte(p, size, 5));
        r.time = quint16(entryByte(p, size, 6) << 8 | entryByte(p, size, 7));
        r.repeat = entryByte(p, size, 8);
        ind.push(r);
    }
    // One signal covers the whole batch, so its receiver should empty the queue rather than take
    // one record.
    if (!ind.empty())
        emit chgInd();
}

void TXcmp::decodeTxCtrl(quint8 mode, quint8 state)
{
    // Mode 2 with state 1 counts as transmitting; mode 1 does not, whatever its state.
    const bool transmitting = (mode == 0 || mode == 2) && (state == 1 || state == 2);
    if (transmitting == tx)
        return;
    // Stored before the signal, so a directly connected slot already sees the new state.
    tx = transmitting;
    emit chgTxCtrl();
}

void TXcmp::decodePelk(const quint8* msg)
{
    XcmpPelkRec r{};
    r.ready = msg[3] & 1u;
    r.type = msg[2];
    for (int s = 0; s < SvcCount; ++s) {
        const quint8* e = msg + 4 + 8 * s;
        r.dst.svc[s].port = get16(e);
        r.dst.svc[s].pt = e[3];
        r.dst.svc[s].ssrc = get32(e + 4);
    }
    pelk.push(r);
    emit chgPelk();
}

// Queues and signals a message handed over directly just as if it had come through the ring; a
// null or short one is ignored.
void TXcmp::putPelk(const void* msg, int length)
{
    if (msg && length >= PelkBytes)
        decodePelk(static_cast<const quint8*>(msg));
}
