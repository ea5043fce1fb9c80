// Added latency of received audio, without the panels: RTP packets carrying a
// numbered click in silence are sent on a real UDP socket from a simulated radio
// port into a running channel (network engine, audio engine, sound output on the
// null sink); each click is found in the sink's monitor recording and its time of
// leaving the sink compared with the time its packet was sent. Each start is the
// audio path's start as the program makes it: the radio port already sends its
// stream, without a pause, the device lists are asked afresh and the start-up
// batch opens all eight channels' outputs (the measured one first) and the
// microphone at once; the clicks of the stream's first second after that are
// left out. The audio path is started afresh several times for each jitter depth
// (fixed 1, 3 and 12, and adaptive), on an idle machine and with a busy loop on
// every core, since the fill the sound device settles at differs from start to
// start. Each start prints the median and 99th percentile of its clicks, how the
// median splits into the wait in the jitter buffer (until the device takes the
// click, as the output monitor sees it) and the rest (device and sink), and when
// each underrun the engine counted on the measured output came: the time since the
// batch opened it and the frames it had been given by then; each depth prints the
// same over all its starts, against the bound depth x 20 ms + 20 ms + one device
// period (the adaptive depth at no jitter is two frames), and the table at the end
// counts the starts over it. For comparison one start per depth runs with the
// device's default buffer.
//
// Needs the private PulseAudio with its null sink "vsink" (as the tests use it):
//   scripts/pa-start.sh /tmp/kv-pa
//   PULSE_SERVER=unix:/tmp/kv-pa/pulse/native XDG_RUNTIME_DIR=/tmp/kv-pa build-bench/bench/bench_rxlatency
//   scripts/pa-stop.sh /tmp/kv-pa
// --starts=N (default 5) sets the starts per depth and load, --clicks=N
// (default 80) the clicks of each start that are measured.
#include "terminal/engine/RxRig.h"
#include "terminal/engine/sound/TAudDevices.h"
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

constexpr int Spacing = 5;      // frames from one click to the next (100 ms)
constexpr int IndexBits = 10;   // click number carried in the click frame
constexpr qint16 Mark = 24000;  // first sample of a click frame
constexpr qint16 Bit = 8000;    // a sample carrying one bit of the number, by its sign

