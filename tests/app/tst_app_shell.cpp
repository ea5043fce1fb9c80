// The main window: start-up, panels and log, the device trees at the service levels,
// the window factory and its close protocol, the service dialog, device changes and
// shut-down, against the simulated controller.
#include "common/QuickMain.h"
#include "AppRig.h"
#include "app/TUsbWatch.h"
#include "app/WInfo.h"
#include "app/WService.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "config/TCrc16.h"
#include "link/TDevThread.h"
#include "monitor/WDevReport.h"
#include "monitor/WDevReportPortPages.h"
#include "sim/v612/SimFlash.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>

using rig::Shell;
using v612::V612Sim;

// A window under a registered title that only asks to close.
class FakeWin : public QMdiSubWindow
{
    Q_OBJECT
signals:
    // The title is what identifies the window to KV612::winClose, so a request under a title the
    // program has not registered must have no effect. The flag tells whether the window's edits
    // are to be applied.
    void reqClose(QString, bool);

public:
    // The title is read at the moment of the call, so openFake must have set it before a test asks
    // for the close.
    void ask(bool saved) { emit reqClose(windowTitle(), saved); }
};

namespace {
// Opens a stand-in under `title` wired as the factory wires its windows.
FakeWin* openFake(KV612* w, const QString& title)
{
    // Created without a parent: addSubWindow below hands it to the MDI area. A test that outlives
    // the close holds the result in a QPointer, because the window is deleted behind its back.
    auto* f = new FakeWin;
    QObject::connect(f, &FakeWin::reqClose, w, &KV612::winClose);
    f->setWindowTitle(title);
    // A sub-window made by hand is merely hidden when it closes. With this attribute the close
    // also deletes it, which is what the tests wait for when they poll a QPointer until it is
    // null.
    f->setAttribute(Qt::WA_DeleteOnClose);
    w->mdi()->addSubWindow(f);
    f->show();
    return f;
}

// QIcon has no comparison of its own, so icons are compared as pixels. The fixed size and the
// common pixel format keep two renderings of the same picture from differing in anything but
// content.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Makes a controller record out of what already lies in memory, with no file involved: the kind is
// what lets treeDev accept it. A test that needs certain values in the record writes them before
// this call, since the builder reads them.
void loadDev(KV612* w, bool show = true)
{
    w->devRecord()->kind = CfgKindDev;
    w->treeDev(show);
}

// The terminal counterpart of loadDev. Building this tree also sends the channel and sound
// settings to the engines, so the record must be filled first, and tests that need nothing but the
// kind set that field alone.
void loadTerm(KV612* w, bool show = true)
{
    w->termRecord()->kind = CfgKindTerm;
    w->treeTerm(show);
}

// How long a test waits for what the program does on its own: long enough for a loaded
// machine with two cores.
constexpr int Patience = 20000;

// Runs `act` once the application's modal widget is a T, looking again at every pass of
// the event loop until it is or Patience has run out.
template <class T>
void whenModal(std::function<void(T*)> act, QElapsedTimer clock = QElapsedTimer())
{
    // An invalid clock marks the first call. The retries pass the running clock along by value, so
    // all of them measure from the same start; starting it anew on each pass would let the polling
    // go on for ever.
    if (!clock.isValid())
        clock.start();
    // Call this before the action that opens the dialog: exec() blocks its caller, and the zero
    // timer then fires inside the dialog's own event loop. The action and the clock are captured
    // by copy because the caller's frame may be gone by then.
    QTimer::singleShot(0, [act, clock]() {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()))
            return act(d);
        // No modal widget yet, or one of another type, both give a null cast and lead here. Once
        // Patience is over the chain ends without having run the action.
        if (clock.elapsed() < Patience)
            whenModal<T>(act, clock);
    });
}

// Answers the next modal service dialog with `code` and the button `button`.
void answerService(const QString& code, const QString& button)
{
    // The code is typed before the button is pressed, since the click is what ends the dialog. The
    // button is found by its exact caption.
    whenModal<WService>([code, button](WService* d) {
        d->findChild<QLineEdit*>()->setText(code);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == button)
                b->click();
    });
}

// What the next real message box showed; it is then answered with a key (Escape, Return)
// or, for key 0, closed by its frame.
struct SeenBox {
    // Tells a box that really appeared from one whose fields just happen to be empty;
    // questionBoxes checks it before trusting the texts.
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text, defaultButton, escapeButton;
    QStringList buttons; // left to right on the screen
};

// The pointer is kept until the box appears, so the caller's SeenBox must live that long. A local
// variable will do, as the call that opens the box returns after the box has been answered.
void answerBox(int key, SeenBox* seen)
{
    // The button list of a message box does not promise the order seen on the screen, which
    // depends on roles and platform style. Sorting by the horizontal position gives the order the
    // user reads; mapTo is needed because the buttons lie in a nested widget with coordinates of
    // its own.
    whenModal<QMessageBox>([key, seen](QMessageBox* box) {
        QList<QAbstractButton*> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
        });
        // Everything is noted before the box is answered, because the answer closes it.
        seen->shown = true;
        seen->icon = box->icon();
        seen->title = box->windowTitle();
        seen->text = box->text();
        for (QAbstractButton* b : buttons)
            seen->buttons << b->text();
        // Either button may be unset. An empty text then stands for it, and a comparison with a
        // caption fails instead of crashing.
        seen->defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen->escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
        // The key goes through the box's own handling, so Return presses the default button and
        // Escape the escape button. Closing the frame also counts as the escape button, which is
        // why the rows with key 0 expect the same answer as Escape.
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->close();
    });
}
} // namespace

// Qt Test runs the slots in the order declared here, each one once per row of its _data partner.
// Apart from the window in termShell, the tests build their own, so records, levels and docks do
// not leak from one row to the next.
class TstAppShell : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startsInEmptyDirectory();
    void panels_data();
    void panels();
    void logNewestFirst();
    void tasks_data();
    void tasks();
    void treeItemsByLevel_data();
    void treeItemsByLevel();
    void treeTitlesAndDrop();
    void terminalTreeFeedsEngines();
    void aboutOpensOnce();
    void treeItemOpensOnce();
    void reqCloseNeedsRegisteredTitle();
    void terminalWindowClose_data();
    void terminalWindowClose();
    void levelChangeClosesTreeWindows();
    void levelChangeDocks();
    void userMode();
    void serviceDialog_data();
    void serviceDialog();
    void shutQuestion_data();
    void shutQuestion();
    void questionBoxes_data();
    void questionBoxes();
    void readTaskTakesOver_data();
    void readTaskTakesOver();
    void monitorSwitch();
    void portStatisticsShowConfiguredMode();
    void deviceChange();
    void shutDownWithLiveLink();
    // The shared window goes at the end of the run, not with the test object.
    void cleanupTestCase() { termShell.reset(); }

