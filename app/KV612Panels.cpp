// Actions, menus, tool bars, the four docks, the program log and the monitor switch.
#include "app/CDevTree.h"
#include "app/CLogEdit.h"
#include "app/KV612.h"
#include "app/WinId.h"
#include "link/TDevThread.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/panels/WTerm.h"
#include <QAction>
#include <QDockWidget>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSignalMapper>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>

namespace {

// Two tree docks one above the other (the controller dock and the radio dock in the left
// area) share their height in proportion to the rows their trees have open: both trees
// whole when they fit, neither squeezed to nothing. Shared when either dock is shown,
// docked or moved, and when a tree is loaded anew (its top-level rows change: a record
// loaded, a level set); between those the split is the user's. A branch expanded or
// collapsed, or a branch's rows made again (the task rows follow the link), moves no dock:
// each tree scrolls within its own, and no row the user did not touch moves under the
// pointer.
class TreeDockShare : public QObject
{
public:
    // The window is the parent, so it destroys this helper along with itself. Both trees must
    // already have their models, since the connections below go to the models present now. Docks
    // and trees are paired by index: entry 0 is the upper pair, entry 1 the lower.
    TreeDockShare(QMainWindow* window, QDockWidget* upper, QTreeView* upperTree, QDockWidget* lower,
                  QTreeView* lowerTree)
        : QObject(window), window(window), docks{upper, lower}, trees{upperTree, lowerTree}
    {
        // Three kinds of change lead to due(): a dock shown, a dock floated or moved, and
        // top-level rows added, removed or reset. Hiding a dock asks for nothing, because share()
        // needs both docks on screen.
        for (int i = 0; i < 2; ++i) {
            connect(docks[i], &QDockWidget::visibilityChanged, this, [this](bool on) {
                if (on)
                    due();
            });
            // These signals carry an argument that due() does not take; Qt drops it.
            connect(docks[i], &QDockWidget::topLevelChanged, this, &TreeDockShare::due);
            connect(docks[i], &QDockWidget::dockLocationChanged, this, &TreeDockShare::due);
            const QAbstractItemModel* m = trees[i]->model();
            connect(m, &QAbstractItemModel::rowsInserted, this, &TreeDockShare::topRows);
            connect(m, &QAbstractItemModel::rowsRemoved, this, &TreeDockShare::topRows);
            connect(m, &QAbstractItemModel::modelReset, this, &TreeDockShare::due);
        }
    }

private:
    // Once the layout has taken in what changed.
    void due()
    {
        // One request stands for many. Rebuilding a tree removes and inserts its top-level rows
        // one by one, each with its own signal, yet share() runs once for the lot.
        if (pending)
            return;
        pending = true;
        // The zero timer fires after control returns to the event loop, when the tree is complete.
        // With this object as context, the call is dropped if the object is destroyed first. The
        // flag is cleared before share(), so a change raised during the resize can ask for another
        // pass.
        QTimer::singleShot(0, this, [this] {
            pending = false;
            share();
        });
    }

    void topRows(const QModelIndex& parent)
    {
        // A top-level row has an invalid parent index. Rows put below an existing item, such as
        // the task rows, have a valid one and leave the split alone.
        if (!parent.isValid())
            due();
    }

    static int rowsOpen(const QTreeView* t)
    {
        // indexBelow() steps through the rows as displayed, so children of a collapsed branch are
        // not counted. An empty tree has no first index and gives 0.
        int n = 0;
        for (QModelIndex i = t->model()->index(0, 0); i.isValid(); i = t->indexBelow(i))
            ++n;
        return n;
    }

