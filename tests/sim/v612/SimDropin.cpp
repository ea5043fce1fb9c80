// Drop-in libusb-0.1.so.4: the simulated controller as a real program meets
// it. It is plugged in, answers with the real time-outs and streams monitor
// audio and trace frames on request. V612SIM_UNPLUGGED=1 starts it unplugged;
// V612SIM_FLASH=FILE starts its SPI flash holding FILE's bytes from address 0
// (the rest erased; a file larger than the part is refused whole).
#include "SimFlash.h"
#include "V612Sim.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void loadFlash(v612::SimFlash* flash, const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "v612sim: cannot open the flash image %s\n", path);
        return;
    }
    QByteArray bytes(v612::SimFlash::Size + 1, 0);
    const size_t n = std::fread(bytes.data(), 1, size_t(bytes.size()), f);
    std::fclose(f);
    if (n > size_t(v612::SimFlash::Size)) {
        std::fprintf(stderr, "v612sim: the flash image %s is larger than the part\n", path);
        return;
    }
    bytes.truncate(int(n));
    flash->load(0, bytes);
}

__attribute__((constructor)) void startSimulatedController()
{
    v612::V612Sim& sim = v612::V612Sim::get();
    sim.setTimeoutCapMs(1 << 30);
    sim.setAutoStreams(true);
    const char* image = std::getenv("V612SIM_FLASH");
    if (image && *image)
        loadFlash(sim.spiFlash(), image);
    const char* unplugged = std::getenv("V612SIM_UNPLUGGED");
    if (unplugged && std::strcmp(unplugged, "1") == 0)
        sim.unplug();
}
} // namespace
