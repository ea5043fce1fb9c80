// The controller tree and the terminal tree. Building a tree registers each item's path
// (the dock's title, then " - " and the text of every level down to the item) under the
// item's window identifier; the path is also the title of the window the item opens.
#include "app/CDevTree.h"
#include "app/KV612.h"
#include "app/WinId.h"
#include "terminal/engine/sound/TAudDevices.h"
#include <QAction>
#include <QDockWidget>
#include <iterator>

namespace {
// Part of the keys in winIds. Registering, clearing and opening each rebuild the key from the item
// texts, so all must use this same separator.
const QString sep = QStringLiteral(" - ");
// The leading spaces of the dock titles belong to the keys too. A loaded controller gives keys
// such as " V-612 - Сеть - IP Канал 3".
const QString devTitleEmpty = QStringLiteral(" Контроллер");
const QString devTitleLoaded = QStringLiteral(" ") + QStringLiteral("V-612");
// treeTasks() finds its branch by this text, so no other top-level row of the controller tree may
// have it.
const QString tasksText = QStringLiteral("Задачи");

QIcon treeIcon(const char* name)
{
    return QIcon(QString::fromLatin1(name));
}

// A row type for items that only group others: they get no identifier and open no window.
constexpr int Branch = -1;
constexpr int D = WinId::SideDev;
constexpr int T = WinId::SideTerm;
constexpr int S = WinId::SideTsk;

// The controller tree below "Задачи" (paths without the dock's title).
const KV612::TreeRow devRows[] = {
    {0, "Сеть", "net.png", D, Branch, 0, 0, KV612::Always},
    {1, "ARP", "arp.png", D, WinId::DevArp, 0, 0, KV612::Level10},
    {1, "IP Канал ", "net_channel.png", D, WinId::DevNetCh, 0, 8, KV612::Always},
    {1, "Коммутатор", "mux.png", D, WinId::DevMux, 0, 0, KV612::Always},
    {1, "Драйвер", "phy.png", D, WinId::DevPhy, 0, 0, KV612::Always},
    {1, "MAC", "link.png", D, WinId::DevMac, 0, 0, KV612::Level10},
    {0, "Радио ", "radio.png", D, Branch, 0, 2, KV612::Always},
    {1, "Параметры", "radio_port.png", D, WinId::DevRadio, 0, 0, KV612::Always},
    {1, "Аудио Rx", "transmit.png", D, WinId::DevCodecInp, 0, 0, KV612::Always},
    {1, "Кодер аудио Rx", "encoder.png", D, WinId::DevEncoder, 0, 0, KV612::Always},
    {1, "Аудио Tx", "mic.png", D, WinId::DevCodecOutL, 0, 0, KV612::Always},
    {1, "Аудио TxH", "mic.png", D, WinId::DevCodecOutH, 0, 0, KV612::Always},
    {1, "Кодер аудио Tx", "encoder.png", D, WinId::DevEncoderBack, 0, 0, KV612::Always},
    {0, "Прочее", "radio.png", D, Branch, 0, 0, KV612::Always},
    {1, "Кодек", "codec.png", D, WinId::DevCodec, 0, 0, KV612::Level10},
    {1, "Декодеры аудио Tx", "decoder.png", D, Branch, 0, 0, KV612::Always},
    {2, "Канал ", "decoder_ch.png", D, WinId::DevDecoder, 0, 8, KV612::Always},
    {1, "Регистратор", "recorder_ctrl.png", D, WinId::DevRecorder, 0, 0, KV612::Always},
    {0, "Статистика", "report.png", D, Branch, 0, 0, KV612::Always},
    {1, "Общая", "report.png", D, WinId::DevRepGeneral, 0, 0, KV612::Always},
    {1, "Радио ", "report.png", D, WinId::DevRepPort, 0, 2, KV612::Always},
    {1, "Сеть", "report.png", D, WinId::DevRepNet, 0, 0, KV612::Always},
    {1, "IP Канал ", "report.png", D, WinId::DevRepNetCh, 0, 8, KV612::Always},
    {0, "Монитор", "monitor.png", D, Branch, 0, 0, KV612::Always},
    {1, "Аудио вход 1", "channel.png", D, WinId::DevScope, 0, 0, KV612::Always},
    {1, "Аудио выход 1", "channel.png", D, WinId::DevScope, 2, 0, KV612::Always},
    {1, "Аудио вход 2", "channel.png", D, WinId::DevScope, 1, 0, KV612::Always},
    {1, "Аудио выход 2", "channel.png", D, WinId::DevScope, 3, 0, KV612::Always},
    {1, "Трассировка", "trace.png", D, WinId::DevTrace, 0, 0, KV612::Level5or10},
    {0, "Информация", "info.png", D, WinId::DevInfo, 0, 0, KV612::Always},
};

// The children of "Задачи".
const KV612::TreeRow taskRows[] = {
    {0, "Прочитать", "db_read.png", S, WinId::TskReadType, 0, 0, KV612::Connected},
    {0, "Записать", "db_save.png", D, WinId::DevWriteType, 0, 0, KV612::ConnectedLoaded},
    {0, "Загрузить DSP ПО", "db_serv.png", S, WinId::TskDspType, 0, 0, KV612::Software},
    {0, "Загрузить MCU ПО", "db_serv.png", S, WinId::TskMcuType, 0, 0, KV612::ConnectedSoftware},
    {0, "Загрузить ID", "db_serv.png", D, WinId::DevBoardType, 0, 0, KV612::ConnectedLoadedBoard},
};

// The terminal tree (paths without the dock's title).
const KV612::TreeRow termRows[] = {
    {0, "Сеть", "net.png", T, Branch, 0, 0, KV612::Always},
    {1, "IP канал ", "net_channel.png", T, WinId::TermNetCfg, 0, 8, KV612::Always},
    {0, "Аудио вход", "mic.png", T, WinId::TermAudInp, 0, 0, KV612::Always},
    {0, "Аудио выход", "sound.png", T, Branch, 0, 0, KV612::Always},
    {1, "Декодер ", "decoder_ch.png", T, WinId::TermAudOut, 0, 8, KV612::Always},
    {0, "Статистика", "report.png", T, Branch, 0, 0, KV612::Always},
    {1, "IP Канал ", "decoder_ch.png", T, WinId::TermReport, 0, 8, KV612::Always},
    {0, "Монитор", "monitor.png", T, Branch, 0, 0, KV612::Always},
    {1, "Сигнал вход", "channel.png", T, WinId::TermScopeInp, 0, 0, KV612::Always},
    {1, "Сигнал выход ", "channel.png", T, WinId::TermScopeOut, 0, 8, KV612::Always},
    {1, "Трассировка IP каналов", "trace.png", T, WinId::TermTraceNet, 0, 0, KV612::Level5or10},
    {1, "Трассировка радио", "trace.png", T, WinId::TermTraceRad, 0, 0, KV612::Level5or10},
};

} // namespace

