#pragma once
// pactl run against the test's sound server (PULSE_SERVER of the environment): its
// output, or an empty string when it failed or took longer than ten seconds.
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString pactl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
