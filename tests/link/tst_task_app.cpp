// The task windows through the main window, against the simulated controller:
// the factory's entries, the read taken over as the edited record (with the
// replace question), a cancelled read, the status texts of saved closes, and
// the software-file slots with their dialogs and warnings.
#include "common/QuickMain.h"
#include "app/AppRig.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "link/TDevThread.h"
#include "link/WDevTaskCfg.h"
#include "link/WDevTaskSoft.h"
#include "tst_task_rig.h"
#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QtTest>

using rig::Shell;
using v612::V612Sim;

namespace {
QString ru(const char* s) { return QString::fromUtf8(s); }

QList<WDevTask*> taskWindows(KV612* w)
{
    QList<WDevTask*> out;
    for (QMdiSubWindow* sub : w->mdi()->subWindowList())
        if (auto* t = qobject_cast<WDevTask*>(sub))
            out << t;
    return out;
}

void loadDev(KV612* w, const DevFile& rec)
{
    *w->devRecord() = rec;
    w->devRecord()->kind = CfgKindDev;
    w->treeDev(true);
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray bytesOf(const DevFile& f) { return QByteArray(reinterpret_cast<const char*>(&f), sizeof f); }
} // namespace

class TstTaskApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }
    void readTakesOver_data();
    void readTakesOver();
    void cancelledRead();
    void savedClose_data();
    void savedClose();
    void softwareRefused_data();
    void softwareRefused();
};

// A good image read from the controller becomes the edited record and the
// tree shows it; with a record loaded the user is asked first.
void TstTaskApp::readTakesOver_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("answer"); // -1: no answer scripted
    QTest::addColumn<bool>("replaced");
    QTest::newRow("nothing loaded") << false << -1 << true;
    QTest::newRow("loaded, yes") << true << 0 << true;
    QTest::newRow("loaded, no") << true << 1 << false;
}

void TstTaskApp::readTakesOver()
{
    QFETCH(bool, loaded);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    Shell s(true);
    QTRY_VERIFY(s->connected());
    const DevFile stored = task::knownRecord();
    task::storeInFlash(stored);
    const DevFile old = task::knownRecord(task::identity(), 99);
    if (loaded)
        loadDev(s.w, old);
    ScriptedPrompter prompter;
    if (answer >= 0)
        prompter.answers.enqueue(answer);

    s->actRead->trigger();
    const QList<WDevTask*> open = taskWindows(s.w);
    QCOMPARE(open.size(), 1);
    QVERIFY(qobject_cast<WDevTaskRead*>(open.first()));
    QCOMPARE(open.first()->windowTitle(),
             s->dock(KV612::PanelDev)->windowTitle() + ru(" - Задачи - Прочитать"));

    QTRY_VERIFY_WITH_TIMEOUT(taskWindows(s.w).isEmpty(), 10000); // closes itself when done
    QCOMPARE(s->statusBar()->currentMessage(), ru("Прочитана конфигурация"));
    QCOMPARE(prompter.boxes.size(), loaded ? 1 : 0);
    if (loaded) {
        QCOMPARE(prompter.boxes.first().text, ru("Заменить текущую конфигурацию контроллера"));
        QCOMPARE(prompter.boxes.first().buttons, (QStringList{ru("&Да"), ru("&Нет")}));
        QCOMPARE(prompter.boxes.first().title, s->windowTitle());
    }
    QCOMPARE(task::readPart(*s->devReadRecord()), task::expectedRead(stored));
    QCOMPARE(task::readPart(*s->devRecord()), replaced ? task::expectedRead(stored) : task::readPart(old));
    QCOMPARE(s->devRecord()->kind, qint32(CfgKindDev));
    QCOMPARE(s->dock(KV612::PanelDev)->windowTitle(), ru(" V-612"));
    QVERIFY(rig::topTexts(s->deviceTree()).contains(ru("Сеть")));
}

