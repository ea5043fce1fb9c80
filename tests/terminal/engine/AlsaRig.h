#pragma once
// The conditions of a test of ALSA's own devices, made by the test itself whatever the
// environment it is started in (a desktop's sound server, its runtime folder, its ALSA set-up):
// made in main, before anything reads them.
// - A home, a configuration folder and a runtime folder of the test's own; the sound server is
//   named by a socket in that runtime folder where none is, so no server answers (a desktop's
//   server is not found through the runtime folder, libpulse's configuration or PULSE_SERVER).
// - ALSA's configuration is the test's own file alone (ALSA_CONFIG_PATH), written before ALSA's
//   first use: the system's plugins and hooks (a desktop's "default" through its server, the
//   "pulse" and "pipewire" devices) are not read. It defines ALSA's null device, which the
//   test's devices may play into.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

class AlsaRig
{
public:
    AlsaRig()
    {
        if (!home.isValid())
            std::abort();
        QDir(home.path()).mkpath(QStringLiteral(".config"));
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral(".config")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("run")).toUtf8());
        qputenv("PULSE_SERVER", QByteArray("unix:") + path(QStringLiteral("run/pulse/native")).toUtf8());
        qunsetenv("PULSE_CLIENTCONFIG");
        qunsetenv("PULSE_RUNTIME_PATH");
        qunsetenv("PULSE_SINK");
        qunsetenv("PULSE_SOURCE");
        qunsetenv("PIPEWIRE_RUNTIME_DIR");
        qunsetenv("PIPEWIRE_REMOTE");
        qputenv("ALSA_CONFIG_PATH", path(QStringLiteral("alsa.conf")).toUtf8());
    }

    QString path(const QString& name) const { return home.filePath(name); }

    // ALSA's whole configuration: the null device and `devices` (ALSA's configuration text).
    bool configure(const QByteArray& devices) const
    {
        QFile rc(path(QStringLiteral("alsa.conf")));
        return rc.open(QIODevice::WriteOnly) && rc.write("pcm.null {\n type null\n}\n") > 0 &&
               rc.write(devices) == devices.size();
    }

    // An ALSA device definition: `body` its lines, shown on ALSA's list as `name`.
    static QByteArray device(const QString& name, const QString& body)
    {
        return QStringLiteral("pcm.!%1 {\n%2 hint { show on description \"%1\" }\n}\n").arg(name, body).toUtf8();
    }

private:
    QTemporaryDir home;
};
