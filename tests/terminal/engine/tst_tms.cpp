// The text-message codec against hand-built frames: the frames it sends, what
// it makes of the frames a radio sends, and the acknowledgements it answers with.
#include "config/TFifo.h"
#include "terminal/engine/TTms.h"
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr quint32 Radio = 0x0A000007; // 10.0.0.7

// Spaces in a literal only group the digits by field and are dropped before decoding.
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

// CRC-16/XMODEM the way the radio computes it: polynomial 0x1021, start 0, bit by bit.
quint16 xmodem(const QByteArray& d)
{
    quint16 crc = 0;
    for (char ch : d) {
        // Each byte enters at the high end of the register, so the top bit tested below is the
        // next message bit.
        crc ^= quint16(quint8(ch) << 8);
        // The shift binds tighter than the XOR, and the cast to 16 bits discards the bit that was
        // just tested.
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? quint16(crc << 1 ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// A frame as a radio builds it; `lengthField` < 0 names the PDU's own length.
QByteArray frame(quint32 addr, const QByteArray& pdu, int lengthField = -1)
{
    // A field below the PDU's size leaves stray bytes behind the PDU; one above it points past the
    // end of the frame.
    const int l = lengthField < 0 ? pdu.size() : lengthField;
    QByteArray body;
    // Address and length go high byte first: 0x0A000007 becomes 0A 00 00 07, and a length of 10
    // becomes 00 0A.
    body.append(char(addr >> 24)).append(char(addr >> 16)).append(char(addr >> 8)).append(char(addr));
    body.append('\0').append('\0');
    body.append(char(l >> 8)).append(char(l));
    body += pdu;
    // The check word covers everything behind it, including bytes beyond the named length, so
    // frames with a false length still pass the check and reach the length tests.
    const quint16 crc = xmodem(body);
    return QByteArray(1, char(crc >> 8)) + QByteArray(1, char(crc)) + body;
}

// Writes code units, not characters: a surrogate pair takes four bytes. No byte-order mark is
// added, so rows that need one spell it out in hex.
QByteArray utf16(const QString& s, bool bigEndian = false)
{
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (bigEndian)
            out.append(char(u >> 8)).append(char(u));
        else
            out.append(char(u)).append(char(u >> 8));
    }
    return out;
}

// Takes records until Get reports none left. Each is copied out before the next Get reuses the
// buffer, and record boundaries are kept, so the list size is the number of frames.
QList<QByteArray> drain(TFifo* f)
{
    QList<QByteArray> out;
    quint8 buf[1600];
    quint16 len = 0;
    while (f->Get(buf, &len, sizeof buf))
        out << QByteArray(reinterpret_cast<const char*>(buf), len);
    return out;
}

// QVERIFY returns only from this helper, so a refused record marks the test failed but the caller
// runs on. The codec decodes within Put, which is why callers can look at signals and queues right
// afterwards without an event loop.
void put(TFifo* f, const QByteArray& d) { QVERIFY(f->Put(d.constData(), quint16(d.size()))); }

} // namespace

// Qt Test runs init and cleanup around every data row, so no row sees queued records or ring
// contents left by another.
class TstTms : public QObject
{
    Q_OBJECT

    TFifo* txRing = nullptr;
    // Named from the codec's side: tests write radio frames into rxRing and read the codec's
    // output from txRing.
    TFifo* rxRing = nullptr;
    TTms* codec = nullptr;

private slots:
    void init()
    {
        txRing = new TFifo(16384);
        rxRing = new TFifo(16384);
        rxRing->Run(true); // the network engine keeps the receive ring on
        codec = new TTms;
        // The rings must be handed over before setRun, because the codec's switch also acts on the
        // transmit ring. No test turns txRing on itself.
        codec->init(txRing, rxRing);
        codec->setRun(true);
    }
    void cleanup()
    {
        // The codec goes first because it was given pointers to both rings.
        delete codec;
        delete txRing;
        delete rxRing;
    }

    void sentFrames_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("seq");
        QTest::addColumn<uint>("addr");
        QTest::addColumn<QString>("text");
        // Wire literals are grouped as check word, address, two zero bytes, length L and PDU. For
        // "abc" the PDU is four header bytes plus three 2-byte units, so L is 10, written 000A.
        QTest::addColumn<QByteArray>("wire");
        // Check words worked out apart from the code under test.
        QTest::newRow("text abc, seq 5") << "txt" << 5 << uint(Radio) << "abc"
                                         << hex("5027 0A000007 0000 000A E0008504 610062006300");
        QTest::newRow("empty text: L 4, 14 bytes") << "txt" << 0 << uint(Radio) << ""
                                                   << hex("FA19 0A000007 0000 0004 E0008004");
        // The number is split over two bytes: 100 is 0x64, its low five bits give 0x80 | 4 = 0x84,
        // and bits 5-6 give 0x60, sent in a text as 0x64.
        QTest::newRow("seq 100: 0x84, 0x64") << "txt" << 100 << uint(Radio) << "a"
                                             << hex("7670 0A000007 0000 0006 E0008464 6100");
        // 200 is 0xC8; without bit 7 it is 0x48, which splits into 0x88 and 0x44.
        QTest::newRow("seq 200 loses its top bit") << "txt" << 200 << uint(Radio) << "a"
                                                   << hex("BF84 0A000007 0000 0006 E0008844 6100");
        QTest::newRow("Cyrillic, seq 127") << "txt" << 127 << 0xC0A80002u << QString::fromUtf8("Привет")
                                           << hex("8FCC C0A80002 0000 0010 E0009F64 1F04400438043204350442 04");
        // An acknowledgement uses a single extension byte while the number is below 32, whereas a
        // text frame carries two even for sequence 0.
        QTest::newRow("positive ack, seq 5") << "ack" << 5 << uint(Radio) << "" << hex("5A54 0A000007 0000 0003 9F0005");
        // From 32 up the second byte is needed, so L grows from 3 to 4. It holds bits 5-6 alone:
        // 0x60 here, against 0x64 in a text.
        QTest::newRow("positive ack, seq 100") << "ack" << 100 << uint(Radio) << ""
                                               << hex("8C64 0A000007 0000 0004 9F008460");
        QTest::newRow("negative ack, seq 5") << "nak" << 5 << uint(Radio) << "" << hex("47F9 0A000007 0000 0003 DF0005");
        QTest::newRow("negative ack, seq 127") << "nak" << 127 << uint(Radio) << ""
                                               << hex("3D71 0A000007 0000 0004 DF009F60");
        // sendSvc takes no arguments, so the sequence and address columns are unused and the
        // address in the frame is the codec's own.
        QTest::newRow("service frame") << "svc" << 0 << 0u << "" << hex("3C6D C0A80A01 0000 0003 D00003");
    }
    void sentFrames()
    {
        QFETCH(QString, op);
        QFETCH(int, seq);
        QFETCH(uint, addr);
        QFETCH(QString, text);
        QFETCH(QByteArray, wire);
        if (op == "txt") {
            TmsTxtRec r;
            r.seq = quint8(seq);
            r.addr = addr;
            r.text = text;
            codec->sendTxt(r);
        } else if (op == "svc") {
            codec->sendSvc();
        } else {
            // A "nak" row reaches the same call with positive false.
            codec->sendAck(quint8(seq), addr, op == "ack");
        }
        const QList<QByteArray> out = drain(txRing);
        QCOMPARE(out.size(), 1);
        // Comparing as spaced hex makes a mismatch readable in the test log.
        QCOMPARE(out.first().toHex(' '), wire.toHex(' '));
    }

    void longTextIsCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keptUnits");
        // One character outside the 16-bit range, stored as two code units, so it can straddle the
        // cut.
        const QString pair = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("261 units fit") << QString(261, 'q') << 261;
        QTest::newRow("300 units cut to 261") << QString(300, 'q') << 261;
        // 259 + 2 = 261 units, so the pair just fits and only the "b" is lost.
        QTest::newRow("pair ending at unit 261 kept") << QString(259, 'q') + pair + "b" << 261;
        // Here the pair takes units 261 and 262. Keeping 261 would send half a pair, so the text
        // ends at 260.
        QTest::newRow("pair across the cut left out") << QString(260, 'q') + pair + "b" << 260;
    }
    void longTextIsCut()
    {
        QFETCH(QString, text);
        QFETCH(int, keptUnits);
        TmsTxtRec r;
        r.seq = 9;
        r.addr = Radio;
        r.text = text;
        codec->sendTxt(r);
        const QList<QByteArray> out = drain(txRing);
        QCOMPARE(out.size(), 1);
        // The length and check word are rebuilt from the shortened text, so the codec must compute
        // both after cutting. Sequence 9 gives the bytes 89 04.
        QCOMPARE(out.first(), frame(Radio, hex("E0 00 89 04") + utf16(text.left(keptUnits))));
    }

    void received_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("kind"); // "txt", "ack" or "-" (dropped)
        QTest::addColumn<int>("seq");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<QByteArray>("answer"); // acknowledgement PDU sent back, if any
        const QByteArray none;

        // In these PDUs header bit 0x80 announces extension bytes and 0x40 in a text asks for an
        // acknowledgement. The second byte is the length of an address to skip. The first two
        // characters of the text are not delivered.
        QTest::newRow("text, no extension, no ack request")
            << frame(Radio, hex("00 00") + utf16("xyHello")) << "txt" << 0 << "Hello" << false << none;
        QTest::newRow("ack requested, one extension byte")
            << frame(Radio, hex("C0 00 05") + utf16("..Hi")) << "txt" << 5 << "Hi" << false << hex("9F 00 05");
        QTest::newRow("seq 100 in two extension bytes, 4-byte ack")
            << frame(Radio, hex("C0 00 84 64") + utf16("--abc")) << "txt" << 100 << "abc" << false << hex("9F 00 84 60");
        // 0x9F & 0x1F is 31 and 0xFF & 0x60 is 96, together 127; the other bits of the second byte
        // must not leak into the number.
        QTest::newRow("second byte gives bits 5-6 only")
            << frame(Radio, hex("C0 00 9F FF") + utf16("--z")) << "txt" << 127 << "z" << false << hex("9F 00 9F 60");
        // 0xE3 & 0x1F is 3, and 0x04 has neither bit 5 nor bit 6 set. Header 0x80 lacks the
        // request bit, so no answer is due.
        QTest::newRow("first byte gives bits 0-4 only")
            << frame(Radio, hex("80 00 E3 04") + utf16("--q")) << "txt" << 3 << "q" << false << none;
        // The four address bytes inside the PDU are skipped; the record's address still comes from
        // the frame header.
        QTest::newRow("address passed over, ack of seq 0")
            << frame(Radio, hex("40 04 C0 A8 00 01") + utf16("..ok")) << "txt" << 0 << "ok" << false << hex("9F 00 00");
        // The mark selects the byte order and is removed before the two leading characters are
        // dropped.
        QTest::newRow("big-endian byte-order mark")
            << frame(Radio, hex("00 00 FE FF") + utf16(QString::fromUtf8("..Яз"), true)) << "txt" << 0
            << QString::fromUtf8("Яз") << false << none;
        QTest::newRow("little-endian byte-order mark")
            << frame(Radio, hex("00 00 FF FE") + utf16("..AB")) << "txt" << 0 << "AB" << false << none;
        QTest::newRow("seven characters: last five")
            << frame(Radio, hex("00 00") + utf16("1234567")) << "txt" << 0 << "34567" << false << none;
        QTest::newRow("two characters: empty") << frame(Radio, hex("00 00") + utf16("12")) << "txt" << 0 << "" << false << none;
        // Text shorter than the dropped prefix must not underrun; it still yields a record, with
        // empty text.
        QTest::newRow("one character: empty") << frame(Radio, hex("00 00") + utf16("1")) << "txt" << 0 << "" << false << none;
        QTest::newRow("no text, ack requested")
            << frame(Radio, hex("40 00")) << "txt" << 0 << "" << false << hex("9F 00 00");
        QTest::newRow("odd last text byte dropped")
            << frame(Radio, hex("00 00") + utf16("--ab") + hex("41")) << "txt" << 0 << "ab" << false << none;
        // L 10 covers two header bytes and four units. The three bytes behind it count for the
        // check word but not for the text.
        QTest::newRow("bytes after the PDU ignored")
            << frame(Radio, hex("00 00") + utf16("--ab") + hex("5A 5A 5A"), 10) << "txt" << 0 << "ab" << false << none;

        QTest::newRow("positive ack") << frame(Radio, hex("9F 00 05")) << "ack" << 5 << "" << true << none;
        // Bit 0x40, the request bit in a text, marks a refusal in an acknowledgement: 0xDF against
        // 0x9F.
        QTest::newRow("negative ack, header 0xDF") << frame(Radio, hex("DF 00 05")) << "ack" << 5 << "" << false << none;
        QTest::newRow("ack, seq 100") << frame(Radio, hex("9F 00 84 60")) << "ack" << 100 << "" << true << none;
        QTest::newRow("ack without extension") << frame(Radio, hex("0F 00")) << "ack" << 0 << "" << true << none;
        QTest::newRow("ack with an address") << frame(Radio, hex("8F 02 AA BB 07")) << "ack" << 7 << "" << true << none;

        QByteArray badCrc = frame(Radio, hex("C0 00 05") + utf16("..Hi"));
        badCrc[1] = char(badCrc[1] ^ 0x01);
        QTest::newRow("bad check word") << badCrc << "-" << 0 << "" << false << none;
        QByteArray changedBody = frame(Radio, hex("C0 00 05") + utf16("..Hi"));
        // Ten frame bytes and three PDU bytes come first, so index 14 is the high byte of the
        // first text unit. That character is dropped anyway, so only the check word can reveal the
        // change.
        changedBody[14] = 'J';
        QTest::newRow("text changed after the check word") << changedBody << "-" << 0 << "" << false << none;
        QTest::newRow("other PDU type") << frame(Radio, hex("03 00") + utf16("--ab")) << "-" << 0 << "" << false << none;
        QTest::newRow("L one past the frame")
            << frame(Radio, hex("00 00") + utf16("--ab"), 11) << "-" << 0 << "" << false << none;
        QTest::newRow("L far past the frame")
            << frame(Radio, hex("00 00") + utf16("--ab"), 0xFFFF) << "-" << 0 << "" << false << none;
        // L is 4, leaving 2 bytes for an address that claims 5.
        QTest::newRow("address length exceeds L - 2") << frame(Radio, hex("00 05 AA BB")) << "-" << 0 << "" << false << none;
        QTest::newRow("extension byte beyond the PDU") << frame(Radio, hex("80 00")) << "-" << 0 << "" << false << none;
        QTest::newRow("ack's extension byte beyond the PDU")
            << frame(Radio, hex("8F 01 AA")) << "-" << 0 << "" << false << none;
        // 0x85 has its top bit set, which promises a second extension byte that L 3 does not
        // cover.
        QTest::newRow("second extension byte beyond the PDU")
            << frame(Radio, hex("C0 00 85")) << "-" << 0 << "" << false << none;
        // The extension byte is present in the frame, so a bound taken from the frame size would
        // accept it; the bound has to be L.
        QTest::newRow("extension byte only in bytes after the PDU")
            << frame(Radio, hex("C0 00 05 00"), 2) << "-" << 0 << "" << false << none;
        QTest::newRow("11-byte frame") << frame(Radio, hex("00")) << "-" << 0 << "" << false << none;
        QTest::newRow("L 1 in a 12-byte frame") << frame(Radio, hex("00 00"), 1) << "-" << 0 << "" << false << none;
        QTest::newRow("L 0") << frame(Radio, hex("0F 00"), 0) << "-" << 0 << "" << false << none;
        // The check word of an empty body is 0, so these two bytes pass the check and must be
        // rejected for their length.
        QTest::newRow("2 bytes") << hex("00 00") << "-" << 0 << "" << false << none;
        QTest::newRow("empty") << QByteArray() << "-" << 0 << "" << false << none;
    }
    void received()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, kind);
        QFETCH(int, seq);
        QFETCH(QString, text);
        QFETCH(bool, positive);
        QFETCH(QByteArray, answer);
        // The spies have to exist before put, since the signals fire while it runs.
        QSignalSpy txtSpy(codec, &TTms::Txt);
        QSignalSpy ackSpy(codec, &TTms::Ack);
        put(rxRing, frame);

        QCOMPARE(txtSpy.count(), kind == "txt" ? 1 : 0);
        QCOMPARE(ackSpy.count(), kind == "ack" ? 1 : 0);
        TmsTxtRec t;
        TmsAckRec a;
        if (kind == "txt") {
            QVERIFY(codec->getTxt(&t));
            QCOMPARE(int(t.seq), seq);
            QCOMPARE(t.addr, Radio);
            QCOMPARE(t.text, text);
        }
        if (kind == "ack") {
            QVERIFY(codec->getAck(&a));
            QCOMPARE(int(a.seq), seq);
            QCOMPARE(a.addr, Radio);
            QCOMPARE(a.positive, positive);
        }
        // Whatever the kind, both queues must now be empty: a dropped frame queued nothing, and an
        // accepted one exactly one record.
        QVERIFY(!codec->getTxt(&t));
        QVERIFY(!codec->getAck(&a));

        const QList<QByteArray> out = drain(txRing);
        if (answer.isEmpty()) {
            QVERIFY(out.isEmpty());
        } else {
            QCOMPARE(out.size(), 1);
            // The global qualifier reaches the helper, which the fetched variable of the same name
            // hides here.
            QCOMPARE(out.first().toHex(' '), ::frame(Radio, answer).toHex(' '));
        }
    }

    // The 7-bit sequence number: every u8 a panel may give goes out, comes back
    // in the radio's acknowledgement and is queued modulo 128.
    void sequenceWrapsAtSevenBits()
    {
        // A second codec plays the radio, with its own pair of rings; the test carries frames
        // between the two by hand.
        TFifo radioTx(16384), radioRx(16384);
        radioRx.Run(true);
        TTms radio;
        radio.init(&radioTx, &radioRx);
        radio.setRun(true);
        for (int seq = 0; seq < 256; ++seq) {
            TmsTxtRec r;
            r.seq = quint8(seq);
            r.addr = Radio;
            // The receiving side drops the two dashes, so "--#7" arrives as "#7".
            r.text = QStringLiteral("--#%1").arg(seq);
            codec->sendTxt(r);
            for (const QByteArray& f : drain(txRing))
                put(&radioRx, f);
            TmsTxtRec got;
            QVERIFY(radio.getTxt(&got));
            QCOMPARE(int(got.seq), seq & 0x7F);
            QCOMPARE(got.text, QStringLiteral("#%1").arg(seq));
            const QList<QByteArray> acks = drain(&radioTx);
            QCOMPARE(acks.size(), 1);
            // Ten frame bytes plus a 3-byte PDU, or 4 bytes once bit 5 or 6 is set: 128 gives 13
            // because only bit 7 is set, 200 gives 14.
            QCOMPARE(acks.first().size(), (seq & 0x60) ? 14 : 13);
            put(rxRing, acks.first());
            TmsAckRec ack;
            QVERIFY(codec->getAck(&ack));
            QCOMPARE(int(ack.seq), seq & 0x7F);
            // The radio answers with the address found in the text frame, so it comes back
            // unchanged.
            QCOMPARE(ack.addr, Radio);
            QVERIFY(ack.positive);
        }
    }

    // The panel's slot sees the text before the requested acknowledgement goes out.
    void acknowledgementFollowsThePanel()
    {
        bool ringEmptyInSlot = false;
        QString seen;
        // Sender and receiver share a thread, so the slot runs directly inside put, before the
        // codec carries on with the frame.
        connect(codec, &TTms::Txt, this, [&] {
            quint8 buf[64];
            quint16 len = 0;
            // An acknowledgement sent too early would be taken out here, so the final count of one
            // would fail as well.
            ringEmptyInSlot = !txRing->Get(buf, &len, sizeof buf);
            TmsTxtRec r;
            if (codec->getTxt(&r))
                seen = r.text;
        });
        put(rxRing, frame(Radio, hex("C0 00 05") + utf16("..Hi")));
        QVERIFY(ringEmptyInSlot);
        QCOMPARE(seen, QStringLiteral("Hi"));
        QCOMPARE(drain(txRing).size(), 1);
    }

    // Off: nothing is sent, not even a requested acknowledgement, but frames are
    // still decoded. Either switch empties both queues.
    void runSwitch()
    {
        codec->setRun(false);
        QVERIFY(!txRing->Enabled());
        TmsTxtRec r;
        r.text = "x";
        codec->sendTxt(r);
        codec->sendSvc();
        codec->sendAck(1, Radio, true);
        put(rxRing, frame(Radio, hex("C0 00 05") + utf16("..Hi")));
        put(rxRing, frame(Radio, hex("9F 00 05")));
        // Turning the codec on clears what was queued while it was off, and the drain that follows
        // shows that nothing sent meanwhile was kept for later.
        codec->setRun(true);
        QVERIFY(drain(txRing).isEmpty());
        TmsTxtRec t;
        TmsAckRec a;
        QVERIFY(!codec->getTxt(&t));
        QVERIFY(!codec->getAck(&a));

        put(rxRing, frame(Radio, hex("00 00") + utf16("..A")));
        put(rxRing, frame(Radio, hex("00 00") + utf16("..B")));
        put(rxRing, frame(Radio, hex("9F 00 05")));
        QVERIFY(codec->getTxt(&t));
        QCOMPARE(t.text, QStringLiteral("A"));
        // The codec is already on, yet the call still empties the queues: text B and the
        // acknowledgement are gone.
        codec->setRun(true);
        QVERIFY(!codec->getTxt(&t));
        QVERIFY(!codec->getAck(&a));
    }

    // A record too long for the receive buffer is passed over; the frames behind
    // it are still read in the same call.
    void drainsRingPastOversizeRecord()
    {
        // With signals blocked the codec is not told of each Put, so all three records pile up in
        // the ring.
        rxRing->blockSignals(true);
        const QByteArray big(TTms::RxBufBytes + 1, '\x11');
        put(rxRing, big);
        put(rxRing, frame(Radio, hex("00 00") + utf16("..A")));
        put(rxRing, frame(Radio, hex("9F 00 02")));
        rxRing->blockSignals(false);
        QSignalSpy txtSpy(codec, &TTms::Txt);
        QSignalSpy ackSpy(codec, &TTms::Ack);
        // This one signal must be enough to read every waiting record; stopping at the oversize
        // one would leave both counts at 0.
        emit rxRing->Data();
        QCOMPARE(txtSpy.count(), 1);
        QCOMPARE(ackSpy.count(), 1);
    }
};

// Runs on a core application without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TstTms)
#include "tst_tms.moc"
