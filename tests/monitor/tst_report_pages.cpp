// The statistics pages: record bytes to the texts, bars and LEDs they show,
// the page-id rule and the length check before a page reads a record.
#include "RepRecord.h"
#include "monitor/WDevReportGeneralPages.h"
#include "monitor/WDevReportNetChPages.h"
#include "monitor/WDevReportNetPages.h"
#include "monitor/WDevReportPortDmPages.h"
#include "monitor/WDevReportPortPages.h"
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <memory>

namespace {
// The tab area a window gives its pages: 380 wide.
struct Area {
    // Parent of the pages the tests build. Its fixed width is what pageGeometry expects a page to
    // take as its minimum width.
    QWidget w;
    Area() { w.setFixedSize(380, 280); }
};

// Collects the shown texts in the order given, so one comparison covers a whole group of labels
// and a failure names the index that differs.
QStringList texts(std::initializer_list<QLabel*> labels)
{
    QStringList s;
    for (QLabel* l : labels)
        s << l->text();
    return s;
}
// Same for a page's counter block: texts come in row order, which need not be the order of the
// values in the record.
QStringList texts(const RepCounters& c)
{
    QStringList s;
    for (int i = 0; i < c.size(); ++i)
        s << c.label(i)->text();
    return s;
}
// Draws a row as a string with LED 0 leftmost. Bit 0 therefore comes first and the string reads as
// the mirror image of the binary number: 0x05 lights LEDs 0 and 2 and gives "10100000".
QString leds(const RepLedRow* row)
{
    QString s;
    for (quint8 i = 0; i < row->ledCount(); ++i)
        s += row->isOn(i) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}
// Smallest general record the pages are tested with: 104 bytes. Byte 0 is the flag that selects
// the extended layout; the rest stays zero until a test fills it.
RepRecord general(bool extended) { return RepRecord(104).u8(0, extended ? 1 : 0).u8(1, 5); }
// Smallest port record the pages are tested with: 544 bytes, with the mode in byte 28.
RepRecord port(int mode) { return RepRecord(544).u8(28, quint8(mode)); }
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data, if there is one. The tests share one area, but every page lives on the stack or in a
// unique_ptr, so it is gone before the area and the area never deletes it. Most tests follow one
// path: build a record, hand it to Offer, compare the widgets.
class TstReportPages : public QObject
{
    Q_OBJECT
    Area area;

private slots:
    // The page takes its minimum width from the area but has no upper limit, so it can still grow
    // with its window.
    void pageGeometry()
    {
        WDevReportGeneralSys p(&area.w, 1, 0);
        QCOMPARE(p.minimumWidth(), 380);
        QCOMPARE(p.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(p.objectName(), ru("Система"));
    }

    // The same uptime and idle count go to both processors, so a row's two loads differ only
    // through the scale each processor applies to its idle count.
    void generalLoad_data()
    {
        QTest::addColumn<quint32>("uptime");
        QTest::addColumn<quint32>("idle");
        QTest::addColumn<QString>("uptimeText");
        QTest::addColumn<int>("dspLoad");
        QTest::addColumn<int>("mcuLoad");
        // With no uptime there is nothing to divide by; the load must come out as 0 even though
        // the idle count is not.
        QTest::newRow("uptime 0") << 0u << 5000000u << "0" << 0 << 0;
        QTest::newRow("uptime 1, idle 0") << 1u << 0u << "1" << 100 << 100;
        // One DSP idle count weighs 29 against 96e6 per unit of uptime: 29e6 of 96e6 is idle,
        // which leaves 69.79 %, cut to 69.
        QTest::newRow("idle 1000000") << 1u << 1000000u << "1" << 69 << 84;
        // 29 * 3310345 is 96000005, five more than 96e6, so the DSP load is a tiny negative
        // fraction. Cutting it to a whole number gives 0, which the bar still accepts, unlike the
        // -20 % in generalNegativeLoadKeepsBar.
        QTest::newRow("load just below 0 truncates to 0") << 7u << 3310345u << "7" << 0 << 48;
        // The largest 32-bit value must show as unsigned, not as -1.
        QTest::newRow("widest uptime") << 0xFFFFFFFFu << 0u << "4294967295" << 100 << 100;
    }
    void generalLoad()
    {
        QFETCH(quint32, uptime);
        QFETCH(quint32, idle);
        WDevReportGeneralSys p(&area.w, 1, 0);
        // The DSP pair, uptime then idle count, lies at 28 and 32, the MCU pair at 44 and 48. The
        // MCU pair is part of the extended layout, hence general(true).
        const RepRecord r = general(true).u32(28, uptime).u32(32, idle).u32(44, uptime).u32(48, idle);
        p.Offer(0, r.data(), r.size());
        QTEST(p.dspUptime->text(), "uptimeText");
        QTEST(p.mcuUptime->text(), "uptimeText");
        QTEST(p.dspLoad->value(), "dspLoad");
        QTEST(p.mcuLoad->value(), "mcuLoad");
    }

    // A load below zero must leave the bar at its last good value. QProgressBar::setValue has this
    // effect by itself, as it ignores values outside the bar's range. The first Offer puts a known
    // 69 there to be kept.
    void generalNegativeLoadKeepsBar()
    {
        WDevReportGeneralSys p(&area.w, 1, 0);
        RepRecord r = general(true).u32(28, 1).u32(32, 1000000);
        p.Offer(0, r.data(), r.size());
        QCOMPARE(p.dspLoad->value(), 69);
        r.u32(32, 4000000); // (96e6 - 116e6) / 96e6: -20 %
        p.Offer(0, r.data(), r.size());
        QCOMPARE(p.dspLoad->value(), 69);
        QCOMPARE(p.dspUptime->text(), QString("1"));
    }

    // Bit 0 of the state word says whether the link is on; the two bits above it give speed and
    // duplex mode and count only when it is set. State 6 has both upper bits but not bit 0, so
    // speed and mode show dashes.
    void generalPhy_data()
    {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<quint32>("state");
        QTest::addColumn<QStringList>("shown");
        const int noFlag = 36;
        Q_UNUSED(noFlag);
        QTest::newRow("off, speed and mode bits ignored")
            << true << 6u << QStringList{ru("Отключен"), "-", "-", "13", "11", "12", "16", "14", "15"};
        QTest::newRow("on, 10 half") << true << 1u
                                     << QStringList{ru("Включен"), "10BASE-T", "Half duplex", "13", "11", "12", "16", "14", "15"};
        QTest::newRow("on, 100 full") << true << 7u
                                      << QStringList{ru("Включен"), "100BASE-TX", "Full duplex", "13", "11", "12", "16", "14", "15"};
        QTest::newRow("basic layout") << false << 7u
                                      << QStringList{ru("Включен"), "100BASE-TX", "Full duplex", "13", "11", "12", "16", "14", "15"};
    }
    // The block is seven 32-bit values, state first, and its place depends on the flag in byte 0:
    // offset 76 in the extended layout, 36 in the basic one. The six counters get 11 to 16 in
    // record order, and the expected texts show the different order of the rows.
    void generalPhy()
    {
        QFETCH(bool, extended);
        QFETCH(quint32, state);
        WDevReportGeneralPhy p(&area.w, 1, 0);
        RepRecord r = general(extended);
        const int at = extended ? 76 : 36;
        r.u32(at, state);
        for (int i = 1; i < 7; ++i)
            r.u32(at + 4 * i, quint32(10 + i));
        // The other layout's block holds something else.
        const int other = extended ? 36 : 76;
        // All ones in the unused place make a wrong choice of layout visible: every counter would
        // read 4294967295.
        for (int i = 0; i < 7; ++i)
            r.u32(other + 4 * i, 0xFFFFFFFF);
        p.Offer(0, r.data(), r.size());
        QTEST(texts({p.state, p.speed, p.mode, p.txFrames, p.txSingle, p.txMultiple, p.rxFrames, p.rxCrc, p.rxAlign}),
              "shown");
    }

    // The error counters exist only in the extended layout. Without the flag the same offsets hold
    // the PHY block, so the page must leave its texts alone.
    void generalExtOnlyWithFlag()
    {
        WDevReportGeneralExt p(&area.w, 10, 0);
        QCOMPARE(p.objectName(), ru("Ошибки"));
        RepRecord r = general(false);
        // Writes 1 to 8 at the eight counter offsets. From the third value on the index jumps by
        // two, which skips 44 and 48, where the MCU uptime and idle count lie.
        for (int i = 0; i < 8; ++i)
            r.u32(36 + 4 * (i < 2 ? i : i + 2), quint32(i + 1)); // 36, 40, 52 .. 72
        p.Offer(0, r.data(), r.size());
        QCOMPARE(texts(p.counters).join(QLatin1Char(' ')), QString("- - - - - - - -"));
        r.u8(0, 1);
        r.u32(68, 0xFFFFFFFF);
        p.Offer(0, r.data(), r.size());
        // Rows: Ethernet TX FIFO (68), RX (64), RX FIFO (72); MCU TX FIFO (56),
        // MCU RX (52), MCU RX FIFO (60), DSP RX (36), DSP->MCU (40).
        QCOMPARE(texts(p.counters), (QStringList{"4294967295", "6", "8", "4", "3", "5", "1", "2"}));
        // Once filled, the page keeps its last values when a record arrives without the flag; it
        // does not go back to dashes. The new value 1 at 68 would show if the page had read it.
        r.u8(0, 0).u32(68, 1);
        p.Offer(0, r.data(), r.size());
        QCOMPARE(p.counters.label(0)->text(), QString("4294967295"));
    }

    // Each page gets one record with an id it must refuse and one that is a single byte too short.
    // The ids depend on the page: the LCP page takes 4 and refuses 9, the jitter page the other
    // way round.
    void wrongIdOrShortRecordChangesNothing_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("length");
        QTest::newRow("general page, id 4") << 0 << 4 << 104;
        QTest::newRow("general page, 103 bytes") << 0 << 0 << 103;
        QTest::newRow("network page, id 0") << 1 << 0 << 316;
        QTest::newRow("network application page, 315 bytes") << 1 << 4 << 315;
        QTest::newRow("LCP page, id 9") << 2 << 9 << 70;
        QTest::newRow("LCP page, 69 bytes") << 2 << 4 << 69;
        QTest::newRow("jitter page, id 4") << 3 << 4 << 16;
        QTest::newRow("jitter page, 15 bytes") << 3 << 9 << 15;
        QTest::newRow("port page, id 4") << 4 << 4 << 544;
        QTest::newRow("port page, 543 bytes") << 4 << 0 << 543;
    }
    void wrongIdOrShortRecordChangesNothing()
    {
        QFETCH(int, which);
        QFETCH(int, id);
        QFETCH(int, length);
        // The buffer is far longer than any length offered, so a page that skips its length check
        // reads valid memory and fails on the text instead of running past the end. Whatever it
        // read would replace the dash, since even a zero shows as "0" or a state name.
        const RepRecord r = RepRecord(2048).u32(0, 1).u32(4, 1).u32(28, 1).u32(268, 5).u32(312, 1).u8(28, 0);
        // Owns the page through the common base, so that one Offer call below serves every case.
        // The probe is a label inside that page and is valid only as long as the page is.
        std::unique_ptr<WDevReportPage> page;
        QLabel* probe = nullptr;
        switch (which) {
        case 0: {
            auto* p = new WDevReportGeneralSys(&area.w, 1, 0);
            probe = p->dspUptime;
            page.reset(p);
            break;
        }
        case 1: {
            auto* p = new WDevNtReportNetApp(&area.w, 1, 4);
            probe = p->counters.label(0);
            page.reset(p);
            break;
        }
        case 2: {
            auto* p = new WDevReportNetChLcp(&area.w, 1, 4);
            probe = p->state;
            page.reset(p);
            break;
        }
        case 3: {
            auto* p = new WDevReportNetChJBuf(&area.w, 1, 9);
            probe = p->decoded;
            page.reset(p);
            break;
        }
        default: {
            auto* p = new WDevReportPortNtAud(&area.w, 1);
            probe = p->head.resets;
            page.reset(p);
            break;
        }
        }
        // Only the id or the length is wrong in a row, never both, so each check is tested alone.
        page->Offer(quint8(id), r.data(), length);
        QCOMPARE(probe->text(), QString("-"));
    }

