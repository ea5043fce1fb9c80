/*
 * Lays out the strip of status indicators and draws the ones that are not images. setRect() must
 * run first: it sizes the indicators for a square cell and records their widths, which addInd()
 * and delInd() use to place them and close gaps. The set methods turn a state number into one of
 * those two calls. order lists the shown indicators from left to right and the width of back is
 * the sum of theirs, so both have to change together.
 */
#include "terminal/panels/TIndPanel.h"
#include "widgets/Images.h"
#include <QBrush>
#include <QFont>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <cmath>

namespace {
constexpr qreal Hidden = -1000;
}

// ---- items -----------------------------------------------------------------

void TIndIcon::setIcon(const QRectF& cell, const QString& path)
{
    setZValue(Hidden);
    setY(cell.y());
    kvInitImages();
    const QPixmap pix(path);
    setPixmap(pix);
    setTransformationMode(Qt::SmoothTransformation);
    // The smaller ratio keeps the proportions and fits both sides: a 64 by 32 image in a 20 by 20
    // cell is scaled by 0.3125. An image that failed to load has no size and must not reach the
    // division.
    if (pix.width() > 0 && pix.height() > 0)
        setScale(qMin(cell.width() / pix.width(), cell.height() / pix.height()));
}

TIndRssi::TIndRssi()
{
    for (auto& b : bars) {
        b = new QGraphicsPolygonItem;
        b->setPen(Qt::NoPen);
        addToGroup(b);
    }
}

TIndRssi::~TIndRssi() = default; // the bars are children of the group

void TIndRssi::setRect(const QRectF& cell, const QColor& colour)
{
    const qreal w = cell.width();
    const qreal h = cell.height();
    base = 0.1 * 0.8 * h;
    // Four bars, each two units wide and starting three units apart, span 3 * 3 + 2 = 11 units,
    // which fill 0.8 of the cell's width.
    barWidth = 0.8 * w / 11;
    angle = std::atan((0.9 * 0.8 * h) / (0.8 * w));
    for (int k = 0; k < 4; ++k) {
        QGraphicsPolygonItem* b = bars[k];
        b->setPolygon(QPolygonF({{0, 0}, {0, -base}, {2 * barWidth, -base}, {2 * barWidth, 0}}));
        b->setBrush(QBrush(colour, Qt::SolidPattern));
        b->setPos(3 * barWidth * k, cell.y() + 0.9 * h);
    }
    setZValue(Hidden);
}

void TIndRssi::setLevel(quint8 level)
{
    const qreal t = std::tan(angle);
    for (int k = 0; k < 4; ++k) {
        const qreal xk = 3 * barWidth * k;
        qreal top0 = -base;
        qreal top1 = -base;
        // Bar k rises from level k + 3 on: level 3 raises the first bar, 6 and above all four,
        // while 1 and 2 leave them all at base height. The raised tops follow one slope, so
        // together they form a wedge.
        if (k + 2 < level) {
            top0 = -base - t * xk;
            top1 = -base - t * (xk + 2 * barWidth);
        }
        bars[k]->setPolygon(QPolygonF({{0, 0}, {0, top0}, {2 * barWidth, top1}, {2 * barWidth, 0}}));
    }
}

void TIndPwr::setRect(const QRectF& c, const QColor& colour)
{
    QFont f(QStringLiteral("Arial"));
    // QFont does not accept a point size of zero or less, so a very low cell still gets 1.
    f.setPointSize(qMax(1, int(0.55 * c.height())));
    f.setWeight(75);
    setFont(f);
    setBrush(QBrush(colour, Qt::SolidPattern));
    setText(QString());
    setZValue(Hidden);
    cell = c;
}

void TIndPwr::setMode(int mode)
{
    switch (mode) {
    case 0: setText(QString()); break;
    case 1: setText(QStringLiteral("L")); break;
    case 2: setText(QStringLiteral("H")); break;
    default: return;
    }
    // Measured after the text is set, because the bounds depend on the letter. An unknown mode has
    // already returned, so the old letter and position stay.
    const QRectF b = boundingRect();
    setPos(cell.center().x() - b.width() / 2, cell.center().y() - b.height() / 2);
}

void TIndBluetooth::setRect(const QRectF& cell, const QColor& colour)
{
    const qreal w = cell.width();
    const qreal h = cell.height();
    setPos(cell.x() + 0.15 * w, cell.y() + 0.2 * h);
    const qreal a = 0.7 * w;
    const qreal b = 0.6 * h;
    // The sign is one open stroke through six points; without a brush the areas it encloses stay
    // unfilled.
    QPainterPath path(QPointF(0, 0.3 * b));
    path.lineTo(a, 0.75 * b);
    path.lineTo(0.5 * a, b);
    path.lineTo(0.5 * a, 0);
    path.lineTo(a, 0.25 * b);
    path.lineTo(0, 0.7 * b);
    setPath(path);
    setPen(QPen(QBrush(colour), 0.15 * b));
    setBrush(Qt::NoBrush);
    setZValue(Hidden);
}

// ---- strip -----------------------------------------------------------------

TIndPanel::TIndPanel() = default;

TIndPanel::~TIndPanel()
{
    // This takes out only the five indicators reset() covers. The background and the other four
    // may still be children; childItems() returns its own list, so removing them inside the loop
    // is allowed.
    reset();
    // Whatever is still in the group is a member: take it out before the
    // group's destructor would delete its children.
    for (QGraphicsItem* item : childItems())
        removeFromGroup(item);
}

// The background with no indicator on it is no more than its outline, a dark stroke
// down the left of the row: it is drawn only while it has a width.
void TIndPanel::setBack(const QRectF& r)
{
    back.setRect(r);
    back.setVisible(r.width() > 0);
}

