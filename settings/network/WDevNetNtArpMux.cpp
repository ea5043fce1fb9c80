/*
 * Builds two small windows on a common grid and column: one edits a single hold time, the other
 * routes each IP channel to one of two radio interfaces or to none. In the routing window a pair
 * of check boxes per channel acts as a radio group that can also be empty, kept so by two signal
 * mappers that carry the channel index. Its load and store walk an array of channel blocks and
 * touch radioIf alone; its reset also writes the record directly.
 */
#include "settings/network/WDevNetNtArp.h"
#include "settings/network/WDevNetNtMux.h"
#include "widgets/WButtonBar.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalMapper>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QString bold(const QString& s) { return QStringLiteral("<b><bold>") + s + QStringLiteral("</b>"); }

// The settings grid of both windows, fixed at the size it asks for.
QGridLayout* settingsGrid(QWidget* holder)
{
    auto* g = new QGridLayout(holder);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    return g;
}
// The column of both windows, in place of the frame's: a stretch, the grid, a spacing
// that keeps the line and the buttons at the foot of the window's first height, the
// button bar under its line, a stretch. The grid is fixed at the size it asks for.
void placeGrid(QVBoxLayout* column, WButtonBar* bar, QWidget* holder, int width, int height)
{
    // Must come first: the spacing below is worked out from the holder's fixed height.
    holder->setFixedSize(holder->sizeHint());
    bar->line()->setFixedWidth(width - 10);
    while (QLayoutItem* item = column->takeAt(0))
        delete item; // the frame's stretch and its hold on the bar, not the bar
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(holder, 0, Qt::AlignHCenter);
    // With a grid 80 high and a bar 30 high, a window height of 385 leaves 385 - 40 - 80 - 30 =
    // 235. A grid too tall for the window gives 0 instead of a negative spacing.
    column->addSpacing(std::max(0, height - 40 - holder->height() - bar->height()));
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch();
}

constexpr int WinWidth = 410;
constexpr int WinHeight = 385;
} // namespace

WDevNetNtArp::WDevNetNtArp(QWidget* mainWindow, ArpCfg* block, int lvl)
    : WSettingsWin(mainWindow, block, int(sizeof(ArpCfg)), lvl, Frame{":/images/arp.png", false, false, false, 75, 3})
{
    const int W = WinWidth - 30;
    auto* holder = new QWidget(this);
    QGridLayout* g = settingsGrid(holder);
    // W is 410 - 30 = 380, so the caption column gets 318 and the box column 62.
    g->setColumnMinimumWidth(0, W - 62);
    g->setColumnMinimumWidth(1, 62);
    hold = new QSpinBox(holder);
    hold->setRange(1, 65535);
    hold->setFixedSize(60, 20);
    g->addWidget(new QLabel(bold(QStringLiteral("Параметры ARP таблицы")), holder), 0, 0, 1, 2, Qt::AlignCenter);
    g->addWidget(new QLabel(QStringLiteral("Время хранения адреса, 1..65535 сек"), holder), 1, 0);
    g->addWidget(hold, 1, 1);
    g->setRowMinimumHeight(1, 20);
    placeGrid(body(), buttonBar(), holder, W, WinHeight);
    if (lvl == 0)
        hold->setValue(ArpHoldDefault);
    finish();
}

// The box starts at 1, so a stored 0 shows as 1 and is saved as 1.
void WDevNetNtArp::loadAll(const void* work) { hold->setValue(static_cast<const ArpCfg*>(work)->hold); }

bool WDevNetNtArp::storeAll(void* work)
{
    static_cast<ArpCfg*>(work)->hold = quint16(hold->value());
    return true;
}

void WDevNetNtArp::defaultsAll() { hold->setValue(ArpHoldDefault); }

