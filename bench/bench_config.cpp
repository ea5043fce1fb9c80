// Ring and CRC throughput. Run: build-bench/bench/bench_config
#include "config/TCrc16.h"
#include "config/TFifo.h"
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <boost/crc.hpp>
#include <cstdio>
#include <vector>

// Times 320-byte packets through a TFifo, first with one thread doing both ends and then with a
// producer and a consumer thread, and times the project CRC-16 against Boost's over the same
// 2784-byte body. The CRC times pass through RatioReporter on their way to the console, and main
// turns the two it kept into one ratio once all runs are over.
static void BM_FifoPutGet320(benchmark::State& st)
{
    TFifo f(16384);
    f.Run(true);
    quint8 in[320] = {}, out[320];
    quint16 len;
    for (auto _ : st) {
        f.Put(in, 320);
        f.Get(out, &len, sizeof out);
        benchmark::DoNotOptimize(out[0]);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 320);
}
BENCHMARK(BM_FifoPutGet320);

static void BM_FifoTwoThreads320(benchmark::State& st)
{
    TFifo f(16384);
    f.Run(true);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> got{0};
    QThread* consumer = QThread::create([&] {
        quint8 out[320];
        quint16 len;
        while (!stop.load(std::memory_order_relaxed))
            if (f.Get(out, &len, sizeof out))
                got.fetch_add(1, std::memory_order_relaxed);
            else
                QThread::yieldCurrentThread();
    });
    consumer->start();
    quint8 in[320] = {};
    // A refused Put is retried, so one iteration stands for one accepted packet and the byte total
    // holds.
    for (auto _ : st)
        while (!f.Put(in, 320))
            QThread::yieldCurrentThread();
    // The consumer loops until it sees this flag, so it must be set before the wait.
    stop = true;
    consumer->wait();
    delete consumer;
    st.SetBytesProcessed(int64_t(st.iterations()) * 320);
}
// Wall time, because the main thread's CPU time leaves out the consumer.
BENCHMARK(BM_FifoTwoThreads320)->UseRealTime();

static std::vector<char> imageBody()
{
    std::vector<char> d(2784);
    // 131 is odd, so all 256 byte values occur before the pattern repeats: 7, 138, 13 and so on.
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = char(i * 131 + 7);
    return d;
}

static void BM_Crc16Project(benchmark::State& st)
{
    const auto d = imageBody();
    TCrc16 crc;
    for (auto _ : st)
        benchmark::DoNotOptimize(crc.Calc(d.data(), int(d.size())));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_Crc16Project);

// Boost's table-driven CRC with the MODBUS parameters, then the same swap and complement.
static void BM_Crc16Boost(benchmark::State& st)
{
    const auto d = imageBody();
    for (auto _ : st) {
        boost::crc_optimal<16, 0x8005, 0xFFFF, 0, true, true> c;
        c.process_bytes(d.data(), d.size());
        const quint16 m = quint16(c.checksum());
        // For m = 0x1234 the swap gives 0x3412 and the complement 0xCBED; the cast drops the bits
        // above 16.
        benchmark::DoNotOptimize(quint16(~((m << 8) | (m >> 8))));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_Crc16Boost);

// Prints the project/Boost speed ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.benchmark_name() == "BM_Crc16Project")
                own = r.GetAdjustedRealTime();
            if (r.benchmark_name() == "BM_Crc16Boost")
                boost = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double own = 0, boost = 0;
};

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // A time stays 0 when a filter leaves its benchmark out. With 500 ns against Boost's 1000 this
    // prints 2.00.
    if (rep.own > 0 && rep.boost > 0)
        std::printf("CRC-16 speed, project / Boost: %.2f (>= 1 means at least as fast)\n", rep.boost / rep.own);
    return 0;
}
