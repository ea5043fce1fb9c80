// Draws the program's icons with QPainter and writes them into a folder:
//   kv612_draw_icons <folder> [sheet.png]
// With a second argument it also writes all icons side by side, enlarged, for a look.
// The pictures are deliberately simple: a few shapes per icon on a transparent
// 32 x 32 canvas, the logo as a small framed picture. Re-run after changing a
// drawing and commit the files it writes.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

const QColor ink(40, 40, 48);
const QColor blue(40, 100, 200);
const QColor green(40, 150, 60);
const QColor red(200, 40, 40);
const QColor yellow(235, 190, 40);
const QColor grey(130, 130, 140);
const QColor paper(250, 250, 245);

using Draw = std::function<void(QPainter&)>;

// Sets the pen only; the brush stays as the last shape left it, so a closed shape drawn next is
// filled with that colour unless the caller sets another.
void pen(QPainter& p, const QColor& c, qreal w = 2.0)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void page(QPainter& p)
{
    QPolygonF s({{7, 3}, {20, 3}, {26, 9}, {26, 29}, {7, 29}});
    pen(p, ink, 1.5);
    p.setBrush(paper);
    p.drawPolygon(s);
    p.drawPolyline(QPolygonF({{20, 3}, {20, 9}, {26, 9}}));
}

// Draws n strokes 4 units apart: y0 = 14 and n = 4 give y 14, 18, 22 and 26, still above the
// page's lower edge at 29. With n = 0 nothing is drawn.
void textLines(QPainter& p, qreal x0, qreal x1, qreal y0, int n)
{
    pen(p, grey, 1.5);
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x0, y0 + i * 4), QPointF(x1, y0 + i * 4));
}

void folder(QPainter& p)
{
    pen(p, QColor(150, 110, 20), 1.5);
    p.setBrush(yellow);
    p.drawPolygon(QPolygonF({{3, 8}, {12, 8}, {14, 11}, {29, 11}, {29, 27}, {3, 27}}));
    // The lighter front is painted over the back and slanted by moving its upper edge right: x 3
    // to 29 below, 7 to 31 above.
    p.setBrush(QColor(250, 215, 90));
    p.drawPolygon(QPolygonF({{3, 27}, {7, 15}, {31, 15}, {29, 27}}));
}

void floppy(QPainter& p)
{
    pen(p, QColor(20, 50, 110), 1.5);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(paper);
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(QColor(200, 210, 230));
    p.drawRect(QRectF(8, 18, 16, 10));
}

void pencil(QPainter& p)
{
    pen(p, ink, 1.0);
    p.setBrush(QColor(240, 160, 40));
    p.drawPolygon(QPolygonF({{29, 13}, {31, 15}, {20, 26}, {17, 27}, {18, 24}}));
}

void plusMinus(QPainter& p, bool plus)
{
    const QColor c = plus ? green : red;
    // The thin white rim sets the disc off from the picture below it, which is why callers draw
    // this mark last. The disc spans 17 to 31, centre (24, 24), and the strokes reach 4 units from
    // that centre.
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(17, 17, 14, 14));
    pen(p, Qt::white, 2.5);
    p.drawLine(QPointF(20, 24), QPointF(28, 24));
    if (plus)
        p.drawLine(QPointF(24, 20), QPointF(24, 28));
}

