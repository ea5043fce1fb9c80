#pragma once
// The installation's access codes, one per level 1 to 10. The program holds no code:
// the installation file keeps each as a salted PBKDF2-HMAC-SHA256 digest, read through
// the settings store at system scope (on Linux "<first of $XDG_CONFIG_DIRS, else
// /etc/xdg>/OOO NPF PELK/Terminal KV-612.conf"), written by tools/kv612-access-code:
//
//   [access]
//   salt=<hex, at least 8 bytes>
//   iterations=<1 .. 10000000>
//   level1=<hex of the 32-byte digest>
//   ...
//   level10=<hex>
//
// A missing file, a damaged head or a missing entry leaves those codes refused.
#include <QByteArray>
#include <QString>

class QSettings;

class TAccessCodes
{
public:
    static constexpr int MinLevel = 1;
    static constexpr int MaxLevel = 10;
    static constexpr int DigestBytes = 32;
    static constexpr int MaxIterations = 10000000;

    // Reads the installation file (organisation and application names of the program).
    static TAccessCodes fromInstallation();
    // Reads the [access] group of the given settings.
    static TAccessCodes fromSettings(QSettings& s);

    // The level the code opens exactly as typed (case-sensitive, no trimming); 0 when none.
    int levelOf(const QString& code) const;
    // Number of usable entries.
    int count() const;

    // The digest the file keeps for a code (exposed for the tool's cross-check).
    static QByteArray digest(const QString& code, const QByteArray& salt, int iterations);

private:
    QByteArray salt;
    int iterations = 0;
    QByteArray levels[MaxLevel + 1]; // digest per level; empty = no entry
};
