/*
 * Sets fixed widths from the texts a widget must show. For lists and spin boxes the style says how
 * much of the laid-out size its text field gets, the widest text is measured in the widget's font,
 * and only the shortfall is added to the width; the height is kept. Sizes are worked out once per
 * call, so a widget needs its texts, limits, font and style beforehand.
 */
#include "widgets/FitSize.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <algorithm>

namespace {
// A line edit draws its text 2 pixels inside either side and keeps a pixel for the cursor.
constexpr int LineEditPad = 2 * 2 + 1;
} // namespace

void fixListSize(QComboBox* box, QSize size)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    // initFrom() copies the box's present rectangle, so the laid-out size has to go in after it.
    opt.rect = QRect(QPoint(), size);
    opt.frame = box->hasFrame();
    // The label is drawn one pixel inside the edit field on either side.
    const int room =
        box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width() - 2;
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    // With room for 78 pixels and a widest item of 90, a 100-pixel box becomes 112; an empty list
    // leaves it at 100.
    box->setFixedSize(size.width() + std::max(0, widest - room), size.height());
}

void fixSpinSize(QAbstractSpinBox* box, QSize size)
{
    QStringList texts{box->specialValueText()};
    {
        // The box's own texts of its limits; the value it had comes back unannounced.
        const QSignalBlocker quiet(box);
        // text() brings the prefix and suffix along. Other kinds of spin box are measured by their
        // special-value text alone.
        if (auto* i = qobject_cast<QSpinBox*>(box)) {
            const int was = i->value();
            for (int v : {i->minimum(), i->maximum()}) {
                i->setValue(v);
                texts << i->text();
            }
            i->setValue(was);
        } else if (auto* d = qobject_cast<QDoubleSpinBox*>(box)) {
            const double was = d->value();
            for (double v : {d->minimum(), d->maximum()}) {
                d->setValue(v);
                texts << d->text();
            }
            d->setValue(was);
        }
    }
    QStyleOptionSpinBox opt;
    opt.initFrom(box);
    opt.rect = QRect(QPoint(), size);
    opt.frame = box->hasFrame();
    opt.buttonSymbols = box->buttonSymbols();
    opt.subControls =
        QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    const int room =
        box->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, box).width() - LineEditPad;
    int widest = 0;
    for (const QString& t : qAsConst(texts))
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(t));
    box->setFixedSize(size.width() + std::max(0, widest - room), size.height());
}

void fixPanelWidth(QWidget* panel, int width)
{
    panel->setFixedWidth(std::max(width, panel->sizeHint().width()));
}

void keepCaptionGap(QGridLayout* grid, int column, int gap)
{
    int widest = 0;
    for (int i = 0; i < grid->count(); ++i) {
        int row, col, rows, cols;
        // An item spanning several columns shares its width among them, so it does not count here.
        grid->getItemPosition(i, &row, &col, &rows, &cols);
        if (col == column && cols == 1)
            widest = std::max(widest, grid->itemAt(i)->sizeHint().width());
    }
    // The grid's spacing supplies part of the gap: widest 80, gap 6 and spacing 4 give 82, and the
    // next column starts at 86.
    const int least = widest + gap - grid->horizontalSpacing();
    if (least > grid->columnMinimumWidth(column))
        grid->setColumnMinimumWidth(column, least);
}
