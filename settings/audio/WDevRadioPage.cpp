/*
 * Gives the settings pages their common row layout and the conversions between widgets and record
 * fields. A page takes a container from newRowBox, fills its grid and hands it to endRowBox, which
 * measures the finished rows, so rows must be added before that call. The word helpers copy bytes
 * with memcpy, which lets names and model numbers lie at odd addresses.
 */
#include "settings/audio/WDevRadioPage.h"
#include "widgets/FitSize.h"
#include <QComboBox>
#include <QGridLayout>
#include <QVariant>
#include <algorithm>
#include <cstring>

namespace {
constexpr int CaptionGap = 4;
} // namespace

WDevRadioPage::WDevRadioPage(QWidget* parent, int level_, int port_)
    : WPageBase(parent)
    , level(level_)
    , port(port_)
{
}

void WDevRadioPage::setRadMode(quint16 mode) { RadMode = mode; }

QWidget* WDevRadioPage::newRowBox(double share)
{
    auto* box = new QWidget(this);
    box->setFixedWidth(width());
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    grid->setColumnMinimumWidth(0, int(width() * share - 2));
    grid->setColumnMinimumWidth(1, int(width() * (1.0 - share) - 2));
    return box;
}

void WDevRadioPage::endRowBox(QWidget* box)
{
    // The longest caption of column 0 keeps a gap before its field.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        int widest = 0;
        for (int i = 0; i < grid->count(); ++i) {
            int row, col, rows, cols;
            grid->getItemPosition(i, &row, &col, &rows, &cols);
            // Items that span columns are left out, since column 0 does not have to carry their
            // width alone.
            if (col == 0 && cols == 1)
                widest = std::max(widest, grid->itemAt(i)->sizeHint().width());
        }
        // The grid spacing already supplies part of the gap: a caption 200 wide with a spacing of
        // 2 needs a column of 202.
        const int least = widest + CaptionGap - grid->horizontalSpacing();
        if (least > grid->columnMinimumWidth(0))
            grid->setColumnMinimumWidth(0, least);
    }
    fixPanelWidth(box, width()); // wider where a caption or a field needs it
    box->setFixedHeight(box->sizeHint().height());
    addWidget(box);
}

void WDevRadioPage::setComboData(QComboBox* combo, quint16 value)
{
    if (!combo)
        return;
    const int i = combo->findData(QVariant(int(value)));
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

bool WDevRadioPage::comboData(QComboBox* combo, int* value)
{
    // On false *value keeps what it held, so a caller has to test the result before using it.
    if (!combo || combo->currentIndex() < 0)
        return false;
    const QVariant d = combo->currentData();
    if (d.type() != QVariant::Int)
        return false;
    *value = d.toInt();
    return true;
}

quint16 wordAt(const void* p)
{
    quint16 w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void setWordAt(void* p, quint16 w) { std::memcpy(p, &w, sizeof w); }

QString unitsText(const void* units, int n)
{
    const auto* b = static_cast<const quint8*>(units);
    QString s;
    for (int i = 0; i < n; ++i) {
        const quint16 u = wordAt(b + 2 * i);
        if (u == 0)
            break;
        s.append(QChar(u));
    }
    return s;
}

void textUnits(const QString& text, void* units, int n)
{
    auto* b = static_cast<quint8*>(units);
    std::memset(b, 0, size_t(n) * 2);
    // One unit is kept for the closing zero: with n = 15 at most 14 units are copied. The fill
    // above also removes the tail of a longer former text.
    const int len = qMin(text.size(), n - 1);
    for (int i = 0; i < len; ++i)
        setWordAt(b + 2 * i, text.at(i).unicode());
}

void putModel(void* words, const char* twelve)
{
    auto* b = static_cast<quint8*>(words);
    // The characters M and 2 become the word 0x4D32. The source must hold at least twelve
    // characters, as its length is not checked.
    for (int i = 0; i < 6; ++i)
        setWordAt(b + 2 * i, quint16(quint8(twelve[2 * i]) << 8 | quint8(twelve[2 * i + 1])));
}
