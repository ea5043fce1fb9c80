// Vendor broadcasts of a radio port through the XCMP codec's receive ring, and
// the RTP targets they announce into the network engine's rtpDst, as the radio
// panel hands them on: per service the payload type, the controller's port and
// the SSRC; the streams are set up and their sockets connected (UDP, to the
// loopback address the channel is configured with: nothing is sent).
// Input: records of [length high][length low][message bytes], each one XCMP
// message as the receive ring holds it.
#include "config/TFifo.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/engine/TXcmp.h"
#include "terminal/engine/TXcmpRec.h"
#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <cstring>

namespace {
// processEvents() outside an event loop never runs deferred deletes: what Qt hands
// to deleteLater while the sockets connect and disconnect is deleted here, as the
// program's event loop would.
void serveDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_net_rtpdst";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TTermFifoSet fifos;
    static TThreadNet* net = [] {
        auto* n = new TThreadNet(nullptr, &fifos);
        TTermNetCfg cfg;
        std::memset(&cfg, 0, sizeof cfg);
        cfg.flags = 1 | 4;        // enabled, controller by address
        cfg.ctrlAddr = 0x7F000001; // 127.0.0.1
        cfg.ifAddr = 0x7F000001;
        for (quint8 c = 0; c < TThreadNet::Channels; ++c)
            n->setCfg(c, cfg);
        return n;
    }();

    TFifo tx(4096), rx(4096);
    TXcmp xcmp;
    xcmp.init(&tx, &rx);
    xcmp.setRun(true);
    size_t at = 0;
    quint8 ch = 0;
    while (at + 2 <= size) {
        size_t n = size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        n = n < size - at ? n : size - at;
        rx.Put(data + at, quint16(n)); // decoded at once
        at += n;
        XcmpPelkRec r;
        while (xcmp.getPelk(&r)) {
            net->rtpDst(ch, r.dst);
            ch = quint8((ch + 1) % TThreadNet::Channels);
        }
        QCoreApplication::processEvents(); // the sockets' connections
        serveDeletes();
    }
    // Back to no target, as a panel does when its link goes.
    for (quint8 c = 0; c < TThreadNet::Channels; ++c)
        net->rtpDst(c, TNetRtpTarget{});
    QCoreApplication::processEvents();
    serveDeletes();
    return 0;
}
