// Received audio payloads come from the network: the framed linear decoder
// walks frames by their rate codes, and the engine's receive path takes whole
// records from the ring. First byte: 0 framed as given, 1 framed with its
// check word made right (so the frame walk is reached), 2 A-law, 3 mu-law,
// 4 the rest as a record through the engine's receive ring of channel 0.
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TVocDec.h"
#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Engine {
    TTermFifoSet fifos;
    TThreadAud eng{nullptr, &fifos};
    Engine()
    {
        fifos[TTermFifoSet::audRx(0)].Run(true);
        eng.setRun(0, true);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The engine's devices run in threads of their own, as under the program's application object.
    static int argc = 1;
    static char name[] = "fuzz_vocdec";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // ends after the engine, with the lists' thread
    // No sound plugin is loaded: the engine lists no device (their own teardown at the
    // process's end is what the program skips).
    static const bool noPlugins = [] {
        QCoreApplication::setLibraryPaths(QStringList());
        return true;
    }();
    (void)noPlugins;
    static TVocDec dec;
    static TCrc16 crc;
    static Engine engineAtExit; // its devices' threads end with it, before the process does
    Engine* engine = &engineAtExit;
    if (size < 1)
        return 0;
    const int mode = data[0] % 5;
    // A copy of exactly the payload, so any read past it is seen.
    std::vector<uint8_t> p(data + 1, data + size);
    const int len = int(p.size());
    int n = 0;
    switch (mode) {
    case 0:
    case 1:
        if (mode == 1 && len >= 2) {
            const quint16 c = crc.Calc(reinterpret_cast<const char*>(p.data() + 2), len - 2);
            p[0] = uint8_t(c >> 8);
            p[1] = uint8_t(c);
        }
        n = dec.decLinear(p.data(), len);
        check(n % 160 == 0);
        break;
    case 2:
        n = dec.decAlaw(p.data(), len);
        check(n == (len > TVocDec::MaxSamples ? TVocDec::MaxSamples : len));
        break;
    case 3:
        n = dec.decUlaw(p.data(), len);
        check(n == (len > TVocDec::MaxSamples ? TVocDec::MaxSamples : len));
        break;
    default: {
        TFifo& rx = engine->fifos[TTermFifoSet::audRx(0)];
        rx.Put(p.data(), quint16(len > 0xFFFF ? 0xFFFF : len));
        check(engine->eng.chan(0).jbuf->depth() <= 199);
        break;
    }
    }
    check(n >= 0 && n <= TVocDec::MaxSamples);
    return 0;
}
