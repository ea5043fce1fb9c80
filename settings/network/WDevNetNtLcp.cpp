/*
 * Edits the LCP link parameters, with timers shown in milliseconds and stored as ticks of 31.25
 * ms. The boxes depend on each other through signals: T1 caps T2, and N3 with T3 gives the
 * read-only loss time. For that reason T1 is set before T2 wherever both are filled in. Store()
 * works out the loss time again from the stored words instead of taking the displayed text.
 */
#include "settings/network/WDevNetNtLcp.h"
#include "settings/network/WDevNetNtTcp.h"
#include "widgets/FitSize.h"
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {
const char* const T1Text = "Максимальное время повторной передачи";

QSpinBox* intBox(QWidget* parent, int lo, int hi, int step)
{
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    fixSpinSize(s, QSize(60, 20));
    return s;
}
QDoubleSpinBox* msBox(QWidget* parent, double lo)
{
    auto* s = new QDoubleSpinBox(parent);
    // Two decimals show every multiple of a tick exactly: 31.25, 62.5, 93.75.
    s->setDecimals(2);
    s->setRange(lo, 5156);
    s->setSingleStep(31.25);
    fixSpinSize(s, QSize(60, 20));
    return s;
}
// A tick word as milliseconds; a word above 255 stands for 255 ticks.
double tickMs(quint16 w) { return w > 255 ? 7968.75 : w * 31.25; }
// The bound matches tickMs(), which reads a larger word as 255, and keeps the product in lcpLoss
// within 16 bits.
quint16 ticks255(double ms)
{
    const quint16 t = netTicks(ms);
    return t > 255 ? 255 : t;
}
} // namespace

WDevNetNtLcp::WDevNetNtLcp(QWidget* parent, int lvl, quint8 ch)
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

    n0 = intBox(panel, 1, 255, 1);
    n1 = intBox(panel, 16, 512, 16);
    n2 = intBox(panel, 1, 255, 1);
    n3 = intBox(panel, 1, 255, 1);
    k = intBox(panel, 1, 8, 1);
    ack = new QCheckBox(panel);
    ack->setFixedSize(20, 20);
    adaptive = new QCheckBox(panel);
    adaptive->setFixedSize(20, 20);
    // Only T0 may be zero; the other three timers are at least one tick.
    t0 = msBox(panel, 0);
    t1 = msBox(panel, 31.25);
    t2 = msBox(panel, 31.25);
    t3 = msBox(panel, 31.25);
    t1Caption = new QLabel(QString::fromUtf8(T1Text), panel);
    loss = new QLineEdit(panel);
    loss->setFixedSize(60, 20);
    loss->setReadOnly(true);

    const QString ms = QStringLiteral("мсек.");
    addRow(panel, QStringLiteral("Количество запросов") + QStringLiteral(" ARP, N0 [1..255]"), n0);
    addRow(panel, QStringLiteral("Максимальный размер пакета") + QStringLiteral(", N1 [16..512] ") +
                      QStringLiteral("байт"),
           n1);
    addRow(panel, QStringLiteral("Число повторных передач пакета") + QStringLiteral(", N2 [1..255]"), n2);
    addRow(panel, QStringLiteral("Число пакетов контроля соединение") + QStringLiteral(", N3 [1..255]"), n3);
    addRow(panel, QStringLiteral("Размер буферного окна") + QStringLiteral(", K [1..8]"), k);
    addRow(panel, QStringLiteral("Запрос на подтверждение приема пакета"), ack);
    addRow(panel, QStringLiteral("Режим адаптивной установки таймеров"), adaptive);
    addRow(panel, QStringLiteral("Таймер сброса соединения") + QStringLiteral(", T0 ") + ms, t0);
    // The T1 row sits in row 9 without a minimum height; row 8 stays empty.
    g->addWidget(t1Caption, 9, 0, Qt::AlignLeft);
    g->addWidget(t1, 9, 1, Qt::AlignLeft);
    addRow(panel, QStringLiteral("Таймер подтверждение приема") + QStringLiteral(", Т2 ") + ms, t2);
    addRow(panel, QStringLiteral("Таймер проверки соединения") + QStringLiteral(", Т3 ") + ms, t3);
    addRow(panel, QStringLiteral("Время обнаружения потери соединения") + QStringLiteral(", ") +
                      QStringLiteral("сек."),
           loss);

    g->setContentsMargins(2, 2, 2, 2);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    g->setColumnMinimumWidth(0, int(W * 0.85 - 2));
    g->setColumnMinimumWidth(1, int(W * 0.15 - 2));
    fixPanelWidth(panel, W); // wider where a spin box widened
    const int h = panel->sizeHint().height();
    panel->setMinimumHeight(h);
    panel->setMaximumHeight(h);

    // Connected before Defaults() runs, so that the first values also fill in the loss time and
    // set the ceiling of T2.
    connect(adaptive, &QCheckBox::toggled, this, &WDevNetNtLcp::chkTmr);
    connect(n3, qOverload<int>(&QSpinBox::valueChanged), this, &WDevNetNtLcp::chgN3);
    connect(t1, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &WDevNetNtLcp::chgT1);
    connect(t3, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &WDevNetNtLcp::chgT3);
    setObjectName(QStringLiteral("LCP"));
    addWidget(panel);
    Defaults();
}

