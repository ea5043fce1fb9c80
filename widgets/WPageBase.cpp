#include "widgets/WPageBase.h"
#include "widgets/WTabArea.h"
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

WPageBase::WPageBase(QWidget* area) : QWidget(nullptr)
{
    column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    // As wide as the area, so the rows laid out from the page's width fill it; as high
    // as the room its tab area leaves it, and higher or wider where its rows need more
    // (the tab area then grows to it).
    QSize room = area ? area->contentsRect().size() : QSize();
    // A frame's tab area may have grown for another page: each page starts from the
    // size the frame gave it, so pages built anew do not widen it step by step.
    if (auto* tabs = qobject_cast<WTabArea*>(area))
        room = tabs->leastSize();
    setMinimumWidth(room.width());
    setContentsMargins(0, 0, 0, 0);
    setCursor(Qt::ArrowCursor);
    setParent(area);
    if (room.isValid())
        resize(room);
    setLayout(column);
}

void WPageBase::addWidget(QWidget* w)
{
    column->addWidget(w, 4);
}

void WPageBase::addLine()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 0, int(double(contentsRect().width()) - 10), 2);
    addWidget(line);
}

void WPageBase::addRow(QWidget* panel, const QString& caption, QWidget* field)
{
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    if (!grid)
        return;
    const int row = grid->rowCount();
    if (!caption.isEmpty())
        grid->addWidget(new QLabel(caption, panel), row, 0, Qt::AlignLeft);
    if (field)
        grid->addWidget(field, row, 1, Qt::AlignLeft);
    grid->setRowMinimumHeight(row, 20);
}

quint16 WPageBase::joinWords(const quint16* words, quint32* out, quint16 bytes)
{
    const int n = bytes / 4;
    for (int i = 0; i < n; ++i)
        out[i] = quint32(words[2 * i]) << 16 | words[2 * i + 1];
    return quint16(n);
}
