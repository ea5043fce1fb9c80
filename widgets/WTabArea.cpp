#include "widgets/WTabArea.h"
#include <QEvent>
#include <QLayout>
#include <QMdiSubWindow>

WTabArea::WTabArea(QWidget* parent, QSize least_) : QTabWidget(parent), least(least_)
{
    setFixedSize(least);
    // No scroll arrows: the area grows to hold its whole tab bar. With the arrows on, the
    // toolkit's size hint counts at most 200 pixels of the bar, so fit() would never ask
    // for the room the tabs need and those past the edge would stay behind the arrows.
    setUsesScrollButtons(false);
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
    // A page not shown does not lay itself out again when a value written to it asks for
    // more room (a longer counter): its size hint keeps the old width until something
    // lays it out. Its layouts are brought up to date here, the innermost first, so the
    // area grows to every page's need at once, not as the pages come to the front.
    for (int i = 0; i < count(); ++i) {
        QList<QWidget*> inner = widget(i)->findChildren<QWidget*>();
        inner.prepend(widget(i));
        for (auto w = inner.crbegin(); w != inner.crend(); ++w)
            if ((*w)->layout())
                (*w)->layout()->activate();
    }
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
