// What a batch of lines costs a text view that puts them on top, when the view
// holds a few hundred lines and when it holds all it keeps.
//
// The trace views (a QTextEdit keeping 1000 lines, as in the trace windows) get
// trace lines of a 40-byte frame, which wrap in the view's width; the program
// log (CLogEdit, 10000 lines) gets short log lines. A batch is the lines of one
// TextLineBatch::FlushMs at 300 lines a second (30 lines) and goes in
// with flush(); the time includes the events it leaves (the lazy layout, the
// paint of the shown view). A filling view is brought back to its few hundred
// lines, outside the time, whenever it has grown by a hundred.
//
// Live: a full trace view gets lines at a fixed rate through TextLineBatch's
// own timer (10 and 300 lines a second), for a few seconds of the event loop;
// reported is the CPU the (only) thread used, as a share of one core. The
// controller trace window itself at the demo's rates is in bench_trace.
//
// Run with
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_textview
// KV_TEXTVIEW_LIVE_SECONDS sets the length of the live runs (default 5).
#include "app/CLogEdit.h"
#include "widgets/TextLineBatch.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QEventLoop>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVector>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

constexpr int TraceCap = 1000;
constexpr int LogCap = CLogEdit::MaxLines;
constexpr int Batch = 30;
constexpr int Filling = 300;

QString traceLine(int i)
{
    QString s = QStringLiteral("%1:%2:%3:%4; Radio Rx=>")
                    .arg(i / 3600000 % 24, 2, 10, QLatin1Char('0'))
                    .arg(i / 60000 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i / 1000 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 1000, 3, 10, QLatin1Char('0'));
    for (int k = 0; k < 40; ++k)
        s += QStringLiteral("0x%1, ").arg((i + k) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

QString logLine(int i)
{
    return QStringLiteral("12:%1:%2-> Канал 1: адрес RTP 10.0.0.%3:%4")
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 250)
        .arg(5000 + i % 1000);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A view as the windows have it, shown, with its batch.
struct View {
    std::unique_ptr<QTextEdit> rich;
    std::unique_ptr<CLogEdit> log;
    TextLineBatch* lines = nullptr;
    QVector<QString> pool; // the lines, made beforehand: their making is not the view's cost
    int next = 0;

    View(bool trace)
    {
        if (trace) {
            rich.reset(new QTextEdit);
            rich->setUndoRedoEnabled(false);
            rich->setReadOnly(true);
            rich->resize(300, 385);
            rich->show();
            lines = new TextLineBatch(rich.get(), TraceCap);
            for (int i = 0; i < 2048; ++i)
                pool.append(traceLine(i));
        } else {
            log.reset(new CLogEdit);
            log->setReadOnly(true);
            log->resize(900, 120);
            log->show();
            for (int i = 0; i < 2048; ++i)
                pool.append(logLine(i));
        }
        QCoreApplication::processEvents();
    }
    QScrollBar* bar() const { return rich ? rich->verticalScrollBar() : log->verticalScrollBar(); }
    QTextDocument* doc() const { return rich ? rich->document() : log->document(); }
    int shown() const { return doc()->blockCount() - 1; }
    void add()
    {
        const QString& l = pool[next++ % pool.size()];
        rich ? lines->add(l) : log->addLine(l);
    }
    void flush() { rich ? lines->flush() : log->flush(); }
    void clear() { rich ? lines->clear() : log->clear(); }
    void fill(int n)
    {
        while (shown() < n) {
            for (int k = 0; k < qMin(500, n - shown()); ++k)
                add();
            flush();
            QCoreApplication::processEvents();
        }
    }
};

// range(0): 1 trace view, 0 program log; range(1): 1 full, 0 filling; range(2): 1
// the view scrolled half way down (it keeps showing the lines it showed), 0 at its top.
void BM_Batch(benchmark::State& state)
{
    const bool trace = state.range(0) != 0, full = state.range(1) != 0, scrolled = state.range(2) != 0;
    const int cap = trace ? TraceCap : LogCap;
    View v(trace);
    v.fill(full ? cap : Filling);
    QScrollBar* bar = v.bar();
    if (scrolled)
        bar->setValue(bar->maximum() / 2);
    for (auto _ : state) {
        for (int k = 0; k < Batch; ++k)
            v.add();
        v.flush();
        QCoreApplication::processEvents();
        if (!full && v.shown() >= Filling + 100) {
            state.PauseTiming();
            v.clear();
            v.fill(Filling);
            if (scrolled)
                bar->setValue(bar->maximum() / 2);
            state.ResumeTiming();
        }
    }
    if (full && v.shown() != cap)
        state.SkipWithError("the view does not hold its cap");
    if (scrolled == (bar->value() == bar->minimum()))
        state.SkipWithError("the view did not keep its place");
    state.counters["lines_shown"] = v.shown();
    state.counters["lines_per_batch"] = Batch;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// range(0): 1 trace view, 0 program log; range(1): lines per second.
void BM_LiveFull(benchmark::State& state)
{
    const bool trace = state.range(0) != 0;
    const int rate = int(state.range(1));
    const int seconds = qEnvironmentVariableIsSet("KV_TEXTVIEW_LIVE_SECONDS")
                            ? qEnvironmentVariableIntValue("KV_TEXTVIEW_LIVE_SECONDS")
                            : 5;
    for (auto _ : state) {
        View v(trace);
        v.fill(trace ? TraceCap : LogCap);
        runFor(200);
        // Lines come every 10 ms, as many as are due; the view takes them in its
        // own batches.
        QElapsedTimer wall;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        qint64 given = 0;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            const qint64 due = wall.elapsed() * rate / 1000;
            for (; given < due; ++given)
                v.add();
        });
        const double cpu0 = threadCpuSeconds();
        wall.start();
        feed.start(10);
        runFor(seconds * 1000);
        feed.stop();
        const double cpu = threadCpuSeconds() - cpu0, secs = double(wall.elapsed()) / 1000.0;
        state.SetIterationTime(secs);
        state.counters["lines_per_s"] = rate;
        state.counters["gui_cpu_percent"] = 100.0 * cpu / secs;
        state.counters["lines_shown"] = v.shown();
    }
}

} // namespace

BENCHMARK(BM_Batch)
    ->ArgNames({"trace", "full", "scrolled"})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveFull)->ArgNames({"trace", "lines_per_s"})->Args({1, 10})->Args({1, 300})->Args({0, 300})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
