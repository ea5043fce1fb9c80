// The program log under a flood from outside: a simulated radio port behind channel 1
// of the terminal record toggles its radio's ready bit, and every rise gives the channel
// new RTP targets, three log lines for its one socket. The toggles go as fast as the
// program takes them (each broadcast once the panel took the one before).
// Reported: resident memory before the toggles (the log holding its start-up lines)
// and after them (the log holding its newest lines), the difference, the lines given
// and kept, and how late a 10 ms timer of the event loop fired at worst.
// Run with
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_log
// KV_LOG_TOGGLES sets the toggles (default 40000, two to a rise); with KV_LOG_HIDDEN set
// the log's dock is hidden (the lines are then never laid out for painting).
#include "app/CLogEdit.h"
#include "app/ReadyRig.h"
#include "common/ScriptedPrompter.h"
#include "sim/v612/V612Sim.h"
#include "terminal/engine/TThreadNet.h"
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include "BenchProbe.h"
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {



void BM_LogToggles(benchmark::State& state)
{
    const int toggles =
        qEnvironmentVariableIsSet("KV_LOG_TOGGLES") ? qEnvironmentVariableIntValue("KV_LOG_TOGGLES") : 40000;
    for (auto _ : state) {
        ScriptedPrompter prompter;
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        v612::V612Sim::get().reset();
        v612::V612Sim::get().unplug();
        {
            KV612 w;
            w.resize(900, 600);
            w.show();
            if (qEnvironmentVariableIsSet("KV_LOG_HIDDEN"))
                w.dock(KV612::PanelLog)->hide();
            qint64 given = 0;
            QObject::connect(w.netEngine(), &TThreadNet::mes, &w, [&given] { ++given; });
            ready::Radio radio(&w, 0);
            if (!radio.up()) {
                state.SkipWithError("the radio's panel did not come up");
                break;
            }
            ready::waitFor([] { return false; }, 500); // the window laid out, the first batch in
            w.logView();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const double before = rssMb();
            const int linesBefore = w.logView()->document()->blockCount() - 1;
            given = 0;

            QElapsedTimer wall;
            wall.start();
            ready::Toggler toggler(radio);
            qint64 worst = 0;
            {
                LoopProbe probe;
                toggler.run(toggles / 2, 600000);
                ready::waitFor([] { return false; }, 3 * CLogEdit::FlushMs); // the last batch in on its own
                worst = probe.worst;
            }
            const double seconds = double(wall.elapsed()) / 1000.0;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const double after = rssMb();
            state.SetIterationTime(seconds);
            state.counters["toggles"] = double(2 * toggler.edges());
            state.counters["lines_given"] = double(given);
            state.counters["lines_before"] = double(linesBefore);
            state.counters["lines_kept"] = double(w.logView()->document()->blockCount() - 1);
            state.counters["rss_mb_before"] = before;
            state.counters["rss_mb_after"] = after;
            state.counters["rss_mb_growth"] = after - before;
            state.counters["worst_late_ms"] = double(worst) / 1e6;
            state.counters["error_boxes"] = double(prompter.boxes.size());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir::setCurrent(oldDir);
    }
}

} // namespace

BENCHMARK(BM_LogToggles)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("OOO NPF PELK"));
    QCoreApplication::setApplicationName(QStringLiteral("Terminal KV-612"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
