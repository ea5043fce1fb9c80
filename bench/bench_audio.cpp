// Audio coder and engine costs. Run: build-bench/bench/bench_audio
// Each G.711 coder is measured beside the plain reference algorithm (loop form
// of the ITU-T reference coder) in ns per sample; the jitter buffer per frame;
// the receive path per 20-ms frame from the ring put to the sound card's pull;
// and eight full-duplex channels per 20 ms as a share of one core.
// Then eight channels live, the program's path beside bare Qt doing the same socket
// and sound I/O (see BM_EightChannelsOurs); their CPU ratio is printed at the end, for the
// process alone and with the sound server's CPU added (its processes as the private servers'
// start scripts leave their pids in XDG_RUNTIME_DIR, or KV_BENCH_SERVER_PIDS).
// Those need the private PulseAudio with its null sink "vsink" (they are skipped
// without it):
//   scripts/pa-start.sh /tmp/kv-pa
//   PULSE_SERVER=unix:/tmp/kv-pa/pulse/native XDG_RUNTIME_DIR=/tmp/kv-pa build-bench/bench/bench_audio
//   scripts/pa-stop.sh /tmp/kv-pa
// KV_BENCH_AUDIO_SECONDS sets each live run's traffic time (default 20); KV_BENCH_AUDIO_DEVICE
// "default" puts the program's devices on the server's default instead of vsink (bare Qt
// keeps vsink). After its run the program's side prints what a busy machine would cost
// the listener: each output's underruns (ours and the server's), the streams made again,
// and the log's «не успевает» lines. For the busy-machine check, pin it beside busy loops:
//   taskset -c 2,3 build-bench/bench/bench_audio --benchmark_filter=Ours
#include "app/QuickExit.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/AudRef.h"
#include "terminal/engine/G711.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/engine/TVocDec.h"
#include "terminal/engine/TVocEnc.h"
#include "terminal/engine/TVocJBuf.h"
#include "terminal/engine/TVocVox.h"
#include <QAudioInput>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <functional>
#include <memory>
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

