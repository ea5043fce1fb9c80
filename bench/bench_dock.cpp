// Soak of the terminal dock: eight channels, each against a simulated radio port
// that announces a radio, answers its model request and, while its channel runs,
// sends A-law audio 50 packets a second plus a display and an indicator broadcast
// every half second. Every two seconds a random channel is started or stopped from
// its dock button. Reported: resident memory after the first minute (or the first
// tenth of a shorter run) and at the end, their ratio, the sessions run, and the
// audio packets sent during sessions against those the network engine accepted.
// Run under the private PulseAudio (scripts/pa-start.sh) with
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_dock
// KV_SOAK_SECONDS sets the run time (default 600); KV_SOAK_SINK the output (default vsink).
#include "common/ScriptedPrompter.h"
#include "config/TNetRep.h"
#include "config/TTermFifoSet.h"
#include "sim/radioport/SimRadioPort.h"
#include "terminal/engine/TNetClock.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/panels/TTermRad.h"
#include "terminal/panels/WTerm.h"
#include "widgets/Images.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QRandomGenerator>
#include <QTimer>
#include "BenchProbe.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <unistd.h>

namespace {


QByteArray be16(int v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v)); }

QByteArray displayMsg(int region, const QString& text)
{
    QByteArray m = QByteArray::fromHex("B401");
    m.append(char(region + 1)).append('\0');
    m += be16(text.size() * 2);
    for (QChar c : text)
        m += be16(c.unicode());
    return m;
}

QByteArray indicatorMsg(int level)
{
    QByteArray m = QByteArray::fromHex("B402");
    m.append(char(2)).append(char(9)).append('\0');
    m += be16(14);
    m.append(char(level)).append(char(0)) += QByteArray(5, '\0');
    m += be16(11);
    m.append(char(level & 1)).append(char(0)) += QByteArray(5, '\0');
    return m;
}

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

struct Channel {
    SimRadioPort sim;
    quint16 audioPort = 0;
    SimTarget src[5];
    bool streaming = false;
    quint32 seq = 0;
    quint64 sent = 0;          // audio packets of the current session
    quint32 rxAtStart = 0;
};

quint32 rxPkts(TTermFifoSet& fifos, TThreadNet& net, int ch)
{
    TFifo& f = fifos[TTermFifoSet::netRep(ch)];
    f.Run(true);
    net.reqRep(quint8(ch));
    TNetRep r{};
    quint16 len = 0;
    const bool got = f.Get(&r, &len, sizeof r);
    f.Run(false);
    return got ? r.svc[0].rxPkts : 0;
}

