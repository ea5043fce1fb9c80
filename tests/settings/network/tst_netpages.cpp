// The five pages of the controller IP-channel window on their own: defaults, the store
// rules of each page, the words and bits every store keeps, and refusals.
#include "NetRig.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

// Checks how the address, TCP, RTP, LCP and IP pages move values between their fields and a shared
// NetChCfg block. A test usually builds a PageRig, sets fields or loads a prepared block, calls
// Store and inspects words by number or by member. Pages write into the same block, and the
// address page also fills words of the TCP, RTP and LCP groups, so many checks concern words that
// a store must leave alone. Filling the block with a pattern first makes untouched words
// recognisable. Store returns false when it refuses the input.
class TstNetPages : public QObject
{
    Q_OBJECT
private slots:
    void pageBaseTakesTheAreaWidth()
    {
        QWidget parent;
        // An unusual width, so that the result cannot come from a fixed size. The page takes it as
        // a minimum and stays free to grow.
        parent.resize(381, 300);
        WDevNetNtIp page(&parent, 10, 0);
        QCOMPARE(page.minimumWidth(), 381);
        QCOMPARE(page.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    // The count is in bytes and whole 4-byte pairs are converted: 3 gives none, 6 gives one, 8
    // gives two. The first word of a pair becomes the high half, so 1 and 2 give 0x10002. The 7s
    // show which outputs were not written.
    void joinWordsTakesWholePairs()
    {
        const quint16 src[4] = {1, 2, 3, 4};
        quint32 out[3] = {7, 7, 7};
        WDevNetPage::joinWords(src, out, 3);
        QCOMPARE(out[0], 7u);
        WDevNetPage::joinWords(src, out, 6);
        QCOMPARE(out[0], 0x10002u);
        QCOMPARE(out[1], 7u);
        WDevNetPage::joinWords(src, out, 8);
        QCOMPARE(out[1], 0x30004u);
    }

    void addRowPlacesCaptionAndField()
    {
        QWidget panel;
        auto* g = new QGridLayout(&panel);
        // An empty caption with no field makes a spacer: a row with nothing in it that still gets
        // the height of 20.
        WDevNetPage::addRow(&panel, QString(), nullptr);
        auto* box = new QSpinBox(&panel);
        WDevNetPage::addRow(&panel, QStringLiteral("x"), box);
        // Rows are counted from the end, because an empty grid already reports one row and the
        // absolute numbers would depend on that.
        const int row = g->rowCount() - 1;
        QCOMPARE(g->itemAtPosition(row, 1)->widget(), box);
        QCOMPARE(qobject_cast<QLabel*>(g->itemAtPosition(row, 0)->widget())->text(), QStringLiteral("x"));
        QVERIFY(g->itemAtPosition(row - 1, 0) == nullptr);
        QCOMPARE(g->rowMinimumHeight(row - 1), 20);
        QCOMPARE(g->rowMinimumHeight(row), 20);
    }

    // Whatever the block held, the defaults give the same words; words 0, 70 and 82 are
    // no page's and keep what the record held.
    void defaultsByteForByte_data()
    {
        QTest::addColumn<int>("fill");
        QTest::newRow("zero") << 0x00;
        QTest::newRow("ones") << 0xFF;
    }
    void defaultsByteForByte()
    {
        QFETCH(int, fill);
        // The pages are never loaded here, so what they store is what their constructors set.
        PageRig r;
        NetChCfg c = filled(quint8(fill));
        QVERIFY(r.store(c));
        const QVector<int> want = defaultWords();
        // Repeats the fill byte in both halves of a word: 0xFF becomes 0xFFFF.
        const quint16 kept = quint16(fill * 0x0101);
        for (int n = 0; n < NetChCfgWords; ++n) {
            int w = want[n];
            // Three cases: a word that no page owns must equal the fill, a flag word keeps its
            // unnamed bits, and any other word must match exactly. For word 81 and fill 0xFF, the
            // kept 0xFFEC joined with 0x0013 gives 0xFFFF.
            if (w < 0)
                w = kept;
            else if (n == 51 || n == 52 || n == 81)
                w |= kept & ~(n == 51 ? 0x0003 : n == 52 ? 0x0001 : 0x0013); // unnamed bits kept
            QVERIFY2(word(c, n) == quint16(w), qPrintable(QString("word %1: %2, expected %3")
                                                              .arg(n)
                                                              .arg(word(c, n), 4, 16, QChar('0'))
                                                              .arg(quint16(w), 4, 16, QChar('0'))));
        }
    }

    // A block the pages wrote loads and stores back to the same bytes.
    void loadStoreRoundTrip()
    {
        // The first rig gets values that differ from the defaults, on all five pages. If Load
        // skipped one of these fields, the second rig would store its own default over it, for
        // instance 96 in place of the 120.
        PageRig a;
        a.addr->modeList->setCurrentIndex(a.addr->modeList->findData(0));
        a.addr->protoList->setCurrentIndex(a.addr->protoList->findData(1));
        a.addr->ownAddr->setText("192.168.10.3");
        a.addr->remAddr->setText("172.16.0.250");
        a.addr->rtpPort[3]->setValue(40000);
        // 1000 ms is exactly 32 ticks of 31.25 ms, so nothing is lost to rounding on the way
        // through the block.
        a.tcp->retrTime->setValue(1000);
        a.rtp->pt[0]->setValue(120);
        a.lcp->n3->setValue(9);
        a.ip->precedence->setCurrentIndex(5);
        a.ip->reliability->setChecked(true);
        NetChCfg c = filled(0x5A);
        QVERIFY(a.store(c));

        PageRig b;
        b.load(c);
        // Starts as a copy, so words that no page writes compare equal and a difference points to
        // a page.
        NetChCfg d = c;
        QVERIFY(b.store(d));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&d), sizeof d).toHex(),
                 QByteArray(reinterpret_cast<const char*>(&c), sizeof c).toHex());
    }

    // Server mode zeroes the remote address and port of the TCP and LCP groups and sets
    // the three server bits; client mode copies them and clears the bits. Words 6-8 keep
    // the remote values either way.
    void serverClientStoreRules()
    {
        PageRig r;
        NetChCfg c = filled(0);
        r.addr->remAddr->setText("10.1.2.3");
        r.addr->remPort->setValue(40001);
        // Selected by data and not by position: server has data 1 but is the first item, and
        // client has data 0 and is the second.
        r.addr->modeList->setCurrentIndex(r.addr->modeList->findData(0));
        QVERIFY(r.addr->remAddr->isEnabled());
        QVERIFY(r.addr->Store(&c));
        QCOMPARE(int(c.mode), 0);
        // The address takes two words with the first octet on top: 10.1 is 0x0A01 and 2.3 is
        // 0x0203.
        for (int n : {38, 65}) {
            QCOMPARE(word(c, n), quint16(0x0A01));
            QCOMPARE(word(c, n + 1), quint16(0x0203));
        }
        QCOMPARE(int(c.tcpRemPort), 40001);
        QCOMPARE(int(c.lcpRemPort), 40001);
        QCOMPARE(c.tcpFlags & NetTcpServer, 0);
        QCOMPARE(c.rtpFlags & NetRtpServer, 0);
        QCOMPARE(c.lcpFlags & NetLcpServer, 0);

        // Continues on the same block, which now holds the client values, so the zeros below have
        // to be written by this store.
        r.addr->modeList->setCurrentIndex(r.addr->modeList->findData(1));
        QVERIFY(!r.addr->remAddr->isEnabled());
        QVERIFY(!r.addr->remPort->isEnabled());
        QVERIFY(r.addr->Store(&c));
        QCOMPARE(int(c.mode), 1);
        for (int n : {38, 39, 41, 65, 66, 68})
            QCOMPARE(int(word(c, n)), 0);
        QCOMPARE(word(c, 6), quint16(0x0A01));
        QCOMPARE(word(c, 7), quint16(0x0203));
        QCOMPARE(int(c.remPort), 40001);
        QCOMPARE(c.tcpFlags & NetTcpServer, int(NetTcpServer));
        QCOMPARE(c.rtpFlags & NetRtpServer, int(NetRtpServer));
        QCOMPARE(c.lcpFlags & NetLcpServer, int(NetLcpServer));
    }

    // Which ports go into the UDP group depends on the protocol. With protocol 0 the own port
    // takes slot 0 and the other four are zero; with protocol 1 the five RTP ports are copied
    // there.
    void protocolStoreRules()
    {
        PageRig r;
        for (int i = 0; i < 5; ++i)
            r.addr->rtpPort[i]->setValue(31000 + i);
        r.addr->ownPort->setValue(32000);
        // A non-zero fill, so that the zeros expected below prove that they were written.
        NetChCfg c = filled(0xEE);
        QVERIFY(!r.addr->rtpPort[0]->isEnabled());
        QVERIFY(r.addr->Store(&c));
        QCOMPARE(int(c.udpOwnPort[0]), 32000);
        for (int i = 1; i < 5; ++i)
            QCOMPARE(int(c.udpOwnPort[i]), 0);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(int(c.rtpPort[i]), 31000 + i); // saved though disabled
            QCOMPARE(int(c.udpPeerPort[i]), 0);
        }
        QCOMPARE(int(c.udpPeerAddr[0]) | int(c.udpPeerAddr[1]), 0);

        r.addr->protoList->setCurrentIndex(r.addr->protoList->findData(1));
        QVERIFY(r.addr->rtpPort[0]->isEnabled());
        QVERIFY(r.addr->Store(&c));
        QCOMPARE(int(c.protocol), 1);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(int(c.udpOwnPort[i]), 31000 + i);
    }

    // A value that is not in a list falls back to the list's first item, and the next store
    // replaces it in the block. For the mode that means 1, since server comes first.
    void unknownModeAndProtocolLoadAsFirstItems()
    {
        PageRig r;
        NetChCfg c = filled(0);
        r.store(c);
        c.protocol = 7;
        c.mode = 9;
        r.addr->Load(&c);
        QCOMPARE(r.addr->protoList->currentText(), QStringLiteral("V515:LCP"));
        QCOMPARE(r.addr->modeList->currentText(), ru("Сервер"));
        QVERIFY(r.addr->Store(&c));
        QCOMPARE(int(c.protocol), 0);
        QCOMPARE(int(c.mode), 1);
    }

    // Typed through the keyboard into the masked fields.
    void typedAddressIsStored()
    {
        PageRig r;
        r.tabs.show();
        // Emptied and rewound so that the typing starts at the first octet.
        r.addr->ownAddr->clear();
        r.addr->ownAddr->setCursorPosition(0);
        QTest::keyClicks(r.addr->ownAddr, "192.168.1.20");
        NetChCfg c = filled(0);
        QVERIFY(r.addr->Store(&c));
        // 192.168 is 0xC0A8 and 1.20 is 0x0114. The own address is also copied into the IP group,
        // which the last check covers.
        QCOMPARE(int(c.ownAddr[0]), 0xC0A8);
        QCOMPARE(int(c.ownAddr[1]), 0x0114);
        QCOMPARE(int(c.ipOwnAddr[1]), 0x0114);
    }

    // An address the page cannot read refuses the store; only the mode and protocol words
    // are written before the check.
    void badAddressRefused_data()
    {
        // Field numbers index the array in the test: 0 own address, 1 remote address, 2 gateway, 3
        // mask.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("own empty") << 0 << "";
        QTest::newRow("own three parts") << 0 << "10.1.1.";
        QTest::newRow("remote octet 256") << 1 << "10.1.256.4";
        QTest::newRow("remote disabled, empty") << 1 << "...";
        QTest::newRow("gateway 999") << 2 << "999.1.1.1";
        QTest::newRow("mask half typed") << 3 << "255.255";
    }
    void badAddressRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        PageRig r;
        QLineEdit* e[4] = {r.addr->ownAddr, r.addr->remAddr, r.addr->gateway, r.addr->mask};
        e[field]->setText(text);
        r.addr->modeList->setCurrentIndex(1); // client: word 2 becomes 0
        NetChCfg c = filled(0x77);
        QVERIFY(!r.addr->Store(&c));
        // The expected block is built from the same fill: words 1 and 2 hold protocol 0 and client
        // mode, and the remaining words must still be 0x7777.
        NetChCfg want = filled(0x77);
        setWord(want, 1, 0);
        setWord(want, 2, 0);
        QCOMPARE(words(c), words(want));
    }

    // "10" is the beginning of a port number but not yet one the field accepts, so the store is
    // refused before word 3 is written. Typing "25" after it completes 1025 and the same store
    // succeeds.
    void portBeingTypedRefused()
    {
        PageRig r;
        r.tabs.show();
        r.addr->ownPort->setFocus();
        // Selecting all makes the first key replace the default number.
        r.addr->ownPort->selectAll();
        QTest::keyClicks(r.addr->ownPort, "10");
        NetChCfg c = filled(0x77);
        QVERIFY(!r.addr->Store(&c));
        QCOMPARE(word(c, 3), quint16(0x7777));
        QTest::keyClicks(r.addr->ownPort, "25");
        QVERIFY(r.addr->Store(&c));
        QCOMPARE(int(c.ownPort), 1025);
    }

    void distinctPayloadTypes_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::newRow("audio = ARS") << 0 << 1;
        QTest::newRow("audio = telemetry") << 0 << 4;
        QTest::newRow("location = telemetry") << 3 << 4;
    }
    // Two equal payload types refuse the whole store and leave the block untouched. Moving one of
    // them to 111 is enough to make it pass.
    void distinctPayloadTypes()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        PageRig r;
        r.rtp->pt[a]->setValue(110);
        r.rtp->pt[b]->setValue(110);
        NetChCfg c = filled(0x33);
        QVERIFY(!r.rtp->Store(&c));
        QCOMPARE(words(c), words(filled(0x33)));
        r.rtp->pt[b]->setValue(111);
        QVERIFY(r.rtp->Store(&c));
        QCOMPARE(int(c.rtpPt[b]), 111);
        QCOMPARE(int(c.rtpFlags), 0x3333); // word 52 is not this page's
    }

    // The limits are 96 and 127, the dynamic RTP payload types. Loading pulls 20 up and 300 down,
    // and the next store writes the limited values back.
    void payloadTypeOutsideRangeLoadsAtLimit()
    {
        PageRig r;
        NetChCfg c = filled(0);
        r.store(c);
        c.rtpPt[0] = 20;
        c.rtpPt[4] = 300;
        r.rtp->Load(&c);
        QVERIFY(r.rtp->Store(&c));
        QCOMPARE(int(c.rtpPt[0]), 96);
        QCOMPARE(int(c.rtpPt[4]), 127);
    }

    // The block counts ticks of 31.25 ms while the fields show milliseconds, with limits applied
    // on load. 0 ticks becomes the minimum of 31.25 ms and is stored as 1; 40 ticks would be 1250
    // ms, is limited to 1000 and is stored as 32.
    void tcpTimersInTicks()
    {
        PageRig r;
        NetChCfg c = filled(0);
        c.tcpRetrTime = 0;
        c.tcpAckTime = 40;
        c.tcpConnTimer = 150;
        c.tcpKeepTimer = 0;
        c.tcpKeepCount = 0;
        c.tcpFlags = 0xFFFD; // adaptive off, every other bit set
        r.tcp->Load(&c);
        QCOMPARE(r.tcp->retrTime->value(), 31.25);
        QCOMPARE(r.tcp->ackTime->value(), 1000.0);
        QCOMPARE(r.tcp->connTimer->value(), 100);
        QVERIFY(!r.tcp->adaptive->isChecked());
        QVERIFY(r.tcp->Store(&c));
        QCOMPARE(int(c.tcpRetrTime), 1);
        QCOMPARE(int(c.tcpAckTime), 32);
        QCOMPARE(int(c.tcpKeepTimer), 0);
        QCOMPARE(int(c.tcpKeepCount), 0);
        QCOMPARE(int(c.tcpFlags), 0xFFFD);
        // 10000 ms is exactly 320 ticks, while 100 ms is 3.2 ticks and is stored as 3.
        r.tcp->retrTime->setValue(10000);
        r.tcp->closeTime->setValue(100);
        r.tcp->adaptive->setChecked(true);
        QVERIFY(r.tcp->Store(&c));
        QCOMPARE(int(c.tcpRetrTime), 320);
        QCOMPARE(int(c.tcpCloseTime), 3);
        QCOMPARE(int(c.tcpFlags), 0xFFFF);
    }

    // N1 is stored as its size divided by 16, less one: 512 gives 31, and 100 gives 6 whole units
    // and so 5. A loaded 40 would mean 656 and is limited to 512.
    void lcpLimitsAndLinkLoss()
    {
        PageRig r;
        NetChCfg c = filled(0);
        r.store(c);
        c.lcpN1 = 40;
        c.lcpT0 = 200;
        c.lcpT1 = 10;
        c.lcpT2 = 20;
        c.lcpFlags = 0x0010 | 0x8000;
        c.lcpRes0 = 0xABCD;
        r.lcp->Load(&c);
        QCOMPARE(r.lcp->n1->value(), 512);
        // 200 ticks would be 6250 ms and is limited to 5156. On the way back 5156 / 31.25 is just
        // under 165 and is cut to 164, not rounded up.
        QCOMPARE(r.lcp->t0->value(), 5156.0);
        QCOMPARE(r.lcp->t2->value(), 312.5);
        QVERIFY(r.lcp->Store(&c));
        QCOMPARE(int(c.lcpN1), 31);
        QCOMPARE(int(c.lcpT0), 164);
        QCOMPARE(int(c.lcpT2), 10);
        QCOMPARE(int(c.lcpFlags), 0x8010); // both boxes clear; bits 4 and 15 kept
        QCOMPARE(int(c.lcpRes0), 0xABCD);

        r.lcp->n1->setValue(100);
        r.lcp->t3->setValue(100);
        QVERIFY(r.lcp->Store(&c));
        QCOMPARE(int(c.lcpN1), 5);
        QCOMPARE(int(c.lcpT3), 3);

        r.lcp->n3->setValue(255);
        r.lcp->t3->setValue(5156);
        QVERIFY(r.lcp->Store(&c));
        QCOMPARE(int(c.lcpT3), 164);
        // The loss time is (N3 + 1) times T3 in ticks: 256 * 164 = 41984, which still fits a
        // 16-bit word.
        QCOMPARE(int(c.lcpLoss), 41984);
    }

    // The field shows (N3 + 1) times T3 in seconds and updates as either changes: 10 * 1 s gives
    // 10.00, and 6 * 0.5 s gives 3.00. The caption for T1 changes with the adaptive box.
    void lcpLossFieldFollowsN3AndT3()
    {
        PageRig r;
        QCOMPARE(r.lcp->loss->text(), QStringLiteral("6.00"));
        r.lcp->n3->setValue(9);
        QCOMPARE(r.lcp->loss->text(), QStringLiteral("10.00"));
        r.lcp->n3->setValue(5);
        r.lcp->t3->setValue(500);
        QCOMPARE(r.lcp->loss->text(), QStringLiteral("3.00"));
        QVERIFY(r.lcp->t1Caption->text().endsWith(ru(", Т1 мсек.")));
        r.lcp->adaptive->setChecked(false);
        QCOMPARE(r.lcp->t1Caption->text(), ru("Максимальное время повторной передачи"));
    }

    void ipTypeOfService()
    {
        PageRig r;
        NetChCfg c = filled(0);
        // The page uses six bits, three for the precedence and three for the check boxes. The
        // upper bits are dropped on store, unlike the flag words, and the result 0x3F goes to the
        // LCP group as well.
        c.tos = 0xFFFF;
        c.ipMtu = 100;
        r.ip->Load(&c);
        QCOMPARE(r.ip->precedence->currentIndex(), 7);
        QVERIFY(r.ip->lowDelay->isChecked() && r.ip->throughput->isChecked() && r.ip->reliability->isChecked());
        QCOMPARE(r.ip->mtu->value(), 576);
        QVERIFY(r.ip->Store(&c));
        QCOMPARE(int(c.tos), 0x3F);
        QCOMPARE(int(c.lcpTos), 0x3F);
        // Loading limits the MTU to 576 at the bottom, tested above with 100, and to 1500 at the
        // top.
        c.ipMtu = 4000;
        r.ip->Load(&c);
        QCOMPARE(r.ip->mtu->value(), 1500);
    }
};

QTEST_MAIN(TstNetPages)
#include "tst_netpages.moc"
