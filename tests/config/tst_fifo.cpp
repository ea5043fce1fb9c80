/*
 * Exercises TFifo, a ring of variable-length packets passed from Put to Get or Take. The expected
 * results fit storage in 4-byte words: a packet costs one word for its header plus its bytes
 * rounded up to whole words, and one word of the ring stays free. A new ring is off and refuses
 * packets until Run(true). The slots cover the room limit, wrapping, signals, switching off, small
 * output buffers, and finally a consumer within Put and one in another thread.
 */
#include "config/TFifo.h"
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <vector>

class TstFifo : public QObject
{
    Q_OBJECT
private slots:
    void roomBoundary_data()
    {
        QTest::addColumn<uint>("ringBytes");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        // 16384 bytes are 4096 words, 4095 of them usable: 16376 bytes need 4094 plus a header and
        // just fit, while one byte more needs another word.
        QTest::newRow("16384: 16376 fits") << 16384u << 16376 << true;
        QTest::newRow("16384: 16377 does not") << 16384u << 16377 << false;
        // Ten bytes behave as three words, two of them usable: 4 bytes need two, 5 bytes need
        // three.
        QTest::newRow("10: 4 fits") << 10u << 4 << true;
        QTest::newRow("10: 5 does not") << 10u << 5 << false;
        // A single word must stay free, so not even the header of an empty packet fits; two words
        // leave room for exactly that header.
        QTest::newRow("4: not even 0") << 4u << 0 << false;
        QTest::newRow("8: 0 fits") << 8u << 0 << true;
    }
    void roomBoundary()
    {
        QFETCH(uint, ringBytes);
        QFETCH(int, length);
        QFETCH(bool, fits);
        TFifo f(ringBytes);
        f.Run(true);
        // The extra element keeps data() pointing at real storage when length is 0.
        std::vector<quint8> buf(size_t(length) + 1, 0xA5);
        QCOMPARE(f.Put(buf.data(), quint16(length)), fits);
    }

    void fullSmallRingRefusesEvenEmptyPacket()
    {
        TFifo f(10);
        f.Run(true);
        const quint8 d[4] = {1, 2, 3, 4};
        QVERIFY(f.Put(d, 4));
        // The 4-byte packet took both usable words, so there is no room for even a bare header.
        QVERIFY(!f.Put(d, 0));
        quint8 out[4] = {};
        quint16 len = 0;
        QVERIFY(f.Get(out, &len, sizeof out));
        QCOMPARE(len, quint16(4));
        QVERIFY(memcmp(out, d, 4) == 0);
        // An empty packet is a real record: Get returns true with length 0, which differs from the
        // false of an empty ring.
        QVERIFY(f.Put(d, 0));
        QVERIFY(f.Get(out, &len, sizeof out));
        QCOMPARE(len, quint16(0));
    }

    void wrapAroundKeepsBytesAndOrder()
    {
        TFifo f(64); // 16 words
        f.Run(true);
        quint8 seq = 0;
        quint8 expect = 0;
        for (int round = 0; round < 200; ++round) {
            // Lengths run from 1 to 23 bytes, so a record takes 2 to 7 of the 16 words and the
            // wrap falls at varying places within records. Round 1, for example, sends 8 bytes in
            // 3 words.
            const int n = 1 + (round * 7) % 23;
            quint8 pkt[32];
            for (int i = 0; i < n; ++i)
                pkt[i] = seq++;
            QVERIFY(f.Put(pkt, quint16(n)));
            quint8 out[32];
            quint16 len = 0;
            QVERIFY(f.Get(out, &len, sizeof out));
            QCOMPARE(int(len), n);
            for (int i = 0; i < n; ++i)
                QCOMPARE(out[i], expect++);
        }
    }