void chip(QPainter& p, const QColor& body = ink)
{
    pen(p, grey, 1.5);
    for (int i = 0; i < 4; ++i) {
        // Four pins per side at 9, 13.7, 18.4 and 23.1. They reach one unit into the body, which
        // spans 7 to 25, so painting the body afterwards hides their ends.
        const qreal c = 9 + i * 4.7;
        p.drawLine(QPointF(c, 3), QPointF(c, 8));
        p.drawLine(QPointF(c, 24), QPointF(c, 29));
        p.drawLine(QPointF(3, c), QPointF(8, c));
        p.drawLine(QPointF(24, c), QPointF(29, c));
    }
    p.setPen(QPen(body.darker(), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
    p.setBrush(QColor(220, 220, 220));
    p.drawEllipse(QRectF(9.5, 9.5, 3, 3));
}

void tower(QPainter& p)
{
    pen(p, ink, 2);
    p.drawLine(QPointF(16, 12), QPointF(10, 29));
    p.drawLine(QPointF(16, 12), QPointF(22, 29));
    p.drawLine(QPointF(12, 23), QPointF(20, 23));
    pen(p, blue, 1.8);
    // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock: 30 to 150
    // degrees is an arc centred on straight up. Both rectangles have their centre at (16, 12), the
    // top of the mast, so the waves spread from the red dot.
    p.drawArc(QRectF(9, 5, 14, 14), 30 * 16, 120 * 16);
    p.drawArc(QRectF(5, 1, 22, 22), 40 * 16, 100 * 16);
    p.setBrush(red);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(14, 10, 4, 4));
}

void handheld(QPainter& p, const QColor& body = ink)
{
    pen(p, ink, 2);
    p.drawLine(QPointF(12, 3), QPointF(12, 10));
    p.setPen(QPen(body.darker(), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(8, 9, 15, 21), 3, 3);
    p.setBrush(QColor(150, 200, 150));
    p.drawRect(QRectF(11, 12, 9, 6));
    p.setBrush(grey);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(11 + c * 3.3, 21 + r * 3.5, 2.2, 2.2));
}

void cylinder(QPainter& p, const QColor& c)
{
    pen(p, c.darker(), 1.2);
    p.setBrush(c);
    QPainterPath body;
    body.moveTo(4, 8);
    body.lineTo(4, 24);
    // arcTo takes plain degrees, unlike drawArc. From 180, the left end of the ellipse at (4, 24),
    // a sweep of +180 passes the bottom and ends at (24, 24), where the right wall goes up.
    body.arcTo(QRectF(4, 20, 20, 8), 180, 180);
    body.lineTo(24, 8);
    body.closeSubpath();
    p.drawPath(body);
    // The lid covers the straight upper edge of the body; its ellipse is centred on y 8, where the
    // walls end.
    p.setBrush(c.lighter(130));
    p.drawEllipse(QRectF(4, 4, 20, 8));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4, 11, 20, 8), 180 * 16, 180 * 16);
    p.drawArc(QRectF(4, 16, 20, 8), 180 * 16, 180 * 16);
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal w = 3)
{
    pen(p, c, w);
    p.drawLine(from, to);
    // The head is built from the direction of the shaft: its tip lies 2 units past the end point,
    // its two barbs h behind that point at 0.6 radian either side. From (26, 6) to (26, 27) with w
    // = 3 the angle is a quarter turn, h is 6, the tip is (26, 29) and the barbs sit near y 22.
    // Callers must leave room for the 2 units.
    const qreal a = qAtan2(to.y() - from.y(), to.x() - from.x());
    const qreal h = 3 + w;
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({to + QPointF(qCos(a) * 2, qSin(a) * 2),
                             to - QPointF(qCos(a - 0.6) * h, qSin(a - 0.6) * h),
                             to - QPointF(qCos(a + 0.6) * h, qSin(a + 0.6) * h)}));
}

void gear(QPainter& p, QPointF c, qreal r, const QColor& col)
{
    QPainterPath g;
    for (int i = 0; i < 16; ++i) {
        const qreal a = i * M_PI / 8;
        // Sixteen points 22.5 degrees apart alternate between the full radius and 0.72 of it,
        // which gives eight teeth; with r = 8 the gaps lie at 5.76.
        const qreal rr = (i % 2) ? r * 0.72 : r;
        const QPointF pt = c + QPointF(qCos(a) * rr, qSin(a) * rr);
        if (i == 0)
            g.moveTo(pt);
        else
            g.lineTo(pt);
    }
    g.closeSubpath();
    g.addEllipse(c, r * 0.3, r * 0.3);
    // Points in the small circle lie inside two outlines, an even number, so they stay unfilled
    // and the picture below shows through the hole.
    g.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(col.darker(), 1));
    p.setBrush(col);
    p.drawPath(g);
}

