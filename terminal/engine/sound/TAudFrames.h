#pragma once
// The microphone's 20-ms frames on their way from the device's thread, which reads the
// device, to the engine in the GUI thread, which codes them: a ring of fixed slots for
// one writer and one reader, without a lock, and a wake-up the reader's event loop
// watches (an eventfd). The writer wakes the reader once for all the frames put
// before the reader takes them; neither side ever waits on the other. A frame that
// finds the ring full is dropped and counted.
#include "config/TAudCfg.h"
#include <atomic>
#include <cstring>

class TAudFrames
{
public:
    static constexpr int Samples = AudFrameSamples;
    static constexpr unsigned Slots = 64; // 1.28 s of sound

    TAudFrames();
    ~TAudFrames();
    TAudFrames(const TAudFrames&) = delete;
    TAudFrames& operator=(const TAudFrames&) = delete;

    // The writer's side.
    bool put(const qint16* frame);
    // The reader's side: the descriptor that is readable once frames wait, its
    // acknowledgement (before the frames are taken), and one frame at a time.
    int wakeFd() const { return fd; }
    void woken();
    bool take(qint16* frame);
    void clear(); // the reader's: what waits is thrown away
    quint32 dropped() const { return drops.load(std::memory_order_relaxed); }

private:
    qint16 frameSlots[Slots][Samples];
    std::atomic<unsigned> head{0}; // the next slot the writer fills
    std::atomic<unsigned> tail{0}; // the next slot the reader takes
    std::atomic<bool> pending{false};
    std::atomic<quint32> drops{0};
    int fd = -1;
};