    void netArp_data()
    {
        QTest::addColumn<QList<int>>("entry"); // six words: address high, low, time, MAC
        QTest::addColumn<QStringList>("shown"); // address, MAC, time
        QTest::newRow("zeros") << QList<int>{0, 0, 0, 0, 0, 0} << QStringList{"0.0.0.0", "00:00:00:00:00:00", "0"};
        QTest::newRow("address, MAC, widest time")
            << QList<int>{0xC0A8, 0x0001, 65535, 0x0011, 0x2233, 0xAABB}
            << QStringList{"192.168.0.1", "00:11:22:33:AA:BB", "65535"};
        QTest::newRow("one-digit bytes keep their zero")
            << QList<int>{0xFFFF, 0xFFFF, 1, 0x0A0B, 0x0C0D, 0xFFFF}
            << QStringList{"255.255.255.255", "0A:0B:0C:0D:FF:FF", "1"};
    }
    // The table has 16 entries of 12 bytes from offset 28, so the last one starts at 208 and ends
    // at 220, where the IP counters begin. Testing the last row catches a wrong entry size or
    // start that the first row would hide.
    void netArp()
    {
        QFETCH(QList<int>, entry);
        WDevNtReportNetArp p(&area.w, 1, 4);
        QCOMPARE(texts({p.rows[0].ip, p.rows[0].mac, p.rows[0].time}),
                 (QStringList{"000.000.000.000", "00:00:00:00:00:00", "0000"}));
        RepRecord body(316);
        // Entry 15 (the last row) gets the words; entry 0 stays zero.
        body.words(28 + 12 * 15, {quint16(entry[0]), quint16(entry[1]), quint16(entry[2]), quint16(entry[3]),
                                  quint16(entry[4]), quint16(entry[5])});
        p.Offer(4, body.data(), body.size());
        QTEST(texts({p.rows[15].ip, p.rows[15].mac, p.rows[15].time}), "shown");
        QCOMPARE(texts({p.rows[0].ip, p.rows[0].mac, p.rows[0].time}),
                 (QStringList{"0.0.0.0", "00:00:00:00:00:00", "0"}));
    }

