#include "terminal/engine/sound/TAlsaGuard.h"
#include <cerrno>
#include <dlfcn.h>

namespace {
struct Pcm; // libasound's snd_pcm_t, used only through its address
using Prepare = int (*)(Pcm*);

// libasound's own function, looked up in the library already loaded (the toolkit loads it
// with its plugin, privately).
Prepare realPrepare()
{
    static const Prepare real = [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
        return lib ? reinterpret_cast<Prepare>(dlsym(lib, "snd_pcm_prepare")) : nullptr;
    }();
    return real;
}
} // namespace

extern "C" int snd_pcm_prepare(Pcm* pcm)
{
    const Prepare real = pcm ? realPrepare() : nullptr;
    return real ? real(pcm) : -EBADFD;
}

bool alsaGuarded()
{
    return true;
}
