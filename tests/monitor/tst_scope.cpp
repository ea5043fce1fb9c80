// The oscilloscope: the sweep and the RMS read-out for known signals in the
// three sample formats, the source ring switched on and off, length and
// reset, the grid's labels.
#include "RepRecord.h"
#include "config/TFifo.h"
#include "monitor/WOscilloscope.h"
#include <QButtonGroup>
#include <QDial>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtEndian>
#include <QtTest>

namespace {
QByteArray int16Frame(const QVector<qint16>& s)
{
    QByteArray b(2 * s.size(), 0);
    for (int i = 0; i < s.size(); ++i)
        qToLittleEndian<qint16>(s[i], b.data() + 2 * i);
    return b;
}
QByteArray int32Frame(const QVector<qint32>& s)
{
    QByteArray b(4 * s.size(), 0);
    for (int i = 0; i < s.size(); ++i)
        qToLittleEndian<qint32>(s[i], b.data() + 4 * i);
    return b;
}
} // namespace

class TstScope : public QObject
{
    Q_OBJECT

    struct Rig {
        TFifo ring{16384};
        WOscilloscope w;
        explicit Rig(int format = 1, bool ready = true) : w(nullptr, &ring, format, ready) { w.show(); }
        void put(const QByteArray& b) { QVERIFY(ring.Put(b.constData(), quint16(b.size()))); }
    };

private slots:
    void startsStoppedOnItsRing()
    {
        Rig r;
        QCOMPARE(r.w.btnStart->text(), ru("Старт"));
        QVERIFY(!r.ring.Enabled());
        QCOMPARE(r.w.rmsItem()->text(), QString("RMS=------ mB"));
        QCOMPARE(r.w.length->value(), 320);
        QCOMPARE(r.w.yLabels().size(), 11);
        QCOMPARE(r.w.xLabels().size(), 10);
        QCOMPARE(r.w.groupX->buttons().size(), 2);
        QCOMPARE(r.w.groupY->buttons().size(), 3);
        QVERIFY(r.w.groupX->button(10) && !r.w.groupX->button(100) && r.w.groupY->button(100));

        r.w.btnStart->click();
        QCOMPARE(r.w.btnStart->text(), ru("Стоп"));
        QVERIFY(r.ring.Enabled());
        r.w.btnStart->click();
        QCOMPARE(r.w.btnStart->text(), ru("Старт"));
        QVERIFY(!r.ring.Enabled());
    }

    void sweepOfAKnownSignal()
    {
        Rig r;
        r.w.btnStart->click();
        // A ramp of 100 samples, then -32768.
        QVector<qint16> s;
        for (int i = 0; i < 100; ++i)
            s << qint16(i * 300);
        s << qint16(-32768);
        r.put(int16Frame(s));
        QCOMPARE(r.w.trace().size(), 101);
        QCOMPARE(r.w.sweep(), quint16(101));
        QCOMPARE(r.w.trace()[0]->line(), QLineF(0, 1, 0, 1)); // a sweep starts with a point
        const QLineF seg = r.w.trace()[50]->line();
        QCOMPARE(seg.p1(), r.w.trace()[49]->line().p2());
        QCOMPARE(seg.x2(), 50.0);
        QCOMPARE(seg.y2(), 1 - 50 * 300 / 32767.0);
        QVERIFY(r.w.trace()[100]->line().y2() > 2.0); // -32768 lies below the bottom edge

        // The sweep wraps at the length and overwrites its segments in place.
        r.put(int16Frame(QVector<qint16>(219, 0)));
        QCOMPARE(r.w.sweep(), quint16(320));
        QCOMPARE(r.w.trace().size(), 320);
        QGraphicsLineItem* first = r.w.trace()[0];
        r.put(int16Frame({16383, 0}));
        QCOMPARE(r.w.trace().size(), 320);
        QCOMPARE(r.w.trace()[0], first);
        QCOMPARE(r.w.trace()[0]->line(), QLineF(0, 1 - 16383 / 32767.0, 0, 1 - 16383 / 32767.0));
        QCOMPARE(r.w.sweep(), quint16(2));
    }

