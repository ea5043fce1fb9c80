// Start-up to the shown main window: the program with a "Terminal.tcd" whose eight
// channels play on named sound devices (the two null sinks in turn, the microphone on
// the first one's monitor) beside a bare Qt main window with an MDI area and two docks.
// Each start is a fresh process (this program run with --child): the time runs from the
// process being started to the child's report that its window is exposed, so the
// toolkit's and the sound system's first costs count as a user meets them. Both kinds
// start in turn; reported are the medians of each, their ratio against the goal of
// 1.5, and the sound-device enumerations the program made before its window showed;
// then, for the program, the time until its eight outputs and its input are open and
// the enumerations made by then.
//
// Needs a display and the private PulseAudio (the sinks of scripts/pa-start.sh):
//   scripts/pa-start.sh /tmp/kv-pa
//   export PULSE_SERVER=unix:/tmp/kv-pa/pulse/native XDG_RUNTIME_DIR=/tmp/kv-pa
//   xvfb-run -a build-bench/bench/bench_startup
//   scripts/pa-stop.sh /tmp/kv-pa
// KV_START_RUNS sets the starts of each kind (default 15).
#include "app/KV612.h"
#include "app/QuickExit.h"
#include "common/TermRecord.h"
#include "config/TermFile.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/TThreadAud.h"
#include "widgets/UiFont.h"
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextEdit>
#include <QTranslator>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

QString self; // this program, started again for each start

QByteArray eightChannelRecord()
{
    TermFile t = termrec::blank();
    for (int c = 0; c < 8; ++c)
        t.audOut[c].setDeviceName(c % 2 ? QStringLiteral("vsink2") : QStringLiteral("vsink"));
    t.audInp.setDeviceName(QStringLiteral("vsink.monitor"));
    t.audInp.mode = 1;
    return termrec::sealed(t);
}

// Waits until the window is exposed (on xcb: mapped and its first frame painted).
// Runs a report once the window has painted its first exposure. The filter sees the
// exposure before the window paints it and queues the report, so the report runs after
// the paint and ahead of what the program itself queued on that exposure (the opening of
// the sound devices): the time is the one at which the user sees the window.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWindow* win, std::function<void()> report) : report(std::move(report))
    {
        win->installEventFilter(this);
    }
    bool done = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) {
            o->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    done = true;
                    this->report();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> report;
};