void window(QPainter& p, QRectF r, const QColor& bar)
{
    pen(p, ink, 1.2);
    p.setBrush(paper);
    p.drawRect(r);
    p.setBrush(bar);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 4));
}

void cross(QPainter& p, QPointF c, qreal r, const QColor& col)
{
    pen(p, col, 3);
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void letters(QPainter& p, const QString& t, const QColor& c, QRectF r, int px, bool bold = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // A pixel size keeps the text in step with the canvas; a point size would change with the
    // resolution of the image. If the named font is missing, Qt picks another and the letters come
    // out differently.
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, t);
}

void badge(QPainter& p, const QColor& c, const QString& t, int px = 13)
{
    p.setPen(QPen(c.darker(), 1));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(3, 5, 26, 22), 4, 4);
    letters(p, t, Qt::white, QRectF(3, 5, 26, 22), px);
}

void nodes(QPainter& p)
{
    const QPointF a(16, 6), b(6, 25), c(26, 25);
    pen(p, grey, 2);
    p.drawLine(a, b);
    p.drawLine(a, c);
    p.drawLine(b, c);
    p.setPen(QPen(blue.darker(), 1));
    p.setBrush(blue);
    for (QPointF q : {a, b, c})
        p.drawEllipse(q, 4.5, 4.5);
}

void plug(QPainter& p)
{
    pen(p, ink, 2.5);
    // The cable ends at (11, 21), inside the body drawn next, so no gap shows. The prongs are
    // drawn after the body and start on top of it.
    p.drawLine(QPointF(4, 28), QPointF(11, 21));
    p.setPen(QPen(green.darker(), 1));
    p.setBrush(green);
    p.drawRoundedRect(QRectF(10, 9, 12, 13), 2, 2);
    pen(p, grey, 2.5);
    p.drawLine(QPointF(20, 11), QPointF(27, 4));
    p.drawLine(QPointF(22, 15), QPointF(29, 8));
}

void speaker(QPainter& p, bool waves)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({{4, 12}, {10, 12}, {17, 6}, {17, 26}, {10, 20}, {4, 20}}));
    if (waves) {
        pen(p, blue, 2);
        p.setBrush(Qt::NoBrush);
        // Negative start angles centre the arcs on three o'clock: -60 with a sweep of 120 runs
        // from 60 degrees below to 60 above, bulging away from the cone.
        p.drawArc(QRectF(12, 10, 10, 12), -60 * 16, 120 * 16);
        p.drawArc(QRectF(12, 5, 16, 22), -55 * 16, 110 * 16);
    }
}

void microphone(QPainter& p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(11, 3, 10, 16), 5, 5);
    pen(p, ink, 2);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(7, 8, 18, 15), 180 * 16, 180 * 16);
    p.drawLine(QPointF(16, 23), QPointF(16, 28));
    p.drawLine(QPointF(11, 28), QPointF(21, 28));
}

void bars(QPainter& p)
{
    pen(p, ink, 1.5);
    p.drawLine(QPointF(4, 28), QPointF(28, 28));
    p.drawLine(QPointF(4, 28), QPointF(4, 4));
    p.setPen(Qt::NoPen);
    const qreal h[4] = {8, 16, 11, 20};
    const QColor c[4] = {blue, green, yellow, red};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(c[i]);
        // y grows downward, so the top is 27 minus the height and every bar stands on 27: the
        // second, 16 high, starts at 11.
        p.drawRect(QRectF(7 + i * 5.5, 27 - h[i], 4, h[i]));
    }
}

void scope(QPainter& p, bool sine)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(20, 50, 30));
    p.drawRoundedRect(QRectF(3, 5, 26, 21), 3, 3);
    pen(p, QColor(80, 240, 120), 1.8);
    QPainterPath w;
    for (int x = 0; x <= 22; ++x) {
        // The sine has a period of 11 units, so 22 steps show two waves between y 9.5 and 21.5.
        // For the other shape x / 3 is an integer division: x 0 to 2 give 21.5, 3 to 5 give 9.5,
        // and so on in turn.
        const qreal y = sine ? 15.5 - 6 * qSin(x * M_PI / 5.5) : 15.5 - ((x / 3) % 2 ? 6 : -6);
        if (x == 0)
            w.moveTo(5 + x, y);
        else
            w.lineTo(5 + x, y);
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(w);
}

