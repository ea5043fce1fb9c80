#include "app/CDevTree.h"
#include <QHeaderView>

CDevTree::CDevTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
}

QSize CDevTree::sizeHint() const
{
    const QWidget* p = parentWidget();
    return QSize(190, p ? p->height() : QTreeWidget::sizeHint().height());
}
