/*
 * Widens the tree to fit its text whenever the model puts in or alters rows. Those rows and their
 * whole subtrees are measured, and the largest width found becomes both the minimum width and the
 * width the size hint asks for. The kept width only grows: removing or shortening rows leaves it
 * as it is.
 */
#include "app/CDevTree.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

CDevTree::CDevTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    connect(model(), &QAbstractItemModel::rowsInserted, this, &CDevTree::fitRows);
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                fitRows(topLeft.parent(), topLeft.row(), bottomRight.row());
            });
}

QSize CDevTree::sizeHint() const
{
    const QWidget* p = parentWidget();
    return QSize(textWidth, p ? p->height() : QTreeWidget::sizeHint().height());
}

int CDevTree::widthFor(const QModelIndex& index) const
{
    int depth = rootIsDecorated() ? 1 : 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    // A second-level item under a decorated root has depth 2, so two indentations precede its
    // text.
    const int item = itemDelegate(index)->sizeHint(viewOptions(), index).width();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return depth * indentation() + item + 2 * frameWidth() + bar;
}

void CDevTree::fitRows(const QModelIndex& parent, int first, int last)
{
    int width = textWidth;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, parent);
        if (!index.isValid())
            continue;
        width = std::max(width, widthFor(index));
        // An item put in with its children ready is announced as one row, so they are measured
        // here.
        const int children = model()->rowCount(index);
        if (children > 0)
            fitRows(index, 0, children - 1);
    }
    fitWidth(width);
}

void CDevTree::fitWidth(int width)
{
    if (width <= textWidth)
        return;
    textWidth = width;
    setMinimumWidth(width);
    // The layout reads sizeHint() again only when told that it changed.
    updateGeometry();
}
