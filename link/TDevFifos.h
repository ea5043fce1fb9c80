#pragma once
// The controller's 17 rings that the link fills and the monitoring windows drain.
#include "config/TFifo.h"
#include <array>
#include <memory>

class TDevFifos
{
public:
    static constexpr int Count = 17;
    static constexpr int Trace = 4;
    static constexpr int General = 5;
    static constexpr int Net = 8;
    static constexpr int mon(int c) { return c; }       // monitor channels 0..3
    static constexpr int port(int p) { return 6 + p; }  // radio ports 0..1
    static constexpr int netCh(int c) { return 9 + c; } // IP channels 0..7
    static constexpr unsigned StreamBytes = 8192;       // rings 0..4
    static constexpr unsigned ReportBytes = 2048;       // rings 5..16

    TDevFifos();
    ~TDevFifos();
    TDevFifos(const TDevFifos&) = delete;
    TDevFifos& operator=(const TDevFifos&) = delete;

    TFifo& operator[](int i) { return *rings[size_t(i)]; }
    TFifo* at(int i) { return rings[size_t(i)].get(); }

private:
    std::array<std::unique_ptr<TFifo>, Count> rings;
};