private:
    // Empty until the first row that needs it. terminalWindowClose and shutQuestion both create it
    // on demand, so either can be run alone, and both must cope with what earlier rows left in it.
    std::unique_ptr<Shell> termShell; // shared by the rows that need a terminal record
};

// Runs once before the other slots, so the names and the access file are in place when the first
// window is built.
void TstAppShell::initTestCase()
{
    rig::setNames();
    rig::writeAccessFile();
}

void TstAppShell::startsInEmptyDirectory()
{
    Shell s;
    // A dock counts as visible only while its parent window is shown, so the checks on docks must
    // wait until the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(s.w, Patience));
    QCOMPARE(s->windowTitle(), QStringLiteral("Терминал KV-612"));
    QCOMPARE(s->size(), QSize(900, 600));
    QCOMPARE(s->minimumSize(), QSize(150, 200));
    QVERIFY(s->dock(KV612::PanelLog)->isVisible());
    QVERIFY(s->dock(KV612::PanelDev)->isVisible());
    QVERIFY(!s->dock(KV612::PanelRad)->isVisible());
    QVERIFY(!s->dock(KV612::PanelTerm)->isVisible());
    QCOMPARE(s->dock(KV612::PanelDev)->windowTitle(), QStringLiteral(" Контроллер"));
    QCOMPARE(s->dock(KV612::PanelTerm)->windowTitle(), QStringLiteral(" Терминал"));

    // Taken after the window was built: the program looks for Terminal.tcd in the current
    // directory and names the full path in its complaint.
    const QString path = QDir::currentPath() + QStringLiteral("/Terminal.tcd");
    // value(0) gives an empty string for an empty log, so a missing line shows up as a failed
    // comparison and not as an index error.
    QCOMPARE(rig::logLines(s.w).value(0), QStringLiteral("Файл ") + path + QStringLiteral(" не удалось открыть."));
    // (the sound thread's one line of real-time scheduling may come first)
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d-> Файл "), QRegularExpression::MultilineOption)
                .match(s->logView()->toPlainText())
                .hasMatch());

    // No controller, no record, user mode.
    QCOMPARE(rig::topTexts(s->deviceTree()), QStringList{QStringLiteral("Задачи")});
    QVERIFY(rig::tasks(s.w).isEmpty());
    for (QAction* a : {s->actRead, s->actWrite, s->actLoad, s->actSave, s->actSaveAs})
        QVERIFY(!a->isEnabled());
    QVERIFY(s->actUser->isChecked());
    // Level 1 is user mode, the same state the checked action stands for; userMode goes back to it
    // from level 5.
    QCOMPARE(s->serviceLevel(), 1);
    QVERIFY(!s->recentSeparator->isVisible());
    for (QAction* a : s->actRecent)
        QVERIFY(!a->isVisible());

    // These three titles have no tree title in front. The tree builders register theirs with one,
    // as in " Контроллер - Задачи - Прочитать", and take them out again when the controller or the
    // record goes.
    const QMap<QString, int>& ids = s->windowIds();
    QCOMPARE(ids.size(), 3);
    QCOMPARE(ids.value(QStringLiteral("Задачи - Прочитать")), 0x2000100);
    QCOMPARE(ids.value(QStringLiteral("Задачи - Записать")), 0x0400);
    QCOMPARE(ids.value(QStringLiteral("О программе")), 0x2002100);
    QCOMPARE(s->actNew->statusTip(), QStringLiteral("Cоздать файл конфигурации устройства"));
    QCOMPARE(s->actNew->text(), QStringLiteral("&Создать"));
    QCOMPARE(s->actWinClose->text(), QStringLiteral("Закрыть"));
}

// The panel number indexes both the dock and the action in panels(). The name is the ending shared
// by the two status tips, so it has to be in the case that follows "Показать панель" and "Скрыть
// панель".
void TstAppShell::panels_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownIcon");
    QTest::addColumn<QString>("hiddenIcon");
    QTest::newRow("log") << 0 << "отчета программы" << ":/images/log_del.png" << ":/images/log_add.png";
    QTest::newRow("controller") << 1 << "контроллера" << ":/images/dev_del.png" << ":/images/dev_add.png";
    QTest::newRow("radios") << 2 << "удаленных радиостанций" << ":/images/term_del.png" << ":/images/term_add.png";
    QTest::newRow("terminal") << 3 << "терминала управления" << ":/images/rad_del.png" << ":/images/rad_add.png";
}

void TstAppShell::panels()
{
    QFETCH(int, panel);
    QFETCH(QString, name);
    QFETCH(QString, shownIcon);
    QFETCH(QString, hiddenIcon);
    Shell s;
    QVERIFY(QTest::qWaitForWindowExposed(s.w, Patience));
    // The order must follow the panel numbers, because the same index picks the dock and its
    // action.
    QAction* act[] = {s->actPanelLog, s->actPanelDev, s->actPanelRad, s->actPanelTerm};
    QDockWidget* d = s->dock(panel);

    // Bring the dock up through its action, then close it with its own button.
    if (d->isHidden())
        act[panel]->trigger();
    QVERIFY(d->isVisible());
    QCOMPARE(act[panel]->statusTip(), QStringLiteral("Скрыть панель ") + name);
    QCOMPARE(iconImage(act[panel]->icon()), iconImage(QIcon(shownIcon)));
    // Closing the dock itself goes round the action, so the tip and the icon can be right
    // afterwards only if they follow the dock's visibility and not the trigger.
    d->close();
    QVERIFY(!d->isVisible());
    QCOMPARE(act[panel]->statusTip(), QStringLiteral("Показать панель ") + name);
    QCOMPARE(iconImage(act[panel]->icon()), iconImage(QIcon(hiddenIcon)));
    act[panel]->trigger();
    QVERIFY(d->isVisible());
    QCOMPARE(act[panel]->statusTip(), QStringLiteral("Скрыть панель ") + name);

    // Numbers outside 0..3 change nothing.
    const QString tip = act[panel]->statusTip();
    s->showPanels(4);
    s->showPanels(-1);
    s->visibilityPanels(4);
    QVERIFY(d->isVisible());
    QCOMPARE(act[panel]->statusTip(), tip);
}

void TstAppShell::logNewestFirst()
{
    Shell s;
    emit s->mes(QStringLiteral("первая"));
    emit s->mes(QStringLiteral("вторая"));
    // No turn of the event loop lies between the messages and this read. Lines still waiting for
    // their batch must therefore be brought into the document by the read itself.
    const QStringList lines = rig::logLines(s.w);
    QCOMPARE(lines.value(0), QStringLiteral("вторая"));
    QCOMPARE(lines.value(1), QStringLiteral("первая"));
    // The time of day takes eight characters: "12:34:56-> вторая" from position 8 on is "->
    // вторая". logLines gives the bare text, so the separator is checked on the raw block.
    QCOMPARE(s->logView()->document()->firstBlock().text().mid(8), QStringLiteral("-> вторая"));
}

