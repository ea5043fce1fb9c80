#pragma once
// Report records as the link puts them into the rings: every 16-bit word in
// host (little-endian) order, a 32-bit value as two words, high word first.
#include <QByteArray>
#include <QString>
#include <initializer_list>

class RepRecord
{
public:
    explicit RepRecord(int size) : b(size, 0) {}
    RepRecord& u8(int at, quint8 v)
    {
        b[at] = char(v);
        return *this;
    }
    RepRecord& u16(int at, quint16 v)
    {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
        return *this;
    }
    RepRecord& u32(int at, quint32 v) { return u16(at, quint16(v >> 16)).u16(at + 2, quint16(v)); }
    RepRecord& words(int at, std::initializer_list<quint16> ws)
    {
        for (quint16 w : ws) {
            u16(at, w);
            at += 2;
        }
        return *this;
    }
    const uchar* data() const { return reinterpret_cast<const uchar*>(b.constData()); }
    int size() const { return b.size(); }
    QByteArray bytes() const { return b; }

private:
    QByteArray b;
};

#ifndef KV_TEST_RU
#define KV_TEST_RU
inline QString ru(const char* utf8) { return QString::fromUtf8(utf8); }
#endif