bool waitPainted(FirstPaint& painted)
{
    QElapsedTimer t;
    t.start();
    while (!painted.done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return painted.done;
}

// One start in this process: prints "shown <enumerations> <outputs open> <input open>".
int child(int argc, char** argv, bool program)
{
    QApplication app(argc, argv);
    QWidget* w;
    QTranslator translator;
    if (program) { // as main() does it
        setUiFont();
        QCoreApplication::setOrganizationName(QStringLiteral("OOO NPF PELK"));
        QCoreApplication::setApplicationName(QStringLiteral("Terminal KV-612"));
        translator.load(QStringLiteral("qtbase_") + QLocale::system().name(),
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath));
        app.installTranslator(&translator);
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        w = new KV612;
    } else {
        auto* m = new QMainWindow;
        m->setCentralWidget(new QMdiArea);
        auto* left = new QDockWidget(QStringLiteral("Tree"), m);
        left->setWidget(new QTreeWidget);
        m->addDockWidget(Qt::LeftDockWidgetArea, left);
        auto* bottom = new QDockWidget(QStringLiteral("Log"), m);
        bottom->setWidget(new QTextEdit);
        m->addDockWidget(Qt::BottomDockWidgetArea, bottom);
        m->resize(900, 600);
        w = m;
    }
    auto report = [&](const char* what) {
        int outs = 0;
        bool inp = false;
        if (program) {
            TThreadAud* aud = static_cast<KV612*>(w)->audEngine();
            for (int c = 0; c < TThreadAud::Channels; ++c)
                outs += aud->out(c).open ? 1 : 0;
            inp = aud->inp().open;
        }
        std::printf("%s %d %d %d\n", what, TAudDevices::enumerations(), outs, inp ? 1 : 0);
        std::fflush(stdout);
    };
    w->show();
    FirstPaint painted(w->windowHandle(), [&] { report("shown"); });
    if (!waitPainted(painted))
        return 2;
    if (program) { // the sound devices open once the window is up, in the sound thread
        const TThreadAud* aud = static_cast<KV612*>(w)->audEngine();
        const auto ready = [aud] {
            if (aud->devicesHeld() || !aud->inp().open)
                return false;
            for (int c = 0; c < TThreadAud::Channels; ++c)
                if (!aud->out(c).open)
                    return false;
            return true;
        };
        QElapsedTimer t;
        t.start();
        while (!ready() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        report("ready");
    }
    exitSkippingLibraryTeardown(0);
}

struct Start {
    double ms = 0;                                               // to the shown window
    double readyMs = 0;                                          // to the open devices (the program only)
    int enumerations = 0, outputs = 0, input = 0;                // when the window showed
    int readyEnumerations = 0, readyOutputs = 0, readyInput = 0; // when the devices were open
    bool ok = false;
};

// The next line of the child's output, up to 20 s.
QByteArray lineOf(QProcess& p, QByteArray& buf)
{
    while (!buf.contains('\n') && p.waitForReadyRead(20000))
        buf += p.readAllStandardOutput();
    const int end = buf.indexOf('\n');
    if (end < 0)
        return QByteArray();
    const QByteArray line = buf.left(end);
    buf.remove(0, end + 1);
    return line;
}

Start startOne(bool program, const QString& dir)
{
    Start s;
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(self, {QStringLiteral("--child"), program ? QStringLiteral("program") : QStringLiteral("bare")});
    if (!p.waitForStarted(10000))
        return s;
    QByteArray buf;
    const QByteArray shown = lineOf(p, buf);
    s.ms = double(t.nsecsElapsed()) / 1e6;
    s.ok = std::sscanf(shown.constData(), "shown %d %d %d", &s.enumerations, &s.outputs, &s.input) == 3;
    if (program) {
        const QByteArray ready = lineOf(p, buf);
        s.readyMs = double(t.nsecsElapsed()) / 1e6;
        s.ok = s.ok && std::sscanf(ready.constData(), "ready %d %d %d", &s.readyEnumerations, &s.readyOutputs,
                                   &s.readyInput) == 3;
    }
    p.waitForFinished(20000);
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_StartupEightChannels(benchmark::State& state)
{
    const int runs = qEnvironmentVariableIsSet("KV_START_RUNS") ? qEnvironmentVariableIntValue("KV_START_RUNS") : 15;
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Terminal.tcd")));
    if (!f.open(QIODevice::WriteOnly) || f.write(eightChannelRecord()) != TermFileSize) {
        state.SkipWithError("Terminal.tcd not written");
        return;
    }
    f.close();
    for (auto _ : state) {
        std::vector<double> bare, prog, ready;
        Start last;
        startOne(false, dir.path()); // the first start of all warms the disk cache for both
        for (int i = 0; i < runs; ++i) {
            const Start b = startOne(false, dir.path());
            const Start p = startOne(true, dir.path());
            if (!b.ok || !p.ok) {
                state.SkipWithError("a start did not report its window");
                return;
            }
            bare.push_back(b.ms);
            prog.push_back(p.ms);
            ready.push_back(p.readyMs);
            last = p;
        }
        const double mb = median(bare), mp = median(prog);
        state.SetIterationTime((mb + mp) / 1000.0);
        state.counters["bare_ms"] = mb;
        state.counters["program_ms"] = mp;
        state.counters["ratio"] = mp / mb;
        state.counters["goal_ratio"] = 1.5;
        state.counters["enumerations"] = last.enumerations;
        state.counters["outputs_open"] = last.outputs;
        state.counters["input_open"] = last.input;
        state.counters["devices_open_ms"] = median(ready);
        state.counters["enumerations_open"] = last.readyEnumerations;
        std::sort(bare.begin(), bare.end());
        std::sort(prog.begin(), prog.end());
        std::printf("bare window:  median %.1f ms (%.1f..%.1f)\n", mb, bare.front(), bare.back());
        std::printf("program:      median %.1f ms (%.1f..%.1f), %d enumerations before the window showed,"
                    " %d outputs and %d input open\n",
                    mp, prog.front(), prog.back(), last.enumerations, last.outputs, last.input);
        std::printf("ratio %.2f against the goal of 1.50: %s\n", mp / mb, mp / mb <= 1.5 ? "met" : "missed");
        std::sort(ready.begin(), ready.end());
        std::printf("program's devices open: median %.1f ms (%.1f..%.1f) after the start, %d enumerations,"
                    " %d outputs and %d input open\n",
                    median(ready), ready.front(), ready.back(), last.readyEnumerations, last.readyOutputs,
                    last.readyInput);
    }
}
BENCHMARK(BM_StartupEightChannels)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--child") == 0)
            return child(argc, argv, std::strcmp(argv[i + 1], "program") == 0);
    QCoreApplication app(argc, argv);
    self = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
