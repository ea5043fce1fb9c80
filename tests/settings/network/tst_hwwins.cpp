// The Ethernet MAC and PHY, codec-chip and board identity windows, through their real
// widgets; the PHY test packet as the simulated controller receives it.
#include "config/DevIdent.h"
#include "link/LinkRig.h"
#include "settings/network/WCodec.h"
#include "settings/network/WDevBoard.h"
#include "settings/network/WMac.h"
#include "settings/network/WPhy.h"
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>
#include <cstring>
#include <vector>

namespace {
// Drives the codec, MAC, PHY and board windows as a user would and checks the bytes they leave in
// their configuration blocks. A test prepares a block, builds the window on a pointer to it, types
// or clicks, then compares the block with the expected bytes. Building a window at level 0 and
// deleting it at once is how the defaults get written. Saving writes through the pointer given at
// construction, so the block must outlive the window. Tests that need a controller go through a
// LinkRig to one shared simulator and examine the packets it recorded.
template <class T> QByteArray bytes(const T& b) { return QByteArray(reinterpret_cast<const char*>(&b), sizeof b); }
// Prefills a block with a byte pattern before the code under test runs. A byte that the window
// fails to write then still shows the pattern, which a zeroed block would hide whenever the
// expected value is 0.
template <class T> T filledWith(quint8 v)
{
    // Left uninitialised on purpose of the next step: memset covers the whole object, padding
    // included, so whole-object comparisons through bytes() give the same answer on each run.
    T b;
    memset(&b, v, sizeof b);
    return b;
}
// Replaces a field's text as the user would: select all, type.
void retype(QLineEdit* e, const char* keys)
{
    // The field is emptied first and the cursor put back at 0, so the keys land from the first
    // position. With empty keys nothing is typed and the field stays blank, which is how the
    // "empty" rows work. Callers show the window beforehand.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    e->setCursorPosition(0);
    QTest::keyClicks(e, keys);
}
// The literals join into one string before fromHex sees them, and the seam falls in the middle of
// a byte: the first literal has an odd number of digits. Decoding the two parts separately would
// shift the nibbles. The space is skipped by fromHex.
const QByteArray CodecDefaults =
    QByteArray::fromHex("0000800100020065006620041e05000601 0b91030a07c0084009500ce0250626802"
                        "84a2a002b002c");
// PhyCfg with the defaults, as it lies in the record.
const QByteArray PhyDefaults = QByteArray::fromHex("0b0000000a0004000900 01f8120020001100 0b01ae000100") +
                               QByteArray::fromHex("010000000100000001000000010000000100000001000000010000000100"
                                                   "000001000000010000 00");
} // namespace

// The simulator is a single instance held by reference, so what one test does to it would be seen
// by the next. Blocks, by contrast, are local to each test, and the test functions can run in any
// order.
class TstHwWins : public QObject
{
    Q_OBJECT
    v612::V612Sim& sim = v612::V612Sim::get();

private slots:
    // Qt Test calls this before each test function and again before each data row. Without the
    // reset, packets recorded earlier would upset the checks that expect exactly one packet or
    // none.
    void init() { sim.reset(); }

    // --- codec chip ---
    void codecDefaultsByteForByte()
    {
        // 0xAA makes an unwritten byte stand out in the hex comparison.
        auto blk = filledWith<CodecInitCfg>(0xAA);
        // Nothing is shown or clicked here: with 0 as the second argument, building and destroying
        // the window is enough to fill the block.
        delete new WCodec(&blk, 0);
        QCOMPARE(bytes(blk).toHex(), CodecDefaults.toHex());
    }