    void rmsReadout_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("rms");
        // Half scale: after ten windows of 320 samples (each closed by the next
        // sample) the mean of the ten window RMS values is 0.5.
        QTest::newRow("16-bit half scale") << 1 << int16Frame(QVector<qint16>(3220, 16384)) << "RMS=500.02 mB";
        QTest::newRow("32-bit full scale, negative") << 2 << int32Frame(QVector<qint32>(3250, -2147483647))
                                                     << "RMS=1000.00 mB";
        QTest::newRow("8-bit") << 0 << QByteArray(3220, char(127)) << "RMS=1000.00 mB";
    }
    void rmsReadout()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, frame);
        Rig r(format);
        r.w.btnStart->click();
        for (int at = 0; at < frame.size(); at += 1000)
            r.put(frame.mid(at, 1000));
        QTEST(r.w.rmsItem()->text(), "rms");
    }

    void firstWindowCountsTheEmptySlots()
    {
        Rig r;
        r.w.btnStart->click();
        r.put(int16Frame(QVector<qint16>(321, 16384)));
        QCOMPARE(r.w.rmsItem()->text(), QString("RMS=50.00 mB")); // 0.5 over ten slots
    }

    void stoppedDropsAndShortRecords()
    {
        Rig r;
        r.ring.Run(true);
        r.put(int16Frame(QVector<qint16>(100, 1000)));
        QCOMPARE(r.w.trace().size(), 0);
        QCOMPARE(r.ring.Enabled(), true);
        r.w.btnStart->click();
        r.put(QByteArray(1, 5)); // too short for one 16-bit sample
        QCOMPARE(r.w.trace().size(), 0);
    }

    void lengthAndReset()
    {
        Rig r;
        r.w.btnStart->click();
        r.put(int16Frame(QVector<qint16>(50, 1000)));
        r.w.length->setValue(100);
        QCOMPARE(r.w.trace().size(), 0);
        QCOMPARE(r.w.sweep(), quint16(0));
        QCOMPARE(r.w.rmsItem()->text(), QString("RMS=------ mB")); // the meter was reset, nothing new yet
        r.put(int16Frame(QVector<qint16>(150, 1000)));
        QCOMPARE(r.w.trace().size(), 100);
        QCOMPARE(r.w.sweep(), quint16(50));
        r.w.btnReset->click();
        QCOMPARE(r.w.trace().size(), 0);
        r.put(int16Frame({1000}));
        QCOMPARE(r.w.trace()[0]->line().x2(), 0.0);
    }

    void labelDecimals()
    {
        Rig r;
        QTRY_COMPARE(r.w.yLabels()[0]->text().section('.', 1).size(), 2);
        r.w.groupY->button(100)->click();
        r.w.dialY->setValue(100);
        QCOMPARE(r.w.yLabels()[0]->text().section('.', 1).size(), 6);
    }

    void readyFollowsTheController()
    {
        Rig r(2, false);
        QVERIFY(!r.w.btnStart->isEnabled());
        r.w.setRdy(true);
        QVERIFY(r.w.btnStart->isEnabled());
        r.w.btnStart->click();
        QVERIFY(r.ring.Enabled());
        r.w.setRdy(true);
        QVERIFY(r.w.btnStart->isChecked());
        r.w.setRdy(false);
        QVERIFY(!r.w.btnStart->isChecked() && !r.w.btnStart->isEnabled());
        QVERIFY(!r.ring.Enabled());
    }

    void closingSwitchesTheRingOff()
    {
        TFifo ring(16384);
        auto* w = new WOscilloscope(nullptr, &ring, 1, true);
        QSignalSpy close(w, &WOscilloscope::reqClose);
        w->setWindowTitle("S");
        w->btnStart->click();
        QVERIFY(ring.Enabled());
        w->btnClose->click();
        QCOMPARE(close.size(), 1);
        QCOMPARE(close[0][0].toString(), QString("S"));
        delete w;
        QVERIFY(!ring.Enabled());
        ring.Run(true);
        QVERIFY(ring.Put("ab", 2)); // nothing left listening
    }
};

QTEST_MAIN(TstScope)
#include "tst_scope.moc"
