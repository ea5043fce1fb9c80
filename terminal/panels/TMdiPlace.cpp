#include "terminal/panels/TMdiPlace.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QVector>
#include <algorithm>

namespace {

// The room the window may take: the area's viewport, less a scroll bar that the window's
// overhang in the other direction will bring.
QRect roomFor(const QMdiArea* area, QSize size)
{
    QRect room = area->viewport()->rect();
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area->verticalScrollBar());
    bool narrowed = false, lowered = false;
    for (int pass = 0; pass < 2; ++pass) {
        if (!narrowed && size.height() > room.height() && !area->verticalScrollBar()->isVisible() &&
            area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            room.setWidth(room.width() - bar);
            narrowed = true;
        }
        if (!lowered && size.width() > room.width() && !area->horizontalScrollBar()->isVisible() &&
            area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            room.setHeight(room.height() - bar);
            lowered = true;
        }
    }
    return room;
}

// The places along one direction: the room's start, and against each other window's two
// sides; each kept within the room, or at the room's far end when the window is longer.
QVector<int> places(int start, int length, int span, const QVector<QPair<int, int>>& sides, bool farEnd)
{
    QVector<int> out;
    auto add = [&](int at) {
        if (span > length)
            at = farEnd ? start + length - span : start;
        else
            at = std::clamp(at, start, start + length - span);
        if (!out.contains(at))
            out << at;
    };
    add(start);
    for (const auto& s : sides) {
        add(s.second);       // after it
        add(s.first - span); // before it
    }
    std::sort(out.begin(), out.end());
    return out;
}

qint64 covered(const QRect& r, const QVector<QRect>& others)
{
    qint64 sum = 0;
    for (const QRect& o : others) {
        const QRect i = r.intersected(o);
        if (!i.isEmpty())
            sum += qint64(i.width()) * i.height();
    }
    return sum;
}

} // namespace

void placeInSight(QMdiSubWindow* window)
{
    QMdiArea* area = window ? window->mdiArea() : nullptr;
    if (!area || !area->isVisible() || window->isMaximized() || window->isMinimized())
        return;
    const QSize size = window->size();
    const QRect room = roomFor(area, size);
    if (room.isEmpty())
        return;
    QVector<QRect> others;
    QVector<QPair<int, int>> columns, rows;
    for (QMdiSubWindow* o : area->subWindowList()) {
        if (o == window || !o->isVisible() || o->isMinimized())
            continue;
        const QRect g = o->geometry();
        others << g;
        columns << qMakePair(g.left(), g.left() + g.width());
        rows << qMakePair(g.top(), g.top() + g.height());
    }
    const QVector<int> xs = places(room.left(), room.width(), size.width(), columns, true);
    const QVector<int> ys = places(room.top(), room.height(), size.height(), rows, false);
    // Where the area put it already stays, when that is wholly in sight and no other place
    // covers less; else the first place, by rows from the top, that covers least.
    QPoint best = window->pos();
    qint64 least = room.contains(window->geometry()) ? covered(window->geometry(), others) : -1;
    for (int y : ys)
        for (int x : xs) {
            const QRect r(QPoint(x, y), size);
            const qint64 c = covered(r, others);
            if (least < 0 || c < least) {
                least = c;
                best = r.topLeft();
            }
        }
    if (best != window->pos())
        window->move(best);
}
