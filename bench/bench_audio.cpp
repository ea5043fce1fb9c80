// Audio coder and engine costs. Run: build-bench/bench/bench_audio
// Each G.711 coder is measured beside the plain reference algorithm (loop form
// of the ITU-T reference coder) in ns per sample; the jitter buffer per frame;
// the receive path per 20-ms frame from the ring put to the sound card's pull;
// and eight full-duplex channels per 20 ms as a share of one core.
#include "config/TTermFifoSet.h"
#include "terminal/engine/AudRef.h"
#include "terminal/engine/G711.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TVocDec.h"
#include "terminal/engine/TVocEnc.h"
#include "terminal/engine/TVocJBuf.h"
#include "terminal/engine/TVocVox.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {
constexpr int N = 4096;

std::vector<qint16> noise(int n)
{
    AudRef::Noise z(7);
    std::vector<qint16> v(static_cast<size_t>(n));
    for (qint16& s : v)
        s = z.next(30000);
    return v;
}
std::vector<quint8> codes(int n)
{
    std::vector<quint8> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = quint8(i * 37 + (i >> 8));
    return v;
}
void perSample(benchmark::State& st, int samples)
{
    st.counters["ns/sample"] = benchmark::Counter(double(st.iterations()) * samples * 1e-9,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_AlawEncode(benchmark::State& st)
{
    const auto in = noise(N);
    std::vector<quint8> out(N);
    for (auto _ : st) {
        G711::encodeAlaw(in.data(), out.data(), N);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(st, N);
}
static void BM_AlawEncodeReference(benchmark::State& st)
{
    const auto in = noise(N);
    std::vector<quint8> out(N);
    for (auto _ : st) {
        for (int i = 0; i < N; ++i)
            out[size_t(i)] = AudRef::alawCompress(in[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(st, N);
}
static void BM_UlawEncode(benchmark::State& st)
{
    const auto in = noise(N);
    std::vector<quint8> out(N);
    for (auto _ : st) {
        G711::encodeUlaw(in.data(), out.data(), N);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(st, N);
}
static void BM_UlawEncodeReference(benchmark::State& st)
{
    const auto in = noise(N);
    std::vector<quint8> out(N);
    for (auto _ : st) {
        for (int i = 0; i < N; ++i)
            out[size_t(i)] = AudRef::ulawCompress(in[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(st, N);
}
static void BM_AlawDecode(benchmark::State& st)
{
    const auto in = codes(N);
    std::vector<qint16> out(N);
    for (auto _ : st) {
        G711::decodeAlaw(in.data(), out.data(), N);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(st, N);
}
static void BM_AlawDecodeReference(benchmark::State& st)
{
    const auto in = codes(N);
    std::vector<qint16> out(N);
    for (auto _ : st) {
        for (int i = 0; i < N; ++i)
            out[size_t(i)] = AudRef::alawExpand(in[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(st, N);
}
static void BM_UlawDecode(benchmark::State& st)
{
    const auto in = codes(N);
    std::vector<qint16> out(N);
    for (auto _ : st) {
        G711::decodeUlaw(in.data(), out.data(), N);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(st, N);
}
static void BM_UlawDecodeReference(benchmark::State& st)
{
    const auto in = codes(N);
    std::vector<qint16> out(N);
    for (auto _ : st) {
        for (int i = 0; i < N; ++i)
            out[size_t(i)] = AudRef::ulawExpand(in[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(st, N);
}
BENCHMARK(BM_AlawEncode);
BENCHMARK(BM_AlawEncodeReference);
BENCHMARK(BM_UlawEncode);
BENCHMARK(BM_UlawEncodeReference);
BENCHMARK(BM_AlawDecode);
BENCHMARK(BM_AlawDecodeReference);
BENCHMARK(BM_UlawDecode);
BENCHMARK(BM_UlawDecodeReference);

// The packet coders as the engine calls them, one 160-sample frame a call.
static void BM_EncoderFrame(benchmark::State& st)
{
    const quint16 coding = quint16(st.range(0));
    const auto in = noise(160);
    TVocEnc enc;
    enc.setCfg(0, coding, 1);
    enc.setInput(true);
    for (auto _ : st) {
        int n = coding == 11 ? enc.encAlaw(in.data()) : coding == 12 ? enc.encUlaw(in.data()) : enc.encLinear(in.data());
        benchmark::DoNotOptimize(n);
    }
    perSample(st, 160);
}
BENCHMARK(BM_EncoderFrame)->Arg(11)->Arg(12)->Arg(10);

static void BM_DecoderPacket(benchmark::State& st)
{
    const int pt = int(st.range(0));
    const auto in = noise(160);
    TVocEnc enc;
    enc.setCfg(0, pt == 8 ? 11 : pt == 0 ? 12 : 10, 1);
    enc.setInput(true);
    const int len = pt == 8 ? enc.encAlaw(in.data()) : pt == 0 ? enc.encUlaw(in.data()) : enc.encLinear(in.data());
    std::vector<quint8> p(enc.data(), enc.data() + len);
    TVocDec dec;
    for (auto _ : st) {
        int n = pt == 8 ? dec.decAlaw(p.data(), len) : pt == 0 ? dec.decUlaw(p.data(), len) : dec.decLinear(p.data(), len);
        benchmark::DoNotOptimize(n);
    }
    perSample(st, 160);
}
BENCHMARK(BM_DecoderPacket)->Arg(8)->Arg(0)->Arg(96);

static void BM_JitterBufferPushPull(benchmark::State& st)
{
    TAudOutCfg cfg{};
    cfg.buffer = 12;
    TAudRep rep{};
    TFifo mon(16384);
    mon.Run(true); // an oscilloscope watching: the monitor copy is made
    TVocJBuf jb(&cfg, &rep, &mon);
    jb.setLvl(0.8);
    const auto in = noise(160);
    char out[320];
    qint16 m[160];
    quint16 len;
    for (auto _ : st) {
        jb.putFrame(in.data(), 160);
        benchmark::DoNotOptimize(jb.read(out, 320));
        mon.Get(m, &len, sizeof m);
    }
}
BENCHMARK(BM_JitterBufferPushPull);

namespace {
// A received packet of one 20-ms frame in the given payload type.
QByteArray record(int pt)
{
    const auto in = noise(160);
    TVocEnc enc;
    enc.setCfg(0, pt == 8 ? 11 : pt == 0 ? 12 : 10, 1);
    enc.setInput(true);
    const int len = pt == 8 ? enc.encAlaw(in.data()) : pt == 0 ? enc.encUlaw(in.data()) : enc.encLinear(in.data());
    TAudPkt pkt{};
    pkt.pt = quint16(pt);
    std::memcpy(pkt.payload, enc.data(), size_t(len));
    return QByteArray(reinterpret_cast<const char*>(&pkt), TAudPktHead + len);
}
} // namespace

// Ring put (runs the engine's receive: jitter estimate, decoding, jitter-buffer
// push) and the sound card's pull of the frame.
static void BM_ReceivePathFrame(benchmark::State& st)
{
    TTermFifoSet fifos;
    TThreadAud eng(nullptr, &fifos);
    const int pt = int(st.range(0));
    const QByteArray rec = record(pt);
    TFifo& rx = fifos[TTermFifoSet::audRx(0)];
    rx.Run(true);
    eng.setRun(0, true);
    eng.setOutLvl(0, 1.0);
    TVocJBuf* jb = eng.chan(0).jbuf.get();
    char out[320];
    for (auto _ : st) {
        rx.Put(rec.constData(), quint16(rec.size()));
        benchmark::DoNotOptimize(jb->read(out, 320));
    }
}
BENCHMARK(BM_ReceivePathFrame)->Arg(0)->Arg(8)->Arg(96);

// Eight channels receiving and playing plus the microphone frame coded for
// sending, all per 20 ms; "core%" is that work's share of one core.
static void BM_EightChannelsDuplex20ms(benchmark::State& st)
{
    const int pt = int(st.range(0));
    TTermFifoSet fifos;
    TThreadAud eng(nullptr, &fifos);
    const QByteArray rec = record(pt);
    for (int ch = 0; ch < 8; ++ch) {
        fifos[TTermFifoSet::audRx(ch)].Run(true);
        eng.setRun(quint8(ch), true);
        eng.setOutLvl(quint8(ch), 1.0);
    }
    TVocVox vox;
    vox.setCfg(1, 328, 12, 328, 20);
    TVocEnc enc;
    enc.setCfg(0, pt == 8 ? 11 : pt == 0 ? 12 : 10, 1);
    enc.setInput(true);
    TFifo& tx = fifos[TTermFifoSet::AudTx];
    TFifo& micMon = fifos[TTermFifoSet::MicMon];
    micMon.Run(true);
    const auto mic = noise(160);
    char out[TAudPktMax];
    quint16 len;
    for (auto _ : st) {
        for (int ch = 0; ch < 8; ++ch) {
            fifos[TTermFifoSet::audRx(ch)].Put(rec.constData(), quint16(rec.size()));
            eng.chan(ch).jbuf->read(out, 320);
        }
        // The microphone side as the engine runs it for each frame read.
        micMon.Put(mic.data(), 320);
        micMon.Get(out, &len, sizeof out);
        vox.feed(mic.data(), 160);
        const int n = pt == 8 ? enc.encAlaw(mic.data()) : pt == 0 ? enc.encUlaw(mic.data()) : enc.encLinear(mic.data());
        TAudPkt pkt;
        pkt.pt = quint16(pt);
        std::memcpy(pkt.payload, enc.data(), size_t(n));
        tx.Put(&pkt, quint16(TAudPktHead + n));
        tx.Get(out, &len, sizeof out);
    }
    // Time per iteration over 20 ms, in percent.
    st.counters["core%"] = benchmark::Counter(double(st.iterations()) / 5000.0,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EightChannelsDuplex20ms)->Arg(0)->Arg(8)->Arg(96);

BENCHMARK_MAIN();
