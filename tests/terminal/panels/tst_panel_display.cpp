// The emulated radio display: the rules of the radio's display texts, the
// indicator strip, the display's geometry for every front, the items a text
// draws, the volume view and its timing, and a picture for the gallery.
#include "terminal/panels/TDispParse.h"
#include "terminal/panels/TIndPanel.h"
#include "terminal/panels/TTermDisplay.h"
#include <QDir>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Esc, E and Nul are the building blocks of the display texts below. E is ESC [, the start of a
// control sequence. Nul is a one-character string holding U+0000, made from a QChar because a C
// string literal would end at the zero and add nothing. In most rows it matters whether Nul closes
// the text: characters that no U+0000 closes are never shown.
const QChar Esc(0x1B);
const QString E = QString(Esc) + QLatin1Char('[');
const QString Nul(QChar(0));

QString u(const char* s) { return QString::fromUtf8(s); }

// Picks the items of one type out of what a line has drawn, keeping the drawing order, so first()
// and the indexes used below mean "drawn first". The pointers belong to the line, and a new text
// replaces its items, so the tests call this again after each setText instead of keeping an old
// result.
template <typename T>
QList<const T*> itemsOf(const TTermDisplayText& line)
{
    QList<const T*> out;
    for (const QGraphicsItem* i : line.drawn())
        if (auto* t = dynamic_cast<const T*>(i))
            out << t;
    return out;
}

} // namespace

// The tests climb in three layers: the parser alone, the indicator strip alone, then the whole
// display that uses both. Qt Test runs a slot once for each row of the slot with the same name
// plus _data, or just once if there is none. No fixture is shared; each test builds the objects it
// needs, so a test can be added, moved or run by itself.
class TstPanelDisplay : public QObject
{
    Q_OBJECT
private slots:
    void parser_data();
    void parser();
    void parserKeepsPositionAndSize();
    void parserBounds();

    void stripOrderAndGaps();
    void stripStates();
    void stripRssiBars();
    void stripResetKeepsIcons();

    void geometry_data();
    void geometry();
    void emptyStripRow_data();
    void emptyStripRow();
    void textItems();
    void textNeedsClosingNul();
    void textAlignAndPosition();
    void cellBar();
    void glyphs();
    void screens();
    void regionsBeyondGrid();
    void offChangesNothing();
    void volumeView();
    void volumeWhileOff();
    void gallery();
};

// ---- parser ----------------------------------------------------------------

