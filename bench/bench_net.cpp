// The network engine under voice traffic: each channel carries 50 audio packets a
// second in and 50 out through real loopback sockets. The engine runs in the main
// thread's event loop, as in the program; a radio-port peer for every channel runs
// in a thread of its own, so the main thread's CPU time is the engine's (plus the
// 20-ms timer that stands in for the audio engine).
// Run: build-bench/bench/bench_net   (KV_BENCH_NET_SECONDS sets the traffic time, default 10)
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadNet.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Measures the main thread's CPU time while voice packets flow between it and a Peer in another
// thread, once through TThreadNet and once through plain Qt sockets. The main thread enters the
// Peer by blocking queued calls, so these lambdas can use its locals by reference and its ports
// can be read as soon as open() returns. Each benchmark first opens the Peer, then exchanges
// ports, starts both 20-ms timers and lets traffic settle, and only then takes counter and clock
// readings around one event loop run. The packet counts show whether the load was really carried.
constexpr int PacketMs = 20;
constexpr int Payload = 160; // 20 ms of G.711

// Counts the calling thread alone, and no time spent blocked in the event loop. Both readings of a
// difference must come from the same thread.
double threadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The radio ports of all channels: an XCMP listener and one UDP socket each; sends
// one RTP packet a channel every 20 ms and counts what arrives.
class Peer : public QObject
{
public:
    // Apart from links, which is in order of acceptance, the vectors are indexed by channel.
    // tick() reads dest and ssrc for every UDP socket without a size check, so both must be filled
    // before the timer starts.
    std::vector<QTcpServer*> servers;
    std::vector<QTcpSocket*> links;
    std::vector<QUdpSocket*> udp;
    std::vector<quint16> tcpPorts, udpPorts, dest;
    std::vector<quint32> ssrc;
    QTimer* timer = nullptr;
    quint16 seq = 1;
    // Atomic because the main thread reads the count while this thread adds to it.
    std::atomic<long> received{0};
    std::atomic<long> sent{0};

