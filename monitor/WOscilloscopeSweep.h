#pragma once
// The oscilloscope's rules over the bytes of one monitor record, apart from the
// scene: how many whole samples a record of n bytes holds, each sample as a
// fraction of full scale, and the sweep over the trace's sample positions.
// Records come from the controller's monitor stream or the terminal's audio
// frames: any length is taken, a partial last sample is not read.
#include <QtGlobal>

class ScopeSweep
{
public:
    // 0: signed 8-bit, 1: signed 16-bit little-endian, 2: signed 32-bit in host order.
    enum Format : int { Int8 = 0, Int16 = 1, Int32 = 2 };

    static int sampleBytes(int format) { return format == Int8 ? 1 : format == Int16 ? 2 : 4; }
    static int samples(int format, int bytes) { return bytes > 0 ? bytes / sampleBytes(format) : 0; }
    // Sample i of a record (i < samples(format, bytes)): s / 127, s / 32767 or
    // s / 2147483647, so the most negative value lies just below -1.
    static double value(const quint8* record, int format, int i);

    // The position the next sample takes on a trace of `length` positions
    // (at least 1): a sweep that has reached the length starts again at 0.
    int next(int length);
    quint16 position() const { return pos; }
    void reset() { pos = 0; }

private:
    quint16 pos = 0; // the position after the last sample
};
