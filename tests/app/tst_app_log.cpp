// The program log under a flood: a radio that keeps toggling its ready bit gives the
// channel new RTP targets on every rise, three lines each; the log keeps the newest
// lines, every one of them in order, and takes lines that come together in one go.
#include "AppRig.h"
#include "ReadyRig.h"
#include "common/ScriptedPrompter.h"
#include "link/TDevThread.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextBlock>

class TstAppLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }
    void togglingRadioKeepsNewestInOrder();
    void burstGoesInTogether();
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

QTEST_MAIN(TstAppLog)
#include "tst_app_log.moc"