// Changes the caption alone: the T1 box stays enabled in both modes.
void WDevNetNtLcp::chkTmr(bool on)
{
    QString text = QString::fromUtf8(T1Text);
    if (on)
        text += QStringLiteral(", Т1 ") + QStringLiteral("мсек.");
    t1Caption->setText(text);
}

// The loss time is N3 + 1 periods of T3, in seconds: 1000 ms with N3 = 5 gives 1000 * 6 / 1000 =
// 6.00.
void WDevNetNtLcp::chgN3(int n) { loss->setText(QString::number(t3->value() * (n + 1) / 1000.0, 'f', 2)); }

// T1 rounded to whole ticks is the ceiling of T2. Raising T1 later lifts the ceiling but does not
// bring back a T2 that was cut. T1 starts at one tick, so the ceiling does not fall below T2's own
// minimum.
void WDevNetNtLcp::chgT1(double t)
{
    // Lowering the maximum pulls a larger T2 down with it.
    t2->setMaximum(netTicks(t) * 31.25);
}

void WDevNetNtLcp::chgT3(double t)
{
    loss->setText(QString::number(netTicks(t) * 31.25 * (n3->value() + 1) / 1000.0, 'f', 2));
}

void WDevNetNtLcp::Defaults()
{
    n0->setValue(10);
    n1->setValue(512);
    n2->setValue(10);
    n3->setValue(5);
    k->setValue(8);
    ack->setChecked(true);
    adaptive->setChecked(true);
    // toggled is silent when the box was already ticked, so the caption is set directly.
    chkTmr(true);
    t0->setValue(1000);
    // Before T2: if T1 stood at 31.25, T2 would still be capped there and its 62.5 would be cut to
    // 31.25.
    t1->setValue(500);
    t2->setValue(62.5);
    t3->setValue(1000);
}

void WDevNetNtLcp::Load(const NetChCfg* c)
{
    // Words above the limit are cut here; a 0 in N0, N2, N3 or K is raised to 1 by the range of
    // its box.
    n0->setValue(c->lcpN0 > 255 ? 255 : c->lcpN0);
    // The packet size is kept as its number of 16-byte units less one: 0 is 16 bytes, 31 is 512,
    // and anything above 31 is read as 512.
    n1->setValue(c->lcpN1 > 31 ? 512 : (c->lcpN1 + 1) * 16);
    n2->setValue(c->lcpN2 > 255 ? 255 : c->lcpN2);
    n3->setValue(c->lcpN3 > 255 ? 255 : c->lcpN3);
    k->setValue(c->lcpK > 8 ? 8 : c->lcpK);
    ack->setChecked(c->lcpFlags & NetLcpAck);
    adaptive->setChecked(c->lcpFlags & NetLcpAdaptive);
    t0->setValue(tickMs(c->lcpT0));
    // T1 goes first here too, or T2 would be cut to the ceiling left by the previous block.
    t1->setValue(tickMs(c->lcpT1));
    t2->setValue(tickMs(c->lcpT2));
    t3->setValue(tickMs(c->lcpT3));
}

bool WDevNetNtLcp::Store(NetChCfg* c)
{
    c->lcpN0 = quint16(n0->value() & 0xFF);
    c->lcpN2 = quint16(n2->value() & 0xFF);
    c->lcpN3 = quint16(n3->value() & 0xFF);
    // The inverse of the code in Load(), rounding down: a typed 100 gives 100 / 16 - 1 = 5, which
    // loads back as 96.
    const int code = n1->value() / 16 - 1;
    c->lcpN1 = quint16(code > 31 ? 31 : code);
    c->lcpK = quint16(k->value() > 8 ? 8 : k->value());
    // Only the two bits of this page are replaced. The server bit in the same word belongs to
    // WDevNetNtAddr and has to survive.
    c->lcpFlags = quint16((c->lcpFlags & ~(NetLcpAck | NetLcpAdaptive)) | (ack->isChecked() ? NetLcpAck : 0) |
                          (adaptive->isChecked() ? NetLcpAdaptive : 0));
    c->lcpT0 = ticks255(t0->value());
    c->lcpT1 = ticks255(t1->value());
    c->lcpT2 = ticks255(t2->value());
    c->lcpT3 = ticks255(t3->value());
    // In ticks, from the words just stored, so it must come after them: N3 = 5 and T3 = 32 give
    // 192 ticks, or 6 s. The largest case, 256 * 255 = 65280, still fits the word.
    c->lcpLoss = quint16((c->lcpN3 + 1) * c->lcpT3);
    return true;
}
