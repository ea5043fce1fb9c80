#pragma once
// What an image job or the configuration read reports, collected in the
// test's thread, and the flash instructions the controller received. The
// records and their flash images come from the common rig.
#include "LinkRig.h"
#include "common/DevImageRig.h"
#include <QRegularExpression>
#include <cstring>
#include <memory>

// The signals of one TMem job: "Stt <hex>", "Chk", "Stp", "Err" in order,
// the Cnt values apart, and where Chk fell among them.
struct JobWatch {
    // Its own receiver, so that what the link emitted after a failed check is not
    // delivered to a watch already gone.
    QObject own;
    QStringList phases;
    QList<quint32> counts;
    int countsAtChk = -1;

    JobWatch(TMem* m, QObject* ctx)
    {
        own.moveToThread(ctx->thread());
        ctx = &own;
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
    QObject own; // as in JobWatch
    QStringList phases; // "Stt <hex>", "Stp", "Err"
    QList<quint32> counts;
    std::unique_ptr<DevFile> record; // the snapshot handed out with readStp

    ReadWatch(TDevThread* link, QObject* ctx)
    {
        own.moveToThread(ctx->thread());
        ctx = &own;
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

using rig::boardOf;
using rig::imageOf;
using rig::knownRecord;
using rig::pattern;

inline const uchar* bytesOf(const QByteArray& b) { return reinterpret_cast<const uchar*>(b.constData()); }
