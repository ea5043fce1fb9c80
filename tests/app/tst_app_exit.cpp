// The exit when the sound server's loop does not turn (libpulse stuck in a call, as in a
// teardown of a lost connection): the program does not wait on it. The trace files being
// written are complete: each ends with a whole line and holds every line its window
// showed (the terminal's IP channel and radio traces in text, the controller's trace in
// text or pcap), and the exit takes two seconds at most.
//
// Ending the process is what is tested, so each case runs the program in a process of
// its own: this test started again with ChildArg. There the sound layer's loop is held
// (its test seam) for longer than the exit takes.
#include "app/AppRig.h"
#include "app/QuickExit.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "monitor/TrcText.h"
#include "monitor/WTrace.h"
#include "monitor/WTraceTerm.h"
#include "terminal/engine/sound/TSndServer.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {
const char* const ChildArg = "--held-sound-exit";
const QString NetLog = QStringLiteral("net.log");
const QString RadLog = QStringLiteral("radio.log");
// Lines per trace: more than the text streams' buffer holds, so that a tail is still in
// it at the exit, and fewer than a view keeps.
constexpr int Lines = 150;
constexpr int Batch = 25;   // controller records put through the link at a time
constexpr int WaitMs = 20000;
// The loop held longer than the exit takes.
constexpr int HoldMs = 10000;

// A terminal trace record: time of day, direction, the traced bytes.
QByteArray termRec(int i)
{
    QByteArray r;
    r += char(10);
    r += char(i / 60);
    r += char(i % 60);
    r += char((i * 7 % 1000) >> 8);
    r += char(i * 7 % 1000 & 0xFF);
    r += char(i % 2);
    for (int k = 0; k < 40; ++k)
        r += char(i + 3 * k);
    return r;
}

// The frames of the controller's trace, of lengths 1 to 80.
QByteArray devFrame(int i)
{
    QByteArray f(1 + i * 37 % 80, 0);
    for (int k = 0; k < f.size(); ++k)
        f[k] = char(i * 5 + k);
    return f;
}

// A window's lines, oldest first, without its own notes ("Файл трассировки ... открыт.").
template <class W>
QStringList traceLines(W* w, QTextEdit* view)
{
    w->flushView();
    QStringList lines;
    for (const QString& l : view->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!l.startsWith(QStringLiteral("Файл трассировки")))
            lines.prepend(l);
    return lines;
}

bool writeLines(const QString& name, const QStringList& lines)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write((lines.join('\n') + '\n').toUtf8()) > 0;
}

QWidget* openWindow(KV612* w, int id)
{
    const QString title = w->windowIds().key(id);
    w->winOpen(id);
    QMdiSubWindow* sub = title.isEmpty() ? nullptr : w->findWin(title);
    return !sub ? nullptr : qobject_cast<WTrace*>(sub) ? static_cast<QWidget*>(sub) : sub->widget();
}

QElapsedTimer closing;

int fail(const char* what)
{
    std::fprintf(stderr, "child: %s\n", what);
    return 2;
}

// The child: the program with three traces writing their files, a device's thread held,
// the main window closed. Returns only when something went wrong.
int heldExit(KV612* w, const QString& dir, const QString& devFile)
{
    if (!QTest::qWaitFor([w] { return w->connected(); }, WaitMs))
        return fail("the controller was not found");
    devFileClear(w->devRecord());
    w->devRecord()->kind = CfgKindDev;
    termFileClear(w->termRecord());
    w->termRecord()->kind = CfgKindTerm;
    w->setLevel(10);
    w->treeDev(true);
    w->treeTerm(true);

    ScriptedPrompter prompt;
    for (const QString& f : {NetLog, RadLog, devFile})
        prompt.files.enqueue(QDir(dir).filePath(f));
    auto* net = qobject_cast<WTraceTerm*>(openWindow(w, WinId::make(WinId::SideTerm, WinId::TermTraceNet, 0)));
    auto* rad = qobject_cast<WTraceTerm*>(openWindow(w, WinId::make(WinId::SideTerm, WinId::TermTraceRad, 0)));
    auto* dev = qobject_cast<WTrace*>(openWindow(w, WinId::make(WinId::SideDev, WinId::DevTrace, 0)));
    if (!net || !rad || !dev)
        return fail("a trace window did not open");
    for (WTraceTerm* t : {net, rad}) {
        t->boxes[0]->setChecked(true);
        t->boxDisplay->setChecked(true);
        t->boxSave->setChecked(true);
        t->btnStart->click();
        if (!t->logOpen())
            return fail("a terminal trace did not open its file");
    }
    dev->boxes[0]->setChecked(true);
    dev->boxDisplay->setChecked(true);
    dev->boxFile->setChecked(true);
    if (!dev->fileOpen())
        return fail("the controller trace did not open its file");
    if (!QTest::qWaitFor([dev] { return dev->btnStart->isEnabled(); }, WaitMs))
        return fail("the controller trace cannot start");
    dev->btnStart->setChecked(true);

    for (int i = 0; i < Lines; ++i) {
        emit w->netEngine()->appTrc(0, termRec(i));
        emit w->netEngine()->xcmpTrc(0, termRec(Lines + i));
    }
    for (int i = 0; i < Lines; i += Batch) {
        for (int k = i; k < i + Batch; ++k)
            v612::V612Sim::get().pushTrace(0, devFrame(k));
        if (!QTest::qWaitFor([&] { return traceLines(dev, dev->view).size() == i + Batch; }, WaitMs))
            return fail("the controller's trace records did not all come");
    }
    if (!writeLines(QDir(dir).filePath(NetLog + ".shown"), traceLines(net, net->textLog)) ||
        !writeLines(QDir(dir).filePath(RadLog + ".shown"), traceLines(rad, rad->textLog)) ||
        !writeLines(QDir(dir).filePath(devFile + ".shown"), traceLines(dev, dev->view)))
        return fail("the lines shown could not be written");

    TSndServer::instance()->holdLoop(HoldMs);
    QTest::qWait(100); // the loop takes the hold at once
    lastWordsAtExit = [] { std::printf("ended after %lld ms\n", static_cast<long long>(closing.elapsed())); };
    closing.start();
    w->close(); // the rest of the exit, up to the process's end, is timed in main
    return 0;
}

