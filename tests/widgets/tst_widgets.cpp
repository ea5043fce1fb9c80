// The shared window pieces: the texts of report values, the page base, the frame of the
// settings windows (working copy, refusal, level-0 defaults) and of the statistics
// windows (start and stop, ring drain, records found while stopped); the batched lines
// of a full text view.
#include "common/ScriptedPrompter.h"
#include "common/TextFit.h"
#include "config/TFifo.h"
#include "widgets/FitSize.h"
#include "widgets/TextLineBatch.h"
#include "widgets/ReportText.h"
#include "widgets/WButtonBar.h"
#include "widgets/WPageBase.h"
#include "widgets/WSettingsWin.h"
#include "widgets/WStatsWin.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>
#include <cstring>

namespace {

// A settings window over a 4-byte block: two fields, the second refuses 0xFF.
class TestSettings : public WSettingsWin
{
public:
    // The overrides are reached from this body because the object is already a TestSettings here.
    // finish() then either loads the block over the defaults, as at level 1, or stores the
    // defaults into the block, as at level 0, so defaultsAll() has to come before it.
    TestSettings(quint8* block, int level, bool copy = true)
        : WSettingsWin(nullptr, block, 4, level, frameOf(copy))
    {
        defaultsAll(); // as a window's pages show their defaults once built
        finish();
    }
    // Plays the part of the input fields: the tests write here as a user would type. All four
    // bytes are loaded but only the first two are ever stored, so bytes 2 and 3 of a block must
    // survive a save.
    quint8 shown[4] = {0, 0, 0, 0};
    // Tells the two ways of opening apart: 1 after a normal opening, 0 at level 0, where the block
    // is not read.
    int loads = 0;

protected:
    // Static because it is called for the base class argument, before the object and its members
    // exist.
    static Frame frameOf(bool copy)
    {
        Frame f;
        f.icon = ":/images/radio_port.png";
        f.copy = copy;
        return f;
    }
    void loadAll(const void* work) override
    {
        ++loads;
        std::memcpy(shown, work, 4);
    }
    // Writes byte 0 before it checks byte 1, so a refusal leaves a half-written target. That order
    // lets settingsRefuses() show that the block is shielded by the working copy, and
    // settingsInPlace() that without a copy it is not.
    bool storeAll(void* work) override
    {
        auto* b = static_cast<quint8*>(work);
        b[0] = shown[0];
        if (shown[1] == 0xFF)
            return false;
        b[1] = shown[1];
        return true;
    }
    // Touches only the shown values; the block changes when they are stored.
    void defaultsAll() override
    {
        shown[0] = 0x11;
        shown[1] = 0x22;
    }
};

// A statistics window that counts its polls and resets and logs each record it is handed, so the
// tests can see what the base class calls and when.
class TestStats : public WStatsWin
{
public:
    // With b null the window gets a single ring. The page tests pass null for both, as they need
    // only the frame and its tab area.
    TestStats(TFifo* a, TFifo* b, bool requestOnStart) : WStatsWin(nullptr, frameOf(requestOnStart))
    {
        // The last argument comes back as ringNo in record(), 0 for a and 1 for b. The buffers are
        // members, so they last as long as the window's own part that uses them.
        addRing(a, bufA, sizeof bufA, 0);
        if (b)
            addRing(b, bufB, sizeof bufB, 1);
    }
    int polls = 0;
    int resets = 0;
    // Ring number and bytes of each record, in order of arrival.
    QList<QPair<int, QByteArray>> seen;

protected:
    static Frame frameOf(bool requestOnStart)
    {
        Frame f;
        // Decides whether a start polls at once: polls is 1 right after the click when set, and
        // still 0 when not.
        f.requestOnStart = requestOnStart;
        return f;
    }
    void poll() override { ++polls; }
    void resetCounters() override { ++resets; }
    void record(int ringNo, const quint8* rec, quint16 length) override
    {
        // QByteArray copies the bytes here, so the log stays valid when the buffer behind rec is
        // used for the next record.
        seen.append({ringNo, QByteArray(reinterpret_cast<const char*>(rec), length)});
    }

private:
    quint8 bufA[16];
    quint8 bufB[8];
};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a _data partner once for
// each row. The class has no members: each test builds its own windows, blocks and rings, so none
// depends on another.
class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void words();
    void pageGeometry();
    void pageValueGrowsTheWindow();
    void pageRows();
    void captionGap_data();
    void captionGap();
    void pageRowsShowBelowTheTabBar_data();
    void pageRowsShowBelowTheTabBar();
    void settingsSave();
    void settingsRefuses();
    void settingsQuitAndReset();
    void settingsLevelZero();
    void settingsInPlace();
    void statsStartStop();
    void statsDropsWhileStopped();
    void statsReady();
    void fullViewKeepsNewestOnTop_data();
    void fullViewKeepsNewestOnTop();
};