void TstPanelDisplay::parser_data()
{
    // The row name tells which rule is tried, and the columns are the input followed by the full
    // parser state expected after it. A row must therefore spell out the fields its text leaves
    // alone too: row 1, column 0, align 0, point size 0 for "no size given". The starting text
    // colour is written as 0 in some rows and as Black in others; both mean the same value.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<int>("icons");
    QTest::addColumn<int>("row");      // -1: unchanged (stays 1)
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("fg");
    QTest::addColumn<int>("bg");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("attr");

    using P = TDispParse;
    QTest::newRow("red ABC") << E + "0;31mABC" + Nul << QStringList{"ABC"} << 0 << 1 << 0 << 0 << 0 << int(P::Red)
                             << int(P::DefBg) << false << 0;
    // The colour is applied as soon as its sequence is read, but ABC is no run because nothing
    // closes it. State and text are thus judged separately, and this row would catch a parser that
    // throws away the whole input when the closing U+0000 is absent.
    QTest::newRow("no closing nul") << E + "0;31mABC" << QStringList{} << 0 << 1 << 0 << 0 << 0 << int(P::Red)
                                    << int(P::DefBg) << false << 0;
    QTest::newRow("plain") << "ABC" + Nul << QStringList{"ABC"} << 0 << 1 << 0 << 0 << 0 << int(P::Black)
                           << int(P::DefBg) << false << 0;
    // Without a semicolon, 7m is no attribute sequence. ESC [ is swallowed, the rest stays as the
    // text 7mABC, and inverse is not set.
    QTest::newRow("single SGR without ;") << E + "7mABC" + Nul << QStringList{"7mABC"} << 0 << 1 << 0 << 0 << 0
                                          << int(P::Black) << int(P::DefBg) << false << 0;
    QTest::newRow("size 2") << E + "2S" << QStringList{} << 0 << 1 << 0 << 0 << 18 << int(P::Black)
                            << int(P::DefBg) << false << 0;
    // S picks one of three sizes: 2 gives 18 points, 1 gives 16, and another number, here 7, gives
    // 14.
    QTest::newRow("size 1") << E + "1S" << QStringList{} << 0 << 1 << 0 << 0 << 16 << 0 << int(P::DefBg) << false << 0;
    QTest::newRow("size other") << E + "7S" << QStringList{} << 0 << 1 << 0 << 0 << 14 << 0 << int(P::DefBg) << false
                                << 0;
    QTest::newRow("right align") << E + "1FR" + Nul << QStringList{"R"} << 0 << 1 << 0 << 1 << 0 << 0 << int(P::DefBg)
                                 << false << 0;
    QTest::newRow("position at the end") << E + "2;5H" << QStringList{} << 0 << 2 << 5 << 0 << 0 << 0
                                         << int(P::DefBg) << false << 0;
    // The same sequence as in the row before, but with a U+0000 after it: now it is shown as the
    // text 2;5H and moves nothing, so row and column keep their start values. A position counts
    // only when H is the very last character, which is why the display tests send it as a text of
    // its own.
    QTest::newRow("position then nul is text") << E + "2;5H" + Nul << QStringList{"2;5H"} << 0 << 1 << 0 << 0 << 0
                                               << 0 << int(P::DefBg) << false << 0;
    // DROP is followed by another sequence and not by U+0000, so it is lost. Only the run that
    // ends the text survives, in the colour set last.
    QTest::newRow("text between sequences dropped")
        << E + "1;32mDROP" + E + "0;34mKEEP" + Nul << QStringList{"KEEP"} << 0 << 1 << 0 << 0 << 0 << int(P::Blue)
        << int(P::DefBg) << false << 0;
    // A body may start with the semicolon, but here the 01 after it does not turn bold on, whereas
    // 0;01m in the row "bold and inverse" does.
    QTest::newRow("; first reads as 0") << E + ";01m" << QStringList{} << 0 << 1 << 0 << 0 << 0 << 0 << int(P::DefBg)
                                        << false << 0;
    // Both numbers of a body count: 1 gives bold and 07 inverse. The second sequence adds the red
    // background without undoing either, so attributes pile up within one text.
    QTest::newRow("bold, inverse, background")
        << E + "1;07m" + E + "4;41m" + "X" + Nul << QStringList{"X"} << 0 << 1 << 0 << 0 << 0 << 0 << int(P::Red)
        << true << int(P::AttrInverse);
    QTest::newRow("bold and inverse") << E + "0;01m" + E + "7;45mY" + Nul << QStringList{"Y"} << 0 << 1 << 0 << 0
                                      << 0 << 0 << int(P::Magenta) << true << int(P::AttrInverse);
    // The 22 in 2;22m leaves the faint bit that the 2 before it has just set, and bold stays off.
    // Blink and hidden come from the two numbers of the first body.
    QTest::newRow("attribute bits") << E + "5;08m" + E + "2;22m" + Nul << QStringList{} << 0 << 1 << 0 << 0 << 0 << 0
                                    << int(P::DefBg) << false << int(P::AttrBlink | P::AttrHidden | P::AttrFaint);
    QTest::newRow("cleared bits") << E + "7;27m" + E + "5;25m" << QStringList{} << 0 << 1 << 0 << 0 << 0 << 0
                                  << int(P::DefBg) << false << 0;
    // 39 takes the text colour back to Black. 49 also sets Black as the background, and not DefBg,
    // which is what a text without any background colour has. Bold from the first sequence
    // outlives both resets.
    QTest::newRow("colour resets 39 49") << E + "1;31m" + E + "9;39m" + E + "1;41m" + E + "4;49m"
                                         << QStringList{} << 0 << 1 << 0 << 0 << 0 << int(P::Black) << int(P::Black)
                                         << true << 0;
    QTest::newRow("unknown SGR ignored") << E + "9;99m" << QStringList{} << 0 << 1 << 0 << 0 << 0 << 0
                                         << int(P::DefBg) << false << 0;
    // Numbers have to fit 16 bits. 70000 does not and is read as 0, while the column after it is
    // still taken; 65535 in the next row is the largest value that passes.
    QTest::newRow("number too big reads 0") << E + "70000;3H" << QStringList{} << 0 << 0 << 3 << 0 << 0 << 0
                                            << int(P::DefBg) << false << 0;
    QTest::newRow("65535 reads") << E + "65535;1H" << QStringList{} << 0 << 65535 << 1 << 0 << 0 << 0
                                 << int(P::DefBg) << false << 0;
    // The three bytes ee bf 8d are U+EFCD in UTF-8, an icon character that ends the run before it.
    // "A" loses its trailing blanks, the blanks between the first two icons shrink to one, and the
    // two adjoining icons have no run between them. The literal is split before B because B is a
    // hex digit and would otherwise be read as part of the \x8d escape.
    QTest::newRow("icons split runs, spaces trimmed")
        << u("A  \xee\xbf\x8d   \xee\xbf\x8d\xee\xbf\x8d" "B ") + Nul << QStringList{"A", " ", "B"} << 3 << 1 << 0 << 0
        << 0 << 0 << int(P::DefBg) << false << 0;
    QTest::newRow("U and V are one-character bodies") << E + "U" + E + "VZ" + Nul << QStringList{"Z"} << 0 << 1 << 0
                                                      << 0 << 0 << 0 << int(P::DefBg) << false << 0;
    QTest::newRow("cut after ESC [") << "A" + E << QStringList{} << 0 << 1 << 0 << 0 << 0 << 0 << int(P::DefBg)
                                     << false << 0;
    // An ESC that no [ follows starts no sequence and stays in the run as an ordinary character,
    // so the expected run is two characters long.
    QTest::newRow("lone ESC is text") << QString(Esc) + "Q" + Nul << QStringList{QString(Esc) + "Q"} << 0 << 1 << 0
                                      << 0 << 0 << 0 << int(P::DefBg) << false << 0;
    QTest::newRow("M closes a body") << E + "1;2;3M" + "T" + Nul << QStringList{"T"} << 0 << 1 << 0 << 0 << 0 << 0
                                     << int(P::DefBg) << false << 0;
    QTest::newRow("empty") << QString() << QStringList{} << 0 << 1 << 0 << 0 << 0 << 0 << int(P::DefBg) << false << 0;
}

void TstPanelDisplay::parser()
{
    QFETCH(QString, text);
    QFETCH(QStringList, runs);
    QFETCH(int, icons);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, align);
    QFETCH(int, pointSize);
    QFETCH(int, fg);
    QFETCH(int, bg);
    QFETCH(bool, bold);
    QFETCH(int, attr);

    TDispParse p;
    // Start from a row other than 0, so that a text which leaves the row alone (1 expected) can be
    // told from one that sets it to 0, as the oversized number does.
    p.row = 1;
    p.parse(text);
    QCOMPARE(p.texts, runs);
    QCOMPARE(p.icons.size(), icons);
    QCOMPARE(int(p.row), row);
    QCOMPARE(int(p.column), column);
    QCOMPARE(int(p.align), align);
    QCOMPARE(p.pointSize, pointSize);
    QCOMPARE(int(p.fg), fg);
    QCOMPARE(int(p.bg), bg);
    QCOMPARE(p.bold, bold);
    QCOMPARE(int(p.attr), attr);
}

