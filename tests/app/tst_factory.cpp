// The window factory's table, walked whole: every entry that builds a window is reachable
// from a registered title, opens a window of its class under that title, and closes on
// its own reqClose(title, false).
#include "app/AppRig.h"
#include "app/QuickExit.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "common/ScriptedPrompter.h"
#include "link/TDevThread.h"
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using rig::Shell;

class TstFactory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }
    void everyEntryOpensAndCloses();
    void unknownIdsOpenNothing();
};

void TstFactory::everyEntryOpensAndCloses()
{
    Shell s(true);
    QTRY_VERIFY(s->connected());
    DevFile dev;
    devFileClear(&dev);
    *s->devRecord() = dev;
    s->devRecord()->kind = CfgKindDev;
    termFileClear(s->termRecord());
    s->termRecord()->kind = CfgKindTerm;
    s->setLevel(10);
    s->treeDev(true);
    s->treeTerm(true);

    ScriptedPrompter prompter;
    QFile image(s.dir.filePath(QStringLiteral("image.bin")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(16, '\x5A'));
    image.close();

    const QVector<WinEntry>& entries = s->windowTable().entries();
    QVERIFY(!entries.isEmpty());
    for (const WinEntry& e : entries) {
        if (!e.open)
            continue; // a close handler alone
        QVERIFY(e.className);
        const QString name = QStringLiteral("%1/%2 %3").arg(e.side).arg(e.type).arg(QString::fromLatin1(e.className));
        // Every identifier the trees and the constructor registered for this entry.
        QMap<int, QString> ids; // id -> first title in the map's order
        for (auto it = s->windowIds().constBegin(); it != s->windowIds().constEnd(); ++it)
            if (WinId::side(it.value()) == e.side && WinId::type(it.value()) == e.type && !ids.contains(it.value()))
                ids.insert(it.value(), it.key());
        QVERIFY2(!ids.isEmpty(), qPrintable(name + QStringLiteral(": no title opens it")));

        for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
            const QString& title = it.value();
            for (int i = 0; i < 2; ++i)
                prompter.files.enqueue(image.fileName());
            s->winOpen(it.key());
            QMdiSubWindow* sub = s->findWin(title);
            QVERIFY2(sub, qPrintable(name + QStringLiteral(": nothing opened for ") + title));
            QWidget* w = sub->property("kvWrapped").toBool() ? sub->widget() : sub;
            QVERIFY2(w->inherits(e.className), qPrintable(name + QStringLiteral(" built ") +
                                                          QString::fromLatin1(w->metaObject()->className())));
            QCOMPARE(w->windowTitle(), title);
            s->winOpen(it.key()); // open already: no second window
            QCOMPARE(s->mdi()->subWindowList().size(), 1);

            QVERIFY2(QMetaObject::invokeMethod(w, "reqClose", Q_ARG(QString, title), Q_ARG(bool, false)),
                     qPrintable(name + QStringLiteral(": no reqClose(QString,bool)")));
            QTRY_VERIFY2(!s->findWin(title), qPrintable(name + QStringLiteral(": still open")));
            prompter.files.clear();
        }
    }
    QVERIFY(prompter.boxes.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!s->link()->isRunning(), 30000);
    // The read task's record may still be on its way to the link's hand-over, which frees
    // it one event later: deliver both before the shell goes.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

void TstFactory::unknownIdsOpenNothing()
{
    Shell s(false);
    const int ids[] = {WinId::make(3, 1, 0), WinId::make(0, 200, 0), WinId::make(1, 200, 0), WinId::make(2, 99, 0)};
    for (int id : ids)
        s->winOpen(id);
    QVERIFY(s->mdi()->subWindowList().isEmpty());
}

// Opening the terminal's audio windows starts the sound plugins' threads: the
// application is torn down as usual, the plugins' own teardown at process exit is
// skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        TstFactory tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_factory.moc"