    void share()
    {
        // The split has a meaning only while both docks are shown inside the window. If one is
        // hidden or floating, the other keeps its size.
        for (QDockWidget* d : docks)
            if (!d->isVisible() || d->isFloating())
                return;
        // Docks stacked in one area have the same left edge and do not overlap. Docks in different
        // areas share no height at all.
        if (window->dockWidgetArea(docks[0]) != window->dockWidgetArea(docks[1]) || docks[0]->x() != docks[1]->x() ||
            docks[0]->geometry().intersects(docks[1]->geometry()))
            return; // side by side, or tabbed
        int need[2], frame[2], total = 0;
        for (int i = 0; i < 2; ++i) {
            // With no first row the size hint is not positive and the font height stands in for
            // it. Counting at least one row also keeps each need above zero, so the division below
            // cannot be by zero.
            const int row = trees[i]->sizeHintForRow(0);
            need[i] = std::max(1, rowsOpen(trees[i])) * (row > 0 ? row : trees[i]->fontMetrics().height());
            // The part of the dock that is not tree rows, such as the title bar and the tree's
            // header. It is taken out before sharing and given back to its own dock afterwards.
            frame[i] = docks[i]->height() - trees[i]->viewport()->height();
            total += docks[i]->height();
        }
        // Nothing is left to share when the frames alone fill the height, and the proportion would
        // come out negative or zero.
        const int room = total - frame[0] - frame[1];
        if (room <= 0)
            return;
        // With two docks of 300, frames of 30 and rows of 20, the room is 540. Six open rows above
        // and twelve below need 120 and 240, so the upper dock gets 30 + 540 * 120 / 360 = 210 and
        // the lower the other 390. The 64-bit product keeps a long tree from overflowing int.
        const int upper = frame[0] + int(qint64(room) * need[0] / (need[0] + need[1]));
        // The lower dock takes the remainder and not its own rounded share, so the two heights
        // still add up to the old total.
        window->resizeDocks({docks[0], docks[1]}, {upper, total - upper}, Qt::Vertical);
    }

    // None of these pointers is owned here. trees[i] must be the tree inside docks[i], because
    // frame[i] is the difference of their heights.
    QMainWindow* window;
    QDockWidget* docks[2];
    QTreeView* trees[2];
    // True from the first request until the timer fires.
    bool pending = false;
};

} // namespace

// A null icon gives a text-only action. The main window owns the action, and the tip is what its
// status bar shows while the pointer is over it.
QAction* KV612::newAction(const QString& text, const char* icon, const QString& tip)
{
    QAction* a = icon ? new QAction(QIcon(QString::fromLatin1(icon)), text, this) : new QAction(text, this);
    a->setStatusTip(tip);
    return a;
}

