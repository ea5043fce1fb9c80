/*
 * Draws an emulated radio display in a QGraphicsScene and swaps its strip and text lines for a
 * short volume view. The display is sized first, then given a grid from which its parts take their
 * geometry, then turned on; while it is off, texts, indicators and volume are ignored. A text is
 * parsed into a look and drawn as child items of its line, which are deleted before the next text.
 * Strip, lines and volume view are members, so showItem and hideItem only lend them to the scene
 * and keep a list of what it holds.
 */
#include "terminal/panels/TTermDisplay.h"
#include "widgets/Images.h"
#include <QBrush>
#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QPen>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr qreal Hidden = -1000;

QPen blackPen(qreal width) { return QPen(QBrush(Qt::black), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); }

} // namespace

// ---- one text line ---------------------------------------------------------

TTermDisplayText::~TTermDisplayText() { clear(); }

// Each line gets the whole glass area, not just its own row; draw works out the row's position
// from look.row. That lets screenGlyph paint the full display from within one line.
void TTermDisplayText::setRect(const QRectF& a, int index, int lineCount, int columnCount)
{
    clear();
    area = a;
    lines = quint8(lineCount);
    columns = quint8(columnCount);
    look.row = quint16(index);
    look.column = 0;
    setZValue(Hidden);
    defBg = QColor(230, 230, 230);
}

// Area, row and column survive, so a line can take a new text without another setRect.
void TTermDisplayText::clear()
{
    for (QGraphicsItem* item : qAsConst(drawnItems)) {
        // removeFromGroup recomputes the group's bounds and hands the item back; delete alone
        // would leave the old bounds standing.
        removeFromGroup(item);
        delete item;
    }
    drawnItems.clear();
    look.texts.clear();
    look.icons.clear();
    look.attr = 0;
    look.align = 0;
}