// Feeds several texts to one parser to separate what lasts from what starts afresh. Row, column,
// size and underline carry over to later texts; colours and bold begin anew with each one.
// Underline goes only when 24 asks for it. The display relies on this, since it sends size and
// position ahead of the text they apply to.
void TstPanelDisplay::parserKeepsPositionAndSize()
{
    TDispParse p;
    p.parse(E + "1S" + E + "4;04m" + E + "2;5H"); // a position sequence only at the very end
    QVERIFY(p.underline);
    p.parse(E + "1;31mX" + Nul); // a later text: colours start again, the rest stays
    QCOMPARE(int(p.row), 2);
    QCOMPARE(int(p.column), 5);
    QCOMPARE(p.pointSize, 16);
    QVERIFY(p.underline);
    QCOMPARE(int(p.fg), int(TDispParse::Red));
    p.parse("Y" + Nul);
    QCOMPARE(int(p.fg), int(TDispParse::Black));
    QVERIFY(!p.bold);
    p.parse(E + "1;24m");
    QVERIFY(!p.underline);
}

void TstPanelDisplay::parserBounds()
{
    // A text longer than the parser reads loses its closing U+0000 and shows nothing.
    TDispParse p;
    // The closing U+0000 counts towards MaxUnits. MaxUnits + 10 letters push it out of the part
    // that is read, so there is no run at all, not a shortened one. MaxUnits - 1 letters plus the
    // zero fill the limit exactly and come through whole.
    const QString longText = QString(TDispParse::MaxUnits + 10, QLatin1Char('a')) + Nul;
    p.parse(longText);
    QVERIFY(p.texts.isEmpty());
    const QString fits = QString(TDispParse::MaxUnits - 1, QLatin1Char('a')) + Nul;
    p.parse(fits);
    QCOMPARE(p.texts.size(), 1);
    QCOMPARE(p.texts.first().size(), TDispParse::MaxUnits - 1);
    // Every piece cut at the end of the text: nothing past it is read.
    for (const QString& cut : {E + "0;3", E + ";", E + "1", QString(E + "2;5"), E + "0;31m"}) {
        // Pointer and length are passed separately on purpose. A QString keeps a zero right behind
        // its last character, so a parser that went one unit too far would take it for the closing
        // U+0000 and turn the cut "1" into a run. The empty result also shows that the run left by
        // the text before the loop is cleared.
        p.parse(cut.constData(), cut.size());
        QVERIFY(p.texts.isEmpty());
    }
    QCOMPARE(TDispParse::bodyLength(nullptr, 0), 0);
}

// ---- strip -----------------------------------------------------------------

void TstPanelDisplay::stripOrderAndGaps()
{
    // Cells are square and as wide as the strip is high, 20 here, so the icons stand at 3, 23 and
    // 43. The width 315 given to setRect is not what the background gets: it starts at 0 and grows
    // by one cell per icon shown, to 60 for three.
    TIndPanel strip;
    strip.setRect(QRectF(3, 3, 315, 20), QColor(255, 255, 204));
    QCOMPARE(strip.background().rect(), QRectF(3, 3, 0, 20));
    strip.setScan(1);
    strip.setMonitor(1);
    strip.setRssi(3);
    const QList<QGraphicsItem*> want{const_cast<TIndIcon*>(&strip.scanItem()),
                                     const_cast<TIndIcon*>(&strip.monitorItem()),
                                     const_cast<TIndRssi*>(&strip.rssiItem())};
    QCOMPARE(strip.shownOrder(), want);
    QCOMPARE(strip.background().rect().width(), 60.0);
    QCOMPARE(strip.scanItem().x(), 3.0);
    QCOMPARE(strip.monitorItem().x(), 23.0);
    const qreal bars = strip.rssiItem().x();
    QCOMPARE(bars + strip.rssiItem().childrenBoundingRect().width() / 2, 53.0); // centred in the third cell
    QVERIFY(strip.rssiItem().group() == &strip);

    // Taking out the middle icon moves the one behind it a whole cell to the left and narrows the
    // background to 40. The icon removed leaves the group and is put far down in the stacking
    // order, at z -1000.
    strip.setMonitor(0);
    QCOMPARE(strip.shownOrder().size(), 2);
    QCOMPARE(strip.rssiItem().x(), bars - 20);
    QCOMPARE(strip.background().rect().width(), 40.0);
    QVERIFY(strip.monitorItem().group() == nullptr);
    QCOMPARE(strip.monitorItem().zValue(), -1000.0);

    // Repeating a state must change nothing. A second "on" that added a cell, or a second "off"
    // that took one away, would leave the background width out of step with the icons shown.
    strip.setScan(1); // already there
    QCOMPARE(strip.shownOrder().size(), 2);
    QCOMPARE(strip.background().rect().width(), 40.0);
    strip.setMonitor(0); // not there
    QCOMPARE(strip.background().rect().width(), 40.0);
}