    void signalsWhileOffAndWithoutRoom()
    {
        // Four words: an 8-byte packet takes the three usable ones, so a second finds no room.
        TFifo f(16);
        QSignalSpy data(&f, &TFifo::Data);
        QSignalSpy en(&f, &TFifo::EnableChange);
        const quint8 d[8] = {};
        QVERIFY(!f.Put(d, 8)); // off: nothing, no signal
        QCOMPARE(data.count(), 0);
        f.Run(true);
        QCOMPARE(en.count(), 1);
        QVERIFY(f.Put(d, 8));
        QCOMPARE(data.count(), 1);
        QVERIFY(!f.Put(d, 8)); // no room: still signalled
        QCOMPARE(data.count(), 2);
        f.Run(true); // unchanged value still signals
        QCOMPARE(en.count(), 2);
    }

    void clearSwitchesOffRunFalseKeeps()
    {
        TFifo f(64);
        f.Run(true);
        const quint8 a[3] = {1, 2, 3}, b[2] = {4, 5};
        QVERIFY(f.Put(a, 3));
        QVERIFY(f.Put(b, 2));
        f.Run(false);
        quint8 out[8];
        // 77 is a marker: a Get on a ring that is off must leave the length untouched.
        quint16 len = 77;
        QVERIFY(!f.Get(out, &len, sizeof out));
        QCOMPARE(len, quint16(77));
        // Switching off by Run(false) kept both packets, so the first is still there to read.
        f.Run(true);
        QVERIFY(f.Get(out, &len, sizeof out));
        QCOMPARE(len, quint16(3));
        f.Clear();
        QVERIFY(!f.Enabled());
        QVERIFY(!f.Put(a, 3));
        f.Run(true);
        QVERIFY(!f.Get(out, &len, sizeof out)); // b went with Clear
        QVERIFY(f.Put(a, 3));
        QVERIFY(f.Get(out, &len, sizeof out));
    }

    void state()
    {
        TFifo f(64);
        // Both start as true so that State is seen to write them; a ring that is off reports
        // neither full nor empty.
        bool full = true, empty = true;
        f.State(&full, &empty);
        QVERIFY(!full && !empty);
        f.Run(true);
        f.State(&full, &empty);
        QVERIFY(!full && empty);
        const quint8 d[56] = {};
        // 14 data words and a header use up the room, yet State must still report not full, so its
        // full flag cannot stand in for Put's result.
        QVERIFY(f.Put(d, 56)); // 15 of 16 words
        f.State(&full, &empty);
        QVERIFY(!full && !empty);
    }

    void getHonoursCapacity()
    {
        TFifo f(256);
        f.Run(true);
        quint8 big[10];
        for (int i = 0; i < 10; ++i)
            big[i] = quint8(0x10 + i);
        const quint8 next[2] = {0xEE, 0xFF};
        QVERIFY(f.Put(big, 10));
        QVERIFY(f.Put(next, 2));

        // Canaries around a 6-byte window: nothing is written past it.
        quint8 buf[16];
        memset(buf, 0xCC, sizeof buf);
        quint16 len = 0;
        // A record longer than the buffer is consumed and counted in Dropped, and its true length
        // is still reported. A false result thus does not by itself mean that the ring is empty.
        QVERIFY(!f.Get(buf + 4, &len, 6));
        QCOMPARE(len, quint16(10));
        QCOMPARE(f.Dropped(), quint32(1));
        for (quint8 c : buf)
            QCOMPARE(c, quint8(0xCC));

        // The next record is intact; a length not a multiple of four writes only its bytes.
        QVERIFY(f.Get(buf + 4, &len, 6));
        QCOMPARE(len, quint16(2));
        QCOMPARE(buf[4], quint8(0xEE));
        QCOMPARE(buf[5], quint8(0xFF));
        // The record occupies a whole word in the ring, but only its 2 bytes may reach the buffer.
        QCOMPARE(buf[6], quint8(0xCC));
        QCOMPARE(buf[7], quint8(0xCC));

        // Exactly the capacity fits.
        QVERIFY(f.Put(big, 6));
        QVERIFY(f.Get(buf + 4, &len, 6));
        QCOMPARE(buf[10], quint8(0xCC));
    }

