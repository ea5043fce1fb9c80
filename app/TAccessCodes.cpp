/*
 * Turns the "access" settings group into per-level digests and finds which level a typed code
 * opens. Loading checks the salt and iteration count first, then takes each level's digest
 * separately. Lookup derives one digest from the typed code with that shared salt and count and
 * compares it with the stored ones.
 */
#include "app/TAccessCodes.h"
#include <QCoreApplication>
#include <QPasswordDigestor>
#include <QSettings>

namespace {
// Hex text to bytes; empty on anything but an even number of hex digits.
QByteArray fromHex(const QString& text)
{
    const QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty() || t.size() % 2)
        return {};
    // QByteArray::fromHex skips characters that are not hex digits, so without this check a
    // mistyped entry would decode to shorter bytes.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return {};
    return QByteArray::fromHex(t);
}
} // namespace

TAccessCodes TAccessCodes::fromInstallation()
{
    QSettings s(QSettings::NativeFormat, QSettings::SystemScope, QCoreApplication::organizationName(),
                QCoreApplication::applicationName());
    return fromSettings(s);
}

TAccessCodes TAccessCodes::fromSettings(QSettings& s)
{
    TAccessCodes t;
    s.beginGroup(QStringLiteral("access"));
    const QByteArray salt = fromHex(s.value(QStringLiteral("salt")).toString());
    bool ok = false;
    const qlonglong iter = s.value(QStringLiteral("iterations")).toString().trimmed().toLongLong(&ok);
    // If this fails, every level stays empty and levelOf returns 0 for any code.
    if (ok && salt.size() >= 8 && iter >= 1 && iter <= MaxIterations) {
        t.salt = salt;
        t.iterations = int(iter);
        for (int level = MinLevel; level <= MaxLevel; ++level) {
            const QByteArray d = fromHex(s.value(QStringLiteral("level%1").arg(level)).toString());
            // An entry of 62 hex digits gives 31 bytes and leaves only its own level empty.
            if (d.size() == DigestBytes)
                t.levels[level] = d;
        }
    }
    s.endGroup();
    return t;
}

QByteArray TAccessCodes::digest(const QString& code, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt,
                                              iterations, DigestBytes);
}

int TAccessCodes::count() const
{
    int n = 0;
    for (int level = MinLevel; level <= MaxLevel; ++level)
        n += levels[level].isEmpty() ? 0 : 1;
    return n;
}

int TAccessCodes::levelOf(const QString& code) const
{
    // Returns before the costly derivation when no entry could match.
    if (code.isEmpty() || count() == 0)
        return 0;
    const QByteArray d = digest(code, salt, iterations);
    // If two levels hold the same digest, the lower one is returned.
    for (int level = MinLevel; level <= MaxLevel; ++level)
        if (!levels[level].isEmpty() && levels[level] == d)
            return level;
    return 0;
}
