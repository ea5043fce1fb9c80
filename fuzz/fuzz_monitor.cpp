// Feeds arbitrary records through the statistics windows and the trace lines.
// Input: byte 0 picks the consumer (0 general report, 1 radio-port report,
// 2 network report, 3 IP-channel report, 4 controller trace line, 5 terminal
// trace line, 6 the controller trace window, 7 the radio trace window); the
// rest is the record as it would come out of its ring, for 7 a channel number
// and then the record as the network engine signals it.
// The statistics windows run at service level 10, so every page of every set
// is built; the trace windows run with every channel and the screen on.
#include "config/TFifo.h"
#include "config/TTermFifoSet.h"
#include "monitor/TrcText.h"
#include "monitor/WDevReport.h"
#include "monitor/WTrace.h"
#include "monitor/WTraceTerm.h"
#include "terminal/engine/TThreadNet.h"
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdint>
#include <cstdlib>

namespace {
struct Windows {
    TFifo rings[4] = {TFifo(2048), TFifo(2048), TFifo(2048), TFifo(2048)};
    WDevReportGeneral general{nullptr, &rings[0], 10};
    WDevReportPort port{nullptr, &rings[1], 0, 10};
    WDevReportNet net{nullptr, &rings[2], 10};
    WDevReportNetCh netCh{nullptr, &rings[3], 3, 10};
    TFifo traceRing{8192};
    WTrace trace{nullptr, &traceRing};
    TTermFifoSet fifos;
    TThreadNet engine{nullptr, &fifos};
    WTraceRad rad{nullptr, &engine};
    Windows()
    {
        for (WDevReportWin* w : std::initializer_list<WDevReportWin*>{&general, &port, &net, &netCh}) {
            w->setRdy(true);
            w->startButton()->setChecked(true);
        }
        trace.setRdy(true);
        for (QCheckBox* b : trace.boxes)
            b->setChecked(true);
        trace.boxDisplay->setChecked(true);
        trace.btnStart->setChecked(true);
        for (QCheckBox* b : rad.boxes)
            b->setChecked(true);
        rad.boxDisplay->setChecked(true);
        rad.btnStart->setChecked(true);
    }
};

// Lines in a trace view: every line ends in a block break.
int viewLines(QTextEdit* v) { return v->document()->blockCount() - 1; }

Windows& windows()
{
    static int argc = 1;
    static char name[] = "fuzz_monitor";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both live until the process ends; destroying them from static
    // destructors would run after Qt's per-thread storage is gone.
    static QApplication* app = new QApplication(argc, argv);
    static Windows* w = new Windows;
    Q_UNUSED(app);
    return *w;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 8;
    const uint8_t* rec = data + 1;
    const int n = int(size - 1 > 2047 ? 2047 : size - 1);
    if (kind < 4) {
        Windows& w = windows();
        // The ring hands the record to the window inside the put.
        w.rings[kind].Put(rec, quint16(n));
        if (w.general.pageCount() > WStatsWin::MaxPages || w.netCh.pageCount() < 1)
            std::abort();
        return 0;
    }
    if (kind == 6) {
        Windows& w = windows();
        w.traceRing.Put(rec, quint16(n));
        w.trace.flushView();
        if (viewLines(w.trace.view) > WTrace::ViewLines)
            std::abort();
        return 0;
    }
    if (kind == 7) {
        if (n < 1)
            return 0;
        Windows& w = windows();
        emit w.engine.xcmpTrc(rec[0], QByteArray(reinterpret_cast<const char*>(rec + 1), n - 1));
        w.rad.flushView();
        if (viewLines(w.rad.textLog) > WTraceTerm::ViewLines)
            std::abort();
        return 0;
    }
    QString line;
    if (kind == 4) {
        if (TrcText::devLine(rec, n, &line) != (n >= TrcText::DevHead))
            std::abort();
        if (n >= TrcText::DevHead && line.size() < 6 * (n - TrcText::DevHead))
            std::abort();
    } else {
        const QByteArray r(reinterpret_cast<const char*>(rec), n);
        if (TrcText::netLine(r, &line) != (n >= TrcText::NetHead))
            std::abort();
    }
    return 0;
}