// The texts are computed while the table is built, so texts() has only to compare two strings.
void TestWidgets::texts_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("want");
    // The value is divided by 50 and the fraction dropped, though two decimals are printed: 1234 /
    // 50 = 24.68 gives 24.00, and 99 / 50 = 1.98 gives 1.00.
    QTest::newRow("sec 1234") << secText(1234) << "24.00";
    QTest::newRow("sec 1525") << secText(1525) << "30.00";
    QTest::newRow("sec 49") << secText(49) << "0.00";
    QTest::newRow("sec 99") << secText(99) << "1.00";
    QTest::newRow("sec max") << secText(65535) << "1310.00";
    QTest::newRow("fix 0") << fixText(0) << "0.0000";
    QTest::newRow("fix 2048") << fixText(2048) << "0.5000";
    QTest::newRow("fix 6144") << fixText(6144) << "1.5000";
    // Unlike the seconds above, this text is rounded: 65535 / 4096 = 15.99976 shows as 15.9998.
    QTest::newRow("fix max") << fixText(65535) << "15.9998";
    QTest::newRow("lvl 0") << lvlText(0) << QStringLiteral("Низкий");
    QTest::newRow("lvl 1") << lvlText(1) << QStringLiteral("Высокий");
    QTest::newRow("lvl 2") << lvlText(2) << QStringLiteral("Отключен");
    QTest::newRow("fix16 1.5") << fix16Text(98304) << "1.5000";
    // Rounding may carry into the whole part: 4294967295 / 65536 = 65535.99998 shows as
    // 65536.0000.
    QTest::newRow("fix16 max") << fix16Text(4294967295u) << "65536.0000";
    // Fits a count of 1/65536 s: 328 * 1000 / 65536 = 5.005 ms, printed with two decimals.
    QTest::newRow("ms 328") << msText(328) << "5.00";
    // The fraction is scaled to ten-thousandths and rounded, so the largest one shows as 10000
    // with no carry into the seconds. It has no leading zeros either: 16777216 / 2^32 is 0.0039,
    // shown as 39.
    QTest::newRow("ntp max fraction") << ntpText(0, 4294967295u) << "1900:0:0:0:0:0,10000";
    QTest::newRow("ntp small fraction") << ntpText(0, 16777216u) << "1900:0:0:0:0:0,39";
    // The fields are elapsed units, not a calendar date, which is why months and days start at 0.
    // The expected text fits years of 31556926 s and months of 2629743 s: 123 years leave 31554102
    // s, 11 months leave 2626929 s, and that is 30 days, 9:42:09.
    QTest::newRow("ntp 2024") << ntpText(3913056000u, 2147483648u) << "2023:11:30:9:42:9,5000";
    QTest::newRow("fraction 128") << fracPercentText(128) << "50.00";
    QTest::newRow("fraction 255") << fracPercentText(255) << "99.61";
    // With nothing decoded there is no divisor, and the text is zero whatever the number lost.
    QTest::newRow("loss none decoded") << lossPercentText(5, 0) << "0.0000";
    QTest::newRow("loss 1 of 8") << lossPercentText(1, 8) << "12.5000";
    QTest::newRow("hex") << hexText(0xABC) << "0xabc";
    QTest::newRow("hex 0") << hexText(0) << "0x0";
    QTest::newRow("dec") << decText(4294967295u) << "4294967295";
    QTest::newRow("ip") << ipText(0x0A0A0001) << "10.10.0.1";
}

