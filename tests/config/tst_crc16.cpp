/*
 * Checks TCrc16 against fixed values and against a separate bit-by-bit reference, then crc16Xmodem
 * and swapBytes16 against fixed results. The bitwise result goes through swappedComplement before
 * it is compared, because Calc returns the MODBUS value with its bytes swapped and its bits
 * inverted. Qt Test runs the private slots in order; a slot ending in _data supplies rows to the
 * slot of the same name, which runs once per row.
 */
#include "config/TCrc16.h"
#include <QtTest>

namespace {
// Straightforward bitwise CRC-16/MODBUS, written independently of the table code.
quint16 modbusBitwise(const QByteArray& d)
{
    quint16 c = 0xFFFF;
    for (char ch : d) {
        // The byte enters at the low end and the shifts go right, so 0xA001 is the polynomial in
        // reflected form.
        c ^= quint8(ch);
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
    }
    return c;
}
// For "123456789" the MODBUS value 0x4B37 swaps to 0x374B and inverts to 0xC8B4, the result calc()
// expects.
quint16 swappedComplement(quint16 m) { return quint16(~(((m & 0xFF) << 8) | (m >> 8))); }
} // namespace

class TstCrc16 : public QObject
{
    Q_OBJECT
private slots:
    void calc_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QByteArray() << 0x0000;
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << 0x40BF;
        QTest::newRow("check string") << QByteArray("123456789") << 0xC8B4;
        QTest::newRow("abc") << QByteArray("abc") << 0xB6A8;
    }
    void calc()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, expected);
        TCrc16 crc;
        QCOMPARE(int(crc.Calc(input.constData(), input.size())), expected);
    }

    void tableEntries()
    {
        TCrc16 crc;
        QCOMPARE(crc.entry(0x00), quint16(0x0000));
        QCOMPARE(crc.entry(0x01), quint16(0xC1C0));
        QCOMPARE(crc.entry(0x02), quint16(0x81C1));
        // Bit 7 reaches the low end only on the eighth shift, leaving the bare polynomial 0xA001;
        // the table holds it byte-swapped.
        QCOMPARE(crc.entry(0x80), quint16(0x01A0));
        QCOMPARE(crc.entry(0xFF), quint16(0x4040));
    }

    void oddAndEvenLengthsAgree()
    {
        TCrc16 crc;
        const QByteArray d("The quick brown fox jumps over the lazy dog");
        // Each prefix from 0 to 43 bytes is tried, so a length-dependent slip shows at the
        // shortest prefix that has it.
        for (int n = 0; n <= d.size(); ++n)
            QCOMPARE(crc.Calc(d.constData(), n), n ? swappedComplement(modbusBitwise(d.left(n))) : quint16(0));
    }

    void calcMatchesSwappedModbusOnImageSizedRun()
    {
        // The configuration image body is 2784 bytes.
        QByteArray body(2784, '\0');
        quint32 x = 0x12345678;
        for (int i = 0; i < body.size(); ++i) {
            // Unsigned arithmetic wraps, so the same pseudo-random bytes come out on each run.
            x = x * 1103515245u + 12345u;
            body[i] = char(x >> 16);
        }
        TCrc16 crc;
        // Pins the reference itself to a known value before it is used to judge Calc.
        QCOMPARE(modbusBitwise("123456789"), quint16(0x4B37));
        QCOMPARE(crc.Calc(body.constData(), body.size()), swappedComplement(modbusBitwise(body)));
    }

    void xmodem_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("check string") << QByteArray("123456789") << 0x31C3;
        // A single byte's CRC equals its table entry here, so these two rows probe the table
        // directly.
        QTest::newRow("byte 1 is table entry 1") << QByteArray(1, '\x01') << 0x1021;
        QTest::newRow("byte ff is table entry 255") << QByteArray(1, '\xFF') << 0x1EF0;
    }
    void xmodem()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, expected);
        QCOMPARE(int(crc16Xmodem(reinterpret_cast<const uchar*>(input.constData()), input.size())), expected);
    }

    void swapBytes()
    {
        uchar src[5] = {1, 2, 3, 4, 5};
        uchar dst[5] = {9, 9, 9, 9, 9};
        // Only whole pairs are written: with length 5 the last byte of dst keeps its 9.
        swapBytes16(src, dst, 5);
        const uchar want[5] = {2, 1, 4, 3, 9};
        QVERIFY(memcmp(dst, want, 5) == 0);

        uchar same[4] = {1, 2, 3, 4};
        // Source and destination may be the same buffer; lengths 0 and 1 hold no pair and change
        // nothing.
        swapBytes16(same, same, 0);
        swapBytes16(same, same, 1);
        QCOMPARE(same[0], uchar(1));
        swapBytes16(same, same, 4);
        swapBytes16(same, same, 4);
        const uchar orig[4] = {1, 2, 3, 4};
        QVERIFY(memcmp(same, orig, 4) == 0);
    }
};

QTEST_GUILESS_MAIN(TstCrc16)
#include "tst_crc16.moc"
