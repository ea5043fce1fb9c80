// The XCMP codec against hand-written radio messages: what it puts into the
// transmit ring, what it queues and signals for what arrives in the receive ring.
#include "config/TFifo.h"
#include "terminal/engine/TXcmp.h"
#include <QSignalSpy>
#include <QtTest>

namespace {

// The result is a counted byte array, so zero bytes inside a message survive: "B4 15 00 01" gives
// four bytes, the third of them 0.
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

// A filled target: pt 96+s, port 0x1000+s, ssrc 0xA1B2C300+s.
TNetRtpTarget sampleTarget()
{
    // Value initialisation zeroes whatever the loop leaves unset. Each entry then gets its own
    // values, so a codec that mixed up two entries or two fields would fail the comparison.
    TNetRtpTarget t{};
    for (int s = 0; s < 5; ++s) {
        t.svc[s].pt = quint8(96 + s);
        t.svc[s].port = quint16(0x1000 + s);
        t.svc[s].ssrc = 0xA1B2C300u + quint32(s);
    }
    return t;
}

// The vendor broadcast the radio would send for sampleTarget (written out by hand).
const char* const SamplePelk =
    "BF FF 03 01"
    " 10 00 00 60 A1 B2 C3 00"
    " 10 01 00 61 A1 B2 C3 01"
    " 10 02 00 62 A1 B2 C3 02"
    " 10 03 00 63 A1 B2 C3 03"
    " 10 04 00 64 A1 B2 C3 04";

// Flattens a record into one string so that a whole queue can be compared as a list, and a
// mismatch prints readable values. The field order here must match the expected strings in
// indicators_data.
QString indText(const XcmpIndRec& r)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6").arg(r.id).arg(r.state).arg(r.count).arg(r.bits).arg(r.time).arg(r.repeat);
}

} // namespace

// Each test feeds raw messages into the receive ring or calls a builder, then looks at the codec's
// queues, its signals or the transmit ring. Results are checked straight after the call with no
// event loop running, so the tests rely on the ring's Data() signal reaching the codec
// synchronously.
class TstXcmp : public QObject
{
    Q_OBJECT

    TFifo* txRing = nullptr;
    TFifo* rxRing = nullptr;
    TXcmp* codec = nullptr;

    // Put() announces the record, so the codec has decoded it by the time feed() returns. A failed
    // QVERIFY here leaves only this helper; the calling test records the failure but runs on.
    void feed(const QByteArray& m) { QVERIFY(rxRing->Put(m.constData(), quint16(m.size()))); }
    // Empties the transmit ring, one list item per record. A second call therefore returns only
    // what was sent since the first, which runSwitchesTransmitAndStartsOver depends on.
    QList<QByteArray> sent()
    {
        QList<QByteArray> out;
        quint8 buf[600];
        quint16 len = 0;
        while (txRing->Get(buf, &len, sizeof buf))
            out << QByteArray(reinterpret_cast<const char*>(buf), len);
        return out;
    }

private slots:
    // Qt Test runs this before every data row as well as every plain test, so no model, transmit
    // state or queued record carries over from one row to the next.
    void init()
    {
        txRing = new TFifo(16384);
        rxRing = new TFifo(16384);
        txRing->Run(true); // as the network engine leaves them
        rxRing->Run(true);
        codec = new TXcmp;
        codec->init(txRing, rxRing);
    }
    void cleanup()
    {
        // The codec goes first because it was handed both rings in init(); they have to exist for
        // as long as it does.
        delete codec;
        delete txRing;
        delete rxRing;
    }