void TstPanelDisplay::stripStates()
{
    TIndPanel strip;
    strip.setRect(QRectF(0, 0, 200, 10), Qt::yellow);
    strip.setPwr(2);
    QCOMPARE(strip.pwrItem().text(), QStringLiteral("H"));
    QCOMPARE(strip.shownOrder().size(), 1);
    // 5 is no power level the strip knows, so the letter H from before stays and the icon is not
    // added twice. Only 0 empties the letter and takes the icon off.
    strip.setPwr(5);
    QCOMPARE(strip.pwrItem().text(), QStringLiteral("H"));
    QCOMPARE(strip.shownOrder().size(), 1);
    strip.setPwr(1);
    QCOMPARE(strip.pwrItem().text(), QStringLiteral("L"));
    strip.setPwr(0);
    QCOMPARE(strip.pwrItem().text(), QString());
    QVERIFY(strip.shownOrder().isEmpty());

    strip.setDirect(2);
    QVERIFY(strip.shownOrder().isEmpty());
    // Scan and Bluetooth count 2 as on, and 3 leaves them showing. For the five setters in the
    // loop below, 2 does not show the icon and only 1 does. That gives 2 + 5 = 7 icons, and 70 for
    // the width at 10 per cell.
    strip.setScan(2);
    strip.setBluetooth(2);
    QCOMPARE(strip.shownOrder().size(), 2);
    strip.setScan(3);
    strip.setBluetooth(3);
    QCOMPARE(strip.shownOrder().size(), 2);
    // The braced list holds pointers to members, so the setters named in it must have one and the
    // same signature; otherwise the type of op cannot be deduced.
    for (auto op : {&TIndPanel::setMonitor, &TIndPanel::setList, &TIndPanel::setEmergency, &TIndPanel::setLock,
                    &TIndPanel::setDirect}) {
        (strip.*op)(2);
        QCOMPARE(strip.shownOrder().size(), 2);
    }
    for (auto op : {&TIndPanel::setMonitor, &TIndPanel::setList, &TIndPanel::setEmergency, &TIndPanel::setLock,
                    &TIndPanel::setDirect})
        (strip.*op)(1);
    QCOMPARE(strip.shownOrder().size(), 7);
    QCOMPARE(strip.background().rect().width(), 70.0);
    // Icons fit their square cell.
    const QRectF lock = strip.lockItem().sceneBoundingRect();
    QVERIFY(lock.width() <= 10.01 && lock.height() <= 10.01);
    QVERIFY(!strip.lockItem().pixmap().isNull());
}

void TstPanelDisplay::stripRssiBars()
{
    // The level is read off the drawn shape. A bar counts as raised when its third corner lies
    // more than 1.6 above the zero line of the item, y growing downwards; 1.6 is 0.08 of the 20
    // high cell, and 1e-9 absorbs rounding. The lambda holds the strip by reference, so each call
    // sees the level set last.
    TIndPanel strip;
    strip.setRect(QRectF(0, 0, 200, 20), Qt::yellow);
    auto raised = [&] {
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            const QPolygonF poly = strip.rssiItem().barItem(k)->polygon();
            if (poly[2].y() < -1.6 - 1e-9)
                ++n;
        }
        return n;
    };
    // Indexed by level; entry 0 is a filler because level 0 takes the whole indicator off and is
    // tried last. Levels 1 and 2 show it with no bar raised, then each level raises one more until
    // all four stand at 6. Anything above, up to 255, stays at four.
    const int want[] = {-1, 0, 0, 1, 2, 3, 4, 4};
    for (int level = 1; level <= 7; ++level) {
        strip.setRssi(quint8(level));
        QCOMPARE(raised(), want[level]);
    }
    strip.setRssi(255);
    QCOMPARE(raised(), 4);
    // The tallest bar reaches 0.8 of the cell above the bottom line at 0.9 of it.
    const QRectF all = strip.rssiItem().mapRectToScene(strip.rssiItem().childrenBoundingRect());
    QCOMPARE(all.bottom(), 18.0);
    QVERIFY(qAbs(all.top() - 2.0) < 0.01);
    QVERIFY(qAbs(all.width() - 16.0) < 0.01);
    strip.setRssi(0);
    QVERIFY(strip.shownOrder().isEmpty());
}

void TstPanelDisplay::stripResetKeepsIcons()
{
    TIndPanel strip;
    strip.setRect(QRectF(3, 3, 300, 20), Qt::yellow);
    strip.setScan(1);
    strip.setMonitor(1);
    strip.setPwr(1);
    strip.setRssi(4);
    strip.setBluetooth(1);
    // Reset takes off scan, power, signal level and Bluetooth but leaves the monitor icon, which
    // closes up to the left edge. The display shows the same effect when it is switched off.
    strip.reset();
    QCOMPARE(strip.shownOrder().size(), 1);
    QCOMPARE(strip.shownOrder().first(), static_cast<const QGraphicsItem*>(&strip.monitorItem()));
    QCOMPARE(strip.monitorItem().x(), 3.0); // scan's gap closed
    QCOMPARE(strip.pwrItem().text(), QString());
    // Setting the rectangle again puts the background back to width 0 while the monitor icon keeps
    // its place in the list and its position.
    strip.setRect(QRectF(3, 3, 300, 20), Qt::yellow);
    QCOMPARE(strip.background().rect().width(), 0.0);
    QCOMPARE(strip.monitorItem().x(), 3.0);
    QCOMPARE(strip.shownOrder().size(), 1);
}

// ---- display ---------------------------------------------------------------

void TstPanelDisplay::geometry_data()
{
    // Width and height in pixels, then the grid. Two tests run over these rows: geometry and,
    // through its own _data slot, emptyStripRow. A front added here is checked by both.
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("columns");
    QTest::newRow("audio only") << 200 << 70 << 2 << 16;
    QTest::newRow("accessory port") << 320 << 80 << 3 << 16;
    QTest::newRow("DM series") << 320 << 110 << 4 << 100;
    QTest::newRow("GM variant 3") << 280 << 120 << 5 << 16;
    QTest::newRow("GM variant 2") << 280 << 70 << 2 << 16;
}

