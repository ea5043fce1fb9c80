/*
 * Puts this program's opening and preparing of a PCM ahead of libasound's, passing calls on to the
 * library's own functions found with dlsym. An opening of "pulse" goes to the server device held
 * in thread-local storage, so setAlsaPulseDevice must run earlier in the opening thread.
 */
#include "terminal/engine/TAlsaGuard.h"
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {
struct Pcm; // libasound's snd_pcm_t, used only through its address
using Prepare = int (*)(Pcm*);
using Open = int (*)(Pcm**, const char*, int, int);

constexpr int NameMax = 128;
thread_local char pulseDevice[NameMax] = {};

// libasound's own function, looked up in the library already loaded (the toolkit loads it
// with its plugin, privately) at the first call that finds it there.
Open realOpen()
{
    static std::atomic<Open> real{nullptr};
    Open r = real.load(std::memory_order_acquire);
    if (!r) {
        if (void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD))
            r = reinterpret_cast<Open>(dlsym(lib, "snd_pcm_open"));
        // A failed lookup stores null, so the next call tries again.
        real.store(r, std::memory_order_release);
    }
    return r;
}

Prepare realPrepare()
{
    static const Prepare real = [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
        return lib ? reinterpret_cast<Prepare>(dlsym(lib, "snd_pcm_prepare")) : nullptr;
    }();
    return real;
}
} // namespace

extern "C" int snd_pcm_open(Pcm** pcm, const char* name, int stream, int mode)
{
    const Open real = realOpen();
    if (!real)
        return -ENOENT;
    if (name && pulseDevice[0] && std::strcmp(name, "pulse") == 0) {
        char mapped[NameMax + 32];
        // The prefix's 13 characters, at most 127 of name and the terminator make 141 bytes,
        // within the 160 of mapped.
        std::snprintf(mapped, sizeof mapped, "pulse:DEVICE=%s", pulseDevice);
        return real(pcm, mapped, stream, mode);
    }
    return real(pcm, name, stream, mode);
}

bool alsaPulseDeviceNameOk(const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    // At most 127 characters pass, leaving pulseDevice a byte for its terminator.
    if (n >= size_t(NameMax))
        return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._-:@", c))
            return false;
    }
    return true;
}

bool setAlsaPulseDevice(const char* name)
{
    if (!alsaPulseDeviceNameOk(name))
        return false;
    const size_t n = name ? std::strlen(name) : 0;
    // Zeroing everything supplies the terminator memcpy leaves out; a null or empty name ends
    // here, and "pulse" then passes unchanged.
    std::memset(pulseDevice, 0, sizeof pulseDevice);
    if (n)
        std::memcpy(pulseDevice, name, n);
    return true;
}

extern "C" int snd_pcm_prepare(Pcm* pcm)
{
    // A null handle skips the lookup and gets -EBADFD, as does a failed lookup.
    const Prepare real = pcm ? realPrepare() : nullptr;
    return real ? real(pcm) : -EBADFD;
}

bool alsaGuarded()
{
    return true;
}
