/*
 * Builds the RTP and IP pages of the channel window and moves their values between widgets and a
 * NetChCfg block. Both constructors create their fields on a row panel, add the rows, fix the
 * panel's size and then apply the defaults, so a page holds usable values before its first Load.
 * Load and Defaults change widgets alone, and Store is the way back into the block. The RTP page
 * can refuse to store; the IP page accepts whatever its widgets hold.
 */
#include "settings/network/WDevNetNtIp.h"
#include "settings/network/WDevNetNtRtp.h"
#include "widgets/FitSize.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QSpinBox>

namespace {
// The row panel of both pages: as wide as the page (wider where a field widened to its
// texts, see endPanel), columns at the given fractions.
QWidget* rowPanel(QWidget* page, int W, double col0, double col1)
{
    auto* panel = new QWidget(page);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(2, 2, 2, 2);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    g->setColumnMinimumWidth(0, int(W * col0 - 2));
    g->setColumnMinimumWidth(1, int(W * col1 - 2));
    panel->setFixedWidth(W);
    return panel;
}
// Call it after the last addRow: the height is pinned to the layout's size hint at this moment, so
// a row added later would be squeezed into the old height.
void endPanel(QWidget* panel, int W)
{
    fixPanelWidth(panel, W);
    panel->setFixedHeight(panel->sizeHint().height());
}
QSpinBox* spin(QWidget* parent, int lo, int hi)
{
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    fixSpinSize(s, QSize(60, 20));
    return s;
}
// The label text is rich text, so the string passed in must not contain characters that HTML would
// read as markup.
QString bold(const QString& s) { return QStringLiteral("<b><bold>") + s + QStringLiteral("</b>"); }
const char* const Services[5] = {" ARS:", " TMS:", " Location:", " Telemetry:"};
} // namespace

WDevNetNtRtp::WDevNetNtRtp(QWidget* parent, int lvl, quint8 ch)
    : WDevNetPage(parent, lvl, ch)
{
    const int W = minimumWidth();
    QWidget* panel = rowPanel(this, W, 0.85, 0.15);
    for (int i = 0; i < 5; ++i) {
        // Index 0 is the audio stream and 1 to 4 are the data services, in the same order as rtpPt
        // and rtcpIntv in the block.
        pt[i] = spin(panel, 96, 127);
        intv[i] = spin(panel, 1, 100);
    }
    addRow(panel, bold(QStringLiteral("RTP PT(") + QStringLiteral("тип данных") + QStringLiteral("), 96..127")),
           nullptr);
    addRow(panel, QStringLiteral("PT ") + QStringLiteral("аудио потока") + QStringLiteral(":"), pt[0]);
    // The audio row has its own caption, so service i takes its name from Services[i - 1]: pt[1]
    // is labelled ARS and pt[4] Telemetry.
    for (int i = 1; i < 5; ++i)
        addRow(panel, QStringLiteral("PT ") + QStringLiteral("сервиса") + QLatin1String(Services[i - 1]), pt[i]);
    addRow(panel,
           bold(QStringLiteral("Интервал отправки") + QStringLiteral(" RTPC ") + QStringLiteral("отчета") +
                QStringLiteral(", 1..100 ") + QStringLiteral("сек.")),
           nullptr);
    addRow(panel, QStringLiteral("Таймер аудио потока") + QStringLiteral(":"), intv[0]);
    for (int i = 1; i < 5; ++i)
        addRow(panel, QStringLiteral("Таймер сервиса") + QLatin1String(Services[i - 1]), intv[i]);
    endPanel(panel, W);

    setObjectName(QStringLiteral("RTP"));
    // Runs this class's own Defaults, as virtual calls in a constructor do, and needs all ten spin
    // boxes to exist already.
    Defaults();
    addWidget(panel);
}

void WDevNetNtRtp::Defaults()
{
    for (int i = 0; i < 5; ++i) {
        // Gives 96, 97, 98, 99 and 100, which are all different, so an untouched page passes the
        // check in Store.
        pt[i]->setValue(96 + i);
        intv[i]->setValue(1);
    }
}

void WDevNetNtRtp::Load(const NetChCfg* c)
{
    for (int i = 0; i < 5; ++i) {
        // The spin box clamps what it is given: a stored 0 appears as 96. A block whose five types
        // are all 0 therefore loads as five equal values, which Store rejects until they are
        // changed.
        pt[i]->setValue(c->rtpPt[i]);
        intv[i]->setValue(c->rtcpIntv[i]);
    }
}

