// Fuzz entry of the text-message decoder. The input is a run of frames, each a
// byte of flags, a big-endian u16 length and that many bytes (cut at the end of
// the input). Flag bit 0 writes the right check word into the frame first, so
// that the fuzzer reaches the PDU decoding; bit 1 switches the transmit ring off
// (no acknowledgement goes out). Frames go into the receive ring one by one.
#include "config/TCrc16.h"
#include "config/TFifo.h"
#include "terminal/engine/TTms.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFifo tx(16384), rx(16384);
    rx.Run(true);
    TTms codec;
    codec.init(&tx, &rx);
    codec.setRun(true);
    static uint8_t frame[2000];
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t flags = data[at];
        size_t n = size_t(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        if (n > size - at)
            n = size - at;
        if (n > sizeof frame)
            n = sizeof frame;
        std::memcpy(frame, data + at, n);
        at += n;
        if ((flags & 1) && n >= 2) {
            const quint16 crc = crc16Xmodem(frame + 2, int(n - 2));
            frame[0] = uint8_t(crc >> 8);
            frame[1] = uint8_t(crc);
        }
        tx.Run(!(flags & 2));
        rx.Put(frame, quint16(n));
        TmsTxtRec t;
        TmsAckRec a;
        while (codec.getTxt(&t)) {
        }
        while (codec.getAck(&a)) {
        }
        uint8_t out[1600];
        quint16 len = 0;
        while (tx.Get(out, &len, sizeof out)) {
        }
    }
    return 0;
}
