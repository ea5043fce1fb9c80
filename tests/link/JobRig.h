#pragma once
// What an image job or the configuration read reports, collected in the
// test's thread, and the flash instructions the controller received.
#include "LinkRig.h"
#include "config/TCrc16.h"
#include "sim/v612/SimFlash.h"
#include <QRegularExpression>
#include <cstring>
#include <memory>

// The signals of one TMem job: "Stt <hex>", "Chk", "Stp", "Err" in order,
// the Cnt values apart, and where Chk fell among them.
struct JobWatch {
    QStringList phases;
    QList<quint32> counts;
    int countsAtChk = -1;

    JobWatch(TMem* m, QObject* ctx)
    {
        QObject::connect(m, &TMem::Stt, ctx, [this](quint16 id) { phases << "Stt " + QString::number(id, 16); });
        QObject::connect(m, &TMem::Cnt, ctx, [this](quint32 n) { counts << n; });
        QObject::connect(m, &TMem::Chk, ctx, [this] {
            phases << "Chk";
            countsAtChk = counts.size();
        });
        QObject::connect(m, &TMem::Stp, ctx, [this] { phases << "Stp"; });
        QObject::connect(m, &TMem::Err, ctx, [this] { phases << "Err"; });
    }
    QList<quint32> programCounts() const { return countsAtChk < 0 ? counts : counts.mid(0, countsAtChk); }
    QList<quint32> verifyCounts() const { return countsAtChk < 0 ? QList<quint32>() : counts.mid(countsAtChk); }
};

// The configuration read's signals.
struct ReadWatch {
    QStringList phases; // "Stt <hex>", "Stp", "Err"
    QList<quint32> counts;
    std::unique_ptr<DevFile> record; // the snapshot handed out with readStp

    ReadWatch(TDevThread* link, QObject* ctx)
    {
        QObject::connect(link, &TDevThread::readStt, ctx, [this](quint16 id) { phases << "Stt " + QString::number(id, 16); });
        QObject::connect(link, &TDevThread::readCnt, ctx, [this](quint32 n) { counts << n; });
        QObject::connect(link, &TDevThread::readStp, ctx, [this](DevFile* f) {
            phases << "Stp";
            record.reset(f);
        });
        QObject::connect(link, &TDevThread::readErr, ctx, [this] { phases << "Err"; });
    }
};

// One SPI flash instruction as the controller received it.
struct SpiOp {
    quint8 op = 0;
    quint32 address = 0;
    int bytes = 0; // program: data bytes sent; read: bytes asked back
};

inline QList<SpiOp> spiOps(const QList<v612::SimPacket>& ps, quint8 only = 0)
{
    QList<SpiOp> out;
    for (const auto& p : ps) {
        if (p.id != 0 || p.op != 1 || p.data.isEmpty())
            continue;
        SpiOp s;
        s.op = quint8(p.data[0]);
        if (p.data.size() >= 4)
            s.address = quint32(quint8(p.data[1]) << 16 | quint8(p.data[2]) << 8 | quint8(p.data[3]));
        s.bytes = s.op == 0x02 ? p.data.size() - 4 : p.rds;
        if (!only || s.op == only)
            out << s;
    }
    return out;
}

inline QList<int> sizesOf(const QList<SpiOp>& ops)
{
    QList<int> n;
    for (const auto& s : ops)
        n << s.bytes;
    return n;
}

// n copies of v followed by the rest.
inline QList<int> runOf(int times, int v, const QList<int>& rest = {})
{
    QList<int> l;
    for (int i = 0; i < times; ++i)
        l << v;
    return l + rest;
}

inline QByteArray pattern(int n, int seed = 1)
{
    QByteArray b(n, 0);
    quint32 x = quint32(seed) * 2654435761u + 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345;
        b[i] = char(x >> 23);
    }
    return b;
}

// A configuration record with every block filled and the identity of the
// simulated controller (type 5, extended, DSP and MCU 1.1.0).
inline DevFile knownRecord(int seed = 7)
{
    DevFile f;
    std::memset(&f, 0, sizeof f);
    f.kind = CfgKindDev;
    const QVector<quint16> id = {0x0501, 0x0110, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
                                 0x0110, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA006};
    std::memcpy(&f.ident, id.constData(), sizeof f.ident); // host order
    const QByteArray body = pattern(DevImageSize + 212, seed);
    std::memcpy(reinterpret_cast<char*>(&f) + DevImageOffset, body.constData(), size_t(body.size()));
    return f;
}

// The flash image at 0x70000 of a record: the CRC, big-endian, then the
// body as big-endian words (swapping each pair turns the host-order words
// either way).
inline QByteArray imageOf(const DevFile& f)
{
    const QByteArray body = hostWords(QByteArray(reinterpret_cast<const char*>(&f) + DevImageOffset, DevImageSize));
    const quint16 sum = TCrc16().Calc(body.constData(), body.size());
    QByteArray img;
    img.append(char(sum >> 8));
    img.append(char(sum & 0xFF));
    return img + body;
}

inline QByteArray boardOf(const DevFile& f)
{
    return QByteArray(reinterpret_cast<const char*>(&f.board), sizeof f.board);
}

inline const uchar* bytesOf(const QByteArray& b) { return reinterpret_cast<const uchar*>(b.constData()); }