void TstAppShell::tasks_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("actions"); // R W L: enabled task actions

    const QString r = "Прочитать", w = "Записать", dsp = "Загрузить DSP ПО", mcu = "Загрузить MCU ПО",
                  id = "Загрузить ID";
    // The rows show what a task depends on. Reading needs a controller; writing needs a controller
    // and a record. The DSP load depends on the level, and the MCU and ID loads appear in rows
    // with a controller at their levels.
    QTest::newRow("off, empty, 1") << false << false << 1 << QStringList{} << "";
    QTest::newRow("on, empty, 1") << true << false << 1 << QStringList{r} << "R";
    QTest::newRow("on, record, 1") << true << true << 1 << QStringList{r, w} << "RW";
    QTest::newRow("on, record, 10") << true << true << 10 << QStringList{r, w, dsp, mcu, id} << "RWL";
    // The ID load is offered in the tree at level 3 while the load action stays disabled: in these
    // rows that action goes with the DSP item, which level 3 does not have.
    QTest::newRow("on, record, 3") << true << true << 3 << QStringList{r, w, id} << "RW";
    QTest::newRow("on, empty, 3") << true << false << 3 << QStringList{r} << "R";
    // The DSP load is offered here with no controller at all. The level 9 row shows it without a
    // record, and treeTitlesAndDrop finds it at level 10 with neither.
    QTest::newRow("off, record, 2") << false << true << 2 << QStringList{dsp} << "L";
    QTest::newRow("on, empty, 9") << true << false << 9 << QStringList{r, dsp, mcu} << "RL";
}

void TstAppShell::tasks()
{
    QFETCH(bool, connected);
    QFETCH(bool, loaded);
    QFETCH(int, level);
    QFETCH(QStringList, items);
    QFETCH(QString, actions);
    Shell s;
    if (loaded)
        loadDev(s.w);
    // Connection, record and level all shape the task list, so the checks come after the last of
    // the three is set. conn() is called directly, and no simulated controller has to be plugged
    // for the connected rows.
    s->setLevel(level);
    s->conn(connected);
    QCOMPARE(rig::tasks(s.w), items);
    QCOMPARE(s->actRead->isEnabled(), actions.contains('R'));
    QCOMPARE(s->actWrite->isEnabled(), actions.contains('W'));
    QCOMPARE(s->actLoad->isEnabled(), actions.contains('L'));

    // The read item opens the tree's title, the identifier stays that of the task.
    const QString base = loaded ? QStringLiteral(" V-612") : QStringLiteral(" Контроллер");
    // The tree's title is part of the key, so loading a record renames the entry: without one it
    // is " Контроллер - Задачи - Прочитать", with one " V-612 - Задачи - Прочитать". It must be
    // gone altogether while there is no controller.
    QCOMPARE(s->windowIds().contains(base + QStringLiteral(" - Задачи - Прочитать")), connected);
    if (connected)
        QCOMPARE(s->windowIds().value(base + QStringLiteral(" - Задачи - Прочитать")), 0x2000100);
    if (items.contains(QStringLiteral("Загрузить ID")))
        QCOMPARE(s->windowIds().value(base + QStringLiteral(" - Задачи - Загрузить ID")), 0x0500);
}

void TstAppShell::treeItemsByLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("expert");  // ARP, MAC, codec chip
    QTest::addColumn<bool>("tracing"); // the trace items of both trees
    QTest::addColumn<bool>("terminal"); // also build the terminal tree (it opens the sound devices)
    QTest::newRow("user") << 1 << false << false << true;
    QTest::newRow("3") << 3 << false << false << false;
    QTest::newRow("5") << 5 << false << true << true;
    // The levels are not a ladder: 9 has neither the expert items nor tracing, although 5 has
    // tracing. A condition such as "level 5 or above" would fail this row.
    QTest::newRow("9") << 9 << false << false << false;
    QTest::newRow("10") << 10 << true << true << true;
}

void TstAppShell::treeItemsByLevel()
{
    QFETCH(int, level);
    QFETCH(bool, expert);
    QFETCH(bool, tracing);
    QFETCH(bool, terminal);
    Shell s;
    // Set before the records are loaded, so the trees are built once, at the level under test. The
    // other order would go through a rebuild, which levelChangeClosesTreeWindows covers.
    s->setLevel(level);
    loadDev(s.w);
    if (terminal)
        loadTerm(s.w);
    const QTreeWidget* dev = s->deviceTree();
    QCOMPARE(rig::topTexts(dev), (QStringList{"Задачи", "Сеть", "Радио 1", "Радио 2", "Прочее", "Статистика",
                                              "Монитор", "Информация"}));

    QStringList net;
    // ARP leads the branch and MAC ends it, with the common items in between. The lists are
    // compared whole, so the expert items must be in the right place as well as present.
    if (expert)
        net << "ARP";
    for (int n = 1; n <= 8; ++n)
        net << QStringLiteral("IP Канал %1").arg(n);
    net << "Коммутатор" << "Драйвер";
    if (expert)
        net << "MAC";
    QCOMPARE(rig::childTexts(rig::topItem(dev, "Сеть")), net);
    QCOMPARE(rig::childTexts(rig::topItem(dev, "Радио 2")),
             (QStringList{"Параметры", "Аудио Rx", "Кодер аудио Rx", "Аудио Tx", "Аудио TxH", "Кодер аудио Tx"}));
    QStringList other;
    if (expert)
        other << "Кодек";
    other << "Декодеры аудио Tx" << "Регистратор";
    QCOMPARE(rig::childTexts(rig::topItem(dev, "Прочее")), other);
    QStringList monitor{"Аудио вход 1", "Аудио выход 1", "Аудио вход 2", "Аудио выход 2"};
    if (tracing)
        monitor << "Трассировка";
    QCOMPARE(rig::childTexts(rig::topItem(dev, "Монитор")), monitor);
    if (!terminal)
        return;

    const QTreeWidget* term = s->terminalTree();
    QCOMPARE(rig::topTexts(term), (QStringList{"Сеть", "Аудио вход", "Аудио выход", "Статистика", "Монитор"}));
    QStringList termMonitor{"Сигнал вход"};
    for (int n = 1; n <= 8; ++n)
        termMonitor << QStringLiteral("Сигнал выход %1").arg(n);
    if (tracing)
        termMonitor << "Трассировка IP каналов" << "Трассировка радио";
    QCOMPARE(rig::childTexts(rig::topItem(term, "Монитор")), termMonitor);
    QCOMPARE(rig::childTexts(rig::topItem(term, "Сеть")).value(0), QStringLiteral("IP канал 1"));
    // The captions differ in one letter's case: "IP канал" under the network branch and "IP Канал"
    // here. They become part of the window titles, which are looked up exactly, so the difference
    // must be kept.
    QCOMPARE(rig::childTexts(rig::topItem(term, "Статистика")).value(7), QStringLiteral("IP Канал 8"));
}