// The table is indexed by the enum value, so its order must follow the colours before DefBg. DefBg
// and anything above it give the light grey.
QColor TTermDisplayText::named(TDispParse::Colour c)
{
    static const char* const names[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
    if (c < TDispParse::DefBg)
        return QColor(QLatin1String(names[c]));
    return QColor(230, 230, 230);
}

// fg and bg are set anew for each text, because draw and the glyph methods change them as they go.
void TTermDisplayText::setText(const QString& t)
{
    clear();
    look.parse(t);
    font.setFamily(QStringLiteral("Arial"));
    font.setWeight(look.bold ? 75 : 50);
    // Without a positive size the font keeps the one it has, which may come from an earlier text.
    if (look.pointSize > 0)
        font.setPointSize(look.pointSize);
    font.setUnderline(look.underline);
    fg = named(look.fg);
    bg = look.bg == TDispParse::DefBg ? defBg : named(look.bg);
    draw();
}

// Each drawn item passes through here: the list lets clear find it again, and the group shows and
// hides it with the line.
void TTermDisplayText::add(QGraphicsItem* item)
{
    drawnItems.append(item);
    addToGroup(item);
}

QGraphicsRectItem* TTermDisplayText::addRect(const QRectF& r, const QColor& fill, const QPen& pen)
{
    auto* item = new QGraphicsRectItem(r);
    item->setBrush(QBrush(fill, Qt::SolidPattern));
    item->setPen(pen);
    add(item);
    return item;
}

// Trims 1% of the width from each side and paints the background in one piece: for w = 300, x
// moves by 3 and w becomes 294. With bg back at defBg, draw does not paint it again behind each
// run.
void TTermDisplayText::glyphMargin(qreal& x, qreal& w, qreal y, qreal lh)
{
    const qreal m = 0.01 * w;
    x += m;
    w -= 2 * m;
    if (bg != defBg) {
        addRect(QRectF(x, y, w, lh), bg, Qt::NoPen);
        bg = defBg;
    }
}

// Takes the glyph's room off the front of x and w, so the text starts behind it. With w = 300 and
// lh = 25, x moves by 29 (3 + 20 + 6) and w ends at 265. A square of 0.8 * lh is reserved whatever
// the pixmap's width.
void TTermDisplayText::imageGlyph(const char* path, qreal& x, qreal& w, qreal y, qreal lh)
{
    const qreal m0 = 0.01 * w;
    glyphMargin(x, w, y, lh);
    kvInitImages();
    const QPixmap pix(QString::fromLatin1(path));
    auto* item = new QGraphicsPixmapItem(pix);
    item->setTransformationMode(Qt::SmoothTransformation);
    // A pixmap that did not load has height 0; it stays unscaled, which avoids a division by zero.
    if (pix.height() > 0)
        item->setScale(0.8 * lh / pix.height());
    item->setPos(x + m0, y + lh / 2 - 0.4 * lh);
    add(item);
    x += 0.8 * lh + 2 * m0;
    w -= 0.8 * lh + 3 * m0;
}

void TTermDisplayText::arrowGlyph(qreal& x, qreal& w, qreal y, qreal lh)
{
    const qreal m0 = 0.01 * w;
    glyphMargin(x, w, y, lh);
    const qreal s = 0.8 * lh;
    // The outline, in units of s, is a Z whose lower stroke ends in an arrowhead on the right. The
    // room taken is the same as in imageGlyph.
    const QPolygonF shape({{0, 0}, {0.8 * s, 0}, {0.8 * s, 0.1 * s}, {0.2 * s, 0.7 * s}, {0.7 * s, 0.7 * s},
                           {0.7 * s, 0.5 * s}, {s, 0.75 * s}, {0.7 * s, s}, {0.7 * s, 0.8 * s}, {0.1 * s, 0.8 * s},
                           {0.1 * s, 0.7 * s}, {0.7 * s, 0.1 * s}, {0, 0.1 * s}});
    auto* item = new QGraphicsPolygonItem(shape);
    item->setPen(Qt::NoPen);
    item->setBrush(QBrush(QColor(0, 174, 0), Qt::SolidPattern));
    item->setPos(x + m0, y + lh / 2 - s / 2);
    add(item);
    x += 0.8 * lh + 2 * m0;
    w -= 0.8 * lh + 3 * m0;
}

// Covers the whole area, from the bottom up: blue ground, framed box, header band, then a white
// mark or tick. Items of equal z stack in the order they are added, so the order of these steps
// matters.
void TTermDisplayText::screenGlyph(bool alert)
{
    const qreal x = area.x(), y = area.y(), w = area.width(), h = area.height();
    const QColor c = alert ? QColor(128, 0, 0) : QColor(0, 128, 0);
    const qreal r = h / lines;
    addRect(area, QColor(0, 0, 255), Qt::NoPen);
    const qreal hb = 0.9 * h;
    const qreal wb = w - 0.1 * hb;
    const QRectF box(x + (w - wb) / 2, y + (h - hb) / 2, wb, hb);
    QColor outline = c;
    outline.setAlpha(100);
    addRect(box, defBg, QPen(QBrush(outline), 0.04 * hb));
    const qreal rb = hb / lines;
    addRect(QRectF(box.left() + 0.04 * rb, box.top() + 0.04 * rb, wb - 0.02 * hb, rb), c, Qt::NoPen);
    if (alert) {
        QFont f(QStringLiteral("Arial"));
        f.setWeight(75);
        // QFont needs a pixel size above zero, hence the floor of 1 for very low rows.
        f.setPixelSize(qMax(1, int(0.8 * r)));
        auto* mark = new QGraphicsSimpleTextItem(QStringLiteral("!"));
        mark->setFont(f);
        mark->setBrush(QBrush(Qt::white));
        const QRectF b = mark->boundingRect();
        mark->setPos(x + w / 2 - b.width() / 2, y + 0.75 * r - b.height() / 2);
        add(mark);
    } else {
        const qreal pw = 0.07 * w;
        const qreal ph = 0.8 * r;
        const QPolygonF tick({{0, 0.5 * ph}, {0, 0.6 * ph}, {0.5 * pw, ph}, {pw, 0.3 * ph}, {pw, 0.2 * ph},
                              {0.9 * pw, 0.2 * ph}, {0.5 * pw, 0.8 * ph}, {0.1 * pw, 0.5 * ph}});
        auto* item = new QGraphicsPolygonItem(tick);
        item->setPen(Qt::NoPen);
        item->setBrush(QBrush(Qt::white));
        item->setPos(x + w / 2 - pw / 2, y + 0.6 * r - ph / 2);
        add(item);
    }
    // The box is already filled with defBg, so the runs that follow go straight onto it.
    bg = defBg;
}

// Works in three steps: colours, glyph, text runs. The glyph step may change cx, cw, fg and bg,
// and the runs use whatever room and colours it leaves.
void TTermDisplayText::draw()
{
    if (lines == 0 || columns == 0)
        return;
    // Rows 1 to lines - 1 are drawn; row 0 belongs to the indicator strip.
    if (look.row < 1 || look.row >= lines || look.column >= columns)
        return;
    const qreal x = area.x(), y = area.y(), w = area.width(), h = area.height();
    const qreal lh = h / lines;
    // With w = 300 and column 25 of 100, the text starts at x + 75 and has 225 left.
    qreal cx = x + w * look.column / columns;
    const qreal cy = y + (h * look.row - 1) / lines;
    qreal cw = w - w * look.column / columns;

    if (look.attr & TDispParse::AttrInverse) {
        fg = QColor(QLatin1String("white"));
        bg = QColor(QLatin1String("blue"));
    }

    if (!look.icons.isEmpty()) {
        // The first icon alone picks the glyph; the others matter only for the number of cells
        // under 0xEFCD.
        switch (look.icons.first()) {
        case 0xEFCA: imageGlyph(":/images/bluetooth.png", cx, cw, cy, lh); break;
        case 0xEFE6: imageGlyph(":/images/notification.png", cx, cw, cy, lh); break;
        case 0xEFEC: imageGlyph(":/images/util.png", cx, cw, cy, lh); break;
        case 0xEFF5: imageGlyph(":/images/message.png", cx, cw, cy, lh); break;
        case 0xEFFD: imageGlyph(":/images/contact_list.png", cx, cw, cy, lh); break;
        case 0xEFFF: imageGlyph(":/images/journal.png", cx, cw, cy, lh); break;
        case 0xEFED: arrowGlyph(cx, cw, cy, lh); break;
        case 0xEFCD: {
            // k icons give k + 1 cells: three icons on cw = 300 make four cells of 75. The runs
            // below share the same width by their own number, so they match the cells when there
            // are k + 1 of them.
            const int k = look.icons.size();
            const qreal cell = cw / (k + 1);
            const QPen pen(QBrush(QColor(160, 160, 164)), 0.04 * lh);
            for (int i = 0; i <= k; ++i)
                addRect(QRectF(cx + i * cell, cy, cell, lh), QColor(0, 0, 255), pen);
            fg = QColor(QLatin1String("white"));
            bg = defBg;
            break;
        }
        case 0xEFD0: screenGlyph(true); break;
        case 0xEFFE: screenGlyph(false); break;
        default: break;
        }
    }

    const int n = look.texts.size();
    if (n == 0)
        return;
    // Each run is aligned within an equal share. With cw = 200 and two runs a share is 100, and a
    // right-aligned run 30 wide starts 68 into it.
    const qreal seg = cw / n;
    for (int i = 0; i < n; ++i) {
        const qreal left = cx + i * seg;
        if (bg != defBg)
            addRect(QRectF(left, cy, seg, lh), bg, Qt::NoPen);
        auto* run = new QGraphicsSimpleTextItem(look.texts[i]);
        run->setFont(font);
        run->setBrush(QBrush(fg));
        const QRectF b = run->boundingRect();
        qreal tx;
        if (look.align == 1)
            tx = left + 0.98 * seg - b.width();
        else if (look.align == 2)
            tx = left + seg / 2 - b.width() / 2;
        else
            tx = left + 0.02 * seg;
        run->setPos(tx, cy + lh / 2 - b.height() / 2);
        add(run);
    }
}

// ---- volume view -----------------------------------------------------------

TTermDisplayVolume::~TTermDisplayVolume()
{
    proxy.setWidget(nullptr); // the bar is a member: the proxy must not delete it
    // The other children are members too. They leave the group here, since a QGraphicsItem deletes
    // the children it still has when it is destroyed.
    for (QGraphicsItem* item : childItems())
        removeFromGroup(item);
}

// The band's height comes from the measured title, so text and font must be set before
// boundingRect is asked; the body gets what the band leaves of the box.
void TTermDisplayVolume::setRect(const QRectF& a, const QString& title, const QColor& bodyColour)
{
    const qreal x = a.x(), y = a.y(), w = a.width(), h = a.height();
    QFont f(QStringLiteral("Arial"));
    f.setWeight(50);
    f.setPointSize(14);

    back.setRect(a);
    back.setPen(Qt::NoPen);
    back.setBrush(QBrush(QColor(0, 0, 255)));
    // The z values rank the children among themselves, from -1000 for the ground to -996 for the
    // bar.
    back.setZValue(-1000);

    const qreal hb = 0.9 * h;
    const qreal wb = w - 0.1 * hb;
    const QRectF boxRect(x + (w - wb) / 2, y + (h - hb) / 2, wb, hb);
    box.setRect(boxRect);
    box.setPen(QPen(QBrush(QColor(0, 153, 255)), 0.04 * hb));
    box.setBrush(QBrush(QColor(0, 0, 255)));
    box.setZValue(-999);

    titleText.setText(title);
    titleText.setFont(f);
    titleText.setBrush(QBrush(Qt::white));
    const QRectF tb = titleText.boundingRect();
    const QRectF bandRect(boxRect.left(), boxRect.top(), wb, 1.1 * tb.height());
    band.setRect(bandRect);
    band.setPen(Qt::NoPen);
    band.setBrush(QBrush(QColor(0, 0, 255)));
    band.setZValue(-998);
    titleText.setPos(boxRect.left() + 0.02 * wb, bandRect.center().y() - tb.height() / 2);
    titleText.setZValue(-997);

    const QRectF bodyRect(boxRect.left(), boxRect.top() + bandRect.height(), wb, hb - bandRect.height());
    body.setRect(bodyRect);
    body.setPen(Qt::NoPen);
    body.setBrush(QBrush(bodyColour));
    body.setZValue(-997);

    bar.setRange(0, 100);
    bar.setValue(0);
    bar.setStyleSheet(QStringLiteral("border: 2px solid grey;text-align: center;"));
    // A third of the body, but at least 20: a body 45 high gives 20, one 90 high gives 30.
    const qreal hbar = qMax<qreal>(bodyRect.height() / 3, 20);
    const qreal wbar = 0.7 * wb;
    const QPointF c = bodyRect.center();
    bar.setGeometry(int(c.x() - wbar / 2), int(c.y() - hbar / 2), int(wbar), int(hbar));
    bar.setVisible(true);
    if (proxy.widget() != &bar)
        proxy.setWidget(&bar);
    proxy.setZValue(-996);

    // The items join the group once; later calls only lay them out again.
    if (!built) {
        built = true;
        for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(&back), static_cast<QGraphicsItem*>(&box),
                                    static_cast<QGraphicsItem*>(&band), static_cast<QGraphicsItem*>(&titleText),
                                    static_cast<QGraphicsItem*>(&body), static_cast<QGraphicsItem*>(&proxy)})
            addToGroup(item);
    }
}