void TIndPanel::setRect(const QRectF& rect, const QColor& background)
{
    // The width restarts at zero while order is left as it is, so call this only with no indicator
    // shown.
    setBack(QRectF(rect.x(), rect.y(), 0, rect.height()));
    back.setZValue(Hidden);
    back.setBrush(QBrush(background, Qt::SolidPattern));
    back.setPen(QPen(QBrush(Qt::black), 0.4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (back.group() != this)
        addToGroup(&back);

    const qreal h = rect.height();
    const QRectF cell(rect.x(), rect.y(), h, h);
    auto icon = [&](TIndIcon& item, const char* path) {
        item.setIcon(cell, QString::fromLatin1(path));
        widths.insert(&item, h);
    };
    icon(scan, ":/images/indScan.png");
    pwr.setRect(cell, Qt::black);
    widths.insert(&pwr, h);
    icon(monitor, ":/images/indMonitor.png");
    icon(direct, ":/images/indDirect.png");
    rssi.setRect(cell, QColor(0, 174, 0));
    widths.insert(&rssi, h);
    bluetooth.setRect(cell, QColor(0, 184, 255));
    widths.insert(&bluetooth, h);
    icon(emergency, ":/images/indEmergency.png");
    icon(list, ":/images/indList.png");
    icon(lock, ":/images/indLock.png");
}

qreal TIndPanel::grow(qreal dx)
{
    QRectF r = back.rect();
    // The old right edge is where the new indicator starts: a strip at 0 that is 40 wide, grown by
    // 20, returns 40 and becomes 60 wide.
    const qreal x0 = r.left() + r.width();
    r.setWidth(r.width() + dx);
    setBack(r);
    return x0;
}

void TIndPanel::closeGap(int from, qreal dx)
{
    // delInd() has already taken the item out of order, so from is the first one right of the gap.
    // With three 20-wide cells, removing the second moves the third from 40 to 20 and shrinks the
    // strip from 60 to 40.
    for (int i = from; i < order.size(); ++i)
        order[i]->setX(order[i]->x() - dx);
    QRectF r = back.rect();
    r.setWidth(qMax<qreal>(0, r.width() - dx));
    setBack(r);
}

void TIndPanel::addInd(QGraphicsItem* item)
{
    // Repeating a state must not append the indicator again or widen the strip twice.
    if (order.contains(item))
        return;
    const qreal dx = widths.value(item, 0);
    const qreal x0 = grow(dx);
    if (item == &rssi || item == &bluetooth || item == &pwr) {
        // A group's own rectangle is fixed when its children join; the bars change later.
        const QRectF b = item->boundingRect() | item->childrenBoundingRect();
        item->setX(x0 + dx / 2 - b.width() / 2);
    }
    else
        item->setX(x0);
    // Lifts the item from Hidden, the level where the background stays, so it is drawn above it.
    item->setZValue(zValue() + 1);
    addToGroup(item);
    order.append(item);
}

void TIndPanel::delInd(QGraphicsItem* item)
{
    const int i = order.indexOf(item);
    if (i < 0)
        return;
    order.removeAt(i);
    item->setZValue(Hidden);
    removeFromGroup(item);
    // removeFromGroup() hands the item to the group's parent and so leaves it in the scene; it has
    // to be taken out separately. removeItem() does not delete it, which a member requires.
    if (item->scene())
        item->scene()->removeItem(item);
    closeGap(i, widths.value(item, 0));
}

void TIndPanel::reset()
{
    // Monitor, list, emergency and lock are not touched here and keep their state.
    delInd(&scan);
    delInd(&direct);
    delInd(&rssi);
    pwr.setMode(0);
    delInd(&pwr);
    delInd(&bluetooth);
}

void TIndPanel::setRssi(quint8 state)
{
    if (state == 0) {
        delInd(&rssi);
    } else {
        // The level is set even when the bars are already shown, in which case addInd() returns at
        // once and only their shape changes.
        rssi.setLevel(state);
        addInd(&rssi);
    }
}

void TIndPanel::setDirect(quint8 state)
{
    if (state == 0)
        delInd(&direct);
    else if (state == 1)
        addInd(&direct);
}

void TIndPanel::setPwr(quint8 state)
{
    // The letter comes first because addInd() centres a newly shown item by its bounds, and empty
    // text has no width.
    pwr.setMode(state);
    if (state == 0)
        delInd(&pwr);
    else if (state <= 2)
        addInd(&pwr);
}

void TIndPanel::setScan(quint8 state)
{
    if (state == 0)
        delInd(&scan);
    else if (state <= 2)
        addInd(&scan);
}

void TIndPanel::setBluetooth(quint8 state)
{
    if (state == 0)
        delInd(&bluetooth);
    else if (state <= 2)
        addInd(&bluetooth);
}

void TIndPanel::setMonitor(quint8 state)
{
    // Only 0 and 1 act; any other state leaves the indicator as it was. The three setters below
    // follow the same rule.
    if (state == 0)
        delInd(&monitor);
    else if (state == 1)
        addInd(&monitor);
}

void TIndPanel::setList(quint8 state)
{
    if (state == 0)
        delInd(&list);
    else if (state == 1)
        addInd(&list);
}

void TIndPanel::setEmergency(quint8 state)
{
    if (state == 0)
        delInd(&emergency);
    else if (state == 1)
        addInd(&emergency);
}

void TIndPanel::setLock(quint8 state)
{
    if (state == 0)
        delInd(&lock);
    else if (state == 1)
        addInd(&lock);
}