// "Отменить" closes the read at once; the job runs on, and neither record
// changes when it ends.
void TstTaskApp::cancelledRead()
{
    Shell s(true);
    QTRY_VERIFY(s->connected());
    task::storeInFlash(task::knownRecord());
    loadDev(s.w, task::knownRecord(task::identity(), 99));
    const QByteArray edited = bytesOf(*s->devRecord());
    const QByteArray read = bytesOf(*s->devReadRecord());
    int handedOut = 0;
    QObject::connect(s->link(), &TDevThread::readStp, s.w, [&handedOut]() { ++handedOut; });
    ScriptedPrompter prompter;

    s->actRead->trigger();
    QCOMPARE(taskWindows(s.w).size(), 1);
    task::button(taskWindows(s.w).first())->click();
    QTRY_VERIFY(s->mdi()->subWindowList().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(handedOut, 1, 10000); // the job has ended
    QTRY_VERIFY_WITH_TIMEOUT(!s->link()->isRunning(), 10000);
    QCoreApplication::sendPostedEvents(); // and its last signals are in

    QCOMPARE(bytesOf(*s->devRecord()), edited);
    QCOMPARE(bytesOf(*s->devReadRecord()), read);
    QVERIFY(prompter.boxes.isEmpty());
    QCOMPARE(s->statusBar()->currentMessage(), QString());
}

// Each task through the factory to a saved close and its status text; asking
// for a task whose window is open only brings that window to the front.
void TstTaskApp::savedClose_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("fileSize"); // -1: the task takes no file
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("status");
    QTest::newRow("write") << WinId::DevWrite << 1 << true << -1 << ru("Записать") << "WDevTaskLoad"
                           << ru("Записана конфигурация");
    QTest::newRow("board") << WinId::DevBoard << 3 << true << -1 << ru("Загрузить ID") << "WDevTaskBrd"
                           << ru("Загружено ID контроллера");
    QTest::newRow("dsp") << WinId::TskDsp << 2 << true << 600 << ru("Загрузить DSP ПО") << "WDevTaskDsp"
                         << ru("Загружено ПО DSP процессора");
    QTest::newRow("dsp, boot mode") << WinId::TskDsp << 2 << false << 130 << ru("Загрузить DSP ПО") << "WDevTaskBoot"
                                    << ru("Загружено ПО DSP процессора");
    QTest::newRow("mcu") << WinId::TskMcu << 2 << true << 600 << ru("Загрузить MCU ПО") << "WDevTaskMcu"
                         << ru("Загружено ПО MCU процессора");
}

void TstTaskApp::savedClose()
{
    QFETCH(int, id);
    QFETCH(int, level);
    QFETCH(bool, connected);
    QFETCH(int, fileSize);
    QFETCH(QString, item);
    QFETCH(QString, window);
    QFETCH(QString, status);

    Shell s(connected);
    V612Sim& sim = V612Sim::get();
    if (connected) {
        QTRY_VERIFY(s->connected());
    } else {
        // A controller waiting in its boot mode: on the bus, never connected.
        sim.setBootMode(true);
        sim.plug();
    }
    sim.spiFlash()->setTimes(600, 20);
    loadDev(s.w, task::knownRecord());
    s->setLevel(level);
    ScriptedPrompter prompter;
    if (fileSize >= 0)
        prompter.files.enqueue(writeFile(s.dir.filePath("image.bin"), task::pattern(fileSize, 9)));

    s->winOpen(id);
    QCOMPARE(taskWindows(s.w).size(), 1);
    WDevTask* t = taskWindows(s.w).first();
    QCOMPARE(QString::fromLatin1(t->metaObject()->className()), window);
    QCOMPARE(t->windowTitle(), s->dock(KV612::PanelDev)->windowTitle() + ru(" - Задачи - ") + item);
    QCOMPARE(prompter.dialogs.size(), fileSize >= 0 ? 1 : 0);
    s->winOpen(id); // open already: to the front, no second file
    QCOMPARE(taskWindows(s.w).size(), 1);
    QCOMPARE(prompter.dialogs.size(), fileSize >= 0 ? 1 : 0);

    QTRY_COMPARE_WITH_TIMEOUT(task::button(t)->text(), ru("Закрыть"), 15000);
    QVERIFY2(!task::label(t)->text().startsWith(ru("Ошибка")), qPrintable(task::label(t)->text()));
    task::button(t)->click();
    QCOMPARE(s->statusBar()->currentMessage(), status);
    QTRY_VERIFY(s->mdi()->subWindowList().isEmpty());
    QVERIFY(prompter.boxes.isEmpty());
}