void TstPanelDisplay::geometry()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, lines);
    QFETCH(int, columns);
    TTermDisplay d;
    d.setSize(w, h);
    d.setGrid(quint16(lines), quint16(columns), QColor(230, 230, 230));
    QCOMPARE(d.size(), QSize(w, h));
    QCOMPARE(d.displayScene().sceneRect(), QRectF(0, 0, w, h));
    QCOMPARE(d.frameItem().rect(), QRectF(2, 2, w - 2, h - 2));
    QCOMPARE(d.frameItem().brush().color(), QColor(128, 128, 128));
    QCOMPARE(int(d.lineCount()), lines);
    QCOMPARE(int(d.columnCount()), columns);
    // Only the frame is in the scene until the display is on and something arrives.
    QCOMPARE(d.displayScene().items().size(), 1);
    d.setOn(true);
    QCOMPARE(d.frameItem().brush().color(), QColor(240, 240, 240));
    QCOMPARE(d.displayScene().items().size(), 1);

    // The text area lies inside the frame, 5 smaller than the display each way. For 320 x 110 with
    // four lines it is 315 x 105, a line is 26.25 high, and the strip takes 0.85 of that, 22.3125.
    // With one indicator on, its background is a square of that size.
    const QRectF area(3, 3, w - 5, h - 5);
    d.setScan(1);
    QVERIFY(d.isShown(&d.stripItem()));
    QCOMPARE(d.stripItem().background().rect(), QRectF(3, 3, (h - 5.0) / lines * 0.85, (h - 5.0) / lines * 0.85));
    d.setText(1, "X" + Nul);
    const auto runs = itemsOf<QGraphicsSimpleTextItem>(d.line(1));
    QCOMPARE(runs.size(), 1);
    // Row 0 belongs to the strip, so region 1 is drawn one line down. With 320 x 110 and four
    // lines, top is 3 + (105 - 1) / 4 = 29 and the run is centred at 29 + 13.125 = 42.125. Its
    // left margin is 0.02 of the width, so x is 3 + 6.3 = 9.3.
    const qreal lh = area.height() / lines;
    const qreal top = area.y() + (area.height() * 1 - 1) / lines;
    QCOMPARE(runs.first()->sceneBoundingRect().center().y(), top + lh / 2);
    QCOMPARE(runs.first()->x(), area.x() + 0.02 * area.width());
    // The volume view fits the text area.
    const QRectF body = d.volumeItem().bodyItem().rect();
    QVERIFY(area.contains(body));
    QCOMPARE(d.volumeItem().titleItem().text(), u("Громкость"));
}

// The top row of a display without indicators, as drawn: the glass alone, with no
// stroke of the strip's background; with an indicator on the strip shows.
void TstPanelDisplay::emptyStripRow_data() { geometry_data(); }

void TstPanelDisplay::emptyStripRow()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, lines);
    QFETCH(int, columns);
    TTermDisplay d;
    d.setSize(w, h);
    d.setGrid(quint16(lines), quint16(columns), QColor(230, 230, 230));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.setOn(true);
    d.setText(1, "X" + Nul); // shows the strip, as every text does
    QVERIFY(d.isShown(&d.stripItem()));
    // The row inside the frame's stroke, down to the strip's height.
    const int row = int((h - 5.0) / lines * 0.85);
    // Grabs the widget anew on each call and counts pixels darker than grey 160. The lit glass,
    // grey 240, passes; the grey 128 of a switched-off display would count as dark, so the display
    // has to be on first.
    auto darkPixels = [&] {
        const QImage img = d.grab().toImage();
        int dark = 0;
        for (int y = 4; y < 3 + row - 1; ++y)
            for (int x = 3; x < w - 4; ++x)
                dark += qGray(img.pixel(x, y)) < 160;
        return dark;
    };
    QCOMPARE(darkPixels(), 0);
    d.setPwr(2); // "H", and the strip's outline
    QVERIFY(darkPixels() > 0);
    d.setPwr(0);
    QCOMPARE(darkPixels(), 0);
}

void TstPanelDisplay::textItems()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    d.setOn(true);
    d.setText(1, E + "0;31mABC" + Nul);
    const auto runs = itemsOf<QGraphicsSimpleTextItem>(d.line(1));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first()->text(), QStringLiteral("ABC"));
    QCOMPARE(runs.first()->brush().color(), QColor(Qt::red));
    QCOMPARE(runs.first()->x(), 3 + 0.02 * 315);
    QCOMPARE(d.line(1).drawn().size(), 1); // no background of its own
    QCOMPARE(runs.first()->font().family(), QStringLiteral("Arial"));
    QVERIFY(d.isShown(&d.line(1)));
    QVERIFY(d.isShown(&d.stripItem()));
    QVERIFY(d.line(0).drawn().isEmpty());

    // A background colour draws a rectangle under the run; inverse is white on blue.
    d.setText(2, E + "1;42mG" + Nul);
    // Two items, the background first and the run after it, so the letter is painted on top. The
    // rectangle covers the full width of the line at row 2: top 3 + (210 - 1) / 4 = 55.25, height
    // 26.25.
    QCOMPARE(d.line(2).drawn().size(), 2);
    const auto* rect = dynamic_cast<const QGraphicsRectItem*>(d.line(2).drawn().first());
    QVERIFY(rect);
    QCOMPARE(rect->brush().color(), QColor(QStringLiteral("green")));
    QCOMPARE(rect->rect(), QRectF(3, 3 + (105.0 * 2 - 1) / 4, 315, 105.0 / 4));
    QVERIFY(itemsOf<QGraphicsSimpleTextItem>(d.line(2)).first()->font().bold());
    d.setText(3, E + "0;07mI" + Nul);
    QCOMPARE(itemsOf<QGraphicsRectItem>(d.line(3)).first()->brush().color(), QColor(QStringLiteral("blue")));
    QCOMPARE(itemsOf<QGraphicsSimpleTextItem>(d.line(3)).first()->brush().color(), QColor(Qt::white));

    // Region 0 draws only once an 'H' has moved it off the strip's row.
    d.setText(0, "ZERO" + Nul);
    QVERIFY(d.line(0).drawn().isEmpty());
    // Moving and drawing take two calls, since H works only at the very end of a text and the text
    // itself needs a closing U+0000. Column 50 of 100 starts the line halfway, at 3 + 157.5, and
    // the margin is 0.02 of the 157.5 that remain, so the run stands at 163.65.
    d.setText(0, E + "3;50H");
    d.setText(0, "ZERO" + Nul);
    const auto zero = itemsOf<QGraphicsSimpleTextItem>(d.line(0));
    QCOMPARE(zero.size(), 1);
    QCOMPARE(zero.first()->x(), 3 + 315 * 0.5 + 0.02 * 315 * 0.5);
    // Column beyond the grid: nothing drawn.
    d.setText(0, E + "1;100H");
    d.setText(0, "NO" + Nul);
    QVERIFY(d.line(0).drawn().isEmpty());
}