void TestWidgets::texts()
{
    QFETCH(QString, got);
    QFETCH(QString, want);
    QCOMPARE(got, want);
}

void TestWidgets::words()
{
    const quint16 w[] = {1, 2, 3, 4};
    quint32 out[3] = {0, 0, 0};
    // The length is in bytes and the result counts the 32-bit values made. The first word of a
    // pair is the high half: 1 * 65536 + 2 = 65538, and 3 * 65536 + 4 = 196612.
    QCOMPARE(int(WPageBase::joinWords(w, out, 8)), 2);
    QCOMPARE(out[0], 65538u);
    QCOMPARE(out[1], 196612u);
    std::memset(out, 0, sizeof out);
    // Six bytes are one pair and a single word; the single word is left out and out[1] keeps the
    // zero set above.
    QCOMPARE(int(WPageBase::joinWords(w, out, 6)), 1);
    QCOMPARE(out[1], 0u);
    QCOMPARE(int(WPageBase::joinWords(w, out, 3)), 0);
    const quint16 addr[] = {0x0A0A, 0x0001};
    WPageBase::joinWords(addr, out, 4);
    QCOMPARE(ipText(out[0]), QStringLiteral("10.10.0.1"));

    quint8 bytes[8];
    std::memcpy(bytes, w, sizeof w); // host-order words, as the link puts them
    std::memset(out, 0, sizeof out);
    // The same pairing as joinWords(), but from a byte buffer; a length below four bytes gives no
    // value.
    QCOMPARE(int(swapWords(bytes, out, 8)), 2);
    QCOMPARE(out[0], 65538u);
    QCOMPARE(out[1], 196612u);
    QCOMPARE(int(swapWords(bytes, out, 2)), 0);
}

void TestWidgets::pageGeometry()
{
    QWidget area;
    area.resize(381, 300);
    WPageBase page(&area);
    QCOMPARE(page.parentWidget(), &area);
    QCOMPARE(page.minimumWidth(), 381);
    QCOMPARE(page.width(), 381);                                           // the rows are laid out from it
    QCOMPARE(page.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)); // its rows may need more
    area.setContentsMargins(1, 2, 3, 4);
    WPageBase inner(&area);
    // The left and right margins come off the width: 381 - 1 - 3 = 377.
    QCOMPARE(inner.minimumWidth(), 377);
}

// A page of rows in a frame's tab area: the area keeps its size while the rows fit
// below its tab bar and grows, and the window and the bar's line with it, when they do
// not; either way the last row shows in full below the tab bar.
void TestWidgets::pageRowsShowBelowTheTabBar_data()
{
    QTest::addColumn<int>("more"); // rows of 20 px beyond the area's height, tab bar included
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("grows");
    QTest::newRow("fits") << -5 << false << false;
    // Rows that fill the area's whole height still make it grow, because the tab bar takes part of
    // that height.
    QTest::newRow("as high as the area") << 0 << false << true;
    QTest::newRow("wider") << -5 << true << true;
    QTest::newRow("higher and wider") << 5 << true << true;
}

