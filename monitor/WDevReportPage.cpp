/*
 * Builds statistics pages out of grid panels and fills counter rows from a table. A page calls
 * newPanel, adds its rows and closes with endPanel, in that order, because endPanel measures the
 * finished content. addCounters runs this whole sequence for a RepCounters, which keeps labels and
 * offsets side by side so that show can refresh them without the table.
 */
#include "monitor/WDevReportPage.h"
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

WDevReportPage::WDevReportPage(QWidget* area, int level, quint8 id) : WPageBase(area), level(level), id(id) {}

// Only sets up the bar; putting it into a layout is left to the caller.
void WDevReportPage::addBar(QProgressBar* bar, double width)
{
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setAlignment(Qt::AlignVCenter);
    bar->setFixedSize(int(width), 20);
}

QString WDevReportPage::heading(const QString& text)
{
    return QStringLiteral("<b><bold>") + text + QStringLiteral("</b>");
}

QLabel* WDevReportPage::valueLabel(QWidget* parent) { return new QLabel(QStringLiteral("-"), parent); }

QWidget* WDevReportPage::newPanel(std::initializer_list<double> fractions, int hSpacing, int vSpacing)
{
    // The page must already have its width here, as the column minimums are computed from it once.
    const int w = width();
    auto* panel = new QWidget(this);
    panel->setMinimumWidth(w); // wider where a value needs it: the page and its window grow
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setCursor(Qt::ArrowCursor);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(hSpacing);
    grid->setVerticalSpacing(vSpacing);
    int col = 0;
    // On a page 400 wide, a fraction of 0.25 gives a minimum of 100 - 2 = 98.
    for (double f : fractions)
        grid->setColumnMinimumWidth(col++, int(f * w - 2));
    return panel;
}

void WDevReportPage::endPanel(QWidget* panel)
{
    const int h = panel->sizeHint().height();
    panel->setMinimumHeight(h);
    panel->setMaximumHeight(h);
    addWidget(panel);
}

// The cast is unchecked, so the panel's layout must be a QGridLayout, as newPanel makes it.
QGridLayout* WDevReportPage::gridOf(QWidget* panel) { return static_cast<QGridLayout*>(panel->layout()); }

void WDevReportPage::addCounters(RepCounters& counters, const RepCounterRow* rows, int count,
                                 std::initializer_list<double> columns)
{
    QWidget* p = newPanel(columns);
    counters.build(p, rows, count);
    endPanel(p);
    // qMax keeps a larger need that a constructor has set before this call.
    need = qMax(need, counters.need());
}

void RepCounters::build(QWidget* panel, const RepCounterRow* rows, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString caption = QString::fromUtf8(rows[i].caption);
        // A heading adds no label and no offset, so label(i) counts counter rows, not table rows.
        if (rows[i].offset < 0) {
            WDevReportPage::addRow(panel, WDevReportPage::heading(caption), nullptr);
            continue;
        }
        QLabel* value = WDevReportPage::valueLabel(panel);
        WDevReportPage::addRow(panel, caption, value);
        labels << value;
        offsets << rows[i].offset;
        reach = qMax(reach, rows[i].offset + 4);
    }
}

void RepCounters::show(const uchar* rec) const
{
    // The length is not checked here; Offer compares it with the page's need before calling Show.
    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setText(decText(RepText::dword(rec, offsets[i])));
}

// With at = 52, sent packets are read at 56 and sent bytes at 52, and the block ends at 80.
std::array<RepCounterRow, 9> repMacRows(int at)
{
    return {{
        {"Информация передатчика", -1},
        {"Отправлено пакетов" ":", at + 4},
        {"Отправлено данных, байт" ":", at},
        {"Блокировано пакетов" ":", at + 8},
        {"Информация приемника", -1},
        {"Принято пакетов" ":", at + 16},
        {"Принято данных, байт" ":", at + 12},
        {"Пакетов с ошибками" ":", at + 20},
        {"Блокировано пакетов" ":", at + 24},
    }};
}

// Unlike the MAC block there is no blocked count for sending, so the receive part starts at at + 8
// and the block is 24 bytes long.
std::array<RepCounterRow, 8> repIpRows(int at)
{
    return {{
        {"Информация передатчика", -1},
        {"Отправлено пакетов" ":", at + 4},
        {"Отправлено данных, байт" ":", at},
        {"Информация приемника", -1},
        {"Принято пакетов" ":", at + 12},
        {"Принято данных, байт" ":", at + 8},
        {"Пакетов с ошибками" ":", at + 16},
        {"Блокировано пакетов" ":", at + 20},
    }};
}