void TstPanelDisplay::textNeedsClosingNul()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    d.setOn(true);
    d.setText(1, E + "0;31mABC");
    QVERIFY(d.line(1).drawn().isEmpty());
    d.setText(1, "ABC" + Nul);
    QCOMPARE(itemsOf<QGraphicsSimpleTextItem>(d.line(1)).size(), 1);
    QVERIFY(d.line(0).drawn().isEmpty());
    // A new text replaces the old items.
    d.setText(1, "DEF" + Nul);
    QCOMPARE(d.line(1).drawn().size(), 1);
    QCOMPARE(itemsOf<QGraphicsSimpleTextItem>(d.line(1)).first()->text(), QStringLiteral("DEF"));
}

void TstPanelDisplay::textAlignAndPosition()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    d.setOn(true);
    // A text with only a size draws nothing but is remembered, so the R after it comes out at 18
    // points. Right alignment puts the right edge of the run at 0.98 of the width, 3 + 308.7 =
    // 311.7.
    d.setText(1, E + "2S");
    d.setText(1, E + "1FR" + Nul); // the size stays from the text before
    QCOMPARE(d.line(1).textFont().pointSize(), 18);
    // value(0) gives a null pointer for an empty list where first() would be invalid, so a missing
    // run ends in a failed check.
    auto run = itemsOf<QGraphicsSimpleTextItem>(d.line(1)).value(0);
    QVERIFY(run);
    QCOMPARE(run->font().pointSize(), 18);
    QCOMPARE(run->sceneBoundingRect().right(), 3 + 0.98 * 315);
    d.setText(1, E + "2F" + E + "0;30mC" + Nul);
    run = itemsOf<QGraphicsSimpleTextItem>(d.line(1)).value(0);
    QCOMPARE(run->sceneBoundingRect().center().x(), 3 + 315 / 2.0);

    // ESC [ 2 ; 5 H at the very end moves the line; later texts draw there.
    d.setText(1, E + "2;5H");
    QCOMPARE(int(d.line(1).row()), 2);
    QCOMPARE(int(d.line(1).column()), 5);
    // Q is placed from the left although the run before was centred: alignment holds for one text
    // only, unlike size and position. Column 5 shifts the start by 15.75 and leaves 299.25, so x
    // is 3 + 15.75 + 5.985 = 24.735.
    d.setText(1, "Q" + Nul);
    run = itemsOf<QGraphicsSimpleTextItem>(d.line(1)).value(0);
    QCOMPARE(run->x(), 3 + 315 * 5 / 100.0 + 0.02 * (315 - 315 * 5 / 100.0));
    QCOMPARE(run->sceneBoundingRect().center().y(), 3 + (105.0 * 2 - 1) / 4 + 105.0 / 8);
}

void TstPanelDisplay::cellBar()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    d.setOn(true);
    const QString bar(QChar(0xEFCD));
    // U+EFCD turns the line into a bar of cells. There are three cells of 315 / 3 = 105 even with
    // two bar characters and two runs. The runs divide the width by their own number instead,
    // 157.5 each, so A stands at 6.15 and B at 163.65, not at the cell edges.
    d.setText(1, bar + "A" + bar + "B" + Nul);
    const auto cells = itemsOf<QGraphicsRectItem>(d.line(1));
    QCOMPARE(cells.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cells[i]->brush().color(), QColor(0, 0, 255));
        QCOMPARE(cells[i]->pen().color(), QColor(160, 160, 164));
        QCOMPARE(cells[i]->rect().width(), 105.0);
        QCOMPARE(cells[i]->rect().x(), 3 + 105.0 * i);
    }
    const auto runs = itemsOf<QGraphicsSimpleTextItem>(d.line(1));
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0]->text(), QStringLiteral("A"));
    QCOMPARE(runs[1]->text(), QStringLiteral("B"));
    QCOMPARE(runs[0]->brush().color(), QColor(Qt::white));
    QCOMPARE(runs[0]->x(), 3 + 0.02 * 157.5);
    QCOMPARE(runs[1]->x(), 3 + 157.5 + 0.02 * 157.5);
    // Runs are drawn over the cells.
    QVERIFY(d.line(1).drawn().indexOf(const_cast<QGraphicsSimpleTextItem*>(runs[0]))
            > d.line(1).drawn().indexOf(const_cast<QGraphicsRectItem*>(cells[2])));
}

