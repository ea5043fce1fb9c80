// The installation's access-code file as the program reads it: the input is
// written as "<XDG_CONFIG_DIRS>/OOO NPF PELK/Terminal KV-612.conf" and read
// through TAccessCodes::fromInstallation, then the codes "1234", "0000" and
// an empty one are tried as the service dialog tries a typed code.
// Every input gets its own modification time, so that the settings store,
// which keeps a file it has read while size and time stay the same, reads
// each input afresh. A code is only tried when the file asks for at most
// 1000 rounds: more rounds are allowed but only slow the digest down.
#include "app/TAccessCodes.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const QString& filePath()
{
    static QString path = [] {
        static QTemporaryDir* dir = new QTemporaryDir; // lives until the process ends
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir->path()));
        static int argc = 1;
        static char name[] = "fuzz_access_codes";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        Q_UNUSED(app);
        QCoreApplication::setOrganizationName(QStringLiteral("OOO NPF PELK"));
        QCoreApplication::setApplicationName(QStringLiteral("Terminal KV-612"));
        QDir(dir->path()).mkpath(QStringLiteral("OOO NPF PELK"));
        return dir->path() + QStringLiteral("/OOO NPF PELK/Terminal KV-612.conf");
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qint64 runs = 0;
    const QString& path = filePath();
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
        check(f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++runs), QFileDevice::FileModificationTime));
    }

    const TAccessCodes codes = TAccessCodes::fromInstallation();
    const int n = codes.count();
    check(n >= 0 && n <= TAccessCodes::MaxLevel);
    check(codes.levelOf(QString()) == 0);

    QSettings s(QSettings::NativeFormat, QSettings::SystemScope, QCoreApplication::organizationName(),
                QCoreApplication::applicationName());
    bool ok = false;
    const qlonglong rounds = s.value(QStringLiteral("access/iterations")).toString().trimmed().toLongLong(&ok);
    if (n > 0 && ok && rounds <= 1000) {
        for (const QString& code : {QStringLiteral("1234"), QStringLiteral("0000")}) {
            const int level = codes.levelOf(code);
            check(level >= 0 && level <= TAccessCodes::MaxLevel);
            if (level == 0)
                continue;
            // The level found is one whose entry holds this code's digest.
            const QByteArray salt =
                QByteArray::fromHex(s.value(QStringLiteral("access/salt")).toString().trimmed().toLatin1());
            const QByteArray entry = QByteArray::fromHex(
                s.value(QStringLiteral("access/level%1").arg(level)).toString().trimmed().toLatin1());
            check(entry == TAccessCodes::digest(code, salt, int(rounds)));
        }
    } else {
        check(n > 0 || codes.levelOf(QStringLiteral("1234")) == 0);
    }
    return 0;
}