void TstAppShell::treeTitlesAndDrop()
{
    Shell s;
    s->setLevel(10);
    loadDev(s.w);
    loadTerm(s.w);
    QCOMPARE(s->dock(KV612::PanelDev)->windowTitle(), QStringLiteral(" V-612"));
    // A reference to the live map, not a snapshot: the checks after the records are dropped read
    // the same variable and must see the entries gone.
    const QMap<QString, int>& ids = s->windowIds();
    // The last byte is the index counted from 0 while captions count from 1, so "IP Канал 8" has
    // 0x0707 and "Канал 3" has 0x1502. The audio monitors do not follow the order of the tree:
    // input 2 has 0x1B01 and output 1 has 0x1B02. Entries of the terminal tree are set apart by
    // 0x1000000.
    const QList<QPair<QString, int>> expected = {
        {" V-612 - Сеть - ARP", 0x0600},
        {" V-612 - Сеть - IP Канал 8", 0x0707},
        {" V-612 - Сеть - Драйвер", 0x0A00},
        {" V-612 - Радио 2 - Параметры", 0x0C01},
        {" V-612 - Радио 1 - Аудио TxH", 0x1000},
        {" V-612 - Прочее - Декодеры аудио Tx - Канал 3", 0x1502},
        {" V-612 - Статистика - Радио 2", 0x1801},
        {" V-612 - Монитор - Аудио выход 1", 0x1B02},
        {" V-612 - Монитор - Аудио вход 2", 0x1B01},
        {" V-612 - Монитор - Трассировка", 0x1E00},
        {" V-612 - Информация", 0x2100},
        {" Радиостанции - Сеть - IP канал 1", 0x1000700},
        {" Радиостанции - Аудио вход", 0x1000D00},
        {" Радиостанции - Аудио выход - Декодер 8", 0x1000E07},
        {" Радиостанции - Статистика - IP Канал 8", 0x1001907},
        {" Радиостанции - Монитор - Сигнал выход 1", 0x1001D00},
        {" Радиостанции - Монитор - Трассировка радио", 0x1002000},
    };
    // The default of -1 keeps a title that is not registered from passing as an identifier of 0.
    for (const auto& e : expected)
        QCOMPARE(ids.value(e.first, -1), e.second);
    // Branches are not registered; activating them or another column opens nothing.
    QVERIFY(!ids.contains(QStringLiteral(" V-612 - Сеть")));
    s->openItem(rig::topItem(s->deviceTree(), "Сеть"), 0);
    s->openItem(rig::topItem(s->deviceTree(), "Информация"), 1);
    QVERIFY(s->mdi()->subWindowList().isEmpty());

    // Dropping the controller record leaves the Tasks branch under " Контроллер".
    s->shutCfgDev();
    QCOMPARE(s->dock(KV612::PanelDev)->windowTitle(), QStringLiteral(" Контроллер"));
    QCOMPARE(rig::topTexts(s->deviceTree()), QStringList{"Задачи"});
    // The whole map is walked, because a single title left behind would let a window of the
    // dropped record still be accepted.
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it)
        QVERIFY2(!it.key().startsWith(QStringLiteral(" V-612")), qPrintable(it.key()));
    QVERIFY(s->actSave->isEnabled()); // the terminal record is still loaded
    s->shutCfgTerm();
    QVERIFY(!s->actSave->isEnabled() && !s->actSaveAs->isEnabled());
    QCOMPARE(s->terminalTree()->topLevelItemCount(), 0);
    // Left: the constructor's three and, at level 10, the DSP load without a controller.
    QCOMPARE(ids.size(), 4);
    QCOMPARE(ids.value(QStringLiteral(" Контроллер - Задачи - Загрузить DSP ПО")), 0x2000200);

    // Without a record the builders change nothing.
    s->treeDev(true);
    s->treeTerm(true);
    QCOMPARE(rig::topTexts(s->deviceTree()), QStringList{"Задачи"});
    QCOMPARE(s->terminalTree()->topLevelItemCount(), 0);
}

void TstAppShell::terminalTreeFeedsEngines()
{
    Shell s;
    TermFile* t = s->termRecord();
    for (int c = 0; c < 8; ++c) {
        // The channels get different values, so a block sent to the wrong channel cannot pass:
        // channel 5 is named "F" and has buffer 0x45.
        t->net[c].name[0] = quint16('A' + c);
        // The value 6 has bits 1 and 2 set and bit 0 clear. A check for any non-zero flags would
        // wrongly switch those channels on; here only channels 2 and 5 may come up enabled.
        t->net[c].flags = (c == 2 || c == 5) ? 1 : 6; // bit 0: channel enabled
        t->audOut[c].buffer = quint16(0x40 + c);
    }
    t->audInp.packet = 0x5A;
    QStringList calls;
    // The listeners must be connected before loadTerm, which emits while it builds the tree. They
    // share one list, so the order across the four signals is recorded as well as the values.
    connect(s.w, &KV612::setAudOutCfg, [&](quint8 c, TAudOutCfg a) {
        calls << QStringLiteral("out%1:%2").arg(c).arg(a.buffer, 0, 16);
    });
    connect(s.w, &KV612::setNetCfg, [&](quint8 c, TTermNetCfg n) {
        calls << QStringLiteral("net%1:%2").arg(c).arg(QChar(n.name[0]));
    });
    connect(s.w, &KV612::setTermCh, [&](quint8 c, bool on) { calls << QStringLiteral("ch%1:%2").arg(c).arg(on); });
    connect(s.w, &KV612::setAudInpCfg, [&](TAudInpCfg a) { calls << QStringLiteral("inp:%1").arg(a.packet, 0, 16); });
    QSignalSpy netTook(s->netEngine(), &TThreadNet::stsCfg);
    loadTerm(s.w, false);

    // The engines themselves took the blocks.
    QCOMPARE(netTook.count(), 8);
    // Argument 2 of the report is the channel's name and argument 1 its enabled state. The
    // channels are sent in order, so report 5 belongs to channel 5.
    QCOMPARE(netTook.at(5).at(2).toString(), QStringLiteral("F"));
    QCOMPARE(netTook.at(5).at(1).toBool(), true);
    for (int c = 0; c < 8; ++c)
        QCOMPARE(int(s->audEngine()->chan(c).cfg.buffer), 0x40 + c);
    QCOMPARE(int(s->audEngine()->mic().cfg.packet), 0x5A);

    QStringList expected;
    // Each channel gets its output block, then its network block, then the switch, so a channel is
    // not switched before its settings are in. For channel 2 that is "out2:42", "net2:C", "ch2:1".
    // The input block follows after the last channel.
    for (int c = 0; c < 8; ++c)
        expected << QStringLiteral("out%1:%2").arg(c).arg(0x40 + c, 0, 16) << QStringLiteral("net%1:%2").arg(c).arg(QChar('A' + c))
                 << QStringLiteral("ch%1:%2").arg(c).arg(c == 2 || c == 5);
    expected << "inp:5a";
    QCOMPARE(calls, expected);
    QCOMPARE(rig::logLines(s.w).value(0), QStringLiteral("Загружена конфигурация терминала управления радиостанциями"));
    QVERIFY(s->dock(KV612::PanelRad)->isHidden());
    QVERIFY(s->actSave->isEnabled());
}