int clicks = 80;
constexpr int LeadClicks = 10; // the stream's first second after the opening, not measured
int starts = 5;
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
    for (int k = 0; k < LeadClicks + clicks; ++k) {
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

const char* depthName(int depth)
{
    static const char* names[] = {"adaptive", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    return depth >= 0 && depth <= 12 ? names[depth] : "?";
}

// What one start of the audio path gave.
struct Start {
    std::vector<double> lat; // ms from sending to leaving the sink, per click found
    QString underrunLog;     // per underrun: ms since the opening / frames given by then
    double ringMs = 0;       // from sending to the device's taking it from the jitter buffer, median
    double deviceMs = 0;     // from there to leaving the sink, median
    int outBytes = 0, chanBytes = 0, underruns = 0, restarts = 0, shrinks = 0;
};

// Sends the click stream, opens all eight channels of a fresh audio engine at
// once as the program's start does, the measured channel first, and finds each
// click in the sink's recording.
Start runStart(int depth, bool bounded)
{
    Start r;
    Rx rx;
    rx.aud.setOutStart(bounded ? TThreadAud::OutStartBytes : 0);
    rx.open(0, rx.sim.openUdp());
    rx.aud.setOutLvl(0, 1.0);
    rx.aud.setRun(0, true);
    rx.rig.net.audRun(0, true);
    const Signal sig = clickTrain();
    PacedSender s;
    rx.sender(s, sig);
    // When the device takes each click from the jitter buffer: the buffer copies
    // every frame it gives to the channel's output monitor as it gives it.
    const int all = LeadClicks + clicks;
    std::vector<qint64> takenNs(size_t(all), -1);
    TFifo& mon = rx.rig.fifos[TTermFifoSet::outMon(0)];
    mon.Run(true);
    QObject::connect(&mon, &TFifo::Data, &mon, [&] {
        qint16 f[160];
        quint16 len = 0;
        while (mon.Get(f, &len, sizeof f)) {
            if (len != sizeof f || f[0] < Mark - 2000)
                continue;
            int k = 0;
            for (int b = 0; b < IndexBits; ++b)
                k |= (f[8 + b] > 0 ? 1 : 0) << b;
            if (k < all && takenNs[size_t(k)] < 0)
                takenNs[size_t(k)] = epoch.nsecsElapsed();
        }
    });
    const int from = rec->samples();
    // The radio port sends before the program opens its devices.
    s.start(&epoch);
    wait(60);
    TAudDevices::forget();
    rx.aud.holdDevices(true);
    const TAudOutCfg cfg = outCfg(quint16(depth ? depth : 12), depth == 0);
    for (int ch = 0; ch < TThreadAud::Channels; ++ch)
        rx.aud.setOutCfg(quint8(ch), cfg);
    TAudInpCfg inp{};
    inp.setDeviceName(MonitorName);
    inp.coding = 12;
    inp.packet = 1;
    rx.aud.setInpCfg(inp);
    const qint64 openNs = epoch.nsecsElapsed();
    rx.aud.holdDevices(false);
    // The devices open in the sound thread; the measured output first.
    const auto allOpen = [&] {
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            if (!rx.aud.out(ch).open)
                return false;
        return rx.aud.inp().open;
    };
    wait(10000, allOpen);
    if (!rx.aud.out(0).open)
        return r;
    const qint64 openedMs = (epoch.nsecsElapsed() - openNs) / 1000000;
    // Each underrun the engine counts, as its snapshot shows it a moment later.
    int seen = 0;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const TAudOutInfo o = rx.aud.out(0);
        for (; seen < o.underruns; ++seen)
            r.underrunLog += QStringLiteral(" %1/%2 (%3)")
                                 .arg((epoch.nsecsElapsed() - openNs) / 1000000)
                                 .arg(rx.aud.report(0).decoded)
                                 .arg(o.bufferSize);
    });
    poll.start(5);
    wait(clicks * Spacing * 20 + 8000, [&] { return s.finished(); });
    wait(1500); // the last click leaves the sink
    poll.stop();
    mon.disconnect();
    r.underrunLog = QStringLiteral("batch open in %1 ms%2; underruns at ms since / frames given (device's buffer "
                                   "after it):")
                        .arg(openedMs)
                        .arg(allOpen() ? QString() : QStringLiteral(" (not all of it)")) +
                    (r.underrunLog.isEmpty() ? QStringLiteral(" none") : r.underrunLog);
    const TAudOutInfo o = rx.aud.out(0);
    r.outBytes = o.bufferSize;
    r.chanBytes = o.outBytes;
    r.underruns = o.underruns;
    r.restarts = o.restarts;
    r.shrinks = o.shrinks;
    std::vector<double> ring, device;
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
        if (k < LeadClicks || k >= all || f >= s.sentNs.size())
            continue;
        const qint64 left = leftSinkNs(i);
        r.lat.push_back(double(left - s.sentNs[f]) / 1e6);
        if (takenNs[size_t(k)] >= 0) {
            ring.push_back(double(takenNs[size_t(k)] - s.sentNs[f]) / 1e6);
            device.push_back(double(left - takenNs[size_t(k)]) / 1e6);
        }
        i += 160;
    }
    r.ringMs = percentile(ring, 0.5);
    r.deviceMs = percentile(device, 0.5);
    return r;
}

// One row of the closing table: a depth under a load, over all its starts.
struct Row {
    std::string name;
    double bound = 0;
    std::vector<double> medians, p99s;
    double median = 0, p99 = 0;
    int over = 0;    // starts whose median passed the bound
    int overP99 = 0; // starts whose 99th percentile passed it
};
std::vector<Row> rows;

