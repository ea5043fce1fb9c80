// Fuzz entry of the XCMP decoder: the input is a run of messages, each a
// big-endian u16 length and that many bytes (cut at the end of the input), put
// into the receive ring one after the other as the network engine would. Every
// queue is popped after each message so the getters run on what was decoded.
#include "config/TFifo.h"
#include "terminal/engine/TXcmp.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFifo tx(16384), rx(16384);
    tx.Run(true);
    rx.Run(true);
    TXcmp codec;
    codec.init(&tx, &rx);
    size_t at = 0;
    while (at + 2 <= size) {
        size_t n = size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        if (n > size - at)
            n = size - at;
        rx.Put(data + at, quint16(n));
        at += n;
        XcmpPelkRec p;
        XcmpDispRec d;
        XcmpIndRec i;
        while (codec.getPelk(&p)) {
        }
        while (codec.getDisp(&d)) {
        }
        while (codec.getInd(&i)) {
        }
        (void)codec.getModel().size();
        (void)codec.isTx();
    }
    // The same bytes handed over as a vendor broadcast.
    codec.putPelk(data, int(size));
    return 0;
}