void TstAppShell::aboutOpensOnce()
{
    Shell s;
    s->actAbout->trigger();
    // The second trigger must find the window by its title and bring it up, not build another.
    s->actAbout->trigger();
    const QList<QMdiSubWindow*> subs = s->mdi()->subWindowList();
    QCOMPARE(subs.size(), 1);
    auto* info = qobject_cast<WInfo*>(subs.first());
    QVERIFY(info);
    QCOMPARE(info->windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(info->versionText(), QStringLiteral("Версия: 1.1.0"));
    // Minimum and maximum agree, which makes the window a fixed size.
    QCOMPARE(info->minimumSize(), QSize(350, 150));
    QCOMPARE(info->maximumSize(), QSize(350, 150));
    QCOMPARE(s->mdi()->activeSubWindow(), info);

    // The button closes the window and the deletion comes later from the event loop. The guard
    // sees it without touching a dangling pointer.
    QPointer<WInfo> guard(info);
    info->findChild<QPushButton*>()->click();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), Patience);
    QVERIFY(s->mdi()->subWindowList().isEmpty());
}

// The same tree item activated twice gives one window; the second activation brings it
// to the front. The read task's action goes to that window too.
void TstAppShell::treeItemOpensOnce()
{
    // The read item is in the tree only while a controller is connected, so this test needs the
    // simulated one and waits for the link to find it.
    Shell s(true);
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), Patience);
    QTreeWidgetItem* read = rig::topItem(s->deviceTree(), QStringLiteral("Задачи"))->child(0);
    QCOMPARE(read->text(0), QStringLiteral("Прочитать"));
    s->openItem(read, 0);
    QCOMPARE(s->mdi()->subWindowList().size(), 1);
    QMdiSubWindow* task = s->mdi()->subWindowList().first();
    QCOMPARE(task->windowTitle(), QStringLiteral(" Контроллер - Задачи - Прочитать"));

    // A second window takes the focus away. Without it the task window would be active anyway, and
    // bringing it to the front could not be told from doing nothing.
    FakeWin* other = openFake(s.w, QStringLiteral("Чужое окно"));
    s->mdi()->setActiveSubWindow(other);
    s->openItem(read, 0);
    QCOMPARE(s->mdi()->subWindowList().size(), 2);
    QCOMPARE(s->mdi()->activeSubWindow(), task);
    s->mdi()->setActiveSubWindow(other);
    s->actRead->trigger();
    QCOMPARE(s->mdi()->subWindowList().size(), 2);
    QCOMPARE(s->mdi()->activeSubWindow(), task);
}

void TstAppShell::reqCloseNeedsRegisteredTitle()
{
    Shell s;
    const QString readTitle = QStringLiteral(" Контроллер - Задачи - Прочитать");
    // Being connected is what registers the read task's title, and so what lets the request from a
    // window of that name be accepted.
    s->conn(true);
    QPointer<FakeWin> stranger = openFake(s.w, QStringLiteral("Чужое окно"));
    QPointer<FakeWin> task = openFake(s.w, readTitle);

    stranger->ask(true);
    // Deletion after a close is deferred. Delivering such events now makes the next check
    // conclusive: had the request been accepted, the pointer would already be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(stranger);

    // The controller goes: the task's title is no longer registered and it stays open.
    s->conn(false);
    task->ask(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(task);
    QVERIFY(task->isVisible());
    // Back again: the same request closes it, and the read task's handler saw saved = false.
    s->conn(true);
    task->ask(false);
    QTRY_VERIFY_WITH_TIMEOUT(task.isNull(), Patience);
    // A saved read task leaves "Прочитана конфигурация" in the status bar, as readTaskTakesOver
    // shows. An empty bar therefore proves that the false flag reached the handler.
    QVERIFY(s->statusBar()->currentMessage().isEmpty());

    // The window menu still closes anything.
    s->actWinCloseAll->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(stranger.isNull(), Patience);
}

void TstAppShell::terminalWindowClose_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("emitted");
    // Captions count from 1 and the signals' channel argument from 0, so "IP канал 3" must give
    // "net2" and "ch2:0". The channel is off because its flags are zero in the shared record.
    QTest::newRow("channel saved") << " Радиостанции - Сеть - IP канал 3" << true << QStringList{"net2", "ch2:0"};
    QTest::newRow("channel enabled saved") << " Радиостанции - Сеть - IP канал 4" << true
                                           << QStringList{"net3", "ch3:1"};
    QTest::newRow("channel closed") << " Радиостанции - Сеть - IP канал 3" << false << QStringList{};
    QTest::newRow("input saved") << " Радиостанции - Аудио вход" << true << QStringList{"inp"};
    QTest::newRow("output saved") << " Радиостанции - Аудио выход - Декодер 8" << true << QStringList{"out7"};
    QTest::newRow("output closed") << " Радиостанции - Аудио выход - Декодер 8" << false << QStringList{};
    // Saved, yet nothing is sent: a statistics window has no settings to apply. The window still
    // has to close.
    QTest::newRow("statistics") << " Радиостанции - Статистика - IP Канал 1" << true << QStringList{};
}

void TstAppShell::terminalWindowClose()
{
    QFETCH(QString, title);
    QFETCH(bool, saved);
    QFETCH(QStringList, emitted);
    // One window for every row: each terminal-tree build opens the sound devices.
    if (!termShell) {
        termShell.reset(new Shell);
        // Set before the tree is built. Index 3 is the channel with caption 4, the one row that
        // expects "ch3:1".
        termShell->w->termRecord()->net[3].flags = 1;
        loadTerm(termShell->w);
    }
    Shell& s = *termShell;
    QStringList calls;
    // The test object is given as the context so that these connections can be removed as a group;
    // the window they listen to lives on after the row.
    connect(s.w, &KV612::setNetCfg, this, [&](quint8 c, TTermNetCfg) { calls << QStringLiteral("net%1").arg(c); });
    connect(s.w, &KV612::setTermCh, this, [&](quint8 c, bool on) { calls << QStringLiteral("ch%1:%2").arg(c).arg(on); });
    connect(s.w, &KV612::setAudOutCfg, this, [&](quint8 c, TAudOutCfg) { calls << QStringLiteral("out%1").arg(c); });
    connect(s.w, &KV612::setAudInpCfg, this, [&](TAudInpCfg) { calls << QStringLiteral("inp"); });

    QPointer<FakeWin> f = openFake(s.w, title);
    f->ask(saved);
    // The lambdas refer to this row's local list. Left connected to the shared window, they would
    // write to a list that no longer exists when a later row makes it emit.
    disconnect(s.w, nullptr, this, nullptr);
    QCOMPARE(calls, emitted);
    QTRY_VERIFY_WITH_TIMEOUT(f.isNull(), Patience);
}

