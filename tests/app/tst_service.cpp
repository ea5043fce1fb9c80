// The access codes of the installation and the service dialog.
#include "AppRig.h"
#include "app/WService.h"
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

// Checks the path from an access file to the level that a typed code opens. Data rows hand
// TAccessCodes small INI files, whole and damaged, the Python tool's output is read back through
// the same class, and the dialog is driven by its line edit and buttons. The cases that use the
// installation's codes need initTestCase to have written the access file first. Files made by
// single cases share one temporary directory, so their names must differ.
class TstService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void table_data();
    void table();
    void toolWritesWhatTheDialogReads();
    void installationFile();
    void dialog_data();
    void dialog();
    void dialogLooks();

private:
    QTemporaryDir dir;
};

void TstService::initTestCase()
{
    rig::setNames();
    rig::writeAccessFile();
}

// The [access] group as files may hold it: every damaged head refuses every code.
void TstService::table_data()
{
    // 32 hex digits, 16 bytes: the digest below is taken over the decoded bytes, while the file
    // carries the hex text.
    const QByteArray salt = "0123456789abcdef0123456789abcdef";
    const QByteArray good = TAccessCodes::digest("Trace_FiveLv", QByteArray::fromHex(salt), 50).toHex();
    // The count of 50 must match the one given to digest above, or the rows that expect level 5
    // would get 0. The closing newline lets a row append its level line directly.
    const QByteArray head = "[access]\nsalt=" + salt + "\niterations=50\n";
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("level");
    QTest::newRow("no file") << QByteArray() << "Trace_FiveLv" << 0;
    QTest::newRow("entry") << head + "level5=" + good + "\n" << "Trace_FiveLv" << 5;
    QTest::newRow("upper-case hex") << head + "level5=" + good.toUpper() + "\n" << "Trace_FiveLv" << 5;
    // Only the case of the last letter differs, so codes are compared case-sensitively.
    QTest::newRow("other code") << head + "level5=" + good + "\n" << "Trace_FiveLV" << 0;
    QTest::newRow("empty code") << head + "level5=" + good + "\n" << "" << 0;
    QTest::newRow("no entry") << head << "Trace_FiveLv" << 0;
    // The digest is right and only the key lies above level 10, so a 0 here shows that the key
    // itself is passed over.
    QTest::newRow("level 11 ignored") << head + "level11=" + good + "\n" << "Trace_FiveLv" << 0;
    QTest::newRow("short digest") << head + "level5=" + good.left(62) + "\n" << "Trace_FiveLv" << 0;
    QTest::newRow("odd hex") << head + "level5=" + good + "0\n" << "Trace_FiveLv" << 0;
    QTest::newRow("no salt") << "[access]\niterations=50\nlevel5=" + good + "\n" << "Trace_FiveLv" << 0;
    QTest::newRow("short salt") << "[access]\nsalt=01234567\niterations=50\nlevel5=" + good + "\n" << "Trace_FiveLv" << 0;
    QTest::newRow("zero iterations") << "[access]\nsalt=" + salt + "\niterations=0\nlevel5=" + good + "\n"
                                     << "Trace_FiveLv" << 0;
    // 99999999999 does not fit in 32 bits, and the row expects a refusal.
    QTest::newRow("huge iterations") << "[access]\nsalt=" + salt + "\niterations=99999999999\nlevel5=" + good + "\n"
                                     << "Trace_FiveLv" << 0;
    QTest::newRow("other group") << "[codes]\nsalt=" + salt + "\niterations=50\nlevel5=" + good + "\n"
                                 << "Trace_FiveLv" << 0;
}

void TstService::table()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, code);
    QFETCH(int, level);
    // Static, so the number grows from row to row (t1.conf, t2.conf and so on) and no row reads
    // the file of an earlier one.
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("t%1.conf").arg(++n));
    // Null, not merely empty, means no file: the path is then left uncreated. The inner scope
    // closes the file, which flushes it before QSettings reads it.
    if (!file.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QSettings s(path, QSettings::IniFormat);
    QCOMPARE(TAccessCodes::fromSettings(s).levelOf(code), level);
}

