/*
 * Turns raw report values into the strings and whole percentages that the pages display. The
 * functions keep no state, and a state number beyond its name table gives a fallback text rather
 * than a read past the array.
 */
#include "monitor/RepText.h"
#include <cmath>

namespace RepText {

QString decSigned(quint32 v) { return QString::number(qint32(v)); }

// The product is a double, so a large tick count does not wrap; 48 ticks give "1.5000".
QString timerText(quint32 v) { return QString::number(v * 31.25 / 1000, 'f', 4); }

QString endpointText(quint32 a, quint16 port)
{
    return ::ipText(a) + QStringLiteral(" [") + QString::number(port) + QStringLiteral("]");
}

QString macText(quint16 w0, quint16 w1, quint16 w2)
{
    const quint16 w[3] = {w0, w1, w2};
    QString s;
    for (int i = 0; i < 3; ++i) {
        if (i)
            s += QLatin1Char(':');
        // Width 2 with zero fill keeps the leading digit of a small byte: the word 0x0A1F becomes
        // "0A:1F".
        s += QStringLiteral("%1:%2")
                 .arg(w[i] >> 8, 2, 16, QLatin1Char('0'))
                 .arg(w[i] & 0xFF, 2, 16, QLatin1Char('0'))
                 .toUpper();
    }
    return s;
}

QString tcpState(quint16 s)
{
    static const char* const names[] = {"Listen",   "SynSent",   "SynRecv", "Connected", "FinWait1",
                                        "FinWait2", "CloseWait", "LastAck", "Close"};
    return s < 9 ? QString::fromLatin1(names[s]) : QStringLiteral("Error");
}

QString lcpState(quint16 s)
{
    static const char* const names[] = {"Listen", "SynSent", "Connected"};
    return s < 3 ? QString::fromLatin1(names[s]) : QStringLiteral("Error");
}

QString gmState(quint16 s)
{
    switch (s) {
    case 0: return QStringLiteral("  [ ") + QStringLiteral("Отключено") + QStringLiteral(" ]");
    case 1: return QStringLiteral("  [ ") + QStringLiteral("Включение") + QStringLiteral(" 0 ]");
    case 2: return QStringLiteral("  [ ") + QStringLiteral("Включение") + QStringLiteral(" 1 ]");
    case 3: return QStringLiteral("  [ ") + QStringLiteral("Включение") + QStringLiteral(" 2 ]");
    case 4: return QStringLiteral("  [ ") + QStringLiteral("Готов к работе") + QStringLiteral(" ]");
    case 5: return QStringLiteral("  [ ") + QStringLiteral("Выключение") + QStringLiteral(" 0 ]");
    case 6: return QStringLiteral("  [ ") + QStringLiteral("Выключение") + QStringLiteral(" 1 ]");
    default: return QStringLiteral("-");
    }
}

// Both operands are promoted to int, so even 65535 * 100 fits; 300 used of 200 gives 150.
int barValue(quint16 used, quint16 size) { return size ? used * 100 / size : 0; }

// The uptime decides just whether a load is computed at all. With factor 29 and idle 2000000 the
// product is 58000000, which leaves 38000000 of 96000000, or 39.58, cut to 39.
int loadValue(quint32 uptime, quint32 idle, quint32 factor)
{
    if (!uptime)
        return 0;
    const quint32 busy = factor * idle; // wraps as a 32-bit product
    return int(std::trunc((96000000.0 - busy) / 96000000.0 * 100.0));
}

} // namespace RepText