void TstAppShell::levelChangeClosesTreeWindows()
{
    Shell s;
    loadDev(s.w);
    s->actAbout->trigger();
    QPointer<QMdiSubWindow> about = s->mdi()->subWindowList().value(0);
    QPointer<FakeWin> settings = openFake(s.w, QStringLiteral(" V-612 - Радио 1 - Параметры"));
    s->radMode(DevPort0, 0x0302); // the window reported a mode it has not saved
    // Stays 0 unless a mode is announced. The record's mode is 0 too, so a rebuild that announces
    // it again does not disturb the check, while 0x0302 would.
    quint16 seen = 0;
    connect(s.w, &KV612::setRadMode, [&](DevPort, quint16 m) { seen = m; });

    s->setLevel(10);
    QTRY_VERIFY_WITH_TIMEOUT(settings.isNull(), Patience);
    QVERIFY(about);
    QCOMPARE(seen, quint16(0)); // nothing of the window was applied
    QCOMPARE(s->radPortMode(0), quint16(0)); // the rebuilt tree took the record's mode again
    QVERIFY(rig::childTexts(rig::topItem(s->deviceTree(), "Сеть")).contains("ARP"));
}

void TstAppShell::levelChangeDocks()
{
    {
        // With a record, the level change rebuilds the tree and shows its dock again even though
        // it was hidden. The second block has no record, and there the docks must stay as they
        // were.
        Shell s;
        loadDev(s.w);
        s->dock(KV612::PanelDev)->hide();
        s->setLevel(10);
        // isHidden() looks at the dock's own state, so the answer does not depend on the window
        // being on the screen yet.
        QVERIFY(!s->dock(KV612::PanelDev)->isHidden());
    }
    {
        Shell s;
        s->dock(KV612::PanelDev)->hide();
        s->setLevel(10);
        QVERIFY(s->dock(KV612::PanelDev)->isHidden());
        QVERIFY(s->dock(KV612::PanelRad)->isHidden());
    }
}

void TstAppShell::userMode()
{
    Shell s;
    loadDev(s.w);
    // The item's address serves as the mark of a rebuild: building the tree anew makes new items,
    // so the same pointer afterwards means the tree was left alone.
    QTreeWidgetItem* before = rig::topItem(s->deviceTree(), "Сеть");
    s->actUser->trigger(); // already in user mode: stays checked, nothing rebuilt
    QVERIFY(s->actUser->isChecked());
    QCOMPARE(rig::topItem(s->deviceTree(), "Сеть"), before);
    s->setLevel(5);
    QVERIFY(!s->actUser->isChecked());
    s->actUser->trigger();
    QCOMPARE(s->serviceLevel(), 1);
    QVERIFY(s->actUser->isChecked());
}

void TstAppShell::serviceDialog_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("rebuilt");
    const QString enter = "Ввод", quit = "Закрыть";
    QTest::newRow("wrong code") << 1 << "Wrong_Code_X" << enter << 1 << false;
    // The code is taken literally: one blank after it, or capitals in the next row, is enough to
    // have it refused, with the level and the tree unchanged.
    QTest::newRow("trailing blank") << 1 << rig::codes()[10] + " " << enter << 1 << false;
    QTest::newRow("other case") << 1 << rig::codes()[10].toUpper() << enter << 1 << false;
    QTest::newRow("empty") << 1 << "" << enter << 1 << false;
    QTest::newRow("level 10") << 1 << rig::codes()[10] << enter << 10 << true;
    QTest::newRow("level 3") << 5 << rig::codes()[3] << enter << 3 << true;
    // A correct code for the level already in force must not rebuild the tree, since a rebuild
    // would close the windows opened from it.
    QTest::newRow("current level") << 5 << rig::codes()[5] << enter << 5 << false;
    QTest::newRow("user code") << 5 << rig::codes()[1] << enter << 1 << true;
    // The code is right but the dialog is left by the other button, so what was typed must not
    // count.
    QTest::newRow("close") << 1 << rig::codes()[10] << quit << 1 << false;
}

void TstAppShell::serviceDialog()
{
    QFETCH(int, start);
    QFETCH(QString, code);
    QFETCH(QString, button);
    QFETCH(int, level);
    QFETCH(bool, rebuilt);
    Shell s;
    loadDev(s.w);
    s->setLevel(start);
    // Taken after the starting level is set, so that the rebuild setLevel may cause is not
    // mistaken for one made by the dialog.
    QTreeWidgetItem* before = rig::topItem(s->deviceTree(), "Сеть");
    ScriptedPrompter prompter;
    // Armed before the trigger, which does not return until the dialog has been answered.
    answerService(code, button);
    s->actService->trigger();
    QCOMPARE(s->serviceLevel(), level);
    QCOMPARE(s->actUser->isChecked(), level == 1);
    QCOMPARE(rig::topItem(s->deviceTree(), "Сеть") != before, rebuilt);
    QCOMPARE(rig::childTexts(rig::topItem(s->deviceTree(), "Сеть")).contains("ARP"), level == 10);
    QVERIFY(prompter.boxes.isEmpty()); // a refused code says nothing
    QVERIFY(!s->actService->isCheckable());
}

void TstAppShell::shutQuestion_data()
{
    QTest::addColumn<QList<int>>("answers"); // empty: Escape
    QTest::addColumn<bool>("devLeft");
    QTest::addColumn<bool>("termLeft");
    QTest::newRow("controller") << QList<int>{0} << false << true;
    QTest::newRow("terminal") << QList<int>{1} << true << false;
    // Escape does not cancel here: it answers with index 1, "Терминала", and so drops the terminal
    // record. Keeping both takes the third button.
    QTest::newRow("escape") << QList<int>{} << true << false;
    QTest::newRow("cancel") << QList<int>{2} << true << true;
}

void TstAppShell::shutQuestion()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, devLeft);
    QFETCH(bool, termLeft);
    if (!termShell)
        termShell.reset(new Shell);
    Shell& s = *termShell;
    // The previous row may have dropped either record. Each is loaded again only if missing, so
    // every row starts with both and the terminal tree is not rebuilt without need.
    if (s->devRecord()->kind != CfgKindDev)
        loadDev(s.w);
    if (s->termRecord()->kind != CfgKindTerm)
        loadTerm(s.w);
    ScriptedPrompter prompter;
    for (int a : answers)
        prompter.answers.enqueue(a);
    s->actShut->trigger();
    QCOMPARE(prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = prompter.boxes.first();
    QCOMPARE(box.icon, Prompter::Question);
    QCOMPARE(box.title, s->windowTitle());
    QCOMPARE(box.text, QStringLiteral("Удалить конфигурацию ?"));
    QCOMPARE(box.buttons, (QStringList{"Контроллера", "Терминала", "Отмена"}));
    QCOMPARE(box.escapeIndex, 1);
    QCOMPARE(s->devRecord()->kind == CfgKindDev, devLeft);
    QCOMPARE(s->termRecord()->kind == CfgKindTerm, termLeft);
    // The Tasks branch stays without a record, so one top item means the controller's tree is gone
    // and more than one that it is there.
    QCOMPARE(rig::topTexts(s->deviceTree()).size() > 1, devLeft);
    QCOMPARE(s->terminalTree()->topLevelItemCount() > 0, termLeft);
}