// The software-file slots that open nothing: a cancelled dialog (no window, no
// message), a file that cannot be opened, a DSP image longer than the DSP area
// (refused with nothing sent, connected or in boot mode), and the MCU task
// with no controller connected (nothing said).
void TstTaskApp::softwareRefused_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("fileSize"); // -1: cancelled, -2: a name that does not exist
    QTest::addColumn<QString>("warning"); // the ending after "Файл <name>", empty: no box
    const QString tooLong = ru(" слишком велик: область ПО DSP вмещает 393216 байт.");
    QTest::newRow("dsp, cancelled") << WinId::TskDsp << true << -1 << QString();
    QTest::newRow("dsp, cancelled, boot mode") << WinId::TskDsp << false << -1 << QString();
    QTest::newRow("mcu, cancelled") << WinId::TskMcu << true << -1 << QString();
    QTest::newRow("dsp, no such file") << WinId::TskDsp << true << -2 << ru(" не удалось открыть.");
    QTest::newRow("mcu, no such file") << WinId::TskMcu << true << -2 << ru(" не удалось открыть.");
    QTest::newRow("dsp, too long") << WinId::TskDsp << true << 0x60001 << tooLong;
    QTest::newRow("dsp, too long, boot mode") << WinId::TskDsp << false << 0x60001 << tooLong;
    QTest::newRow("mcu, no controller") << WinId::TskMcu << false << 600 << QString();
}

void TstTaskApp::softwareRefused()
{
    QFETCH(int, id);
    QFETCH(bool, connected);
    QFETCH(int, fileSize);
    QFETCH(QString, warning);

    Shell s(connected);
    V612Sim& sim = V612Sim::get();
    if (connected) {
        QTRY_VERIFY(s->connected());
    } else {
        sim.setBootMode(true);
        sim.plug();
    }
    s->setLevel(2);
    QTRY_VERIFY(!s->link()->isRunning());
    sim.clearLog();
    const int opens = sim.openCount();

    ScriptedPrompter prompter;
    QString name;
    if (fileSize >= 0)
        name = writeFile(s.dir.filePath("image.rom"), QByteArray(fileSize, char(0x5A)));
    else if (fileSize == -2)
        name = s.dir.filePath("missing.rom");
    if (!name.isEmpty())
        prompter.files.enqueue(name);

    s->winOpen(id);
    QVERIFY(s->mdi()->subWindowList().isEmpty());
    QCOMPARE(prompter.dialogs.size(), 1);
    QCOMPARE(prompter.dialogs.first().caption, ru("Открыть файл"));
    QCOMPARE(prompter.dialogs.first().dir, QString());
    QCOMPARE(prompter.dialogs.first().filter, id == WinId::TskDsp ? ru("ПО DSP контроллера (*.rom);;Все файлы (*.*)")
                                                                  : ru("ПО MCU контроллера (*.bin);;Все файлы (*.*)"));
    if (warning.isEmpty()) {
        QVERIFY(prompter.boxes.isEmpty());
    } else {
        QCOMPARE(prompter.boxes.size(), 1);
        QCOMPARE(prompter.boxes.first().icon, Prompter::Warning);
        QCOMPARE(prompter.boxes.first().title, s->windowTitle());
        QCOMPARE(prompter.boxes.first().text, ru("Файл ") + name + warning);
    }

    // Nothing was queued: the controller heard nothing, in either mode.
    QTest::qWait(100);
    QVERIFY(!s->link()->isRunning());
    QCOMPARE(sim.packetCount(), 0);
    QCOMPARE(sim.openCount(), opens);
    QCOMPARE(sim.bootRecorder()->writes().size(), 0);
}

KV_QUICK_TEST_MAIN(TstTaskApp)
#include "tst_task_app.moc"
