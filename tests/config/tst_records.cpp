/*
 * Checks the fixed layouts shared through TTermFifoSet, DevIdent, DevFile and TermFile. The record
 * tests fill memory with a marker byte first, so that a field the code fails to write shows up.
 * DevIdent is tried both detached, where it answers with defaults, and attached by set() to a
 * record, which it then reads and writes in place.
 */
#include "config/DevIdent.h"
#include "config/TTermFifoSet.h"
#include "config/TermFile.h"
#include <QtTest>
#include <vector>

class TstRecords : public QObject
{
    Q_OBJECT
private slots:
    void fifoSetIndexMap()
    {
        QCOMPARE(TTermFifoSet::MicMon, 0);
        QCOMPARE(TTermFifoSet::outMon(7), 8);
        QCOMPARE(TTermFifoSet::audRx(0), 9);
        QCOMPARE(TTermFifoSet::AudTx, 17);
        // The expected values fit 18 + 5 * first + second for tx and 58 + 5 * first + second for
        // rx: tx(7, 4) is 18 + 35 + 4 = 57, and rx(0, 0) follows at 58.
        QCOMPARE(TTermFifoSet::tx(3, 0), 33);
        QCOMPARE(TTermFifoSet::rx(3, 0), 73);
        QCOMPARE(TTermFifoSet::tx(3, 2), 35); // text messages = XCMP + 2
        QCOMPARE(TTermFifoSet::rx(3, 2), 75);
        QCOMPARE(TTermFifoSet::tx(7, 4), 57);
        QCOMPARE(TTermFifoSet::rx(7, 4), 97);
        QCOMPARE(TTermFifoSet::netRep(0), 98);
        QCOMPARE(TTermFifoSet::audRep(7), TTermFifoSet::Count - 1);
    }

    void fifoSetRingsStartOffWith16k()
    {
        TTermFifoSet set;
        std::vector<quint8> pkt(16377);
        for (int i = 0; i < TTermFifoSet::Count; ++i) {
            TFifo& f = set[i];
            QVERIFY(!f.Enabled());
            // Capacity counts 4-byte words, so 4096 is 16384 bytes.
            QCOMPARE(f.Capacity(), 4096);
            f.Run(true);
            // A refused packet must use up no room, or the largest one that fits would fail right
            // after it.
            QVERIFY(!f.Put(pkt.data(), 16377));
            QVERIFY(f.Put(pkt.data(), 16376));
        }
    }

    void devIdentDetachedDefaults()
    {
        DevIdent id;
        QCOMPARE(int(id.type()), 5);
        QCOMPARE(int(id.dspMajor()), 1);
        QCOMPARE(int(id.dspMinor()), 1);
        QCOMPARE(int(id.dspBuild()), 0);
        QCOMPARE(int(id.mcuMajor()), 1);
        QCOMPARE(int(id.mcuMinor()), 1);
        QCOMPARE(int(id.mcuBuild()), 0);
        QCOMPARE(int(id.dspDieId()), 0);
        QVERIFY(id.dspChipId() == nullptr);
        QVERIFY(id.mcuUid() == nullptr);
        id.setDefault(); // detached: nothing to write, no failure
    }

    void devIdentAttached()
    {
        DevIdentRec rec;
        memset(&rec, 0xAB, sizeof rec);
        DevIdent id;
        id.set(&rec);
        id.setDefault();
        const quint8* b = reinterpret_cast<const quint8*>(&rec);
        // The 12 bytes not listed are zero by aggregate initialisation, so the comparison also
        // demands that setDefault clears them.
        const quint8 want[28] = {0, 5, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 1};
        QVERIFY(memcmp(b, want, 28) == 0);
        // The accessor returns a pointer into the attached record, not to a copy, so the record
        // must outlive its use.
        QCOMPARE(id.dspChipId(), rec.dspChipId);

        // The version byte holds the minor number in its high four bits and the build in its low
        // four: 0x2F is minor 2, build 15.
        rec.dspVer = 0x2F;
        QCOMPARE(int(id.dspMinor()), 2);
        QCOMPARE(int(id.dspBuild()), 15);
        // 16-bit fields are stored low byte first: 0x22, 0x11 reads as die ID 0x1122, and the chip
        // ID words are 1, 2, 3, 4.
        const quint8 other[28] = {1, 5, 0x34, 2, 1, 0, 2, 0, 3, 0, 4, 0, 0x22, 0x11, 0x56, 7};
        memcpy(&rec, other, 28);
        QCOMPARE(int(id.dspMajor()), 2);
        QCOMPARE(int(id.dspDieId()), 0x1122);
        QCOMPARE(int(id.dspChipId()[2]), 3);
        QCOMPARE(int(id.mcuMajor()), 7);
        QCOMPARE(int(id.mcuMinor()), 5);
        QCOMPARE(int(id.mcuBuild()), 6);
    }

    void emptyRecords()
    {
        DevFile d;
        memset(&d, 0x5A, sizeof d);
        devFileClear(&d);
        QCOMPARE(d.kind, qint32(CfgKindNone));
        QCOMPARE(d.crc, quint16(0));
        QCOMPARE(int(d.board[211]), 0);
        // The serial is at board bytes 6 and 7, low byte first: 0x04D2 is 1234.
        d.board[6] = 0xD2;
        d.board[7] = 0x04;
        QCOMPARE(devFileBoardSerial(&d), quint16(1234));

        TermFile t;
        memset(&t, 0x5A, sizeof t);
        termFileClear(&t);
        QCOMPARE(t.kind, qint32(CfgKindNone));
        QCOMPARE(int(t.audInp.packet), 0);
    }

    // Only a board block as a flash erase leaves it, every byte 0xFF, counts
    // as erased; the bytes around the block do not count.
    void boardErased_data()
    {
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("at"); // one byte of the block set to `value`; -1 none
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("erased");
        QTest::newRow("all 0xFF") << 0xFF << -1 << 0 << true;
        QTest::newRow("first byte programmed") << 0xFF << 0 << 0xFE << false;
        QTest::newRow("last byte programmed") << 0xFF << 211 << 0x7F << false;
        QTest::newRow("all zero") << 0x00 << -1 << 0 << false;
    }
    void boardErased()
    {
        QFETCH(int, fill);
        QFETCH(int, at);
        QFETCH(int, value);
        QFETCH(bool, erased);
        DevFile d;
        // The surroundings get the opposite fill, so a check that strays outside the block, or
        // looks at too little of it, gives the wrong answer.
        memset(&d, fill == 0xFF ? 0 : 0xFF, sizeof d);
        memset(&d.board, fill, sizeof d.board);
        if (at >= 0)
            reinterpret_cast<quint8*>(&d.board)[at] = quint8(value);
        QCOMPARE(devFileBoardErased(&d), erased);
    }
};

QTEST_GUILESS_MAIN(TstRecords)
#include "tst_records.moc"