// Must run before the menus, tool bars and docks are made: the first two take these actions, and
// building the controller tree in createDocks() already enables or disables the task actions.
// mapShow, mapOpen and mdiArea must exist by now.
void KV612::createActions()
{
    // The ampersand makes the next letter the menu mnemonic, so "&" + "Создать" can be picked by
    // its first letter.
    const QString amp = QStringLiteral("&");

    actNew = newAction(amp + QStringLiteral("Создать"), ":/images/page.png",
                       QStringLiteral("Cоздать файл конфигурации устройства"));
    actNew->setShortcut(QKeySequence::New);
    connect(actNew, &QAction::triggered, this, &KV612::create);

    actOpen = newAction(amp + QStringLiteral("Открыть"), ":/images/open.png",
                        QStringLiteral("Открыть файл конфигурации устройства"));
    actOpen->setShortcut(QKeySequence::Open);
    connect(actOpen, &QAction::triggered, this, &KV612::open);

    actSave = newAction(amp + QStringLiteral("Сохранить"), ":/images/save.png",
                        QStringLiteral("Сохранить файл конфигурации устройства"));
    actSave->setShortcut(QKeySequence::Save);
    // Both save actions stay disabled until treeDev() or treeTerm() has shown a loaded record.
    actSave->setEnabled(false);
    connect(actSave, &QAction::triggered, this, &KV612::save);

    actSaveAs = newAction(amp + QStringLiteral("Сохранить как"), ":/images/save_as.png",
                          QStringLiteral("Сохранить файл конфигурации устройства как..."));
    actSaveAs->setShortcut(QKeySequence::SaveAs);
    actSaveAs->setEnabled(false);
    connect(actSaveAs, &QAction::triggered, this, &KV612::saveAs);

    // The loop variable is a reference to the pointer, so each new action lands in the member
    // array. The entries start hidden and without text; createMenus() calls updateRecentFiles()
    // once they are in the menu.
    for (QAction*& a : actRecent) {
        a = new QAction(this);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, &KV612::openRecentFile);
    }

    actShut = newAction(amp + QStringLiteral("Закрыть..."), nullptr,
                        QStringLiteral("Закрыть файл конфигурации устройства"));
    actShut->setShortcut(QKeySequence::Close);
    connect(actShut, &QAction::triggered, this, &KV612::shut);

    actExit = newAction(amp + QStringLiteral("Выход"), nullptr, QStringLiteral("Выйти из программы"));
    actExit->setShortcut(QKeySequence::Quit);
    connect(actExit, &QAction::triggered, this, &KV612::close);

    struct PanelAction {
        // The address of the member pointer, so that the loop over the table can fill in the
        // member itself.
        QAction** act;
        const char* text;
        const char* icon;
        const char* tip;
        int panel;
    };
    // Icons and tips are those of a shown dock; visibilityPanels() replaces them when a dock's
    // state is reported. The same icon names appear in its table and should be changed in both
    // places.
    const PanelAction panels[] = {
        {&actPanelLog, "Отчет", ":/images/log_del.png", "Скрыть панель отчета программы", PanelLog},
        {&actPanelDev, "Контроллер", ":/images/dev_del.png", "Скрыть панель контроллера", PanelDev},
        {&actPanelRad, "Радиостанции", ":/images/term_del.png", "Скрыть панель удаленных радиостанций",
         PanelRad},
        {&actPanelTerm, "Терминал", ":/images/rad_del.png", "Скрыть панель терминала управления", PanelTerm},
    };
    for (const PanelAction& p : panels) {
        *p.act = newAction(amp + QString::fromUtf8(p.text), p.icon, QString::fromUtf8(p.tip));
        // The mapper turns a plain trigger into a call that carries the panel number. map() is
        // overloaded, and the empty qOverload picks the form that finds the action through
        // sender().
        mapShow->setMapping(*p.act, p.panel);
        connect(*p.act, &QAction::triggered, mapShow, qOverload<>(&QSignalMapper::map));
    }

    struct TaskAction {
        QAction** act;
        const char* text;
        const char* icon;
        const char* tip;
        int id;
    };
    // These are complete window identifiers passed on as they are, while the tree rows hold a
    // side, a type and an index that WinId::make() puts together.
    const TaskAction tasks[] = {
        {&actRead, "Прочитать", ":/images/db_read.png", "Прочитать конфигурацию из устройства", WinId::TskRead},
        {&actWrite, "Записать", ":/images/db_save.png", "Записать конфигурацию в устройство", WinId::DevWrite},
        {&actLoad, "Загрузить ПО", ":/images/db_serv.png", "Обновить программу устройства", WinId::TskDsp},
    };
    // Disabled at first; treeTasks() sets their state from the connection, the loaded record and
    // the level.
    for (const TaskAction& t : tasks) {
        *t.act = newAction(amp + QString::fromUtf8(t.text), t.icon, QString::fromUtf8(t.tip));
        (*t.act)->setEnabled(false);
        mapOpen->setMapping(*t.act, t.id);
        connect(*t.act, &QAction::triggered, mapOpen, qOverload<>(&QSignalMapper::map));
    }

    actUser = newAction(amp + QStringLiteral("Пользовательский"), nullptr,
                        QStringLiteral("Установить пользовательский режим"));
    // Qt flips the check mark before it emits triggered, so choosing the item at level 1 would
    // clear it. user() puts the mark back in that case, and setLevel() keeps it right on a change
    // of level.
    actUser->setCheckable(true);
    actUser->setChecked(level == 1);
    connect(actUser, &QAction::triggered, this, &KV612::user);

    actService = newAction(amp + QStringLiteral("Сервис"), ":/images/db_serv.png",
                           QStringLiteral("Установить сервисный режим"));
    connect(actService, &QAction::triggered, this, &KV612::service);

    actAbout = newAction(amp + QStringLiteral("О программе"), ":/images/info.png",
                         QStringLiteral("Информация о версии программы"));
    mapOpen->setMapping(actAbout, WinId::About);
    connect(actAbout, &QAction::triggered, mapOpen, qOverload<>(&QSignalMapper::map));

    actWinClose = newAction(QStringLiteral("Закрыть"), ":/images/win_closeAct.png",
                            QStringLiteral("Закрыть активное окно"));
    connect(actWinClose, &QAction::triggered, mdiArea, &QMdiArea::closeActiveSubWindow);
    actWinCloseAll = newAction(QStringLiteral("Закрыть все"), ":/images/win_closeAll.png",
                               QStringLiteral("Закрыть все окна"));
    connect(actWinCloseAll, &QAction::triggered, mdiArea, &QMdiArea::closeAllSubWindows);
    actWinTile = newAction(QStringLiteral("Разместить все"), ":/images/win_tile.png",
                           QStringLiteral("Разместить все окна"));
    connect(actWinTile, &QAction::triggered, mdiArea, &QMdiArea::tileSubWindows);
    actWinCascade = newAction(QStringLiteral("Каскадом"), ":/images/win_cascade.png",
                              QStringLiteral("Расположить все окна каскадом"));
    connect(actWinCascade, &QAction::triggered, mdiArea, &QMdiArea::cascadeSubWindows);
}

