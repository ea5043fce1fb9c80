#pragma once
// The jitter buffer of one channel: decoded 20-ms frames are pushed as they
// arrive and the channel's audio output pulls them at the sound card's pace.
// It bounds its depth (fixed, or following the measured jitter) by dropping
// the oldest frames, repeats the last frame at half amplitude when it runs
// dry, applies the playback level, counts played and lost frames into the
// channel's report and copies every frame it plays to the output monitor.
// Frames are put in the GUI thread and read by the output's device in the sound
// thread: every member takes the buffer's lock, held for one put or one read.
#include "config/TFifo.h"
#include "config/TAudCfg.h"
#include "config/TTermNetCfg.h"
#include <QIODevice>
#include <mutex>

class TVocJBuf : public QIODevice
{
public:
    static constexpr int FrameSamples = AudFrameSamples;
    static constexpr int FrameBytes = AudFrameBytes;
    static constexpr unsigned RingBytes = 64800; // 200 slots of length word + frame: 199 frames

    TVocJBuf(const TAudOutCfg* cfg, TAudRep* rep, TFifo* monitor);

    void putFrame(const qint16* samples, int count);
    // Present depth in 1/65536 s (frames x 20 ms).
    quint32 load() const;
    quint16 depth() const;
    void setLvl(double level);
    double level() const;
    // The channel's report under the buffer's lock: the reads count into it.
    TAudRep report() const;
    void setReport(const TAudRep& r);
    void setJitter(quint32 jitter);
    // While held, a buffer that has run dry for a pause (HeldDryFrames
    // repeats in a row) gives the output nothing more instead of repeating the
    // last frame: the output plays out what it holds and falls idle, so it can
    // be started again without throwing a frame away. A frame that comes late
    // within a stream is covered by a repeat as usual.
    static constexpr int HeldDryFrames = 5;
    void setHold(bool on);
    bool held() const;
    // Frames of silence the next reads give ahead of the buffered frames: the
    // cushion an output's device is filled with when it stands empty. They wait
    // in the device, so the depth rule does not count them, nor does the report.
    static constexpr int MaxPadFrames = 50;
    void pad(int frames);
    int padding() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + FrameBytes; }

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    quint16 wantedDepth() const;

    mutable std::mutex lock;
    const TAudOutCfg* cfg;
    TAudRep* rep;
    TFifo* mon;
    TFifo ring;
    quint16 count = 0;
    qint16 last[FrameSamples];
    double lvl = 0.0; // silent until the panel sets its volume
    bool hold = false;
    int dry = 0; // frames repeated in a row since the ring ran dry
    int padFrames = 0;
};
