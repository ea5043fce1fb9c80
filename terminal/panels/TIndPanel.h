#pragma once
// The strip of status indicators in the top row of the emulated display. An
// indicator switched on is appended at the right end; one switched off leaves a
// gap that the indicators to its right close. The light background grows and
// shrinks with the content. The nine indicators are members: switching one off
// only takes it out of the group.
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHash>
#include <QList>

class TIndIcon : public QGraphicsPixmapItem
{
public:
    ~TIndIcon() override = default;
    void setIcon(const QRectF& cell, const QString& path);
};

class TIndRssi : public QGraphicsItemGroup
{
public:
    TIndRssi();
    ~TIndRssi() override;
    void setRect(const QRectF& cell, const QColor& colour);
    void setLevel(quint8 level);
    const QGraphicsPolygonItem* barItem(int k) const { return bars[k]; }

private:
    QGraphicsPolygonItem* bars[4];
    qreal base = 0;
    qreal angle = 0;
    qreal barWidth = 0;
};

class TIndPwr : public QGraphicsSimpleTextItem
{
public:
    ~TIndPwr() override = default;
    void setRect(const QRectF& cell, const QColor& colour);
    void setMode(int mode);

private:
    QRectF cell;
};

class TIndBluetooth : public QGraphicsPathItem
{
public:
    ~TIndBluetooth() override = default;
    void setRect(const QRectF& cell, const QColor& colour);
};

class TIndPanel : public QGraphicsItemGroup
{
public:
    TIndPanel();
    ~TIndPanel() override;

    void setRect(const QRectF& rect, const QColor& background);
    void reset();

    void setRssi(quint8 state);
    void setDirect(quint8 state);
    void setPwr(quint8 state);
    void setScan(quint8 state);
    void setBluetooth(quint8 state);
    void setMonitor(quint8 state);
    void setList(quint8 state);
    void setEmergency(quint8 state);
    void setLock(quint8 state);

    // What the strip shows, for the display's tests.
    const QList<QGraphicsItem*>& shownOrder() const { return order; }
    const QGraphicsRectItem& background() const { return back; }
    const TIndRssi& rssiItem() const { return rssi; }
    const TIndPwr& pwrItem() const { return pwr; }
    const TIndBluetooth& bluetoothItem() const { return bluetooth; }
    const TIndIcon& directItem() const { return direct; }
    const TIndIcon& scanItem() const { return scan; }
    const TIndIcon& emergencyItem() const { return emergency; }
    const TIndIcon& monitorItem() const { return monitor; }
    const TIndIcon& listItem() const { return list; }
    const TIndIcon& lockItem() const { return lock; }

private:
    void addInd(QGraphicsItem* item);
    void delInd(QGraphicsItem* item);
    qreal grow(qreal dx);
    void closeGap(int from, qreal dx);
    void setBack(const QRectF& r);

    TIndRssi rssi;
    TIndBluetooth bluetooth;
    TIndPwr pwr;
    TIndIcon direct;
    TIndIcon scan;
    TIndIcon emergency;
    TIndIcon monitor;
    TIndIcon list;
    TIndIcon lock;
    QGraphicsRectItem back;
    QList<QGraphicsItem*> order;
    QHash<QGraphicsItem*, qreal> widths;
};