// ---- display ---------------------------------------------------------------

TTermDisplay::TTermDisplay()
{
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    frame.setPen(blackPen(1));
    frame.setBrush(QBrush(offColour, Qt::SolidPattern));
    frame.setZValue(zBase);
    scene.addItem(&frame);

    view.setFrameShape(QFrame::NoFrame);
    view.setScene(&scene);
    view.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    view.setBackgroundBrush(QColor(230, 230, 230));
    view.setContentsMargins(0, 0, 0, 0);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->setAlignment(Qt::AlignCenter);
    box->addWidget(&view);
    const QSize hint = view.sizeHint();
    setSize(hint.width(), hint.height());

    volTimer.setSingleShot(true);
    volTimer.setInterval(VolumeMs);
    connect(&volTimer, &QTimer::timeout, this, &TTermDisplay::ClrVolume);
}

TTermDisplay::~TTermDisplay()
{
    volTimer.stop();
    // A scene deletes the items it still holds, and these are members, so they are taken out
    // first.
    for (QGraphicsItem* item : qAsConst(shown)) {
        item->setZValue(Hidden);
        scene.removeItem(item);
    }
    shown.clear();
    scene.removeItem(&frame);
    // The view is declared before the scene and so outlives it; it lets go of the scene here.
    view.setScene(nullptr);
}

