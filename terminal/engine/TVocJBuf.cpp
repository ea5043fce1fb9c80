#include "terminal/engine/TVocJBuf.h"
#include <cstring>

TVocJBuf::TVocJBuf(const TAudOutCfg* c, TAudRep* r, TFifo* monitor)
    : cfg(c), rep(r), mon(monitor), ring(RingBytes)
{
    std::memset(last, 0, sizeof last);
    // Unbuffered: the output's own request sizes reach readData, so frames
    // leave the ring only when the sound card takes them and the depth rule
    // holds for all the audio waiting to be played.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    ring.Run(true);
}

quint16 TVocJBuf::wantedDepth() const
{
    const quint16 limit = cfg->buffer;
    if (!(cfg->flags & AudOutAdaptive))
        return limit;
    // The jitter counted in 20-ms frames (50 / 65536 per unit), plus one, twice.
    const double want = (double(rep->jitter) * 0.000762939453125 + 1.0) * 2.0;
    return want >= double(limit) ? limit : quint16(want);
}

quint16 TVocJBuf::depth() const
{
    std::lock_guard<std::mutex> g(lock);
    return count;
}

void TVocJBuf::setLvl(double level)
{
    std::lock_guard<std::mutex> g(lock);
    lvl = level;
}

double TVocJBuf::level() const
{
    std::lock_guard<std::mutex> g(lock);
    return lvl;
}

TAudRep TVocJBuf::report() const
{
    std::lock_guard<std::mutex> g(lock);
    return *rep;
}

void TVocJBuf::setReport(const TAudRep& r)
{
    std::lock_guard<std::mutex> g(lock);
    *rep = r;
}

void TVocJBuf::setJitter(quint32 jitter)
{
    std::lock_guard<std::mutex> g(lock);
    rep->jitter = jitter;
}

void TVocJBuf::setHold(bool on)
{
    std::lock_guard<std::mutex> g(lock);
    hold = on;
}

bool TVocJBuf::held() const
{
    std::lock_guard<std::mutex> g(lock);
    return hold;
}

void TVocJBuf::pad(int frames)
{
    std::lock_guard<std::mutex> g(lock);
    padFrames = frames < 0 ? 0 : frames > MaxPadFrames ? MaxPadFrames : frames;
}

int TVocJBuf::padding() const
{
    std::lock_guard<std::mutex> g(lock);
    return padFrames;
}

void TVocJBuf::putFrame(const qint16* samples, int n)
{
    if (n <= 0)
        return;
    std::lock_guard<std::mutex> g(lock);
    if (n > FrameSamples)
        n = FrameSamples;
    const quint16 want = wantedDepth();
    quint32 drop[FrameBytes / 4];
    while (count >= want) {
        quint16 len = 0;
        if (!ring.Get(drop, &len, sizeof drop) && len == 0)
            break;
        --count;
    }
    if (ring.Put(samples, quint16(n * 2)))
        ++count;
}

quint32 TVocJBuf::load() const
{
    std::lock_guard<std::mutex> g(lock);
    return quint32(double(count) * 1310.72);
}

qint64 TVocJBuf::readData(char* data, qint64 maxlen)
{
    // A request smaller than one frame gets nothing; the sound card asks for
    // whole periods, and the PulseAudio backend's period is exactly one frame.
    if (maxlen < FrameBytes)
        return 0;
    std::lock_guard<std::mutex> g(lock);
    qint64 given = 0;
    for (; padFrames > 0 && maxlen >= FrameBytes; --padFrames) {
        static const qint16 silence[FrameSamples] = {};
        std::memset(data + given, 0, FrameBytes);
        mon->Put(silence, FrameBytes, false);
        given += FrameBytes;
        maxlen -= FrameBytes;
    }
    if (maxlen < FrameBytes)
        return given;
    for (;;) {
        if (hold && dry >= HeldDryFrames) {
            bool full = false, empty = false;
            ring.State(&full, &empty);
            if (empty) {
                // Nothing played, nothing counted; what follows the pause is
                // silence, not the last frame again.
                std::memset(last, 0, sizeof last);
                break;
            }
        }
        if (rep->decoded == 0)
            rep->lost = 0;
        ++rep->decoded;
        quint16 len = 0;
        bool fresh = ring.Get(last, &len, sizeof last);
        if (fresh) {
            if (len < FrameBytes)
                std::memset(reinterpret_cast<char*>(last) + len, 0, size_t(FrameBytes - len));
            if (count)
                --count;
            dry = 0;
        } else {
            if (dry < HeldDryFrames)
                ++dry;
            ++rep->lost;
            for (qint16& s : last)
                s = qint16(s >> 1);
        }
        auto* out = reinterpret_cast<uchar*>(data + given);
        for (int i = 0; i < FrameSamples; ++i) {
            double v = double(last[i]) * lvl;
            if (v > 32767.0)
                v = 32767.0;
            else if (v < -32768.0)
                v = -32768.0;
            const qint16 s = qint16(v); // truncated towards zero
            out[2 * i] = uchar(quint16(s) & 0xFF);
            out[2 * i + 1] = uchar(quint16(s) >> 8);
        }
        mon->Put(last, FrameBytes, false); // read in a device's thread: the scopes poll
        given += FrameBytes;
        maxlen -= FrameBytes;
        bool full = false, empty = false;
        ring.State(&full, &empty);
        if (empty || maxlen <= FrameBytes)
            break;
    }
    return given;
}
