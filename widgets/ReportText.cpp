/*
 * Turns raw report numbers into display text. Each formatter depends on its arguments alone;
 * fix16Text() and msText() share fix16() to decode their value. swapWords() stands apart and
 * builds 32-bit numbers from a byte buffer.
 */
#include "widgets/ReportText.h"
#include <cstring>

QString decText(quint32 v)
{
    return QString::number(v);
}

QString hexText(quint32 v)
{
    return QStringLiteral("0x") + QString::number(v, 16);
}

QString ipText(quint32 v)
{
    return QString::number(v >> 24) + QLatin1Char('.') + QString::number((v >> 16) & 0xFF) + QLatin1Char('.') +
           QString::number((v >> 8) & 0xFF) + QLatin1Char('.') + QString::number(v & 0xFF);
}

QString secText(quint16 v)
{
    // The division is on integers, so 74 gives 1.00 and 100 gives 2.00.
    return QString::number(double(v / 50), 'f', 2);
}

QString fixText(quint16 v)
{
    return QString::number(double(v) / 4096.0, 'f', 4);
}

QString lvlText(quint8 level)
{
    switch (level) {
    case 0: return QStringLiteral("Низкий");
    case 1: return QStringLiteral("Высокий");
    default: return QStringLiteral("Отключен");
    }
}

namespace {
double fix16(quint32 v)
{
    // The high word holds whole units, the low word the fraction: 0x00018000 is 1 + 32768 / 65536
    // = 1.5, which msText() writes as 1500.00.
    return double(v & 0xFFFF) / 65536.0 + double(v >> 16);
}
} // namespace

QString fix16Text(quint32 v)
{
    return QString::number(fix16(v), 'f', 4);
}

QString msText(quint32 v)
{
    return QString::number(fix16(v) * 1000.0, 'f', 2);
}

QString ntpText(quint32 sec, quint32 frac)
{
    // Each unit is divided off and the remainder passed down: 34276730 s starts the text with
    // 1901:1:1:1:1:1.
    const quint32 year = sec / 31556926u + 1900u;
    quint32 r = sec % 31556926u;
    const quint32 month = r / 2629743u;
    r %= 2629743u;
    const quint32 day = r / 86400u;
    r %= 86400u;
    const quint32 hour = r / 3600u;
    r %= 3600u;
    const quint32 minute = r / 60u;
    const quint32 second = r % 60u;
    const quint64 f = quint64(double(frac) * 10000.0 / 4294967295.0);
    const QChar c(QLatin1Char(':'));
    return QString::number(year) + c + QString::number(month) + c + QString::number(day) + c +
           QString::number(hour) + c + QString::number(minute) + c + QString::number(second) + QLatin1Char(',') +
           QString::number(f);
}

QString fracPercentText(quint8 b)
{
    return QString::number(double(b) * 100.0 / 256.0, 'f', 2);
}

QString lossPercentText(quint32 lost, quint32 decoded)
{
    // Without the test, no decoded frames would mean a division by zero; 1 lost of 8 gives
    // 12.5000.
    const double p = decoded ? double(lost) / double(decoded) * 100.0 : 0.0;
    return QString::number(p, 'f', 4);
}

quint16 swapWords(const quint8* src, quint32* dst, quint16 bytes)
{
    // `dst` needs room for this many values; one to three trailing bytes are left out.
    const int n = bytes / 4;
    for (int i = 0; i < n; ++i) {
        quint16 hi, lo;
        // Copied bytewise because `src` may not be aligned for 16-bit reads. Words 0x0001 and
        // 0x0002 give 0x00010002.
        std::memcpy(&hi, src + 4 * i, 2);
        std::memcpy(&lo, src + 4 * i + 2, 2);
        dst[i] = quint32(hi) << 16 | lo;
    }
    return quint16(n);
}