// Must run before setGrid, which derives its area from the frame's rectangle.
void TTermDisplay::setSize(qreal w, qreal h)
{
    view.setSceneRect(0, 0, w, h);
    scene.setSceneRect(0, 0, w, h);
    setFixedSize(int(w), int(h));
    frame.setRect(2, 2, w - 2, h - 2);
}

void TTermDisplay::setGrid(quint16 n, quint16 cols, const QColor& background)
{
    // text has MaxLines = 6 entries; cutting the count to 6 keeps the loops over lines inside the
    // array.
    lines = n >= 7 ? 6 : n;
    columns = cols;
    view.setBackgroundBrush(QBrush(background, Qt::SolidPattern));
    frame.setBrush(QBrush(offColour, Qt::SolidPattern));

    const QRectF f = frame.rect();
    const qreal p = frame.pen().widthF();
    // A display of 320 by 110 has a frame of 318 by 108 at (2, 2) and, with a pen of 1, an area of
    // 315 by 105 at (3, 3).
    const QRectF area(f.x() + p, f.y() + p, f.width() - 3 * p, f.height() - 3 * p);
    for (int i = 0; i < lines; ++i)
        text[i].setRect(area, i, lines, columns);
    volume.setRect(area, QCoreApplication::translate("TTermDisplay", "Громкость"), onColour);
    if (lines > 0) {
        QRectF row = area;
        row.setHeight(area.height() / lines * 0.85);
        strip.setRect(row, QColor(255, 255, 204));
    }
}