    void takePassesOverRecordsThatDoNotFit()
    {
        TFifo f(256);
        quint8 buf[4] = {};
        quint16 len = 0;
        QVERIFY(!f.Take(buf, &len, sizeof buf)); // off
        f.Run(true);
        QVERIFY(!f.Take(buf, &len, sizeof buf)); // empty
        const quint8 big[9] = {}, small[3] = {7, 8, 9};
        QVERIFY(f.Put(big, 9));
        QVERIFY(f.Put(big, 5));
        QVERIFY(f.Put(small, 3));
        // One call discards the 9-byte and 5-byte records and goes on to deliver the third, where
        // Get would return false at the first.
        QVERIFY(f.Take(buf, &len, sizeof buf));
        QCOMPARE(len, quint16(3));
        QCOMPARE(buf[2], quint8(9));
        QCOMPARE(f.Dropped(), quint32(2));
        QVERIFY(f.Put(big, 9));
        // False here still consumes the record, so the drop count rises to 3.
        QVERIFY(!f.Take(buf, &len, sizeof buf)); // only a record that does not fit
        QCOMPARE(f.Dropped(), quint32(3));
    }

    void consumerInsideProducersPut()
    {
        // Same-thread consumer runs inside Put and may Get from the same ring.
        TFifo f(128);
        f.Run(true);
        int got = 0;
        // Sender and receiver share a thread, so the connection is direct and the lambda runs
        // before Put returns. The record must therefore be readable by the time Data is emitted.
        connect(&f, &TFifo::Data, this, [&] {
            quint8 b[16];
            quint16 l;
            while (f.Get(b, &l, sizeof b))
                ++got;
        });
        const quint8 d[5] = {};
        for (int i = 0; i < 100; ++i)
            QVERIFY(f.Put(d, 5));
        // Each packet takes 3 of the 31 usable words, so without draining inside Put the ring
        // would refuse the eleventh.
        QCOMPARE(got, 100);
    }

    void twoThreadsMillionPackets()
    {
        constexpr int N = 1000000;
        TFifo f(16384);
        f.Run(true);
        std::atomic<bool> bad{false};
        QThread* producer = QThread::create([&] {
            quint8 pkt[64];
            for (int i = 0; i < N; ++i) {
                // Lengths cycle through 0 to 60, within the 64-byte buffers; the consumer derives
                // the same length and bytes from its own i, so a lost, repeated or reordered
                // packet shows up.
                const int n = i % 61;
                for (int k = 0; k < n; ++k)
                    pkt[k] = quint8(i + k);
                while (!f.Put(pkt, quint16(n))) {
                    // Once the consumer has given up nobody makes room, and without this exit the
                    // producer would retry for ever and block wait().
                    if (bad)
                        return;
                    QThread::yieldCurrentThread();
                }
            }
        });
        producer->start();
        quint8 out[64];
        quint16 len;
        int i = 0;
        while (i < N) {
            if (!f.Get(out, &len, sizeof out)) {
                QThread::yieldCurrentThread();
                continue;
            }
            const int n = i % 61;
            if (len != n) {
                bad = true;
                break;
            }
            for (int k = 0; k < n; ++k)
                if (out[k] != quint8(i + k))
                    bad = true;
            if (bad)
                break;
            ++i;
        }
        // The producer uses locals by reference, and a running QThread must not be deleted. The
        // checks come after this because a failing QVERIFY returns from the function at once.
        producer->wait();
        delete producer;
        QVERIFY(!bad);
        QCOMPARE(i, N);
        QCOMPARE(f.Dropped(), quint32(0));
    }
};

QTEST_GUILESS_MAIN(TstFifo)
#include "tst_fifo.moc"
