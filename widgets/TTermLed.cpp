/*
 * Draws lamps as ellipses in a graphics scene. TTermLed is driven by SetState(), which stores the
 * pattern and starts or stops the timer; each timeout runs Tmr(), which paints the next step from
 * the stored fields. The colour shown is not stored separately but read back from the lamp's
 * brush. TGraphicsLed has no timer: a lamp counts as on when its brush differs from the off brush.
 */
#include "widgets/TTermLed.h"
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QVBoxLayout>

// ---- TTermLed --------------------------------------------------------------

TTermLed::TTermLed()
{
    auto* box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->setAlignment(Qt::AlignCenter);
    box->setContentsMargins(0, 0, 0, 0);
    view = new QGraphicsView;
    box->addWidget(view);

    timer.stop();
    connect(&timer, &QTimer::timeout, this, &TTermLed::Tmr);

    scene = new QGraphicsScene(this);
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    lamp = new QGraphicsEllipseItem;
    lamp->setPen(QPen(QBrush(Qt::black), 0.4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    lamp->setBrush(offColour);
    scene->addItem(lamp);

    view->setFrameShape(QFrame::NoFrame);
    view->setSceneRect(0, 0, scene->width(), scene->height());
    view->setScene(scene);
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    view->setBackgroundBrush(QColor(230, 230, 230));
    const QSize hint = view->sizeHint();
    setSize(hint.width(), hint.height());
}

TTermLed::~TTermLed()
{
    timer.stop();
    // View and scene are both children, deleted later by the base class; parting them here makes
    // the order of their deletion unimportant.
    view->setScene(nullptr);
}

void TTermLed::setSize(qreal width, qreal height)
{
    setFixedSize(qRound(width), qRound(height));
    // View and scene get the widget's rectangle, so a scene unit is a pixel. At 40 x 40 the lamp
    // takes 36 x 36 from (2, 2).
    view->setSceneRect(0, 0, width, height);
    scene->setSceneRect(0, 0, width, height);
    lamp->setRect(0.05 * width, 0.05 * height, 0.9 * width, 0.9 * height);
}

void TTermLed::setColors(const QColor& on, const QColor& off, const QColor& background)
{
    onColour = on;
    offColour = off;
    view->setBackgroundBrush(QBrush(background, Qt::SolidPattern));
    paint(offColour);
}

QColor TTermLed::colour() const { return lamp->brush().color(); }

void TTermLed::paint(const QColor& c) { lamp->setBrush(QBrush(c, Qt::SolidPattern)); }

void TTermLed::startOrStop()
{
    // A QTimer started with 0 fires on every pass of the event loop, so 0 means no steps here. A
    // time of 4 makes steps of 100 ms.
    if (time != 0)
        timer.start(int(time) * TickMs);
    else
        timer.stop();
}

void TTermLed::SetState(uchar st, uchar n, ushort b, uint t, uchar r)
{
    state = st;
    num = n;
    bits = b;
    // Only the low 16 bits count, which keeps the interval in milliseconds well within int.
    time = quint16(t);
    rep = r;
    step = 0;
    switch (state) {
    case 0:
        paint(offColour);
        time = 0;
        timer.stop();
        break;
    case 1:
        // Lit at once; bit 0 of the pattern is painted at the first timeout. With a time of 0 the
        // lamp simply stays lit.
        paint(onColour);
        startOrStop();
        break;
    case 3:
    case 8:
        num = 8;
        bits = state == 3 ? 0x0F : 0xAA;
        rep = 0;
        if (time == 0)
            time = BlinkTime;
        timer.start(int(time) * TickMs);
        break;
    default:
        startOrStop();
        break;
    }
}

void TTermLed::Tmr()
{
    switch (state) {
    // Reached when state 1 has used up its repeats.
    case 0:
        timer.stop();
        paint(offColour);
        break;
    case 1:
        // Bits go out lowest first: num 4 and bits 0x5 paint on, off, on, off and start over.
        // Steps from 16 on are dark, since `bits` holds no more.
        paint(step < 16 && (bits >> step) & 1 ? onColour : offColour);
        if (++step >= num)
            step = 0;
        // `rep` counts timeouts, not passes through the pattern; 0 goes on without end. The last
        // step still shows for its full time, and the next timeout darkens the lamp and stops the
        // timer.
        if (rep != 0 && --rep == 0)
            state = 0;
        break;
    case 3:
    case 8:
        // Flips whatever is shown, so the first change depends on the colour SetState() found.
        paint(colour() == onColour ? offColour : onColour);
        break;
    default:
        break;
    }
}

// ---- TGraphicsLed ----------------------------------------------------------

TGraphicsLed::TGraphicsLed(QWidget* parent, qreal width, qreal height, quint8 n, bool numbered)
    : QGraphicsView(parent), count(n)
{
    ownScene = new QGraphicsScene(this);
    ownScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    pen = QPen(QBrush(Qt::darkGray), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    font = QFont(QStringLiteral("Helvetica"), 8, QFont::Normal, false);

    setFixedSize(int(width), int(height));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setScene(ownScene);
    const QRectF r(0, 0, this->width(), this->height());
    setSceneRect(r);
    ownScene->setSceneRect(r);

    offBrush = parent ? parent->palette().window() : palette().window();
    ownScene->setBackgroundBrush(offBrush);

    if (count == 0)
        return;
    const qreal c = r.width() / count;
    // A lamp takes 80% of its cell or the full height, whichever is less: 10 lamps in 200 x 12 get
    // cells of 20 and a diameter of 12, the first at x = 4.
    const qreal d = qMin(0.8 * c, r.height());
    for (int i = 1; i <= count; ++i) {
        auto* e = new QGraphicsEllipseItem(0, 0, d, d);
        e->setPen(pen);
        e->setBrush(offBrush);
        ownScene->addItem(e);
        e->setPos(c * (i - 0.5) - d / 2, r.height() / 2 - d / 2);
        lamps.append(e);
        if (numbered)
            addText(quint8(i - 1), QString::number(i));
    }
}

TGraphicsLed::~TGraphicsLed() { setScene(nullptr); }

bool TGraphicsLed::isOn(quint8 index) const
{
    return index < count && lamps[index]->brush() != offBrush;
}

void TGraphicsLed::setLed(quint8 index, bool on)
{
    if (index >= count)
        return;
    lamps[index]->setBrush(on ? QBrush(Qt::green, Qt::SolidPattern) : offBrush);
}

void TGraphicsLed::setText(quint8 index, const QString& text)
{
    if (index >= count)
        return;
    addText(index, text);
}

void TGraphicsLed::addText(quint8 index, const QString& text)
{
    QGraphicsEllipseItem* lampItem = lamps[index];
    auto* t = new QGraphicsSimpleTextItem(text);
    // The font goes in before the text is measured, or the text would be centred by the wrong
    // width.
    t->setFont(font);
    ownScene->addItem(t);
    const QRectF led = lampItem->sceneBoundingRect();
    const QRectF b = t->boundingRect();
    t->setPos(led.center().x() - b.width() / 2, led.top());
    texts.append(t);
}
