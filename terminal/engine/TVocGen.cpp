/*
 * Produces a sine on demand: each read advances a 16-bit phase, scales the sample by the
 * amplitude, stores it low byte first and passes the block to the monitor.
 */
#include "terminal/engine/TVocGen.h"
#include "config/TAudCfg.h"
#include <cmath>

TVocGen::TVocGen(int frequency, double amplitude, TFifo* monitor)
    : mon(monitor)
{
    // The phase runs modulo 65536 per period at 8000 samples a second.
    if (frequency > 4000)
        frequency = 4000;
    if (frequency < 0)
        frequency = 0;
    // 1000 Hz gives 8192, eight samples a period; the 4000 Hz cap keeps the step at half a turn.
    phaseStep = quint16(quint32(frequency) * 65536u / 8000u);
    amp = amplitude < 0.0 ? 0.0 : (amplitude > 1.0 ? 1.0 : amplitude);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TVocGen::readData(char* data, qint64 maxlen)
{
    if (maxlen <= 0)
        return 0;
    // At most one frame a read; an odd last byte stays unfilled.
    const int n = maxlen >= AudFrameBytes ? AudFrameSamples : int(maxlen / 2);
    qint16 frame[AudFrameSamples];
    const double twoPi = 2.0 * M_PI;
    for (int i = 0; i < n; ++i) {
        phase = quint16(phase + phaseStep);
        const qint16 s = qint16(std::sin(double(phase) / 65535.0 * twoPi) * 32767.0);
        frame[i] = qint16(double(s) * amp);
        auto* out = reinterpret_cast<uchar*>(data) + 2 * i;
        out[0] = uchar(quint16(frame[i]) & 0xFF);
        out[1] = uchar(quint16(frame[i]) >> 8);
    }
    mon->Put(frame, quint16(2 * n));
    return 2 * n;
}
