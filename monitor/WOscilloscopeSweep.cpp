/*
 * Turns raw record bytes into fractions and steps the sweep position.
 */
#include "monitor/WOscilloscopeSweep.h"
#include <QtEndian>
#include <cstring>

double ScopeSweep::value(const quint8* record, int format, int i)
{
    if (format == Int8)
        return qint8(record[i]) / 127.0;
    if (format == Int16)
        return qFromLittleEndian<qint16>(record + 2 * i) / 32767.0;
    qint32 s;
    // Copied bytewise, since the record need not be aligned for a qint32.
    std::memcpy(&s, record + 4 * i, sizeof s);
    return s / 2147483647.0;
}

int ScopeSweep::next(int length)
{
    if (pos >= length)
        pos = 0;
    return pos++;
}
