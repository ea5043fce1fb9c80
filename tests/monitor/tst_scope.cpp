// The oscilloscope: the sweep and the RMS read-out for known signals in the
// three sample formats, the source ring switched on and off, length and
// reset, the grid's labels. Then the windows as the main window opens them
// from its trees: each on its ring in its format, the controller's monitor
// channel following the window against the simulated controller, the
// terminal's output ring fed by the engine's tone generator.
#include "RepRecord.h"
#include "app/AppRig.h"
#include "config/TFifo.h"
#include "config/TTermFifoSet.h"
#include "link/TDevFifos.h"
#include "monitor/WOscilloscope.h"
#include "terminal/engine/TVocGen.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QButtonGroup>
#include <QDial>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtEndian>
#include <QtTest>
#include <cmath>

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

// The level the read-out shows in mB; NaN while it shows none.
double rmsValue(const WOscilloscope& w)
{
    static const QRegularExpression re(QStringLiteral("^RMS=(-?\\d+\\.\\d\\d) mB$"));
    const QRegularExpressionMatch m = re.match(w.rmsItem()->text());
    return m.hasMatch() ? m.captured(1).toDouble() : qQNaN();
}

// Both records loaded, so that both trees list their windows.
void loadRecords(rig::Shell& s)
{
    DevFile dev;
    devFileClear(&dev);
    *s->devRecord() = dev;
    s->devRecord()->kind = CfgKindDev;
    termFileClear(s->termRecord());
    s->termRecord()->kind = CfgKindTerm;
    s->treeDev(true);
    s->treeTerm(true);
}

// Activates the item under "Монитор" of a tree; the window it opened.
WOscilloscope* openScope(rig::Shell& s, bool dev, const QString& text)
{
    QTreeWidget* tree = dev ? static_cast<QTreeWidget*>(s->deviceTree()) : s->terminalTree();
    QTreeWidgetItem* branch = rig::topItem(tree, ru("Монитор"));
    if (!branch)
        return nullptr;
    for (int i = 0; i < branch->childCount(); ++i)
        if (branch->child(i)->text(0) == text) {
            s->openItem(branch->child(i), 0);
            const QList<QMdiSubWindow*> subs = s->mdi()->subWindowList();
            return subs.isEmpty() ? nullptr : qobject_cast<WOscilloscope*>(subs.last());
        }
    return nullptr;
}

// A sine at half of full scale, 16 samples a period, as 32-bit samples.
QVector<qint32> halfScaleSine(int n)
{
    QVector<qint32> s(n);
    for (int k = 0; k < n; ++k)
        s[k] = qint32(std::lround(std::sin(2 * M_PI * k / 16) * (1 << 30)));
    return s;
}