    // Every 32-bit value holds its own offset, so each expected text names the place a row was
    // read from. The blocks follow each other: MAC from 0, IP from 220, UDP from 244 and
    // application from 268, up to the end at 316.
    void netCounters()
    {
        RepRecord body(316);
        for (int at = 0; at < 316; at += 4)
            body.u32(at, quint32(at));
        // The last value of the record, set to all ones to check both the end of the block and
        // unsigned display.
        body.u32(312, 0xFFFFFFFF);
        WDevNtReportNetMac mac(&area.w, 1, 4);
        WDevNtReportNetIp ip(&area.w, 1, 4);
        WDevNtReportNetUdp udp(&area.w, 1, 4);
        WDevNtReportNetApp app(&area.w, 1, 4);
        for (WDevReportPage* p : std::initializer_list<WDevReportPage*>{&mac, &ip, &udp, &app})
            p->Offer(4, body.data(), body.size());
        // Packets before bytes on every page's rows; the blocks lie bytes first
        // except the application block.
        QCOMPARE(texts(mac.counters), (QStringList{"4", "0", "8", "16", "12", "20", "24"}));
        QCOMPARE(texts(ip.counters), (QStringList{"224", "220", "232", "228", "236", "240"}));
        QCOMPARE(texts(udp.counters), (QStringList{"248", "244", "256", "252", "260", "264"}));
        QCOMPARE(texts(app.counters), (QStringList{"268", "272", "276", "280", "284", "288", "292", "296", "300",
                                                   "304", "308", "4294967295"}));
    }

