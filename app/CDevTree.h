#pragma once
#include <QTreeWidget>

// A device tree: one column, no header, 190 pixels wide and as tall as its parent.
class CDevTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CDevTree(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};
