#pragma once
// Big-endian fields of the radio port's wire, as the simulated port and radio write
// and read them.
#include <QByteArray>

namespace simwire {

inline void be16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v));
}

inline void be32(QByteArray& b, quint32 v)
{
    be16(b, quint16(v >> 16));
    be16(b, quint16(v));
}

inline quint16 rd16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) << 8 | quint8(b[at + 1]));
}

inline quint32 rd32(const QByteArray& b, int at)
{
    return quint32(rd16(b, at)) << 16 | rd16(b, at + 2);
}

} // namespace simwire