    // The two protocols number their states differently: LCP has names up to 2, TCP up to 8. The
    // first number past the names and the largest possible one must both give "Error" and not
    // index past a table.
    void linkPages_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("stateText");
        QTest::newRow("LCP 0") << false << 0 << "Listen";
        QTest::newRow("LCP 1") << false << 1 << "SynSent";
        QTest::newRow("LCP 2") << false << 2 << "Connected";
        QTest::newRow("LCP 3") << false << 3 << "Error";
        QTest::newRow("LCP 65535") << false << 65535 << "Error";
        QTest::newRow("TCP 2") << true << 2 << "SynRecv";
        QTest::newRow("TCP 8") << true << 8 << "Close";
        QTest::newRow("TCP 9") << true << 9 << "Error";
    }
    void linkPages()
    {
        QFETCH(bool, tcp);
        QFETCH(int, state);
        RepRecord b(540);
        b.u16(0, quint16(state));
        if (tcp) {
            WDevReportNetChTcp p(&area.w, 1, 4);
            // Each port comes before its address: controller port at 2 and address at 4, then
            // recipient port at 8 and address at 10. 0x0AFEFE64 reads byte by byte as
            // 10.254.254.100.
            b.u16(2, 30010).u32(4, 0x0AFEFE64).u16(8, 80).u32(10, 0xC0A8010A);
            // In the TCP block the size of a buffer comes before its fill level. 2 of 3 gives 66,
            // cut from 66.67; a size of 0 must give an empty bar and no division, whatever the
            // fill level says.
            b.u16(14, 3).u16(16, 2).u16(18, 0).u16(20, 7); // receive 2 of 3, transmit size 0
            for (int i = 0; i < 10; ++i)
                b.u32(22 + 4 * i, quint32(100 + i));
            // Overrides three of the running numbers. The delay at 54 is fixed-point with 16
            // fraction bits, so 0x00018000 is 1.5; the timer at 58 counts in 1/32, so 100 gives
            // 3.1250.
            b.u32(22, 0xFFFFFFFF).u32(54, 0x00018000).u32(58, 100);
            p.Offer(4, b.data(), b.size());
            QTEST(p.tcp.state->text(), "stateText");
            QCOMPARE(texts({p.tcp.ctrlAddr, p.tcp.rcptAddr}), (QStringList{"10.254.254.100 [30010]", "192.168.1.10 [80]"}));
            QCOMPARE(p.tcp.rxBar->value(), 66);
            QCOMPARE(p.tcp.txBar->value(), 0);
            QCOMPARE(texts({p.tcp.packetsSent, p.tcp.bytesSent, p.tcp.packetsRecv, p.tcp.bytesRecv, p.tcp.rxErrors,
                            p.tcp.ackErrors, p.tcp.retrans, p.tcp.established, p.tcp.delay, p.tcp.timer}),
                     (QStringList{"101", "4294967295", "103", "102", "104", "105", "106", "107", "1.5000", "3.1250"}));
        } else {
            WDevReportNetChLcp p(&area.w, 1, 4);
            b.u16(2, 1).u32(4, 0).u16(8, 2).u32(10, 0x01020304);
            // The reverse of the TCP block: here the fill level comes first and the size second,
            // again 2 of 3.
            b.u16(14, 2).u16(16, 3);
            for (int i = 0; i < 13; ++i)
                b.u32(18 + 4 * i, quint32(200 + i));
            // Delay and timer use the TCP page's scales but lie at 22 and 38: 1.5 again, and 32 /
            // 32 = 1.
            b.u32(22, 0x00018000).u32(38, 32);
            p.Offer(4, b.data(), b.size());
            QTEST(p.state->text(), "stateText");
            QCOMPARE(texts({p.ctrlAddr, p.rcptAddr}), (QStringList{"0.0.0.0 [1]", "1.2.3.4 [2]"}));
            QCOMPARE(p.txBar->value(), 66);
            QCOMPARE(texts({p.established, p.delay, p.dataPacketsSent, p.dataBytesSent, p.retrans, p.timer,
                            p.dataPacketsRecv, p.dataBytesRecv, p.audPacketsSent, p.audBytesSent, p.audPacketsRecv,
                            p.audBytesRecv, p.audLost}),
                     (QStringList{"200", "1.5000", "202", "203", "204", "1.0000", "206", "207", "208", "209", "210",
                                  "211", "212"}));
        }
    }