// The script's digests are the dialog's: every level's code opens that level.
void TstService::toolWritesWhatTheDialogReads()
{
    if (!rig::toolAvailable())
        QSKIP("no Python interpreter for tools/kv612-access-code");
    const QString path = dir.filePath(QStringLiteral("tool.conf"));
    QVERIFY(rig::runTool(path, 4, QStringLiteral("Net_PagesFour"), 200));
    // A code outside ASCII shows that the script and the dialog's class turn text into bytes the
    // same way before hashing.
    QVERIFY(rig::runTool(path, 10, QStringLiteral("Кириллица_1"), 200));
    QVERIFY(!rig::runTool(path, 7, QStringLiteral("Net_PagesFour"), 200)); // already used by level 4
    QVERIFY(!rig::runTool(path, 11, QStringLiteral("Eleven_Level"), 200));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("Net_PagesFour")); // never in the clear
    QSettings s(path, QSettings::IniFormat);
    const TAccessCodes t = TAccessCodes::fromSettings(s);
    // The two refused runs must have added no entry.
    QCOMPARE(t.count(), 2);
    QCOMPARE(t.levelOf(QStringLiteral("Net_PagesFour")), 4);
    QCOMPARE(t.levelOf(QStringLiteral("Кириллица_1")), 10);
    QCOMPARE(t.levelOf(QStringLiteral("Net_PagesFour ")), 0);
}

void TstService::installationFile()
{
    const TAccessCodes t = TAccessCodes::fromInstallation();
    QCOMPARE(t.count(), 10);
    // The iterators come from separate calls, so codes() has to return the same container each
    // time.
    for (auto it = rig::codes().constBegin(); it != rig::codes().constEnd(); ++it)
        QCOMPARE(t.levelOf(it.value()), it.key());
}

void TstService::dialog_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("level");
    QTest::newRow("code") << rig::codes()[9] << "Ввод" << int(QDialog::Accepted) << 9;
    QTest::newRow("wrong") << "Nine_Servic" << "Ввод" << int(QDialog::Rejected) << 0;
    QTest::newRow("trailing blank") << rig::codes()[9] + " " << "Ввод" << int(QDialog::Rejected) << 0;
    QTest::newRow("leading blank") << " " + rig::codes()[9] << "Ввод" << int(QDialog::Rejected) << 0;
    // A right code opens nothing unless it is entered: closing leaves the level at 0.
    QTest::newRow("close") << rig::codes()[9] << "Закрыть" << int(QDialog::Rejected) << 0;
}

void TstService::dialog()
{
    QFETCH(QString, code);
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(int, level);
    QWidget parent;
    // The pointer turns null once the dialog is gone. The result and level are read before events
    // run again, while the object still exists.
    QPointer<WService> d = new WService(&parent);
    d->show();
    d->findChild<QLineEdit*>()->setText(code);
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == button)
            b->click();
    QCOMPARE(d->result(), result);
    QCOMPARE(d->level(), level);
    QTRY_VERIFY(d.isNull()); // it deletes itself when it closes
}

void TstService::dialogLooks()
{
    QWidget parent;
    auto* d = new WService(&parent);
    QCOMPARE(d->windowTitle(), QStringLiteral("KV-515B, Cервис"));
    // Guards against the title and the expected text both being retyped with the Cyrillic letter
    // that looks the same.
    QVERIFY(d->windowTitle().contains(QStringLiteral(", C"))); // Latin C
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QLineEdit* edit = d->findChild<QLineEdit*>();
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->size(), QSize(150, 20));
    QStringList buttons;
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
        buttons << b->text();
        QCOMPARE(b->size(), QSize(75, 23));
    }
    // Children are found in the order they were added, so this fixes the order of the buttons too.
    QCOMPARE(buttons, (QStringList{"Ввод", "Закрыть"}));
    // Never shown or closed here, so it is deleted by hand, which also takes it off its parent.
    delete d;
}

QTEST_MAIN(TstService)
#include "tst_service.moc"
