// The LED widgets: a front-panel LED stepping through the radio's indicator
// states (patterns, repeats, blinking) and a row of on/off LEDs.
#include "widgets/TTermLed.h"
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

// One tick of the LED's step timer, without waiting for it.
void tick(TTermLed& led) { QVERIFY(QMetaObject::invokeMethod(&led, "Tmr")); }

// The lamp as a string of '1' (on colour) and '0' (anything else), one per tick.
QString run(TTermLed& led, int ticks)
{
    QString s;
    for (int i = 0; i < ticks; ++i) {
        // The lamp is read after the tick, so the string leaves out the state before the first
        // one.
        tick(led);
        s += led.isLit() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return s;
}

// Differs from the widget's default off colour, so a match shows that setColors took effect.
const QColor Off(200, 200, 200);

} // namespace

// Most slots step the LED by hand through tick(), which keeps them independent of real time;
// timerRealTicks alone waits for the timer.
class TstPanelLed : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this first and then runs patterns() once for each row.
    void patterns_data();
    void patterns();
    void blinkStartsFromCurrentColour();
    void offStopsBlinking();
    void otherStateKeepsColour();
    void timerRealTicks();
    void ledGeometry();
    void rowGeometry();
    void rowSetLed();
};

void TstPanelLed::patterns_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("time");
    QTest::addColumn<int>("rep");
    QTest::addColumn<bool>("litAtOnce");
    QTest::addColumn<int>("intervalMs"); // 0: timer stopped
    QTest::addColumn<QString>("ticks");  // lamp after each tick
    QTest::addColumn<bool>("runsAfter");

    // Bits are taken from the lowest up: 0x0005 over four steps gives 1, 0, 1, 0 and then wraps.
    // Time counts in units of 25 ms, so 4 makes 100 ms.
    QTest::newRow("pattern 0101 endless") << 1 << 4 << 0x0005 << 4 << 0 << true << 100 << "10101010" << true;
    // The repeat number counts ticks, not whole patterns: five ticks show 1, 0, 1, 0, 1 and the
    // sixth turns the lamp off and stops the timer.
    QTest::newRow("pattern with 5 repeats") << 1 << 2 << 0x0001 << 4 << 5 << true << 100 << "101010" << false;
    QTest::newRow("steady on") << 1 << 0 << 0 << 0 << 0 << true << 0 << "" << false;
    // The mask has 16 bits, so of the 20 steps the first 16 are lit and the last 4 dark; tick 21
    // wraps to step 0 and is lit again.
    QTest::newRow("steps 16 and above dark") << 1 << 20 << 0xFFFF << 1 << 0 << true << 25
                                            << "11111111111111110000" "1" << true;
    // Time 0 falls back to 125 ms here, and the lamp stays dark until the first tick toggles it.
    QTest::newRow("blink state 8 default time") << 8 << 3 << 0 << 0 << 7 << false << 125 << "101010" << true;
    QTest::newRow("blink state 3, 250 ms") << 3 << 0 << 0 << 10 << 0 << false << 250 << "1010" << true;
    QTest::newRow("off") << 0 << 4 << 0xF << 4 << 0 << false << 0 << "" << false;
}

void TstPanelLed::patterns()
{
    QFETCH(int, state);
    QFETCH(int, num);
    QFETCH(int, bits);
    QFETCH(int, time);
    QFETCH(int, rep);
    QFETCH(bool, litAtOnce);
    QFETCH(int, intervalMs);
    QFETCH(QString, ticks);
    QFETCH(bool, runsAfter);

    TTermLed led;
    led.setColors(Qt::red, Off, QColor(230, 230, 230));
    led.SetState(uchar(state), uchar(num), ushort(bits), uint(time), uchar(rep));
    // Checked before any tick: state 1 lights the lamp within SetState itself.
    QCOMPARE(led.isLit(), litAtOnce);
    QCOMPARE(led.stepTimer().isActive(), intervalMs != 0);
    if (intervalMs)
        QCOMPARE(led.stepTimer().interval(), intervalMs);
    // No event loop runs during these ticks, so the real timer cannot add one of its own.
    QCOMPARE(run(led, ticks.size()), ticks);
    QCOMPARE(led.stepTimer().isActive(), runsAfter);
}

void TstPanelLed::blinkStartsFromCurrentColour()
{
    TTermLed led;
    led.setColors(Qt::green, Off, Qt::white);
    led.SetState(1, 0, 0, 0, 0); // steady on
    led.SetState(8, 0, 0, 0, 0);
    QVERIFY(led.isLit()); // the colour is not changed by the blink state itself
    // Blinking toggles the present colour, so a lamp that starts lit goes dark on the first tick.
    QCOMPARE(run(led, 3), QStringLiteral("010"));
}

void TstPanelLed::offStopsBlinking()
{
    TTermLed led;
    led.setColors(Qt::yellow, Off, Qt::white);
    led.SetState(3, 0, 0, 2, 0);
    tick(led);
    QVERIFY(led.isLit());
    led.SetState(0, 0, 0, 0, 0);
    QVERIFY(!led.stepTimer().isActive());
    QCOMPARE(led.colour(), Off);
    // Even a tick arriving after the switch to off must not light the lamp again.
    QCOMPARE(run(led, 2), QStringLiteral("00"));
}

