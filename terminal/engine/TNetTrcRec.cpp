/*
 * Builds a trace record in one allocation, then fills in every byte of the uninitialized buffer.
 */
#include "terminal/engine/TNetTrcRec.h"
#include <cstring>

QByteArray netTrcRec(const QTime& t, quint8 dir, const quint8* data, int n)
{
    QByteArray rec(TNetTrcHead + n, Qt::Uninitialized);
    auto* p = reinterpret_cast<quint8*>(rec.data());
    const int ms = t.msec();
    p[0] = quint8(t.hour());
    p[1] = quint8(t.minute());
    p[2] = quint8(t.second());
    // 999 ms is stored as 3, 231.
    p[3] = quint8(ms >> 8);
    p[4] = quint8(ms);
    p[5] = dir;
    // With n = 0 data may be null.
    if (n > 0)
        std::memcpy(p + TNetTrcHead, data, size_t(n));
    return rec;
}
