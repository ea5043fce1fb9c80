#include "widgets/WTabArea.h"
#include <QEvent>
#include <QLayout>
#include <QMdiSubWindow>

WTabArea::WTabArea(QWidget* parent, QSize least_) : QTabWidget(parent), least(least_)
{
    setFixedSize(least);
}

void WTabArea::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    fit();
}

bool WTabArea::event(QEvent* e)
{
    const bool done = QTabWidget::event(e);
    if (e->type() == QEvent::LayoutRequest)
        fit();
    return done;
}

void WTabArea::fit()
{
    const QSize want = size().expandedTo(least).expandedTo(sizeHint());
    if (want != size()) {
        const int by = want.width() - width();
        setFixedSize(want);
        if (by > 0)
            emit widened(by);
    }
    // The layouts between the area and its sub-window take the new size now, so the
    // sub-window's minimum reads it.
    QMdiSubWindow* sub = nullptr;
    for (QWidget* w = parentWidget(); w && !sub; w = w->parentWidget()) {
        if (w->layout())
            w->layout()->activate();
        sub = qobject_cast<QMdiSubWindow*>(w);
    }
    if (!sub)
        return;
    const QSize smallest = sub->minimumSize().expandedTo(sub->minimumSizeHint());
    sub->setMinimumSize(smallest);
    sub->resize(sub->size().expandedTo(smallest));
}
