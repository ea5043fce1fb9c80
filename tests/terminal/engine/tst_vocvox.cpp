// Level meter and voice switch: emission cadence, values and on/off timing.
#include "terminal/engine/TRms.h"
#include "terminal/engine/TVocVox.h"
#include <QSignalSpy>
#include <QtTest>

namespace {
// Feeds one sample at a time and notes at which sample each switch change came.
struct VoxRig {
    TVocVox vox;
    int fed = 0;
    QVector<QPair<int, bool>> changes;
    VoxRig()
    {
        QObject::connect(&vox, &TVocVox::Sts, [this](bool on) { changes << qMakePair(fed, on); });
    }
    void feed(qint16 v, int n)
    {
        for (int i = 0; i < n; ++i) {
            ++fed;
            vox.feed(&v, 1);
        }
    }
};
} // namespace

class TstVocVox : public QObject
{
    Q_OBJECT
private slots:
    void meterCadence_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("ring");
        QTest::addColumn<QVector<double>>("values"); // first emissions for a constant 0.5
        QTest::newRow("40 x 3") << 40 << 3 << QVector<double>{0.5 / 3, 1.0 / 3, 0.5, 0.5, 0.5};
        QTest::newRow("40 x 1") << 40 << 1 << QVector<double>{0.5, 0.5};
        QTest::newRow("ring 0 is one window") << 40 << 0 << QVector<double>{0.5, 0.5};
        QTest::newRow("window 0 is one sample") << 0 << 2 << QVector<double>{0.25, 0.5, 0.5};
    }
    void meterCadence()
    {
        QFETCH(int, window);
        QFETCH(int, ring);
        QFETCH(QVector<double>, values);
        TRms m(800, 5);
        m.Setup(window, ring);
        QVector<int> at;
        QVector<double> got;
        int n = 0;
        connect(&m, &TRms::Calc, [&](qreal v) { at << n; got << v; });
        const int step = qMax(window, 1) + 1;
        for (n = 1; n <= step * values.size(); ++n)
            m.Add(0.5);
        QCOMPARE(got.size(), values.size());
        for (int k = 0; k < values.size(); ++k) {
            QCOMPARE(at[k], step * (k + 1)); // the 41st, 82nd, ... sample
            QVERIFY2(qAbs(got[k] - values[k]) < 1e-12, qPrintable(QString::number(got[k])));
        }
        // Reset starts the ring from zeros again.
        m.Reset();
        got.clear();
        for (int i = 0; i < step; ++i)
            m.Add(0.5);
        QCOMPARE(got.size(), 1);
        QVERIFY(qAbs(got[0] - values[0]) < 1e-12);
    }

    // The defaults with a window RMS of 0.1 from silence: on at the second
    // emission; after the switch-off ring filled, off after the 18th silent window.
    void defaultsTiming()
    {
        VoxRig r;
        r.vox.setCfg(1, 328, 12, 328, 20);
        const qint16 tenth = 3277; // 0.1 of full scale
        r.feed(tenth, 20 * 41);
        QCOMPARE(r.changes.size(), 1);
        QCOMPARE(r.changes[0], qMakePair(2 * 41, true));
        r.feed(0, 30 * 41);
        QCOMPARE(r.changes.size(), 2);
        QCOMPARE(r.changes[1], qMakePair((20 + 18) * 41, false));
        QVERIFY(!r.vox.isOn());
    }

    void levels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("mean");
        QTest::addColumn<bool>("turnsOn");
        QTest::addColumn<bool>("turnsOff");
        QTest::newRow("at the level: neither") << 328 << 328 / 32767.0 << false << false;
        QTest::newRow("above") << 328 << 329 / 32767.0 << true << false;
        QTest::newRow("below") << 328 << 327 / 32767.0 << false << true;
    }
    void levels()
    {
        QFETCH(int, level);
        QFETCH(double, mean);
        QFETCH(bool, turnsOn);
        QFETCH(bool, turnsOff);
        TVocVox vox;
        vox.setCfg(1, quint16(level), 1, quint16(level), 1);
        QSignalSpy spy(&vox, &TVocVox::Sts);
        QMetaObject::invokeMethod(&vox, "voxOn", Q_ARG(qreal, mean));
        QCOMPARE(spy.size(), turnsOn ? 1 : 0);
        QCOMPARE(vox.isOn(), turnsOn);
        // Force the switch on, then let the switch-on meter fall quiet, to see the switch-off rule.
        QMetaObject::invokeMethod(&vox, "voxOn", Q_ARG(qreal, 1.0));
        QMetaObject::invokeMethod(&vox, "voxOn", Q_ARG(qreal, 0.0));
        spy.clear();
        QMetaObject::invokeMethod(&vox, "voxOff", Q_ARG(qreal, mean));
        QCOMPARE(spy.size(), turnsOff ? 1 : 0);
        QCOMPARE(vox.isOn(), !turnsOff);
    }

    // Speech starting from silence switches on once: the switch-off mean, still
    // low from the silence before, does not switch it off while the switch-on
    // mean says speech.
    void noChatterAtStart_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("onAt"); // emission
        QTest::newRow("0.061") << 1999 << 2;
        QTest::newRow("0.1") << 3277 << 2;
        QTest::newRow("0.2") << 6553 << 1;
        QTest::newRow("0.5") << 16384 << 1;
    }
    void noChatterAtStart()
    {
        QFETCH(int, sample);
        QFETCH(int, onAt);
        VoxRig r;
        r.vox.setCfg(1, 328, 12, 328, 20);
        r.feed(qint16(sample), 40 * 41);
        QCOMPARE(r.changes, (QVector<QPair<int, bool>>{{onAt * 41, true}}));
        // With the switch-on mean quiet again, the switch-off mean decides.
        r.feed(0, 60 * 41);
        QCOMPARE(r.changes.size(), 2);
        QVERIFY(!r.changes[1].second);
    }

    void followsEachWindow_data()
    {
        QTest::addColumn<int>("time");
        QTest::newRow("5 ms") << 1;
        QTest::newRow("0 from a file") << 0;
    }
    void followsEachWindow()
    {
        QFETCH(int, time);
        VoxRig r;
        r.vox.setCfg(1, 328, quint16(time), 328, quint16(time));
        r.feed(3277, 41);
        r.feed(0, 41);
        r.feed(3277, 41);
        QCOMPARE(r.changes, (QVector<QPair<int, bool>>{{41, true}, {82, false}, {123, true}}));
    }

    // Clearing the switch bit stops the feeding: no switch-off follows.
    void switchedOffKeepsState()
    {
        VoxRig r;
        r.vox.setCfg(1, 328, 12, 328, 20);
        r.feed(3277, 5 * 41);
        QVERIFY(r.vox.isOn());
        r.vox.setCfg(0, 328, 12, 328, 20);
        r.feed(0, 100 * 41);
        QCOMPARE(r.changes.size(), 1);
        QVERIFY(r.vox.isOn());
        // Frames feed as whole blocks just as well.
        r.vox.setCfg(1, 328, 12, 328, 20);
        const QVector<qint16> silence(160 * 40, 0);
        r.vox.feed(silence.constData(), silence.size());
        QCOMPARE(r.changes.size(), 2);
        QVERIFY(!r.changes[1].second);
    }
};

QTEST_GUILESS_MAIN(TstVocVox)
#include "tst_vocvox.moc"