// blocks must point to NetChCount consecutive channel blocks, as the size given to the base and
// the indexing in loadAll() and storeAll() cover them all.
WDevNetNtMux::WDevNetNtMux(QWidget* mainWindow, NetChCfg* blocks, int lvl)
    : WSettingsWin(mainWindow, blocks, NetChCfgSize * NetChCount, lvl,
                   Frame{":/images/mux.png", false, false, false, 75, 3}),
      first(blocks), map1(new QSignalMapper(this)), map2(new QSignalMapper(this))
{
    const int W = WinWidth - 30;
    auto* holder = new QWidget(this);
    QGridLayout* g = settingsGrid(holder);
    g->setColumnMinimumWidth(0, (W - 2) / 2);
    // The captions take (380 - 2) / 2 = 189 and the channels share the remaining 191 in equal
    // whole parts.
    for (int c = 1; c <= NetChCount; ++c)
        g->setColumnMinimumWidth(c, (W - (W - 2) / 2) / NetChCount);
    g->addWidget(new QLabel(bold(QStringLiteral("IP каналы")), holder), 0, 1, 1, NetChCount, Qt::AlignCenter);
    g->addWidget(new QLabel(bold(QStringLiteral("Интерфейсы контроллера")), holder), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Радио") + QStringLiteral(" 1:"), holder), 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Радио") + QStringLiteral(" 2:"), holder), 3, 0);
    for (int c = 0; c < NetChCount; ++c) {
        g->addWidget(new QLabel(QString::number(c + 1), holder), 1, c + 1, Qt::AlignCenter);
        port1[c] = new QCheckBox(holder);
        port2[c] = new QCheckBox(holder);
        g->addWidget(port1[c], 2, c + 1, Qt::AlignCenter);
        g->addWidget(port2[c], 3, c + 1, Qt::AlignCenter);
        // map() finds the box by its sender and passes on the channel set for it, so one slot
        // serves a whole row.
        connect(port1[c], &QCheckBox::stateChanged, map1, qOverload<>(&QSignalMapper::map));
        connect(port2[c], &QCheckBox::stateChanged, map2, qOverload<>(&QSignalMapper::map));
        map1->setMapping(port1[c], c);
        map2->setMapping(port2[c], c);
    }
    for (int r = 0; r < 4; ++r)
        g->setRowMinimumHeight(r, 20);
    connect(map1, &QSignalMapper::mappedInt, this, &WDevNetNtMux::chkPortRad);
    connect(map2, &QSignalMapper::mappedInt, this, &WDevNetNtMux::chkPortAcc);
    placeGrid(body(), buttonBar(), holder, W, WinHeight);
    // At level 0 this resets the routing in the record as well as the boxes.
    if (lvl == 0)
        defaultsAll();
    finish();
}

// Ticking a box in the first row clears the one below it. That raises chkPortAcc() for the same
// channel, which finds its box clear and does nothing, so the two slots cannot chase each other.
// Clearing a box leaves the other alone, which is how a channel ends up with no interface.
void WDevNetNtMux::chkPortRad(int c)
{
    if (c >= 0 && c < NetChCount && port1[c]->isChecked())
        port2[c]->setChecked(false);
}

void WDevNetNtMux::chkPortAcc(int c)
{
    if (c >= 0 && c < NetChCount && port2[c]->isChecked())
        port1[c]->setChecked(false);
}

// An interface word other than the two radios leaves both boxes clear, and storeAll() then writes
// NetIfNone.
void WDevNetNtMux::loadAll(const void* work)
{
    const auto* b = static_cast<const NetChCfg*>(work);
    for (int c = 0; c < NetChCount; ++c) {
        port1[c]->setChecked(b[c].radioIf == NetIfRadio1);
        port2[c]->setChecked(b[c].radioIf == NetIfRadio2);
    }
}

bool WDevNetNtMux::storeAll(void* work)
{
    auto* b = static_cast<NetChCfg*>(work);
    // The slots keep the two boxes from both being ticked, so the order of the tests does not
    // matter.
    for (int c = 0; c < NetChCount; ++c)
        b[c].radioIf = port1[c]->isChecked() ? NetIfRadio1 : port2[c]->isChecked() ? NetIfRadio2 : NetIfNone;
    return true;
}

// Written into the record at once, so that "Закрыть" after "Сброс" keeps it.
void WDevNetNtMux::defaultsAll()
{
    // Channel 1 goes to the first radio and the others to none; the boxes are then refreshed from
    // the record just written.
    for (int c = 0; c < NetChCount; ++c)
        first[c].radioIf = c == 0 ? NetIfRadio1 : NetIfNone;
    loadAll(first);
}
