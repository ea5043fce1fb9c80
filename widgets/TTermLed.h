#pragma once
// Round LEDs drawn on a graphics scene.
//   TTermLed      one LED of a radio front: off, on, a stepped bit pattern or
//                 blinking, as the radio's indicator items ask.
//   TGraphicsLed  a row of LEDs that are only on (green) or off, optionally
//                 numbered and labelled.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGraphicsView>
#include <QList>
#include <QPen>
#include <QTimer>
#include <QWidget>

class QGraphicsEllipseItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;

class TTermLed : public QWidget
{
    Q_OBJECT
public:
    static constexpr int TickMs = 25;   // unit of the step length
    static constexpr quint16 BlinkTime = 5;

    TTermLed();
    ~TTermLed() override;

    void setSize(qreal width, qreal height);
    void setColors(const QColor& on, const QColor& off, const QColor& background);

    // For the tests and the panels' own checks.
    QColor colour() const;          // the colour the lamp is painted in now
    bool isLit() const { return colour() == onColour; }
    const QTimer& stepTimer() const { return timer; }
    const QGraphicsEllipseItem* lampItem() const { return lamp; }
    quint8 currentState() const { return state; }

public slots:
    void SetState(uchar state, uchar num, ushort bits, uint time, uchar rep);

private slots:
    void Tmr();

private:
    void paint(const QColor& c);
    void startOrStop();

    QGraphicsView* view = nullptr;
    QGraphicsScene* scene = nullptr;
    QGraphicsEllipseItem* lamp = nullptr;
    QColor onColour{Qt::red};
    QColor offColour{160, 160, 164};
    quint8 state = 0;
    quint8 num = 0;
    quint16 bits = 0;
    quint16 time = 0;
    quint8 rep = 0;
    quint8 step = 0;
    QTimer timer;
};

class TGraphicsLed : public QGraphicsView
{
public:
    TGraphicsLed(QWidget* parent, qreal width, qreal height, quint8 count, bool numbered);
    ~TGraphicsLed() override;

    void setLed(quint8 index, bool on);
    void setText(quint8 index, const QString& text);

    quint8 ledCount() const { return count; }
    const QList<QGraphicsEllipseItem*>& ledItems() const { return lamps; }
    const QList<QGraphicsSimpleTextItem*>& textItems() const { return texts; }
    bool isOn(quint8 index) const;

private:
    void addText(quint8 index, const QString& text);

    quint8 count = 0;
    QList<QGraphicsEllipseItem*> lamps;
    QList<QGraphicsSimpleTextItem*> texts;
    QBrush offBrush;
    QGraphicsScene* ownScene = nullptr;
    QPen pen;
    QFont font;
};