// Closes the window with its "Закрыть" button, as the user does.
void closeScope(WOscilloscope* w)
{
    QPointer<WOscilloscope> guard(w);
    w->btnClose->click();
    QTRY_VERIFY(guard.isNull());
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
    void initTestCase() { rig::setNames(); }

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
        QCOMPARE(r.w.sweepPosition(), quint16(101));
        QCOMPARE(r.w.trace()[0]->line(), QLineF(0, 1, 0, 1)); // a sweep starts with a point
        const QLineF seg = r.w.trace()[50]->line();
        QCOMPARE(seg.p1(), r.w.trace()[49]->line().p2());
        QCOMPARE(seg.x2(), 50.0);
        QCOMPARE(seg.y2(), 1 - 50 * 300 / 32767.0);
        QVERIFY(r.w.trace()[100]->line().y2() > 2.0); // -32768 lies below the bottom edge

        // The sweep wraps at the length and overwrites its segments in place.
        r.put(int16Frame(QVector<qint16>(219, 0)));
        QCOMPARE(r.w.sweepPosition(), quint16(320));
        QCOMPARE(r.w.trace().size(), 320);
        QGraphicsLineItem* first = r.w.trace()[0];
        r.put(int16Frame({16383, 0}));
        QCOMPARE(r.w.trace().size(), 320);
        QCOMPARE(r.w.trace()[0], first);
        QCOMPARE(r.w.trace()[0]->line(), QLineF(0, 1 - 16383 / 32767.0, 0, 1 - 16383 / 32767.0));
        QCOMPARE(r.w.sweepPosition(), quint16(2));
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
        QCOMPARE(r.w.sweepPosition(), quint16(0));
        QCOMPARE(r.w.rmsItem()->text(), QString("RMS=------ mB")); // the meter was reset, nothing new yet
        r.put(int16Frame(QVector<qint16>(150, 1000)));
        QCOMPARE(r.w.trace().size(), 100);
        QCOMPARE(r.w.sweepPosition(), quint16(50));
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

    // The dials and factor groups: the visible part becomes the scene's extent over
    // dial x factor, whatever the scaling was; a resize refits to the same extent;
    // the axis labels follow the visible part.
    void scalingShowsTheExtentOverDialAndFactor()
    {
        Rig r;
        auto visible = [&r] { return r.w.plot()->mapToScene(r.w.plot()->viewport()->rect()).boundingRect(); };
        auto near = [](double a, double b) { return qAbs(a - b) <= 0.01 * b; };
        QTRY_VERIFY(near(visible().width(), 320)); // the first fit
        QVERIFY(near(visible().height(), 2));

        r.w.dialX->setValue(10);
        QCOMPARE(r.w.factorX->text(), QString("10"));
        QVERIFY(near(visible().width(), 32));
        r.w.groupX->button(10)->click();
        QCOMPARE(r.w.factorX->text(), QString("100"));
        QVERIFY(near(visible().width(), 3.2));
        QCOMPARE(r.w.xLabels()[9]->text(), QString::number(visible().right(), 'f', 0));

        r.w.dialY->setValue(4);
        QCOMPARE(r.w.factorY->text(), QString("4"));
        QVERIFY(near(visible().height(), 0.5));
        QVERIFY(qAbs(visible().center().y() - 1) < 0.01); // centred on the zero level
        QCOMPARE(r.w.yLabels()[0]->text(), QString::number(1 - visible().top(), 'f', 2));
        r.w.groupY->button(10)->click();
        QCOMPARE(r.w.factorY->text(), QString("40"));
        QVERIFY(near(visible().height(), 0.05));
        QCOMPARE(r.w.yLabels()[10]->text(), QString::number(1 - visible().bottom(), 'f', 3));

        const int before = r.w.plot()->viewport()->width();
        r.w.resize(r.w.width() + 200, r.w.height() + 100);
        QTRY_VERIFY(r.w.plot()->viewport()->width() > before);
        QVERIFY(near(visible().width(), 3.2));
        QVERIFY(near(visible().height(), 0.05));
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
        QSignalSpy switched(&r.ring, &TFifo::EnableChange);
        r.w.setRdy(false);
        QVERIFY(!r.w.btnStart->isChecked() && !r.w.btnStart->isEnabled());
        QVERIFY(!r.ring.Enabled());
        QCOMPARE(switched.size(), 1); // one switch, so one monitor command to the controller
        QCOMPARE(r.w.btnStart->text(), ru("Старт"));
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

    // The engine's tone generator (1 kHz at half scale) on a terminal output ring.
    void toneGeneratorReadsHalfScale()
    {
        Rig r;
        r.w.btnStart->click();
        TVocGen gen(1000, 0.5, &r.ring);
        char frame[AudFrameBytes];
        for (int i = 0; i < 21; ++i) // 3360 samples: ten whole windows of the meter
            QCOMPARE(gen.read(frame, sizeof frame), qint64(sizeof frame));
        QVERIFY2(qAbs(rmsValue(r.w) - 500 / std::sqrt(2.0)) < 0.05, qPrintable(r.w.rmsItem()->text()));
        double top = 2, bottom = 0;
        for (const QGraphicsLineItem* seg : r.w.trace()) {
            top = qMin(top, seg->line().y2());
            bottom = qMax(bottom, seg->line().y2());
        }
        QCOMPARE(top, 1 - 16383 / 32767.0);
        QCOMPARE(bottom, 1 + 16383 / 32767.0);
    }

    // Every oscilloscope of both trees: its ring, its sample format, its ring off again
    // when it closes.
    void treeOpensEachScopeOnItsRing_data()
    {
        QTest::addColumn<bool>("dev");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("ring");
        QTest::addColumn<int>("sampleBytes");
        QTest::newRow("controller input 1") << true << ru("Аудио вход 1") << TDevFifos::mon(0) << 4;
        QTest::newRow("controller input 2") << true << ru("Аудио вход 2") << TDevFifos::mon(1) << 4;
        QTest::newRow("controller output 1") << true << ru("Аудио выход 1") << TDevFifos::mon(2) << 4;
        QTest::newRow("controller output 2") << true << ru("Аудио выход 2") << TDevFifos::mon(3) << 4;
        QTest::newRow("microphone") << false << ru("Сигнал вход") << TTermFifoSet::MicMon << 2;
        for (int ch = 0; ch < 8; ++ch)
            QTest::addRow("output %d", ch + 1)
                << false << ru("Сигнал выход ") + QString::number(ch + 1) << TTermFifoSet::outMon(ch) << 2;
    }
    void treeOpensEachScopeOnItsRing()
    {
        QFETCH(bool, dev);
        QFETCH(QString, item);
        QFETCH(int, ring);
        QFETCH(int, sampleBytes);
        rig::Shell s(dev);
        if (dev)
            QTRY_VERIFY(s->connected());
        loadRecords(s);
        WOscilloscope* w = openScope(s, dev, item);
        QVERIFY(w);
        TFifo* fifo = dev ? s->linkFifos()->at(ring) : s->termFifoSet()->at(ring);
        QTRY_VERIFY(w->btnStart->isEnabled());
        w->btnStart->click();
        QVERIFY(fifo->Enabled());

        // 0x4000 0x4000 0xC000 0xC000 in 16-bit words; 0x40004000 0xC000C000 in 32-bit ones.
        const char rec[8] = {0x00, 0x40, 0x00, 0x40, 0x00, char(0xC0), 0x00, char(0xC0)};
        QVERIFY(fifo->Put(rec, sizeof rec));
        QTRY_COMPARE(w->trace().size(), 8 / sampleBytes);
        const double last = sampleBytes == 4 ? 1 - qint32(0xC000C000) / 2147483647.0 : 1 + 16384 / 32767.0;
        QCOMPARE(w->trace().last()->line().y2(), last);

        closeScope(w);
        QVERIFY(!fifo->Enabled());
    }

    // Start, samples from the controller, close: the monitor channel is switched on
    // and off on the controller itself.
    void controllerMonitorFollowsTheWindow()
    {
        rig::Shell s(true);
        QTRY_VERIFY(s->connected());
        loadRecords(s);
        v612::V612Sim& sim = v612::V612Sim::get();
        WOscilloscope* w = openScope(s, true, ru("Аудио вход 2")); // monitor channel 1
        QVERIFY(w);
        QTRY_VERIFY(w->btnStart->isEnabled());
        QCOMPARE(sim.monitorMask(), quint16(0));
        w->btnStart->click();
        QTRY_COMPARE(sim.monitorMask(), quint16(1u << 1));

        // 13 transfers of 255 samples, each drawn before the next comes (the ring holds
        // only a few): the meter's ten windows are full after 3210 samples.
        const QVector<qint32> sine = halfScaleSine(13 * 255);
        for (int at = 0; at < sine.size(); at += 255) {
            sim.pushMonitorSamples(1, sine.mid(at, 255));
            QTRY_COMPARE(w->sweepPosition(), quint16((at + 255) % 320));
        }
        QCOMPARE(w->rmsItem()->text(), QString("RMS=353.55 mB"));
        QCOMPARE(w->trace().size(), 320);
        QCOMPARE(w->trace()[114]->line().y2(), 1 - sine[10 * 320 + 114] / 2147483647.0);
        QCOMPARE(w->trace()[200]->line().y2(), 1 - sine[9 * 320 + 200] / 2147483647.0);

        closeScope(w);
        QTRY_COMPARE(sim.monitorMask(), quint16(0));
        const QList<v612::SimPacket> log = sim.packets();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last().id, quint16(11));
        QCOMPARE(log.last().op, quint8(0));
        QCOMPARE(log.last().ch, quint8(1));
    }

    // The controller goes while the scope runs: stopped, its ring off, "Старт" disabled.
    void lostControllerStopsTheScope()
    {
        rig::Shell s(true);
        QTRY_VERIFY(s->connected());
        loadRecords(s);
        WOscilloscope* w = openScope(s, true, ru("Аудио выход 2")); // monitor channel 3
        QVERIFY(w);
        QTRY_VERIFY(w->btnStart->isEnabled());
        w->btnStart->click();
        QTRY_COMPARE(v612::V612Sim::get().monitorMask(), quint16(1u << 3));
        v612::V612Sim::get().unplug(-5);
        QTRY_VERIFY(!s->connected());
        QTRY_VERIFY(!w->btnStart->isEnabled());
        QVERIFY(!w->btnStart->isChecked());
        QCOMPARE(w->btnStart->text(), ru("Старт"));
        QVERIFY(!s->linkFifos()->at(TDevFifos::mon(3))->Enabled());
    }

    // The terminal's output ring: the engine's generator reaches the window only
    // while the window runs.
    void terminalRingOnlyWhileRunning()
    {
        rig::Shell s;
        loadRecords(s);
        WOscilloscope* w = openScope(s, false, ru("Сигнал выход 3"));
        QVERIFY(w);
        TFifo* fifo = s->termFifoSet()->at(TTermFifoSet::outMon(2));
        TVocGen gen(1000, 0.5, fifo);
        char frame[AudFrameBytes];
        gen.read(frame, sizeof frame);
        QCOMPARE(w->trace().size(), 0);
        w->btnStart->click();
        gen.read(frame, sizeof frame);
        QCOMPARE(w->trace().size(), AudFrameSamples);
        w->btnStart->click();
        QVERIFY(!fifo->Enabled());
        w->btnStart->click();
        closeScope(w);
        QVERIFY(!fifo->Enabled());
        QVERIFY(!fifo->Put(frame, sizeof frame));
    }
};

QTEST_MAIN(TstScope)
#include "tst_scope.moc"
