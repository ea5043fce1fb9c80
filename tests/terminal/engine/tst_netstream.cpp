// The RTP/RTCP arithmetic of one stream, without sockets: received RTCP, the
// fields of the sender report, the terminal's clocks and the trace head.
#include "sim/radioport/SimRadioPort.h"
#include "terminal/engine/TNetClock.h"
#include "terminal/engine/TNetStream.h"
#include "terminal/engine/TNetTrcRec.h"
#include "config/TTermNetCfg.h"
#include <QtTest>

namespace {

constexpr quint32 Ssrc = 0x0BADF00D;

// The remote port and rxSsrc set here must match what rtcp() passes to receive(): port 5000 and,
// in the accepted rows, Ssrc as the sender.
TNetStream stream()
{
    TNetStream s;
    s.svc = 0;
    s.remotePort = 5000;
    s.rxPt = 96;
    s.rxSsrc = Ssrc;
    return s;
}

// Consecutive values from one base give each field its own number, so a swapped or skipped field
// shows in the comparison. The base must stay below 256, since fraction keeps only its low 8 bits
// while rtcp() expects it whole.
SimReportBlock block(quint32 base)
{
    SimReportBlock b;
    b.ssrc = 0x77777777;
    b.fraction = quint8(base);
    b.lost = base + 1;
    b.extSeq = base + 2;
    b.jitter = base + 3;
    b.lsr = base + 4;
    b.dlsr = base + 5;
    return b;
}

QVector<quint32> words(const quint32* w) { return QVector<quint32>(w, w + 5); }

// Widening each byte before the shift keeps a leading byte of 0x80 or more out of the sign bit of
// an int.
quint32 be32(const quint8* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

} // namespace

class TstNetStream : public QObject
{
    Q_OBJECT
private slots:
    void rtcp_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("srStored");
        QTest::addColumn<quint32>("rbFrom"); // base of the block kept; 0: none

        const QByteArray sr0 = SimRadioPort::senderReport(Ssrc, 1, 2, 3, 4, 5, {});
        const QByteArray sr2 = SimRadioPort::senderReport(Ssrc, 1, 2, 3, 4, 5, {block(10), block(20)});
        const QByteArray rr1 = SimRadioPort::receiverReport(Ssrc, {block(30)});
        // The length field counts 32-bit words less one: 2 means 12 bytes, the 4 of this header
        // and 8 of filler.
        const QByteArray sdes = QByteArray::fromHex("81ca0002") + QByteArray(8, 'x');

        QTest::newRow("sender report, no blocks") << sr0 << true << 0u;
        QTest::newRow("sender report, two blocks: the last stays") << sr2 << true << 20u;
        QTest::newRow("compound: read to the end of the sender report")
            << SimRadioPort::senderReport(Ssrc, 1, 2, 3, 4, 5, {block(40)}) + sdes << true << 40u;
        QTest::newRow("receiver report") << rr1 << false << 30u;
        QByteArray more = rr1;
        more[0] = char(0x83); // three announced, room for one
        QTest::newRow("count above the blocks present") << more << false << 30u;
        QByteArray noRoom = sr0;
        noRoom[0] = char(0x81); // one announced, no room
        QTest::newRow("count without room") << noRoom << true << 0u;
        // The header still announces the full report, four bytes more than are passed, so not even
        // the complete first block is kept.
        QTest::newRow("length past the datagram") << sr2.left(sr2.size() - 4) << false << 0u;
        // Here the length agrees with the datagram: 3 means 16 bytes, and 16 are given. It is
        // refused because a sender report needs 28 bytes before its blocks.
        QTest::newRow("sender information cut short")
            << QByteArray::fromHex("80c80003") + sr0.mid(4, 12) << false << 0u;
        QTest::newRow("seven bytes") << sr0.left(7) << false << 0u;
        QTest::newRow("another SSRC") << SimRadioPort::senderReport(Ssrc + 1, 1, 2, 3, 4, 5, {block(50)}) << false << 0u;
        QByteArray v1 = sr2;
        // 0x82 becomes 0x42: the count of two stays and only the version bits change.
        v1[0] = char(0x42);
        QTest::newRow("version 1") << v1 << false << 0u;
    }

