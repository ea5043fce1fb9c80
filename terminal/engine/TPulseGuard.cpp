#include "terminal/engine/TPulseGuard.h"
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {
struct Loop; // libpulse's pa_threaded_mainloop, used only through its address
using Free = void (*)(Loop*);

Free realFree()
{
    static const Free real = [] {
        Free f = reinterpret_cast<Free>(dlsym(RTLD_NEXT, "pa_threaded_mainloop_free"));
        if (!f)
            if (void* lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_NOLOAD))
                f = reinterpret_cast<Free>(dlsym(lib, "pa_threaded_mainloop_free"));
        return f;
    }();
    return real;
}

std::mutex keptLock;
Loop* keptLoops[pulseguard::KeptMax] = {}; // reachable: not a leak
int keptNext = 0;
std::atomic<int> keptCount{0};
} // namespace

namespace pulseguard {
int kept()
{
    return keptCount.load();
}

bool fromToolkit(const void* caller)
{
    Dl_info info;
    if (!caller || !dladdr(caller, &info) || !info.dli_fname)
        return false;
    const char* base = std::strrchr(info.dli_fname, '/');
    base = base ? base + 1 : info.dli_fname;
    return std::strncmp(base, "libqtmedia_pulse", 16) == 0;
}
} // namespace pulseguard

extern "C" void pa_threaded_mainloop_free(Loop* loop)
{
    const Free real = realFree();
    if (!loop || !real)
        return;
    if (!pulseguard::fromToolkit(__builtin_return_address(0))) {
        real(loop);
        return;
    }
    Loop* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(keptLock);
        old = keptLoops[keptNext];
        keptLoops[keptNext] = loop;
        keptNext = (keptNext + 1) % pulseguard::KeptMax;
    }
    ++keptCount;
    if (old)
        real(old);
}

bool pulseGuarded()
{
    return true;
}
