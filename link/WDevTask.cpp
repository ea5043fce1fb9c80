#include "link/WDevTask.h"
#include "link/TDevThread.h"
#include "link/WDevTaskTurns.h"
#include "widgets/WButtonBar.h"
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const char* const cancelText = "Отменить";
const char* const closeText = "Закрыть";
// The styles draw a title a few pixels in from each end of the title bar's label
// (Fusion 7): room for the whole title is its width and this much on each side.
constexpr int TitleInset = 8;
} // namespace

WDevTask::WDevTask(QWidget* parent)
    : QMdiSubWindow(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setParent(parent);
    setCursor(Qt::ArrowCursor);
    setContentsMargins(0, 0, 0, 0);
    resize(300, 150);

    // Everything lines up on the inner width: the window's width less its frame.
    const int inner = width() - 30;
    auto* body = new QWidget;
    label = new QLabel(body);
    label->setFixedSize(inner - 4, 20);
    bar = new QProgressBar(body);
    bar->setFixedSize(inner - 4, 20);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setAlignment(Qt::AlignCenter);

    const int blank = int((inner - WButtonBar::ButtonWidth) * 0.5);
    buttons = new WButtonBar(body, {QString::fromUtf8(cancelText)}, blank, inner - 4, 4);
    button = buttons->button(0);

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(7, 2, 7, 2);
    column->setSpacing(4);
    column->addWidget(label);
    column->addWidget(bar);
    column->addWidget(buttons);
    setWidget(body);

    resize(sizeHint());
    setFixedSize(sizeHint());

    timer.stop();
    timer.setSingleShot(true);
    connect(button, &QAbstractButton::clicked, this, &WDevTask::Quit);
    connect(&timer, &QTimer::timeout, this, &WDevTask::Quit);
    connect(this, &QWidget::windowTitleChanged, this, [this]() { fitTitle(); });
    failed = false;
}

WDevTask::~WDevTask()
{
    // Queued signals of a job that runs on must not reach a window being torn down.
    timer.stop();
    if (link)
        disconnect(link, nullptr, this, nullptr);
}

void WDevTask::prepare(QWidget* parent, TDevThread* l, const char* icon, double count, const QString& first)
{
    setParent(parent);
    setWindowIcon(QIcon(QString::fromLatin1(icon)));
    link = l;
    total = count;
    showText(first);
}

void WDevTask::takeTurn(WDevTaskTurns* sourceTurns)
{
    turns = sourceTurns;
    ticket = turns->take();
}

bool WDevTask::mine(bool ending) const
{
    return turns && turns->isTurn(ticket, ending);
}

void WDevTask::showPhase(const QString& phase)
{
    showText(QStringLiteral("Контроллер") + QLatin1Char(' ') + devName + QStringLiteral(", ") + phase);
}

void WDevTask::showText(const QString& text)
{
    label->setText(text);
    const int needs = label->fontMetrics().horizontalAdvance(text) + 2 * label->margin();
    widen(needs - label->width());
}

void WDevTask::widen(int grow)
{
    if (grow <= 0)
        return;
    label->setFixedWidth(label->width() + grow);
    bar->setFixedWidth(bar->width() + grow);
    // The line grows with them, the button stays in the middle of its row.
    buttons->widen(grow);
    widget()->layout()->activate();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(sizeHint());
    setFixedSize(sizeHint());
}

// The title bar as the sub-window lays it out for its style: the label is what the
// icon and the buttons leave of the bar's width, so the window grows by what the
// label lacks. A window without a title bar (no title hint yet) is left as it is.
void WDevTask::fitTitle()
{
    const QString title = windowTitle();
    if (title.isEmpty() || !(windowFlags() & Qt::WindowTitleHint))
        return;
    QStyleOptionTitleBar opt;
    opt.initFrom(this);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = windowFlags();
    opt.titleBarState = windowState();
    opt.text = title;
    const int border = style()->styleHint(QStyle::SH_TitleBar_NoBorder, &opt, this) ? 0 : 4;
    opt.rect = QRect(border, border, width() - 2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, this));
    const QRect room = style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, this);
    if (!room.isValid())
        return;
    // The sub-window draws its title in the title-bar font, and elides it in its own.
    const int text = std::max(fontMetrics().horizontalAdvance(title),
                              QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title));
    widen(text + 2 * TitleInset - room.width());
}

void WDevTask::finish(int ms)
{
    button->setText(QString::fromUtf8(closeText));
    timer.start(ms);
}

void WDevTask::fail(const QString& text)
{
    showText(text);
    button->setText(QString::fromUtf8(closeText));
    failed = true;
    timer.start(FailCloseMs);
}

void WDevTask::Progress(quint32 n)
{
    // An empty job (total 0) leaves the bar where it is.
    if (failed || !mine(false) || !(total > 0))
        return;
    const quint32 scaled = n * 100u; // as a 32-bit product
    const double percent = double(scaled) / total;
    bar->setValue(percent >= 100.0 ? 100 : int(percent));
}

void WDevTask::Quit()
{
    timer.stop();
    if (button->text() == QString::fromUtf8(cancelText))
        emit reqClose(windowTitle(), false);
    else
        emit reqClose(windowTitle(), !failed);
}