// The menus take the actions by pointer, so createActions() must have run.
void KV612::createMenus()
{
    const QString amp = QStringLiteral("&");
    QMenuBar* bar = menuBar();

    menuFile = bar->addMenu(amp + QStringLiteral("Файл"));
    menuFile->addAction(actNew);
    menuFile->addAction(actOpen);
    menuFile->addSeparator();
    menuFile->addAction(actSave);
    menuFile->addAction(actSaveAs);
    // Kept as a member so that it can be reached after the menu is built, together with the
    // recent-file entries that follow it.
    recentSeparator = menuFile->addSeparator();
    for (QAction* a : actRecent)
        menuFile->addAction(a);
    menuFile->addSeparator();
    menuFile->addAction(actShut);
    menuFile->addAction(actExit);
    // Called only now, when the recent entries and their separator are both in place.
    updateRecentFiles();
    bar->addSeparator();

    menuTasks = bar->addMenu(amp + QStringLiteral("Задачи"));
    menuTasks->addAction(actRead);
    menuTasks->addAction(actWrite);
    menuTasks->addSeparator();
    menuTasks->addAction(actLoad);
    bar->addSeparator();

    menuPanels = bar->addMenu(amp + QStringLiteral("Панели"));
    menuPanels->addAction(actPanelDev);
    menuPanels->addAction(actPanelTerm);
    menuPanels->addAction(actPanelRad);
    menuPanels->addAction(actPanelLog);
    bar->addSeparator();

    menuOptions = bar->addMenu(amp + QStringLiteral("Опции"));
    menuOptions->addAction(actUser);
    menuOptions->addAction(actService);
    bar->addSeparator();

    menuWindow = bar->addMenu(QStringLiteral("Окно"));
    menuWindow->addAction(actWinCascade);
    menuWindow->addAction(actWinTile);
    menuWindow->addSeparator();
    menuWindow->addAction(actWinClose);
    menuWindow->addAction(actWinCloseAll);
    bar->addSeparator();

    menuHelp = bar->addMenu(amp + QStringLiteral("Справка"));
    menuHelp->addAction(actAbout);
}

// The tool bars hold the same action objects as the menus, so enabling or disabling an action once
// changes it in both.
void KV612::createToolBars()
{
    toolFile = addToolBar(QStringLiteral("Файл"));
    toolFile->addAction(actNew);
    toolFile->addAction(actOpen);
    toolFile->addAction(actSave);
    toolFile->addAction(actSaveAs);

    toolTasks = addToolBar(QStringLiteral("Задачи"));
    toolTasks->addAction(actRead);
    toolTasks->addAction(actWrite);
    toolTasks->addAction(actLoad);
}

// Needs the actions, the three threads, mdiArea and mapVisible. The log comes first and its
// connections are made before the other docks, so messages sent while those are built can already
// be shown.
void KV612::createDocks()
{
    const Qt::DockWidgetAreas areas = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea;

    logDock = new QDockWidget(QStringLiteral(" Отчет программы"), this);
    logEdit = new CLogEdit;
    logEdit->setParent(logDock);
    logEdit->setReadOnly(true);
    logDock->setWidget(logEdit);
    logDock->setAllowedAreas(areas);
    addDockWidget(Qt::BottomDockWidgetArea, logDock);

    // The window's own messages and those of the three threads meet in log(). A signal emitted in
    // a worker thread is queued to the window's thread, so the text widget is touched only there.
    connect(this, &KV612::mes, this, &KV612::log);
    connect(devThread, &TDevThread::mes, this, &KV612::log);
    connect(netThread, &TThreadNet::mes, this, &KV612::log);
    connect(audThread, &TThreadAud::mes, this, &KV612::log);

    // Added to the left area before the radio dock, which places it above. TreeDockShare is given
    // them in the same order.
    devDock = new QDockWidget(QStringLiteral(" Контроллер"), this);
    devDock->setAllowedAreas(areas);
    addDockWidget(Qt::LeftDockWidgetArea, devDock);
    radDock = new QDockWidget(QStringLiteral(" Радиостанции"), this);
    radDock->setAllowedAreas(areas);
    addDockWidget(Qt::LeftDockWidgetArea, radDock);

    // The panel gets the current level here; later changes reach it through setLevel().
    termDock = new WTerm(this, mdiArea, netThread, audThread, &termFifos, level);
    termDock->setWindowTitle(QStringLiteral(" Терминал"));
    connect(this, &KV612::setTermCh, termDock, &WTerm::Enable);
    termDock->setAllowedAreas(areas);
    addDockWidget(Qt::RightDockWidgetArea, termDock);

    // The array is indexed by panel number, so its order must follow the panel constants, which
    // have to start at 0 and run without gaps.
    QDockWidget* docks[] = {logDock, devDock, radDock, termDock};
    for (int panel = PanelLog; panel <= PanelTerm; ++panel) {
        mapVisible->setMapping(docks[panel], panel);
        connect(docks[panel], &QDockWidget::visibilityChanged, mapVisible, qOverload<>(&QSignalMapper::map));
    }

    devTree = new CDevTree;
    devTree->setObjectName(QStringLiteral("devTree"));
    connect(devTree, &QTreeWidget::itemActivated, this, &KV612::openItem);
    devTree->setParent(devDock);
    devDock->setWidget(devTree);
    // With no record yet, the tree shows just the tasks and the dock is hidden. The tree must
    // already be a member here, because the call fills it and reads the dock's title.
    treeDevEmpty(false);

    termTree = new CDevTree;
    termTree->setObjectName(QStringLiteral("termTree"));
    connect(termTree, &QTreeWidget::itemActivated, this, &KV612::openItem);
    termTree->setParent(radDock);
    radDock->setWidget(termTree);
    // Made last, when both docks have their place and both trees their models. It is not kept in a
    // member, as the window owns it.
    new TreeDockShare(this, devDock, devTree, radDock, termTree);
}

