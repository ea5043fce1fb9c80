/*
 * Passes frames between two threads through counters that run freely and are reduced modulo Slots
 * only to index. put() publishes a slot by storing head, and take() frees it by storing tail.
 * pending limits eventfd writes to one per woken().
 */
#include "terminal/engine/sound/TAudFrames.h"
#include <sys/eventfd.h>
#include <unistd.h>

TAudFrames::TAudFrames()
{
    std::memset(frameSlots, 0, sizeof frameSlots);
    fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TAudFrames::~TAudFrames()
{
    if (fd >= 0)
        ::close(fd);
}

bool TAudFrames::put(const qint16* frame)
{
    const unsigned h = head.load(std::memory_order_relaxed);
    // Unsigned subtraction survives wrap-around: head 2 and tail 4294967294 give 4 waiting frames.
    if (h - tail.load(std::memory_order_acquire) >= Slots) {
        drops.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::memcpy(frameSlots[h % Slots], frame, sizeof frameSlots[0]);
    head.store(h + 1, std::memory_order_release);
    if (!pending.exchange(true, std::memory_order_acq_rel) && fd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
    return true;
}

// Acknowledged before the frames are taken: a frame put after this wakes the
// reader again, one put before is taken by the reads that follow.
void TAudFrames::woken()
{
    if (fd >= 0) {
        quint64 n = 0;
        [[maybe_unused]] const ssize_t r = ::read(fd, &n, sizeof n);
    }
    // Cleared only after the read: in the other order a put() between them would lose its wake-up
    // and leave pending set, silencing later ones.
    pending.store(false, std::memory_order_release);
}

bool TAudFrames::take(qint16* frame)
{
    const unsigned t = tail.load(std::memory_order_relaxed);
    if (t == head.load(std::memory_order_acquire))
        return false;
    std::memcpy(frame, frameSlots[t % Slots], sizeof frameSlots[0]);
    tail.store(t + 1, std::memory_order_release);
    return true;
}

void TAudFrames::clear()
{
    tail.store(head.load(std::memory_order_acquire), std::memory_order_release);
}
