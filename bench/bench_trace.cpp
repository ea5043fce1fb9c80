// Throughput of the trace windows, and their memory over an hour of records.
//
// Controller trace (WTrace): a producer thread stands in for the link's worker
// and puts trace records (100-byte frames, the four channels in turn) into the
// 8192-byte trace ring at a fixed rate, so every put reaches the window as a
// queued Data(), as it does from the link. Terminal trace (WTraceNet): records
// shaped as eight channels of G.711 audio (172-byte RTP datagrams, received
// and sent in turn) come through the network engine's appTrc signal, in the
// GUI thread as the engine emits them.
//
// A rate is taken when every record reached the window (no ring drop; every
// record in the file) and a 10 ms timer in the event loop was never more than
// 50 ms late. The rate is doubled from 500 records per second until one is not
// taken, then bisected. Reported: the highest rate taken, per output (screen,
// file, both). The soak then feeds an hour's worth of records at the highest
// rate taken with both outputs on (the file is /dev/null here), as fast as
// the window takes them, with the view getting as many batches of lines as in
// an hour, and reports resident memory after the first tenth and at the end.
//
// View CPU: the controller trace shows records of 42-byte frames (as the demo's
// simulated controller sends) at a steady rate (10 and 300 a
// second) in a view that already holds all the lines it keeps, and in one that holds
// a few hundred; reported: the CPU of the GUI thread, as a share of one core.
//
// Live: eight channels of a network engine linked to simulated radio ports,
// each port sending 172-byte RTP datagrams 50 times a second (G.711 audio)
// times the argument, the terminal trace window tracing all eight channels
// to screen and log; the ports run in the same thread, so the delay includes
// their sending. Reported: datagrams sent and lines logged, the worst delay of
// the event loop.
//
// Run with
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_trace
// KV_TRACE_STEP_SECONDS sets the length of each rate step (default 3),
// KV_TRACE_SOAK_SECONDS the record time of the soak (default 3600),
// KV_TRACE_SOAK_BATCH the lines per batch of the soak (default: as in real
// time; more lines per batch feed the hour faster).
#include "common/ScriptedPrompter.h"
#include "config/TFifo.h"
#include "config/TTermFifoSet.h"
#include "monitor/WTrace.h"
#include "monitor/WTraceTerm.h"
#include "sim/radioport/SimRadioPort.h"
#include "terminal/engine/TThreadNet.h"
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUdpSocket>
#include <atomic>
#include "BenchProbe.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace {

constexpr int OutScreen = 1, OutFile = 2;
constexpr qint64 MaxLateNs = 50 * 1000 * 1000;
constexpr int DevPayload = 100;
constexpr int DevRecord = 10 + DevPayload;
constexpr int DemoPayload = 42;
constexpr int NetDatagram = 172;                          // RTP header + 160 G.711 bytes
constexpr int NetLineBytes = 14 + 5 + 6 * NetDatagram + 1; // "hh:mm:ss:mmm; Rxp=>" + bytes + "\n"

int envInt(const char* name, int fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}



void devRecord(uchar* r, quint64 i, int payload = DevPayload)
{
    const quint32 sec = quint32(i / 1000 % 86400), usec = quint32(i % 1000 * 1000);
    std::memcpy(r, &sec, 4); // the link's order: little-endian, as this machine
    std::memcpy(r + 4, &usec, 4);
    const quint16 ch = quint16(i % 4);
    std::memcpy(r + 8, &ch, 2);
    for (int k = 0; k < payload; ++k)
        r[10 + k] = uchar(i + quint64(k));
}

QByteArray netRecord(quint64 i)
{
    QByteArray r(6 + NetDatagram, Qt::Uninitialized);
    const quint32 ms = quint32(i % 1000);
    r[0] = char(i / 3600000 % 24);
    r[1] = char(i / 60000 % 60);
    r[2] = char(i / 1000 % 60);
    r[3] = char(ms >> 8);
    r[4] = char(ms);
    r[5] = char(i / 8 % 2);
    for (int k = 0; k < NetDatagram; ++k)
        r[6 + k] = char(i + quint64(k));
    return r;
}