void TestWidgets::pageRowsShowBelowTheTabBar()
{
    QFETCH(int, more);
    QFETCH(bool, wide);
    QFETCH(bool, grows);
    TestStats w(nullptr, nullptr, false);
    // The size before a page is added is the baseline for the grows column.
    const QSize area = w.tabs()->size();
    const int rows = area.height() / 20 + more;
    auto* page = new WPageBase(w.tabs());
    QLabel* last = nullptr;
    for (int r = 0; r < rows; ++r) {
        last = new QLabel(QStringLiteral("Строка %1").arg(r + 1), page);
        // Only the last row is made wide. Its 420 px exceed the window's least width of 410, so
        // the window has to widen as well.
        last->setFixedSize(wide && r == rows - 1 ? 420 : 200, 20);
        page->addWidget(last);
    }
    w.tabs()->addTab(page, QStringLiteral("Страница"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.tabs()->size() != area, grows);
    QVERIFY(w.width() >= 410 && w.height() >= 385);
    QVERIFY(w.rect().contains(w.widget()->geometry()));
    // All three rectangles are mapped to window coordinates, since the bar, the row and the tab
    // area have different parents.
    const QRect bar(w.tabs()->tabBar()->mapTo(&w, QPoint()), w.tabs()->tabBar()->size());
    const QRect row(last->mapTo(&w, QPoint()), last->size());
    const QRect shown(w.tabs()->mapTo(&w, QPoint()), w.tabs()->size());
    QVERIFY2(
        shown.contains(row),
        qPrintable(QStringLiteral("row %1,%2 %3x%4").arg(row.x()).arg(row.y()).arg(row.width()).arg(row.height())));
    // QRect::bottom() is the last pixel row inside the rectangle, so a strictly greater top means
    // that the two share no pixel.
    QVERIFY(row.top() > bar.bottom());
    QVERIFY(w.widget()->geometry().contains(w.tabs()->geometry()));
    QCOMPARE(w.findChild<WButtonBar*>()->line()->width(), w.tabs()->width() - 10);
    QCOMPARE(fit::clipped(&w), QStringList());
}

// A value that grows once the window is shown (a record came in) widens its page, the
// tab area and the window, and shows in full.
void TestWidgets::pageValueGrowsTheWindow()
{
    TestStats w(nullptr, nullptr, false);
    auto* page = new WPageBase(w.tabs());
    auto* value = new QLabel(QStringLiteral("-"), page);
    page->addWidget(value);
    w.tabs()->addTab(page, QStringLiteral("Страница"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int narrow = w.width();
    value->setText(QString(80, QLatin1Char('8')));
    // A new label text reaches the layouts through posted events, so the growth is waited for
    // rather than checked at once.
    QTRY_VERIFY(w.width() > narrow);
    QTRY_VERIFY(value->width() >= value->fontMetrics().horizontalAdvance(value->text()));
    QCOMPARE(fit::clipped(&w), QStringList());
}

void TestWidgets::pageRows()
{
    QWidget panel;
    auto* grid = new QGridLayout(&panel);
    WPageBase::addRow(&panel, QStringLiteral("Первая:"), new QLabel(QStringLiteral("1")));
    // An empty QGridLayout already reports one row, so the index is taken from the grid after the
    // first addRow() instead of being assumed to be 0.
    const int first = grid->rowCount() - 1;
    // No caption and no widget still make a row: it is counted and keeps the 20 px height, but
    // both its cells stay empty.
    WPageBase::addRow(&panel, QString(), nullptr);
    WPageBase::addRow(&panel, QString(), new QLabel(QStringLiteral("3")));
    QCOMPARE(grid->rowCount(), first + 3);
    QVERIFY(grid->itemAtPosition(first, 0));
    QVERIFY(!grid->itemAtPosition(first + 1, 0));
    QVERIFY(!grid->itemAtPosition(first + 1, 1));
    QVERIFY(!grid->itemAtPosition(first + 2, 0));
    QVERIFY(grid->itemAtPosition(first + 2, 1));
    for (int r = first; r < first + 3; ++r)
        QCOMPARE(grid->rowMinimumHeight(r), 20);
}

// A caption in a grid column narrower than itself, 2 pixels of spacing before what stands
// beside it: the caption check finds its text run up to a value label (plain or rich) or a
// line edit, and finds nothing once the column keeps the caption gap, or where the value is
// drawn at the far end of its cell.
void TestWidgets::captionGap_data()
{
    QTest::addColumn<QString>("beside");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("crowded");
    QTest::newRow("value label, touching") << "label" << false << true;
    QTest::newRow("value label, gap kept") << "label" << true << false;
    QTest::newRow("rich value label, touching") << "rich" << false << true;
    QTest::newRow("line edit, touching") << "edit" << false << true;
    QTest::newRow("line edit, gap kept") << "edit" << true << false;
    QTest::newRow("value at its cell's right end") << "right" << false << false;
}

void TestWidgets::captionGap()
{
    QFETCH(QString, beside);
    QFETCH(bool, kept);
    QFETCH(bool, crowded);
    QWidget panel;
    auto* grid = new QGridLayout(&panel);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(2);
    auto* caption = new QLabel(QStringLiteral("Задержка отч.:"), &panel);
    grid->addWidget(caption, 0, 0, Qt::AlignLeft);
    grid->setColumnMinimumWidth(0, 10);
    grid->setColumnMinimumWidth(1, 150);
    QWidget* value = nullptr;
    if (beside == QLatin1String("edit")) {
        value = new QLineEdit(QStringLiteral("0.2500"), &panel);
        grid->addWidget(value, 0, 1, Qt::AlignLeft);
    } else {
        auto* l = new QLabel(
            beside == QLatin1String("rich") ? QStringLiteral("<b>0.2500</b>") : QStringLiteral("0.2500"), &panel);
        value = l;
        // The label fills its cell and so begins right beside the caption, but its text is drawn
        // at the far end. This row makes sure that the check goes by the drawn text and not by the
        // label's edge.
        if (beside == QLatin1String("right")) {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(l, 0, 1); // the whole cell
        } else {
            grid->addWidget(l, 0, 1, Qt::AlignLeft);
        }
    }
    if (kept)
        keepCaptionGap(grid, 0);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QStringList found = fit::crowded(&panel);
    // Passes when finding something agrees with the crowded column; on failure the findings
    // themselves are printed.
    QVERIFY2(found.isEmpty() != crowded, qPrintable(found.join(QLatin1Char('\n'))));
    if (kept) {
        // Measured from the end of the text, as the gap is about what is drawn and not about the
        // label's width.
        const int textEnd = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
        QVERIFY2(value->x() - textEnd >= CaptionValueGap, qPrintable(QString::number(value->x() - textEnd)));
    }
}

void TestWidgets::settingsSave()
{
    quint8 block[4] = {1, 2, 3, 4};
    // Saving only emits reqClose, and nothing but the spy listens to it here. The window therefore
    // stays alive despite WA_DeleteOnClose, and the test deletes it itself.
    auto* w = new TestSettings(block, 1);
    QCOMPARE(w->loads, 1);
    QCOMPARE(w->shown[1], quint8(2));
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(w->size(), QSize(410, 385));
    QVERIFY(w->tabs());
    QVERIFY(!w->controlButton());
    w->setWindowTitle(QStringLiteral("t"));
    QSignalSpy close(w, &WSettingsWin::reqClose);
    w->shown[0] = 9;
    w->shown[1] = 8;
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(0).toString(), QStringLiteral("t"));
    // The second argument tells whether the settings were saved: true here, false when the window
    // is left by its close button.
    QCOMPARE(close.at(0).at(1).toBool(), true);
    const quint8 want[4] = {9, 8, 3, 4};
    QCOMPARE(QByteArray(reinterpret_cast<char*>(block), 4), QByteArray(reinterpret_cast<const char*>(want), 4));
    delete w;
}

// A refusing store leaves the block as it was, even where it wrote into the copy first.
void TestWidgets::settingsRefuses()
{
    // Must exist before the click, as the refusal's message box is read back from it.
    ScriptedPrompter prompter;
    quint8 block[4] = {1, 2, 3, 4};
    auto* w = new TestSettings(block, 1);
    w->setWindowTitle(QStringLiteral("Окно"));
    QSignalSpy close(w, &WSettingsWin::reqClose);
    w->shown[0] = 7;
    w->shown[1] = 0xFF;
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    QCOMPARE(close.count(), 0);
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes.at(0).title, QStringLiteral("Окно"));
    QCOMPARE(prompter.boxes.at(0).text, QStringLiteral("Недопустимое значение параметров"));
    QCOMPARE(block[0], quint8(1));
    QCOMPARE(block[1], quint8(2));
    delete w;
}

void TestWidgets::settingsQuitAndReset()
{
    quint8 block[4] = {1, 2, 3, 4};
    auto* w = new TestSettings(block, 2);
    QSignalSpy close(w, &WSettingsWin::reqClose);
    QTest::mouseClick(w->resetButton(), Qt::LeftButton);
    // Reset changes only what is shown; the block keeps its 1 until a save, so closing now
    // discards the defaults.
    QCOMPARE(w->shown[0], quint8(0x11));
    QCOMPARE(block[0], quint8(1));
    QTest::mouseClick(w->closeButton(), Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(1).toBool(), false);
    QCOMPARE(block[0], quint8(1));
    QCOMPARE(block[1], quint8(2));
    delete w;
}

// Level 0: the defaults go into the block, the window closes unseen and asks nothing.
void TestWidgets::settingsLevelZero()
{
    quint8 block[4] = {0, 0, 7, 7};
    auto* w = new TestSettings(block, 0);
    // A load after defaultsAll() would put the block's zeros over the defaults, and those zeros
    // would then be stored.
    QCOMPARE(w->loads, 0);
    QVERIFY(!w->isVisible());
    const quint8 want[4] = {0x11, 0x22, 7, 7};
    QCOMPARE(QByteArray(reinterpret_cast<char*>(block), 4), QByteArray(reinterpret_cast<const char*>(want), 4));
    delete w;
}

void TestWidgets::settingsInPlace()
{
    quint8 block[4] = {1, 2, 3, 4};
    auto* w = new TestSettings(block, 1, false);
    w->shown[0] = 6;
    w->shown[1] = 0xFF;
    ScriptedPrompter prompter;
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    QCOMPARE(block[0], quint8(6)); // no copy: the block is the working copy
    QCOMPARE(block[1], quint8(2));
    delete w;
}

void TestWidgets::statsStartStop()
{
    TFifo a(256), b(256);
    TestStats w(&a, &b, true);
    QCOMPARE(w.startButton()->text(), QStringLiteral("Старт"));
    QVERIFY(!w.pollTimer().isActive());
    QCOMPARE(w.pollTimer().interval(), 1000);
    // The window has not been started, so the ring is enabled by hand to let it take a record.
    a.Run(true);
    const quint8 old[3] = {1, 2, 3};
    QVERIFY(a.Put(old, 3));

    w.startButton()->click();
    QVERIFY(w.running());
    QVERIFY(w.pollTimer().isActive());
    QCOMPARE(w.polls, 1); // at once
    // The texts set by a start or a stop begin with a Latin C, while the initial one checked above
    // begins with a Cyrillic letter. The comparison is by character code, so copy these strings
    // rather than retype them.
    QCOMPARE(w.startButton()->text(), QStringLiteral("Cтоп"));
    QVERIFY(a.Enabled() && b.Enabled());
    QVERIFY(w.seen.isEmpty()); // the record from before the start was cleared

    const quint8 r1[4] = {4, 5, 6, 7};
    const quint8 r2[2] = {8, 9};
    QVERIFY(a.Put(r1, 4));
    QVERIFY(b.Put(r2, 2));
    // No event loop runs between Put() and this check: records are delivered within the Put() call
    // itself.
    QCOMPARE(w.seen.size(), 2);
    QCOMPARE(w.seen.at(0).first, 0);
    QCOMPARE(w.seen.at(0).second, QByteArray("\x04\x05\x06\x07", 4));
    QCOMPARE(w.seen.at(1).first, 1);

    w.resetButton()->click();
    QCOMPARE(w.resets, 1);

    w.startButton()->click();
    QVERIFY(!w.running());
    QVERIFY(!w.pollTimer().isActive());
    QCOMPARE(w.startButton()->text(), QStringLiteral("Cтарт"));
    QVERIFY(!a.Enabled() && !b.Enabled());
    // Stopping sends no last request.
    QCOMPARE(w.polls, 1);

    QSignalSpy close(&w, &WStatsWin::reqClose);
    w.closeButton()->click();
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(1).toBool(), false);
}