void wave(QPainter& p, const QColor& c)
{
    pen(p, c, 2.5);
    QPainterPath w;
    for (int x = 0; x <= 26; ++x) {
        // A period of 13 units gives two waves over 26 steps. The minus sign makes the curve start
        // upward, as y grows downward.
        const qreal y = 16 - 9 * qSin(x * M_PI / 6.5);
        if (x == 0)
            w.moveTo(3 + x, y);
        else
            w.lineTo(3 + x, y);
    }
    // The brush left by an earlier shape would otherwise fill the open path, since drawPath closes
    // it for filling.
    p.setBrush(Qt::NoBrush);
    p.drawPath(w);
}

void reel(QPainter& p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(grey.lighter(130));
    p.drawRoundedRect(QRectF(2, 8, 28, 17), 3, 3);
    for (qreal cx : {10.0, 22.0}) {
        p.setBrush(paper);
        p.drawEllipse(QPointF(cx, 16), 5, 5);
        p.setBrush(ink);
        p.drawEllipse(QPointF(cx, 16), 1.8, 1.8);
    }
    pen(p, ink, 1);
    p.drawLine(QPointF(10, 21), QPointF(22, 21));
}

void button(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(), 1.2));
    // The gradient runs in canvas units from the top of the face at y 2 to its bottom at 30. The
    // face covers nearly the whole canvas, so icons draw the button first and their sign on it.
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, c.lighter(140));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
}

void bell(QPainter& p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(yellow);
    QPainterPath b;
    b.moveTo(6, 24);
    // The two curves mirror each other about x = 16: 9 pairs with 23 and 8 with 24. A change to
    // one side needs the same on the other to keep the bell even. closeSubpath draws the flat rim.
    b.cubicTo(9, 20, 8, 7, 16, 6);
    b.cubicTo(24, 7, 23, 20, 26, 24);
    b.closeSubpath();
    p.drawPath(b);
    p.setBrush(ink);
    p.drawEllipse(QPointF(16, 26), 3, 2.5);
}

void envelope(QPainter& p)
{
    pen(p, ink, 1.5);
    p.setBrush(paper);
    p.drawRect(QRectF(3, 8, 26, 17));
    p.drawPolyline(QPolygonF({{3, 8}, {16, 18}, {29, 8}}));
}

void person(QPainter& p)
{
    p.setPen(QPen(blue.darker(), 1));
    p.setBrush(blue);
    p.drawEllipse(QPointF(16, 10), 5.5, 5.5);
    QPainterPath b;
    b.moveTo(5, 29);
    // The curve does not reach its control points: halfway along, its y is (29 + 3 * 17 + 3 * 17 +
    // 29) / 8 = 20, which leaves a gap under the head ending at 15.5.
    b.cubicTo(5, 17, 27, 17, 27, 29);
    b.closeSubpath();
    p.drawPath(b);
}

void book(QPainter& p)
{
    p.setPen(QPen(QColor(90, 40, 20), 1));
    p.setBrush(QColor(160, 70, 40));
    p.drawRoundedRect(QRectF(6, 3, 20, 26), 2, 2);
    p.setBrush(paper);
    p.drawRect(QRectF(22, 5, 3, 22));
    textLines(p, 10, 19, 9, 3);
}