// ---- eight channels live ---------------------------------------------------------
// Each of eight channels receives one A-law RTP packet every 20 ms on a loopback UDP
// socket and plays it on the null sink "vsink"; the microphone (the sink's monitor) is
// coded in A-law and sent on every channel's socket. Ours: the network engine and the
// audio engine as the program runs them (the devices in the sound thread, 60-ms
// outputs, jitter buffers of 12 frames). Bare Qt: eight QUdpSockets, eight QAudioOutputs
// of the same 60 ms pulling the decoded frames (silence when none waits) and one
// QAudioInput of the same 20 ms, all in the main thread: the sound system's and the
// sockets' own cost.
// The radio ports run in a thread of their own, left out: "core%" is the process's CPU
// time over the traffic time (every other thread counted, the toolkit's sound-server
// threads too), "played/s" the frames the outputs took and "sent/s" the packets the
// ports received.
namespace {

constexpr int LiveChannels = 8;
constexpr int PacketMs = 20;
constexpr int RtpHead = 12;
const QString LiveSink = QStringLiteral("vsink");
const QString LiveSource = QStringLiteral("vsink.monitor");

double cpuSeconds(clockid_t which)
{
    timespec ts;
    clock_gettime(which, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int liveSeconds()
{
    const int s = qEnvironmentVariableIntValue("KV_BENCH_AUDIO_SECONDS");
    return s > 0 ? s : 20;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The device of that name on the sound server, as the toolkit's PulseAudio backend lists it
// (the benchmark's own recording goes through that backend, apart from the program's own
// connection to the server).
QAudioDeviceInfo liveDevice(QAudio::Mode mode, const QString& name)
{
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(mode))
        if (d.realm() != QLatin1String("alsa") && d.deviceName() == name)
            return d;
    return QAudioDeviceInfo();
}

// The program's device for the benchmark's: the server's default when asked.
QString liveChoice(const QString& name)
{
    return qgetenv("KV_BENCH_AUDIO_DEVICE") == "default" ? QStringLiteral("default") : name;
}

// The radio ports of all channels, in a thread of their own: an XCMP listener (for the
// network engine's link) and a UDP socket each; one RTP packet a channel every 20 ms,
// and a count of what arrives.
class Ports : public QObject
{
public:
    std::vector<QTcpServer*> servers;
    std::vector<QTcpSocket*> links;
    std::vector<QUdpSocket*> udp;
    std::vector<quint16> tcpPorts, udpPorts, dest;
    std::vector<quint32> ssrc;
    QTimer* timer = nullptr;
    quint16 seq = 1;
    std::atomic<long> received{0};
    double cpu = 0; // the thread's CPU seconds when last asked

    void open()
    {
        for (int ch = 0; ch < LiveChannels; ++ch) {
            auto* s = new QTcpServer(this);
            s->listen(QHostAddress(QHostAddress::LocalHost), 0);
            connect(s, &QTcpServer::newConnection, this, [this, s] {
                while (QTcpSocket* c = s->nextPendingConnection())
                    links.push_back(c);
            });
            servers.push_back(s);
            tcpPorts.push_back(s->serverPort());
            auto* u = new QUdpSocket(this);
            u->bind(QHostAddress(QHostAddress::LocalHost), 0);
            connect(u, &QUdpSocket::readyRead, this, [this, u] {
                char buf[2048];
                while (u->hasPendingDatagrams())
                    if (u->readDatagram(buf, sizeof buf) > 0)
                        received.fetch_add(1, std::memory_order_relaxed);
            });
            udp.push_back(u);
            udpPorts.push_back(u->localPort());
        }
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(PacketMs);
        connect(timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void tick()
    {
        quint8 pkt[RtpHead + 160];
        AudRef::Noise z(seq);
        for (int i = 0; i < 160; ++i)
            pkt[RtpHead + i] = AudRef::alawCompress(z.next(8000));
        pkt[0] = 0x80;
        pkt[1] = 8;
        pkt[2] = quint8(seq >> 8);
        pkt[3] = quint8(seq);
        const quint32 ts = quint32(seq) * 160u;
        for (int i = 0; i < 4; ++i)
            pkt[4 + i] = quint8(ts >> (24 - 8 * i));
        for (size_t ch = 0; ch < udp.size() && ch < dest.size(); ++ch) {
            for (int i = 0; i < 4; ++i)
                pkt[8 + i] = quint8(ssrc[ch] >> (24 - 8 * i));
            udp[ch]->writeDatagram(reinterpret_cast<const char*>(pkt), sizeof pkt,
                                   QHostAddress(QHostAddress::LocalHost), dest[ch]);
        }
        ++seq;
    }
    void close()
    {
        timer->stop();
        for (QTcpSocket* l : links)
            l->abort();
        qDeleteAll(links);
        qDeleteAll(udp);
        qDeleteAll(servers);
        links.clear();
        udp.clear();
        servers.clear();
        delete timer;
    }
};

// The ports' thread, for the length of one run.
struct PortsThread {
    QThread thread;
    Ports* ports = new Ports;
    PortsThread()
    {
        thread.start();
        ports->moveToThread(&thread);
        run([this] { ports->open(); });
    }
    ~PortsThread()
    {
        run([this] { ports->close(); });
        QMetaObject::invokeMethod(ports, "deleteLater");
        thread.quit();
        thread.wait();
    }
    void run(const std::function<void()>& f) { QMetaObject::invokeMethod(ports, f, Qt::BlockingQueuedConnection); }
    double cpu()
    {
        run([this] { ports->cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID); });
        return ports->cpu;
    }
};

// CPU seconds of each of the process's threads, by thread id, with its name.
struct ThreadCpu {
    QString name;
    double seconds = 0;
    long switches = 0; // voluntary context switches: the times it waited and woke
};
QMap<QString, ThreadCpu> threadsCpu()
{
    QMap<QString, ThreadCpu> out;
    const long tick = sysconf(_SC_CLK_TCK);
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray st = f.readAll();
        const int open = st.indexOf('('), close = st.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = st.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        long switches = 0;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("voluntary_ctxt_switches:"))
                    switches = line.mid(24).trimmed().toLong();
        out[tid] = {QString::fromLatin1(st.mid(open + 1, close - open - 1)),
                    double(fields[11].toLongLong() + fields[12].toLongLong()) / double(tick), switches};
    }
    return out;
}

// The sound server's processes: KV_BENCH_SERVER_PIDS (pids apart by spaces), else those the
// private servers' start scripts leave in XDG_RUNTIME_DIR (PipeWire's "pids", "name pid" a
// line; PulseAudio's pulse/pid).
std::vector<QString> serverPids()
{
    std::vector<QString> out;
    const QString named = qEnvironmentVariable("KV_BENCH_SERVER_PIDS");
    if (!named.isEmpty()) {
        for (const QString& p : named.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out.push_back(p);
        return out;
    }
    const QString rt = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (rt.isEmpty())
        return out;
    QFile pw(rt + QStringLiteral("/pids"));
    if (pw.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : pw.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() == 2 && f[0] != "dbus")
                out.push_back(QString::fromLatin1(f[1]));
        }
        return out;
    }
    QFile pa(rt + QStringLiteral("/pulse/pid"));
    if (pa.open(QIODevice::ReadOnly))
        out.push_back(QString::fromLatin1(pa.readAll().trimmed()));
    return out;
}

// CPU seconds the sound server's processes have used so far (-1: none found).
double serverCpu()
{
    const long tick = sysconf(_SC_CLK_TCK);
    double sum = -1;
    for (const QString& pid : serverPids()) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray st = f.readAll();
        const int close = st.lastIndexOf(')');
        const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : st.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        sum = std::max(sum, 0.0) + double(fields[11].toLongLong() + fields[12].toLongLong()) / double(tick);
    }
    return sum;
}