void TestWidgets::statsDropsWhileStopped()
{
    TFifo a(256);
    TestStats w(&a, nullptr, false);
    a.Run(true);
    const quint8 r[2] = {1, 2};
    QVERIFY(a.Put(r, 2)); // drained and dropped at once
    QVERIFY(w.seen.isEmpty());
    quint8 buf[16];
    quint16 len = 0;
    // A failing Get() shows that the record was taken out of the ring and is not waiting there for
    // the next start.
    QVERIFY(!a.Get(buf, &len, sizeof buf));
    w.startButton()->click();
    QCOMPARE(w.polls, 0); // this frame asks only on the timer
    QVERIFY(a.Put(r, 2));
    // Only the record put after the start arrives; the dropped one does not turn up late.
    QCOMPARE(w.seen.size(), 1);
}

void TestWidgets::statsReady()
{
    TFifo a(256);
    TestStats w(&a, nullptr, true);
    // Becoming ready enables the button but starts nothing; the start is left to the user.
    w.setRdy(true);
    QVERIFY(!w.running());
    QVERIFY(w.startButton()->isEnabled());
    w.startButton()->click();
    QVERIFY(w.running());
    // Losing readiness stops a running window just as the button would, ring included, and also
    // locks the button.
    w.setRdy(false);
    QVERIFY(!w.running());
    QVERIFY(!w.startButton()->isEnabled());
    QCOMPARE(w.startButton()->text(), QStringLiteral("Cтарт"));
    QVERIFY(!a.Enabled());
}

