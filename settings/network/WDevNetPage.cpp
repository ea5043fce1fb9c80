/*
 * Holds the service level and channel number for the derived pages and converts IPv4 addresses
 * between a 32-bit number, first part in the top byte, and dotted text.
 */
#include "settings/network/WDevNetPage.h"
#include <QStringList>

WDevNetPage::WDevNetPage(QWidget* parent, int lvl, quint8 ch)
    : WPageBase(parent)
    , level(lvl)
    , channel(ch)
{
}

QString WDevNetPage::addrText(quint32 a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

bool WDevNetPage::readAddr(const QString& text, quint32* addr)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 a = 0;
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        int v = 0;
        for (QChar c : p) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        if (v > 255)
            return false;
        a = a << 8 | quint32(v);
    }
    *addr = a;
    return true;
}