// An unknown number gives null, and both callers below test for it.
QDockWidget* KV612::dock(int panel) const
{
    switch (panel) {
    case PanelLog: return logDock;
    case PanelDev: return devDock;
    case PanelRad: return radDock;
    case PanelTerm: return termDock;
    }
    return nullptr;
}

void KV612::showPanels(int panel)
{
    // isHidden() is the dock's own state and not what is on screen, so the toggle works the same
    // while the main window is not shown.
    if (QDockWidget* d = dock(panel))
        d->setVisible(d->isHidden());
}

// A dock counts as shown unless it was hidden itself: before the main window is first
// shown, and while it is minimised, no dock is visible on screen, yet each keeps its place.
void KV612::visibilityPanels(int panel)
{
    struct PanelLook {
        QAction* act;
        const char* name;
        const char* shown;
        const char* hidden;
    };
    // Indexed by panel number, like the array in createDocks(), so a new panel needs a row at the
    // matching place.
    const PanelLook looks[] = {
        {actPanelLog, "отчета программы", ":/images/log_del.png", ":/images/log_add.png"},
        {actPanelDev, "контроллера", ":/images/dev_del.png", ":/images/dev_add.png"},
        {actPanelRad, "удаленных радиостанций", ":/images/term_del.png", ":/images/term_add.png"},
        {actPanelTerm, "терминала управления", ":/images/rad_del.png", ":/images/rad_add.png"},
    };
    // This test also guards the table, since a number that dock() does not know never reaches
    // looks[panel].
    QDockWidget* d = dock(panel);
    if (!d)
        return;
    const PanelLook& look = looks[panel];
    const bool shown = !d->isHidden();
    look.act->setIcon(QIcon(QString::fromLatin1(shown ? look.shown : look.hidden)));
    // Icon and tip tell what a click will do: hide a shown panel or show a hidden one.
    look.act->setStatusTip((shown ? QStringLiteral("Скрыть панель ") : QStringLiteral("Показать панель ")) +
                           QString::fromUtf8(look.name));
}

void KV612::runDevMonitor(int channel)
{
    // The device has monitor channels 0 to 3. Anything else is ignored before it can be narrowed
    // to quint8 or used to pick a buffer.
    if (channel < 0 || channel > 3)
        return;
    // The state of the channel's buffer decides: the device thread is told to run the monitor
    // exactly when that buffer is enabled.
    devThread->setMonitor(quint8(channel), devFifos[TDevFifos::mon(channel)].Enabled());
}

void KV612::log(const QString text)
{
    if (!logEdit)
        return;
    // A line reads like "14:05:09-> text", stamped when the message is handled here; a message
    // queued from a thread may have been sent a little earlier.
    logEdit->addLine(QTime::currentTime().toString(Qt::TextDate) + QStringLiteral("-> ") + text);
}

CLogEdit* KV612::logView() const
{
    // Flushed before it is handed out, so that a caller reading the view does not miss lines still
    // held back. Null when there is no log.
    if (logEdit)
        logEdit->flush();
    return logEdit;
}