    // Receive address at 62, five receive ports from 66, transmit address at 76, then one 92-byte
    // block per service from 80, which ends exactly at 540. Checking the first and the fifth
    // service pins down the step between blocks.
    void rtpPage()
    {
        WDevReportNetChRtp p(&area.w, 1, 4);
        RepRecord b(540);
        b.u32(62, 0x0A000001).u32(76, 0x0A000002);
        for (int k = 0; k < 5; ++k) {
            const int s = 80 + 92 * k;
            b.u16(66 + 2 * k, quint16(5000 + k));
            // The transmit values open the block and the receive values start at 44. An SSRC shows
            // as hex without leading zeros, so 0 becomes "0x0".
            b.u32(s, quint32(6000 + k)).u32(s + 4, k == 0 ? 0 : 0x0000ABCD).u32(s + 8, 8);
            b.u32(s + 44, 0xFFFFFFFF).u32(s + 48, quint32(96 + k));
        }
        p.Offer(4, b.data(), b.size());
        QCOMPARE(texts({p.rxAddr, p.txAddr}), (QStringList{"10.0.0.1", "10.0.0.2"}));
        QCOMPARE(texts({p.rxPort[0], p.txPort[0], p.rxSsrc[0], p.txSsrc[0], p.rxPt[0], p.txPt[0]}),
                 (QStringList{"5000", "6000", "0xffffffff", "0x0", "96", "8"}));
        QCOMPARE(texts({p.rxPort[4], p.txPort[4], p.txSsrc[4], p.rxPt[4]}), (QStringList{"5004", "6004", "0xabcd", "100"}));
    }

    // The third constructor argument picks the service, not a record id: 2 is "TMS", whose block
    // starts at 264. Each word holds its index in the block, so a plain counter's text tells which
    // word it came from.
    void rtcpPage()
    {
        WDevReportNetChRtpc p(&area.w, 1, 2);
        QCOMPARE(p.objectName(), QString("TMS"));
        QCOMPARE(p.srNtp->text(), QString("1970:0:0:10:34:21,9179"));
        QCOMPARE(p.rxNumber->text(), QString("-"));
        RepRecord b(540);
        const int s = 80 + 92 * 2; // body 264, record 268
        QCOMPARE(s, 264);
        for (int w = 0; w < 23; ++w)
            b.u32(s + 4 * w, quint32(w));
        // Word 6 packs two values: the top byte is the lost fraction in 1/256 and the low 24 bits
        // are the lost count. 0x80000005 gives 128 / 256 = 50.00 % and 5 packets.
        b.u32(s + 24, 0x80000005).u32(s + 32, 0x00018000).u32(s + 36, 0x00010000);
        // NTP seconds count from 1900, so 70 years of 31556926 seconds land exactly on 1970 with
        // all other fields zero. The product is over 2^31 and needs the unsigned literals. The
        // fraction is shown in ten-thousandths, and all ones rounds up to 10000.
        b.u32(s + 72, 70u * 31556926u).u32(s + 76, 0xFFFFFFFF);
        b.u32(s + 4 * 22, 0xFFFFFFFF);
        b.u32(80 + 92 * 1 + 4 * 13, 77); // another service's block is not this page's
        p.Offer(9, b.data(), b.size()); // a jitter-buffer id: ignored
        QCOMPARE(p.rxNumber->text(), QString("-"));
        p.Offer(4, b.data(), b.size());
        QCOMPARE(texts({p.rxNumber, p.rxPackets, p.rxLost, p.rxBytes, p.txNumber, p.txPackets, p.txBytes, p.srPackets,
                        p.srBytes, p.rrNumber}),
                 (QStringList{"13", "14", "15", "17", "3", "4", "5", "21", "4294967295", "7"}));
        // These are words divided by 65536: word 16 gives 0.00024, word 20 gives 0.00031 and word
        // 10 gives 0.00015, each rounded to four places.
        QCOMPARE(texts({p.rxJitter, p.srRtp, p.rrJitter, p.rptDelay}),
                 (QStringList{"0.0002", "0.0003", "1.5000", "0.0002"}));
        QCOMPARE(texts({p.srNtp, p.rrLost, p.rrPercent, p.rptTime}),
                 (QStringList{"1970:0:0:0:0:0,10000", "5", "50.00", "1900:0:0:0:0:1,0"}));
        // The largest fraction is 255 / 256, shown as 99.61, so this field never reaches 100. The
        // count must be 0, with nothing of the top byte leaking into it.
        b.u32(s + 24, 0xFF000000);
        p.Offer(4, b.data(), b.size());
        QCOMPARE(texts({p.rrLost, p.rrPercent}), (QStringList{"0", "99.61"}));
    }

