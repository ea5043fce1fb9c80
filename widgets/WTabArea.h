#pragma once
// The tab area of a window frame: fixed at the size the frame gives it while its pages
// fit, and grown to what its pages and tab bar ask for once a page needs more (when a
// page is added, and when a page's rows ask for more room, e.g. for a longer value);
// the sub-window that holds it grows with it, so no page is cut at an edge or hidden
// under the tab bar. Its tab bar shows no scroll arrows: the area is at least as wide as
// its tabs. It never shrinks again.
#include <QTabWidget>

class WTabArea : public QTabWidget
{
    Q_OBJECT
public:
    WTabArea(QWidget* parent, QSize least);

    // The size the frame gave the area.
    QSize leastSize() const { return least; }
    // Grows the area (and its sub-window) to what its pages ask for now.
    void fit();

signals:
    // The area became `by` pixels wider (the frame widens its button bar's line with it).
    void widened(int by);

protected:
    void tabInserted(int index) override;
    bool event(QEvent* e) override;

private:
    QSize least;
};