struct LiveResult {
    double corePct = 0, serverPct = -1, playedPerS = 0, sentPerS = 0;
};
LiveResult ours, bare;

// Runs the traffic for the benchmark's time and counts; played: the frames the outputs took so far.
void measure(benchmark::State& state, const char* name, PortsThread& pt, const std::function<long()>& played,
             LiveResult* into)
{
    waitFor([] { return false; }, 1000); // settle
    for (auto _ : state) {
        const long played0 = played();
        const long sent0 = pt.ports->received.load();
        const double portsCpu0 = pt.cpu();
        const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double server0 = serverCpu();
        const QMap<QString, ThreadCpu> threads0 = threadsCpu();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(liveSeconds() * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - (pt.cpu() - portsCpu0);
        const double secs = double(wall.nsecsElapsed()) * 1e-9;
        const double server1 = serverCpu();
        state.SetIterationTime(secs);
        // Where it went, by thread (the ports' thread is the one left out).
        const QMap<QString, ThreadCpu> threads1 = threadsCpu();
        QMap<QString, QPair<double, long>> byName;
        for (auto it = threads1.constBegin(); it != threads1.constEnd(); ++it) {
            auto& b = byName[it->name];
            b.first += it->seconds - threads0.value(it.key()).seconds;
            b.second += it->switches - threads0.value(it.key()).switches;
        }
        std::string split;
        for (auto it = byName.constBegin(); it != byName.constEnd(); ++it)
            if (it.value().first > 0 || it.value().second > 0)
                split += QStringLiteral(" %1 %2% (%3 wakeups/s);")
                             .arg(it.key())
                             .arg(100.0 * it.value().first / secs, 0, 'f', 2)
                             .arg(double(it.value().second) / secs, 0, 'f', 0)
                             .toStdString();
        std::printf("%s by thread (CPU in 1/%ld s ticks):%s\n", name, sysconf(_SC_CLK_TCK), split.c_str());
        into->corePct = 100.0 * cpu / secs;
        into->serverPct = server0 >= 0 && server1 >= 0 ? 100.0 * (server1 - server0) / secs : -1;
        if (into->serverPct >= 0)
            state.counters["server%"] = into->serverPct;
        into->playedPerS = double(played() - played0) / secs;
        into->sentPerS = double(pt.ports->received.load() - sent0) / secs;
        state.counters["core%"] = into->corePct;
        state.counters["played/s"] = into->playedPerS;
        state.counters["sent/s"] = into->sentPerS;
    }
}

} // namespace

