#include "monitor/RepText.h"
#include <cmath>

namespace RepText {

void swapWords(const uchar* src, quint32* dst, quint16 n)
{
    for (int i = 0; i < n / 4; ++i)
        dst[i] = dword(src, 4 * i);
}

QString dec(quint32 v) { return QString::number(v); }

QString decSigned(quint32 v) { return QString::number(qint32(v)); }

QString secText(quint16 v) { return QString::number(double(v / 50), 'f', 2); }

QString fixText(quint16 v) { return QString::number(v / 4096.0, 'f', 4); }

QString lvlText(quint8 v)
{
    switch (v) {
    case 0: return QStringLiteral("Низкий");
    case 1: return QStringLiteral("Высокий");
    default: return QStringLiteral("Отключен");
    }
}

QString fix16Text(quint32 v) { return QString::number((v >> 16) + (v & 0xFFFF) / 65536.0, 'f', 4); }

QString msText(quint32 v) { return QString::number(((v >> 16) + (v & 0xFFFF) / 65536.0) * 1000, 'f', 2); }

QString timerText(quint32 v) { return QString::number(v * 31.25 / 1000, 'f', 4); }

QString ipText(quint32 a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

QString endpointText(quint32 a, quint16 port)
{
    return ipText(a) + QStringLiteral(" [") + QString::number(port) + QStringLiteral("]");
}

QString macText(quint16 w0, quint16 w1, quint16 w2)
{
    const quint16 w[3] = {w0, w1, w2};
    QString s;
    for (int i = 0; i < 3; ++i) {
        if (i)
            s += QLatin1Char(':');
        s += QStringLiteral("%1:%2")
                 .arg(w[i] >> 8, 2, 16, QLatin1Char('0'))
                 .arg(w[i] & 0xFF, 2, 16, QLatin1Char('0'))
                 .toUpper();
    }
    return s;
}

QString ssrcText(quint32 v) { return QStringLiteral("0x") + QString::number(v, 16); }

QString ntpText(quint64 t)
{
    const quint32 sec = quint32(t >> 32);
    const quint32 frac = quint32(t);
    const quint32 y = sec / 31556926 + 1900;
    quint32 r = sec % 31556926;
    const quint32 mon = r / 2629743;
    r %= 2629743;
    const quint32 d = r / 86400;
    r %= 86400;
    const quint32 h = r / 3600;
    r %= 3600;
    const quint32 m = r / 60;
    const quint32 s = r % 60;
    const quint32 f = quint32(std::trunc(double(frac) * 10000.0 / 4294967295.0));
    return QStringLiteral("%1:%2:%3:%4:%5:%6,%7").arg(y).arg(mon).arg(d).arg(h).arg(m).arg(s).arg(f);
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

int barValue(quint16 used, quint16 size) { return size ? used * 100 / size : 0; }

int loadValue(quint32 uptime, quint32 idle, quint32 factor)
{
    if (!uptime)
        return 0;
    const quint32 busy = factor * idle; // wraps as a 32-bit product
    return int(std::trunc((96000000.0 - busy) / 96000000.0 * 100.0));
}

} // namespace RepText
