/*
 * Builds the frame of a settings window and moves values between the caller's block and the
 * widgets of a derived window. The derived constructor ends with finish(), since the overrides it
 * runs are out of reach in the base constructor. Later an accepted Save writes the block; it and
 * Quit end in reqClose, which leaves the closing to the receiver.
 */
#include "widgets/WSettingsWin.h"
#include "widgets/Images.h"
#include "widgets/Prompter.h"
#include "widgets/WButtonBar.h"
#include "widgets/WTabArea.h"
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

namespace {
constexpr int WinWidth = 410;
constexpr int WinHeight = 385;
} // namespace

WSettingsWin::WSettingsWin(QWidget* mainWindow, void* block_, int blockSize_, int level, const Frame& frame)
    : QMdiSubWindow(nullptr), block(block_), blockSize(blockSize_), lvl(level), copying(frame.copy)
{
    kvInitImages();
    setParent(mainWindow);
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    // The block must already hold blockSize readable bytes, and must outlive the window for the
    // write-back.
    if (copying)
        workCopy = QByteArray(static_cast<const char*>(block), blockSize);
    if (frame.icon)
        setWindowIcon(QIcon(QString::fromLatin1(frame.icon)));
    setContentsMargins(0, 0, 0, 0);
    setMinimumSize(WinWidth, WinHeight);
    resize(WinWidth, WinHeight);

    auto* bodyWidget = new QWidget(this);
    column = new QVBoxLayout(bodyWidget);
    column->setContentsMargins(7, 5, 7, 5);
    column->setSpacing(2);
    column->setAlignment(Qt::AlignCenter);

    QStringList texts;
    if (frame.control)
        texts << QStringLiteral("Контроль");
    texts << QStringLiteral("Сброс") << QStringLiteral("Сохранить") << QStringLiteral("Закрыть");
    const int side = frame.side >= 0 ? frame.side : (frame.control ? 37 : 72);
    bar = new WButtonBar(bodyWidget, texts, side, -1, frame.gap);
    int b = 0;
    if (frame.control) {
        btnControl = bar->button(b++);
        btnControl->setCheckable(true);
        btnControl->setChecked(false);
        btnControl->setEnabled(false);
    }
    btnReset = bar->button(b++);
    btnSave = bar->button(b++);
    btnQuit = bar->button(b++);

    if (frame.tabs) {
        // The bar is built first because its height is subtracted here: the area is 380 wide and
        // 385 - 40 - 12 = 333 less the bar's height.
        auto* area = new WTabArea(bodyWidget, QSize(WinWidth - 30, WinHeight - 40 - 12 - bar->height()));
        tabArea = area;
        tabArea->setDocumentMode(true);
        // The bar's line grows with the area.
        connect(area, &WTabArea::widened, bar, &WButtonBar::widen);
        column->addWidget(tabArea, 0, Qt::AlignCenter);
    }
    // Takes the spare height above the bar. Widgets of a derived window must be inserted before
    // it, as appended ones would land below the bar.
    column->addStretch(1);
    column->addWidget(bar, 0, Qt::AlignCenter);
    setWidget(bodyWidget);

    connect(btnReset, &QPushButton::clicked, this, &WSettingsWin::Default);
    connect(btnSave, &QPushButton::clicked, this, &WSettingsWin::Save);
    connect(btnQuit, &QPushButton::clicked, this, &WSettingsWin::Quit);
}

void WSettingsWin::finish()
{
    if (lvl != 0) {
        loadAll(work());
        return;
    }
    // Nothing was loaded at level 0, so this stores what the widgets have held since construction;
    // the result is not checked.
    storeAll(work());
    if (copying)
        std::memcpy(block, workCopy.constData(), size_t(blockSize));
    close();
}

void WSettingsWin::Quit()
{
    emit reqClose(windowTitle(), false);
}

void WSettingsWin::Save()
{
    // With a working copy, a refused store leaves the block as it was and the window open for
    // correction.
    if (!storeAll(work())) {
        Prompter::get()->warning(this, windowTitle(), QStringLiteral("Недопустимое значение параметров"));
        return;
    }
    if (copying)
        std::memcpy(block, workCopy.constData(), size_t(blockSize));
    emit reqClose(windowTitle(), true);
}

void WSettingsWin::Default()
{
    defaultsAll();
}