static void BM_EightChannelsOurs(benchmark::State& state)
{
    if (liveDevice(QAudio::AudioOutput, LiveSink).isNull() || liveDevice(QAudio::AudioInput, LiveSource).isNull()) {
        state.SkipWithError("no null sink vsink: start the private PulseAudio first");
        return;
    }
    PortsThread pt;
    TTermFifoSet fifos;
    TThreadNet net(nullptr, &fifos);
    TThreadAud aud(nullptr, &fifos);
    int linked = 0;
    std::vector<quint16> src(LiveChannels, 0);
    std::vector<quint32> srcSsrc(LiveChannels, 0);
    QObject::connect(&net, &TThreadNet::setSts,
                     [&](quint8, TNetSts_Enum s) { linked += s == NetStsConnected ? 1 : -1; });
    QObject::connect(&net, &TThreadNet::rtpSrc, [&](quint8 ch, TNetRtpTarget t) {
        src[ch] = quint16(t.svc[0].port);
        srcSsrc[ch] = t.svc[0].ssrc;
    });
    for (int ch = 0; ch < LiveChannels; ++ch) {
        TTermNetCfg cfg;
        std::memset(&cfg, 0, sizeof cfg);
        cfg.flags = 1 | 4;
        cfg.ifAddr = cfg.ctrlAddr = 0x7F000001;
        cfg.ctrlPort = pt.ports->tcpPorts[size_t(ch)];
        net.setCfg(quint8(ch), cfg);
        net.setRun(quint8(ch), true);
        TAudOutCfg out{};
        out.setDeviceName(liveChoice(LiveSink));
        out.buffer = AudOutDefBuffer;
        aud.setOutCfg(quint8(ch), out);
        aud.setOutLvl(quint8(ch), 1.0);
        aud.setRun(quint8(ch), true);
    }
    TAudInpCfg mic{};
    mic.setDeviceName(liveChoice(LiveSource));
    mic.coding = 11;
    mic.packet = 1;
    aud.setInpCfg(mic);
    if (!waitFor([&] { return linked == LiveChannels; }, 10000)) {
        state.SkipWithError("links did not come up");
        return;
    }
    for (int ch = 0; ch < LiveChannels; ++ch) {
        TNetRtpTarget dst;
        std::memset(&dst, 0, sizeof dst);
        dst.svc[0].pt = 8;
        dst.svc[0].port = pt.ports->udpPorts[size_t(ch)];
        dst.svc[0].ssrc = 0x5000u + quint32(ch);
        net.rtpDst(quint8(ch), dst);
        net.audRun(quint8(ch), true);
    }
    const auto streaming = [&] {
        for (quint16 p : src)
            if (!p)
                return false;
        return true;
    };
    if (!waitFor(streaming, 10000)) {
        state.SkipWithError("streams did not come up");
        return;
    }
    pt.run([&] {
        pt.ports->dest.assign(src.begin(), src.end());
        pt.ports->ssrc.assign(srcSsrc.begin(), srcSsrc.end());
        pt.ports->timer->start();
    });
    const auto allOpen = [&] {
        for (int ch = 0; ch < LiveChannels; ++ch)
            if (!aud.out(ch).open)
                return false;
        return aud.inp().streaming;
    };
    if (!waitFor(allOpen, 10000)) {
        state.SkipWithError("the sound devices did not open");
        return;
    }
    const auto played = [&] {
        long n = 0;
        for (int ch = 0; ch < LiveChannels; ++ch)
            n += long(aud.report(ch).decoded);
        return n;
    };
    int behind = 0;
    QObject::connect(&aud, &TThreadAud::mes, [&](const QString& m) {
        if (m.contains(QStringLiteral("не успевает"))) {
            ++behind;
            std::printf("log: %s\n", qPrintable(m));
        }
    });
    measure(state, "ours", pt, played, &ours);
    waitFor([] { return false; }, 100); // the last log lines
    int underruns = 0, dry = 0, restarts = 0;
    std::string each;
    for (int ch = 0; ch < LiveChannels; ++ch) {
        const TAudOutInfo o = aud.out(ch);
        underruns += o.underruns;
        dry += o.serverDry;
        restarts += o.restarts;
        each += " " + std::to_string(o.underruns) + "/" + std::to_string(o.serverDry) + "/" +
                std::to_string(o.outBytes / 16) + "ms";
    }
    std::printf("ours on %s: underruns of ours %d, of the server %d, streams made again %d, «не успевает» %d; "
                "each output (ours/server's/buffer):%s\n",
                qPrintable(liveChoice(LiveSink)), underruns, dry, restarts, behind, each.c_str());
    state.counters["underruns"] = underruns;
    state.counters["dry"] = dry;
    state.counters["remade"] = restarts;
}

