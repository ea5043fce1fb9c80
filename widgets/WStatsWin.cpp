/*
 * Runs a statistics window: the start button's checked state decides whether records are used, a
 * timer calls poll(), and each ring's Data signal leads to drain(), which passes records to the
 * derived window's record(). Run() switches the timer and tells the rings through runReport. A
 * derived window registers its rings with addRing() before their records can arrive here.
 */
#include "widgets/WStatsWin.h"
#include "config/TFifo.h"
#include "widgets/Images.h"
#include "widgets/WButtonBar.h"
#include "widgets/WTabArea.h"
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int WinWidth = 410;
constexpr int WinHeight = 385;
} // namespace

WStatsWin::WStatsWin(QWidget* mainWindow, const Frame& frame) : QMdiSubWindow(nullptr), look(frame)
{
    kvInitImages();
    setParent(mainWindow);
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    timer.setInterval(1000);
    timer.stop();
    if (frame.icon)
        setWindowIcon(QIcon(QString::fromLatin1(frame.icon)));
    setContentsMargins(0, 0, 0, 0);
    setMinimumSize(WinWidth, WinHeight);
    resize(WinWidth, WinHeight);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(7, 5, 7, 5);
    column->setSpacing(2);
    column->setAlignment(Qt::AlignCenter);

    bar = new WButtonBar(body, {QStringLiteral("Старт"), QStringLiteral("Сброс"), QStringLiteral("Закрыть")}, 72,
                         WinWidth - 30 - 10);
    bar->setCursor(Qt::ArrowCursor);
    btnStart = bar->button(0);
    btnStart->setCheckable(true);
    btnReset = bar->button(1);
    btnQuit = bar->button(2);

    auto* area = new WTabArea(body, QSize(WinWidth - 30, WinHeight - 40 - 12 - bar->height()));
    tabArea = area;
    tabArea->setTabShape(QTabWidget::Triangular);
    tabArea->setCursor(Qt::ArrowCursor);
    tabArea->setDocumentMode(true);
    // The bar's line stays 10 pixels narrower than the area as the area grows.
    connect(area, &WTabArea::widened, bar, &WButtonBar::widen);
    column->addWidget(tabArea, 0, Qt::AlignCenter);
    column->addWidget(bar, 0, Qt::AlignCenter);
    setWidget(body);

    connect(btnReset, &QPushButton::clicked, this, &WStatsWin::Reset);
    connect(btnQuit, &QPushButton::clicked, this, &WStatsWin::Quit);
    // Connected to toggled, not clicked, so that a setChecked() from code also reaches Run().
    connect(btnStart, &QPushButton::toggled, this, &WStatsWin::Run);
    connect(&timer, &QTimer::timeout, this, &WStatsWin::Timer);
}

// The derived part is already gone here, so a late Data signal must not lead to record(). The
// rings must still exist at this point, as both directions are disconnected through their
// pointers.
WStatsWin::~WStatsWin()
{
    for (Ring& r : rings)
        if (r.fifo) {
            disconnect(r.fifo, nullptr, this, nullptr);
            disconnect(this, nullptr, r.fifo, nullptr);
        }
}

bool WStatsWin::running() const
{
    return btnStart->isChecked();
}

// A null ring or a number outside 0 to 1 is ignored. The buffer is only borrowed and must stay
// valid while the ring can deliver.
void WStatsWin::addRing(TFifo* ring, void* buffer, unsigned capacity, int ringNo)
{
    if (!ring || ringNo < 0 || ringNo >= MaxRings)
        return;
    rings[ringNo] = {ring, static_cast<quint8*>(buffer), capacity};
    connect(ring, &TFifo::Data, this, [this, ringNo]() { drain(ringNo); });
    connect(this, &WStatsWin::runReport, ring, &TFifo::Run);
}

void WStatsWin::drain(int ringNo)
{
    if (ringNo < 0 || ringNo >= MaxRings || !rings[ringNo].fifo)
        return;
    const Ring& r = rings[ringNo];
    quint16 length = 0;
    while (r.fifo->Take(r.buffer, &length, r.capacity)) {
        // Taking goes on while stopped, so the ring is still emptied. The next Take reuses the
        // same buffer, so record() must finish with or copy the bytes before it returns.
        if (!running())
            continue;
        record(ringNo, r.buffer, length);
    }
}

void WStatsWin::Run(bool on)
{
    // Cleared before the rings hear of the change, so records left from the previous run do not
    // count in the new one.
    for (Ring& r : rings)
        if (r.fifo)
            r.fifo->Clear();
    emit runReport(on);
    if (on) {
        timer.start();
        btnStart->setText(QStringLiteral("Cтоп"));
    } else {
        timer.stop();
        // Matters when setRdy() calls in directly: unchecking a checked button enters Run(false)
        // once more through toggled, and that inner call finds it unchecked and goes no deeper.
        btnStart->setChecked(false);
        btnStart->setText(QStringLiteral("Cтарт"));
    }
    // Without this the first poll comes 1000 ms after the start.
    if (on && look.requestOnStart)
        poll();
}

void WStatsWin::Timer()
{
    poll();
}

void WStatsWin::Reset()
{
    resetCounters();
}

void WStatsWin::Quit()
{
    emit reqClose(windowTitle(), false);
}

// Losing readiness also clears the rings and emits runReport(false), even when nothing was
// running. Regaining it only enables the button; the user has to start again.
void WStatsWin::setRdy(bool ready)
{
    btnStart->setEnabled(ready);
    if (!ready)
        Run(false);
}
