// The controller IP-channel, ARP and interfaces windows through their buttons: level-0
// defaults, the tabs of each level, refusals that keep the block, and the windows that
// write straight into the record; the layout of the ARP and interfaces windows as shown.
#include "NetRig.h"
#include "common/ScriptedPrompter.h"
#include "settings/network/WDevNetNt.h"
#include "settings/network/WDevNetNtArp.h"
#include "settings/network/WDevNetNtMux.h"
#include "widgets/UiFont.h"
#include "widgets/WButtonBar.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {
QPushButton* button(QWidget* w, const char* text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}
void click(QWidget* w, const char* text)
{
    QPushButton* b = button(w, text);
    QVERIFY2(b, text);
    QTest::mouseClick(b, Qt::LeftButton);
}
// The block the pages store with their defaults.
NetChCfg defaultBlock()
{
    PageRig r;
    NetChCfg c = filled(0);
    r.store(c);
    return c;
}
} // namespace

class TstNetWins : public QObject
{
    Q_OBJECT
private slots:
    void levelZeroWritesTheDefaults()
    {
        NetChCfg blk = filled(0xFF);
        delete new WDevNetNt(nullptr, &blk, 3, 0);
        const QVector<int> want = defaultWords();
        for (int n = 0; n < NetChCfgWords; ++n) {
            quint16 w = want[n] < 0 ? 0xFFFF : quint16(want[n]);
            if (n == 51)
                w |= 0xFFFC;
            if (n == 52)
                w |= 0xFFFE;
            if (n == 81)
                w |= 0xFFEC;
            QVERIFY2(word(blk, n) == w, qPrintable(QString("word %1").arg(n)));
        }
    }

