#pragma once
// Shared pieces of the shell's tests: the program's names, the installation's access
// file (written with the real tool when Python is there), a main window started in an
// empty working directory, and tree readers.
#include "app/CDevTree.h"
#include "app/CLogEdit.h"
#include "app/KV612.h"
#include "app/TAccessCodes.h"
#include "sim/v612/V612Sim.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>
#include <memory>

namespace rig {

inline void setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("OOO NPF PELK"));
    QCoreApplication::setApplicationName(QStringLiteral("Terminal KV-612"));
}

// One code per level, as an installation would have them.
inline const QMap<int, QString>& codes()
{
    static const QMap<int, QString> c = {
        {1, "User_ModeOne"},  {2, "Soft_LoadTwo"},  {3, "Board_IdThree"}, {4, "Net_PagesFour"},
        {5, "Trace_FiveLv"},  {6, "Six_LevelCode"}, {7, "Radio_AllSeven"}, {8, "Panel_EightT"},
        {9, "Nine_Service"},  {10, "Master_TenLvl"},
    };
    return c;
}

inline QString accessFile()
{
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    const QString first = dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0, QStringLiteral("/etc/xdg"));
    return first + QStringLiteral("/OOO NPF PELK/Terminal KV-612.conf");
}

inline bool toolAvailable()
{
    return !qEnvironmentVariable("KV_PYTHON").isEmpty() && QFile::exists(qEnvironmentVariable("KV_ACCESS_TOOL"));
}

// Runs the access-code tool for one level; the code goes in on standard input.
inline bool runTool(const QString& file, int level, const QString& code, int iterations)
{
    QProcess p;
    p.start(qEnvironmentVariable("KV_PYTHON"),
            {qEnvironmentVariable("KV_ACCESS_TOOL"), QString::number(level), QStringLiteral("--file"), file,
             QStringLiteral("--iterations"), QString::number(iterations)});
    if (!p.waitForStarted(5000))
        return false;
    p.write(code.toUtf8() + "\n");
    p.closeWriteChannel();
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Writes the installation file with codes(); through the tool when it can run.
inline void writeAccessFile(int iterations = 1000)
{
    const QString file = accessFile();
    QFile::remove(file);
    QDir().mkpath(QFileInfo(file).path());
    if (toolAvailable()) {
        for (auto it = codes().constBegin(); it != codes().constEnd(); ++it)
            QVERIFY2(runTool(file, it.key(), it.value(), iterations), "the access-code tool failed");
        return;
    }
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[access]\nsalt=" + salt.toHex() + "\niterations=" + QByteArray::number(iterations) + "\n");
    for (auto it = codes().constBegin(); it != codes().constEnd(); ++it)
        f.write("level" + QByteArray::number(it.key()) + "=" +
                TAccessCodes::digest(it.value(), salt, iterations).toHex() + "\n");
}

// A main window started in a fresh empty working directory, shown unless asked not to.
struct Shell {
    QTemporaryDir dir;
    QString oldDir = QDir::currentPath();
    KV612* w = nullptr;

    explicit Shell(bool plugged = false, bool shown = true)
    {
        v612::V612Sim::get().reset();
        if (!plugged)
            v612::V612Sim::get().unplug();
        QDir::setCurrent(dir.path());
        w = new KV612;
        if (shown)
            w->show();
    }
    ~Shell()
    {
        delete w;
        QDir::setCurrent(oldDir);
    }
    KV612* operator->() const { return w; }
};

inline QStringList texts(const QList<QTreeWidgetItem*>& items)
{
    QStringList t;
    for (const QTreeWidgetItem* i : items)
        t << i->text(0);
    return t;
}

inline QStringList topTexts(const QTreeWidget* tree)
{
    QStringList t;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        t << tree->topLevelItem(i)->text(0);
    return t;
}

inline QTreeWidgetItem* topItem(const QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

inline QStringList childTexts(const QTreeWidgetItem* item)
{
    QStringList t;
    if (item)
        for (int i = 0; i < item->childCount(); ++i)
            t << item->child(i)->text(0);
    return t;
}

inline QStringList tasks(KV612* w)
{
    return childTexts(topItem(w->deviceTree(), QStringLiteral("Задачи")));
}

// A line of the sound layer's own: what its threads say of the devices and the server as
// they go (a device opened, gone or not answering, the server lost and back, a stall, what
// the sound thread got of real-time scheduling). They come from other threads at any moment,
// also in the middle of a test's own lines. They are told by how they begin, not by their
// whole texts, which change: the sound, the sound server, the microphone or a channel named
// first (the shell's own «Звуковые устройства …» is not one of them).
inline bool soundLine(const QString& text)
{
    static const QRegularExpression sound(
        QStringLiteral("^(Звук: |Звуковой сервер|Микрофон[ :]|Устройство ввода |Канал \\d+: )"));
    return sound.match(text).hasMatch();
}

// The log's lines, newest first, without their time stamps; the sound layer's lines left
// out (no test's order of lines counts them) unless asked for.
inline QStringList logLines(KV612* w, bool withSound = false)
{
    QStringList lines;
    const QStringList raw = w->logView()->toPlainText().split(QLatin1Char('\n'));
    for (const QString& l : raw) {
        if (l.isEmpty())
            continue;
        const QString text = l.mid(l.indexOf(QStringLiteral("-> ")) + 3);
        if (withSound || !soundLine(text))
            lines << text;
    }
    return lines;
}

} // namespace rig