// The questions in real message boxes: buttons left to right as given, the first one the
// default (Return), Escape and the frame's close button answering with the second.
void TstAppShell::questionBoxes_data()
{
    QTest::addColumn<bool>("replace"); // false: "Удалить конфигурацию ?"; true: loading a second controller file
    QTest::addColumn<int>("key");      // 0: the box is closed by its frame
    QTest::addColumn<int>("answer");   // the button that counts
    QTest::newRow("drop, Escape") << false << int(Qt::Key_Escape) << 1;
    QTest::newRow("drop, closed") << false << 0 << 1;
    QTest::newRow("drop, Return") << false << int(Qt::Key_Return) << 0;
    QTest::newRow("replace, Escape") << true << int(Qt::Key_Escape) << 1;
    QTest::newRow("replace, closed") << true << 0 << 1;
    QTest::newRow("replace, Return") << true << int(Qt::Key_Return) << 0;
}

void TstAppShell::questionBoxes()
{
    QFETCH(bool, replace);
    QFETCH(int, key);
    QFETCH(int, answer);
    Shell s;
    SeenBox seen;
    // Both records must be present for this question. Answer 0 drops the controller's and answer 1
    // the terminal's, and the other has to stay.
    if (!replace) {
        loadDev(s.w);
        s->termRecord()->kind = CfgKindTerm; // without its tree: building it opens the sound devices
        answerBox(key, &seen);
        s->actShut->trigger();
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Удалить конфигурацию ?"));
        QCOMPARE(seen.buttons, (QStringList{"Контроллера", "Терминала", "Отмена"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("Контроллера"));
        QCOMPARE(seen.escapeButton, QStringLiteral("Терминала"));
        QCOMPARE(s->devRecord()->kind == CfgKindDev, answer != 0);
        QCOMPARE(s->termRecord()->kind == CfgKindTerm, answer != 1);
    } else {
        // Builds the smallest file the loader takes: a checksum in bytes 0 and 1, the record kind
        // from byte 4 on, and one byte of content that is not zero.
        QByteArray bytes(DevFileSize, '\0');
        qToLittleEndian<qint32>(CfgKindDev, bytes.data() + 4);
        bytes[100] = 0x5A;
        // The checksum covers everything after its own two bytes, so it has to be computed last.
        // Changing the kind or the content below this line would make the loader see a damaged
        // file.
        qToLittleEndian<quint16>(TCrc16().Calc(bytes.constData() + 2, DevFileSize - 2), bytes.data());
        const QString path = s.dir.filePath(QStringLiteral("a.mcd"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
        f.close();
        // The first load finds no controller record and must go through without a question; no
        // answer is prepared for one. The second load of the same file is the one that asks.
        QVERIFY(s->loadCfgFile(path));
        s->devRecord()->board[6] = 0x77; // edited since: gone only if the file replaced it
        answerBox(key, &seen);
        // A refused replacement is reported as false, the same way the caller would learn that
        // nothing was loaded.
        QCOMPARE(s->loadCfgFile(path), answer == 0);
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Заменить текущую конфигурацию контроллера "));
        QCOMPARE(seen.buttons, (QStringList{"&Да", "&Нет"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("&Да"));
        QCOMPARE(seen.escapeButton, QStringLiteral("&Нет"));
        QCOMPARE(s->devRecord()->board[6] == 0x77, answer != 0);
    }
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.title, s->windowTitle());
}

void TstAppShell::readTaskTakesOver_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("nothing loaded") << false << QList<int>{} << 0 << true;
    QTest::newRow("loaded, yes") << true << QList<int>{0} << 1 << true;
    QTest::newRow("loaded, no") << true << QList<int>{1} << 1 << false;
    QTest::newRow("loaded, escape") << true << QList<int>{} << 1 << false;
}

void TstAppShell::readTaskTakesOver()
{
    QFETCH(bool, loaded);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, replaced);
    Shell s;
    if (loaded) {
        // The record in use holds 0x11 and the one read 0x22, so this one byte shows which of them
        // the program ended up with.
        s->devRecord()->board[6] = 0x11;
        loadDev(s.w);
    }
    // What the read task brings in goes to a record of its own. The one in use is untouched until
    // closeWinTskRd(true) takes it over, after asking if something would be lost.
    DevFile* read = s->devReadRecord();
    read->kind = CfgKindDev;
    read->board[6] = 0x22;
    // The first two bytes of a port are its mode, low byte first: 03 02 is read back as 0x0203 by
    // radPortMode(1) below.
    std::memcpy(read->radioPort[1], "\x03\x02", 2);
    ScriptedPrompter prompter;
    for (int a : answers)
        prompter.answers.enqueue(a);

    s->closeWinTskRd(false); // cancelled or failed: nothing at all
    QVERIFY(prompter.boxes.isEmpty());
    s->closeWinTskRd(true);
    QCOMPARE(prompter.boxes.size(), questions);
    if (questions) {
        QCOMPARE(prompter.boxes.first().text, QStringLiteral("Заменить текущую конфигурацию контроллера"));
        QCOMPARE(prompter.boxes.first().buttons, (QStringList{"&Да", "&Нет"}));
    }
    // The message appears whatever the answer was: it reports that the reading succeeded, not that
    // the result was taken over.
    QCOMPARE(s->statusBar()->currentMessage(), QStringLiteral("Прочитана конфигурация"));
    QCOMPARE(s->devRecord()->board[6], quint8(replaced ? 0x22 : 0x11));
    QCOMPARE(s->devRecord()->kind, qint32(CfgKindDev));
    // After a refusal the port keeps the mode of the old record, which is 0, so a mode taken from
    // the read record would show here.
    QCOMPARE(s->radPortMode(1), quint16(replaced ? 0x0203 : 0));
    QVERIFY(!s->dock(KV612::PanelDev)->isHidden());
}

void TstAppShell::monitorSwitch()
{
    Shell s(true);
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), Patience);
    TFifo& ring = (*s->linkFifos())[TDevFifos::mon(1)];
    ring.Run(true);
    // Running the FIFO is the whole request: the link notices it and sets the controller's mask,
    // with one bit per FIFO, so number 1 gives 1 << 1 = 0x0002. This happens in the link's thread,
    // hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(V612Sim::get().monitorMask(), quint16(0x0002), Patience);
    ring.Run(false);
    QTRY_COMPARE_WITH_TIMEOUT(V612Sim::get().monitorMask(), quint16(0), Patience);
}

// "Статистика - Радио 1", started: the page of the mode the controller's configuration
// gives port 1 is the first page shown, and it stays while the counters move.
void TstAppShell::portStatisticsShowConfiguredMode()
{
    Shell s(true);
    // After the two checksum bytes the first port's mode is at offset 2 and the second port's 568
    // bytes further, at 570. The two ports get different modes, so a page built for the wrong port
    // is of another class.
    QByteArray image(2 + DevImageSize, char(0xFF)); // CRC, then each port's mode word first
    image[2] = 2, image[3] = 2;                     // port 1: MOTOROLA GM, a GM radio
    image[2 + 568] = 3, image[3 + 568] = 3;         // port 2: MOTOROLA DM
    V612Sim::get().spiFlash()->load(0x70000, image);
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), Patience);
    // The record loaded here has mode 0 for its ports. A page of the GM kind can therefore not
    // come from it and has to follow the controller's side.
    loadDev(s.w);
    QTreeWidgetItem* stats = rig::topItem(s->deviceTree(), QStringLiteral("Статистика"));
    QVERIFY(stats);
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < stats->childCount(); ++i)
        if (stats->child(i)->text(0) == QStringLiteral("Радио 1"))
            item = stats->child(i);
    QVERIFY(item);
    s->openItem(item, 0);
    auto* w = qobject_cast<WDevReportPort*>(s->mdi()->subWindowList().value(0));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral(" V-612 - Статистика - Радио 1"));
    // Until the start there are no records, and the pages are built when the first one arrives.
    // That is why the page is waited for after the click.
    w->startButton()->click();
    // The page set the first record builds is the configured mode's.
    QTRY_VERIFY_WITH_TIMEOUT(w->page(0), Patience);
    QVERIFY2(qobject_cast<WDevReportPortNtGm*>(w->page(0)), w->page(0)->metaObject()->className());
    QCOMPARE(w->pageCount(), 1);
    QCOMPARE(w->tabs()->tabText(0), QStringLiteral("Общая"));
    // Kept to compare by address later: a page set built anew for each record would give another
    // widget even if it looked the same.
    WDevReportPage* gm = w->page(0);
    // Further records move its values and keep the page.
    const auto shown = [gm]() {
        QStringList t;
        for (const QLabel* l : gm->findChildren<QLabel*>())
            t << l->text();
        return t;
    };
    // All the labels are taken together, since which counter moves first is not known. Any change
    // proves that a further record has arrived.
    const QStringList first = shown();
    QTRY_VERIFY_WITH_TIMEOUT(shown() != first, Patience);
    QCOMPARE(w->page(0), gm);
    QCOMPARE(w->pageCount(), 1);
}

