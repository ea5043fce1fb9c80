#pragma once
// Big-endian words in byte buffers (network and USB byte order).
#include <QtGlobal>

namespace BigEndian {

inline quint16 get16(const quint8* p)
{
    return quint16(p[0] << 8 | p[1]);
}
inline quint32 get32(const quint8* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}
inline void put16(quint8* p, quint16 v)
{
    p[0] = quint8(v >> 8);
    p[1] = quint8(v);
}
inline void put32(quint8* p, quint32 v)
{
    p[0] = quint8(v >> 24);
    p[1] = quint8(v >> 16);
    p[2] = quint8(v >> 8);
    p[3] = quint8(v);
}

} // namespace BigEndian