// Runs the event loop until `done` holds (checked every 5 ms) or `limitMs`
// passes.
template <class F> void loopUntil(F done, int limitMs)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    check.start(5);
    loop.exec();
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct StepResult {
    bool taken = false;
    qint64 worstNs = 0;
};

// --- controller trace ---------------------------------------------------------

struct DevRig {
    TFifo ring{8192};
    WTrace w{nullptr, &ring};
    ScriptedPrompter prompt;
    DevRig(int outputs, const QString& file)
    {
        w.show();
        w.boxDisplay->setChecked(outputs & OutScreen);
        if (outputs & OutFile) {
            prompt.files.enqueue(file);
            w.boxFile->setChecked(true);
        }
        w.setRdy(true);
        for (QCheckBox* b : w.boxes)
            b->setChecked(true);
        w.btnStart->setChecked(true);
    }
    void stop() { w.btnStart->setChecked(false); }
};

StepResult devStep(int outputs, double rate, int seconds, const QString& file)
{
    StepResult res;
    DevRig rig(outputs, file);
    if ((outputs & OutFile) && !rig.w.fileOpen())
        return res;
    LoopProbe probe(500); // the first half second lays out the window
    const quint64 total = quint64(rate * seconds);
    std::atomic<quint64> drops{0};
    std::atomic<bool> finished{false};
    std::thread producer([&] {
        alignas(4) uchar r[DevRecord];
        QElapsedTimer t;
        t.start();
        quint64 sent = 0;
        while (sent < total) {
            const quint64 due = qMin(total, quint64(double(t.nsecsElapsed()) * rate / 1e9));
            for (; sent < due; ++sent) {
                devRecord(r, sent);
                if (!rig.ring.Put(r, DevRecord))
                    drops.fetch_add(1, std::memory_order_relaxed);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        finished.store(true);
    });
    loopUntil([&] { return finished.load(); }, (seconds + 30) * 1000);
    producer.join();
    loopUntil([&] {
        bool full = false, empty = false;
        rig.ring.State(&full, &empty);
        return empty;
    }, 10000);
    QCoreApplication::processEvents();
    rig.stop();
    res.worstNs = probe.worst;
    res.taken = drops.load() == 0 && probe.worst < MaxLateNs &&
                (!(outputs & OutFile) || QFileInfo(file).size() == 24 + qint64(total) * (16 + DevPayload));
    return res;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The CPU of the GUI thread while the window shows records (of frames as long as the
// demo's simulated controller sends) at a steady rate, as a
// share of one core: in a view that holds all the lines it keeps, or in one that holds
// 300 lines and stops short of its cap (the run is then shorter at a high rate).
void BM_DevTraceViewCpu(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const bool full = state.range(1) != 0;
    const int start = full ? WTrace::ViewLines : 300;
    const double seconds = full ? envInt("KV_TRACE_STEP_SECONDS", 3) * 2
                                : qMin(envInt("KV_TRACE_STEP_SECONDS", 3) * 2.0, (WTrace::ViewLines - start - 100) / rate);
    for (auto _ : state) {
        DevRig rig(OutScreen, QString());
        alignas(4) uchar r[DevRecord];
        quint64 n = 0;
        while (n < quint64(start)) {
            devRecord(r, n++, DemoPayload);
            rig.ring.Put(r, 10 + DemoPayload);
            if (n % 100 == 0)
                QCoreApplication::processEvents();
        }
        loopUntil([&] {
            bool full = false, empty = false;
            rig.ring.State(&full, &empty);
            return empty;
        }, 10000);
        rig.w.flushView();
        runFor(300);
        const quint64 total = quint64(rate * seconds);
        std::atomic<bool> finished{false};
        std::atomic<quint64> drops{0};
        const double cpu0 = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        std::thread producer([&] {
            alignas(4) uchar rec[DevRecord];
            QElapsedTimer t;
            t.start();
            quint64 sent = 0;
            while (sent < total) {
                const quint64 due = qMin(total, quint64(double(t.nsecsElapsed()) * rate / 1e9));
                for (; sent < due; ++sent) {
                    devRecord(rec, n + sent, DemoPayload);
                    if (!rig.ring.Put(rec, 10 + DemoPayload))
                        drops.fetch_add(1, std::memory_order_relaxed);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            finished.store(true);
        });
        loopUntil([&] { return finished.load(); }, int(seconds + 30) * 1000);
        producer.join();
        runFor(2 * TrcView::FlushMs);
        const double cpu = threadCpuSeconds() - cpu0, secs = double(wall.elapsed()) / 1000.0;
        rig.stop();
        state.SetIterationTime(secs);
        state.counters["records_per_s"] = rate;
        state.counters["gui_cpu_percent"] = 100.0 * cpu / secs;
        state.counters["ring_drops"] = double(drops.load());
        state.counters["lines_shown"] = double(rig.w.view->document()->blockCount() - 1);
        if (full != (rig.w.view->document()->blockCount() - 1 == WTrace::ViewLines))
            state.SkipWithError("the view is not as full as it should be");
    }
}

// --- terminal trace -----------------------------------------------------------

struct NetRigB {
    TTermFifoSet fifos;
    TThreadNet net{nullptr, &fifos};
    WTraceNet w{nullptr, &net};
    ScriptedPrompter prompt;
    NetRigB(int outputs, const QString& file)
    {
        w.show();
        w.boxDisplay->setChecked(outputs & OutScreen);
        if (outputs & OutFile) {
            prompt.files.enqueue(file);
            w.boxSave->setChecked(true);
        }
        for (QCheckBox* b : w.boxes)
            b->setChecked(true);
        w.btnStart->setChecked(true);
    }
    void stop() { w.btnStart->setChecked(false); }
};

StepResult netStep(int outputs, double rate, int seconds, const QString& file)
{
    StepResult res;
    NetRigB rig(outputs, file);
    if ((outputs & OutFile) && !rig.w.logOpen())
        return res;
    LoopProbe probe(500); // the first half second lays out the window
    const quint64 total = quint64(rate * seconds);
    quint64 sent = 0;
    QElapsedTimer t;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const quint64 due = qMin(total, quint64(double(t.nsecsElapsed()) * rate / 1e9));
        for (; sent < due; ++sent)
            emit rig.net.appTrc(quint8(sent % 8), netRecord(sent));
    });
    t.start();
    feed.start(1);
    loopUntil([&] { return sent >= total; }, (seconds + 30) * 1000);
    feed.stop();
    rig.stop(); // closes the log
    res.worstNs = probe.worst;
    res.taken = sent == total && probe.worst < MaxLateNs &&
                (!(outputs & OutFile) || QFileInfo(file).size() == qint64(total) * NetLineBytes);
    return res;
}

QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

// --- terminal trace against a live engine -----------------------------------

TTermNetCfg cfgTo(quint16 port)
{
    TTermNetCfg c;
    std::memset(&c, 0, sizeof c);
    c.flags = 1 | 4;
    c.ifAddr = 0x7F000001;
    c.ctrlAddr = 0x7F000001;
    c.ctrlPort = port;
    return c;
}

void BM_NetTraceLive(benchmark::State& state)
{
    const int perTick = int(state.range(0)); // datagrams per channel every 20 ms
    const int seconds = 3 * envInt("KV_TRACE_STEP_SECONDS", 3);
    const QString file = tmp().filePath(QStringLiteral("live.log"));
    for (auto _ : state) {
        TTermFifoSet fifos;
        TThreadNet net(nullptr, &fifos);
        SimRadioPort sim[8];
        for (int ch = 0; ch < 8; ++ch) {
            net.setCfg(quint8(ch), cfgTo(sim[ch].xcmpPort()));
            net.setRun(quint8(ch), true);
        }
        loopUntil([&] {
            for (SimRadioPort& p : sim)
                if (!p.linked())
                    return false;
            return true;
        }, 20000);
        QUdpSocket* to[8] = {};
        quint16 from[8] = {};
        for (int ch = 0; ch < 8; ++ch) {
            to[ch] = net.findChild<QUdpSocket*>(QStringLiteral("rtp%1.0").arg(ch));
            from[ch] = sim[ch].openUdp();
            if (!to[ch] || !sim[ch].linked() || to[ch]->localPort() == 0) {
                state.SkipWithError("the channels did not link");
                return;
            }
        }
        ScriptedPrompter prompt;
        prompt.files.enqueue(file);
        WTraceNet w(nullptr, &net);
        w.show();
        w.boxDisplay->setChecked(true);
        w.boxSave->setChecked(true);
        for (QCheckBox* b : w.boxes)
            b->setChecked(true);
        w.btnStart->setChecked(true);

        LoopProbe probe(500); // the first half second lays out the window
        quint64 sent = 0;
        quint16 seq = 0;
        QByteArray d(NetDatagram, char(0xD5));
        d[0] = char(0x80);
        d[1] = char(8);
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            for (int k = 0; k < perTick; ++k) {
                ++seq;
                d[2] = char(seq >> 8);
                d[3] = char(seq);
                for (int ch = 0; ch < 8; ++ch) {
                    sim[ch].sendDatagram(from[ch], to[ch]->localPort(), d);
                    ++sent;
                }
            }
        });
        pace.start(20);
        runFor(seconds * 1000);
        pace.stop();
        runFor(200); // the last datagrams on their way
        w.btnStart->setChecked(false);
        const qint64 lines = QFileInfo(file).size() / NetLineBytes;
        state.counters["datagrams_per_s"] = 8.0 * 50 * perTick;
        state.counters["datagrams_sent"] = double(sent);
        state.counters["lines_logged"] = double(lines);
        state.counters["worst_delay_ms"] = double(probe.worst) / 1e6;
    }
}

// --- the search ---------------------------------------------------------------

template <class Step> double highestRate(Step step, int seconds, qint64* worstAtBest)
{
    double ok = 0, bad = 0;
    for (double r = 500; r <= 4096000; r *= 2) {
        const StepResult s = step(r, seconds);
        if (!s.taken) {
            bad = r;
            break;
        }
        ok = r;
        *worstAtBest = s.worstNs;
    }
    if (bad == 0)
        return ok;
    for (int i = 0; i < 5 && ok > 0; ++i) {
        const double mid = (ok + bad) / 2;
        const StepResult s = step(mid, seconds);
        if (s.taken) {
            ok = mid;
            *worstAtBest = s.worstNs;
        } else {
            bad = mid;
        }
    }
    return ok;
}

double devBest = 0, netBest = 0;

void BM_DevTraceRate(benchmark::State& state)
{
    const int outputs = int(state.range(0));
    const int seconds = envInt("KV_TRACE_STEP_SECONDS", 3);
    const QString file = tmp().filePath(QStringLiteral("rate.pcap"));
    for (auto _ : state) {
        qint64 worst = 0;
        const double best = highestRate([&](double r, int s) { return devStep(outputs, r, s, file); }, seconds, &worst);
        state.counters["records_per_s"] = best;
        state.counters["worst_delay_ms"] = double(worst) / 1e6;
        if (outputs == (OutScreen | OutFile))
            devBest = best;
    }
}

void BM_NetTraceRate(benchmark::State& state)
{
    const int outputs = int(state.range(0));
    const int seconds = envInt("KV_TRACE_STEP_SECONDS", 3);
    const QString file = tmp().filePath(QStringLiteral("rate.log"));
    for (auto _ : state) {
        qint64 worst = 0;
        const double best = highestRate([&](double r, int s) { return netStep(outputs, r, s, file); }, seconds, &worst);
        state.counters["records_per_s"] = best;
        state.counters["worst_delay_ms"] = double(worst) / 1e6;
        state.counters["eight_channels_of_audio"] = 8 * 50 * 2; // received and sent
        if (outputs == (OutScreen | OutFile))
            netBest = best;
    }
}

// An hour's worth of records at the best rate, as fast as the window takes
// them. The view gets its lines as often as it would in real time (one batch
// per TrcView::FlushMs of record time), so it goes through as many batches as
// in an hour; resident memory is printed at every tenth.
template <class Feed, class Flush>
void soak(benchmark::State& state, const char* what, double rate, Feed feed, Flush flush)
{
    const int seconds = envInt("KV_TRACE_SOAK_SECONDS", 3600);
    const quint64 total = quint64(rate * seconds);
    const quint64 perBatch = quint64(qMax(1, envInt("KV_TRACE_SOAK_BATCH", qMax(1, int(rate * TrcView::FlushMs / 1000)))));
    double first = 0;
    QElapsedTimer wall;
    wall.start();
    for (quint64 i = 0; i < total; ++i) {
        feed(i);
        if ((i + 1) % perBatch == 0) {
            flush();
            QCoreApplication::processEvents();
        }
        if ((i + 1) % (total / 10 ? total / 10 : 1) == 0) {
            const double mb = rssMb();
            if (first == 0)
                first = mb;
            std::fprintf(stderr, "%s: %llu of %llu records, %.1f MB, %.0f s\n", what,
                         static_cast<unsigned long long>(i + 1), static_cast<unsigned long long>(total), mb,
                         double(wall.elapsed()) / 1000.0);
        }
    }
    flush();
    QCoreApplication::processEvents();
    state.SetIterationTime(double(wall.elapsed()) / 1000.0);
    state.counters["records"] = double(total);
    state.counters["records_per_s"] = rate;
    state.counters["lines_per_batch"] = double(perBatch);
    state.counters["rss_mb_first_tenth"] = first;
    state.counters["rss_mb_end"] = rssMb();
}

QString nullFile(const char* name)
{
    const QString link = tmp().filePath(QString::fromLatin1(name));
    QFile::remove(link);
    QFile::link(QStringLiteral("/dev/null"), link);
    return link;
}

void BM_DevTraceSoak(benchmark::State& state)
{
    for (auto _ : state) {
        DevRig rig(OutScreen | OutFile, nullFile("soak.pcap"));
        alignas(4) uchar r[DevRecord];
        // The ring and the window share this thread: each put drains at once.
        soak(state, "controller trace", devBest > 0 ? devBest : 1000, [&](quint64 i) {
            devRecord(r, i);
            rig.ring.Put(r, DevRecord);
        }, [&] { rig.w.flushView(); });
        rig.stop();
    }
}

void BM_NetTraceSoak(benchmark::State& state)
{
    for (auto _ : state) {
        NetRigB rig(OutScreen | OutFile, nullFile("soak.log"));
        soak(state, "terminal trace", netBest > 0 ? netBest : 800, [&](quint64 i) { emit rig.net.appTrc(quint8(i % 8), netRecord(i)); },
             [&] { rig.w.flushView(); });
        rig.stop();
    }
}

} // namespace

// range(0): outputs, 1 screen, 2 file, 3 both.
BENCHMARK(BM_DevTraceRate)->Arg(OutScreen)->Arg(OutFile)->Arg(OutScreen | OutFile)->Iterations(1)->Unit(benchmark::kSecond);
// range(0): records per second; range(1): 1 full view, 0 filling.
BENCHMARK(BM_DevTraceViewCpu)
    ->ArgNames({"records_per_s", "full"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_NetTraceRate)->Arg(OutScreen)->Arg(OutFile)->Arg(OutScreen | OutFile)->Iterations(1)->Unit(benchmark::kSecond);
// range(0): datagrams per channel every 20 ms (1: eight channels of audio).
BENCHMARK(BM_NetTraceLive)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DevTraceSoak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_NetTraceSoak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
