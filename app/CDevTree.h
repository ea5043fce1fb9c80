#pragma once
#include <QTreeWidget>

// A device tree: one column, no header, 190 pixels wide and as tall as its parent. An
// item whose text would be cut at that width widens the tree to it, every branch open.
class CDevTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CDevTree(QWidget* parent = nullptr);
    QSize sizeHint() const override;

private:
    static constexpr int Width = 190;
    // The width that shows the item at `index` whole, its depth's indentation, the frame
    // and a vertical scroll bar included.
    int widthFor(const QModelIndex& index) const;
    void fitRows(const QModelIndex& parent, int first, int last);
    void fitWidth(int width);
    int textWidth = Width;
};