bool WDevNetNtRtp::Store(NetChCfg* c)
{
    // All five types are checked before anything is written, so a refusal leaves the block as it
    // was. Comparing with later entries alone still covers every pair: for 96, 97, 98, 97, 100 the
    // clash is found at i = 1, j = 3.
    for (int i = 0; i < 5; ++i) {
        const int v = pt[i]->value();
        if (v < 96 || v > 127)
            return false;
        for (int j = i + 1; j < 5; ++j)
            if (pt[j]->value() == v)
                return false;
    }
    for (int i = 0; i < 5; ++i) {
        c->rtpPt[i] = quint16(pt[i]->value());
        c->rtcpIntv[i] = quint16(intv[i]->value());
    }
    return true;
}

WDevNetNtIp::WDevNetNtIp(QWidget* parent, int lvl, quint8 ch)
    : WDevNetPage(parent, lvl, ch)
{
    const int W = minimumWidth();
    QWidget* panel = rowPanel(this, W, 0.75, 0.25);
    mtu = spin(panel, 576, 1500);
    ttl = spin(panel, 1, 255);
    precedence = new QComboBox(panel);
    const char* const items[8] = {"обычный", "приоритетный", "незамедлительно", "срочно",
                                  "сверхсрочно", nullptr, "межсетевое управление", "управление сетью"};
    const char* const codes[8] = {" [000]", " [001]", " [010]", " [011]", " [100]", " [101]", " [110]", " [111]"};
    // The list position is itself the three-bit precedence value, so the order of the texts must
    // not change. Position 5 has no entry in items and gets the fixed CRITIC/ECP text.
    for (int i = 0; i < 8; ++i)
        precedence->addItem(items[i] ? QString::fromUtf8(items[i]) + QLatin1String(codes[i])
                                     : QStringLiteral("CRITIC/ECP [101]"),
                            i);
    fixListSize(precedence, QSize(int(0.25 * W) - 2, 20));
    auto box = [&]() {
        auto* b = new QCheckBox(panel);
        b->setFixedSize(20, 20);
        return b;
    };
    lowDelay = box();
    throughput = box();
    reliability = box();

    addRow(panel, QStringLiteral("MTU, IP ") + QStringLiteral("пакета") + QStringLiteral(", 576..1500"), mtu);
    addRow(panel, QStringLiteral("TTL, IP ") + QStringLiteral("пакета") + QStringLiteral(", 1..255"), ttl);
    const QString tos = QStringLiteral("Поле") + QStringLiteral(" ToS, ");
    addRow(panel, tos + QStringLiteral("биты") + QStringLiteral("[2..0]"), precedence);
    addRow(panel, tos + QStringLiteral("бит") + QStringLiteral("[3] - ") + QStringLiteral("Малая задержка"),
           lowDelay);
    addRow(panel,
           tos + QStringLiteral("бит") + QStringLiteral("[4] - ") + QStringLiteral("Высокая пропускная способность"),
           throughput);
    addRow(panel, tos + QStringLiteral("бит") + QStringLiteral("[5] - ") + QStringLiteral("Высокая надежность"),
           reliability);
    endPanel(panel, W);

    setObjectName(QStringLiteral("IP"));
    Defaults();
    addWidget(panel);
}

void WDevNetNtIp::Defaults()
{
    mtu->setValue(576);
    ttl->setValue(127);
    precedence->setCurrentIndex(0);
    lowDelay->setChecked(false);
    throughput->setChecked(false);
    reliability->setChecked(false);
}

void WDevNetNtIp::Load(const NetChCfg* c)
{
    mtu->setValue(c->ipMtu);
    ttl->setValue(c->ipTtl);
    precedence->setCurrentIndex(c->tos & 7);
    // The low three bits choose the list entry and the next three the boxes: 0x2B selects entry 3,
    // low delay and high reliability, and leaves throughput clear.
    lowDelay->setChecked(c->tos & 0x08);
    throughput->setChecked(c->tos & 0x10);
    reliability->setChecked(c->tos & 0x20);
}

bool WDevNetNtIp::Store(NetChCfg* c)
{
    c->ipMtu = quint16(mtu->value());
    c->ipTtl = quint16(ttl->value());
    const int p = precedence->currentIndex();
    // The word is built from zero, not merged with its old content, so bits above bit 5 end up
    // clear. Entry 3 with low delay and reliability gives 3 + 0x08 + 0x20 = 0x2B. A list without a
    // current entry counts as precedence 0.
    c->tos = quint16((p < 0 ? 0 : p & 7) | (lowDelay->isChecked() ? 0x08 : 0) | (throughput->isChecked() ? 0x10 : 0) |
                     (reliability->isChecked() ? 0x20 : 0));
    // The link-control protocol's own ToS word follows this page, so both words have to be written
    // together.
    c->lcpTos = c->tos;
    return true;
}