int heldExit(const QString& dir, const QString& devFile)
{
    rig::setNames();
    v612::V612Sim::get().reset();
    QDir::setCurrent(dir);
    QPointer<KV612> w = new KV612;
    w->show();
    const int rc = heldExit(w, dir, devFile);
    delete w;
    return rc;
}

QByteArray readAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The records of a classic pcap file with the controller trace's header, or an empty
// list when it is not one.
QList<QByteArray> pcapRecords(const QByteArray& all)
{
    QList<QByteArray> recs;
    if (all.size() < TrcText::PcapFileHead)
        return recs;
    int at = TrcText::PcapFileHead;
    auto le32 = [&all](int i) {
        quint32 v = 0;
        for (int k = 3; k >= 0; --k)
            v = v << 8 | quint8(all[i + k]);
        return v;
    };
    while (at + 16 <= all.size()) {
        const quint32 incl = le32(at + 8), orig = le32(at + 12);
        if (incl != orig || at + 16 + int(incl) > all.size())
            return {};
        recs << all.mid(at + 16, int(incl));
        at += 16 + int(incl);
    }
    return at == all.size() ? recs : QList<QByteArray>{};
}
} // namespace

class TstAppExit : public QObject
{
    Q_OBJECT
private slots:
    void traceFilesComplete_data();
    void traceFilesComplete();
};

void TstAppExit::traceFilesComplete_data()
{
    QTest::addColumn<QString>("devFile");
    QTest::newRow("controller trace in text") << QStringLiteral("controller.txt");
    QTest::newRow("controller trace in pcap") << QStringLiteral("controller.pcap");
}

void TstAppExit::traceFilesComplete()
{
    QFETCH(QString, devFile);
    QTemporaryDir dir;
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildArg), dir.path(), devFile});
    QVERIFY(child.waitForStarted(WaitMs));
    QVERIFY(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    const QString said = QStringLiteral("\nthe program's output:\n") + out + err;
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
    const QRegularExpressionMatch ended = QRegularExpression(QStringLiteral("ended after (\\d+) ms")).match(out);
    QVERIFY2(ended.hasMatch(), qPrintable(said));
    qInfo("the exit took %s ms", qPrintable(ended.captured(1)));
    QVERIFY2(ended.captured(1).toInt() <= 2000, qPrintable(said));

    QStringList texts = {NetLog, RadLog};
    if (devFile.endsWith(QLatin1String(".txt")))
        texts << devFile;
    for (const QString& name : texts) {
        const QByteArray shown = readAll(dir.filePath(name + ".shown"));
        QCOMPARE(shown.count('\n'), Lines);
        const QByteArray file = readAll(dir.filePath(name));
        QVERIFY2(file.endsWith('\n'), qPrintable(name + QStringLiteral(" ends in the middle of a line")));
        QVERIFY2(file.count('\n') == Lines, qPrintable(name + QStringLiteral(": %1 lines").arg(file.count('\n'))));
        QCOMPARE(file, shown);
    }
    if (devFile.endsWith(QLatin1String(".pcap"))) {
        const QList<QByteArray> recs = pcapRecords(readAll(dir.filePath(devFile)));
        QCOMPARE(recs.size(), Lines);
        for (int i = 0; i < Lines; ++i)
            QCOMPARE(recs[i].toHex(), devFrame(i).toHex());
    }
}

// The program's process (ChildArg) ends itself; the test's own is torn down as usual, the
// sound plugin's teardown at process exit skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        if (argc == 4 && qstrcmp(argv[1], ChildArg) == 0) {
            rc = heldExit(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } else {
            TstAppExit tc;
            QTEST_SET_MAIN_SOURCE_PATH
            rc = QTest::qExec(&tc, argc, argv);
        }
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_app_exit.moc"