// The answer holds for the moment of the call. Rows are not hidden or shown later, so a change of
// level, connection or record has to rebuild the rows that depend on it.
bool KV612::treeShows(TreeRule rule) const
{
    const bool loaded = devCfg.kind == CfgKindDev;
    // Levels 2, 9 and 10 may load programs. Level 10 satisfies every rule that depends on the
    // level alone.
    const bool software = srvLevelIn(level, {2, 9, 10});
    switch (rule) {
    case Always: return true;
    case Level10: return level == 10;
    case Level5or10: return srvLevelIn(level, {5, 10});
    case Connected: return devConnected;
    case ConnectedLoaded: return devConnected && loaded;
    case Software: return software;
    case ConnectedSoftware: return devConnected && software;
    case ConnectedLoadedBoard: return devConnected && loaded && srvLevelIn(level, {3, 10});
    }
    return false;
}

// Adds the rows [begin, end) below `parent` (or at the top of `tree`); a branch's rows are
// the ones after it with a greater depth. `base` is the index a repeated branch hands down.
void KV612::addTreeRows(QTreeWidget* tree, QTreeWidgetItem* parent, QStringList& path, const TreeRow* rows,
                        int begin, int end, int base)
{
    // Each pass handles one row together with its whole subtree, then jumps to the next row of the
    // same or a smaller depth.
    for (int i = begin; i < end;) {
        const TreeRow& r = rows[i];
        // For "Сеть" at row 0 of the controller table the search passes the five deeper rows and
        // stops at row 6, "Радио ". Rows 1 to 5 are its children.
        int next = i + 1;
        while (next < end && rows[next].depth > r.depth)
            ++next;
        // A branch whose rule fails takes its whole subtree with it, whatever the rules of the
        // rows inside.
        if (treeShows(r.rule)) {
            // A count of 0 means one item without a number. A count of 8 makes eight items whose
            // texts end in 1 to 8, which is why such texts in the tables end in a space.
            const int copies = r.count > 0 ? r.count : 1;
            const QByteArray icon = QByteArrayLiteral(":/images/") + r.icon;
            for (int n = 1; n <= copies; ++n) {
                QString text = QString::fromUtf8(r.text);
                if (r.count > 0)
                    text += QString::number(n);
                if (r.type == Branch) {
                    QTreeWidgetItem* item = parent ? newChildItem(parent, text, icon.constData())
                                                   : newTopItem(tree, text, icon.constData());
                    path << sep + text;
                    // A repeated branch hands its zero-based copy number to its rows; any other
                    // branch passes on the base it was given. Below "Радио 2" the base is 1, so
                    // "Параметры" there opens with index 1.
                    addTreeRows(tree, item, path, rows, i + 1, next, r.count > 0 ? n - 1 : base);
                    // Takes off what was pushed for this branch, so the next copy or sibling
                    // starts from the same path.
                    path.removeLast();
                } else {
                    // Three parts add up: the branch's copy, the row's fixed index and the item's
                    // own copy. "IP Канал 3" gives 0 + 0 + 2 = 2, and "Аудио выход 1" gives its
                    // fixed 2. The visible numbers start at 1, the indexes at 0.
                    const int index = base + r.index + (r.count > 0 ? n - 1 : 0);
                    if (parent)
                        addChildItem(parent, path, text, icon.constData(), r.side, r.type, index);
                    else
                        addTopItem(tree, path, text, icon.constData(), r.side, r.type, index);
                }
            }
        }
        i = next;
    }
}

