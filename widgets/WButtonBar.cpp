/*
 * Builds a fixed-size bar with an optional line over a row of equal buttons. The constructor lays
 * out both and freezes the size; widen() later stretches the line and the outer spacers and
 * freezes the new size. It relies on the row's first and last items being those spacers.
 */
#include "widgets/WButtonBar.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

WButtonBar::WButtonBar(QWidget* parent, const QStringList& texts, int side, int lineWidth, int gap)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addSpacing(side);
    for (const QString& text : texts) {
        auto* b = new QPushButton(text, this);
        b->setFixedSize(ButtonWidth, ButtonHeight);
        row->addWidget(b);
        buttons.append(b);
    }
    row->addSpacing(side);

    if (lineWidth != 0) {
        sep = new QFrame(this);
        sep->setFrameShape(QFrame::HLine);
        sep->setFrameShadow(QFrame::Sunken);
        // The row must be complete by now, as a negative `lineWidth` takes its width from it.
        sep->setFixedSize(lineWidth > 0 ? lineWidth : row->sizeHint().width(), 2);
        column->addWidget(sep, 0, Qt::AlignCenter);
    }
    column->addLayout(row);
    setFixedSize(sizeHint());
}

void WButtonBar::widen(int grow)
{
    if (grow <= 0)
        return;
    if (sep)
        sep->setFixedWidth(sep->width() + grow);
    // An odd pixel goes to the right: growing by 5 adds 2 on the left and 3 on the right.
    const int left = grow / 2;
    const int last = row->count() - 1;
    for (int i : {0, last})
        if (QSpacerItem* space = row->itemAt(i)->spacerItem())
            space->changeSize(space->sizeHint().width() + (i == 0 ? left : grow - left), 0, QSizePolicy::Fixed,
                              QSizePolicy::Minimum);
    // changeSize() does not tell the layout, which could otherwise go on using its old size hint.
    row->invalidate();
    layout()->activate();
    setFixedSize(sizeHint());
}