void TTermDisplay::showItem(QGraphicsItem* item)
{
    if (shown.contains(item))
        return;
    scene.addItem(item);
    item->setZValue(zBase + 1);
    shown.append(item);
}

void TTermDisplay::hideItem(QGraphicsItem* item)
{
    if (!shown.contains(item))
        return;
    item->setZValue(Hidden);
    // removeItem gives the item back without deleting it, so it can be shown again.
    scene.removeItem(item);
    shown.removeAll(item);
}

// Turning on changes just the flag and the frame's colour; strip and lines enter the scene through
// ClrVolume when a text or indicator arrives.
void TTermDisplay::setOn(bool en)
{
    on = en;
    if (en) {
        frame.setBrush(QBrush(onColour, Qt::SolidPattern));
        return;
    }
    strip.reset();
    hideItem(&strip);
    for (int i = 0; i < lines; ++i) {
        text[i].clear();
        hideItem(&text[i]);
    }
    ClrVolume();
    frame.setBrush(QBrush(offColour, Qt::SolidPattern));
}

void TTermDisplay::setVolume(int level)
{
    if (!on)
        return;
    hideItem(&strip);
    for (int i = 0; i < lines; ++i)
        hideItem(&text[i]);
    volume.setValue(level);
    showItem(&volume);
    // start restarts a running timer, so changes at 0 and 600 ms keep the view until 1600 ms.
    volTimer.start();
}

// Runs at the timeout, or earlier when a text or indicator arrives. While the display is off it
// does not put strip and lines back.
void TTermDisplay::ClrVolume()
{
    volTimer.stop();
    if (!on)
        return;
    hideItem(&volume);
    showItem(&strip);
    for (int i = 0; i < lines; ++i)
        showItem(&text[i]);
}

// region is the line's index: with four lines, 0 to 3 pass and 4 is ignored.
void TTermDisplay::setText(quint8 region, const QString& t)
{
    if (!on || region >= lines)
        return;
    ClrVolume();
    text[region].setText(t);
    showItem(&text[region]);
}

// The nine setters below differ only in the TIndPanel method they pass, so the check for on and
// the early end of the volume view live here.
void TTermDisplay::indicator(void (TIndPanel::*op)(quint8), quint8 state)
{
    if (!on)
        return;
    ClrVolume();
    (strip.*op)(state);
    showItem(&strip);
}

void TTermDisplay::setRssi(quint8 s) { indicator(&TIndPanel::setRssi, s); }
void TTermDisplay::setDirect(quint8 s) { indicator(&TIndPanel::setDirect, s); }
void TTermDisplay::setPwr(quint8 s) { indicator(&TIndPanel::setPwr, s); }
void TTermDisplay::setScan(quint8 s) { indicator(&TIndPanel::setScan, s); }
void TTermDisplay::setBluetooth(quint8 s) { indicator(&TIndPanel::setBluetooth, s); }
void TTermDisplay::setMonitor(quint8 s) { indicator(&TIndPanel::setMonitor, s); }
void TTermDisplay::setList(quint8 s) { indicator(&TIndPanel::setList, s); }
void TTermDisplay::setEmergency(quint8 s) { indicator(&TIndPanel::setEmergency, s); }
void TTermDisplay::setLock(quint8 s) { indicator(&TIndPanel::setLock, s); }