void KV612::registerTitle(const QStringList& path, const QString& text, int side, int type, int index)
{
    // The path parts already carry their separators and are joined with nothing between them: "
    // V-612", " - Радио 1" and the text give " V-612 - Радио 1 - Параметры". An equal title would
    // replace the earlier entry, so texts must differ within one branch.
    winIds.insert(path.join(QString()) + sep + text, WinId::make(side, type, index));
}

QTreeWidgetItem* KV612::addTopItem(QTreeWidget* tree, const QStringList& path, const QString& text,
                                   const char* icon, int side, int type, int index)
{
    // Making the item and registering it are separate steps because branches need only the first.
    QTreeWidgetItem* item = newTopItem(tree, text, icon);
    registerTitle(path, text, side, type, index);
    return item;
}

QTreeWidgetItem* KV612::addChildItem(QTreeWidgetItem* parent, const QStringList& path, const QString& text,
                                     const char* icon, int side, int type, int index)
{
    QTreeWidgetItem* item = newChildItem(parent, text, icon);
    registerTitle(path, text, side, type, index);
    return item;
}

QTreeWidgetItem* KV612::newTopItem(QTreeWidget* tree, const QString& text, const char* icon)
{
    // The constructor appends the item to the tree, which then owns it.
    auto* item = new QTreeWidgetItem(tree);
    item->setText(0, text);
    item->setIcon(0, treeIcon(icon));
    return item;
}

QTreeWidgetItem* KV612::newChildItem(QTreeWidgetItem* parent, const QString& text, const char* icon)
{
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, text);
    item->setIcon(0, treeIcon(icon));
    return item;
}

// Any tree other than the controller's is taken to be the terminal tree.
QDockWidget* KV612::dockOf(const QTreeWidget* tree) const
{
    return tree == devTree ? devDock : radDock;
}

void KV612::treeDev(bool show)
{
    if (devCfg.kind != CfgKindDev)
        return;
    // Must come before the title changes below. clrTree() builds the keys from the dock's current
    // title, and under a new title it would find neither the entries nor their windows.
    clrTree(devTree);
    actSave->setEnabled(true);
    actSaveAs->setEnabled(true);
    devDock->setWindowTitle(devTitleLoaded);
    QStringList path{devTitleLoaded};

    // The task branch is made empty and filled by treeTasks(), which looks it up in the tree and
    // reads the dock's title. Both must be in place before the call.
    newTopItem(devTree, tasksText, ":/images/db_task.png");
    treeTasks();

    addTreeRows(devTree, nullptr, path, devRows, 0, int(std::size(devRows)), 0);

    emit mes(QStringLiteral("Загружена конфигурация контроллера") + QStringLiteral(" ") + QStringLiteral("V-612"));
    // The caller decides whether the dock appears. When the level changes, setLevel() finally
    // passes the dock's present state, so a hidden dock ends up hidden.
    devDock->setVisible(show);
    loadRadMode(0);
    loadRadMode(1);
}

// Leaves the task rows in the tree without a record, since reading a configuration needs only a
// connection. The old windows are closed and the old title is used up before the new one is set,
// as in treeDev().
void KV612::treeDevEmpty(bool show)
{
    clrTree(devTree);
    devDock->setWindowTitle(devTitleEmpty);
    newTopItem(devTree, tasksText, ":/images/db_task.png");
    treeTasks();
    devDock->setVisible(show);
}

