#pragma once
// The oscilloscope: plots the audio samples of one monitor ring as a sweeping
// trace, one line segment per sample position overwritten in place on every
// sweep, with a running RMS read-out. Samples are signed 8-, 16- or 32-bit
// (format 0, 1, 2); full scale is drawn from y = 0 (top) to y = 2 (bottom).
#include "monitor/WOscilloscopeSweep.h"
#include "terminal/engine/TRms.h"
#include <QGraphicsView>
#include <QList>
#include <QMdiSubWindow>

class QButtonGroup;
class QDial;
class QGraphicsLineItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QLabel;
class QPushButton;
class QSpinBox;
class TFifo;

// A graphics view that reports its resizing (fit) and zooms in steps of 1.1.
class WGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit WGraphicsView(QWidget* parent = nullptr) : QGraphicsView(parent) {}

signals:
    void scaled(qreal factor);
    void fit();

public slots:
    void zoomIn();
    void zoomOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class WOscilloscope : public QMdiSubWindow
{
    Q_OBJECT
public:
    static constexpr int RecordBytes = 4100;

    static constexpr int PollMs = 40; // how often the ring is looked at besides its signal
    WOscilloscope(QWidget* mainWindow, TFifo* source, int format, bool ready);
    ~WOscilloscope() override;

    // What the tests read.
    const QList<QGraphicsLineItem*>& trace() const { return segments; }
    const QList<QGraphicsSimpleTextItem*>& yLabels() const { return yTexts; }
    const QList<QGraphicsSimpleTextItem*>& xLabels() const { return xTexts; }
    QGraphicsSimpleTextItem* rmsItem() const { return rms; }
    quint16 sweepPosition() const { return sweep.position(); }
    WGraphicsView* plot() const { return view; }

    QSpinBox* length = nullptr;
    QDial* dialX = nullptr;
    QDial* dialY = nullptr;
    QButtonGroup* groupX = nullptr;
    QButtonGroup* groupY = nullptr;
    QLabel* factorX = nullptr;
    QLabel* factorY = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    void reqClose(QString title, bool saved);
    void setRun(bool on);

public slots:
    void setData();
    void setRdy(bool ready);
    void chgLen(int v);
    void setScaleX(int v);
    void setScaleY(int v);
    void chgScaleX(int id);
    void chgScaleY(int id);
    void chgRun(bool on);
    void setRst();
    void setExit();
    void setFit();
    void setMove(int);
    void calcRms(qreal r);

private:
    void setGrid();
    void setRmsPos();
    QRectF visible() const;

    TFifo* source;
    int format;
    TRms meter;
    QGraphicsScene* scene = nullptr;
    WGraphicsView* view = nullptr;
    QList<QGraphicsLineItem*> hLines, vLines, segments;
    QList<QGraphicsSimpleTextItem*> xTexts, yTexts;
    QGraphicsSimpleTextItem* rms = nullptr;
    double kx = 1.0, ky = 1.0;
    ScopeSweep sweep; // the index of the next trace segment
    alignas(4) quint8 buffer[RecordBytes];
};
