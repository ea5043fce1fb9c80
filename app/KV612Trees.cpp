// The controller tree and the terminal tree. Building a tree registers each item's path
// (the dock's title, then " - " and the text of every level down to the item) under the
// item's window identifier; the path is also the title of the window the item opens.
#include "app/CDevTree.h"
#include "app/KV612.h"
#include "app/WinId.h"
#include <QAction>
#include <QDockWidget>

namespace {
const QString sep = QStringLiteral(" - ");
const QString devTitleEmpty = QStringLiteral(" Контроллер");
const QString devTitleLoaded = QStringLiteral(" ") + QStringLiteral("V-612");
const QString tasksText = QStringLiteral("Задачи");

bool levelIn(int level, std::initializer_list<int> levels)
{
    for (int l : levels)
        if (l == level)
            return true;
    return false;
}

QIcon treeIcon(const char* name)
{
    return QIcon(QString::fromLatin1(name));
}
} // namespace

void KV612::registerTitle(const QStringList& path, const QString& text, int side, int type, int index)
{
    winIds.insert(path.join(QString()) + sep + text, WinId::make(side, type, index));
}

QTreeWidgetItem* KV612::addTopItem(QTreeWidget* tree, const QStringList& path, const QString& text,
                                   const char* icon, int side, int type, int index)
{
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

QDockWidget* KV612::dockOf(const QTreeWidget* tree) const
{
    return tree == devTree ? devDock : radDock;
}

void KV612::treeDev(bool show)
{
    if (devCfg.kind != CfgKindDev)
        return;
    clrTree(devTree);
    actSave->setEnabled(true);
    actSaveAs->setEnabled(true);
    devDock->setWindowTitle(devTitleLoaded);
    QStringList path{devTitleLoaded};

    newTopItem(devTree, tasksText, ":/images/db_task.png");
    treeTasks();

    const QString net = QStringLiteral("Сеть");
    QTreeWidgetItem* branch = newTopItem(devTree, net, ":/images/net.png");
    path << sep + net;
    if (level == 10)
        addChildItem(branch, path, QStringLiteral("ARP"), ":/images/arp.png", 0, 6, 0);
    for (int n = 1; n <= 8; ++n)
        addChildItem(branch, path, QStringLiteral("IP Канал ") + QString::number(n), ":/images/net_channel.png",
                     0, 7, n - 1);
    addChildItem(branch, path, QStringLiteral("Коммутатор"), ":/images/mux.png", 0, 8, 0);
    addChildItem(branch, path, QStringLiteral("Драйвер"), ":/images/phy.png", 0, 10, 0);
    if (level == 10)
        addChildItem(branch, path, QStringLiteral("MAC"), ":/images/link.png", 0, 9, 0);
    path.removeLast();

    for (int n = 1; n <= 2; ++n) {
        const int p = n - 1;
        const QString radio = QStringLiteral("Радио") + QStringLiteral(" ") + QString::number(n);
        branch = newTopItem(devTree, radio, ":/images/radio.png");
        path << sep + radio;
        addChildItem(branch, path, QStringLiteral("Параметры"), ":/images/radio_port.png", 0, 12, p);
        addChildItem(branch, path, QStringLiteral("Аудио") + QStringLiteral(" Rx"), ":/images/transmit.png", 0, 13,
                     p);
        addChildItem(branch, path, QStringLiteral("Кодер аудио") + QStringLiteral(" Rx"), ":/images/encoder.png",
                     0, 19, p);
        addChildItem(branch, path, QStringLiteral("Аудио") + QStringLiteral(" Tx"), ":/images/mic.png", 0, 15, p);
        addChildItem(branch, path, QStringLiteral("Аудио") + QStringLiteral(" TxH"), ":/images/mic.png", 0, 16, p);
        addChildItem(branch, path, QStringLiteral("Кодер аудио") + QStringLiteral(" Tx"), ":/images/encoder.png",
                     0, 20, p);
        path.removeLast();
    }

    const QString other = QStringLiteral("Прочее");
    branch = newTopItem(devTree, other, ":/images/radio.png");
    path << sep + other;
    if (level == 10)
        addChildItem(branch, path, QStringLiteral("Кодек"), ":/images/codec.png", 0, 11, 0);
    const QString decoders = QStringLiteral("Декодеры аудио") + QStringLiteral(" Tx");
    QTreeWidgetItem* sub = newChildItem(branch, decoders, ":/images/decoder.png");
    path << sep + decoders;
    for (int n = 1; n <= 8; ++n)
        addChildItem(sub, path, QStringLiteral("Канал") + QStringLiteral(" ") + QString::number(n),
                     ":/images/decoder_ch.png", 0, 21, n - 1);
    path.removeLast();
    addChildItem(branch, path, QStringLiteral("Регистратор"), ":/images/recorder_ctrl.png", 0, 22, 0);
    path.removeLast();

    const QString stats = QStringLiteral("Статистика");
    branch = newTopItem(devTree, stats, ":/images/report.png");
    path << sep + stats;
    addChildItem(branch, path, QStringLiteral("Общая"), ":/images/report.png", 0, 23, 0);
    for (int n = 1; n <= 2; ++n)
        addChildItem(branch, path, QStringLiteral("Радио ") + QString::number(n), ":/images/report.png", 0, 24,
                     n - 1);
    addChildItem(branch, path, QStringLiteral("Сеть"), ":/images/report.png", 0, 25, 0);
    for (int n = 1; n <= 8; ++n)
        addChildItem(branch, path, QStringLiteral("IP Канал ") + QString::number(n), ":/images/report.png", 0, 26,
                     n - 1);
    path.removeLast();

    const QString monitor = QStringLiteral("Монитор");
    branch = newTopItem(devTree, monitor, ":/images/monitor.png");
    path << sep + monitor;
    addChildItem(branch, path, QStringLiteral("Аудио вход ") + QString::number(1), ":/images/channel.png", 0, 27, 0);
    addChildItem(branch, path, QStringLiteral("Аудио выход ") + QString::number(1), ":/images/channel.png", 0, 27,
                 2);
    addChildItem(branch, path, QStringLiteral("Аудио вход ") + QString::number(2), ":/images/channel.png", 0, 27, 1);
    addChildItem(branch, path, QStringLiteral("Аудио выход ") + QString::number(2), ":/images/channel.png", 0, 27,
                 3);
    if (levelIn(level, {5, 10}))
        addChildItem(branch, path, QStringLiteral("Трассировка"), ":/images/trace.png", 0, 30, 0);
    path.removeLast();

    addTopItem(devTree, path, QStringLiteral("Информация"), ":/images/info.png", 0, 33, 0);

    emit mes(QStringLiteral("Загружена конфигурация контроллера") + QStringLiteral(" ") + QStringLiteral("V-612"));
    devDock->setVisible(show);
    loadRadMode(0);
    loadRadMode(1);
}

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
    QStringList path{devDock->windowTitle(), sep};
    QTreeWidgetItem* tasks = nullptr;
    for (int i = 0; i < devTree->topLevelItemCount() && !tasks; ++i)
        if (devTree->topLevelItem(i)->text(0) == tasksText)
            tasks = devTree->topLevelItem(i);
    if (!tasks)
        return;
    path << tasks->text(0);

    // Old children go without closing their windows: a task window under a title that is
    // no longer registered stays open until its title is registered again.
    while (tasks->childCount() > 0) {
        QTreeWidgetItem* child = tasks->child(0);
        winIds.remove(path.join(QString()) + sep + child->text(0));
        delete child;
    }

    const bool loaded = devCfg.kind == CfgKindDev;
    const bool software = levelIn(level, {2, 9, 10});
    bool read = false, write = false, load = false;
    if (devConnected) {
        addChildItem(tasks, path, QStringLiteral("Прочитать"), ":/images/db_read.png", 2, 1, 0);
        read = true;
    }
    if (devConnected && loaded) {
        addChildItem(tasks, path, QStringLiteral("Записать"), ":/images/db_save.png", 0, 4, 0);
        write = true;
    }
    if (software) {
        addChildItem(tasks, path, QStringLiteral("Загрузить DSP ПО"), ":/images/db_serv.png", 2, 2, 0);
        load = true;
    }
    if (devConnected && software)
        addChildItem(tasks, path, QStringLiteral("Загрузить MCU ПО"), ":/images/db_serv.png", 2, 3, 0);
    if (devConnected && loaded && levelIn(level, {3, 10}))
        addChildItem(tasks, path, QStringLiteral("Загрузить ID"), ":/images/db_serv.png", 0, 5, 0);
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
    QStringList path{radDock->windowTitle()};

    const QString net = QStringLiteral("Сеть");
    QTreeWidgetItem* branch = newTopItem(termTree, net, ":/images/net.png");
    path << sep + net;
    for (int n = 1; n <= 8; ++n)
        addChildItem(branch, path, QStringLiteral("IP канал") + QStringLiteral(" ") + QString::number(n),
                     ":/images/net_channel.png", 1, 7, n - 1);
    path.removeLast();

    addTopItem(termTree, path, QStringLiteral("Аудио вход"), ":/images/mic.png", 1, 13, 0);

    const QString out = QStringLiteral("Аудио выход");
    branch = newTopItem(termTree, out, ":/images/sound.png");
    path << sep + out;
    for (int n = 1; n <= 8; ++n)
        addChildItem(branch, path, QStringLiteral("Декодер ") + QString::number(n), ":/images/decoder_ch.png", 1,
                     14, n - 1);
    path.removeLast();

    const QString stats = QStringLiteral("Статистика");
    branch = newTopItem(termTree, stats, ":/images/report.png");
    path << sep + stats;
    for (int n = 1; n <= 8; ++n)
        addChildItem(branch, path, QStringLiteral("IP Канал ") + QString::number(n), ":/images/decoder_ch.png", 1,
                     25, n - 1);
    path.removeLast();

    const QString monitor = QStringLiteral("Монитор");
    branch = newTopItem(termTree, monitor, ":/images/monitor.png");
    path << sep + monitor;
    addChildItem(branch, path, QStringLiteral("Сигнал вход"), ":/images/channel.png", 1, 28, 0);
    for (int n = 1; n <= 8; ++n)
        addChildItem(branch, path, QStringLiteral("Сигнал выход ") + QString::number(n), ":/images/channel.png", 1,
                     29, n - 1);
    if (levelIn(level, {5, 10})) {
        addChildItem(branch, path, QStringLiteral("Трассировка IP каналов"), ":/images/trace.png", 1, 31, 0);
        addChildItem(branch, path, QStringLiteral("Трассировка радио"), ":/images/trace.png", 1, 32, 0);
    }
    path.removeLast();

    emit mes(QStringLiteral("Загружена конфигурация терминала управления радиостанциями"));

    for (quint8 c = 0; c < 8; ++c) {
        emit setAudOutCfg(c, termCfg.audOut[c]);
        emit setNetCfg(c, termCfg.net[c]);
        emit setTermCh(c, (termCfg.net[c].flags & 1) != 0);
    }
    emit setAudInpCfg(termCfg.audInp);
    radDock->setVisible(show);
}

void KV612::clrItem(QTreeWidgetItem* item, QStringList& path)
{
    path << sep + item->text(0);
    const QString title = path.join(QString());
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
    while (tree->topLevelItemCount() > 0) {
        QTreeWidgetItem* item = tree->topLevelItem(0);
        clrItem(item, path);
        delete item;
    }
}

void KV612::openItem(QTreeWidgetItem* item, int column)
{
    if (column != 0 || !item)
        return;
    QStringList parts;
    for (QTreeWidgetItem* i = item; i; i = i->parent())
        parts.prepend(sep + i->text(0));
    parts.prepend(dockOf(item->treeWidget())->windowTitle());
    const QString title = parts.join(QString());
    const auto it = winIds.constFind(title);
    if (it != winIds.constEnd())
        winOpen(it.value());
}
