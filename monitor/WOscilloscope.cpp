/*
 * Draws the samples of one audio ring as a sweeping trace and keeps a grid, axis labels and an RMS
 * text fitted to the visible part of the scene. The ring's signal and a timer both lead to
 * setData, which empties the ring and, while running, feeds every sample to the meter and to the
 * trace. The scene is as wide as the sweep length and 2 units high; dials and range buttons only
 * change the view's scaling, after which setGrid lays the grid out anew. The source is used until
 * the destructor, so it must outlive the window.
 */
#include "monitor/WOscilloscope.h"
#include "config/TFifo.h"
#include <QButtonGroup>
#include <QDial>
#include <QTimer>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

void WGraphicsView::zoomIn()
{
    scale(1.1, 1.1);
    emit scaled(1.1);
}

// The exact inverse of zoomIn, so one step each way restores the scale apart from rounding.
void WGraphicsView::zoomOut()
{
    const qreal f = 1 / 1.1;
    scale(f, f);
    emit scaled(f);
}

void WGraphicsView::resizeEvent(QResizeEvent*) { emit fit(); }

namespace {
constexpr int StartLength = 320;
} // namespace

WOscilloscope::WOscilloscope(QWidget*, TFifo* source, int format, bool ready)
    : QMdiSubWindow(nullptr), source(source), format(format), meter(800, 5)
{
    // Closing the window also deletes it, so a pointer kept elsewhere is not valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(415, 385);
    resize(415, 385);
    setWindowIcon(QIcon(QStringLiteral(":/images/channel.png")));

    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setSpacing(5);
    row->setContentsMargins(0, 0, 0, 0);
    scene = new QGraphicsScene(this);
    // The trace items move with every sample; without an index the scene has no search tree to
    // update on each move.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    view = new WGraphicsView(body);
    view->setScene(scene);
    view->setDragMode(QGraphicsView::RubberBandDrag);
    view->setBackgroundBrush(QColor(152, 240, 168));
    row->addWidget(view);
    auto* side = new QVBoxLayout;
    row->addLayout(side);
    auto* grid = new QGridLayout;
    side->addLayout(grid);
    side->addStretch();

    auto* countLabel = new QLabel(QStringLiteral("Кол-во отсчетов:"), body);
    grid->addWidget(countLabel, 0, 0, 1, 2, Qt::AlignCenter);
    length = new QSpinBox(body);
    length->setFixedSize(75, 20);
    grid->addWidget(length, 1, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Масштаб" " Y=1x"), body), 2, 0, Qt::AlignRight);
    factorY = new QLabel(QStringLiteral("1"), body);
    grid->addWidget(factorY, 2, 1);
    dialY = new QDial(body);
    dialY->setFixedSize(60, 60);
    grid->addWidget(dialY, 3, 0, 3, 1);
    groupY = new QButtonGroup(this);
    // The button ids are the multipliers themselves: chgScaleY stores the clicked id as ky, and
    // chgScaleX does the same with kx.
    const int idsY[] = {1, 10, 100};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QStringLiteral("x%1").arg(idsY[i]), body);
        groupY->addButton(b, idsY[i]);
        grid->addWidget(b, 3 + i, 1);
    }
    groupY->button(1)->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Масштаб" " Х=1x"), body), 6, 0, Qt::AlignRight);
    factorX = new QLabel(QStringLiteral("1"), body);
    grid->addWidget(factorX, 6, 1);
    dialX = new QDial(body);
    dialX->setFixedSize(60, 60);
    grid->addWidget(dialX, 7, 0, 2, 1);
    groupX = new QButtonGroup(this);
    const int idsX[] = {1, 10};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(QStringLiteral("x%1").arg(idsX[i]), body);
        groupX->addButton(b, idsX[i]);
        grid->addWidget(b, 7 + i, 1);
    }
    groupX->button(1)->setChecked(true);
    btnStart = new QPushButton(QStringLiteral("Старт"), body);
    btnReset = new QPushButton(QStringLiteral("Сброс"), body);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), body);
    grid->addWidget(btnStart, 15, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(btnReset, 17, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(btnClose, 19, 0, 1, 2, Qt::AlignCenter);
    for (QPushButton* b : {btnStart, btnReset, btnClose})
        b->setFixedSize(75, 23);
    grid->setColumnMinimumWidth(0, 60);
    for (int r : {9, 10, 11, 12, 13, 14, 16, 18})
        grid->setRowMinimumHeight(r, 7);
    for (int r : {0, 1, 2, 6, 15, 17, 19})
        grid->setRowMinimumHeight(r, 20);
    setWidget(body);

    length->setRange(10, 32767);
    length->setSingleStep(1);
    length->setValue(StartLength);
    scene->setSceneRect(0, 0, StartLength, 2);
    // For 320 samples the view's own rectangle is 316.8 by 1.98. Scaling is still computed from
    // the scene's rectangle, not from this one.
    view->setSceneRect(0, 0, 0.99 * StartLength, 0.99 * 2);
    for (QDial* d : {dialX, dialY}) {
        d->setRange(1, 100);
        d->setSingleStep(1);
        d->setPageStep(10);
        d->setNotchesVisible(true);
        d->setNotchTarget(1.5);
    }
    btnStart->setCheckable(true);
    // Connected only after the initial values are set: the changes above would otherwise call
    // slots that end in setGrid, which indexes grid lines and labels that do not exist yet.
    connect(length, QOverload<int>::of(&QSpinBox::valueChanged), this, &WOscilloscope::chgLen);
    connect(dialX, &QDial::valueChanged, this, &WOscilloscope::setScaleX);
    connect(dialY, &QDial::valueChanged, this, &WOscilloscope::setScaleY);
    connect(groupX, &QButtonGroup::idClicked, this, &WOscilloscope::chgScaleX);
    connect(groupY, &QButtonGroup::idClicked, this, &WOscilloscope::chgScaleY);
    connect(btnStart, &QPushButton::clicked, this, &WOscilloscope::chgRun);
    connect(btnReset, &QPushButton::clicked, this, &WOscilloscope::setRst);
    connect(btnClose, &QPushButton::clicked, this, &WOscilloscope::setExit);
    connect(view, &WGraphicsView::fit, this, &WOscilloscope::setFit);
    connect(view->horizontalScrollBar(), &QScrollBar::sliderMoved, this, &WOscilloscope::setMove);
    connect(view->verticalScrollBar(), &QScrollBar::sliderMoved, this, &WOscilloscope::setMove);

    // The grid for the first length.
    const QPen gridPen(Qt::darkGray, 0);
    const double L = StartLength;
    for (int i = 0; i <= 10; ++i) {
        auto* h = scene->addLine(0, 0.2 * i, L, 0.2 * i, gridPen);
        auto* v = scene->addLine(i * L / 10, 0, i * L / 10, 2, gridPen);
        h->setZValue(-1000);
        v->setZValue(-1000);
        hLines << h;
        vLines << v;
    }
    // Labels ignore the view's transformation so that the text keeps its size while the axes are
    // scaled unevenly. The z values put them above the grid at -1000 and below the trace at 0.
    auto label = [this](const QString& text, double x, double y) {
        auto* t = scene->addSimpleText(text);
        t->setBrush(Qt::black);
        t->setZValue(-999);
        t->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        t->setPos(x, y);
        return t;
    };
    for (int i = 0; i <= 10; ++i)
        yTexts << label(QString::number(1 - 0.2 * i, 'f', 1), 0, 0.2 * i);
    // Starts at 1, so there are ten x labels against eleven lines, and setGrid has to address them
    // with i - 1.
    for (int i = 1; i <= 10; ++i)
        xTexts << label(QString::number(i * L / 10, 'g', 6), i * L / 10, 1);

    rms = new QGraphicsSimpleTextItem(QStringLiteral("RMS=------ mB"));
    QFont bold = rms->font();
    bold.setWeight(75);
    rms->setFont(bold);
    rms->setBrush(Qt::magenta);
    rms->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    rms->setZValue(-998);
    setRmsPos();
    scene->addItem(rms);
    meter.Setup(320, 10);
    connect(&meter, &TRms::Calc, this, &WOscilloscope::calcRms);

    setRdy(ready);
    connect(source, &TFifo::Data, this, &WOscilloscope::setData);
    // The loudspeakers' monitors are filled in the devices' threads without a signal (no
    // queued call per frame): the scope looks at its ring on a timer as well.
    auto* poll = new QTimer(this);
    poll->setInterval(PollMs);
    connect(poll, &QTimer::timeout, this, &WOscilloscope::setData);
    poll->start();
    // Connected after setRdy, so the stop that setRdy(false) emits during construction does not
    // reach the source.
    connect(this, &WOscilloscope::setRun, source, &TFifo::Run);
    setRst();
}

// The stop has to be emitted while the source is still connected. After that the incoming signals
// are cut, so no slot runs on a half-destroyed window.
WOscilloscope::~WOscilloscope()
{
    emit setRun(false);
    disconnect(source, nullptr, this, nullptr);
    disconnect(this, nullptr, nullptr, nullptr);
    disconnect(&meter, nullptr, this, nullptr);
}

QRectF WOscilloscope::visible() const { return view->mapToScene(view->viewport()->rect()).boundingRect(); }

// Takes records until the ring is empty, so it does not matter whether the signal or the timer
// calls first: the later call simply finds nothing.
void WOscilloscope::setData()
{
    const QPen pen(Qt::red, 0);
    quint16 n = 0;
    while (source->Take(buffer, &n, sizeof buffer)) {
        // While stopped, records are still taken and thrown away, so the next start does not plot
        // old audio.
        if (!btnStart->isChecked())
            continue;
        const int count = ScopeSweep::samples(format, n);
        const int L = length->value();
        for (int i = 0; i < count; ++i) {
            const double v = ScopeSweep::value(buffer, format, i);
            meter.Add(v);
            // Scene y grows downwards, so the sample is flipped about the zero level at y = 1: 1.0
            // lands at 0, -0.5 at 1.5.
            const double y = 1 - v;
            const int x = sweep.next(L);
            // Positions are taken in order from 0, so segment x - 1 is there.
            const QPointF start = x == 0 ? QPointF(0, y) : segments[x - 1]->line().p2();
            const QLineF seg(start, QPointF(x, y));
            // Later sweeps move the existing segment; new items are made only while the list is
            // still growing during the first sweep.
            if (x < segments.size()) {
                segments[x]->setLine(seg);
            } else {
                auto* item = new QGraphicsLineItem(seg);
                item->setPen(pen);
                item->setZValue(0);
                segments << item;
                scene->addItem(item);
            }
        }
    }
}

// Full scale is 1.0 and is shown as 1000, so 0.5 reads 500.00.
void WOscilloscope::calcRms(qreal r)
{
    rms->setText(QStringLiteral("RMS=") + QString::number(r * 1000, 'f', 2) + QStringLiteral(" mB"));
}

// Splits the visible rectangle, not the scene, into tenths: the lines keep their places on screen
// while the labels take the values now under them. It must follow every change of scale or scroll
// position.
void WOscilloscope::setGrid()
{
    const QRectF V = visible();
    // One more decimal for each tenfold zoom: factor 1 gives 2 decimals, factor 50 gives int(1.70
    // + 2) = 3. The dial starts at 1, so the logarithm is never taken of zero.
    const int d = int(std::log10(ky * dialY->value()) + 2);
    for (int i = 0; i <= 10; ++i) {
        const double yi = V.y() + i * V.height() / 10;
        const double xi = V.x() + i * V.width() / 10;
        hLines[i]->setLine(V.x(), yi, V.x() + V.width(), yi);
        vLines[i]->setLine(xi, V.y(), xi, V.y() + V.height());
        yTexts[i]->setText(QString::number(1 - yi, 'f', d));
        yTexts[i]->setPos(V.x(), yi);
        if (i >= 1) {
            xTexts[i - 1]->setText(QString::number(xi, 'f', 0));
            xTexts[i - 1]->setPos(xi, V.y() + V.height() / 2);
        }
    }
    setRmsPos();
}

// The text has a fixed pixel size, so its width is first converted to scene units at the current
// scale; its right edge then sits at 90 percent of the visible width.
void WOscilloscope::setRmsPos()
{
    const QRectF V = visible();
    const QRectF b = rms->boundingRect();
    const double ws = view->mapToScene(QRect(0, 0, int(b.width()), int(b.height()))).boundingRect().width();
    rms->setPos(V.x() + 0.9 * V.width() - ws, V.y() + 0.01 * V.height());
}

// A view without room (not laid out yet) keeps its scaling: a factor of 0
// would leave it without an inverse.
void WOscilloscope::setScaleX(int v)
{
    factorX->setText(QString::number(v * kx, 'g', 6));
    const QRectF V = visible(), S = scene->sceneRect();
    if (V.width() > 0)
        view->scale(V.width() / S.width() * v * kx, 1);
    setGrid();
}

void WOscilloscope::setScaleY(int v)
{
    factorY->setText(QString::number(v * ky, 'g', 6));
    const QRectF S = scene->sceneRect();
    // Half the scene height is the zero level, so the vertical zoom is made around silence.
    view->centerOn(S.width(), S.height() / 2);
    const QRectF V = visible();
    if (V.height() > 0)
        view->scale(1, V.height() / S.height() * v * ky);
    setGrid();
}

// kx has to be stored first, because setScaleX multiplies the dial value by it.
void WOscilloscope::chgScaleX(int id)
{
    kx = id;
    setScaleX(dialX->value());
}

void WOscilloscope::chgScaleY(int id)
{
    ky = id;
    setScaleY(dialY->value());
}

// Restores the zoom set by the dials after the viewport or the scene has changed size, on both
// axes at once. The factor texts stay, since the zoom itself is unchanged.
void WOscilloscope::setFit()
{
    const QRectF V = visible(), S = scene->sceneRect();
    if (V.width() > 0 && V.height() > 0)
        view->scale(dialX->value() * (V.width() / S.width()) * kx, dialY->value() * (V.height() / S.height()) * ky);
    setGrid();
}

void WOscilloscope::setMove(int) { setGrid(); }

// The rectangles come first because setFit measures against them. The trace is dropped since a
// shorter sweep would not overwrite its tail: going from 320 to 100 would leave old segments to
// the right.
void WOscilloscope::chgLen(int v)
{
    scene->setSceneRect(0, 0, v, 2);
    view->setSceneRect(0, 0, 0.99 * v, 0.99 * 2);
    setRst();
    setFit();
}

// Segments and sweep position must be reset together: setData reads segment x - 1, which would be
// missing if the sweep went on over an empty list.
void WOscilloscope::setRst()
{
    for (QGraphicsLineItem* s : segments) {
        // removeItem hands ownership back to the caller, so the item has to be deleted here.
        scene->removeItem(s);
        delete s;
    }
    segments.clear();
    sweep.reset();
    meter.Reset();
}

void WOscilloscope::chgRun(bool on)
{
    if (on) {
        btnStart->setText(QStringLiteral("Стоп"));
        emit setRun(true);
    } else {
        btnStart->setText(QStringLiteral("Старт"));
        // Needed when the stop comes from setRdy and not from a click. setChecked does not emit
        // clicked, so this slot is not entered again.
        btnStart->setChecked(false);
        emit setRun(false);
    }
}

// Becoming ready only enables the button and starts nothing; losing readiness also stops a running
// trace.
void WOscilloscope::setRdy(bool ready)
{
    btnStart->setEnabled(ready);
    if (!ready)
        chgRun(false);
}

// Only asks for closing, with the window title as the key; the window does not close itself here.
void WOscilloscope::setExit() { emit reqClose(windowTitle(), false); }