void KV612::treeTasks()
{
    // The separator is an element of its own here, unlike in the other paths, but the joined
    // string is the same: title, " - ", "Задачи".
    QStringList path{devDock->windowTitle(), sep};
    QTreeWidgetItem* tasks = nullptr;
    for (int i = 0; i < devTree->topLevelItemCount() && !tasks; ++i)
        if (devTree->topLevelItem(i)->text(0) == tasksText)
            tasks = devTree->topLevelItem(i);
    // Without the branch nothing is touched, not even the three actions.
    if (!tasks)
        return;
    path << tasks->text(0);

    // Old children go without closing their windows: a task window under a title that is
    // no longer registered stays open until its title is registered again.
    while (tasks->childCount() > 0) {
        // Deleting a child takes it out of its parent, so the next one is again at 0. Its title is
        // removed first, while its text can still be read.
        QTreeWidgetItem* child = tasks->child(0);
        winIds.remove(path.join(QString()) + sep + child->text(0));
        delete child;
    }

    // Depth 0 in this table is the level right below "Задачи", because the branch is given as
    // parent.
    addTreeRows(devTree, tasks, path, taskRows, 0, int(std::size(taskRows)), 0);
    // The menu and tool bar actions follow the same rules as the rows for reading, writing and
    // loading the DSP program, so tree and actions agree. Loading depends on the level alone, not
    // on the connection.
    const bool read = treeShows(Connected);
    const bool write = treeShows(ConnectedLoaded);
    const bool load = treeShows(Software);
    actRead->setEnabled(read);
    actWrite->setEnabled(write);
    actLoad->setEnabled(load);
}

void KV612::treeTerm(bool show)
{
    if (termCfg.kind != CfgKindTerm)
        return;
    clrTree(termTree);
    actSave->setEnabled(true);
    actSaveAs->setEnabled(true);
    // This dock keeps its title whether or not a record is loaded, so the old and the new keys
    // begin alike.
    QStringList path{radDock->windowTitle()};

    addTreeRows(termTree, nullptr, path, termRows, 0, int(std::size(termRows)), 0);

    emit mes(QStringLiteral("Загружена конфигурация терминала управления радиостанциями"));

    // Every channel's output and the microphone open in their own threads, from one list
    // of both directions.
    for (quint8 c = 0; c < 8; ++c) {
        // The settings are sent on each build of the tree, so a mere change of level with a
        // terminal record loaded sends them again.
        emit setAudOutCfg(c, termCfg.audOut[c]);
        emit setNetCfg(c, termCfg.net[c]);
        // Bit 0 of the flags says whether the channel is on: flags of 5 enable it, flags of 4 do
        // not. The terminal panel receives this through the connection made in createDocks().
        emit setTermCh(c, (termCfg.net[c].flags & 1) != 0);
    }
    emit setAudInpCfg(termCfg.audInp);
    radDock->setVisible(show);
}

void KV612::clrItem(QTreeWidgetItem* item, QStringList& path)
{
    // The path must match what was registered, so the item's text and the dock's title may not
    // have changed since.
    path << sep + item->text(0);
    const QString title = path.join(QString());
    // Branches have no entry and are passed over here, but their children are still visited below.
    if (winIds.contains(title)) {
        closeWin(title);
        winIds.remove(title);
    }
    for (int i = 0; i < item->childCount(); ++i)
        clrItem(item->child(i), path);
    path.removeLast();
}

void KV612::clrTree(CDevTree* tree)
{
    QStringList path{dockOf(tree)->windowTitle()};
    // clrItem() needs the whole subtree to work out the titles, so the item is deleted only
    // afterwards. The deletion takes its children along and removes it from the tree, which ends
    // the loop.
    while (tree->topLevelItemCount() > 0) {
        QTreeWidgetItem* item = tree->topLevelItem(0);
        clrItem(item, path);
        delete item;
    }
}

void KV612::openItem(QTreeWidgetItem* item, int column)
{
    // Only the first column carries text and opens windows.
    if (column != 0 || !item)
        return;
    QStringList parts;
    // Walks from the item up to the top level, putting each text in front, and so arrives at the
    // string that registerTitle() stored.
    for (QTreeWidgetItem* i = item; i; i = i->parent())
        parts.prepend(sep + i->text(0));
    parts.prepend(dockOf(item->treeWidget())->windowTitle());
    const QString title = parts.join(QString());
    // Branches are not registered, so activating one opens nothing. For other items the stored
    // identifier decides which window opens.
    const auto it = winIds.constFind(title);
    if (it != winIds.constEnd())
        winOpen(it.value());
}
