#pragma once
// The sound devices before any list of them has come. The lists thread publishes no
// device list while a ListsHeld lives (unless made with false) and answers what was asked
// meanwhile when it ends or is released. Lists published before stay published, so a row
// that needs none yet runs in a process of its own that holds them from its start:
// the test's main calls beforeLists::holdFromStart(), and the row, run in the test's
// own process, hands itself to a fresh one with beforeLists::runRow().
#include "terminal/engine/sound/TAudDevices.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>
#include <cstring>

struct ListsHeld {
    explicit ListsHeld(bool on = true) : held(on)
    {
        if (held)
            TAudDevices::holdLists(true);
    }
    ~ListsHeld() { release(); }
    ListsHeld(const ListsHeld&) = delete;
    ListsHeld& operator=(const ListsHeld&) = delete;
    void release()
    {
        if (held)
            TAudDevices::holdLists(false);
        held = false;
    }
    bool held;
};

namespace beforeLists {

constexpr const char* Var = "KV_TEST_LISTS_HELD_FROM_START";

// In a process started for one row: no list has been published, and none is until the
// row releases them.
inline bool here()
{
    return qEnvironmentVariableIsSet(Var);
}

// In main, once the application is made and before anything asks for a list.
inline void holdFromStart()
{
    if (here())
        TAudDevices::holdLists(true);
}

// How a row's process ended, for the report: whether it started and ended in time, its exit
// code or the signal that ended it, and whether its row passed there.
inline QString howEnded(const QProcess& p, bool started, bool ended, int timeoutMs, bool passed, qint64 ms)
{
    QString how;
    if (!started)
        how = QStringLiteral("did not start (%1)").arg(p.errorString());
    else if (!ended)
        how = QStringLiteral("did not end within %1 ms and was killed").arg(timeoutMs);
    else if (p.exitStatus() == QProcess::CrashExit)
        // The toolkit keeps the signal's number as the exit code of a process a signal ended.
        how = QStringLiteral("was ended by signal %1 (%2)")
                  .arg(p.exitCode())
                  .arg(QString::fromLocal8Bit(strsignal(p.exitCode())));
    else
        how = QStringLiteral("exited with code %1").arg(p.exitCode());
    return QStringLiteral("The row's own process %1 after %2 ms; its row %3 there. The end of what it printed:\n")
        .arg(how)
        .arg(ms)
        .arg(passed ? QStringLiteral("passed") : QStringLiteral("did not pass"));
}

// Runs the current row of the current test function in a process of its own; false,
// with how that process ended and the end of what it printed, when it failed there or did
// not end cleanly after it (a process that dies on its way out can lose what it writes).
inline bool runRow(QString* said, int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(Var), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString row = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char(':') +
                        QString::fromLatin1(QTest::currentDataTag());
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {row});
    const bool started = p.waitForStarted(10000);
    const bool ended = started && p.waitForFinished(timeoutMs);
    if (started && !ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    const QString passed =
        QStringLiteral("::%1(%2)")
            .arg(QString::fromLatin1(QTest::currentTestFunction()), QString::fromLatin1(QTest::currentDataTag()));
    bool ran = false;
    for (const QString& line : out.split(QLatin1Char('\n')))
        ran = ran || (line.startsWith(QStringLiteral("PASS   : ")) && line.trimmed().endsWith(passed));
    *said = howEnded(p, started, ended, timeoutMs, ran, t.elapsed()) + out.right(6000);
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && ran;
}

} // namespace beforeLists