    void rtcp()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, srStored);
        QFETCH(quint32, rbFrom);
        TNetStream st[5] = {stream(), {}, {}, {}, {}};
        // The arrival time is not zero, so a stored report can be told from the untouched default.
        const TNetRtp::Delivery d = TNetRtp::receive(st, 5000, reinterpret_cast<const quint8*>(datagram.constData()),
                                                     datagram.size(), 0x00ABCDEF);
        QCOMPARE(d.stream, -1);
        QCOMPARE(st[0].srArrival, srStored ? 0x00ABCDEFu : 0u);
        QCOMPARE(words(st[0].lastSr), srStored ? (QVector<quint32>{1, 2, 3, 4, 5}) : QVector<quint32>(5, 0));
        // Six fields fit five words because the fraction shares the first with the cumulative
        // loss: base 20 gives 20 << 24 | 21, then 22, 23, 24 and 25.
        const QVector<quint32> rb = rbFrom ? QVector<quint32>{rbFrom << 24 | (rbFrom + 1), rbFrom + 2, rbFrom + 3,
                                                              rbFrom + 4, rbFrom + 5}
                                           : QVector<quint32>(5, 0);
        QCOMPARE(words(st[0].lastRb), rb);
        QCOMPARE(st[0].rxPkts, 0u); // reports are not packets
    }

    void reportFields_data()
    {
        QTest::addColumn<quint32>("extSeq");
        QTest::addColumn<quint32>("pkts");
        QTest::addColumn<quint32>("expPrior");
        QTest::addColumn<quint32>("rxPrior");
        QTest::addColumn<quint32>("lost");
        QTest::addColumn<quint32>("word32"); // fraction lost and cumulative lost

        QTest::newRow("nothing received") << 0u << 0u << 0u << 0u << 0u << 0u;
        // One of four expected packets is missing: 1 * 256 / 4 = 64.
        QTest::newRow("a quarter lost") << 4u << 3u << 0u << 0u << 1u << (64u << 24 | 1u);
        QTest::newRow("repeats outnumber the expected") << 10u << 12u << 0u << 0u << 0u << 0u;
        // The interval has 110 - 100 = 10 expected and 95 - 90 = 5 received, so the fraction is 5
        // * 256 / 10 = 128. The cumulative count comes from rxLost.
        QTest::newRow("since the last report only") << 110u << 95u << 100u << 90u << 5u << (128u << 24 | 5u);
        // 999 * 256 / 1000 is 255.7, cut to 255, the most the byte holds.
        QTest::newRow("almost all lost") << 1000u << 1u << 0u << 0u << 999u << (255u << 24 | 999u);
        QTest::newRow("cumulative lost keeps 23 bits") << 0x00ABCDEFu << 0x00ABCDEFu << 0u << 0u << 0x00ABCDEFu
                                                        << 0x002BCDEFu;
    }

    void reportFields()
    {
        QFETCH(quint32, extSeq);
        QFETCH(quint32, pkts);
        QFETCH(quint32, expPrior);
        QFETCH(quint32, rxPrior);
        QFETCH(quint32, lost);
        QFETCH(quint32, word32);
        TNetStream s = stream();
        s.rxExtSeq = extSeq;
        s.rxPkts = pkts;
        s.expPrior = expPrior;
        s.rxPrior = rxPrior;
        s.rxLost = lost;
        // The stream keeps jitter times 16; the remainder of 15 proves that the report rounds down
        // to 33.
        s.jitter = 16 * 33 + 15;
        quint8 out[TNetRtp::SrBytes];
        TNetRtp::senderReport(s, out, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), 0);
        // The report block starts at byte 28 with its SSRC, so the loss word is at 32.
        QCOMPARE(be32(out + 32), word32);
        QCOMPARE(be32(out + 36), extSeq);
        QCOMPARE(be32(out + 40), 33u);
        // Building a report also moves the priors up to the current totals, so the next one covers
        // only its own interval.
        QCOMPARE(s.expPrior, extSeq);
        QCOMPARE(s.rxPrior, pkts);
        QCOMPARE(be32(out + 44) | be32(out + 48), 0u); // no sender report received: LSR and DLSR 0
    }

    void clocks()
    {
        // 18:12:15 is second 65535, the last that fits the upper 16 bits; 999 * 65536 / 1000 gives
        // 65470 below.
        QCOMPARE(todStamp(18, 12, 15, 999), 0xFFFFFFFFu - 65535u + 65470u);
        QCOMPARE(todStamp(18, 12, 16, 0), 0u); // 65536 s after midnight
        QCOMPARE(todStamp(0, 0, 1, 258), 65536u + 16908u);
        QCOMPARE(todStamp(23, 59, 59, 999), quint32((86399ull * 65536 + 65470) % (1ull << 32)));

        quint32 sec, frac;
        TNetRtp::ntpTime(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250)), &sec, &frac);
        QCOMPARE(sec, 0xE9BC1443u);
        QCOMPARE(frac, 0x40000000u);
        TNetRtp::ntpTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0, 999)), &sec, &frac);
        QCOMPARE(sec, 86400u + 2629743u);
        QCOMPARE(frac, 4290672328u); // 999 ms x 2^32 / 1000, in 64 bits

        // The system clock gives local wall-clock fields (here three hours east of UTC).
        const QByteArray tz = qgetenv("TZ");
        // POSIX zone strings count west as positive, so -3 means three hours ahead of UTC.
        qputenv("TZ", "XYZ-3");
        const TNetClock sys;
        const qint64 utc = QDateTime::currentMSecsSinceEpoch();
        const QDateTime local = sys.now();
        // Reading the local fields as if they were UTC makes the zone offset appear as a plain
        // difference of 10800000 ms.
        const qint64 wall = QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch();
        // The zone is restored before the check, because a failing QVERIFY2 returns at once and
        // would leave it set for later tests. A null value means TZ was unset, not empty.
        if (tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", tz);
        QVERIFY2(qAbs(wall - utc - 3 * 3600 * 1000) < 1000, qPrintable(local.toString(Qt::ISODateWithMs)));

        const quint8 ab[2] = {'a', 'b'};
        // Hour, minute and second take a byte each, the milliseconds two with the high byte first
        // (999 is 03e7), then the direction and the data. No length is stored.
        QCOMPARE(netTrcRec(QTime(23, 59, 59, 999), TrcTx, ab, 2), QByteArray::fromHex("173b3b03e7016162"));
        QCOMPARE(netTrcRec(QTime(0, 0, 1, 258), TrcRx, ab, 0), QByteArray::fromHex("000001010200"));
    }
};

QTEST_GUILESS_MAIN(TstNetStream)
#include "tst_netstream.moc"
