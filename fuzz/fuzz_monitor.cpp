// Feeds arbitrary records through the statistics windows and the trace lines.
// Input: byte 0 picks the consumer (0 general report, 1 radio-port report,
// 2 network report, 3 IP-channel report, 4 controller trace line, 5 terminal
// trace line); the rest is the record as it would come out of its ring.
// The windows run at service level 10, so every page of every set is built.
#include "config/TFifo.h"
#include "monitor/TrcText.h"
#include "monitor/WDevReport.h"
#include <QApplication>
#include <QPushButton>
#include <cstdint>
#include <cstdlib>

namespace {
struct Windows {
    TFifo rings[4] = {TFifo(2048), TFifo(2048), TFifo(2048), TFifo(2048)};
    WDevReportGeneral general{nullptr, &rings[0], 10};
    WDevReportPort port{nullptr, &rings[1], 0, 10};
    WDevReportNet net{nullptr, &rings[2], 10};
    WDevReportNetCh netCh{nullptr, &rings[3], 3, 10};
    Windows()
    {
        for (WDevReportWin* w : std::initializer_list<WDevReportWin*>{&general, &port, &net, &netCh}) {
            w->setRdy(true);
            w->startButton()->setChecked(true);
        }
    }
};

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
    const int kind = data[0] % 6;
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
