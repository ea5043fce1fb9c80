// The program log under a flood: a radio that keeps toggling its ready bit gives the
// channel new RTP targets on every rise, three lines each; the log keeps the newest
// lines, every one of them in order, and takes lines that come together in one go.
// The log on screen: the newest line in sight while the view shows its top, what the
// reader reads kept in place while he has scrolled down.
#include "common/QuickMain.h"
#include "AppRig.h"
#include "ReadyRig.h"
#include "common/ScriptedPrompter.h"
#include "link/TDevThread.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>

class TstAppLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }
    void togglingRadioKeepsNewestInOrder();
    void burstGoesInTogether();
    void newestLineInSight();
};

// Every message the log is given, in the order it takes them.
struct Given : QObject {
    QStringList texts;
    explicit Given(KV612* w)
    {
        auto add = [this](const QString& t) { texts << t; };
        // In the GUI thread, as the log's own connections: the link's messages come
        // queued from its thread.
        connect(w, &KV612::mes, this, add);
        connect(w->link(), &TDevThread::mes, this, add);
        connect(w->netEngine(), &TThreadNet::mes, this, add);
        connect(w->audEngine(), &TThreadAud::mes, this, add);
    }
};

void TstAppLog::togglingRadioKeepsNewestInOrder()
{
    ScriptedPrompter prompter;
    rig::Shell s;
    Given given(s.w);
    ready::Radio radio(s.w, 0);
    QVERIFY(radio.up());
    const int before = given.texts.size();

    // Three lines a rise with one socket: well past the bound.
    ready::Toggler toggler(radio);
    const int rises = CLogEdit::MaxLines / 3 + 200;
    QVERIFY2(toggler.run(rises, 240000), qPrintable(QString::number(toggler.edges())));
    QVERIFY(radio.panel());
    QVERIFY(given.texts.size() - before >= 3 * rises);

    const QString all = s->logView()->toPlainText();
    QStringList lines = all.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString()); // every line ends in a break
    QCOMPARE(lines.size(), CLogEdit::MaxLines);
    QCOMPARE(s->logView()->document()->blockCount(), CLogEdit::MaxLines + 1);
    // The newest lines exactly, newest first, each with its time of day.
    const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d-> "));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        const QString& want = given.texts[given.texts.size() - 1 - i];
        if (!stamp.match(l).hasMatch() || l.mid(11) != want)
            QFAIL(qPrintable(QStringLiteral("line %1: '%2', expected '%3'").arg(i).arg(l, want)));
    }
    QVERIFY(prompter.boxes.isEmpty());
}

// Lines given one after the other in one turn of the event loop go on top together,
// a batch period later at most, in one change of the document.
void TstAppLog::burstGoesInTogether()
{
    rig::Shell s;
    auto* edit = s.w->findChild<CLogEdit*>();
    QVERIFY(edit);
    s->logView(); // what the start-up logged
    QTextDocument* doc = edit->document();
    const int lines = doc->blockCount() - 1;
    QSignalSpy changes(doc, &QTextDocument::contentsChange);
    for (int i = 0; i < 300; ++i)
        emit s->mes(QStringLiteral("строка %1").arg(i));
    QCOMPARE(doc->blockCount() - 1, lines);
    QTRY_VERIFY(doc->blockCount() - 1 >= lines + 300);
    QCOMPARE(changes.size(), 1);
    // Newest first; a message of the link or the engines may have come in the same go.
    QStringList ours, expected;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        if (b.text().mid(8).startsWith(QStringLiteral("-> строка ")))
            ours << b.text().mid(11);
    for (int i = 299; i >= 0; --i)
        expected << QStringLiteral("строка %1").arg(i);
    QCOMPARE(ours, expected);
}

namespace {

// The line the log shows `row` lines below the top of its view.
QString shownLine(const QPlainTextEdit* log, int row)
{
    const int y =
        int(log->document()->documentMargin()) + log->fontMetrics().height() * row + log->fontMetrics().height() / 2;
    return log->cursorForPosition(QPoint(10, y)).block().text();
}

// Gives the log `n` lines and waits for the batch to be in the document.
bool giveLines(rig::Shell& s, int from, int n)
{
    for (int i = from; i < from + n; ++i)
        emit s->mes(QStringLiteral("строка %1").arg(i));
    const QString last = QStringLiteral("-> строка %1").arg(from + n - 1);
    QTextDocument* doc = s->findChild<CLogEdit*>()->document();
    QDeadlineTimer deadline(10000);
    // The batch goes in a flush period after the first line: wait for it, not for a time.
    while (!deadline.hasExpired()) {
        for (QTextBlock b = doc->firstBlock(); b.isValid() && b.blockNumber() < 50; b = b.next())
            if (b.text().endsWith(last))
                return true;
        QTest::qWait(10);
    }
    return false;
}

} // namespace

// The log dock first shown after lines came in (as when the terminal configuration at
// start hides it), then the log taking lines at its top, scrolled down, and at its bound.
void TstAppLog::newestLineInSight()
{
    rig::Shell s(false, false);
    auto* log = s->findChild<CLogEdit*>();
    QVERIFY(log);
    s->dock(KV612::PanelLog)->hide();
    s->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    QVERIFY(giveLines(s, 0, 300)); // far more than the view shows
    QVERIFY(!log->isVisible());
    s->dock(KV612::PanelLog)->show();
    QTRY_VERIFY(log->isVisible());
    QScrollBar* bar = log->verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    QCOMPARE(bar->value(), bar->minimum());
    QCOMPARE(shownLine(log, 0), log->document()->firstBlock().text());

    // On top, the view stays on top as batches come in.
    QVERIFY(giveLines(s, 300, 300));
    QCOMPARE(bar->value(), bar->minimum());
    QCOMPARE(shownLine(log, 0), log->document()->firstBlock().text());
    QVERIFY(shownLine(log, 0).endsWith(QStringLiteral("-> строка 599")));

    // One line down, or further: the lines read stay where they are.
    int next = 600;
    for (int down : {1, 7, 250}) {
        bar->setValue(bar->minimum());
        for (int i = 0; i < down; ++i)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        const QString top = shownLine(log, 0), third = shownLine(log, 2);
        QVERIFY(giveLines(s, next, 40));
        next += 40;
        QCOMPARE(shownLine(log, 0), top);
        QCOMPARE(shownLine(log, 2), third);
        QVERIFY(bar->value() > bar->minimum());
    }

    // Up to the bound and past it: the oldest lines go at the bottom, the read ones stay.
    const int toBound = CLogEdit::MaxLines - (log->document()->blockCount() - 1) + 1;
    QVERIFY(giveLines(s, next, toBound));
    next += toBound;
    bar->setValue(bar->minimum() + 500);
    const QString top = shownLine(log, 0);
    QVERIFY(giveLines(s, next, 400));
    next += 400;
    QCOMPARE(log->document()->blockCount(), CLogEdit::MaxLines + 1);
    QCOMPARE(shownLine(log, 0), top);
    // And on top again at the bound.
    bar->setValue(bar->minimum());
    QVERIFY(giveLines(s, next, 400));
    QCOMPARE(log->document()->blockCount(), CLogEdit::MaxLines + 1);
    QCOMPARE(bar->value(), bar->minimum());
    QCOMPARE(shownLine(log, 0), log->document()->firstBlock().text());
}

KV_QUICK_TEST_MAIN(TstAppLog)
#include "tst_app_log.moc"