void BM_DockSoak(benchmark::State& state)
{
    const int seconds = qEnvironmentVariableIsSet("KV_SOAK_SECONDS") ? qEnvironmentVariableIntValue("KV_SOAK_SECONDS") : 600;
    const QString sink = qEnvironmentVariableIsSet("KV_SOAK_SINK") ? qEnvironmentVariable("KV_SOAK_SINK")
                                                                   : QStringLiteral("vsink");
    for (auto _ : state) {
        ScriptedPrompter prompter; // connection errors are counted, never shown
        TTermFifoSet fifos;
        TThreadNet net(nullptr, &fifos);
        TThreadAud aud(nullptr, &fifos);
        QMdiArea mdi;
        WTerm dock(nullptr, &mdi, &net, &aud, &fifos, 1);
        Channel ch[WTerm::Channels];
        const QByteArray audio(160, char(0xD5));
        for (int n = 0; n < WTerm::Channels; ++n) {
            ch[n].sim.answer(0x000E, QByteArray::fromHex("800E0007") + (n % 2 ? "M28JNN1K" : "M25KHN1AN"));
            ch[n].audioPort = ch[n].sim.openUdp();
            net.setCfg(quint8(n), cfgTo(ch[n].sim.xcmpPort()));
            TAudOutCfg out{};
            out.setDeviceName(sink);
            out.buffer = 3;
            aud.setOutCfg(quint8(n), out);
            QObject::connect(&ch[n].sim, &SimRadioPort::linkUp, [&, n] {
                SimTarget t[5];
                t[0] = SimTarget{8, ch[n].audioPort, 0xC0000000u + quint32(n)};
                ch[n].sim.sendPelk(n % 2 ? 3 : 2, true, t);
            });
        }
        quint64 sessions = 0, sentTotal = 0, rxTotal = 0;
        auto stopSession = [&](int n) {
            if (ch[n].streaming) {
                const quint32 rx = rxPkts(fifos, net, n) - ch[n].rxAtStart;
                sentTotal += ch[n].sent;
                rxTotal += rx;
                ch[n].streaming = false;
            }
        };

        QTimer pace; // 20 ms: audio on every streaming channel
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            for (int n = 0; n < WTerm::Channels; ++n) {
                Channel& c = ch[n];
                TTermRad* p = dock.panel(n);
                if (!c.streaming && p && p->srcIsKnown()) {
                    const int at = c.sim.xcmp.indexOf(QByteArray::fromHex("000E07"));
                    quint8 kind = 0;
                    bool ready = false;
                    if (at > 0 && SimRadioPort::readPelk(c.sim.xcmp[at - 1], &kind, &ready, c.src)) {
                        c.streaming = true;
                        c.sent = 0;
                        c.rxAtStart = rxPkts(fifos, net, n);
                        ++sessions;
                    }
                }
                if (c.streaming && c.sim.linked()) {
                    SimRtp r;
                    r.pt = 8;
                    r.seq = quint16(++c.seq);
                    r.ts = todStamp();
                    r.ssrc = c.src[0].ssrc;
                    r.payload = audio;
                    c.sim.sendRtp(c.audioPort, c.src[0].port, r);
                    ++c.sent;
                }
            }
        });
        QTimer screens; // display and indicators
        int tick = 0;
        QObject::connect(&screens, &QTimer::timeout, [&] {
            ++tick;
            for (Channel& c : ch)
                if (c.streaming && c.sim.linked()) {
                    c.sim.sendXcmp(displayMsg(1, QStringLiteral("\x1b[0;31mTick %1").arg(tick) + QChar(0)));
                    c.sim.sendXcmp(indicatorMsg(1 + tick % 6));
                    c.sim.xcmp.clear(); // what the panels send is not kept for hours
                }
        });
        QTimer toggle; // a random channel on or off
        QObject::connect(&toggle, &QTimer::timeout, [&] {
            const int n = int(QRandomGenerator::global()->bounded(WTerm::Channels));
            QPushButton* b = dock.channelButton(n);
            if (b->isChecked())
                stopSession(n);
            b->click();
        });

        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        const int firstMs = qMin(60000, seconds * 100);
        double rssFirst = 0;
        QTimer::singleShot(firstMs, [&] { rssFirst = rssMb(); });
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        QTimer::singleShot(0, [&] {
            for (int n = 0; n < WTerm::Channels; ++n)
                dock.channelButton(n)->click();
        });
        pace.start(20);
        screens.start(500);
        toggle.start(2000);
        loop.exec();
        toggle.stop();
        screens.stop();
        pace.stop();
        for (int n = 0; n < WTerm::Channels; ++n)
            stopSession(n);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double rssEnd = rssMb();
        state.SetIterationTime(double(wall.elapsed()) / 1000.0);
        state.counters["rss_mb_first"] = rssFirst;
        state.counters["rss_mb_end"] = rssEnd;
        state.counters["rss_end_to_first"] = rssFirst > 0 ? rssEnd / rssFirst : 0;
        state.counters["sessions"] = double(sessions);
        state.counters["audio_sent"] = double(sentTotal);
        state.counters["audio_accepted"] = double(rxTotal);
        state.counters["audio_lost"] = double(sentTotal > rxTotal ? sentTotal - rxTotal : 0);
        state.counters["error_boxes"] = double(prompter.boxes.size());
    }
}

} // namespace

BENCHMARK(BM_DockSoak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvInitImages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