void TstPanelDisplay::glyphs()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    d.setOn(true);
    // Worked out for this grid: lh is 26.25, top 29, and the glyph is 0.8 * 26.25 = 21 high. With
    // m = 3.15 it sits at x 9.3 and y 29 + 13.125 - 10.5 = 31.625. The run then has 278.25 left
    // from 33.45 on and starts at 39.015.
    const qreal lh = 105.0 / 4;
    const qreal top = 3 + (105.0 - 1) / 4;
    for (ushort c : {0xEFCA, 0xEFE6, 0xEFEC, 0xEFF5, 0xEFFD, 0xEFFF}) {
        d.setText(1, QString(QChar(c)) + "T" + Nul);
        const auto pix = itemsOf<QGraphicsPixmapItem>(d.line(1));
        QCOMPARE(pix.size(), 1);
        QVERIFY2(!pix.first()->pixmap().isNull(), qPrintable(QString::number(c, 16)));
        QVERIFY(qAbs(pix.first()->sceneBoundingRect().height() - 0.8 * lh) < 0.01);
        const qreal m = 0.01 * 315;
        QCOMPARE(pix.first()->pos(), QPointF(3 + 2 * m, top + lh / 2 - 0.4 * lh));
        // The run starts after the glyph.
        const qreal x = 3 + m + 0.8 * lh + 2 * m;
        const qreal w = 315 - 2 * m - 0.8 * lh - 3 * m;
        QCOMPARE(itemsOf<QGraphicsSimpleTextItem>(d.line(1)).first()->x(), x + 0.02 * w);
    }
    // The arrow advances too; a background goes under the glyph, not under the run.
    d.setText(1, E + "1;41m" + QChar(0xEFED) + "T" + Nul);
    QCOMPARE(itemsOf<QGraphicsPolygonItem>(d.line(1)).size(), 1);
    QCOMPARE(itemsOf<QGraphicsRectItem>(d.line(1)).size(), 1);
    QCOMPARE(itemsOf<QGraphicsPolygonItem>(d.line(1)).first()->brush().color(), QColor(0, 174, 0));
    // Only the first icon character draws; unknown ones draw nothing.
    d.setText(1, QString(QChar(0xE001)) + QChar(0xEFCA) + "T" + Nul);
    QVERIFY(itemsOf<QGraphicsPixmapItem>(d.line(1)).isEmpty());
    QCOMPARE(itemsOf<QGraphicsSimpleTextItem>(d.line(1)).size(), 1);
}

void TstPanelDisplay::screens()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    d.setOn(true);
    // Some icon characters take over the whole text area instead of their line, though the text
    // goes to region 2. Three rectangles are stacked: the full area, a centred one 0.9 * 105 =
    // 94.5 high with a translucent outline, and a coloured one on top. U+EFD0 gives dark red with
    // a "!" ahead of the text; U+EFFE gives green with a white tick polygon and no "!".
    d.setText(2, QString(QChar(0xEFD0)) + "Alarm" + Nul);
    auto rects = itemsOf<QGraphicsRectItem>(d.line(2));
    QCOMPARE(rects.size(), 3);
    QCOMPARE(rects[0]->rect(), QRectF(3, 3, 315, 105));
    QCOMPARE(rects[1]->rect().height(), 0.9 * 105);
    QCOMPARE(rects[1]->rect().center(), QRectF(3, 3, 315, 105).center());
    QCOMPARE(rects[2]->brush().color(), QColor(128, 0, 0));
    QCOMPARE(rects[1]->pen().color().alpha(), 100);
    const auto texts = itemsOf<QGraphicsSimpleTextItem>(d.line(2));
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0]->text(), QStringLiteral("!"));
    QCOMPARE(texts[0]->sceneBoundingRect().center().x(), 3 + 315 / 2.0);
    QCOMPARE(texts[1]->text(), QStringLiteral("Alarm"));

    d.setText(2, QString(QChar(0xEFFE)) + "OK" + Nul);
    rects = itemsOf<QGraphicsRectItem>(d.line(2));
    QCOMPARE(rects[2]->brush().color(), QColor(0, 128, 0));
    const auto tick = itemsOf<QGraphicsPolygonItem>(d.line(2));
    QCOMPARE(tick.size(), 1);
    QCOMPARE(tick.first()->brush().color(), QColor(Qt::white));
}

void TstPanelDisplay::regionsBeyondGrid()
{
    TTermDisplay d;
    d.setSize(280, 120);
    // A request for nine lines is cut to six.
    d.setGrid(9, 16, QColor(230, 230, 230));
    QCOMPARE(int(d.lineCount()), 6);
    TTermDisplay four;
    four.setSize(320, 110);
    four.setGrid(4, 100, QColor(230, 230, 230));
    four.setOn(true);
    // With four lines the regions are 0 to 3. A text for 4 or 6 is dropped completely: it does not
    // even bring up the strip, which a text for a valid region does.
    four.setText(6, "X" + Nul);
    four.setText(4, "X" + Nul);
    QVERIFY(four.shownItems().isEmpty());
}

void TstPanelDisplay::offChangesNothing()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    // While the display is off, texts, indicators and volume are dropped: no item appears and the
    // volume timer does not start. The test therefore sends text and scan again after switching
    // on.
    d.setText(1, "X" + Nul);
    d.setScan(1);
    d.setVolume(50);
    QVERIFY(d.shownItems().isEmpty());
    QVERIFY(!d.volumeTimer().isActive());
    d.setOn(true);
    d.setText(1, "X" + Nul);
    d.setScan(1);
    d.setMonitor(1);
    QCOMPARE(d.shownItems().size(), 5); // strip and the four lines
    // Switching off takes everything but the frame out of the scene and deletes what the lines had
    // drawn. The strip is reset, so scan goes and monitor stays in its list, although the strip
    // itself is no longer shown.
    d.setOn(false);
    QVERIFY(d.shownItems().isEmpty());
    QCOMPARE(d.displayScene().items().size(), 1);
    QVERIFY(d.line(1).drawn().isEmpty());
    QCOMPARE(d.stripItem().shownOrder().size(), 1); // the monitor icon stays in the strip
    QCOMPARE(d.frameItem().brush().color(), QColor(128, 128, 128));
}