void wrench(QPainter& p)
{
    pen(p, grey.darker(), 4.5);
    p.drawLine(QPointF(8, 25), QPointF(19, 14));
    p.setPen(QPen(grey.darker(), 1));
    p.setBrush(grey);
    p.drawEllipse(QPointF(21, 11), 7, 7);
    p.setBrush(Qt::transparent);
    // Clear mode erases what the shape covers, which cuts the jaw out of the disc down to
    // transparency; painting with a transparent colour in the normal mode would change nothing. It
    // needs a canvas with an alpha channel, and the mode has to be put back or later shapes would
    // erase as well.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRect(QRectF(20, 2, 5, 9));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void padlock(QPainter& p)
{
    pen(p, grey.darker(), 3);
    p.setBrush(Qt::NoBrush);
    // The arc ends at y 11 on both sides, where the straight legs take over; they run to 15, one
    // unit into the body that is painted over them.
    p.drawArc(QRectF(10, 4, 12, 14), 0, 180 * 16);
    p.drawLine(QPointF(10, 11), QPointF(10, 15));
    p.drawLine(QPointF(22, 11), QPointF(22, 15));
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(yellow);
    p.drawRoundedRect(QRectF(7, 14, 18, 14), 2, 2);
    p.setBrush(ink);
    p.drawEllipse(QPointF(16, 20), 2, 2);
}

void bluetoothRune(QPainter& p)
{
    p.setPen(QPen(blue.darker(), 1));
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(7, 2, 18, 28), 8, 8);
    pen(p, Qt::white, 2);
    // One unbroken stroke through six points, so their order makes the figure: the two long
    // diagonals cross near the upright at x 16.
    p.drawPolyline(QPolygonF({{11, 10}, {21, 20}, {16, 25}, {16, 7}, {21, 12}, {11, 22}}));
}

