// Payload coders: G.711 against the reference coder, the framed linear format
// bit for bit, the decoder's frame walk and the encoder's packet rules.
#include "terminal/engine/AudRef.h"
#include "terminal/engine/G711.h"
#include "terminal/engine/TVocDec.h"
#include "terminal/engine/TVocEnc.h"
#include "terminal/engine/VocRate.h"
#include <QtTest>
#include <memory>

using namespace AudRef;

namespace {
// Makes a deep copy, so bytes taken from a coder stay as they were when the coder fills its buffer
// again.
QByteArray bytesOf(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n); }
// The pointer is good only while the array lives and is not resized or detached, so callers take
// it anew for each call.
const quint8* u8(const QByteArray& a) { return reinterpret_cast<const quint8*>(a.constData()); }

// One frame of 160 samples that rises through nearly the whole 16-bit range. With base 0 it runs
// from -32000 to 159 * 397 - 32000 = 31123, so bases up to a few hundred stay in range, and
// different bases give frames that differ in every sample.
QVector<qint16> ramp(int base)
{
    QVector<qint16> f(160);
    for (int i = 0; i < 160; ++i)
        f[i] = qint16(base + i * 397 - 32000);
    return f;
}
} // namespace

// QtTest runs each private slot as a test of its own. A slot whose name ends in _data fills the
// table first, and its namesake then runs once per row. The tests share no coder objects, so none
// depends on the order.
class TstVocCoder : public QObject
{
    Q_OBJECT
private slots:
    void rateTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("text");
        // Both tables are indexed by rate code. A frame lasts 20 ms, so 6.0 kbit/s gives 120 bits;
        // linear samples take 1 + 4 + 160 * 16 = 2565 bits with their header.
        const int bits[] = {0, 120, 120, 144, 160, 220, 236, 300, 352, 364, 2565, 1280, 1280};
        // Each count is the number of whole frames that fit in 4000 bits: code 4 gives 4000 / 160
        // = 25, while an eleventh frame of code 9 would need 4004.
        const int frames[] = {0, 33, 33, 27, 25, 18, 16, 13, 11, 10, 1, 3, 3};
        for (int c = 0; c < 13; ++c)
            QTest::addRow("code %d", c) << c << bits[c] << frames[c] << QString();
        // The first code past the table must yield zeros and an empty text.
        QTest::addRow("code 13") << 13 << 0 << 0 << QString();
        QTest::addRow("text 0") << 0 << 0 << 0 << QString::fromUtf8("Отключено");
        QTest::addRow("text 1") << 1 << 120 << 33 << QString::fromUtf8(" 6.0 кбит/с");
        QTest::addRow("text 12") << 12 << 1280 << 3 << QString::fromUtf8("Mu-Law 64 кбит/с");
    }
    void rateTable()
    {
        QFETCH(int, code);
        QFETCH(int, bits);
        QFETCH(int, frames);
        QFETCH(QString, text);
        QCOMPARE(int(vocRateBits(unsigned(code))), bits);
        QCOMPARE(vocRateFrames(unsigned(code)), frames);
        // An empty text in a row means that the text is not compared; for codes from 13 up the
        // check below demands an empty one.
        if (!text.isEmpty())
            QCOMPARE(vocRateText(unsigned(code)), text);
        if (code >= 13)
            QVERIFY(vocRateText(unsigned(code)).isEmpty());
    }

    // Every code of both laws, and every 16-bit input, against the reference.
    void g711AgainstReference()
    {
        for (int c = 0; c < 256; ++c) {
            QCOMPARE(G711::alawToLinear(quint8(c)), alawExpand(quint8(c)));
            QCOMPARE(G711::ulawToLinear(quint8(c)), ulawExpand(quint8(c)));
        }
        int badA = 0, badU = 0;
        // The counter is an int because a qint16 could never exceed 32767 and the loop would not
        // end. Mismatches are summed, so a failure shows how many inputs differ.
        for (int v = -32768; v <= 32767; ++v) {
            badA += G711::alaw(qint16(v)) != alawCompress(qint16(v));
            badU += G711::ulaw(qint16(v)) != ulawCompress(qint16(v));
        }
        QCOMPARE(badA, 0);
        QCOMPARE(badU, 0);
        // Anchors of the laws themselves, so that a shared misreading would still show.
        QCOMPARE(int(G711::alaw(0)), 0xD5);
        // A-law codes go out with alternate bits inverted (XOR 0x55), so 0 and -1 differ just in
        // the sign bit: 0x80 becomes 0xD5 and 0x00 becomes 0x55.
        QCOMPARE(int(G711::alaw(-1)), 0x55);
        QCOMPARE(int(G711::alaw(32767)), 0xAA);
        QCOMPARE(int(G711::alaw(-32768)), 0x2A);
        QCOMPARE(int(G711::ulaw(0)), 0xFF);
        QCOMPARE(int(G711::ulaw(-1)), 0x7F);
        QCOMPARE(int(G711::ulaw(32767)), 0x80);
        QCOMPARE(int(G711::ulaw(-32768)), 0x00);
        // A-law has no zero level: the smallest step decodes to its midpoint, 8 on the 16-bit
        // scale.
        QCOMPARE(int(G711::alawToLinear(0xD5)), 8);
        QCOMPARE(int(G711::alawToLinear(0xAA)), 32256);   // 4032 x 8
        QCOMPARE(int(G711::ulawToLinear(0x80)), 32124);   // 8031 x 4
        QCOMPARE(int(G711::ulawToLinear(0xFF)), 0);
        // A decoded value codes back to its own code (mu-law's two zeros aside).
        for (int c = 0; c < 256; ++c) {
            QCOMPARE(int(G711::alaw(G711::alawToLinear(quint8(c)))), c);
            // Code 0x7F is mu-law's negative zero. It decodes to 0, which codes to 0xFF, so it
            // cannot come back as itself.
            if (c != 0x7F)
                QCOMPARE(int(G711::ulaw(G711::ulawToLinear(quint8(c)))), c);
        }
    }

    void g711Decoding()
    {
        TVocDec dec;
        QByteArray p(5000, '\0');
        // The factor 31 is odd, so each run of 256 bytes holds every code once, and a sample taken
        // from the wrong place is likely to show.
        for (int i = 0; i < p.size(); ++i)
            p[i] = char(i * 31);
        QCOMPARE(dec.decAlaw(u8(p), 512), 512);
        QCOMPARE(dec.samples()[511], alawExpand(quint8(511 * 31)));
        // Input beyond the sample buffer is cut off, not refused: the first 4800 codes are decoded
        // and the last of them is checked below.
        QCOMPARE(dec.decUlaw(u8(p), 5000), TVocDec::MaxSamples);
        QCOMPARE(dec.samples()[4799], ulawExpand(quint8(4799 * 31)));
        QCOMPARE(dec.decUlaw(u8(p), 0), 0);
        QCOMPARE(dec.decAlaw(u8(p), -3), 0);
    }

    // The terminal's own framed packet, bit for bit against a plain bit string.
    void framedLayout()
    {
        TVocEnc enc;
        enc.setCfg(0, 10, 1);
        enc.setInput(true);
        const QVector<qint16> f1 = ramp(11), f2 = ramp(-5);
        // 2565 bits round up to 321 bytes, and the check word in front adds two, which makes 323.
        QCOMPARE(enc.encLinear(f1.constData()), 323);
        Bits b1;
        linearFrame(b1, true, f1.constData());
        QCOMPARE(int(b1.b.size()), 2565);
        const QByteArray want1 = framed(b1);
        QCOMPARE(want1.size(), 323);
        QCOMPARE(bytesOf(enc.data(), 323), want1);
        QVERIFY(enc.data()[2] & 0x80);                    // start flag
        // The header is one flag bit and four code bits from the top of the byte; the low three
        // bits already belong to the first sample.
        QCOMPARE((enc.data()[2] >> 3) & 0x0F, 10);        // rate code
        QCOMPARE(enc.data()[322] & 0x07, 0);              // fill bits
        // The check word is stored high byte first and covers the 321 bytes behind it, fill bits
        // included, but not itself.
        const quint16 check = quint16(enc.data()[0] << 8 | enc.data()[1]);
        QCOMPARE(check, TCrc16().Calc(reinterpret_cast<const char*>(enc.data() + 2), 321));

        // The next frame of the same burst carries start flag 0.
        QCOMPARE(enc.encLinear(f2.constData()), 323);
        Bits b2;
        linearFrame(b2, false, f2.constData());
        QCOMPARE(bytesOf(enc.data(), 323), framed(b2));

        // Round trip through the decoder.
        TVocDec dec;
        // The encoder's buffer still holds the second packet here, so the result is compared with
        // f2. Linear samples lose nothing on the way.
        QCOMPARE(dec.decLinear(enc.data(), 323), 160);
        QCOMPARE(QVector<qint16>(dec.samples(), dec.samples() + 160), f2);
    }

    // Any single flipped bit, in the check word or behind it, gives no samples.
    void framedFlippedBit()
    {
        TVocEnc enc;
        enc.setCfg(0, 10, 1);
        enc.setInput(true);
        const QVector<qint16> f = ramp(3);
        QCOMPARE(enc.encLinear(f.constData()), 323);
        QByteArray p = bytesOf(enc.data(), 323);
        TVocDec dec;
        int decoded = 0;
        for (int bit = 0; bit < 323 * 8; ++bit) {
            // Bits are counted from the top of each byte. The same XOR after the decoding puts the
            // bit back, so each pass has exactly one wrong bit.
            p[bit / 8] = char(p[bit / 8] ^ (0x80 >> (bit % 8)));
            decoded += dec.decLinear(u8(p), p.size());
            p[bit / 8] = char(p[bit / 8] ^ (0x80 >> (bit % 8)));
        }
        QCOMPARE(decoded, 0);
        // The restored packet must decode again, which shows that the refusals came from the
        // flipped bits and left the decoder usable.
        QCOMPARE(dec.decLinear(u8(p), p.size()), 160);
    }

    void framedDecoding_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("linearFrames"); // leading frames that carry the ramp

        const QVector<qint16> f = ramp(7);
        Bits two;
        linearFrame(two, true, f.constData());
        linearFrame(two, false, f.constData());
        QTest::newRow("two linear frames") << framed(two) << 320 << 2;

        Bits voc;
        for (int i = 0; i < 3; ++i)
            otherFrame(voc, 1, 120);
        QTest::newRow("three 6.0 kbit/s frames: silence") << framed(voc) << 480 << 0;

        Bits mixed;
        linearFrame(mixed, true, f.constData());
        otherFrame(mixed, 12, 1280);
        otherFrame(mixed, 9, 364);
        // The frames behind the linear one come out as silence, yet they count 160 samples each,
        // so the walk must step over them by the length of their code.
        QTest::newRow("linear, mu-law, 18.2 frames") << framed(mixed) << 480 << 1;

        Bits cut;
        linearFrame(cut, true, f.constData());
        Bits cutShort = cut;
        // The cut is made before framing, so the check word matches and the missing bits alone
        // cause the refusal.
        cutShort.b.resize(2560); // 320 bytes: five bits short
        QTest::newRow("frame longer than the bits left") << framed(cutShort) << 0 << 0;

        Bits tail = cut;
        otherFrame(tail, 7, 300);
        // 2565 + 300 - 1 = 2864 bits are exactly 358 bytes, so no fill bit can stand in for the
        // one removed. The complete frame before it is still delivered.
        tail.b.resize(tail.b.size() - 1);
        QTest::newRow("last frame cut short") << framed(tail) << 160 << 1;

        Bits code0;
        code0.put(1, 1);
        code0.put(0, 4);
        // These bits leave data behind the header, so the code itself has to end the walk. Its
        // length is 0, and a walk that carried on would not advance.
        code0.put(0xFFFF, 16);
        QTest::newRow("code 0 stops") << framed(code0) << 0 << 0;
        Bits code13;
        otherFrame(code13, 1, 120);
        code13.put(0, 1);
        code13.put(13, 4);
        code13.put(0, 16);
        QTest::newRow("code 13 stops after a frame") << framed(code13) << 160 << 0;

        Bits many;
        // 40 frames would be 6400 samples; the buffer's 4800 are reached after 30.
        for (int i = 0; i < 40; ++i)
            otherFrame(many, 2, 120);
        QTest::newRow("40 frames give at most 4800 samples") << framed(many) << 4800 << 0;

        Bits seven;
        // The bits 1010101 read as flag 1, code 5 and two bits more: a valid header whose frame of
        // 220 bits is not there.
        seven.put(0x55, 7);
        QTest::newRow("seven bits") << framed(seven) << 0 << 0;
        QTest::newRow("check word only") << framed(Bits()) << 0 << 0;
        // Shorter than the check word itself, so no data length can be worked out from it.
        QTest::newRow("one byte") << QByteArray(1, '\x12') << 0 << 0;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
        QByteArray badCheck = framed(two);
        badCheck[0] = char(badCheck[0] ^ 1);
        QTest::newRow("wrong check word") << badCheck << 0 << 0;
    }
    void framedDecoding()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, samples);
        QFETCH(int, linearFrames);
        TVocDec dec;
        QCOMPARE(dec.decLinear(u8(payload), payload.size()), samples);
        // The base must be the one used for the rows, or the linear frames will not match.
        const QVector<qint16> f = ramp(7);
        for (int k = 0; k < samples / 160; ++k) {
            const QVector<qint16> got(dec.samples() + 160 * k, dec.samples() + 160 * (k + 1));
            QCOMPARE(got, k < linearFrames ? f : QVector<qint16>(160, 0));
        }
    }

    // Packet lengths per coding and packet duration, for a run of frames.
    void packetRules_data()
    {
        QTest::addColumn<int>("coding");
        QTest::addColumn<int>("packet");
        QTest::addColumn<QVector<int>>("lengths"); // per frame fed
        using V = QVector<int>;
        QTest::newRow("mu-law 1") << 12 << 1 << V{160, 160, 160};
        QTest::newRow("mu-law 2") << 12 << 2 << V{0, 320, 0, 320};
        QTest::newRow("A-law 3") << 11 << 3 << V{0, 0, 480, 0, 0, 480};
        // Three frames make 480 bytes and a fourth would make 640, so a packet goes out at three
        // even when more are asked for.
        QTest::newRow("A-law 5: a fourth frame no longer fits") << 11 << 5 << V{0, 0, 480, 0, 0, 480};
        QTest::newRow("mu-law 60") << 12 << 60 << V{0, 0, 480};
        QTest::newRow("linear 1") << 10 << 1 << V{323, 323};
        // The framed coder sends every frame at once, whatever packet duration is set, except 0.
        QTest::newRow("linear 3") << 10 << 3 << V{323, 323, 323};
        QTest::newRow("packet 0 sends nothing") << 12 << 0 << V{0, 0, 0, 0};
        QTest::newRow("linear, packet 0") << 10 << 0 << V{0, 0};
        // Codings the windows do not offer select the framed coder, bounded to one frame.
        QTest::newRow("coding 0") << 0 << 60 << V{323, 323};
        QTest::newRow("coding 1") << 1 << 60 << V{323, 323};
        QTest::newRow("coding 9") << 9 << 60 << V{323, 323};
        QTest::newRow("coding 13") << 13 << 60 << V{323, 323};
        QTest::newRow("coding 65535") << 65535 << 65535 << V{323, 323};
    }
    void packetRules()
    {
        QFETCH(int, coding);
        QFETCH(int, packet);
        QFETCH(QVector<int>, lengths);
        // A heap object between guard-free neighbours: the sanitizer sees any write past it.
        std::unique_ptr<TVocEnc> enc(new TVocEnc);
        enc->setCfg(0, quint16(coding), quint16(packet));
        enc->setInput(true);
        QVector<QVector<qint16>> sent;
        for (int k = 0; k < lengths.size(); ++k) {
            const QVector<qint16> f = ramp(100 * k);
            sent << f;
            int len;
            if (coding == 11)
                len = enc->encAlaw(f.constData());
            else if (coding == 12)
                len = enc->encUlaw(f.constData());
            else
                len = enc->encLinear(f.constData());
            QCOMPARE(len, lengths[k]);
            if (len == 0)
                continue;
            const QByteArray got = bytesOf(enc->data(), len);
            QByteArray want;
            if (coding == 11 || coding == 12) {
                // The packet holds the newest len / 160 frames, oldest first. For A-law 3 at k =
                // 5, six frames have been fed and the packet is made of frames 3 to 5.
                for (int j = sent.size() - len / 160; j < sent.size(); ++j)
                    for (qint16 s : sent[j])
                        want.append(char(coding == 11 ? alawCompress(s) : ulawCompress(s)));
            } else {
                Bits b;
                linearFrame(b, k == 0, f.constData()); // always labelled as linear samples
                want = framed(b);
            }
            QCOMPARE(got, want);
        }
    }

    // Sending follows the input, the mode and the PTT; a packet survives a pause.
    void sendingGate()
    {
        TVocEnc enc;
        const QVector<qint16> a = ramp(1), b = ramp(2), c = ramp(3);
        enc.setCfg(1, 12, 3); // only while a PTT is pressed
        QCOMPARE(enc.encUlaw(a.constData()), 0); // no input yet
        enc.setInput(true);
        QCOMPARE(enc.encUlaw(a.constData()), 0); // no PTT
        enc.setPtt(true);
        QCOMPARE(enc.encUlaw(a.constData()), 0);
        QCOMPARE(enc.encUlaw(b.constData()), 0);
        enc.setPtt(false);
        // A frame fed while the PTT is up is dropped. Had it been stored, it would have been the
        // third and completed the packet.
        QCOMPARE(enc.encUlaw(a.constData()), 0);
        enc.setPtt(true);
        QCOMPARE(enc.encUlaw(c.constData()), 480); // a, b from before the pause, then c
        QByteArray want;
        for (const QVector<qint16>* f : {&a, &b, &c})
            for (qint16 s : *f)
                want.append(char(ulawCompress(s)));
        QCOMPARE(bytesOf(enc.data(), 480), want);

        // setCfg starts a new packet.
        QCOMPARE(enc.encUlaw(a.constData()), 0);
        // The frame just stored is thrown away, so the next packet holds b alone. The pressed PTT
        // and the input stay in force.
        enc.setCfg(1, 12, 1);
        QCOMPARE(enc.encUlaw(b.constData()), 160);
        QCOMPARE(bytesOf(enc.data(), 160), want.mid(160, 160));

        // Framed: start flag 1 on the first frame after each press.
        enc.setCfg(1, 10, 1);
        QVector<int> flags;
        // Setting the PTT to true again is not a new press, so the second and third frames carry
        // 0. The released step sends nothing, which leaves five flags from six steps.
        for (bool ptt : {true, true, true, false, true, true}) {
            enc.setPtt(ptt);
            if (enc.encLinear(a.constData()) == 323)
                flags << (enc.data()[2] >> 7);
        }
        QCOMPARE(flags, (QVector<int>{1, 0, 0, 1, 0}));

        // Always-send mode ignores the PTT but not the input.
        enc.setCfg(0, 10, 1);
        enc.setPtt(false);
        QCOMPARE(enc.encLinear(a.constData()), 323);
        enc.setInput(false);
        QCOMPARE(enc.encLinear(a.constData()), 0);
    }
};

// The coders need no window system, so the test runs with a core application alone.
QTEST_GUILESS_MAIN(TstVocCoder)
#include "tst_voccoder.moc"