void TstPanelDisplay::volumeView()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    d.setOn(true);
    d.setText(1, "ABC" + Nul);
    // The volume view stands in for the strip and all lines: five shown items become one. The
    // lines keep their drawn items meanwhile, which is why ABC is back after the timer without
    // being sent again.
    d.setVolume(40);
    QCOMPARE(d.shownItems().size(), 1);
    QVERIFY(d.isShown(&d.volumeItem()));
    QCOMPARE(d.volumeItem().progress().value(), 40);
    QVERIFY(d.volumeItem().barProxy().widget() == &d.volumeItem().progress());
    QVERIFY(d.volumeTimer().isActive());
    QVERIFY(d.volumeTimer().isSingleShot());
    QCOMPARE(d.volumeTimer().interval(), 1000);
    const QRect bar = d.volumeItem().progress().geometry();
    // 0.9 * 105 = 94.5 is the height of the view and a tenth of it is left out of the width: 0.7 *
    // (315 - 9.45) = 213.885, cut to 213.
    QCOMPARE(bar.width(), int(0.7 * (315 - 0.1 * 0.9 * 105)));
    QVERIFY(bar.height() >= 20);

    // Without further calls the strip and the lines come back when the timer ends.
    QSignalSpy ended(&d.volumeTimer(), &QTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(ended.wait(5000));
    // 900 and not 1000, because a default QTimer may fire a few per cent early and the clock
    // starts a little after the timer does. The 5000 above only limits how long a failing run
    // waits.
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(!d.isShown(&d.volumeItem()));
    QCOMPARE(d.shownItems().size(), 5);
    QCOMPARE(itemsOf<QGraphicsSimpleTextItem>(d.line(1)).first()->text(), QStringLiteral("ABC"));

    // A text or an indicator brings them back at once.
    d.setVolume(60);
    QVERIFY(d.isShown(&d.volumeItem()));
    d.setRssi(3);
    QVERIFY(!d.isShown(&d.volumeItem()));
    QVERIFY(!d.volumeTimer().isActive());
    d.setVolume(70);
    d.setText(2, "D" + Nul);
    QVERIFY(!d.isShown(&d.volumeItem()));
    d.setVolume(80);
    d.ClrVolume(); // as a key press does
    QVERIFY(!d.isShown(&d.volumeItem()));
    QCOMPARE(d.shownItems().size(), 5);
}

void TstPanelDisplay::volumeWhileOff()
{
    TTermDisplay d;
    d.setSize(320, 110);
    d.setGrid(4, 100, QColor(230, 230, 230));
    d.setOn(true);
    d.setVolume(40);
    // Switching off stops the timer, so from here on nothing takes the view down by itself.
    // Switching on does not count as an update either; the next text does it.
    d.setOn(false);
    QVERIFY(!d.volumeTimer().isActive());
    QVERIFY(d.isShown(&d.volumeItem())); // left up until the display is on and an update arrives
    d.setOn(true);
    QVERIFY(d.isShown(&d.volumeItem()));
    d.setText(1, "X" + Nul);
    QVERIFY(!d.isShown(&d.volumeItem()));
}

void TstPanelDisplay::gallery()
{
    // The picture goes where KV_GALLERY_DIR points, or into gallery under the current directory.
    // mkpath also succeeds when the directory exists already, so the test can be repeated.
    const QString dir = qEnvironmentVariable("KV_GALLERY_DIR", QDir::currentPath() + "/gallery");
    QVERIFY(QDir().mkpath(dir));
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, QColor(230, 230, 230));
    page.setPalette(pal);
    auto* lay = new QVBoxLayout(&page);
    auto* text = new TTermDisplay;
    auto* vol = new TTermDisplay;
    for (TTermDisplay* d : {text, vol}) {
        d->setSize(320, 110);
        d->setGrid(4, 100, QColor(230, 230, 230));
        d->setOn(true);
        // Adding a display to the layout makes it a child of page, which deletes it when the test
        // ends; that is why nothing is deleted by hand.
        lay->addWidget(d);
    }
    text->setRssi(6);
    text->setPwr(2);
    text->setScan(1);
    text->setMonitor(1);
    text->setDirect(1);
    text->setBluetooth(1);
    text->setText(1, E + "1S" + E + "2F" + E + "0;01m" + u("Канал 1") + Nul);
    text->setText(2, QString(QChar(0xEFF5)) + u("Сообщение") + Nul);
    text->setText(3, E + "1F" + QChar(0xEFCD) + "Menu" + QChar(0xEFCD) + "Back" + QChar(0xEFCD) + "OK" + Nul);
    vol->setText(1, "X" + Nul);
    // The volume view lasts only 1000 ms, and its timer runs on while the window is being waited
    // for. Set it last, just before show, or the picture would have the ordinary text in its
    // place.
    vol->setVolume(40);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage img = page.grab().toImage();
    QVERIFY(img.save(dir + "/display.png"));
    // A rough check that something was painted: every second pixel in each direction is sampled,
    // and more than 20 different colours must turn up. A blank page would have far fewer. The
    // count is printed on failure.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            colours.insert(img.pixel(x, y));
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstPanelDisplay)
#include "tst_panel_display.moc"