const QList<QPair<QString, Draw>>& icons()
{
    // Built once at the first call; the returned reference stays valid until the program ends.
    // Each entry pairs a file name with the function that draws it, and main writes them in this
    // order, which also sets their place on the sheet. Names must differ, or the later picture
    // replaces the earlier file.
    static const QList<QPair<QString, Draw>> list = {
        {"page.png", [](QPainter& p) { page(p); textLines(p, 10, 23, 14, 4); }},
        {"open.png", [](QPainter& p) { folder(p); }},
        {"save.png", [](QPainter& p) { floppy(p); }},
        {"save_as.png", [](QPainter& p) { floppy(p); pencil(p); }},
        {"log_add.png", [](QPainter& p) { page(p); textLines(p, 10, 23, 12, 3); plusMinus(p, true); }},
        {"log_del.png", [](QPainter& p) { page(p); textLines(p, 10, 23, 12, 3); plusMinus(p, false); }},
        {"dev_add.png", [](QPainter& p) { chip(p); plusMinus(p, true); }},
        {"dev_del.png", [](QPainter& p) { chip(p); plusMinus(p, false); }},
        {"term_add.png", [](QPainter& p) { tower(p); plusMinus(p, true); }},
        {"term_del.png", [](QPainter& p) { tower(p); plusMinus(p, false); }},
        {"rad_add.png", [](QPainter& p) { handheld(p); plusMinus(p, true); }},
        {"rad_del.png", [](QPainter& p) { handheld(p); plusMinus(p, false); }},
        {"db_read.png", [](QPainter& p) { cylinder(p, blue); arrow(p, {26, 6}, {26, 27}, green); }},
        {"db_save.png", [](QPainter& p) { cylinder(p, blue); arrow(p, {26, 27}, {26, 6}, red); }},
        {"db_serv.png", [](QPainter& p) { cylinder(p, blue); gear(p, {23, 23}, 8, yellow); }},
        {"db_task.png", [](QPainter& p) {
             cylinder(p, blue);
             pen(p, green, 3);
             p.drawPolyline(QPolygonF({{17, 22}, {21, 27}, {30, 14}}));
         }},
        {"info.png", [](QPainter& p) {
             p.setPen(QPen(blue.darker(), 1));
             p.setBrush(blue);
             p.drawEllipse(QRectF(3, 3, 26, 26));
             letters(p, "i", Qt::white, QRectF(3, 3, 26, 26), 20);
         }},
        {"win_closeAct.png", [](QPainter& p) { window(p, {4, 5, 24, 20}, blue); cross(p, {16, 17}, 4.5, red); }},
        {"win_closeAll.png", [](QPainter& p) {
             window(p, {9, 3, 20, 16}, grey);
             window(p, {3, 11, 20, 16}, blue);
             cross(p, {13, 21}, 4, red);
         }},
        {"win_tile.png", [](QPainter& p) {
             window(p, {3, 4, 12, 24}, blue);
             window(p, {17, 4, 12, 11}, blue);
             window(p, {17, 17, 12, 11}, blue);
         }},
        {"win_cascade.png", [](QPainter& p) {
             window(p, {3, 3, 17, 14}, grey);
             window(p, {8, 9, 17, 14}, grey);
             window(p, {13, 15, 17, 14}, blue);
         }},
        {"net.png", [](QPainter& p) { nodes(p); }},
        {"net_channel.png", [](QPainter& p) { plug(p); }},
        {"arp.png", [](QPainter& p) { badge(p, QColor(120, 80, 160), "ARP", 10); }},
        {"mux.png", [](QPainter& p) {
             arrow(p, {4, 10}, {27, 10}, blue, 2.5);
             arrow(p, {28, 22}, {5, 22}, green, 2.5);
         }},
        {"phy.png", [](QPainter& p) {
             p.setPen(QPen(ink, 1));
             p.setBrush(grey.lighter(140));
             p.drawRect(QRectF(4, 6, 24, 20));
             p.setBrush(ink);
             p.drawPolygon(QPolygonF({{9, 10}, {23, 10}, {23, 19}, {19, 19}, {19, 22}, {13, 22}, {13, 19}, {9, 19}}));
             pen(p, yellow, 1);
             for (int i = 0; i < 5; ++i)
                 p.drawLine(QPointF(11 + i * 2.5, 11), QPointF(11 + i * 2.5, 14));
         }},
        {"link.png", [](QPainter& p) {
             pen(p, grey.darker(), 3);
             // Having no brush keeps both rings open; a filled second ring would hide the first
             // where they overlap, x 14 to 18.
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(3, 11, 15, 10), 5, 5);
             pen(p, blue, 3);
             p.drawRoundedRect(QRectF(14, 11, 15, 10), 5, 5);
         }},
        {"radio.png", [](QPainter& p) {
             p.setPen(QPen(ink, 1));
             p.setBrush(grey.darker(120));
             p.drawRoundedRect(QRectF(2, 10, 28, 16), 3, 3);
             p.setBrush(QColor(150, 200, 150));
             p.drawRect(QRectF(5, 13, 12, 6));
             p.setBrush(ink);
             p.drawEllipse(QPointF(24, 18), 4, 4);
             pen(p, ink, 2);
             p.drawLine(QPointF(6, 10), QPointF(3, 2));
         }},
        {"radio_port.png", [](QPainter& p) {
             p.setPen(QPen(ink, 1));
             p.setBrush(grey.lighter(130));
             p.drawRoundedRect(QRectF(3, 8, 26, 16), 8, 8);
             p.setBrush(ink);
             for (int i = 0; i < 4; ++i)
                 p.drawEllipse(QPointF(9 + i * 4.7, 13), 1.6, 1.6);
             for (int i = 0; i < 3; ++i)
                 p.drawEllipse(QPointF(11.3 + i * 4.7, 19), 1.6, 1.6);
         }},
        {"transmit.png", [](QPainter& p) { speaker(p, true); }},
        {"sound.png", [](QPainter& p) { speaker(p, true); }},
        {"mic.png", [](QPainter& p) { microphone(p); }},
        {"encoder.png", [](QPainter& p) { badge(p, green, "E", 16); }},
        {"decoder.png", [](QPainter& p) { badge(p, QColor(200, 110, 30), "D", 16); }},
        {"decoder_ch.png", [](QPainter& p) {
             badge(p, QColor(200, 110, 30), QString(), 12);
             wave(p, Qt::white);
         }},
        {"codec.png", [](QPainter& p) { chip(p, green.darker(120)); }},
        {"recorder_ctrl.png", [](QPainter& p) { reel(p); }},
        {"recoder.png", [](QPainter& p) { reel(p); }},
        {"report.png", [](QPainter& p) { bars(p); }},
        {"monitor.png", [](QPainter& p) { scope(p, false); }},
        {"channel.png", [](QPainter& p) { wave(p, blue); }},
        {"trace.png", [](QPainter& p) {
             pen(p, ink, 1.5);
             p.drawLine(QPointF(3, 27), QPointF(29, 27));
             pen(p, red, 2);
             p.setBrush(Qt::NoBrush);
             p.drawPolyline(QPolygonF({{3, 22}, {8, 22}, {10, 8}, {13, 24}, {17, 12}, {20, 22}, {29, 22}}));
         }},
        {"dm_up.png", [](QPainter& p) { button(p, grey); arrow(p, {16, 25}, {16, 8}, ink); }},
        {"dm_down.png", [](QPainter& p) { button(p, grey); arrow(p, {16, 7}, {16, 24}, ink); }},
        {"dm_enter.png", [](QPainter& p) {
             button(p, grey);
             pen(p, ink, 3);
             p.drawPolyline(QPolygonF({{8, 16}, {14, 22}, {24, 9}}));
         }},
        {"dm_back.png", [](QPainter& p) {
             button(p, grey);
             pen(p, ink, 2.5);
             p.setBrush(Qt::NoBrush);
             // The right half of an ellipse, from -90 to +90 degrees. Its lower end is (16, 22),
             // where the arrow starts, so the two form one bent stroke.
             p.drawArc(QRectF(9, 9, 14, 13), -90 * 16, 180 * 16);
             arrow(p, {16, 22}, {8, 22}, ink, 2.5);
         }},
        {"gm_up.png", [](QPainter& p) { button(p, ink.lighter(150)); arrow(p, {16, 25}, {16, 8}, Qt::white); }},
        {"gm_down.png", [](QPainter& p) { button(p, ink.lighter(150)); arrow(p, {16, 7}, {16, 24}, Qt::white); }},
        {"gm_left.png", [](QPainter& p) { button(p, ink.lighter(150)); arrow(p, {25, 16}, {8, 16}, Qt::white); }},
        {"gm_right.png", [](QPainter& p) { button(p, ink.lighter(150)); arrow(p, {7, 16}, {24, 16}, Qt::white); }},
        {"gm_enter.png", [](QPainter& p) {
             button(p, ink.lighter(150));
             pen(p, Qt::white, 3);
             p.drawPolyline(QPolygonF({{8, 16}, {14, 22}, {24, 9}}));
         }},
        {"gm_back.png", [](QPainter& p) {
             button(p, ink.lighter(150));
             pen(p, Qt::white, 2.5);
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(9, 9, 14, 13), -90 * 16, 180 * 16);
             arrow(p, {16, 22}, {8, 22}, Qt::white, 2.5);
         }},
        {"gm_ptt_on.png", [](QPainter& p) { button(p, red); letters(p, "PTT", Qt::white, {2, 2, 28, 28}, 10); }},
        {"gm_ptt_off.png", [](QPainter& p) { button(p, grey); letters(p, "PTT", ink, {2, 2, 28, 28}, 10); }},
        {"bluetooth.png", [](QPainter& p) { bluetoothRune(p); }},
        {"notification.png", [](QPainter& p) { bell(p); }},
        {"util.png", [](QPainter& p) { wrench(p); }},
        {"message.png", [](QPainter& p) { envelope(p); }},
        {"contact_list.png", [](QPainter& p) { person(p); }},
        {"journal.png", [](QPainter& p) { book(p); }},
        {"indDirect.png", [](QPainter& p) {
             arrow(p, {4, 11}, {28, 11}, ink, 2.5);
             arrow(p, {28, 21}, {4, 21}, ink, 2.5);
         }},
        {"indScan.png", [](QPainter& p) {
             pen(p, ink, 2);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(4, 4, 24, 24));
             p.drawEllipse(QRectF(10, 10, 12, 12));
             p.drawLine(QPointF(16, 16), QPointF(26, 8));
         }},
        {"indEmergency.png", [](QPainter& p) {
             p.setPen(QPen(red.darker(), 1));
             p.setBrush(red);
             p.drawPolygon(QPolygonF({{16, 3}, {30, 28}, {2, 28}}));
             // The text box starts at y 8, not 3, which moves the mark's centre to 18, into the
             // wide part of the triangle.
             letters(p, "!", Qt::white, {2, 8, 28, 20}, 16);
         }},
        {"indMonitor.png", [](QPainter& p) {
             pen(p, ink, 2);
             p.setBrush(paper);
             QPainterPath e;
             e.moveTo(3, 16);
             // A quadratic curve passes halfway between chord and control point: (16 + 2 * 4 + 16)
             // / 4 = 10. The lids thus reach y 10 and 22, and the pupil of radius 4.5 around 16
             // fits between.
             e.quadTo(16, 4, 29, 16);
             e.quadTo(16, 28, 3, 16);
             p.drawPath(e);
             p.setBrush(ink);
             p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
         }},
        {"indList.png", [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(ink);
             for (int i = 0; i < 3; ++i) {
                 p.drawEllipse(QPointF(6, 8 + i * 8), 2.2, 2.2);
                 p.drawRect(QRectF(11, 6.5 + i * 8, 17, 3));
             }
         }},
        {"indLock.png", [](QPainter& p) { padlock(p); }},
    };
    return list;
}

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the fill is needed for a clear background.
    img.fill(Qt::transparent);
    return img;
}

