// Drop-in libusb-0.1.so.4: the simulated controller as a real program meets
// it. It is plugged in, answers with the real time-outs and streams monitor
// audio and trace frames on request. V612SIM_UNPLUGGED=1 starts it unplugged.
#include "V612Sim.h"
#include <cstdlib>
#include <cstring>

namespace {
__attribute__((constructor)) void startSimulatedController()
{
    v612::V612Sim& sim = v612::V612Sim::get();
    sim.setTimeoutCapMs(1 << 30);
    sim.setAutoStreams(true);
    const char* unplugged = std::getenv("V612SIM_UNPLUGGED");
    if (unplugged && std::strcmp(unplugged, "1") == 0)
        sim.unplug();
}
} // namespace