void TstAppShell::deviceChange()
{
    Shell s;
    QVERIFY(s->usbWatch());
    // The link's first look at the bus has ended and what it said is in.
    QTRY_VERIFY_WITH_TIMEOUT(!s->link()->isRunning(), Patience);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!s->connected());
    QVERIFY(rig::tasks(s.w).isEmpty());

    // Plugging changes only the simulated bus. The notice stands for the system's report of a
    // device change and is what makes the program look again.
    V612Sim::get().plug();
    s->usbWatch()->notice();
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), Patience);
    QCOMPARE(rig::tasks(s.w), QStringList{"Прочитать"});
    QVERIFY(s->actRead->isEnabled());

    V612Sim::get().unplug();
    s->usbWatch()->notice();
    QTRY_VERIFY_WITH_TIMEOUT(!s->connected(), Patience);
    QVERIFY(rig::tasks(s.w).isEmpty());
    QVERIFY(!s->actRead->isEnabled());
}

void TstAppShell::shutDownWithLiveLink()
{
    // This test does without Shell because the window has to close and delete itself under
    // observation. The simulator and the current directory are therefore set up and put back by
    // hand.
    V612Sim::get().reset();
    V612Sim::get().setAutoStreams(true);
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QPointer<KV612> w = new KV612;
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(w->connected(), Patience);
    (*w->linkFifos())[TDevFifos::mon(0)].Run(true); // the link now streams without pause
    QTRY_VERIFY_WITH_TIMEOUT(V612Sim::get().monitorReads() > 3, Patience);
    QVERIFY(w->link()->isRunning());

    w->actAbout->trigger();
    QMdiSubWindow* about = w->mdi()->subWindowList().value(0);
    QVERIFY(about);
    // Both start as true, the failing value, so the test also fails if the sub-window never
    // receives its close event.
    bool linkRanAtWindowClose = true;
    bool termDockAtWindowClose = true;
    struct CloseSpy : QObject {
        std::function<void()> onClose;
        // Returning false lets the event through: the spy takes its samples and the sub-window
        // still closes as usual.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Close)
                onClose();
            return false;
        }
    } spy;
    // Samples the state at the very moment the sub-window closes, which is the only way to see the
    // order of the steps inside close(). The link must already have stopped and the terminal dock
    // must be gone.
    spy.onClose = [&]() {
        linkRanAtWindowClose = w->link()->isRunning();
        termDockAtWindowClose = w->dock(KV612::PanelTerm) != nullptr;
    };
    about->installEventFilter(&spy);

    QElapsedTimer t;
    t.start();
    QVERIFY(w->close());
    QVERIFY(t.elapsed() >= 1000); // the pause after the link has stopped
    QVERIFY(!linkRanAtWindowClose);
    QVERIFY(w->link()->isFinished());
    QVERIFY(!w->dock(KV612::PanelTerm));
    QVERIFY(!termDockAtWindowClose); // the terminal dock went before the sub-windows
    // Counted after the close, so the lines logged during shut-down are included and the
    // comparison below sees just the two messages sent after it.
    const int lines = w->logView()->document()->blockCount();
    emit w->mes(QStringLiteral("после закрытия"));
    emit w->link()->mes(QStringLiteral("после закрытия"));
    QCOMPARE(w->logView()->document()->blockCount(), lines);
    // The engines' messages still reach the log.
    emit w->netEngine()->mes(QStringLiteral("сеть"));
    emit w->audEngine()->mes(QStringLiteral("аудио"));
    // The newest comes first, so the audio engine's line stands above the network engine's, which
    // was sent before it.
    QCOMPARE(rig::logLines(w).mid(0, 2), (QStringList{"аудио", "сеть"}));
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), Patience); // the window deletes itself
    // With the window gone nothing may still hold the simulated controller open.
    QVERIFY(!V612Sim::get().isOpen());
    // The simulator is one object for the whole process, so its streaming mode would carry over to
    // whatever uses it next.
    V612Sim::get().setAutoStreams(false);
    // Leaves the temporary directory before its object goes out of scope; Windows refuses to
    // remove a directory that is still current.
    QDir::setCurrent(oldDir);
}

KV_QUICK_TEST_MAIN(TstAppShell)
#include "tst_app_shell.moc"
