// The radio group window: member buttons, the group PTT and its release rules.
#include "terminal/panels/TTermGrp.h"
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

// Drives a TTermGrp on its own, without a dock, through setRad, setPtt, clicks and close, and
// reads back its buttons and signals. setRad makes a member available, a click on its button
// selects it, and the group PTT stays disabled until a member is selected. Each slot builds its
// own window, so no state passes from one to the next.
class TstPanelGroup : public QObject
{
    Q_OBJECT
private slots:
    void fresh();
    void selectAndDeselect();
    void setRadOnSelected();
    void pttNeedsMember();
    void closeReleasesAndStays();
};

void TstPanelGroup::fresh()
{
    TTermGrp g;
    for (int n = 0; n < TTermGrp::Members; ++n) {
        QPushButton* b = g.memberButton(n);
        QCOMPARE(b->text(), QString::fromUtf8("Радио %1").arg(n + 1));
        QVERIFY(!b->isEnabled());
        QVERIFY(b->isCheckable());
        QCOMPARE(b->size(), QSize(70, 23));
        QVERIFY(!g.isRad(quint8(n)));
    }
    QVERIFY(!g.pttButton()->isEnabled());
    QVERIFY(g.pttButton()->isCheckable());
    QVERIFY(!g.pttButton()->icon().isNull());
    QCOMPARE(g.pttButton()->size(), QSize(140, 23));
    g.setRadText(3, QStringLiteral("Канал 4"));
    QCOMPARE(g.memberButton(3)->text(), QStringLiteral("Канал 4"));
    g.setRadText(8, QStringLiteral("x")); // no such member
    // An index past the last button must read as not selected.
    QVERIFY(!g.isRad(8));
}

void TstPanelGroup::selectAndDeselect()
{
    TTermGrp g;
    g.show();
    QSignalSpy rad(&g, &TTermGrp::RadChange);
    QSignalSpy ptt(&g, &TTermGrp::PttChange);
    g.setRad(2, true);
    QCOMPARE(rad.count(), 1); // setRad runs the member's handler once
    QVERIFY(!g.pttButton()->isEnabled());
    // Dropping the signals of the setup leaves the next counts to the clicks alone.
    rad.clear();
    ptt.clear();
    // A disabled button ignores the mouse, so this click depends on setRad(2, true) above.
    QTest::mouseClick(g.memberButton(2), Qt::LeftButton);
    QVERIFY(g.isRad(2));
    QCOMPARE(rad.count(), 1);
    QCOMPARE(rad.first().first().value<quint8>(), quint8(2));
    QVERIFY(g.pttButton()->isEnabled());
    QTest::mouseClick(g.pttButton(), Qt::LeftButton);
    QCOMPARE(ptt.count(), 1);
    // Taking the entry out empties the spy, so whatever ptt holds later comes from the
    // deselection.
    QCOMPARE(ptt.takeFirst().first().toBool(), true);
    // Deselecting the last member releases the group PTT.
    QTest::mouseClick(g.memberButton(2), Qt::LeftButton);
    QVERIFY(!g.pttButton()->isEnabled());
    QVERIFY(!g.pttButton()->isChecked());
    QVERIFY(ptt.count() >= 1);
    QCOMPARE(ptt.last().first().toBool(), false);
}

void TstPanelGroup::setRadOnSelected()
{
    TTermGrp g;
    g.setRad(1, true);
    g.setRad(5, true);
    g.memberButton(1)->click();
    g.memberButton(5)->click();
    g.setPtt(true);
    QVERIFY(g.pttButton()->isChecked());
    QSignalSpy rad(&g, &TTermGrp::RadChange);
    QSignalSpy ptt(&g, &TTermGrp::PttChange);
    // Withdrawing a selected member also deselects it, and RadChange reports that.
    g.setRad(5, false);
    QVERIFY(!g.isRad(5));
    QVERIFY(!g.memberButton(5)->isEnabled());
    QVERIFY(rad.count() >= 1);
    QCOMPARE(rad.last().first().value<quint8>(), quint8(5));
    QVERIFY(g.pttButton()->isChecked()); // member 1 still selected
    QCOMPARE(ptt.count(), 0);
    g.setRad(1, false);
    QVERIFY(!g.pttButton()->isChecked());
    QVERIFY(!g.pttButton()->isEnabled());
    QVERIFY(ptt.count() >= 1);
    QCOMPARE(ptt.last().first().toBool(), false);
}

void TstPanelGroup::pttNeedsMember()
{
    TTermGrp g;
    QSignalSpy ptt(&g, &TTermGrp::PttChange);
    // With nothing selected the request is refused without a signal.
    g.setPtt(true);
    QVERIFY(!g.pttButton()->isChecked());
    QCOMPARE(ptt.count(), 0);
}

void TstPanelGroup::closeReleasesAndStays()
{
    // The QPointer turns null if the window deletes itself, which lets the check below run without
    // touching freed memory.
    QPointer<TTermGrp> g = new TTermGrp;
    g->show();
    g->setRad(0, true);
    g->memberButton(0)->click();
    g->setPtt(true);
    QSignalSpy ptt(g.data(), &TTermGrp::PttChange);
    QSignalSpy del(g.data(), &TTermGrp::Delete);
    g->close();
    QCOMPARE(del.count(), 1);
    QCOMPARE(ptt.count(), 1);
    QCOMPARE(ptt.first().first().toBool(), false);
    // A deleteLater() posted by close() would still be pending here, so it is forced to run before
    // the window is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(g);
    QVERIFY(g->isVisible());
    // close() only emits Delete and leaves removal to the owner, here the test.
    delete g.data();
}

QTEST_MAIN(TstPanelGroup)
#include "tst_panel_group.moc"