    // The first two words are seconds with 16 fraction bits, shown in milliseconds: 0x148 is 328 /
    // 65536 s = 5.00. The loss is lost over decoded, not over their sum: 3 / 200 = 1.5 %. With
    // nothing decoded it must stay 0 despite 3 lost.
    void jitterPage_data()
    {
        QTest::addColumn<QList<quint32>>("words");
        QTest::addColumn<QStringList>("shown"); // jitter, load, decoded, lost, percent
        QTest::newRow("nothing decoded") << QList<quint32>{0x00000148, 0x00010000, 0, 3}
                                         << QStringList{"5.00", "1000.00", "0", "3", "0.0000"};
        QTest::newRow("200 decoded, 3 lost") << QList<quint32>{0, 0, 200, 3} << QStringList{"0.00", "0.00", "200", "3", "1.5000"};
        QTest::newRow("widest") << QList<quint32>{0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF}
                                << QStringList{"65535999.98", "0.00", "4294967295", "4294967295", "100.0000"};
    }
    void jitterPage()
    {
        QFETCH(QList<quint32>, words);
        WDevReportNetChJBuf p(&area.w, 1, 9);
        RepRecord b(16);
        for (int i = 0; i < 4; ++i)
            b.u32(4 * i, words[i]);
        // The same 16 bytes under the id of the network record must be ignored; the length alone
        // would let them through.
        p.Offer(4, b.data(), b.size());
        QCOMPARE(p.decoded->text(), QString("-"));
        p.Offer(9, b.data(), b.size());
        QTEST(texts({p.jitter, p.load, p.decoded, p.lost, p.lossPercent}), "shown");
    }

    // Builds the audio page with 1 and with 10 as its second argument. Both have the buffer bar,
    // but only the second shows it. isVisibleTo answers this although neither page is ever shown
    // on screen.
    void portHeadAndAudio()
    {
        WDevReportPortNtAud low(&area.w, 1);
        WDevReportPortNtAud top(&area.w, 10);
        QCOMPARE(low.head.mode->text(), ru("Транзит аудио"));
        QVERIFY(low.findChildren<QProgressBar*>().size() == 1 && !low.buffer->isVisibleTo(&low));
        QVERIFY(top.buffer->isVisibleTo(&top));
        RepRecord r = port(0);
        // In the word at 30 only the low byte drives the channel LEDs, so the 0xFF above it must
        // not matter. The reset counter at 40 is shown signed, unlike the error counters of the
        // other pages.
        r.u16(30, 0xFF05).u32(40, 0x80000000).u8(44, 0x81).u8(45, 0x01).u16(32, 50).u16(34, 100);
        top.Offer(0, r.data(), r.size());
        QCOMPARE(leds(top.head.channels), QString("10100000"));
        QCOMPARE(top.head.resets->text(), QString("-2147483648"));
        QCOMPARE(leds(top.port), QString("1"));
        QCOMPARE(leds(top.terminals), QString("10000001"));
        QCOMPARE(top.buffer->value(), 50);
        // 0xFE has every bit but bit 0 set, and the port LED must go out: only bit 0 counts.
        r.u16(32, 300).u16(34, 200).u8(44, 0).u8(45, 0xFE); // 150 %: the bar keeps 50
        top.Offer(0, r.data(), r.size());
        QCOMPARE(top.buffer->value(), 50);
        QCOMPARE(leds(top.port), QString("0"));
        QCOMPARE(leds(top.terminals), QString("00000000"));
    }