    // The op column picks the codec call and a and b are its arguments; wire is the exact record
    // expected. Two-byte values go out high byte first, the opcode included. For "sts" b is
    // unused, and for "pelk" a is the ready flag while b only chooses between a filled and an
    // empty target.
    void builders_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("status, model number") << "sts" << 7 << 0 << hex("00 0E 07");
        QTest::newRow("status, condition 0") << "sts" << 0 << 0 << hex("00 0E 00");
        QTest::newRow("display, second byte twice") << "disp" << 1 << 3 << hex("04 01 01 03 03");
        QTest::newRow("display 0xAB 0xCD") << "disp" << 0xAB << 0xCD << hex("04 01 AB CD CD");
        QTest::newRow("indicators") << "ind" << 1 << 1 << hex("04 02 01 01 02 00 00 FF");
        QTest::newRow("indicators 0x10 0x20") << "ind" << 0x10 << 0x20 << hex("04 02 10 20 02 00 00 FF");
        QTest::newRow("transmit control") << "txctrl" << 128 << 255 << hex("04 15 80 FF");
        // The 16-bit code follows two zero bytes, high byte first: 0x0102 becomes 01 02. The
        // pressed flag comes next, then a fixed 00 03.
        QTest::newRow("PUI 0x0102 pressed") << "pui" << 0x0102 << 1 << hex("B4 05 00 00 01 02 01 00 03");
        QTest::newRow("PUI 0xFFFE released") << "pui" << 0xFFFE << 0 << hex("B4 05 00 00 FF FE 00 00 03");
        // Four header bytes, then five entries of eight: port, a zero byte, pt, ssrc. Service 2
        // has port 0x1002, pt 98 and ssrc 0xA1B2C302, giving 10 02 00 62 A1 B2 C3 02. The total is
        // 4 + 5 * 8 = 44 bytes.
        QTest::newRow("vendor, ready, filled target") << "pelk" << 1 << 1
                                                       << hex("BF FF 00 01"
                                                              " 10 00 00 60 A1 B2 C3 00"
                                                              " 10 01 00 61 A1 B2 C3 01"
                                                              " 10 02 00 62 A1 B2 C3 02"
                                                              " 10 03 00 63 A1 B2 C3 03"
                                                              " 10 04 00 64 A1 B2 C3 04");
        QTest::newRow("vendor, not ready, empty target") << "pelk" << 0 << 0 << (hex("BF FF 00 00") + QByteArray(40, '\0'));
    }
    void builders()
    {
        QFETCH(QString, op);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QByteArray, wire);
        if (op == "sts")
            codec->reqSts(quint8(a));
        else if (op == "disp")
            codec->reqDisp(quint8(a), quint8(b));
        else if (op == "ind")
            codec->reqInd(quint8(a), quint8(b));
        else if (op == "txctrl")
            codec->reqTxCtrl(quint8(a), quint8(b));
        else if (op == "pui")
            codec->sendPui(quint16(a), quint8(b));
        else {
            const TNetRtpTarget t = b ? sampleTarget() : TNetRtpTarget{};
            codec->sendPelk(a != 0, &t);
        }
        const QList<QByteArray> out = sent();
        // Exactly one record per call. QCOMPARE leaves the test on a mismatch, so first() below is
        // not reached with an empty list.
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().toHex(' '), wire.toHex(' '));
    }

    // Between setRun(false) and setRun(true) whatever the panel sends is dropped;
    // received messages are decoded all the time; both directions start over.
    void runSwitchesTransmitAndStartsOver()
    {
        // One message for each kind of state the codec holds: model, transmit state, and an entry
        // in each of the three queues. Without them the checks after setRun(false) would pass on a
        // codec that cleared nothing.
        feed(hex("80 0E 00 07 41 42"));
        feed(hex("B4 15 00 01"));
        feed(hex("B4 01 01 00 00 02 00 41"));
        feed(hex("B4 02 01 09 00 00 0B 01 00 00 00 00 00 00"));
        feed(hex(SamplePelk));
        QCOMPARE(codec->getModel(), QByteArray("AB"));
        QVERIFY(codec->isTx());

        codec->setRun(false);
        QVERIFY(!txRing->Enabled());
        QVERIFY(codec->getModel().isEmpty());
        QVERIFY(!codec->isTx());
        XcmpPelkRec p;
        XcmpDispRec d;
        XcmpIndRec i;
        QVERIFY(!codec->getPelk(&p));
        QVERIFY(!codec->getDisp(&d));
        QVERIFY(!codec->getInd(&i));
        // These two calls must leave no trace. They are not kept for later either: the ring is
        // still empty once transmission is on again.
        codec->reqSts(7);
        codec->sendPui(1, 1);

        feed(hex("B4 01 02 00 00 02 00 42")); // still decoded while off
        codec->setRun(true);
        QVERIFY(txRing->Enabled());
        // The "B" text fed while off is gone too, so setRun(true) clears the queues just as
        // setRun(false) does.
        QVERIFY(!codec->getDisp(&d));
        QVERIFY(sent().isEmpty());
        codec->reqSts(7);
        QCOMPARE(sent().size(), 1);
    }

    // A reply is 80 0E, a result byte, a condition byte, then the model text from byte 4 on. It
    // counts only with result 0 or 4, condition 7 and at least one byte of text; otherwise the
    // earlier model "OLD" stays.
    void statusReply_data()
    {
        QTest::addColumn<QByteArray>("msg");
        QTest::addColumn<QByteArray>("model");
        QTest::newRow("result 0, condition 7") << hex("80 0E 00 07 4D 36 36 30") << QByteArray("M660");
        QTest::newRow("result 4") << hex("80 0E 04 07 58") << QByteArray("X");
        // The text is taken by length, not up to a terminator, so a lone zero byte is a model one
        // byte long.
        QTest::newRow("one byte of model") << hex("80 0E 00 07 00") << QByteArray(1, '\0');
        QTest::newRow("exactly 4 bytes: empty text") << hex("80 0E 00 07") << QByteArray("OLD");
        QTest::newRow("result 1") << hex("80 0E 01 07 58") << QByteArray("OLD");
        QTest::newRow("condition 6") << hex("80 0E 00 06 58") << QByteArray("OLD");
        QTest::newRow("request, not reply") << hex("00 0E 00 07 58") << QByteArray("OLD");
        QTest::newRow("broadcast class") << hex("B0 0E 00 07 58") << QByteArray("OLD");
        QTest::newRow("3 bytes") << hex("80 0E 00") << QByteArray("OLD");
        QTest::newRow("2 bytes") << hex("80 0E") << QByteArray("OLD");
        QTest::newRow("1 byte") << hex("80") << QByteArray("OLD");
        QTest::newRow("empty") << QByteArray() << QByteArray("OLD");
    }
    void statusReply()
    {
        QFETCH(QByteArray, msg);
        QFETCH(QByteArray, model);
        // The baseline goes in before the spy exists, so its own chgModel is not counted.
        feed(hex("80 0E 00 07 4F 4C 44")); // "OLD"
        QSignalSpy spy(codec, &TXcmp::chgModel);
        feed(msg);
        QCOMPARE(codec->getModel(), model);
        // The expected signal count follows from the model column. This holds only while no row
        // delivers "OLD" as its new model.
        QCOMPARE(spy.count(), model == "OLD" ? 0 : 1);
    }

    // In a broadcast, byte 2 is the region counted from 1, bytes 4 and 5 the text length in bytes,
    // and the text starts at byte 6 as 16-bit units, high byte first. Region byte 5 is reported as
    // 4; region byte 0 has no counterpart and is refused.
    void display_data()
    {
        QTest::addColumn<QByteArray>("msg");
        QTest::addColumn<int>("region"); // -1: nothing queued
        QTest::addColumn<QString>("text");
        QTest::newRow("broadcast, region byte 1") << hex("B4 01 01 00 00 06 00 41 00 42 00 43") << 0 << "ABC";
        QTest::newRow("broadcast, region byte 5") << hex("B4 01 05 FF 00 02 04 1F") << 4 << QString(QChar(0x041F));
        QTest::newRow("broadcast, region byte 0") << hex("B4 01 00 00 00 02 00 41") << -1 << "";
        QTest::newRow("odd count drops the last byte") << hex("B4 01 01 00 00 05 00 41 00 42 00") << 0 << "AB";
        // The declared length is 0x40 = 64 bytes but only 4 follow, so the text is cut to those 4
        // bytes, two characters. An odd number of usable bytes is rounded down to whole units in
        // the same way.
        QTest::newRow("count past the end: cut") << hex("B4 01 02 00 00 40 00 41 00 42") << 1 << "AB";
        QTest::newRow("message ends inside a unit") << hex("B4 01 01 00 00 06 00 41 00 42 00") << 0 << "AB";
        // An empty text is still an item: it is queued and signalled, unlike a message whose
        // length field is itself incomplete.
        QTest::newRow("count 0") << hex("B4 01 03 00 00 00 00 41") << 2 << "";
        QTest::newRow("no room for text") << hex("B4 01 03 00 00 04") << 2 << "";
        QTest::newRow("count cut off") << hex("B4 01 03 00 00") << -1 << "";
        QTest::newRow("region only") << hex("B4 01 03") << -1 << "";
        // A reply has the result in byte 2, the region in byte 5, the length in bytes 10 and 11
        // and the text from byte 12. Here region 2 is reported as 1, and length 4 gives two
        // characters. The filler values 11 22 and 33 to 66 show that those bytes are ignored.
        QTest::newRow("reply, result 0") << hex("84 01 00 11 22 02 33 44 55 66 00 04 00 48 00 49") << 1 << "HI";
        QTest::newRow("reply, result 4") << hex("84 01 04 00 00 01 00 00 00 00 00 02 00 48") << 0 << "H";
        QTest::newRow("reply, count past the end") << hex("84 01 00 00 00 01 00 00 00 00 FF FF 00 48 00") << 0 << "H";
        QTest::newRow("reply, result 2") << hex("84 01 02 00 00 01 00 00 00 00 00 02 00 48") << -1 << "";
        QTest::newRow("reply, region byte 0") << hex("84 01 00 00 00 00 00 00 00 00 00 02 00 48") << -1 << "";
        QTest::newRow("reply, 11 bytes") << hex("84 01 00 00 00 01 00 00 00 00 00") << -1 << "";
        QTest::newRow("request") << hex("04 01 01 00 00 02 00 48") << -1 << "";
    }
    void display()
    {
        QFETCH(QByteArray, msg);
        QFETCH(int, region);
        QFETCH(QString, text);
        QSignalSpy spy(codec, &TXcmp::chgDisp);
        feed(msg);
        XcmpDispRec r;
        if (region < 0) {
            QCOMPARE(spy.count(), 0);
            QVERIFY(!codec->getDisp(&r));
            return;
        }
        QCOMPARE(spy.count(), 1);
        QVERIFY(codec->getDisp(&r));
        QCOMPARE(int(r.region), region);
        QCOMPARE(r.text, text);
        // The second pop fails, which proves that one message queued one record.
        QVERIFY(!codec->getDisp(&r));
    }

    // A broadcast carries the entry count in byte 2, the entry size in byte 3 and the entries from
    // byte 5. In a reply these are byte 4, byte 5 and byte 7, with the result in byte 2.
    void indicators_data()
    {
        QTest::addColumn<QByteArray>("msg");
        QTest::addColumn<QStringList>("items"); // id,state,count,bits,time,repeat
        // The nine bytes split into id 00 0B = 11, state 1, count 3, bits AA AA = 43690, time 01
        // F4 = 500 and repeat 2.
        QTest::newRow("broadcast, one 9-byte entry")
            << hex("B4 02 01 09 00  00 0B 01 03 AA AA 01 F4 02") << QStringList{"11,1,3,43690,500,2"};
        // The declared size is the step from one entry to the next. With a fixed step of 9 the
        // second entry would start at the EE byte and be read wrongly.
        QTest::newRow("broadcast, 10-byte entries: tenth byte ignored")
            << hex("B4 02 02 0A 00  00 0B 01 03 00 01 00 02 03 EE  00 0C 02 04 00 05 00 06 07 EE")
            << QStringList{"11,1,3,1,2,3", "12,2,4,5,6,7"};
        QTest::newRow("broadcast, 4-byte entries: missing fields 0")
            << hex("B4 02 02 04 00  00 0C 02 05  00 0F 01 07") << QStringList{"12,2,5,0,0,0", "15,1,7,0,0,0"};
        // Three entries are declared but the third has only 4 of its 9 bytes, so it is dropped
        // whole and the first two are kept. Missing fields become 0 only when the declared size is
        // short, as in the row above.
        QTest::newRow("broadcast, count runs past the end")
            << hex("B4 02 03 09 00  00 01 01 00 00 00 00 00 00  00 02 01 00 00 00 00 00 00  00 03 01 00")
            << QStringList{"1,1,0,0,0,0", "2,1,0,0,0,0"};
        QTest::newRow("broadcast, count 0") << hex("B4 02 00 09 00") << QStringList{};
        QTest::newRow("broadcast, header cut") << hex("B4 02 01") << QStringList{};
        QTest::newRow("broadcast, no entry bytes") << hex("B4 02 01 09") << QStringList{};
        QTest::newRow("reply, result 0")
            << hex("84 02 00 00 01 09 00  01 02 03 04 05 06 07 08 09") << QStringList{"258,3,4,1286,1800,9"};
        QTest::newRow("reply, result 4")
            << hex("84 02 04 00 01 09 00  00 0B 00 00 00 00 00 00 00") << QStringList{"11,0,0,0,0,0"};
        // 255 entries are declared. The first is complete and the second is one byte short, so one
        // record comes out.
        QTest::newRow("reply, declared entries past the end")
            << hex("84 02 00 00 FF 09 00  00 0B 01 00 00 00 00 00 00  00 0C 01 00 00 00 00 00") << QStringList{"11,1,0,0,0,0"};
        QTest::newRow("reply, result 1") << hex("84 02 01 00 01 09 00  00 0B 01 00 00 00 00 00 00") << QStringList{};
        QTest::newRow("reply, 6 bytes") << hex("84 02 00 00 01 00") << QStringList{};
    }
    void indicators()
    {
        QFETCH(QByteArray, msg);
        QFETCH(QStringList, items);
        QSignalSpy spy(codec, &TXcmp::chgInd);
        feed(msg);
        // One signal per message however many entries it holds, so a receiver has to pop until
        // getInd() returns false.
        QCOMPARE(spy.count(), items.isEmpty() ? 0 : 1);
        QStringList got;
        XcmpIndRec r;
        while (codec->getInd(&r))
            got << indText(r);
        QCOMPARE(got, items);
    }

    // In a broadcast byte 2 is the mode and byte 3 the state. Transmission counts as on for mode 0
    // or 2 together with state 1 or 2. The codec starts with it off, so a message that means off
    // changes nothing and signals nothing.
    void transmitControl_data()
    {
        QTest::addColumn<QList<QByteArray>>("msgs");
        QTest::addColumn<bool>("tx");
        QTest::addColumn<int>("changes");
        using L = QList<QByteArray>;
        QTest::newRow("broadcast mode 2 state 1") << L{hex("B4 15 02 01")} << true << 1;
        QTest::newRow("broadcast mode 0 state 2") << L{hex("B4 15 00 02")} << true << 1;
        QTest::newRow("broadcast mode 1 state 1") << L{hex("B4 15 01 01")} << false << 0;
        QTest::newRow("broadcast mode 0 state 3") << L{hex("B4 15 00 03")} << false << 0;
        QTest::newRow("broadcast mode 0 state 0") << L{hex("B4 15 00 00")} << false << 0;
        QTest::newRow("broadcast longer than 4 bytes") << L{hex("B4 15 00 01 77 88")} << true << 1;
        QTest::newRow("broadcast of 3 bytes") << L{hex("B4 15 00")} << false << 0;
        QTest::newRow("same state twice: one signal") << L{hex("B4 15 00 01"), hex("B4 15 02 02")} << true << 1;
        QTest::newRow("on, then off") << L{hex("B4 15 00 01"), hex("B4 15 00 00")} << false << 2;
        // A reply holds the result in byte 2, 0x80 in byte 3, the mode in byte 4 and the state in
        // byte 5. Its length must be exactly 6, whereas a broadcast may be longer than it needs.
        // Result 4, accepted in the other replies, is refused here.
        QTest::newRow("reply, exactly 6 bytes") << L{hex("84 15 00 80 00 01")} << true << 1;
        QTest::newRow("reply, result 4") << L{hex("84 15 04 80 00 01")} << false << 0;
        QTest::newRow("reply, 5 bytes") << L{hex("84 15 00 80 00")} << false << 0;
        QTest::newRow("reply, 7 bytes") << L{hex("84 15 00 80 00 01 00")} << false << 0;
        QTest::newRow("reply, byte 3 not 0x80") << L{hex("84 15 00 81 00 01")} << false << 0;
        // Mode 1 turns transmission off even though the state byte is still 1.
        QTest::newRow("reply turns it off") << L{hex("B4 15 00 01"), hex("84 15 00 80 01 01")} << false << 2;
        QTest::newRow("request") << L{hex("04 15 00 01")} << false << 0;
    }
    void transmitControl()
    {
        QFETCH(QList<QByteArray>, msgs);
        QFETCH(bool, tx);
        QFETCH(int, changes);
        QSignalSpy spy(codec, &TXcmp::chgTxCtrl);
        for (const QByteArray& m : msgs)
            feed(m);
        QCOMPARE(codec->isTx(), tx);
        QCOMPARE(spy.count(), changes);
    }

    void vendorBroadcast_data()
    {
        QTest::addColumn<QByteArray>("msg");
        QTest::addColumn<bool>("queued");
        const QByteArray full = hex(SamplePelk);
        QTest::newRow("44 bytes") << full << true;
        // One byte short cuts the last ssrc, and the whole message is refused; no partly filled
        // target is queued.
        QTest::newRow("43 bytes") << full.left(43) << false;
        QTest::newRow("50 bytes: first 44 read") << full + hex("DE AD BE EF 55 66") << true;
        // Only the class nibble differs, BF to 8F. The copy is needed because replace() edits in
        // place.
        QTest::newRow("reply class") << QByteArray(full).replace(0, 1, "\x8F") << false;
    }
    void vendorBroadcast()
    {
        QFETCH(QByteArray, msg);
        QFETCH(bool, queued);
        QSignalSpy spy(codec, &TXcmp::chgPelk);
        feed(msg);
        XcmpPelkRec r;
        QCOMPARE(spy.count(), queued ? 1 : 0);
        QCOMPARE(codec->getPelk(&r), queued);
        // Without a queued record there is nothing in r to compare, so the test ends here.
        if (!queued)
            return;
        QCOMPARE(int(r.ready), 1); // bit 0 of 0x01
        QCOMPARE(int(r.type), 3);
        const TNetRtpTarget t = sampleTarget();
        for (int s = 0; s < 5; ++s) {
            QCOMPARE(r.dst.svc[s].pt, t.svc[s].pt);
            QCOMPARE(r.dst.svc[s].port, t.svc[s].port);
            QCOMPARE(r.dst.svc[s].ssrc, t.svc[s].ssrc);
        }
        QVERIFY(!codec->getPelk(&r));
    }

    // What the dock hands over has its opcode in host order; only the length and
    // bytes 2 to 43 matter. Ready is bit 0 of byte 3 alone; byte 6+8s is unused.
    void handedOverBroadcast()
    {
        QByteArray m = hex(SamplePelk);
        // The first two bytes are swapped against the wire order BF FF. putPelk() must accept them
        // as they are, while a message from the receive ring is recognised by its opcode.
        m[0] = char(0xFF);
        m[1] = char(0xBF);
        m[2] = 2;           // GM-series
        m[3] = char(0xFE);  // bit 0 clear
        m[6] = char(0x77);  // unused byte of service 0
        QSignalSpy spy(codec, &TXcmp::chgPelk);
        // The length limit holds on this path too: 43 bytes are refused without a signal.
        codec->putPelk(m.constData(), 43);
        QCOMPARE(spy.count(), 0);
        codec->putPelk(m.constData(), m.size());
        QCOMPARE(spy.count(), 1);
        XcmpPelkRec r;
        QVERIFY(codec->getPelk(&r));
        QCOMPARE(int(r.ready), 0);
        QCOMPARE(int(r.type), 2);
        QCOMPARE(r.dst.svc[0].port, quint16(0x1000));
        QCOMPARE(r.dst.svc[0].pt, quint8(96));
        QCOMPARE(r.dst.svc[4].ssrc, 0xA1B2C304u);
    }

    // The terminal's own broadcast, read back as the radio would read it.
    void vendorRoundTrip()
    {
        TNetRtpTarget t = sampleTarget();
        // An empty entry between filled ones must come back empty and not shift its neighbours.
        // The all-ones ssrc below checks that the four bytes are joined without losing or
        // spreading high bits.
        t.svc[2] = TNetRtpEntry{};
        t.svc[3].ssrc = 0xFFFFFFFFu;
        codec->sendPelk(true, &t);
        const QList<QByteArray> out = sent();
        QCOMPARE(out.size(), 1);
        feed(out.first());
        XcmpPelkRec r;
        QVERIFY(codec->getPelk(&r));
        QCOMPARE(int(r.ready), 1);
        // sendPelk() writes 0 into byte 2, which is where the decoder reads the type.
        QCOMPARE(int(r.type), 0);
        for (int s = 0; s < 5; ++s) {
            QCOMPARE(r.dst.svc[s].pt, t.svc[s].pt);
            QCOMPARE(r.dst.svc[s].port, t.svc[s].port);
            QCOMPARE(r.dst.svc[s].ssrc, t.svc[s].ssrc);
        }
    }

    // One Data() may find several records; one too long for the receive buffer
    // is passed over and the records behind it are still decoded.
    void drainsRingPastOversizeRecord()
    {
        // With signals blocked, Put() stores the records without waking the codec, so three of
        // them are waiting when Data() is emitted once by hand. Using unblocked puts would decode
        // them one at a time and test nothing about draining.
        rxRing->blockSignals(true);
        const QByteArray big(1600, char(0xB4));
        QVERIFY(rxRing->Put(big.constData(), quint16(big.size())));
        feed(hex("B4 01 01 00 00 02 00 41"));
        feed(hex("B4 01 02 00 00 02 00 42"));
        rxRing->blockSignals(false);
        QSignalSpy spy(codec, &TXcmp::chgDisp);
        emit rxRing->Data();
        QCOMPARE(spy.count(), 2);
        XcmpDispRec r;
        QVERIFY(codec->getDisp(&r));
        QCOMPARE(r.text, QStringLiteral("A"));
        QVERIFY(codec->getDisp(&r));
        QCOMPARE(r.text, QStringLiteral("B"));
    }

    // A panel that never pops a queue does not make it grow without end: the
    // newest items are kept.
    void unreadQueueKeepsNewest()
    {
        // 44 more than the queue holds, so ids 0 to 43 must be pushed out and 44 must be the
        // oldest one left.
        const int pushed = int(TXcmp::QueuePlaces) + 44;
        for (int k = 0; k < pushed; ++k) {
            QByteArray m = hex("B4 02 01 09 00 00 00 01 00 00 00 00 00 00");
            // The id sits in bytes 5 and 6, high byte first, so each message carries its own
            // sequence number; k = 300 would be 01 2C.
            m[5] = char(k >> 8);
            m[6] = char(k);
            feed(m);
        }
        XcmpIndRec r;
        int n = 0;
        int first = -1;
        while (codec->getInd(&r)) {
            // Ids are not negative here, so -1 marks that nothing has been popped yet and only the
            // first id is remembered.
            if (first < 0)
                first = r.id;
            ++n;
        }
        QCOMPARE(n, int(TXcmp::QueuePlaces));
        QCOMPARE(first, 44);
    }
};

// The codec needs no widgets, so the test runs with a core application and no display.
QTEST_GUILESS_MAIN(TstXcmp)
#include "tst_xcmp.moc"
