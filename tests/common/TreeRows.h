#pragma once
// How much of a tree is in sight: the rows its viewport shows whole, and the rows it has open.
#include <QAbstractItemModel>
#include <QTreeView>

inline int rowsShown(const QTreeView* t)
{
    const int h = t->sizeHintForRow(0);
    return h > 0 ? t->viewport()->height() / h : 0;
}

inline int rowsOpen(const QTreeView* t)
{
    int n = 0;
    for (QModelIndex i = t->model()->index(0, 0); i.isValid(); i = t->indexBelow(i))
        ++n;
    return n;
}
