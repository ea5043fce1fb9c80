#pragma once
#include "TFifo.h"
#include <array>
#include <memory>

// The terminal's 114 rings. Index map (c = channel 0..7, s = stream 0..4):
//   0 microphone monitor, 1+c output monitor, 9+c received audio, 17 audio to send,
//   18+5c+s send queues, 58+5c+s receive queues (s 0 XCMP, 1 ARS, 2 text,
//   3 location, 4 telemetry), 98+c network report, 106+c audio report.
class TTermFifoSet
{
public:
    static constexpr int Count = 114;
    static constexpr unsigned RingBytes = 16384;

    static constexpr int MicMon = 0;
    static constexpr int outMon(int c) { return 1 + c; }
    static constexpr int audRx(int c) { return 9 + c; }
    static constexpr int AudTx = 17;
    static constexpr int tx(int c, int s) { return 18 + 5 * c + s; }
    static constexpr int rx(int c, int s) { return 58 + 5 * c + s; }
    static constexpr int netRep(int c) { return 98 + c; }
    static constexpr int audRep(int c) { return 106 + c; }

    TTermFifoSet();
    ~TTermFifoSet();
    TTermFifoSet(const TTermFifoSet&) = delete;
    TTermFifoSet& operator=(const TTermFifoSet&) = delete;

    TFifo& operator[](int i) { return *rings[size_t(i)]; }
    TFifo* at(int i) { return rings[size_t(i)].get(); }

private:
    std::array<std::unique_ptr<TFifo>, Count> rings;
};