    // Must run in the Peer's own thread, since the sockets and timer belong to the thread that
    // creates them. Port 0 lets the system pick a free port, which is then read back. The timer is
    // left stopped because the destinations are not known yet.
    void open(int n)
    {
        for (int ch = 0; ch < n; ++ch) {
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
                // Reads until nothing is pending, because Qt does not signal readyRead again while
                // a datagram is left unread.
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
        quint8 pkt[12 + Payload];
        std::memset(pkt, 0x55, sizeof pkt);
        // RTP version 2 with no extras, then payload type 8, which is A-law. Multi-byte header
        // fields go out high byte first.
        pkt[0] = 0x80;
        pkt[1] = 8;
        pkt[2] = quint8(seq >> 8);
        pkt[3] = quint8(seq);
        // 160 samples a packet at 8 kHz: sequence 1 gives 160, sequence 2 gives 320.
        const quint32 ts = quint32(seq) * 160u;
        for (int i = 0; i < 4; ++i)
            pkt[4 + i] = quint8(ts >> (24 - 8 * i));
        // One packet buffer serves all channels. Just the SSRC is rewritten, and the sequence
        // number moves once per tick, not once per packet.
        for (size_t ch = 0; ch < udp.size(); ++ch) {
            for (int i = 0; i < 4; ++i)
                pkt[8 + i] = quint8(ssrc[ch] >> (24 - 8 * i));
            udp[ch]->writeDatagram(reinterpret_cast<const char*>(pkt), sizeof pkt, QHostAddress(QHostAddress::LocalHost),
                                   dest[ch]);
            sent.fetch_add(1, std::memory_order_relaxed);
        }
        ++seq;
    }

    void close()
    {
        timer->stop();
        for (QTcpSocket* l : links)
            l->abort();
        // Accepted sockets are children of their server, so they go first; deleting the servers
        // before them would leave dangling pointers here.
        qDeleteAll(links);
        links.clear();
        qDeleteAll(udp);
        qDeleteAll(servers);
        udp.clear();
        servers.clear();
        delete timer;
    }
};

// Runs the main event loop until the condition holds or the time is up, and returns the
// condition's final state. With a condition that is never true it is a delay during which traffic
// goes on. It spins instead of sleeping, so it stays outside the measured stretch.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void BM_NetVoice(benchmark::State& state)
{
    const int channels = int(state.range(0));
    const int seconds = qEnvironmentVariableIsSet("KV_BENCH_NET_SECONDS") ? qEnvironmentVariableIntValue("KV_BENCH_NET_SECONDS") : 10;

    QThread peerThread;
    peerThread.start();
    auto* peer = new Peer;
    peer->moveToThread(&peerThread);
    QMetaObject::invokeMethod(peer, [&] { peer->open(channels); }, Qt::BlockingQueuedConnection);

    TTermFifoSet fifos;
    auto* net = new TThreadNet(nullptr, &fifos);
    int linked = 0;
    std::vector<quint16> src(size_t(channels), 0);
    std::vector<quint32> srcSsrc(size_t(channels), 0);
    QObject::connect(net, &TThreadNet::setSts, [&](quint8, TNetSts_Enum s) { linked += s == NetStsConnected ? 1 : -1; });
    // Keeps the port and SSRC the engine reports for each channel. A port of 0 means not reported
    // yet, which the second wait below relies on.
    QObject::connect(net, &TThreadNet::rtpSrc, [&](quint8 ch, TNetRtpTarget t) {
        src[ch] = t.svc[0].port;
        srcSsrc[ch] = t.svc[0].ssrc;
    });
    long delivered = 0;
    quint8 rxBuf[TAudPktMax];
    for (int ch = 0; ch < channels; ++ch) {
        TFifo* ring = fifos.at(TTermFifoSet::audRx(ch));
        QObject::connect(ring, &TFifo::Data, [&, ring] {
            quint16 len;
            // Empties the ring on each signal. The bytes are dropped, so one buffer does for all
            // channels.
            while (ring->Get(rxBuf, &len, sizeof rxBuf))
                ++delivered;
        });
        TTermNetCfg cfg;
        std::memset(&cfg, 0, sizeof cfg);
        cfg.flags = 1 | 4;
        cfg.ifAddr = cfg.ctrlAddr = 0x7F000001;
        cfg.ctrlPort = peer->tcpPorts[size_t(ch)];
        net->setCfg(quint8(ch), cfg);
        net->setRun(quint8(ch), true);
    }
    if (!waitFor([&] { return linked == channels; }, 10000)) {
        state.SkipWithError("links did not come up");
        return;
    }
    // Points each channel's outgoing stream at its own Peer socket, with a distinct SSRC: channel
    // 3 gets 0x5003.
    for (int ch = 0; ch < channels; ++ch) {
        TNetRtpTarget dst;
        std::memset(&dst, 0, sizeof dst);
        dst.svc[0].pt = 8;
        dst.svc[0].port = peer->udpPorts[size_t(ch)];
        dst.svc[0].ssrc = 0x5000u + quint32(ch);
        net->rtpDst(quint8(ch), dst);
        net->audRun(quint8(ch), true);
    }
    if (!waitFor([&] { for (quint16 p : src) if (!p) return false; return true; }, 10000)) {
        state.SkipWithError("streams did not come up");
        return;
    }
    // Destinations are filled and the timer started in one call inside the Peer's thread, so the
    // first tick finds both arrays complete. A QTimer also has to be started from its own thread.
    QMetaObject::invokeMethod(peer, [&] {
        peer->dest.assign(src.begin(), src.end());
        peer->ssrc.assign(srcSsrc.begin(), srcSsrc.end());
        peer->timer->start();
    }, Qt::BlockingQueuedConnection);

    // The audio engine's side: one packet every 20 ms into the send ring.
    TFifo* audTx = fifos.at(TTermFifoSet::AudTx);
    audTx->Run(true);
    TAudPkt out;
    std::memset(&out, 0xAA, sizeof out);
    out.pt = 8;
    quint32 stamp = 0;
    QTimer mic;
    mic.setTimerType(Qt::PreciseTimer);
    mic.setInterval(PacketMs);
    QObject::connect(&mic, &QTimer::timeout, [&] {
        // The stamp is split into 16-bit halves: after 410 packets it is 65600, so tsHigh is 1 and
        // tsLow 64.
        stamp += 160;
        out.tsHigh = quint16(stamp >> 16);
        out.tsLow = quint16(stamp);
        audTx->Put(&out, TAudPktHead + Payload);
    });
    mic.start();
    waitFor([] { return false; }, 500); // settle

    for (auto _ : state) {
        const long in0 = delivered;
        const long out0 = peer->received.load();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        wall.start();
        // Read right beside loop.exec() so that setup is not charged to the engine.
        const double cpu0 = threadCpuSeconds();
        loop.exec();
        const double cpu = threadCpuSeconds() - cpu0;
        // Rates use the measured time, as the loop may end late. For example, 0.05 s of CPU over
        // 10 s gives 5 ms per second, or 0.5 percent. At full rate eight channels show 400 packets
        // per second each way.
        const double traffic = double(wall.elapsed()) / 1000.0;
        state.SetIterationTime(traffic);
        state.counters["cpu_ms_per_s"] = 1000.0 * cpu / traffic;
        state.counters["core_pct"] = 100.0 * cpu / traffic;
        state.counters["in_pkts_per_s"] = double(delivered - in0) / traffic;
        state.counters["out_pkts_per_s"] = double(peer->received.load() - out0) / traffic;
    }

    mic.stop();
    QMetaObject::invokeMethod(peer, [&] { peer->close(); }, Qt::BlockingQueuedConnection);
    // The engine holds a pointer to fifos, a local, so it is deleted before that goes out of
    // scope.
    delete net;
    // Queued to the Peer's thread, so the object is destroyed there before wait() returns.
    QMetaObject::invokeMethod(peer, "deleteLater");
    peerThread.quit();
    peerThread.wait();
}

// The same traffic through bare Qt sockets in the main thread (read each datagram,
// write one per channel every 20 ms): the event loop's and the sockets' own cost on
// this system, for comparison with the engine.
void BM_QtSocketFloor(benchmark::State& state)
{
    const int channels = int(state.range(0));
    const int seconds = qEnvironmentVariableIsSet("KV_BENCH_NET_SECONDS") ? qEnvironmentVariableIntValue("KV_BENCH_NET_SECONDS") : 10;
    QThread peerThread;
    peerThread.start();
    auto* peer = new Peer;
    peer->moveToThread(&peerThread);
    QMetaObject::invokeMethod(peer, [&] { peer->open(channels); }, Qt::BlockingQueuedConnection);

    std::vector<QUdpSocket*> socks;
    long delivered = 0;
    for (int ch = 0; ch < channels; ++ch) {
        auto* u = new QUdpSocket;
        u->bind(QHostAddress(QHostAddress::LocalHost), 0);
        // Connecting sets the default destination that write() needs; the port bound above stays
        // the one the Peer sends to.
        u->connectToHost(QStringLiteral("127.0.0.1"), peer->udpPorts[size_t(ch)], QIODevice::ReadWrite,
                         QAbstractSocket::IPv4Protocol);
        QObject::connect(u, &QUdpSocket::readyRead, [&, u] {
            char buf[1580];
            while (u->hasPendingDatagrams())
                if (u->readDatagram(buf, sizeof buf) > 0)
                    ++delivered;
        });
        socks.push_back(u);
    }
    // The main thread is blocked during this call, so its sockets are idle while their ports are
    // read. The SSRCs can be 0 as nothing here looks at them, but tick() needs one per channel.
    QMetaObject::invokeMethod(peer, [&] {
        for (QUdpSocket* u : socks)
            peer->dest.push_back(u->localPort());
        peer->ssrc.assign(size_t(channels), 0);
        peer->timer->start();
    }, Qt::BlockingQueuedConnection);
    // Same 172 bytes as an RTP packet of the engine run; the content does not matter because the
    // Peer just counts.
    char pkt[12 + Payload] = {};
    QTimer mic;
    mic.setTimerType(Qt::PreciseTimer);
    mic.setInterval(PacketMs);
    QObject::connect(&mic, &QTimer::timeout, [&] {
        for (QUdpSocket* u : socks)
            u->write(pkt, sizeof pkt);
    });
    mic.start();
    waitFor([] { return false; }, 500);
    // Same measurement and counter names as in BM_NetVoice, so the rows can be compared directly.
    for (auto _ : state) {
        const long in0 = delivered;
        const long out0 = peer->received.load();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadCpuSeconds();
        loop.exec();
        const double cpu = threadCpuSeconds() - cpu0;
        const double traffic = double(wall.elapsed()) / 1000.0;
        state.SetIterationTime(traffic);
        state.counters["cpu_ms_per_s"] = 1000.0 * cpu / traffic;
        state.counters["core_pct"] = 100.0 * cpu / traffic;
        state.counters["in_pkts_per_s"] = double(delivered - in0) / traffic;
        state.counters["out_pkts_per_s"] = double(peer->received.load() - out0) / traffic;
    }
    mic.stop();
    QMetaObject::invokeMethod(peer, [&] { peer->close(); }, Qt::BlockingQueuedConnection);
    qDeleteAll(socks);
    QMetaObject::invokeMethod(peer, "deleteLater");
    peerThread.quit();
    peerThread.wait();
}

} // namespace

// Runs with 1 and 8 channels. One iteration is enough because each lasts the whole traffic time,
// and manual time reports the stretch set by SetIterationTime.
BENCHMARK(BM_NetVoice)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_QtSocketFloor)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, since their timers, sockets and event loops depend on
    // it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
