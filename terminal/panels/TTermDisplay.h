#pragma once
// The emulated display of a radio front: a framed glass with up to five text
// lines (one per display region, texts with escape sequences from the radio),
// the indicator strip in the top row and, for a second after the volume dial
// moves, a volume view in place of strip and text. The strip, the lines and the
// volume view are members; the display puts them into its scene to show them
// and takes them out to hide them.
#include "terminal/panels/TDispParse.h"
#include "terminal/panels/TIndPanel.h"
#include <QColor>
#include <QFont>
#include <QGraphicsItemGroup>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QList>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

class TTermDisplayText : public QGraphicsItemGroup
{
public:
    TTermDisplayText() = default;
    ~TTermDisplayText() override;

    void setRect(const QRectF& area, int index, int lines, int columns);
    void setText(const QString& text);
    void clear();

    quint16 row() const { return look.row; }
    quint16 column() const { return look.column; }
    quint32 attr() const { return look.attr; }
    quint16 align() const { return look.align; }
    const QStringList& texts() const { return look.texts; }
    const QVector<quint16>& icons() const { return look.icons; }
    const QFont& textFont() const { return font; }
    const QList<QGraphicsItem*>& drawn() const { return drawnItems; }

private:
    void draw();
    void add(QGraphicsItem* item);
    QGraphicsRectItem* addRect(const QRectF& r, const QColor& fill, const QPen& pen);
    void imageGlyph(const char* path, qreal& x, qreal& w, qreal y, qreal lh);
    void arrowGlyph(qreal& x, qreal& w, qreal y, qreal lh);
    void glyphMargin(qreal& x, qreal& w, qreal y, qreal lh);
    void screenGlyph(bool alert);
    static QColor named(TDispParse::Colour c);

    QRectF area;
    quint8 lines = 0;
    quint8 columns = 0;
    QList<QGraphicsItem*> drawnItems;
    TDispParse look;          // row, column, runs, icons, attributes, alignment
    QFont font;
    QColor defBg{230, 230, 230};
    QColor fg{Qt::black};
    QColor bg{230, 230, 230};
};

class TTermDisplayVolume : public QGraphicsItemGroup
{
public:
    TTermDisplayVolume() = default;
    ~TTermDisplayVolume() override;

    void setRect(const QRectF& area, const QString& title, const QColor& bodyColour);
    void setValue(int value) { bar.setValue(value); }

    const QProgressBar& progress() const { return bar; }
    const QGraphicsProxyWidget& barProxy() const { return proxy; }
    const QGraphicsRectItem& bodyItem() const { return body; }
    const QGraphicsSimpleTextItem& titleItem() const { return titleText; }

private:
    QProgressBar bar;
    QGraphicsRectItem back;
    QGraphicsRectItem box;
    QGraphicsRectItem band;
    QGraphicsRectItem body;
    QGraphicsSimpleTextItem titleText;
    QGraphicsProxyWidget proxy;
    bool built = false;
};

class TTermDisplay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 6;
    static constexpr int VolumeMs = 1000;

    TTermDisplay();
    ~TTermDisplay() override;

    void setSize(qreal w, qreal h);
    void setGrid(quint16 lines, quint16 columns, const QColor& background);
    void setOn(bool on);
    void setVolume(int level);
    void setText(quint8 region, const QString& text);

    void setRssi(quint8 state);
    void setDirect(quint8 state);
    void setPwr(quint8 state);
    void setScan(quint8 state);
    void setBluetooth(quint8 state);
    void setMonitor(quint8 state);
    void setList(quint8 state);
    void setEmergency(quint8 state);
    void setLock(quint8 state);

    // What is shown, for the panels' tests.
    bool isOn() const { return on; }
    quint16 lineCount() const { return lines; }
    quint16 columnCount() const { return columns; }
    const QGraphicsScene& displayScene() const { return scene; }
    const QGraphicsRectItem& frameItem() const { return frame; }
    const TIndPanel& stripItem() const { return strip; }
    const TTermDisplayText& line(int i) const { return text[i]; }
    const TTermDisplayVolume& volumeItem() const { return volume; }
    const QList<QGraphicsItem*>& shownItems() const { return shown; }
    bool isShown(const QGraphicsItem* item) const { return shown.contains(const_cast<QGraphicsItem*>(item)); }
    const QTimer& volumeTimer() const { return volTimer; }

public slots:
    void ClrVolume();

private:
    void showItem(QGraphicsItem* item);
    void hideItem(QGraphicsItem* item);
    void indicator(void (TIndPanel::*op)(quint8), quint8 state);

    QGraphicsView view;
    QGraphicsScene scene;
    bool on = false;
    double zBase = 0.0;
    QGraphicsRectItem frame;
    QColor offColour{Qt::darkGray};
    QColor onColour{240, 240, 240};
    quint16 lines = 0;
    quint16 columns = 0;
    TIndPanel strip;
    TTermDisplayText text[MaxLines];
    TTermDisplayVolume volume;
    QTimer volTimer;
    QList<QGraphicsItem*> shown;
};
