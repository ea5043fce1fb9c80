// Added latency of received audio, without the panels: RTP packets carrying a
// numbered click in silence are sent on a real UDP socket from a simulated radio
// port into a running channel (network engine, audio engine, sound output on the
// null sink); each click is found in the sink's monitor recording and its time of
// leaving the sink compared with the time its packet was sent. Median and 99th
// percentile over 200 clicks for fixed jitter depths 1, 3 and 12 and the adaptive
// depth, each beside its goal (depth + one frame + one device period) as a ratio,
// with the bounded output buffer and with the device's default one.
//
// Needs the private PulseAudio with its null sink "vsink" (as the tests use it):
//   scripts/pa-start.sh /tmp/kv-pa
//   PULSE_SERVER=unix:/tmp/kv-pa/pulse/native XDG_RUNTIME_DIR=/tmp/kv-pa build-bench/bench/bench_rxlatency
//   scripts/pa-stop.sh /tmp/kv-pa
#include "terminal/engine/RxRig.h"
#include "app/QuickExit.h"
#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace RxPlay;

namespace {

constexpr int Clicks = 200;
constexpr int Spacing = 5;      // frames from one click to the next (100 ms)
constexpr int IndexBits = 10;   // click number carried in the click frame
constexpr qint16 Mark = 24000;  // first sample of a click frame
constexpr qint16 Bit = 8000;    // a sample carrying one bit of the number, by its sign

QElapsedTimer epoch;
Recorder* rec = nullptr;

void wait(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Silence with a click frame every Spacing frames: the mark, then the click's
// number in IndexBits samples of either sign.
Signal clickTrain()
{
    Signal sig;
    qint16 silence[160] = {};
    for (int k = 0; k < Clicks; ++k) {
        for (int f = 0; f < Spacing - 1; ++f)
            sig.add(silence);
        qint16 click[160] = {};
        click[0] = Mark;
        for (int b = 0; b < IndexBits; ++b)
            click[8 + b] = (k >> b) & 1 ? Bit : qint16(-Bit);
        sig.add(click);
    }
    return sig;
}

// The clock time at which recorded sample i left the sink. Each delivery of the
// monitor comes after its last sample was rendered, so the earliest bound that
// the deliveries of the next half second give is the closest; taken near the
// sample, it holds even if the recording missed samples elsewhere.
qint64 leftSinkNs(int i)
{
    const auto& ch = rec->chunks;
    auto it = std::lower_bound(ch.begin(), ch.end(), i, [](const QPair<qint64, int>& c, int n) { return c.second <= n; });
    qint64 best = std::numeric_limits<qint64>::max();
    for (int k = 0; it != ch.end() && k < 25; ++it, ++k)
        best = std::min(best, it->first - qint64(it->second - i) * 125000);
    return best;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_RxLatency(benchmark::State& st)
{
    const int depth = int(st.range(0));      // 0: adaptive, limit 12
    const bool bounded = st.range(1) != 0;
    for (auto _ : st) {
        Rx rx;
        rx.aud.setOutStart(bounded ? TThreadAud::OutStartBytes : 0);
        rx.open(0, rx.sim.openUdp());
        rx.play(quint16(depth ? depth : 12), depth == 0);
        // The output runs for a second before the first click.
        wait(1000);
        const Signal sig = clickTrain();
        PacedSender s;
        rx.sender(s, sig);
        const int from = rec->samples();
        s.start(&epoch);
        wait(Clicks * Spacing * 20 + 5000, [&] { return s.finished(); });
        wait(1500); // the last click leaves the sink
        const TAudChan& c = rx.aud.chan(0);
        const int period = c.out->periodSize();
        const int outBytes = c.out->bufferSize();
        const quint32 jitter = c.rep.jitter;

        std::vector<double> lat;
        int found = 0;
        for (int i = std::max(from, 8); i + 8 + IndexBits < rec->samples(); ++i) {
            if (rec->at(i) < Mark - 2000)
                continue;
            bool quiet = true;
            for (int q = 1; q <= 8 && quiet; ++q)
                quiet = qAbs(int(rec->at(i - q))) < 1000;
            if (!quiet)
                continue;
            int k = 0;
            for (int b = 0; b < IndexBits; ++b)
                k |= (rec->at(i + 8 + b) > 0 ? 1 : 0) << b;
            const int f = k * Spacing + Spacing - 1;
            if (k >= Clicks || f >= s.sentNs.size())
                continue;
            ++found;
            lat.push_back(double(leftSinkNs(i) - s.sentNs[f]) / 1e6);
            i += 160;
        }
        // The adaptive depth as the jitter buffer sets it (50 / 65536 frames per unit).
        const double wanted = depth ? depth : std::min(12.0, std::floor((jitter * 50.0 / 65536.0 + 1.0) * 2.0));
        const double goal = wanted * 20.0 + 20.0 + period / 16.0;
        const double med = percentile(lat, 0.5), p99 = percentile(lat, 0.99);
        st.SetIterationTime(med / 1000.0);
        st.counters["clicks"] = found;
        st.counters["median_ms"] = med;
        st.counters["p99_ms"] = p99;
        st.counters["goal_ms"] = goal;
        st.counters["median/goal"] = med / goal;
        st.counters["p99/goal"] = p99 / goal;
        st.counters["out_bytes"] = outBytes;
        st.counters["underruns"] = c.underruns;
        st.counters["restarts"] = c.restarts;
        std::printf("%-9s depth %-8s clicks %3d  median %6.1f ms  p99 %6.1f ms  goal %5.1f ms  ratio %.2f / %.2f"
                    "  output buffer %d bytes, %d underruns, %d restarts\n",
                    bounded ? "bounded" : "default", depth ? std::to_string(depth).c_str() : "adaptive", found, med,
                    p99, goal, med / goal, p99 / goal, outBytes, c.underruns, c.restarts);
        std::fflush(stdout);
    }
}

} // namespace

BENCHMARK(BM_RxLatency)
    ->ArgNames({"depth", "bounded"})
    ->ArgsProduct({{1, 3, 12, 0}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        if (device(QAudio::AudioOutput, SinkName).isNull() || device(QAudio::AudioInput, MonitorName).isNull()) {
            std::fprintf(stderr, "no null sink vsink: start the private PulseAudio first (see the head of %s)\n",
                         __FILE__);
            return 1;
        }
        epoch.start();
        Recorder r;
        rec = &r;
        if (!r.start(&epoch)) {
            std::fprintf(stderr, "cannot record vsink.monitor\n");
            return 1;
        }
        wait(10000, [&] { return r.samples() > 0; });
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        r.stop();
        rec = nullptr;
    }
    exitSkippingLibraryTeardown(rc);
}