bool writeLogo(const QDir& dir)
{
    // The about box's framed picture, 128 x 58.
    QImage img(128, 58, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 128, 58);
    g.setColorAt(0, QColor(230, 238, 250));
    g.setColorAt(1, QColor(190, 210, 240));
    // JPEG has no alpha, so the picture is opaque; the gradient covers every pixel, which spares a
    // fill beforehand.
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawEllipse(QRectF(8, 11, 36, 36));
    pen(p, Qt::white, 3);
    p.setBrush(Qt::NoBrush);
    // Arcs from 30 to 150 and 210 to 330 degrees leave gaps left and right. Their rectangle, the
    // disc and the dot share the centre (26, 29).
    p.drawArc(QRectF(16, 19, 20, 20), 30 * 16, 120 * 16);
    p.drawArc(QRectF(16, 19, 20, 20), 210 * 16, 120 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(26, 29), 3.5, 3.5);
    letters(p, "PELK", blue.darker(130), QRectF(46, 8, 78, 28), 22);
    letters(p, "V-612", ink, QRectF(46, 32, 78, 18), 12, false);
    p.end();
    return img.save(dir.filePath("pelk.jpg"), "JPG", 92);
}

bool writeChipIcon(const QDir& dir)
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    chip(p, blue.darker(130));
    letters(p, "K", Qt::white, QRectF(7, 7, 18, 18), 12);
    p.end();
    // ICO is written by a Qt image plugin; where that is missing, save returns false and main
    // reports it.
    return img.save(dir.filePath("chip.ico"), "ICO");
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need the application object, so it comes before any drawing. It also takes Qt's own
    // options out of argc and argv, so the check below counts just what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [sheet.png]\n", argv[0]);
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    int failed = 0;
    const int perRow = 12;
    // Cells of 72 x 72 in rows of 12, the row count rounded up: 25 icons would give (25 + 11) / 12
    // = 3 rows, 216 pixels high.
    QImage sheet(perRow * 72, ((icons().size() + perRow - 1) / perRow) * 72, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter sp(&sheet);
    int n = 0;
    for (const auto& icon : icons()) {
        QImage img = canvas(32, 32);
        // A painter of its own for each icon, so that pen, brush, font and mode left by one
        // drawing do not reach the next.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        icon.second(p);
        p.end();
        // A failed file is counted and the loop goes on, so one run names all the icons that could
        // not be written.
        if (!img.save(dir.filePath(icon.first), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(icon.first));
            ++failed;
        }
        // The icon is doubled to 64 and set 4 into its cell: n = 13 is column 1 of row 1, counted
        // from 0, at x = 76 and y = 76.
        sp.drawImage(QRect((n % perRow) * 72 + 4, (n / perRow) * 72 + 4, 64, 64), img);
        ++n;
    }
    sp.end();
    if (argc == 3)
        sheet.save(QString::fromLocal8Bit(argv[2]));
    if (!writeLogo(dir) || !writeChipIcon(dir)) {
        std::fprintf(stderr, "cannot write the logo or the window icon\n");
        ++failed;
    }
    return failed ? 1 : 0;
}