void TestWidgets::fullViewKeepsNewestOnTop_data()
{
    QTest::addColumn<bool>("rich");
    QTest::newRow("rich text view") << true;
    QTest::newRow("plain text view") << false;
}

// A view that holds all the lines it keeps, through batches of a line, of fewer lines
// than it keeps, of as many and of more: always exactly its cap, the newest line on top
// and in sight, every line in the order it came; scrolled down, it keeps showing the
// lines it showed.
void TestWidgets::fullViewKeepsNewestOnTop()
{
    QFETCH(bool, rich);
    constexpr int Cap = 100;
    QTextEdit richView;
    QPlainTextEdit plainView;
    QAbstractScrollArea* view = rich ? static_cast<QAbstractScrollArea*>(&richView) : &plainView;
    QTextDocument* doc = rich ? richView.document() : plainView.document();
    // Owned by its view.
    TextLineBatch* lines = rich ? new TextLineBatch(&richView, Cap) : new TextLineBatch(&plainView, Cap);
    view->resize(300, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QScrollBar* bar = view->verticalScrollBar();
    auto text = [](int i) { return QStringLiteral("line %1").arg(i, 5, 10, QLatin1Char('0')); };
    // Asks the view which line is drawn near its top left corner, so this follows the scroll
    // position, unlike doc->firstBlock().
    auto atTop = [&] {
        const QPoint p(5, 5);
        return (rich ? richView.cursorForPosition(p) : plainView.cursorForPosition(p)).block().text();
    };
    // Never reset, so the newest line is always text(given - 1).
    int given = 0;
    // One call makes one batch: n lines added, then a single flush. The events are processed so
    // that layout and scroll bar have settled before anything is checked.
    auto give = [&](int n) {
        for (int i = 0; i < n; ++i)
            lines->add(text(given++));
        lines->flush();
        QCoreApplication::processEvents();
    };

    // Fills the view to its cap first, so that every later batch has to push old lines out.
    give(Cap);
    // The batch of 250 is larger than the cap, so its own first 150 lines must not remain. The
    // closing 37 shows that an ordinary batch still works after that.
    for (int n : {37, 1, Cap, 2 * Cap + 50, 37}) {
        give(n);
        // The document holds one block more than the lines kept.
        QCOMPARE(doc->blockCount() - 1, Cap);
        QTextBlock b = doc->firstBlock();
        for (int i = 0; i < Cap; ++i, b = b.next())
            QCOMPARE(b.text(), text(given - 1 - i));
        QCOMPARE(bar->value(), bar->minimum());
        QCOMPARE(atTop(), text(given - 1));
    }

    QVERIFY(bar->maximum() > bar->minimum());
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    const QString shown = atTop();
    // Makes sure that the view has really left the top; otherwise the last check would prove
    // nothing.
    QVERIFY(shown != text(given - 1));
    // Twenty lines come in above the shown one and twenty go at the bottom. The scroll position
    // has to move with the insertion for the same line to stay in place.
    give(20);
    QCOMPARE(doc->blockCount() - 1, Cap);
    QCOMPARE(doc->firstBlock().text(), text(given - 1));
    QCOMPARE(atTop(), shown);
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