void BM_RxLatency(benchmark::State& st)
{
    const int depth = int(st.range(0)); // 0: adaptive, limit 12
    const bool busy = st.range(1) != 0;
    const bool bounded = st.range(2) != 0;
    // The bound: the jitter buffer's depth (two frames for the adaptive one with
    // no jitter), the frame itself and one period of the device.
    const double bound = (depth ? depth : 2) * 20.0 + 20.0 + 20.0;
    CpuLoad load;
    if (busy)
        load.start();
    Row row;
    char name[64];
    std::snprintf(name, sizeof name, "%s depth %-8s %s", bounded ? "bounded" : "default", depthName(depth),
                  busy ? "busy" : "idle");
    row.name = name;
    row.bound = bound;
    std::vector<double> all;
    int n = 0;
    for (auto _ : st) {
        const Start r = runStart(depth, bounded);
        const double med = percentile(r.lat, 0.5), p99 = percentile(r.lat, 0.99);
        all.insert(all.end(), r.lat.begin(), r.lat.end());
        row.medians.push_back(med);
        row.p99s.push_back(p99);
        if (med > bound || r.lat.empty())
            ++row.over;
        if (p99 > bound || r.lat.empty())
            ++row.overP99;
        st.SetIterationTime(med / 1000.0);
        std::printf("%s  start %d: clicks %3d  median %6.1f  p99 %6.1f ms  bound %5.1f %s  of the median: jitter"
                    " buffer %5.1f, device and sink %5.1f ms; output buffer %d bytes (channel's %d), %d underruns"
                    " counted, %d restarts, %d shrinks\n  %s\n",
                    name, ++n, int(r.lat.size()), med, p99, bound, med <= bound && !r.lat.empty() ? "ok  " : "OVER",
                    r.ringMs, r.deviceMs, r.outBytes, r.chanBytes, r.underruns, r.restarts, r.shrinks,
                    qPrintable(r.underrunLog));
        std::fflush(stdout);
    }
    row.median = percentile(all, 0.5);
    row.p99 = percentile(all, 0.99);
    std::printf("%s  all %d starts: clicks %4d  median %6.1f  p99 %6.1f ms  bound %5.1f  starts over it: %d"
                " (by their p99: %d)\n",
                name, n, int(all.size()), row.median, row.p99, bound, row.over, row.overP99);
    std::fflush(stdout);
    st.counters["starts"] = n;
    st.counters["median_ms"] = row.median;
    st.counters["p99_ms"] = row.p99;
    st.counters["bound_ms"] = bound;
    st.counters["p99/bound"] = row.p99 / bound;
    st.counters["starts_over"] = row.over;
    st.counters["starts_p99_over"] = row.overP99;
    rows.push_back(row);
}

void registerAll()
{
    for (int busy : {0, 1})
        for (int depth : {1, 3, 12, 0})
            benchmark::RegisterBenchmark("BM_RxLatency", BM_RxLatency)
                ->ArgNames({"depth", "busy", "bounded"})
                ->Args({depth, busy, 1})
                ->Iterations(starts)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (int depth : {1, 3, 12, 0})
        benchmark::RegisterBenchmark("BM_RxLatency", BM_RxLatency)
            ->ArgNames({"depth", "busy", "bounded"})
            ->Args({depth, 0, 0})
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

void printTable()
{
    std::printf("\n%-30s %-9s %-44s %-9s %-9s %s\n", "", "bound ms", "median of each start, ms", "median", "p99",
                "starts over the bound (by median, by p99)");
    for (const Row& r : rows) {
        std::string meds;
        for (double m : r.medians) {
            char b[16];
            std::snprintf(b, sizeof b, "%s%.0f", meds.empty() ? "" : " ", m);
            meds += b;
        }
        std::printf("%-30s %-9.0f %-44s %-9.1f %-9.1f %d, %d of %d\n", r.name.c_str(), r.bound, meds.c_str(), r.median,
                    r.p99, r.over, r.overP99, int(r.medians.size()));
    }
    std::fflush(stdout);
}

// Takes --starts=N and --clicks=N out of the arguments.
void takeOwnArgs(int* argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--starts=", 0) == 0)
            starts = std::max(1, std::atoi(a.c_str() + 9));
        else if (a.rfind("--clicks=", 0) == 0)
            clicks = std::max(10, std::min(1000, std::atoi(a.c_str() + 9)));
        else
            argv[out++] = argv[i];
    }
    *argc = out;
}

} // namespace

int main(int argc, char** argv)
{
    int rc = 0;
    {
        takeOwnArgs(&argc, argv);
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
        registerAll();
        benchmark::RunSpecifiedBenchmarks();
        printTable();
        r.stop();
        rec = nullptr;
    }
    exitSkippingLibraryTeardown(rc);
}