    void portGm_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << ru("  [ Отключено ]");
        QTest::newRow("3") << 3 << ru("  [ Включение 2 ]");
        QTest::newRow("4") << 4 << ru("  [ Готов к работе ]");
        QTest::newRow("6") << 6 << ru("  [ Выключение 1 ]");
        QTest::newRow("7") << 7 << "-";
    }
    // States 0 to 6 have a name and anything above shows a dash. The mode text is already there
    // before the first record, as it comes from the page and not from the data.
    void portGm()
    {
        QFETCH(int, state);
        WDevReportPortNtGm p(&area.w, 1);
        QCOMPARE(p.head.mode->text(), QString("MOTOROLA GM"));
        RepRecord r = port(2);
        // The two byte pairs get mirrored patterns, 0x0F at 52 and 0xF0 at 54, so swapped terminal
        // rows would show. Byte 56 holds two flags: bit 0 for bat and bit 1 for vdd, so 2 lights
        // only the second.
        r.u16(62, quint16(state)).u8(53, 1).u8(52, 0x0F).u8(55, 1).u8(54, 0xF0).u8(56, 2);
        // Voltages are in 1/4096: 6144 gives 1.5000 and the largest word 15.9998.
        r.u32(44, 0x80000000).u32(48, 0xFFFFFFFF).u16(58, 6144).u16(60, 65535);
        // Fill level then size, transmit at 36 and receive at 32: 1 of 4 is 25 %, and a size of 0
        // leaves the bar at 0 even with a level of 3.
        r.u16(36, 1).u16(38, 4).u16(32, 3).u16(34, 0);
        p.Offer(0, r.data(), r.size());
        QTEST(p.state->text(), "text");
        QCOMPARE(leds(p.radio) + leds(p.terminals) + leds(p.radioPtt) + leds(p.terminalPtt) + leds(p.bat) + leds(p.vdd),
                 QString("1" "11110000" "1" "00001111" "0" "1"));
        QCOMPARE(texts({p.rxErrors, p.retrans, p.batVolts, p.vddVolts}),
                 (QStringList{"2147483648", "4294967295", "  [ 1.5000 ]", "  [ 15.9998 ]"}));
        QCOMPARE(p.txd->value(), 25);
        QCOMPARE(p.rxd->value(), 0);
    }

    // One record with mode byte 3 goes to all three pages and each reads it, so the pages do not
    // check the mode themselves.
    void portDmSmRep()
    {
        WDevReportPortNtDm dm(&area.w, 1);
        WDevReportPortNtSm sm(&area.w, 1);
        WDevReportPortNtRep rep(&area.w, 1);
        QCOMPARE(texts({dm.head.mode, sm.head.mode, rep.head.mode}),
                 (QStringList{"MOTOROLA DM", ru("Радио IO"), ru("Ретраслятор")}));
        QStringList pins;
        for (const auto* t : sm.contacts->textItems())
            pins << t->text();
        QCOMPARE(pins, (QStringList{"3", "16", "4", "17", "5", "18", "6", "19"}));
        RepRecord r = port(3);
        r.u8(45, 1).u8(44, 2).u8(46, 4).u16(48, 4096).u16(50, 2048).u16(36, 1).u16(38, 2).u16(32, 1).u16(34, 1);
        // The word at 52 has two readings: contact bits for one page and the PTT timer for the
        // repeater page, whose own contacts are at 54.
        r.u16(52, 0x0103).u16(54, 0xFF80);
        dm.Offer(0, r.data(), r.size());
        sm.Offer(0, r.data(), r.size());
        rep.Offer(0, r.data(), r.size());
        QCOMPARE(leds(dm.radio) + leds(dm.terminals) + leds(dm.ptt), QString("1" "01000000" "00100000"));
        QCOMPARE(texts({dm.supply, dm.rssi}), (QStringList{"1.0000", "0.5000"}));
        QCOMPARE(dm.txd->value(), 50);
        QCOMPARE(dm.rxd->value(), 100);
        QCOMPARE(leds(sm.contacts), QString("11000000")); // +52, high byte ignored
        QCOMPARE(leds(rep.contacts), QString("00000001")); // +54, high byte ignored
        QCOMPARE(rep.pttTimer->text(), QString("5.00"));   // 259 / 50
        QCOMPARE(texts({rep.bat, rep.rssi, sm.bat}), (QStringList{"1.0000", "0.5000", "1.0000"}));
    }

    // All six pages read one record, in which most values equal their own offset, so each text
    // shows where its row was read.
    void dmLinkPages()
    {
        WDevReportPortNtDmApp app(&area.w, 10);
        const QList<QLabel*> all = app.findChildren<QLabel*>();
        QStringList heads;
        for (QLabel* l : all)
            if (l->text() == ru("Приложения") || l->text() == ru("Кол-во") || l->text() == ru("Байт"))
                heads << l->text();
        // findChildren promises no useful order here, so both lists are sorted. Comparing whole
        // lists also checks that each heading appears just once.
        heads.sort();
        QStringList want{ru("Приложения"), ru("Кол-во"), ru("Байт")};
        want.sort();
        QCOMPARE(heads, want);
        QCOMPARE(app.xnl.packetsSent->text(), QString("-"));

        RepRecord r = port(3);
        // Each block's values are their record offsets.
        for (int at = 52; at < 128; at += 4)
            r.u32(at, quint32(at));
        for (int at = 150; at < 314; at += 4)
            r.u32(at, quint32(at));
        // The head of the TCP block, left out by the two loops above. It has the layout of
        // linkPages moved up by 128: state, port and address pairs, then size before level for
        // receive (0, 5) and transmit (200, 100).
        r.u16(128, 3).u16(130, 80).u32(132, 0xC0A8010A).u16(136, 0).u32(138, 0);
        r.u16(142, 0).u16(144, 5).u16(146, 200).u16(148, 100);
        WDevReportPortNtDmXnl xnl(&area.w, 10);
        WDevReportPortNtDmTcp tcp(&area.w, 10);
        WDevReportPortNtDmUdp udp(&area.w, 10);
        WDevReportPortNtDmIp ip(&area.w, 10);
        WDevReportPortNtDmMac mac(&area.w, 10);
        for (WDevReportPage* p : std::initializer_list<WDevReportPage*>{&app, &xnl, &tcp, &udp, &ip, &mac})
            p->Offer(0, r.data(), r.size());
        QCOMPARE(texts(xnl.counters), (QStringList{"302", "306", "310"}));
        QCOMPARE(texts({app.xnl.packetsSent, app.xnl.bytesSent, app.xnl.packetsRecv, app.xnl.bytesRecv}),
                 (QStringList{"206", "210", "214", "218"}));
        // Service blocks are 16 bytes and follow the XNL one at 206, so the fifth starts at 206 +
        // 16 * 5 = 286 and its last value is at 298.
        QCOMPARE(texts({app.services[4].packetsSent, app.services[4].bytesRecv}), (QStringList{"286", "298"}));
        QCOMPARE(texts({tcp.tcp.ctrlAddr, tcp.tcp.rcptAddr, tcp.tcp.state, tcp.tcp.packetsSent, tcp.tcp.bytesSent}),
                 (QStringList{"192.168.1.10 [80]", "0.0.0.0 [0]", "Connected", "154", "150"}));
        QCOMPARE(tcp.tcp.rxBar->value(), 0);
        QCOMPARE(tcp.tcp.txBar->value(), 50);
        QCOMPARE(texts(udp.counters), (QStringList{"108", "104", "116", "112", "120", "124"}));
        QCOMPARE(texts(ip.counters), (QStringList{"84", "80", "92", "88", "96", "100"}));
        QCOMPARE(texts(mac.counters), (QStringList{"56", "52", "60", "68", "64", "72", "76"}));
    }

    // Four channels of 13 words each start at 314, 52 bytes apart. A word holds 100 * channel +
    // index, so "302" is word 2 of the last channel. In the OTG table the first index is the row
    // and the second the channel.
    void dmInterfacePages()
    {
        WDevReportPortNtDmCdc cdc(&area.w, 10);
        WDevReportPortNtDmOtg otg(&area.w, 10);
        QCOMPARE(otg.values[0][0]->text(), QString("-"));
        RepRecord r = port(3);
        for (int ch = 0; ch < 4; ++ch)
            for (int w = 0; w < 13; ++w)
                r.u32(314 + 52 * ch + 4 * w, quint32(100 * ch + w));
        r.u32(366 + 4, 5);                     // interrupt channel, word 1
        // The record has NYET before NAK while the page lists NAK first, so the two get different
        // values to catch a swap.
        r.u32(470 + 44, 7).u32(470 + 48, 9);   // data transmit: NYET 7, NAK 9
        r.u32(314, 0xFFFFFFFF);
        cdc.Offer(0, r.data(), r.size());
        otg.Offer(0, r.data(), r.size());
        QCOMPARE(cdc.values[0]->text(), QString("4294967295"));
        QCOMPARE(cdc.values[4]->text(), QString("5")); // sixth row of the page
        QCOMPARE(cdc.values[11]->text(), QString("302"));
        QCOMPARE(otg.values[0][1]->text(), QString("103")); // AHBERR of the interrupt channel
        QCOMPARE(otg.values[8][3]->text(), QString("9"));   // NAK row
        QCOMPARE(otg.values[9][3]->text(), QString("7"));   // NYET row
    }
};

QTEST_MAIN(TstReportPages)
#include "tst_report_pages.moc"