    // Saving writes the register numbers as well as the values. Slot 7 starts with a wrong number
    // and must come back as in the defaults, so the stored numbers are not taken over from the
    // block.
    void codecSaveRebuildsTheBlock()
    {
        // Starts from the defaults, so any difference after the save comes from the window or from
        // the two deliberate exceptions below.
        CodecInitCfg blk;
        memcpy(&blk, CodecDefaults.constData(), sizeof blk);
        blk.reg[7] = quint16(0x7700 | 0x00); // a foreign register number for PLL LD
        auto* w = new WCodec(&blk, 10);
        w->setWindowTitle("codec");
        QCOMPARE(w->ui.Pll_J->text(), QStringLiteral("20"));
        // reqClose carries the window title and a flag telling whether the block was written: true
        // after bSave, false after bClose.
        QSignalSpy closes(w, &WCodec::reqClose);
        QTest::mouseClick(w->ui.bSave, Qt::LeftButton);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes[0][0].toString(), QStringLiteral("codec"));
        QCOMPARE(closes[0][1].toBool(), true);
        // Words lie low byte first, so byte 2 is the value half of word 1: 0x0180 becomes 0x0100
        // while register number 1 in the high byte stays.
        QByteArray want = CodecDefaults;
        want[2] = 0; // register 1 loses 0x80 at the first save
        QCOMPARE(bytes(blk).toHex(), want.toHex());
        delete w;
    }

    // Keys typed into a two-digit hex field against the value byte that is stored. Short input is
    // right-aligned, so "7" gives 0x07 and not 0x70, and an empty field counts as 0. In "zx3" the
    // two letters are refused and the 3 remains.
    void codecFields_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("value");
        QTest::newRow("one digit") << "7" << 0x07;
        QTest::newRow("empty") << "" << 0x00;
        QTest::newRow("lower case") << "a5" << 0xA5;
        QTest::newRow("not hex refused") << "zx3" << 0x03;
    }
    void codecFields()
    {
        QFETCH(QString, keys);
        QFETCH(int, value);
        CodecInitCfg blk;
        memcpy(&blk, CodecDefaults.constData(), sizeof blk);
        WCodec w(&blk, 10);
        w.show();
        retype(w.ui.Flt, keys.toLatin1().constData());
        w.Save();
        // Word 13 belongs to register 12: the number sits in the high byte, the typed value in the
        // low one. Typing "a5" therefore stores 0x0CA5.
        QCOMPARE(blk.reg[13], quint16(12 << 8 | value));
    }

    // Reset changes the form but not the block. The field shows 91 although the block is all 0x11,
    // which proves that the reset took effect, and closing afterwards must leave the 0x11 bytes
    // alone.
    void codecResetThenCloseKeepsTheBlock()
    {
        auto blk = filledWith<CodecInitCfg>(0x11);
        WCodec w(&blk, 10);
        QSignalSpy closes(&w, &WCodec::reqClose);
        QTest::mouseClick(w.ui.bReset, Qt::LeftButton);
        QCOMPARE(w.ui.Pll->text(), QStringLiteral("91"));
        QTest::mouseClick(w.ui.bClose, Qt::LeftButton);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes[0][1].toBool(), false);
        QCOMPARE(bytes(blk), bytes(filledWith<CodecInitCfg>(0x11)));
    }

    // --- MAC ---
    void macDefaultsAreZero()
    {
        // The defaults are all zero, so the prefill has to be non-zero for the test to prove
        // anything.
        auto blk = filledWith<MacCfg>(0xFF);
        delete new WMac(nullptr, nullptr, &blk, 0, false);
        // QByteArray comparison includes the length, so this also pins the block at 24 bytes.
        QCOMPARE(bytes(blk), QByteArray(24, 0));
    }

    // Keys against the stored 16-bit value. Letters outside hex are refused one by one, so "G1h2"
    // leaves "12", and the field takes four digits, so "123456" stops at 0x1234.
    void macFields_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("value");
        QTest::newRow("short") << "12" << 0x0012;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("lower case") << "beef" << 0xBEEF;
        QTest::newRow("not hex refused") << "G1h2" << 0x0012;
        QTest::newRow("five digits") << "123456" << 0x1234;
    }
    void macFields()
    {
        QFETCH(QString, keys);
        QFETCH(int, value);
        MacCfg blk{};
        // A neighbouring register with a recognisable value: it must appear in its own field and
        // survive the save while HTL_0 is edited.
        blk.reg[MacVlan1] = 0x5555;
        WMac w(nullptr, nullptr, &blk, 10, false);
        w.show();
        QCOMPARE(w.ui.VLAN_1->text(), QStringLiteral("5555"));
        retype(w.ui.HTL_0, keys.toLatin1().constData());
        QTest::mouseClick(w.ui.bSave, Qt::LeftButton);
        QCOMPARE(int(blk.reg[MacHtl0]), value);
        QCOMPARE(int(blk.reg[MacVlan1]), 0x5555);
    }

    void macResetCloseAndSave()
    {
        // Runs the same reset twice on one block: first closed without saving, then saved.
        auto blk = filledWith<MacCfg>(0x42);
        {
            // The inner scope destroys this window before the next one is built, so the second
            // window loads a block that the first is no longer attached to.
            WMac w(nullptr, nullptr, &blk, 10, false);
            QTest::mouseClick(w.ui.bReset, Qt::LeftButton);
            QCOMPARE(w.ui.RTP_1->text(), QStringLiteral("0000"));
            QTest::mouseClick(w.ui.bClose, Qt::LeftButton);
            QCOMPARE(bytes(blk), bytes(filledWith<MacCfg>(0x42)));
        }
        WMac w(nullptr, nullptr, &blk, 10, false);
        QTest::mouseClick(w.ui.bReset, Qt::LeftButton);
        QTest::mouseClick(w.ui.bSave, Qt::LeftButton);
        QCOMPARE(bytes(blk), QByteArray(24, 0));
    }

    // The test button is usable while the window believes the controller is connected. Losing the
    // connection must both disable it and release it, and none of this may touch the block or send
    // a packet.
    void macTestFollowsTheConnection()
    {
        LinkRig r;
        auto blk = filledWith<MacCfg>(0x42);
        // The last argument gives the window its initial connection state, so the button is
        // enabled before connectController() has run.
        WMac w(&r.link, nullptr, &blk, 10, true);
        QVERIFY(w.ui.bTest->isEnabled());
        QTest::mouseClick(w.ui.bTest, Qt::LeftButton);
        QVERIFY(w.ui.bTest->isChecked());
        QVERIFY(r.connectController());
        // Unplugging alone changes just the simulator; update() makes the link look at it again
        // and notice the loss.
        sim.unplug();
        r.link.update();
        // The notice may reach the window through the event loop, so this keeps processing events
        // until the button is disabled or the wait times out.
        QTRY_VERIFY(!w.ui.bTest->isEnabled());
        QVERIFY(!w.ui.bTest->isChecked());
        QCOMPARE(bytes(blk), bytes(filledWith<MacCfg>(0x42)));
        QVERIFY(sim.packets().isEmpty());
    }

    // --- PHY ---
    void phyDefaultsByteForByte()
    {
        auto blk = filledWith<PhyCfg>(0xCC);
        delete new WPhy(nullptr, nullptr, &blk, 0, false);
        QCOMPARE(bytes(blk).toHex(), PhyDefaults.toHex());
    }

    // The second tab depends on two exact levels, not on a threshold: level 9 gets one tab
    // although level 4 gets two.
    void phyAdvancedTabOnlyAtLevels4And10_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tabs");
        QTest::newRow("user") << 1 << 1;
        QTest::newRow("4") << 4 << 2;
        QTest::newRow("9") << 9 << 1;
        QTest::newRow("10") << 10 << 2;
    }
    void phyAdvancedTabOnlyAtLevels4And10()
    {
        QFETCH(int, level);
        QFETCH(int, tabs);
        PhyCfg blk;
        memcpy(&blk, PhyDefaults.constData(), sizeof blk);
        // This value must survive a save at each tested level, including those where the window
        // has a single tab.
        blk.e[9].val = 0xABCD;
        blk.e[3].reg = 77; // a foreign register number comes back fixed
        WPhy w(nullptr, nullptr, &blk, level, false);
        QCOMPARE(w.ui.tabs->count(), tabs);
        QCOMPARE(w.ui.tabs->tabText(0), QString::fromUtf8("Режимы"));
        QCOMPARE(w.ui.name[5]->text(), QStringLiteral("PBO"));
        QTest::mouseClick(w.ui.bSave, Qt::LeftButton);
        QCOMPARE(int(blk.e[9].val), 0xABCD);
        QCOMPARE(int(blk.e[3].reg), 18);
    }

    // Walks the mode controls through one sequence and follows the register texts. Starting from
    // F801 in D[2], switching off chkMDI clears 0x4000 (B801), switching off chkAN clears 0x2000
    // (9801), and choosing An1 clears 0x1000 (8801). The order matters, because each expected text
    // contains the effect of the steps before it.
    void phyModeControlsSetTheirBits()
    {
        PhyCfg blk;
        memcpy(&blk, PhyDefaults.constData(), sizeof blk);
        WPhy w(nullptr, nullptr, &blk, 10, false);
        w.show();
        // While chkMDI is on, modeMDI is disabled and a click on it would do nothing, so chkMDI
        // has to be switched off first.
        QVERIFY(w.ui.chkMDI->isChecked());
        QVERIFY(!w.ui.modeMDI->isEnabled());
        QVERIFY(w.ui.An3->isChecked());
        QCOMPARE(w.ui.Pbo->currentText(), QString::fromUtf8("140 м"));
        QCOMPARE(w.ui.sAn2->text(), QString::fromUtf8("10Base-T или 100Base-Tx, Half-Duplex"));

        retype(w.ui.D[3], "1234"); // not read yet: the next mode change reloads the form
        w.ui.chkMDI->click();
        QCOMPARE(w.ui.D[2]->text(), QStringLiteral("B801"));
        QCOMPARE(w.ui.D[3]->text(), QStringLiteral("0020"));
        QVERIFY(w.ui.modeMDI->isEnabled());
        // modeMDI sets two bits of D[0] together, 0x0060, and the second click further down clears
        // both.
        w.ui.modeMDI->click();
        QCOMPARE(w.ui.D[0]->text(), QStringLiteral("0060"));
        w.ui.chkAN->click();
        QCOMPARE(w.ui.D[2]->text(), QStringLiteral("9801"));
        QCOMPARE(w.ui.sAn1->text(), QStringLiteral("10Base-T, Full-Duplex"));
        // Clicks near the left edge at mid-height. The default position is the widget's centre,
        // which can miss the button's active area when the widget is wider than its mark and text.
        QTest::mouseClick(w.ui.An1, Qt::LeftButton, {}, QPoint(6, w.ui.An1->height() / 2));
        QCOMPARE(w.ui.D[2]->text(), QStringLiteral("8801"));
        w.ui.Pbo->setCurrentIndex(3); // "70 м"
        QCOMPARE(w.ui.D[5]->text(), QStringLiteral("0003"));
        w.ui.modeMDI->click();
        QCOMPARE(w.ui.D[0]->text(), QStringLiteral("0000"));
        // Up to here the changes live in the form; the block receives them now.
        w.Save();
        QCOMPARE(int(blk.e[0].val), 0x0000);
        QCOMPARE(int(blk.e[2].val), 0x8801);
        QCOMPARE(int(blk.e[3].val), 0x0020);
        QCOMPARE(int(blk.e[5].val), 3);
    }

    // Stored values that the form itself would not produce: one of the two switch bits alone, and
    // a power choice that is not in the list.
    void phyStoredSwitchBitsAndPowerChoice()
    {
        PhyCfg blk;
        memcpy(&blk, PhyDefaults.constData(), sizeof blk);
        // The form writes 0x0060, but 0x0020 by itself must already show as switched on, and
        // switching off must leave no bit behind.
        blk.e[0].val = 0x0020;
        blk.e[5].val = 7;
        WPhy w(nullptr, nullptr, &blk, 10, false);
        QVERIFY(w.ui.modeMDI->isChecked());
        // No list item matches 7, so nothing is selected. The save below must then keep the 7 and
        // not store the index -1.
        QCOMPARE(w.ui.Pbo->currentIndex(), -1);
        w.ui.chkMDI->click();
        w.ui.modeMDI->click();
        QCOMPARE(w.ui.D[0]->text(), QStringLiteral("0000"));
        w.Save();
        QCOMPARE(int(blk.e[5].val), 7);
    }

    // "Тест" sends the form's writes, each word high byte first, without storing them.
    void phyTestPacketOnTheWire()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        auto blk = filledWith<PhyCfg>(0);
        // Built as not connected, so the test button stays disabled until Conn(true), although the
        // link itself is already up.
        WPhy w(&r.link, nullptr, &blk, 10, false);
        QVERIFY(!w.ui.bTest->isEnabled());
        w.Conn(true);
        // The block is all zeros, so reset is what puts the defaults into the form. The packet
        // matching the defaults while the block stays zero shows that it is built from the form.
        QTest::mouseClick(w.ui.bReset, Qt::LeftButton);
        QTest::mouseClick(w.ui.bTest, Qt::LeftButton);
        // Lets the link deliver the packet before the simulator's record is read.
        r.settle();
        const auto ps = sim.packets();
        QCOMPARE(ps.size(), 1);
        QCOMPARE(int(ps[0].id), 2);
        QCOMPARE(int(ps[0].op), 0);
        QCOMPARE(int(ps[0].ch), 0);
        QCOMPARE(ps[0].wds, quint16(64));
        // The same register and value pairs as PhyDefaults with the bytes of each word swapped:
        // 0b00 in the record travels as 000b. Six pairs here and ten in the loop make 16 pairs of
        // 4 bytes, the 64 checked above.
        QByteArray want = QByteArray::fromHex("000b0000000a0004" "0009f801" "00120020" "0011010b" "00ae0001");
        for (int i = 0; i < 10; ++i)
            want += QByteArray::fromHex("00010000");
        QCOMPARE(ps[0].data.toHex(), want.toHex());
        QCOMPARE(bytes(blk), QByteArray(64, 0));
    }

    // --- board identity ---
    void boardDefaults()
    {
        // 0x61 marks bytes that the defaults leave alone, which the check on desc[0] relies on.
        auto blk = filledWith<BoardCfg>(0x61);
        DevIdentRec rec{};
        DevIdent id(&rec);
        id.setDefault();
        delete new WDevBoard(nullptr, &id, &blk, 0);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(blk.mac[i], WDevBoard::MacPrefix[i]);
        QCOMPARE(int(blk.mac[4]) | int(blk.mac[5]), 0);
        QCOMPARE(int(blk.serial), 0);
        const QDate today = QDate::currentDate();
        QCOMPARE(QDate(blk.year, blk.month, blk.day), today);
        QCOMPARE(int(blk.descLen), 0);
        QCOMPARE(int(blk.desc[0]), 0x61); // the text bytes stay as they were
        QVERIFY(WDevBoard::MacPrefix[0] & 0x02); // a locally administered block by default
    }

    // The last two MAC bytes follow from the serial number. In both rows they equal the serial
    // plus 715: 20 gives 735, which is 02:DF, and 10000 gives 10715, which is 29:DB. A stored
    // 20000 is first limited to 10000, and the address is built from the limited number.
    void boardMacFromSerial_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("tail");
        QTest::newRow("20") << 20 << 20 << "02:DF";
        QTest::newRow("above 10000") << 20000 << 10000 << "29:DB";
    }
    void boardMacFromSerial()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        QFETCH(QString, tail);
        BoardCfg blk{};
        blk.serial = quint16(stored);
        DevIdentRec rec{};
        DevIdent id(&rec);
        id.setDefault();
        WDevBoard w(nullptr, &id, &blk, 10);
        QCOMPARE(w.serial->value(), shown);
        // Built from MacPrefix so that the test holds for any prefix; the padding and upper case
        // match the way the window prints it.
        const QString prefix = QStringLiteral("%1:%2:%3:%4")
                                   .arg(WDevBoard::MacPrefix[0], 2, 16, QChar('0'))
                                   .arg(WDevBoard::MacPrefix[1], 2, 16, QChar('0'))
                                   .arg(WDevBoard::MacPrefix[2], 2, 16, QChar('0'))
                                   .arg(WDevBoard::MacPrefix[3], 2, 16, QChar('0'))
                                   .toUpper();
        QCOMPARE(w.mac->text(), prefix + ":" + tail);
        // At this level the button stores the shown serial, so the limited value replaces the
        // stored one.
        QTest::mouseClick(w.button, Qt::LeftButton);
        QCOMPARE(int(blk.serial), shown);
        QCOMPARE(QString("%1:%2").arg(blk.mac[4], 2, 16, QChar('0')).arg(blk.mac[5], 2, 16, QChar('0')).toUpper(),
                 tail);
        QCOMPARE(QDate(blk.year, blk.month, blk.day), QDate::currentDate()); // stored date invalid: today
    }

    // At level 1 the serial, date and address are shown but must not change; the description can
    // be edited once editText is clicked. The other tests at level 10 see the same button store
    // the serial and date too.
    void boardUserLevelStoresOnlyTheText()
    {
        BoardCfg blk{};
        blk.serial = 42;
        blk.year = 2017, blk.month = 3, blk.day = 5;
        memcpy(blk.mac, "\x02\x11\x22\x33\x44\x55", 6);
        DevIdentRec rec{};
        DevIdent id(&rec);
        id.setDefault();
        rec.dspChipId[0] = 0x12;
        rec.dspDieId = 0xBEE;
        // Snapshot of the block, compared at the end over its first 12 bytes.
        const BoardCfg before = blk;
        WDevBoard w(nullptr, &id, &blk, 1);
        w.setWindowTitle("board");
        QCOMPARE(w.serialLabel->text(), QStringLiteral("0042"));
        QCOMPARE(w.dateLabel->text(), QStringLiteral("05.03.2017"));
        QCOMPARE(w.mac->text(), QStringLiteral("02:11:22:33:44:55"));
        QCOMPARE(w.dspVer->text(), QStringLiteral("1.1.0"));
        QCOMPARE(w.dspDie->text(), QStringLiteral("0x0012000000000000"));
        QCOMPARE(w.dspChip->text(), QStringLiteral("0xBEE"));
        QCOMPARE(w.button->text(), QString::fromUtf8("Закрыть"));
        QVERIFY(!w.text->isEnabled());
        w.editText->click();
        w.text->setPlainText(QString::fromUtf8("Щит 7"));
        QSignalSpy closes(&w, &WDevBoard::reqClose);
        QTest::mouseClick(w.button, Qt::LeftButton);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes[0][1].toBool(), true);
        QCOMPARE(int(blk.descLen), 5);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(blk.desc), 5), QByteArray("??? 7"));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&blk), 12),
                 QByteArray(reinterpret_cast<const char*>(&before), 12));
    }

    // With type 4 in the identity record the window ignores the block: the address is all zeros
    // and the serial field shows 1, not the stored 42.
    void boardForeignTypeShowsNothing()
    {
        BoardCfg blk{};
        blk.serial = 42;
        DevIdentRec rec{};
        rec.type = 4;
        DevIdent id(&rec);
        WDevBoard w(nullptr, &id, &blk, 3);
        QCOMPARE(w.model->text(), QStringLiteral("-"));
        QCOMPARE(w.mac->text(), QStringLiteral("00:00:00:00:00:00"));
        QCOMPARE(w.serial->value(), 1);
    }

    // 199 characters fit exactly. Typing one more makes the window shorten the text to 198, and
    // that is the length that Quit() stores.
    void boardDescriptionCutAtTheField()
    {
        BoardCfg blk{};
        DevIdentRec rec{};
        DevIdent id(&rec);
        id.setDefault();
        WDevBoard w(nullptr, &id, &blk, 1);
        w.show();
        w.editText->click();
        w.text->setPlainText(QString(199, QLatin1Char('a')));
        QCOMPARE(w.text->toPlainText().size(), 199);
        // setPlainText leaves the cursor at the start, so it is moved to type the extra character
        // at the end.
        w.text->moveCursor(QTextCursor::End);
        QTest::keyClick(w.text, Qt::Key_B);
        QCOMPARE(w.text->toPlainText().size(), 198);
        w.Quit();
        QCOMPARE(int(blk.descLen), 198);
    }

    // A length byte beyond the 199-byte field would read past the record: the record is
    // placed at the very end of its buffer so that such a read would be caught.
    void boardLengthByteClampedToTheField()
    {
        std::vector<quint8> buf(sizeof(BoardCfg));
        auto* blk = reinterpret_cast<BoardCfg*>(buf.data());
        memset(blk->desc, 'x', sizeof blk->desc);
        blk->descLen = 250;
        DevIdentRec rec{};
        DevIdent id(&rec);
        id.setDefault();
        WDevBoard w(nullptr, &id, blk, 1);
        QCOMPARE(w.text->toPlainText(), QString(199, QLatin1Char('x')));
        // Quit() stores the length of the shown text, so the 250 in the record becomes 199.
        w.Quit();
        QCOMPARE(int(blk->descLen), 199);
    }

    // The description is plain Latin-1 text: one that looks like markup is shown as it
    // stands and stored back byte for byte, however often the window is opened.
    void boardDescriptionLikeMarkupKept_data()
    {
        QTest::addColumn<QByteArray>("desc");
        QTest::newRow("tags") << QByteArray("<b>Shelf</b> 7");
        QTest::newRow("tag inside") << QByteArray("x<i>y");
        QTest::newRow("entities") << QByteArray("a &lt;i&gt; &amp; b");
    }

    // Each round builds a new window on the block that the previous round stored. Read as markup,
    // "a &lt;i&gt; &amp; b" would come back as "a <i> & b", and a second round could change it
    // again.
    void boardDescriptionLikeMarkupKept()
    {
        QFETCH(QByteArray, desc);
        BoardCfg blk{};
        blk.descLen = quint8(desc.size());
        memcpy(blk.desc, desc.constData(), size_t(desc.size()));
        DevIdentRec rec{};
        DevIdent id(&rec);
        id.setDefault();
        for (int round = 0; round < 2; ++round) {
            WDevBoard w(nullptr, &id, &blk, 1);
            QCOMPARE(w.text->toPlainText(), QString::fromLatin1(desc));
            w.Quit();
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(blk.desc), blk.descLen), desc);
        }
    }
};

// Supplies main() with the application object that widgets need. The .moc include that follows is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstHwWins)
#include "tst_hwwins.moc"
