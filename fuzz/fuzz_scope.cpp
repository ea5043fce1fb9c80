// Fuzz entry of the oscilloscope's rules over monitor records. Byte 0 picks the
// sample format (mod 3), bytes 1-2 (big-endian) the trace length; then records,
// each a big-endian length word and that many bytes (cut at the end of the
// input). A length word of 0xFFFF instead gives a new trace length, which
// restarts the sweep as the window does. Every sample must lie within full
// scale (the most negative value just below -1), no sample may be read past
// the record, and every position must stay on the trace.
#include "monitor/WOscilloscope.h"
#include "monitor/WOscilloscopeSweep.h"
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
int traceLength(const uint8_t* p) { return 10 + (p[0] << 8 | p[1]) % (32767 - 10 + 1); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int format = data[0] % 3;
    int length = traceLength(data + 1);
    ScopeSweep sweep;
    alignas(4) static quint8 record[WOscilloscope::RecordBytes];
    size_t at = 3;
    while (at + 2 <= size) {
        const unsigned word = unsigned(data[at] << 8 | data[at + 1]);
        at += 2;
        if (word == 0xFFFF) {
            if (at + 2 > size)
                break;
            length = traceLength(data + at);
            at += 2;
            sweep.reset();
            continue;
        }
        size_t n = word % (WOscilloscope::RecordBytes + 1);
        if (n > size - at)
            n = size - at;
        for (size_t k = 0; k < n; ++k)
            record[k] = data[at + k];
        at += n;

        const int count = ScopeSweep::samples(format, int(n));
        if (count < 0 || size_t(count) * size_t(ScopeSweep::sampleBytes(format)) > n ||
            size_t(count + 1) * size_t(ScopeSweep::sampleBytes(format)) <= n)
            std::abort();
        for (int i = 0; i < count; ++i) {
            const double v = ScopeSweep::value(record, format, i);
            if (!std::isfinite(v) || v > 1.0 || v < -128.0 / 127.0)
                std::abort();
            const int x = sweep.next(length);
            if (x < 0 || x >= length || sweep.position() != x + 1)
                std::abort();
        }
    }
    return 0;
}
