/*
 * Stands in front of three libpulse main loop functions by defining them under the same names and
 * passing calls on to the real ones. A loop freed by the toolkit's PulseAudio plugin is parked in
 * a ring, and is really freed when a later one takes its slot. The lock and unlock wrappers record
 * what each thread holds, so that dropStray() can release locks left on parked loops before the
 * thread's event loop blocks.
 */
#include "terminal/engine/TPulseGuard.h"
#include <QAbstractEventDispatcher>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {
struct Loop; // libpulse's pa_threaded_mainloop, used only through its address
using Free = void (*)(Loop*);
using Call = void (*)(Loop*);

Call libpulse(const char* name)
{
    // RTLD_NEXT skips the definitions here, which would otherwise call themselves. The fallback
    // finds a libpulse loaded outside the global scope, as a plugin's may be; RTLD_NOLOAD keeps it
    // from loading one.
    Call f = reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
    if (!f)
        if (void* lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_NOLOAD))
            f = reinterpret_cast<Call>(dlsym(lib, name));
    return f;
}

Free realFree()
{
    static const Free real = libpulse("pa_threaded_mainloop_free");
    return real;
}
Call realLock()
{
    static const Call real = libpulse("pa_threaded_mainloop_lock");
    return real;
}
Call realUnlock()
{
    static const Call real = libpulse("pa_threaded_mainloop_unlock");
    return real;
}

// The main loops this thread holds the lock of, with the depth of each (the lock is
// recursive). Plain data: nothing to destroy at the thread's end.
struct Held {
    Loop* loop;
    int depth;
};
constexpr int HeldMax = 8;
thread_local Held held[HeldMax];
thread_local int heldCount = 0;

std::mutex keptLock;
Loop* keptLoops[pulseguard::KeptMax] = {}; // reachable: not a leak
int keptNext = 0;
std::atomic<int> keptCount{0};
} // namespace

namespace pulseguard {
int kept()
{
    // Counts every loop ever parked, including those since freed.
    return keptCount.load();
}

bool fromToolkit(const void* caller)
{
    Dl_info info;
    if (!caller || !dladdr(caller, &info) || !info.dli_fname)
        return false;
    const char* base = std::strrchr(info.dli_fname, '/');
    base = base ? base + 1 : info.dli_fname;
    // Compares the first 16 characters of the file name, so any suffix or version matches.
    return std::strncmp(base, "libqtmedia_pulse", 16) == 0;
}
} // namespace pulseguard

extern "C" void pa_threaded_mainloop_free(Loop* loop)
{
    const Free real = realFree();
    if (!loop || !real)
        return;
    // The return address must be taken in this function itself: it tells which library made the
    // call.
    if (!pulseguard::fromToolkit(__builtin_return_address(0))) {
        real(loop);
        return;
    }
    pulseguard::keepFreed(loop);
}

void pulseguard::keepFreed(void* freed)
{
    Loop* loop = static_cast<Loop*>(freed);
    Loop* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(keptLock);
        // The ring's oldest loop gives up its slot; the slot is null until the ring has gone round
        // once.
        old = keptLoops[keptNext];
        keptLoops[keptNext] = loop;
        keptNext = (keptNext + 1) % pulseguard::KeptMax;
    }
    ++keptCount;
    // Freed outside keptLock, because the real free waits for the loop's thread to end and would
    // hold up other threads here.
    if (old)
        if (const Free real = realFree())
            real(old);
}

extern "C" void pa_threaded_mainloop_lock(Loop* loop)
{
    const Call real = realLock();
    if (!real)
        return;
    // Recorded only once the lock is held. The record is the thread's own and needs no guard.
    real(loop);
    for (int i = 0; i < heldCount; ++i)
        if (held[i].loop == loop) {
            ++held[i].depth;
            return;
        }
    // With HeldMax loops already recorded, a further one is locked but not noted, and dropStray()
    // cannot release it.
    if (heldCount < HeldMax)
        held[heldCount++] = Held{loop, 1};
}

extern "C" void pa_threaded_mainloop_unlock(Loop* loop)
{
    const Call real = realUnlock();
    if (!real)
        return;
    for (int i = 0; i < heldCount; ++i)
        if (held[i].loop == loop) {
            if (--held[i].depth == 0)
                held[i] = held[--heldCount];
            break;
        }
    real(loop);
}

int pulseguard::dropStray()
{
    if (heldCount == 0)
        return 0;
    const Call unlock = realUnlock();
    int dropped = 0;
    // Held throughout, so that a loop found in the ring cannot be evicted and freed while it is
    // being unlocked.
    std::lock_guard<std::mutex> hold(keptLock);
    for (int i = 0; i < heldCount;) {
        bool gone = false;
        for (Loop* k : keptLoops)
            gone = gone || (k && k == held[i].loop);
        if (!gone) {
            ++i;
            continue;
        }
        // The lock is recursive: a depth of 3 takes three unlocks before other threads can have
        // it.
        for (; held[i].depth > 0; --held[i].depth)
            unlock(held[i].loop);
        ++dropped;
        // i stays put, since the entry moved into this slot has not been checked yet.
        held[i] = held[--heldCount];
    }
    return dropped;
}

void pulseguard::dropStrayBeforeWaits()
{
    // Acts on the calling thread's dispatcher, so each thread to be covered calls this itself,
    // once its dispatcher exists. The direct connection runs dropStray() in the thread about to
    // block, whose record it needs.
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    if (d)
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [] { dropStray(); }, Qt::DirectConnection);
}

int pulseguard::heldHere()
{
    return heldCount;
}

bool pulseGuarded()
{
    return true;
}