    void tabsByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("tabs");
        const QStringList all = {ru("Общие"), "TCP", "RTP", "LCP", "IP"};
        QTest::newRow("user") << 1 << QStringList{ru("Общие")};
        QTest::newRow("3") << 3 << QStringList{ru("Общие")};
        QTest::newRow("4") << 4 << all;
        QTest::newRow("10") << 10 << all;
    }
    void tabsByLevel()
    {
        QFETCH(int, level);
        QFETCH(QStringList, tabs);
        NetChCfg blk = defaultBlock();
        WDevNetNt w(nullptr, &blk, 0, level);
        QStringList got;
        for (int i = 0; i < w.tabs()->count(); ++i)
            got << w.tabs()->tabText(i);
        QCOMPARE(got, tabs);
        for (int i = 0; i < 5; ++i)
            QVERIFY(w.page(i));
        QVERIFY(!w.page(5));
    }

    // At a level that hides the RTP tab, payload types the block holds twice still make
    // every save refuse; the block stays byte-identical and the window open.
    void hiddenPageRefusesTheSave()
    {
        ScriptedPrompter prompter;
        NetChCfg blk = defaultBlock();
        blk.rtpPt[4] = blk.rtpPt[1];
        const NetChCfg before = blk;
        WDevNetNt w(nullptr, &blk, 2, 1);
        w.setWindowTitle("channel 3");
        QSignalSpy closes(&w, &WSettingsWin::reqClose);
        click(&w, "Сохранить");
        QCOMPARE(closes.count(), 0);
        QCOMPARE(prompter.boxes.size(), 1);
        QCOMPARE(prompter.boxes[0].title, QStringLiteral("channel 3"));
        QCOMPARE(prompter.boxes[0].text, ru("Недопустимое значение параметров"));
        QCOMPARE(words(blk), words(before));
    }

    void badAddressRefusesTheSave()
    {
        ScriptedPrompter prompter;
        NetChCfg blk = defaultBlock();
        const NetChCfg before = blk;
        WDevNetNt w(nullptr, &blk, 0, 10);
        auto* addr = static_cast<WDevNetNtAddr*>(w.page(0));
        addr->gateway->setText("10.0.0");
        addr->modeList->setCurrentIndex(1);
        click(&w, "Сохранить");
        QCOMPARE(prompter.boxes.size(), 1);
        QCOMPARE(words(blk), words(before));
        addr->gateway->setText("10.0.0.7");
        QSignalSpy closes(&w, &WSettingsWin::reqClose);
        click(&w, "Сохранить");
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes[0][1].toBool(), true);
        QCOMPARE(int(blk.mode), 0);
        QCOMPARE(int(blk.ipGateway[1]), 0x0007);
    }

    // A save writes back the whole working copy taken when the window was built: word 0,
    // changed by the interfaces window meanwhile, returns to its old value; values beyond
    // the hidden pages' ranges come back at the nearer limit.
    void saveWritesTheWholeCopy()
    {
        NetChCfg blk = defaultBlock();
        blk.radioIf = 1;
        blk.ipMtu = 9000;
        blk.lcpRes0 = 0x1234;
        blk.lcpRes1 = 0x5678;
        WDevNetNt w(nullptr, &blk, 0, 1);
        blk.radioIf = 2;
        click(&w, "Сохранить");
        QCOMPARE(int(blk.radioIf), 1);
        QCOMPARE(int(blk.ipMtu), 1500);
        QCOMPARE(int(blk.lcpRes0), 0x1234);
        QCOMPARE(int(blk.lcpRes1), 0x5678);
    }

    void resetTouchesOnlyTheWidgets()
    {
        NetChCfg blk = defaultBlock();
        blk.tcpRetrCount = 77;
        const NetChCfg before = blk;
        WDevNetNt w(nullptr, &blk, 0, 10);
        auto* tcp = static_cast<WDevNetNtTcp*>(w.page(1));
        QCOMPARE(tcp->retrCount->value(), 77);
        QSignalSpy closes(&w, &WSettingsWin::reqClose);
        click(&w, "Сброс");
        QCOMPARE(tcp->retrCount->value(), 10);
        click(&w, "Закрыть");
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes[0][1].toBool(), false);
        QCOMPARE(words(blk), words(before));
    }

    // --- ARP ---
    void arpRules()
    {
        ArpCfg arp{0};
        {
            WDevNetNtArp w(nullptr, &arp, 10);
            QCOMPARE(w.hold->value(), 1);
            click(&w, "Сброс");
            QCOMPARE(w.hold->value(), 120);
            click(&w, "Закрыть");
            QCOMPARE(int(arp.hold), 0);
        }
        {
            WDevNetNtArp w(nullptr, &arp, 10);
            QSignalSpy closes(&w, &WSettingsWin::reqClose);
            click(&w, "Сохранить");
            QCOMPARE(int(arp.hold), 1);
            QCOMPARE(closes.count(), 1);
            QCOMPARE(closes[0][1].toBool(), true);
        }
        arp.hold = 7;
        delete new WDevNetNtArp(nullptr, &arp, 0);
        QCOMPARE(int(arp.hold), 120);
    }

    // --- controller interfaces ---
    void muxShowsAndStoresWordZero()
    {
        NetChCfg blks[NetChCount];
        for (int c = 0; c < NetChCount; ++c)
            blks[c] = filled(quint8(c));
        blks[0].radioIf = 0, blks[1].radioIf = 1, blks[2].radioIf = 2, blks[3].radioIf = 9;
        blks[4].radioIf = 0, blks[5].radioIf = 0, blks[6].radioIf = 1, blks[7].radioIf = 0x0100;
        WDevNetNtMux w(nullptr, blks, 10);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const bool want1[8] = {true, false, false, false, true, true, false, false};
        const bool want2[8] = {false, true, false, false, false, false, true, false};
        for (int c = 0; c < NetChCount; ++c) {
            QCOMPARE(w.port1[c]->isChecked(), want1[c]);
            QCOMPARE(w.port2[c]->isChecked(), want2[c]);
        }
        QTest::mouseClick(w.port2[0], Qt::LeftButton); // port 2 takes channel 1 from port 1
        QVERIFY(!w.port1[0]->isChecked());
        QTest::mouseClick(w.port1[6], Qt::LeftButton);
        QVERIFY(!w.port2[6]->isChecked());
        QTest::mouseClick(w.port1[6], Qt::LeftButton); // both may be clear
        click(&w, "Сохранить");
        const int want[8] = {1, 1, 2, 2, 0, 0, 2, 2};
        for (int c = 0; c < NetChCount; ++c) {
            QCOMPARE(int(blks[c].radioIf), want[c]);
            QCOMPARE(word(blks[c], 1), quint16(c * 0x0101)); // the rest of each block untouched
        }
    }

    // "Сброс" writes the default assignment into the record at once, so that "Закрыть"
    // after it keeps it.
    void muxResetWritesAtOnce()
    {
        NetChCfg blks[NetChCount];
        for (auto& b : blks)
            b = filled(0x01);
        WDevNetNtMux w(nullptr, blks, 10);
        QSignalSpy closes(&w, &WSettingsWin::reqClose);
        click(&w, "Сброс");
        QCOMPARE(int(blks[0].radioIf), 0);
        for (int c = 1; c < NetChCount; ++c)
            QCOMPARE(int(blks[c].radioIf), 2);
        QVERIFY(w.port1[0]->isChecked());
        click(&w, "Закрыть");
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes[0][1].toBool(), false);
        QCOMPARE(int(blks[0].radioIf), 0);
        QCOMPARE(int(blks[7].radioIf), 2);
        QCOMPARE(word(blks[7], 1), quint16(0x0101));
    }

    void muxLevelZero()
    {
        NetChCfg blks[NetChCount];
        for (auto& b : blks)
            b = filled(0x07);
        delete new WDevNetNtMux(nullptr, blks, 0);
        QCOMPARE(int(blks[0].radioIf), 0);
        for (int c = 1; c < NetChCount; ++c)
            QCOMPARE(int(blks[c].radioIf), 2);
        QCOMPARE(word(blks[3], 2), quint16(0x0707));
    }

    // --- the ARP and interfaces windows as the user sees them ---
    void gridAboveTheButtons_data()
    {
        QTest::addColumn<bool>("arp");
        QTest::newRow("ARP") << true;
        QTest::newRow("Коммутатор") << false;
    }
    // Shown in an MDI area as the main window shows them, at their first size grown to
    // what they ask for, in the interface font: the grid at the top, the line and the
    // buttons at the foot, every field inside the window and above the line.
    void gridAboveTheButtons()
    {
        QFETCH(bool, arp);
        struct FontBack {
            QFont f = QApplication::font();
            ~FontBack() { QApplication::setFont(f); }
        } back;
        setUiFont();
        ArpCfg arpBlock{120};
        NetChCfg blks[NetChCount];
        for (auto& b : blks)
            b = filled(0);
        QMdiArea area; // owns the window
        area.resize(1000, 800);
        area.show();
        WSettingsWin* w = arp ? static_cast<WSettingsWin*>(new WDevNetNtArp(nullptr, &arpBlock, 10))
                              : new WDevNetNtMux(nullptr, blks, 1);
        area.addSubWindow(w);
        w->show();
        w->adjustSize();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();
        QVERIFY(w->width() >= 410);
        QVERIFY(w->height() >= 385);

        QWidget* body = w->widget();
        auto* bar = body->findChild<WButtonBar*>();
        QVERIFY(bar && bar->line());
        const auto rectIn = [body](const QWidget* x) { return QRect(x->mapTo(body, QPoint(0, 0)), x->size()); };
        const QRect line = rectIn(bar->line());
        QList<QWidget*> fields;
        for (QWidget* x : body->findChildren<QWidget*>())
            if ((qobject_cast<QLabel*>(x) || qobject_cast<QSpinBox*>(x) || qobject_cast<QCheckBox*>(x)) &&
                !bar->isAncestorOf(x))
                fields << x;
        QCOMPARE(fields.size(), arp ? 3 : 4 + 8 + 16);
        int top = body->height();
        for (QWidget* x : fields) {
            const QRect r = rectIn(x);
            const QString what = QStringLiteral("%1 at %2,%3 %4x%5, line at %6")
                                     .arg(x->metaObject()->className())
                                     .arg(r.x())
                                     .arg(r.y())
                                     .arg(r.width())
                                     .arg(r.height())
                                     .arg(line.top());
            QVERIFY2(x->isVisible(), qPrintable(what));
            QVERIFY2(body->rect().contains(r), qPrintable(what));
            QVERIFY2(r.bottom() < line.top(), qPrintable(what));
            top = qMin(top, r.top());
        }
        QVERIFY2(top < 30, qPrintable(QString::number(top))); // no empty band above the grid
        for (int i = 0; i < bar->count(); ++i) {
            const QRect b = rectIn(bar->button(i));
            QVERIFY(b.top() > line.bottom());
            QVERIFY(body->rect().contains(b));
            QVERIFY2(b.bottom() > body->height() - 30, qPrintable(QString::number(b.bottom()))); // at the foot
        }
    }
};

QTEST_MAIN(TstNetWins)
#include "tst_netwins.moc"
