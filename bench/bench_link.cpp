// How long the link takes over what it is made to wait: a configuration read,
// a configuration write and a 393216-byte DSP image against the simulated
// controller with its flash busy times at zero, each timed beside the sum of
// the fixed waits of that job, counted from the requests the controller got:
// 10 ms before each read chunk, 500 ms after a block erase, n / 256 + 1 ms
// after a page program of n bytes, 5 ms before each repeated status poll.
// The goal is a ratio under 1.10. Beside it, slept_ratio: the same waits
// slept one after another with nothing in between, which is what this
// machine's sleeps alone make of them (on a loaded machine well above 1).
// Run: build-bench/bench/bench_link
#include "config/DevFile.h"
#include "config/TCrc16.h"
#include "link/TDevThread.h"
#include "sim/v612/SimFlash.h"
#include "sim/v612/V612Sim.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

using v612::SimPacket;
using v612::V612Sim;

namespace {

enum Job { Read, Write, Dsp };

DevFile record()
{
    DevFile f;
    std::memset(&f, 0, sizeof f);
    f.kind = CfgKindDev;
    const quint16 id[14] = {0x0501, 0x0110, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
                            0x0110, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA006};
    std::memcpy(&f.ident, id, sizeof f.ident);
    auto* raw = reinterpret_cast<quint8*>(&f);
    for (int i = DevImageOffset; i < DevImageOffset + DevImageSize + 212; ++i)
        raw[i] = quint8(i * 7 + 3);
    return f;
}

// The image at 0x70000 of a record: CRC, then the body as big-endian words.
QByteArray imageOf(const DevFile& f)
{
    const auto* raw = reinterpret_cast<const char*>(&f) + DevImageOffset;
    QByteArray body(DevImageSize, 0);
    for (int i = 0; i < DevImageSize; i += 2) {
        body[i] = raw[i + 1];
        body[i + 1] = raw[i];
    }
    const quint16 sum = TCrc16().Calc(body.constData(), body.size());
    return QByteArray(1, char(sum >> 8)) + QByteArray(1, char(sum & 0xFF)) + body;
}

// The fixed waits of the requests the controller received, in ms, one by one.
QList<int> prescribedWaits(const QList<SimPacket>& ps)
{
    QList<int> waits;
    bool lastWasPoll = false;
    for (const SimPacket& p : ps) {
        if (p.id != 0 || p.op != 1 || p.data.isEmpty())
            continue;
        const quint8 op = quint8(p.data[0]);
        if (op == 0x05 && lastWasPoll)
            waits << 5;
        lastWasPoll = op == 0x05;
        if (op == 0x03)
            waits << 10;
        else if (op == 0xD8)
            waits << 500;
        else if (op == 0x02)
            waits << (p.data.size() - 4) / 256 + 1;
    }
    return waits;
}

double sum(const QList<int>& waits)
{
    double ms = 0;
    for (int w : waits)
        ms += w;
    return ms;
}

// The same waits slept one after another on a thread of their own, with
// nothing in between: what the machine's sleeps alone make of them.
double sleptMs(const QList<int>& waits)
{
    QElapsedTimer t;
    QThread* th = QThread::create([&] {
        t.start();
        for (int w : waits)
            QThread::msleep(unsigned(w));
    });
    th->start();
    th->wait();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    delete th;
    return ms;
}

void run(benchmark::State& st, Job job)
{
    static int argc = 1;
    static char name[] = "bench_link";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    V612Sim& sim = V612Sim::get();
    const DevFile f = record();
    QByteArray dsp(0x60000, 0);
    for (int i = 0; i < dsp.size(); ++i)
        dsp[i] = char(i * 31 + (i >> 9));
    double linkMs = 0, waitMs = 0, aloneMs = 0;
    for (auto _ : st) {
        sim.reset();
        sim.spiFlash()->setTimes(0, 0);
        sim.spiFlash()->load(0x70000, imageOf(f));
        sim.spiFlash()->load(0x60000, QByteArray(reinterpret_cast<const char*>(&f.board), 212));
        TDevFifos fifos;
        TDevThread link(nullptr, &fifos, 1);
        bool ok = false;
        QObject::connect(&link, &TDevThread::readStp, [&](DevFile* r) {
            ok = true;
            delete r;
        });
        QObject::connect(link.memCfg, &TMem::Stp, [&] { ok = true; });
        QObject::connect(link.memDsp, &TMem::Stp, [&] { ok = true; });
        link.update();
        link.wait();
        sim.clearLog();

        QElapsedTimer t;
        t.start();
        if (job == Read)
            link.readCfg();
        else if (job == Write)
            link.writeCfg(reinterpret_cast<const uchar*>(&f), sizeof f);
        else
            link.writeDsp(reinterpret_cast<const uchar*>(dsp.constData()), dsp.size());
        link.wait();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        st.SetIterationTime(ms / 1000);
        if (!ok) {
            st.SkipWithError("the job failed");
            break;
        }
        linkMs += ms;
        const QList<int> waits = prescribedWaits(sim.packets());
        waitMs += sum(waits);
        link.stop();
        link.wait();
        aloneMs += sleptMs(waits);
    }
    st.counters["link_ms"] = benchmark::Counter(linkMs, benchmark::Counter::kAvgIterations);
    st.counters["waits_ms"] = benchmark::Counter(waitMs, benchmark::Counter::kAvgIterations);
    st.counters["ratio"] = waitMs > 0 ? linkMs / waitMs : 0;
    // Above 1, the same waits slept alone: the part of the ratio the
    // machine's sleeps account for.
    st.counters["slept_ratio"] = waitMs > 0 ? aloneMs / waitMs : 0;
}

} // namespace

static void BM_LinkConfigRead(benchmark::State& st) { run(st, Read); }
static void BM_LinkConfigWrite(benchmark::State& st) { run(st, Write); }
static void BM_LinkDspImage(benchmark::State& st) { run(st, Dsp); }
BENCHMARK(BM_LinkConfigRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LinkConfigWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LinkDspImage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
