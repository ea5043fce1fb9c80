/*
 * Builds the TCP page and converts its timers and counters to and from the words of a NetChCfg
 * block. The constructor creates the fields, lays them out in rows, fixes the panel's size and
 * applies the defaults. Second-based timers and counts are copied as they are, while the
 * four-digit time-outs pass through the 31.25 ms tick in both directions. Store has no failure
 * case, since the spin box ranges already bound the values.
 */
#include "settings/network/WDevNetNtTcp.h"
#include "widgets/FitSize.h"
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QSpinBox>

namespace {
QSpinBox* intBox(QWidget* parent, int lo, int hi)
{
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    fixSpinSize(s, QSize(60, 20));
    return s;
}
// One arrow step is one tick. Two decimals are enough to show any whole number of ticks exactly
// (31.25, 62.5, 93.75, 125), and the usual lower limit of 31.25 keeps a stored time from becoming
// 0 ticks.
QDoubleSpinBox* msBox(QWidget* parent, double lo, double hi)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setDecimals(2);
    s->setSingleStep(31.25);
    s->setRange(lo, hi);
    fixSpinSize(s, QSize(60, 20));
    return s;
}
} // namespace

WDevNetNtTcp::WDevNetNtTcp(QWidget* parent, int lvl, quint8 ch)
    : WDevNetPage(parent, lvl, ch)
{
    const int W = minimumWidth();
    auto* panel = new QWidget(this);
    auto* g = new QGridLayout;
    panel->setLayout(g);
    panel->setMinimumWidth(W);
    panel->setMaximumWidth(W);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setCursor(Qt::ArrowCursor);

    keepIntv = intBox(panel, 0, 1000);
    keepTimer = intBox(panel, 0, 1000);
    keepCount = intBox(panel, 0, 100);
    adaptive = new QCheckBox(panel);
    adaptive->setFixedSize(20, 20);
    retrTime = msBox(panel, 31.25, 10000);
    connTimer = intBox(panel, 1, 100);
    retrCount = intBox(panel, 1, 100);
    ackTime = msBox(panel, 31.25, 1000);
    closeTime = msBox(panel, 31.25, 1000);

    const QString s = QStringLiteral("сек.");
    const QString ms = QStringLiteral("мсек.");
    addRow(panel, QStringLiteral("Таймер запроса на установление соединения") + QStringLiteral(", 1..100 ") + s,
           connTimer);
    addRow(panel, QStringLiteral("Адаптивный режим таймера повторной передачи"), adaptive);
    addRow(panel, QStringLiteral("Таймаут повторной передачи") + QStringLiteral(", 31,25..10000 ") + ms, retrTime);
    addRow(panel, QStringLiteral("Количество повторных передач") + QStringLiteral(", 1..100"), retrCount);
    addRow(panel, QStringLiteral("Таймаут подтверждения приема") + QStringLiteral(", 31,25..1000 ") + ms, ackTime);
    addRow(panel, QStringLiteral("Интервал") + QStringLiteral(" KEEPALIVE, 0..1000 ") + s, keepIntv);
    addRow(panel, QStringLiteral("Таймер") + QStringLiteral(" KEEPALIVE, 1..1000 ") + s, keepTimer);
    addRow(panel, QStringLiteral("Количество") + QStringLiteral(" KEEPALIVE, 1..100"), keepCount);
    addRow(panel, QStringLiteral("Таймаут закрытия соединения") + QStringLiteral(", 31,25..1000 ") + ms, closeTime);

    g->setContentsMargins(2, 2, 2, 2);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    g->setColumnMinimumWidth(0, int(W * 0.85 - 2));
    g->setColumnMinimumWidth(1, int(W * 0.15 - 2));
    fixPanelWidth(panel, W); // wider where a spin box widened
    // Read after all nine rows are in the grid and the width is settled, then used as both minimum
    // and maximum to freeze the height.
    const int h = panel->sizeHint().height();
    panel->setMinimumHeight(h);
    panel->setMaximumHeight(h);

    // Needs every field created above, because it sets each of them.
    Defaults();
    setObjectName(QStringLiteral("TCP"));
    addWidget(panel);
}

void WDevNetNtTcp::Defaults()
{
    connTimer->setValue(5);
    keepIntv->setValue(5);
    keepTimer->setValue(1);
    keepCount->setValue(25);
    adaptive->setChecked(true);
    // The millisecond defaults are whole ticks, so they survive a store and reload unchanged: 500
    // is 16 ticks and 62.5 is 2.
    retrTime->setValue(500);
    retrCount->setValue(10);
    ackTime->setValue(62.5);
    closeTime->setValue(500);
}

void WDevNetNtTcp::Load(const NetChCfg* c)
{
    connTimer->setValue(c->tcpConnTimer);
    keepIntv->setValue(c->tcpKeepIntv);
    keepTimer->setValue(c->tcpKeepTimer);
    keepCount->setValue(c->tcpKeepCount);
    adaptive->setChecked(c->tcpFlags & NetTcpAdaptive);
    // A stored 16 is shown as 500.00. A stored 0 would fall below the range, so the box shows
    // 31.25 and the next Store writes 1.
    retrTime->setValue(c->tcpRetrTime * 31.25);
    retrCount->setValue(c->tcpRetrCount);
    ackTime->setValue(c->tcpAckTime * 31.25);
    closeTime->setValue(c->tcpCloseTime * 31.25);
}

bool WDevNetNtTcp::Store(NetChCfg* c)
{
    c->tcpConnTimer = quint16(connTimer->value());
    c->tcpKeepIntv = quint16(keepIntv->value());
    c->tcpKeepTimer = quint16(keepTimer->value());
    c->tcpKeepCount = quint16(keepCount->value());
    // Changes this one bit and keeps the rest of tcpFlags. The cast brings the complement, which
    // C++ computes as an int, back to 16 bits.
    if (adaptive->isChecked())
        c->tcpFlags |= NetTcpAdaptive;
    else
        c->tcpFlags &= quint16(~NetTcpAdaptive);
    // A time between two ticks is rounded down: 100 ms is 3.2 ticks, is stored as 3 and comes back
    // as 93.75.
    c->tcpRetrTime = netTicks(retrTime->value());
    c->tcpRetrCount = quint16(retrCount->value());
    c->tcpAckTime = netTicks(ackTime->value());
    c->tcpCloseTime = netTicks(closeTime->value());
    return true;
}
