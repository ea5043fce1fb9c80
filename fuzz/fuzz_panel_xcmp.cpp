// XCMP and text-message records from a radio into a real front panel, as the
// terminal dock and the network engine hand them over: the panel is made for
// the kind its radio's vendor broadcast names and given that broadcast, its
// sources follow each time it reports its radio ready (as the engine answers
// the dock's new target), and everything else arrives through the channel's
// XCMP and text-message receive rings, whose puts run the codecs at once.
//
// Input: byte 0 picks the front (bits 0-1: 0 audio transit, 1 accessory port,
// 2 GM, 3 DM), the service level (bits 2-3: 1, 2, 8, 10), whether the channel
// has a text-message port (bit 4) and the ready bit of the first broadcast
// (bit 5). Then records [tag][length high][length low][bytes]; tag % 4:
//   0 an XCMP message into the XCMP receive ring,
//   1 a text-message frame into the text-message receive ring,
//   2 the operator: byte 0 % 9 picks a click, press or release of a key
//     (byte 1 % 30), the dock's PTT on or off (byte 1 bit 0), the volume dial
//     (byte 1), the test row's button, its timer running out, the PTT timer
//     running out, closing the panel;
//   3 an XCMP message cut into the ring's records of at most byte 0 + 1 bytes
//     (the ring carries whole messages: each piece is a message of its own).
// What the panel sends must be messages of the forms it builds; a front once
// built stays; the variant is one of the front's.
#include "config/TFifo.h"
#include "config/TTermFifoSet.h"
#include "terminal/panels/TTermDm.h"
#include "terminal/panels/TTermGm.h"
#include "terminal/panels/TTermSm.h"
#include <QApplication>
#include <QDial>
#include <QEvent>
#include <QMetaObject>
#include <QPushButton>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void app()
{
    static int argc = 1;
    static char name[] = "fuzz_panel_xcmp";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until the process ends (Qt's per-thread storage is gone by the static destructors).
    static QApplication* a = new QApplication(argc, argv);
    Q_UNUSED(a);
}

// The channel's rings as the network engine keeps them, with the engine's side
// of the transmit rings: every message the panel puts there is taken at once.
struct Channel {
    TFifo xcmpTx{TTermFifoSet::RingBytes}, xcmpRx{TTermFifoSet::RingBytes};
    TFifo tmsTx{TTermFifoSet::RingBytes}, tmsRx{TTermFifoSet::RingBytes};
    quint8 buf[2048];
    Channel()
    {
        xcmpRx.Run(true);
        tmsRx.Run(true);
        QObject::connect(&xcmpTx, &TFifo::Data, [this] { drainXcmp(); });
        QObject::connect(&tmsTx, &TFifo::Data, [this] { drainTms(); });
    }
    // The requests and broadcasts a panel builds, by opcode and length.
    void drainXcmp()
    {
        quint16 n = 0;
        while (xcmpTx.Get(buf, &n, sizeof buf)) {
            check(n >= 3);
            const quint16 op = quint16(buf[0] << 8 | buf[1]);
            // status, display, indicator and transmit control requests; PUI and vendor broadcasts
            static const struct {
                quint16 op;
                quint16 length;
            } forms[] = {{0x000E, 3}, {0x0401, 5}, {0x0402, 8}, {0x0415, 4}, {0xB405, 9}, {0xBFFF, TXcmp::PelkBytes}};
            bool known = false;
            for (const auto& f : forms)
                known = known || (op == f.op && n == f.length);
            check(known && (op != 0xB405 || buf[6] <= 1));
        }
    }
    void drainTms()
    {
        quint16 n = 0;
        while (tmsTx.Get(buf, &n, sizeof buf))
            check(n >= TTms::HeadBytes && n <= TTms::MaxFrameBytes);
    }
};

TTermRad* makePanel(int kind, Channel& c, int level)
{
    switch (kind) {
    case 0:
        return new TTermAud(QStringLiteral("TTermAud"), &c.xcmpTx, &c.xcmpRx, &c.tmsTx, &c.tmsRx, level);
    case 1:
        return new TTermSm(QStringLiteral("TTermSm"), &c.xcmpTx, &c.xcmpRx, &c.tmsTx, &c.tmsRx, level);
    case 2:
        return new TTermGm(QStringLiteral("TTermGm"), &c.xcmpTx, &c.xcmpRx, &c.tmsTx, &c.tmsRx, level);
    default:
        return new TTermDm(QStringLiteral("TTermDm"), &c.xcmpTx, &c.xcmpRx, &c.tmsTx, &c.tmsRx, level);
    }
}

int variantOf(int kind, TTermRad* p)
{
    if (kind == 2)
        return static_cast<TTermGm*>(p)->panelVariant();
    if (kind == 3)
        return static_cast<TTermDm*>(p)->panelVariant();
    return 0;
}

void operate(int kind, TTermRad* p, const uint8_t* d, size_t n)
{
    if (n < 1)
        return;
    const int arg = n > 1 ? d[1] : 0;
    QPushButton* key = p->key(arg % TTermRad::KeyCount);
    switch (d[0] % 9) {
    case 0:
        key->click();
        break;
    case 1:
        emit key->pressed();
        break;
    case 2:
        emit key->released();
        break;
    case 3:
        p->setPtt(arg & 1);
        break;
    case 4:
        if (p->volumeDial()->isEnabled())
            p->volumeDial()->setValue(arg);
        break;
    case 5:
        p->testButton()->toggle();
        break;
    case 6:
        QMetaObject::invokeMethod(p, "tstPuiTimeout", Qt::DirectConnection);
        break;
    case 7:
        if (kind != 0)
            QMetaObject::invokeMethod(p, "pttRelease", Qt::DirectConnection);
        break;
    case 8:
        p->close();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    app();
    const int kind = data[0] & 3;
    static const int levels[4] = {1, 2, 8, 10};
    const int level = levels[data[0] >> 2 & 3];
    const bool textPort = data[0] & 0x10;
    const bool firstReady = data[0] & 0x20;

    Channel c;
    std::unique_ptr<TTermRad> p(makePanel(kind, c, level));
    // The engine's answer to the dock's new target: the terminal's sources.
    TNetRtpTarget src{};
    for (int s = 0; s < 5; ++s) {
        src.svc[s].port = (s == 2 && !textPort) ? 0 : quint16(6000 + s);
        src.svc[s].pt = quint8(96 + s);
        src.svc[s].ssrc = 0xBB00u | quint32(s);
    }
    QObject::connect(p.get(), &TTermRad::RdyRad, p.get(), [&p, &src] { p->srcRtp(src); });

    // The broadcast that made the dock build this panel.
    quint8 pelk[TXcmp::PelkBytes] = {0xBF, 0xFF, quint8(kind), quint8(firstReady ? 1 : 0)};
    for (int s = 0; s < 5; ++s) {
        quint8* e = pelk + 4 + 8 * s;
        e[0] = quint8((5000 + s) >> 8);
        e[1] = quint8(5000 + s);
        e[3] = quint8(96 + s);
        e[7] = quint8(s);
    }
    const quint16 op = 0xBFFF; // the host-order opcode travels with the record
    std::memcpy(pelk, &op, 2);
    p->codec()->putPelk(pelk, sizeof pelk);
    p->codec()->Recv();

    bool built = false;
    size_t at = 1;
    while (at + 3 <= size) {
        const int tag = data[at] % 4;
        size_t n = size_t(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        n = n < size - at ? n : size - at;
        const uint8_t* d = data + at;
        at += n;
        switch (tag) {
        case 0:
            c.xcmpRx.Put(d, quint16(n));
            break;
        case 1:
            c.tmsRx.Put(d, quint16(n));
            break;
        case 2:
            operate(kind, p.get(), d, n);
            break;
        case 3:
            if (n >= 1) {
                const size_t piece = size_t(d[0]) + 1;
                for (size_t k = 1; k < n; k += piece)
                    c.xcmpRx.Put(d + k, quint16(n - k < piece ? n - k : piece));
            }
            break;
        }
        // A front once built stays, and only the front's own variants exist.
        check(!built || p->hasFront());
        built = p->hasFront();
        const int v = variantOf(kind, p.get());
        check(kind == 2 ? v >= 0 && v <= 3 : kind == 3 ? v == 0 || (v >= 2 && v <= 5) : v == 0);
        check(p->getVol() >= 0.0 && p->getVol() <= 1.0);
        check(p->isReady() <= 1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    p.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