namespace {
// A channel's decoded frames for its bare output, at most 12 waiting (the oldest go);
// silence when none waits, as the jitter buffer gives a frame always.
class FrameQueue : public QIODevice
{
public:
    FrameQueue() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    void put(const qint16* frame)
    {
        buf.append(reinterpret_cast<const char*>(frame), 320);
        if (buf.size() > 12 * 320)
            buf.remove(0, buf.size() - 12 * 320);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + 320; }
    long frames = 0;

protected:
    qint64 readData(char* data, qint64 maxlen) override
    {
        const qint64 n = maxlen / 320 * 320;
        if (n <= 0)
            return 0;
        const qint64 have = qMin<qint64>(n, buf.size());
        std::memcpy(data, buf.constData(), size_t(have));
        buf.remove(0, int(have));
        std::memset(data + have, 0, size_t(n - have));
        frames += long(n / 320);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    QByteArray buf;
};
} // namespace

static void BM_EightChannelsBareQt(benchmark::State& state)
{
    const QAudioDeviceInfo sink = liveDevice(QAudio::AudioOutput, LiveSink);
    const QAudioDeviceInfo source = liveDevice(QAudio::AudioInput, LiveSource);
    if (sink.isNull() || source.isNull()) {
        state.SkipWithError("no null sink vsink: start the private PulseAudio first");
        return;
    }
    PortsThread pt;
    const QAudioFormat fmt = TThreadAud::format();
    std::vector<std::unique_ptr<QUdpSocket>> socks;
    std::vector<std::unique_ptr<FrameQueue>> queues;
    std::vector<std::unique_ptr<QAudioOutput>> outs;
    std::vector<quint16> ports;
    for (int ch = 0; ch < LiveChannels; ++ch) {
        queues.emplace_back(new FrameQueue);
        FrameQueue* q = queues.back().get();
        socks.emplace_back(new QUdpSocket);
        QUdpSocket* u = socks.back().get();
        u->bind(QHostAddress(QHostAddress::LocalHost), 0);
        u->connectToHost(QStringLiteral("127.0.0.1"), pt.ports->udpPorts[size_t(ch)], QIODevice::ReadWrite,
                         QAbstractSocket::IPv4Protocol);
        QObject::connect(u, &QUdpSocket::readyRead, [u, q] {
            char b[2048];
            qint16 pcm[160];
            while (u->hasPendingDatagrams()) {
                const qint64 n = u->readDatagram(b, sizeof b);
                if (n == RtpHead + 160) {
                    G711::decodeAlaw(reinterpret_cast<const quint8*>(b) + RtpHead, pcm, 160);
                    q->put(pcm);
                }
            }
        });
        ports.push_back(u->localPort());
        outs.emplace_back(new QAudioOutput(sink, fmt));
        outs.back()->setBufferSize(TThreadAud::OutStartBytes);
        outs.back()->start(q);
    }
    std::unique_ptr<QAudioInput> in(new QAudioInput(source, fmt));
    in->setBufferSize(320); // one frame, as the engine's input
    QIODevice* mic = in->start();
    QByteArray pending;
    quint16 seq = 0;
    if (mic)
        QObject::connect(mic, &QIODevice::readyRead, [&] {
            pending += mic->readAll();
            while (pending.size() >= 320) {
                quint8 pkt[RtpHead + 160] = {0x80, 8};
                pkt[2] = quint8(seq >> 8);
                pkt[3] = quint8(seq);
                ++seq;
                G711::encodeAlaw(reinterpret_cast<const qint16*>(pending.constData()), pkt + RtpHead, 160);
                pending.remove(0, 320);
                for (auto& u : socks)
                    u->write(reinterpret_cast<const char*>(pkt), sizeof pkt);
            }
        });
    pt.run([&] {
        pt.ports->dest = ports;
        pt.ports->ssrc.assign(LiveChannels, 0);
        pt.ports->timer->start();
    });
    const auto played = [&] {
        long n = 0;
        for (auto& q : queues)
            n += q->frames;
        return n;
    };
    if (!mic || !waitFor([&] { return played() > 0; }, 10000)) {
        state.SkipWithError("the bare devices did not start");
        return;
    }
    measure(state, "bare Qt", pt, played, &bare);
    in->stop();
    for (auto& o : outs)
        o->stop();
}

BENCHMARK(BM_EightChannelsOurs)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EightChannelsBareQt)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        // The toolkit's audio plugins all loaded, the PulseAudio one for the bare Qt runs,
        // before the sound layer's first list, which would load its ALSA plugin alone.
        QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (ours.corePct > 0 && bare.corePct > 0)
            std::printf("eight channels live, CPU: ours %.2f%% of a core, bare Qt %.2f%% (its sound I/O in the main "
                        "thread); ours / bare Qt: %.2f (this process only)\n",
                        ours.corePct, bare.corePct, ours.corePct / bare.corePct);
        if (ours.corePct > 0 && bare.corePct > 0 && ours.serverPct >= 0 && bare.serverPct >= 0)
            std::printf("with the sound server: ours %.2f%% + server %.2f%% = %.2f%%, bare Qt %.2f%% + server %.2f%% = "
                        "%.2f%%; ours / bare Qt: %.2f (program and server)\n",
                        ours.corePct, ours.serverPct, ours.corePct + ours.serverPct, bare.corePct, bare.serverPct,
                        bare.corePct + bare.serverPct,
                        (ours.corePct + ours.serverPct) / (bare.corePct + bare.serverPct));
        else
            std::printf("the sound server's processes were not found: set KV_BENCH_SERVER_PIDS for program and "
                        "server together\n");
        std::fflush(stdout);
    }
    // The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
    exitSkippingLibraryTeardown(rc);
}