void TstPanelLed::otherStateKeepsColour()
{
    TTermLed led;
    led.setColors(Qt::red, Off, Qt::white);
    led.SetState(1, 0, 0, 0, 0);
    led.SetState(2, 4, 0xF, 0, 0);
    QVERIFY(led.isLit());
    QVERIFY(!led.stepTimer().isActive());
    QCOMPARE(run(led, 2), QStringLiteral("11")); // state 2 steps nothing
    led.SetState(0, 0, 0, 0, 0);
    led.SetState(9, 0, 0, 4, 0);
    QVERIFY(!led.isLit());
    QVERIFY(led.stepTimer().isActive()); // a timer that changes nothing
}

void TstPanelLed::timerRealTicks()
{
    TTermLed led;
    led.setColors(Qt::red, Off, Qt::white);
    led.SetState(1, 2, 0x0001, 1, 3); // 25 ms steps, off after three ticks
    // Timeouts need the event loop, which first runs in the wait below, so the spy misses none.
    QSignalSpy ticks(&led.stepTimer(), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!led.stepTimer().isActive(), 5000);
    QCOMPARE(ticks.count(), 4); // three pattern ticks, the fourth turns it off
    QVERIFY(!led.isLit());
}

void TstPanelLed::ledGeometry()
{
    TTermLed led;
    led.setSize(12, 20);
    QCOMPARE(led.size(), QSize(12, 20));
    // The margin is 5% of each side, 0.6 of 12 and 1.0 of 20, which leaves 10.8 by 18.
    QCOMPARE(led.lampItem()->rect(), QRectF(0.6, 1.0, 10.8, 18.0));
    QCOMPARE(led.lampItem()->pen().widthF(), 0.4);
    QCOMPARE(led.colour(), QColor(160, 160, 164)); // default off colour
    led.SetState(1, 0, 0, 0, 0);
    QCOMPARE(led.colour(), QColor(Qt::red)); // default on colour
}

void TstPanelLed::rowGeometry()
{
    QWidget parent;
    TGraphicsLed one(&parent, 15, 15, 1, false);
    QCOMPARE(one.size(), QSize(15, 15));
    QCOMPARE(one.ledItems().size(), 1);
    const QGraphicsEllipseItem* e = one.ledItems().first();
    // The diameter is 80% of the LED's share of the width: 0.8 * 15 = 12.
    QCOMPARE(e->rect(), QRectF(0, 0, 12, 12));
    QCOMPARE(e->sceneBoundingRect().center(), QPointF(7.5, 7.5));
    QVERIFY(one.textItems().isEmpty());

    TGraphicsLed row(&parent, 200.9, 30, 8, true);
    // The fractional width is cut to 200, so eight LEDs get 25 each and a diameter of 20.
    QCOMPARE(row.size(), QSize(200, 30));
    QCOMPARE(row.ledItems().size(), 8);
    QCOMPARE(row.textItems().size(), 8);
    for (int i = 0; i < 8; ++i) {
        const QGraphicsEllipseItem* led = row.ledItems()[i];
        QCOMPARE(led->rect(), QRectF(0, 0, 20, 20));
        // Each circle sits in the middle of its share: the first at 12.5, the last at 187.5.
        QCOMPARE(led->sceneBoundingRect().center(), QPointF(25 * (i + 0.5), 15));
        const QGraphicsSimpleTextItem* t = row.textItems()[i];
        QCOMPARE(t->text(), QString::number(i + 1));
        QCOMPARE(t->sceneBoundingRect().center().x(), led->sceneBoundingRect().center().x());
        QCOMPARE(t->sceneBoundingRect().top(), led->sceneBoundingRect().top());
    }
    // A narrow, flat row: the circles are as high as the row.
    TGraphicsLed flat(&parent, 100, 10, 2, false);
    // Each share is 50 wide, which would give a diameter of 40, but the height limits it to 10.
    QCOMPARE(flat.ledItems().first()->rect(), QRectF(0, 0, 10, 10));
}

void TstPanelLed::rowSetLed()
{
    QWidget parent;
    TGraphicsLed row(&parent, 40, 20, 2, false);
    row.setLed(1, true);
    QVERIFY(row.isOn(1));
    QCOMPARE(row.ledItems()[1]->brush().color(), QColor(Qt::green));
    QVERIFY(!row.isOn(0));
    row.setLed(1, false);
    QVERIFY(!row.isOn(1));
    // An off LED takes the parent's window brush, so it blends into the background.
    QCOMPARE(row.ledItems()[1]->brush(), parent.palette().window());
    row.setLed(2, true); // beyond the row: nothing
    row.setText(2, QStringLiteral("x"));
    QVERIFY(row.textItems().isEmpty());
    row.setText(0, QStringLiteral("A"));
    row.setText(0, QStringLiteral("B"));
    QCOMPARE(row.textItems().size(), 2); // each call adds an item

    TGraphicsLed one(&parent, 15, 15, 1, false);
    // Indexes start at 0, so 1 is already beyond a single LED and must not light it.
    one.setLed(1, true);
    QVERIFY(!one.isOn(0));
}

QTEST_MAIN(TstPanelLed)
#include "tst_panel_led.moc"
