// The radio-port window and its mode pages, driven through their widgets.
#include "AudioRig.h"
#include "common/ScriptedPrompter.h"
#include "config/DevAudioCfg.h"
#include "settings/audio/ConPin.h"
#include "settings/audio/WDevRadio.h"
#include "settings/audio/WDevRadioMode.h"
#include "settings/audio/WDevRadioNtAud.h"
#include "settings/audio/WDevRadioNtDm.h"
#include "settings/audio/WDevRadioNtGm.h"
#include "settings/audio/WDevRadioNtSm.h"
#include "settings/audio/WDevRadioRep.h"
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <cstring>
#include <memory>

using namespace arig;
// Makes DevPort storable in a QVariant, which modeChangesAreReported() needs to read the port back
// out of a recorded signal with value<DevPort>().
Q_DECLARE_METATYPE(DevPort)

namespace {
// Model text as it lies in the block: each pair of characters is swapped, because a pair sits in
// one little-endian 16-bit word with its first character in the high byte. The raw bytes read
// "5MR0FNA92ANA". The audio, repeater and IO layouts carry these 12 bytes at offset 8.
const QByteArray modelBytes = QByteArray::fromHex("354d5230464e413932414e41"); // "M50RNF9AA2AN"

// Owns the window under test, so the window and its pages go when the object leaves scope. Tests
// that reopen the block put the first Opened in an inner scope for that reason, and pointers taken
// from mode() or page() must not outlive it.
struct Opened {
    std::unique_ptr<WDevRadio> w;
    WDevRadioMode* mode() const { return w->modePage(); }
    template <class P>
    P* page(int slot) const
    {
        // The cast gives null when the slot holds a page of another class, so slot and type have
        // to match the selected mode. Slot 1 is the parameter page; slot 2 is the TCP page of the
        // DM mode or the channel page of the IO mode.
        return qobject_cast<P*>(w->page(slot));
    }
};
} // namespace

// Each test prepares the raw port block, opens a window on it, works the widgets and compares
// bytes of the block after "Сохранить". The block outlives the windows, so a second window opened
// on it shows what the first one stored. Offsets in the checks count bytes from the start of the
// block: four 16-bit words of head (mode, flags, timer, microphones), then 560 bytes whose layout
// depends on the mode.
class TstRadioPort : public QObject
{
    Q_OBJECT

    QWidget mainWindow;
    // Shared by all tests and not reset by init(), so a test has to fill it itself, normally
    // through fresh(), before opening a window.
    RadioPortCfg block;
    ScriptedPrompter prompter;

    // A block as a new configuration leaves it: the level-0 head, the rest as given.
    void fresh(quint8 fill = 0)
    {
        // The fill has to come first: the level-0 window then overwrites the 8 head bytes and
        // leaves the fill in the other 560. A non-zero fill makes a stray write into the mode area
        // visible.
        std::memset(&block, fill, sizeof block);
        delete new WDevRadio(&mainWindow, &block, 0, 0);
    }
    Opened open(int level, int port = 0)
    {
        Opened o;
        // The window works on the member block itself, not on a copy made here, so tests can read
        // results straight from block. The port is zero-based.
        o.w.reset(new WDevRadio(&mainWindow, &block, port, level));
        // The title comes back as the first argument of reqClose and as the title of the refusal
        // box, which is where the tests look for it.
        o.w->setWindowTitle(ru("Порт"));
        return o;
    }
    void save(const Opened& o) { click(o.w->saveButton()); }

private slots:
    // QSignalSpy can only record a DevPort argument of chgMode once the type is registered under
    // its name.
    void initTestCase() { qRegisterMetaType<DevPort>("DevPort"); }
    // Qt Test calls this before each data row too, so a box count covers one row only.
    void init() { prompter.boxes.clear(); }

    void levelZeroWritesTheHeadOnly_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("port 1") << 0;
        QTest::newRow("port 2") << 1;
    }
    // Level 0 is a mode without a visible window: creating and deleting it is enough to put the
    // default head into the block, with no click and no reqClose.
    void levelZeroWritesTheHeadOnly()
    {
        QFETCH(int, port);
        std::memset(&block, 0xA5, sizeof block);
        auto* w = new WDevRadio(&mainWindow, &block, port, 0);
        QSignalSpy closes(w, &WDevRadio::reqClose);
        QVERIFY(!w->isVisible());
        delete w;
        QCOMPARE(closes.count(), 0);
        // Four little-endian words: mode 5 ("Отключен"), flags 5, timer 16 and no microphones. The
        // timer counts 31.25 ms steps, so 16 stands for 500 ms.
        QCOMPARE(bytes(block, 0, 8), QByteArray::fromHex("0500050010000000"));
        QCOMPARE(bytes(block, 8), QByteArray(560, char(0xA5)));
    }

    // Each mode page's defaults as "Сохранить" writes them, from a new port block.
    void modeDefaults_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("to");
        QTest::addColumn<QByteArray>("expected"); // bytes 0 .. to-1
        QTest::addColumn<int>("end");             // the mode's block ends here

        const QByteArray gmHead = QByteArray::fromHex("02000d0010000000");
        // The head differs between modes in the flags word, where the level index starts at bit 3.
        // Here 0x15 is 5 plus 2 << 3, index 2 or 350 mV; the 0x0d in the other rows is 5 plus 1 <<
        // 3, index 1 or 80 mV. The name takes 16 units of 2 bytes from offset 20, so the block
        // ends at 52.
        QTest::newRow("audio transit")
            << ru("Транзит аудио") << ru("--------") << 52
            << QByteArray::fromHex("0000150010000000") + modelBytes + units(ru("АУДИО ТРАНЗИТ"), 16) << 52;
        // After the receive level 127 (7f00) come 12 bytes of model text, pairs swapped as in
        // modelBytes, and 8 bytes of descriptor: 8 + 2 + 12 + 8 = 30. The text reads
        // "M25RHF9AN5AE", the typed form without its leading "MD".
        QTest::newRow("gm") << ru("MOTOROLA GM") << ru("--------") << 30
                            << gmHead + QByteArray::fromHex("7f00324d523546484139354e454190f7082001520103") << 30;
        // The first byte is the mode, 3, and the second the device, 4 for DM2600. The literal is
        // split by fields, and the words in it are little-endian: dc05 is 1500 and 421f is 8002.
        QTest::newRow("dm")
            << ru("MOTOROLA DM") << ru("Р/ст серии DM2600") << 86
            << QByteArray::fromHex("03040d0010000000"
                                   "0000" "000000000000000000000000" "dc05" "7f00" "0000000000000000"
                                   "4400" "a50f" "a70f" "a10f" "a80f" "4300" "a50f" "a70f" "a10f" "a80f"
                                   "0000000000000000" "421f" "421f"
                                   "0000" "0500" "0100" "0500" "0800" "0a00" "0500" "0200" "1000" "0200") << 86;
        // Past the name come the flags at 52, eight contact pairs of function and level at 54, the
        // supply at 70 and the PTT timer at 72. The supply is in 1/4096 V, so 0x9800 = 38912 is
        // 9.5 V; the timer 2c01 is 300.
        QTest::newRow("repeater") << ru("Ретраслятор") << ru("Не определен") << 74
                                  << QByteArray::fromHex("04000d0010000000") + modelBytes +
                                         units(ru("Ретраслятор 1"), 16) +
                                         QByteArray::fromHex("0200" "01000000020000000000000000000000" "0098" "2c01") << 74;
        // The check stops at 38, where the channel names begin, while the mode's block runs on to
        // 38 + 16 * 30 = 518. ioChannelNames() covers the part between.
        QTest::newRow("io lines, no device") << ru("Радио IO") << ru("Не определен") << 38
                                             << QByteArray::fromHex("01000d0010000000") + modelBytes +
                                                    QByteArray(16, 0) + QByteArray::fromHex("0098") << 518;
        // The hex is split inside a word: the first literal holds 17 bytes, the 16 contact bytes
        // and the low byte of 0x9800, and "98" supplies the high byte.
        QTest::newRow("io lines, GM") << ru("Радио IO") << ru("Р/ст серии GM") << 38
                                      << QByteArray::fromHex("01020d0010000000") + modelBytes +
                                             QByteArray::fromHex("0100000003000400050006000000000000" "98") << 518;
        QTest::newRow("io lines, CM") << ru("Радио IO") << ru("Р/ст серии CM") << 38
                                      << QByteArray::fromHex("01010d0010000000") + modelBytes +
                                             QByteArray::fromHex("0100000000000300040005000000000000" "98") << 518;
    }
    void modeDefaults()
    {
        QFETCH(QString, mode);
        QFETCH(QString, device);
        QFETCH(int, to);
        QFETCH(QByteArray, expected);
        QFETCH(int, end);
        fresh();
        Opened o = open(10);
        QVERIFY(pick(o.mode()->ifBox, mode));
        // The device has to be picked after the mode, because choosing a mode replaces the device
        // list.
        QVERIFY(pick(o.mode()->devBox, device));
        save(o);
        QCOMPARE(prompter.boxes.size(), 0);
        QCOMPARE(bytes(block, 0, to).toHex(), expected.toHex());
        // Works because fresh() filled the mode area with zeros, so a byte written past the end
        // shows up as non-zero.
        QCOMPARE(bytes(block, end), QByteArray(568 - end, 0)); // nothing beyond the mode's block
    }

    void ioChannelNames()
    {
        fresh();
        Opened o = open(1);
        QVERIFY(pick(o.mode()->ifBox, ru("Радио IO")));
        save(o);
        // A name has 15 units, 30 bytes, so channel n starts at 38 + 30 * n and channel 15 ends at
        // 518. The default text of channel 0 says "Канал 1", the same number as channel 1; from
        // there on number and index agree.
        for (int n = 0; n < 16; ++n)
            QCOMPARE(bytes(block, 38 + 30 * n, 68 + 30 * n),
                     units(ru("Ch%1: Канал %2").arg(n).arg(n == 0 ? 1 : n), 15));
    }

    void deviceListsAndLevelRule_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<bool>("levelEnabled");
        QTest::addColumn<QString>("levelText");
        QTest::addColumn<bool>("micEnabled");
        // The position in this list is also the device code in the high byte of the mode word, as
        // in 0x0101 for CM, 0x0404 for DM2600 and 0x0503 for DM4000. The DM mode offers only the
        // last two, so there the list index is not the code.
        const QStringList all = {ru("Не определен"), ru("Р/ст серии CM"), ru("Р/ст серии GM"),
                                 ru("Р/ст серии DM1000"), ru("Р/ст серии DM2600"), ru("Р/ст серии DM4000")};
        QTest::newRow("off") << ru("Отключен") << QStringList{ru("--------")} << false << ru("10 мВ") << false;
        QTest::newRow("audio") << ru("Транзит аудио") << QStringList{ru("--------")} << true << ru("350 мВ") << false;
        QTest::newRow("io") << ru("Радио IO") << QStringList(all.mid(0, 5)) << true << ru("80 мВ") << true;
        QTest::newRow("repeater") << ru("Ретраслятор") << all << true << ru("80 мВ") << true;
        QTest::newRow("gm") << ru("MOTOROLA GM") << QStringList{ru("--------")} << false << ru("80 мВ") << true;
        QTest::newRow("dm") << ru("MOTOROLA DM") << QStringList(all.mid(4, 2)) << false << ru("80 мВ") << true;
    }
    void deviceListsAndLevelRule()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, devices);
        QFETCH(bool, levelEnabled);
        QFETCH(QString, levelText);
        QFETCH(bool, micEnabled);
        fresh();
        Opened o = open(1);
        // Starting from DM, where the level is fixed at 80 mV and the list has two devices, shows
        // that the next pick replaces both. In the "dm" row the second pick changes nothing.
        QVERIFY(pick(o.mode()->ifBox, ru("MOTOROLA DM"))); // from another mode first
        QVERIFY(pick(o.mode()->ifBox, mode));
        QCOMPARE(items(o.mode()->devBox), devices);
        QCOMPARE(o.mode()->devBox->currentIndex(), 0);
        QCOMPARE(o.mode()->levelBox->isEnabled(), levelEnabled);
        QCOMPARE(o.mode()->levelBox->currentText(), levelText);
        QCOMPARE(o.mode()->micGrid->isEnabled(), micEnabled);
        // A device of its own fixes the level at 80 mV.
        if (devices.size() > 1) {
            // For IO and repeater this goes from "Не определен", which leaves the level free, to
            // CM. In the DM mode the level is already fixed for the first device.
            QVERIFY(pick(o.mode()->devBox, devices.at(1)));
            QVERIFY(!o.mode()->levelBox->isEnabled());
            QCOMPARE(o.mode()->levelBox->currentText(), ru("80 мВ"));
        }
    }

    void tabsByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("tabs");
        const QString r = ru("Режим"), p = ru("Параметры");
        QTest::newRow("off") << 10 << ru("Отключен") << QStringList{r};
        QTest::newRow("dm, level 1") << 1 << ru("MOTOROLA DM") << QStringList{r, p};
        // Levels 6 and 7 are the two sides of the limit from which the TCP tab is shown.
        QTest::newRow("dm, level 6") << 6 << ru("MOTOROLA DM") << QStringList{r, p};
        QTest::newRow("dm, level 7") << 7 << ru("MOTOROLA DM") << QStringList{r, p, ru("TCP")};
        QTest::newRow("dm, level 10") << 10 << ru("MOTOROLA DM") << QStringList{r, p, ru("TCP")};
        QTest::newRow("io, level 1") << 1 << ru("Радио IO") << QStringList{r, p, ru("Каналы")};
        QTest::newRow("gm") << 1 << ru("MOTOROLA GM") << QStringList{r, p};
        QTest::newRow("repeater") << 1 << ru("Ретраслятор") << QStringList{r, p};
        QTest::newRow("audio") << 1 << ru("Транзит аудио") << QStringList{r, p};
    }
    void tabsByLevel()
    {
        QFETCH(int, level);
        QFETCH(QString, mode);
        QFETCH(QStringList, tabs);
        fresh();
        Opened o = open(level);
        QVERIFY(pick(o.mode()->ifBox, mode));
        QCOMPARE(tabTexts(o.w->tabs()), tabs);
    }

    // At levels without the TCP tab, the hidden values are still written.
    void dmHiddenValuesAreStored()
    {
        fresh();
        Opened o = open(1);
        QVERIFY(pick(o.mode()->ifBox, ru("MOTOROLA DM")));
        auto* dm = o.page<WDevRadioNtDm>(1);
        // Level 1 also hides this field on the page that is shown, not just the TCP tab, so the
        // stored words below include values the user cannot see.
        QVERIFY(dm->dhcpServer->isHidden());
        type(dm->tel, QStringLiteral("5000"));
        save(o);
        // One box feeds two words: the telephone value goes to offsets 42 and 52, and a change
        // that writes only one of them breaks the pair.
        QCOMPARE(word(&block, 42), 5000);
        QCOMPARE(word(&block, 52), 5000);
        QCOMPARE(word(&block, 44), 67);
        QCOMPARE(word(&block, 64), 8002);
        QCOMPARE(word(&block, 84), 2);
    }

    void dmLoadKeepsForeignControlBits()
    {
        fresh();
        // DM mode with device code 4. The head was written as "Отключен" by fresh(), so the mode
        // has to be set by hand for the DM pages to load these words.
        block.mode = 0x0403;
        block.dm.ctrl = 0xFFFD; // PTT by USB, CSQ off, bits 2-15 set
        block.dm.loc2 = 4100;
        block.dm.rtxTimeout = 3;
        Opened o = open(10);
        auto* dm = o.page<WDevRadioNtDm>(1);
        auto* tcp = o.page<WDevRadioNtDmTcp>(2);
        QCOMPARE(dm->ptt->currentText(), ru("Usb интерфейс"));
        QCOMPARE(dm->csq->currentText(), ru("Oтключено"));
        QCOMPARE(dm->loc->value(), 4100);
        QCOMPARE(tcp->rtxTimeout->value(), 93.75);
        QVERIFY(pick(dm->csq, ru("Usb интерфейс")));
        // Edits the neighbouring timeout, so the check of offset 74 shows that rtxTimeout survives
        // a change next to it.
        type(tcp->ackTimeout, QStringLiteral("31.25"));
        save(o);
        // Picking USB for CSQ sets bit 1, which turns 0xFFFD into 0xFFFF. Had saving built the
        // word from the two boxes alone, the result would be 3.
        QCOMPARE(word(&block, 8), 0xFFFF);
        QCOMPARE(word(&block, 40), 4100);
        QCOMPARE(word(&block, 74), 3);
    }

    void timeoutsInUnitsOf31ms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<double>("shown");
        // The division is cut down, not rounded: 100 / 31.25 = 3.2 is stored as 3, and 3 * 31.25 =
        // 93.75 is what the next window shows.
        QTest::newRow("100") << "100" << 3 << 93.75;
        QTest::newRow("31.25") << "31.25" << 1 << 31.25;
        QTest::newRow("max") << "10000" << 320 << 10000.0;
    }
    void timeoutsInUnitsOf31ms()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(double, shown);
        fresh();
        {
            Opened o = open(10);
            // Only the first window has to pick the mode; the second one finds DM in the stored
            // head.
            QVERIFY(pick(o.mode()->ifBox, ru("MOTOROLA DM")));
            type(o.page<WDevRadioNtDmTcp>(2)->rtxTimeout, typed);
            save(o);
        }
        QCOMPARE(word(&block, 74), stored);
        Opened o = open(10);
        QCOMPARE(o.page<WDevRadioNtDmTcp>(2)->rtxTimeout->value(), shown);
    }

    void syncTimer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("100") << "100" << 3 << 93.75;
        // 5156 / 31.25 = 164.99 shows the truncation most clearly: 164 is stored, although 165 is
        // nearer, and 164 * 31.25 = 5125 comes back.
        QTest::newRow("largest") << "5156" << 164 << 5125.0;
        QTest::newRow("zero") << "0" << 0 << 0.0;
    }
    void syncTimer()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(double, shown);
        fresh();
        {
            Opened o = open(1);
            type(o.mode()->timer, typed);
            save(o);
        }
        QCOMPARE(word(&block, 4), stored);
        // The temporary window lives until the end of this statement, so only the value may be
        // taken from it, not a widget pointer.
        QCOMPARE(open(1).mode()->timer->value(), shown);
    }

    void headFlagsAndMicrophones()
    {
        fresh();
        Opened o = open(1);
        QVERIFY(pick(o.mode()->ifBox, ru("Ретраслятор")));
        // A new head has flags 5, binary 101. These three clicks invert the low three bits, so 5
        // becomes 2.
        click(o.mode()->powerFrom);
        click(o.mode()->powerFor);
        click(o.mode()->sync);
        click(o.mode()->mic[0]);
        click(o.mode()->mic[7]);
        QVERIFY(pick(o.mode()->levelBox, ru("700 мВ")));
        save(o);
        // The 2 is left by the three clicks, and 700 mV is level index 3 in the bits from 3 up: 2
        // + 24 = 26.
        QCOMPARE(word(&block, 2), 2 | 3 << 3);
        // One bit per microphone, with mic[0] in bit 0 and mic[7] in bit 7.
        QCOMPARE(word(&block, 6), 0x81);
        // The stored level wins over the level rule when the window opens again.
        QCOMPARE(open(1).mode()->levelBox->currentText(), ru("700 мВ"));
    }

    // Switching mode and saving keeps what the other mode wrote beyond the new one.
    void otherModesWordsSurvive()
    {
        fresh();
        {
            Opened o = open(10);
            QVERIFY(pick(o.mode()->ifBox, ru("MOTOROLA DM")));
            save(o);
        }
        // The audio layout ends at 52 and the DM layout at 86, so these 34 bytes belong to DM
        // alone and must come through the second save unchanged.
        const QByteArray dmTail = bytes(block, 52, 86);
        Opened o = open(10);
        QCOMPARE(o.mode()->ifBox->currentText(), ru("MOTOROLA DM"));
        QVERIFY(pick(o.mode()->ifBox, ru("Транзит аудио")));
        save(o);
        // Mode 0 with device 0: the device code of the DM mode must not stay in the high byte.
        QCOMPARE(word(&block, 0), 0);
        QCOMPARE(bytes(block, 52, 86), dmTail);
    }

    void repeaterDeviceReopens()
    {
        fresh();
        {
            Opened o = open(1);
            QVERIFY(pick(o.mode()->ifBox, ru("Ретраслятор")));
            QVERIFY(pick(o.mode()->devBox, ru("Р/ст серии DM2600")));
            save(o);
        }
        QCOMPARE(word(&block, 0), 0x0404);
        Opened o = open(1);
        QCOMPARE(o.mode()->devBox->currentText(), ru("Р/ст серии DM2600"));
    }

    void unknownStoredModeShowsOff()
    {
        fresh();
        // Known modes have the codes 0 to 5 in the low byte, so 9 matches none of them.
        block.mode = 0x0009;
        Opened o = open(1);
        QCOMPARE(o.mode()->ifBox->currentText(), ru("Отключен"));
        QCOMPARE(tabTexts(o.w->tabs()), QStringList{ru("Режим")});
    }

    void gmModelText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("stored"); // +10 .. +29, empty: unchanged
        QTest::newRow("360, 403-470") << "MDM25RHF9AN5AE" << ru("GM360 403-470 МГц")
                                      << QByteArray::fromHex("324d523546484139354e454190f7082001520103");
        QTest::newRow("1280, 136-174") << "MDM25KHN9CK5AE" << ru("GM1280 136-174 МГц")
                                       << QByteArray::fromHex("324d4b354e484339354b454190f7003101520006");
        // An unknown label does not by itself block saving. This number has the right length and
        // series, so its text is stored, but with eight zero bytes in place of a descriptor, which
        // also clears the old one.
        QTest::newRow("AA N unknown") << "MDM25RHN9AA5AE" << ru("Модель не определена")
                                      << QByteArray::fromHex("324d52354e484139354145410000000000000000");
        // Here the model is recognised and the band is not: the label has no frequency range, yet
        // a descriptor is still written.
        QTest::newRow("band outside the table") << "MDM25XHC9AN5AE" << ru("GM340")
                                                << QByteArray::fromHex("324d583543484139354e454190f7000701520103");
        // This row and the next are not stored at all: one differs in the fifth character, the
        // other is one short of 14. The 20 bytes of the earlier save stay as they were.
        QTest::newRow("not GM series") << "MDM26RHF9AN5AE" << ru("Модель не определена") << QByteArray();
        QTest::newRow("13 characters") << "MDM25RHF9AN5A" << ru("Модель не определена") << QByteArray();
    }
    void gmModelText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(QByteArray, stored);
        fresh();
        block.mode = 0x0002;
        // The 20 bytes run past the 12 of the model text into the 8 of the descriptor behind it.
        // 0x11 differs from the zeros of an unknown model, so "cleared" and "unchanged" can be
        // told apart.
        std::memset(block.gm.model, 0x11, 20); // model and descriptor of an earlier save
        Opened o = open(1);
        auto* gm = o.page<WDevRadioNtGm>(1);
        type(gm->number, typed);
        QCOMPARE(gm->model->text(), label);
        save(o);
        QCOMPARE(bytes(block, 10, 30).toHex(), (stored.isEmpty() ? QByteArray(20, 0x11) : stored).toHex());
    }

    void gmLabelFollowsTyping()
    {
        fresh();
        block.mode = 0x0002;
        Opened o = open(1);
        auto* gm = o.page<WDevRadioNtGm>(1);
        QCOMPARE(gm->model->text(), ru("Модель не определена")); // twelve zero characters
        // Thirteen characters are one too few. The next two key strokes add and remove the
        // fourteenth, so the label must follow each change of the text without a save.
        type(gm->number, QStringLiteral("MDM25RHF9AN5A"));
        QCOMPARE(gm->model->text(), ru("Модель не определена"));
        QTest::keyClick(gm->number, Qt::Key_E);
        QCOMPARE(gm->model->text(), ru("GM360 403-470 МГц"));
        QTest::keyClick(gm->number, Qt::Key_Backspace);
        QCOMPARE(gm->model->text(), ru("Модель не определена"));
    }

    void gmRxLevelClamp()
    {
        fresh();
        block.mode = 0x0002;
        block.gm.rxLevel = 300;
        Opened o = open(1);
        QCOMPARE(o.page<WDevRadioNtGm>(1)->rxLevel->value(), 255);
        // Saving without an edit stores what the box shows, so an out-of-range 300 is replaced by
        // 255 just by opening and saving.
        save(o);
        QCOMPARE(int(block.gm.rxLevel), 255);
    }

    void repeaterClamps_data()
    {
        QTest::addColumn<int>("timer");
        QTest::addColumn<int>("supply");
        QTest::addColumn<int>("shownTimer");
        QTest::addColumn<double>("shownSupply");
        QTest::addColumn<int>("storedSupply");
        QTest::newRow("in range") << 10 << 40960 << 10 << 10.0 << 40960;
        // 65000 / 4096 is about 15.87 V, above the 15.5 V limit, and 15.5 * 4096 = 63488 is
        // stored. The timer is likewise cut to its limit of 3600.
        QTest::newRow("above") << 4000 << 65000 << 3600 << 15.5 << 63488;
        // 0.1 * 4096 = 409.6 is stored as 409, and 409 / 4096 = 0.0998 shows as 0.1 again, so
        // repeated saving does not let the value drift.
        QTest::newRow("0.1 V truncated") << 0 << 409 << 0 << 0.1 << 409;
    }
    void repeaterClamps()
    {
        QFETCH(int, timer);
        QFETCH(int, supply);
        QFETCH(int, shownTimer);
        QFETCH(double, shownSupply);
        QFETCH(int, storedSupply);
        fresh();
        block.mode = 0x0004;
        block.rep.pttOff = quint16(timer);
        block.rep.supply = quint16(supply);
        // All bits are set to show that the repeater page rebuilds its flags from its own two
        // bits, unlike the DM control word, whose other bits are kept.
        block.rep.flags = 0xFFFF;
        Opened o = open(1);
        auto* rep = o.page<WDevRadioRep>(1);
        QCOMPARE(rep->pttOff->value(), shownTimer);
        QCOMPARE(rep->supply->value(), shownSupply);
        save(o);
        QCOMPARE(int(block.rep.pttOff), shownTimer);
        QCOMPARE(int(block.rep.supply), storedSupply);
        QCOMPARE(int(block.rep.flags), 3); // bits 2-15 cleared
    }

    void repeaterTyped()
    {
        fresh();
        Opened o = open(1);
        QVERIFY(pick(o.mode()->ifBox, ru("Ретраслятор")));
        auto* rep = o.page<WDevRadioRep>(1);
        type(rep->supply, QStringLiteral("0.1"));
        // 999 is within the limit of 3600, but a fourth 9 would exceed it, so the box refuses that
        // key stroke and 999 remains.
        type(rep->pttOff, QStringLiteral("9999"));
        // Seventeen characters are typed and 15 kept, which leaves the last of the 16 units as the
        // zero terminator.
        type(rep->name, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        // Sets bit 0 of the flags; bit 1 is on by default, so 2 becomes 3.
        QVERIFY(pick(rep->opMode, ru("Транзитный")));
        save(o);
        QCOMPARE(int(block.rep.supply), 409);
        QCOMPARE(int(block.rep.pttOff), 999); // the spin box takes no fifth digit
        QCOMPARE(bytes(block, 20, 52), units(QStringLiteral("ABCDEFGHIJKLMNO"), 16));
        QCOMPARE(int(block.rep.flags), 3);
    }

    // A function the row does not offer shows "Отключен" with the level greyed but kept.
    void contactCodesOutsideTheRow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("func");
        QTest::newRow("repeater, csq on row 0") << 4 << 0 << 2;
        QTest::newRow("repeater, channel bit") << 4 << 3 << 5;
        QTest::newRow("io, csq on row 0") << 1 << 0 << 2;
        QTest::newRow("io, above 8") << 1 << 6 << 9;
    }
    void contactCodesOutsideTheRow()
    {
        QFETCH(int, mode);
        QFETCH(int, row);
        QFETCH(int, func);
        fresh();
        block.mode = quint16(mode);
        // Points into the block itself, so the same pointer sets up the pair before the window
        // opens and reads the result after the save. Row r has its function at byte 2 * r and its
        // level at 2 * r + 1.
        quint8* contacts = mode == 4 ? &block.rep.contact[0][0] : &block.sm.contact[0][0];
        contacts[2 * row] = quint8(func);
        contacts[2 * row + 1] = 1;
        Opened o = open(1);
        QComboBox* f = mode == 4 ? o.page<WDevRadioRep>(1)->func[row] : o.page<WDevRadioNtSm>(1)->func[row];
        QComboBox* l = mode == 4 ? o.page<WDevRadioRep>(1)->lvl[row] : o.page<WDevRadioNtSm>(1)->lvl[row];
        QCOMPARE(f->currentText(), ru("Отключен"));
        QVERIFY(!l->isEnabled());
        QCOMPARE(l->currentText(), ru("Высокий"));
        save(o);
        // The unknown function is lost on saving and becomes 0, while the level byte next to it
        // survives even though its box was disabled.
        QCOMPARE(int(contacts[2 * row]), 0);
        QCOMPARE(int(contacts[2 * row + 1]), 1);
    }

    void contactRowRule()
    {
        fresh();
        Opened o = open(1);
        QVERIFY(pick(o.mode()->ifBox, ru("Радио IO")));
        auto* sm = o.page<WDevRadioNtSm>(1);
        for (int r = 0; r < 8; ++r)
            QVERIFY(!sm->lvl[r]->isEnabled());
        QCOMPARE(items(sm->func[0]).size(), 8); // no carrier detect on contact "3"
        QCOMPARE(items(sm->func[1]).size(), 9);
        // This is function code 2, the one missing from row 0.
        QVERIFY(pick(sm->func[1], ru("Вход обнаружения несущей")));
        QVERIFY(sm->lvl[1]->isEnabled());
        QVERIFY(pick(sm->lvl[1], ru("Высокий")));
        QVERIFY(pick(sm->func[1], ru("Отключен")));
        QVERIFY(!sm->lvl[1]->isEnabled());
        // Picking "Отключен" by hand puts the level back to low. That differs from loading a
        // function the row does not offer, where the stored level is kept.
        QCOMPARE(sm->lvl[1]->currentText(), ru("Низкий"));
        // Rows run from 0 to 7, so 8 is the first index without a pin and gives a dash.
        QCOMPARE(conPinText(8), QStringLiteral("-"));
        QCOMPARE(conPinText(3), QStringLiteral("17"));
    }

    void ioDefaultsByDevice_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QByteArray>("contacts");
        QTest::addColumn<bool>("highChannels");
        QTest::newRow("none") << ru("Не определен") << QByteArray(16, 0) << true;
        // The contacts are pairs of function and level. CM has functions 3, 4 and 5 on rows 3 to
        // 5, while GM has 3 to 6 on rows 2 to 5; both have function 1 on row 0.
        QTest::newRow("CM") << ru("Р/ст серии CM") << QByteArray::fromHex("01000000000003000400050000000000") << false;
        QTest::newRow("GM") << ru("Р/ст серии GM") << QByteArray::fromHex("01000000030004000500060000000000") << true;
        QTest::newRow("DM1000") << ru("Р/ст серии DM1000") << QByteArray::fromHex("01000000000003000400050000000000")
                                << false;
        QTest::newRow("DM2600") << ru("Р/ст серии DM2600") << QByteArray::fromHex("01000000030004000500060000000000")
                                << true;
    }
    void ioDefaultsByDevice()
    {
        QFETCH(QString, device);
        QFETCH(QByteArray, contacts);
        QFETCH(bool, highChannels);
        fresh();
        block.mode = 0x0001;
        // Fills the names with a text that is no default, so the check of channel 15 proves that
        // the device change replaced them.
        std::memset(block.sm.chName, 0x41, sizeof block.sm.chName);
        Opened o = open(1);
        // The block opens with no device, so picking "Не определен" at once would change nothing
        // and load no defaults. Going through GM first forces a real change for that row.
        QVERIFY(pick(o.mode()->devBox, ru("Р/ст серии GM")));
        QVERIFY(pick(o.mode()->devBox, device));
        auto* sm = o.page<WDevRadioNtSm>(1);
        auto* ch = o.page<WDevRadioNtSmCh>(2);
        for (int r = 0; r < 8; ++r)
            QCOMPARE(sm->lvl[r]->isEnabled(), contacts.at(2 * r) != 0);
        for (int n = 0; n < 16; ++n)
            QCOMPARE(ch->names[n]->isEnabled(), n < 8 || highChannels);
        save(o);
        QCOMPARE(bytes(block, 20, 36).toHex(), contacts.toHex());
        // Channel 15 is disabled for CM and DM1000, and its default name must be stored all the
        // same.
        QCOMPARE(bytes(block, 38 + 30 * 15, 68 + 30 * 15), units(ru("Ch15: Канал 15"), 15));
    }

    // Greyed channel names are still loaded and stored.
    void greyedChannelsKeepTheirNames()
    {
        fresh();
        block.mode = 0x0101;
        const QString name = QStringLiteral("ABCDEFGHIJKLMNOP");
        // Fills all 15 units and leaves no terminator. Loading takes 14 characters, and the save
        // then writes a zero into the last unit.
        for (int i = 0; i < 15; ++i)
            block.sm.chName[12][i] = name.at(i).unicode();
        Opened o = open(1);
        auto* ch = o.page<WDevRadioNtSmCh>(2);
        QCOMPARE(ch->names[12]->text(), name.left(14));
        save(o);
        QCOMPARE(bytes(block, 38 + 30 * 12, 68 + 30 * 12), units(name.left(14), 15));
    }

    void resetKeepsModePageAndTouchesNoBlock()
    {
        fresh();
        block.mode = 0x0002;
        block.gm.rxLevel = 5;
        const RadioPortCfg before = block;
        Opened o = open(1);
        auto* gm = o.page<WDevRadioNtGm>(1);
        QCOMPARE(gm->rxLevel->value(), 5);
        click(o.mode()->sync);
        click(o.w->resetButton());
        // Asks the window for the page again instead of using gm, so the check does not depend on
        // the old page still being there after the reset.
        QCOMPARE(o.page<WDevRadioNtGm>(1)->rxLevel->value(), 127);
        QCOMPARE(o.mode()->sync->isChecked(), false); // "Режим" keeps its values
        QCOMPARE(bytes(block), bytes(before));
        save(o);
        QCOMPARE(int(block.gm.rxLevel), 127);
        // Bit 2 is the sync flag. It is set in a new head and was clicked off before the reset, so
        // a reset that also touched the mode page would leave it set here.
        QCOMPARE(int(block.flags & 4), 0);
    }

    void closeLeavesTheBlock()
    {
        fresh(0x5A);
        const RadioPortCfg before = block;
        Opened o = open(10);
        QSignalSpy closes(o.w.get(), &WDevRadio::reqClose);
        QVERIFY(pick(o.mode()->ifBox, ru("MOTOROLA DM")));
        type(o.page<WDevRadioNtDm>(1)->tel, QStringLiteral("5000"));
        click(o.w->closeButton());
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes.at(0).at(0).toString(), ru("Порт"));
        // The second argument of reqClose tells whether the block was saved.
        QCOMPARE(closes.at(0).at(1).toBool(), false);
        QCOMPARE(bytes(block), bytes(before));
    }

    void refusedPageLeavesTheBlock()
    {
        fresh(0x5A);
        const RadioPortCfg before = block;
        Opened o = open(10);
        QSignalSpy closes(o.w.get(), &WDevRadio::reqClose);
        QVERIFY(pick(o.mode()->ifBox, ru("Транзит аудио")));
        // A valid edit on the other page: if pages wrote to the block as they were accepted, this
        // name could get in although the mode page refuses. The save has to be all or nothing.
        type(o.page<WDevRadioNtAud>(1)->name, QStringLiteral("X"));
        // A level item whose data is no number makes the "Режим" page refuse.
        o.mode()->levelBox->setItemData(o.mode()->levelBox->currentIndex(), QStringLiteral("x"));
        save(o);
        QCOMPARE(closes.count(), 0);
        QCOMPARE(prompter.boxes.size(), 1);
        QCOMPARE(prompter.boxes.at(0).title, ru("Порт"));
        QCOMPARE(prompter.boxes.at(0).text, ru("Недопустимое значение параметров"));
        QCOMPARE(bytes(block), bytes(before));
    }

    void savedReportsTitleAndTrue()
    {
        fresh();
        Opened o = open(1);
        QSignalSpy closes(o.w.get(), &WDevRadio::reqClose);
        save(o);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes.at(0).at(1).toBool(), true);
    }

    void modeChangesAreReported()
    {
        fresh();
        Opened o = open(1, 1);
        QSignalSpy modes(o.w.get(), &WDevRadio::chgMode);
        QVERIFY(pick(o.mode()->ifBox, ru("MOTOROLA DM")));
        // The count is left open because one pick may report more than once, as when the device
        // list is replaced. Only the last report has to carry the final mode word.
        QVERIFY(modes.count() >= 1);
        QCOMPARE(modes.last().at(0).value<DevPort>(), DevPort1);
        // Low byte 3 is the DM mode and high byte 4 is DM2600, the first device in that mode's
        // list.
        QCOMPARE(modes.last().at(1).toInt(), 0x0403);
        modes.clear();
        QVERIFY(pick(o.mode()->devBox, ru("Р/ст серии DM4000")));
        QCOMPARE(modes.last().at(1).toInt(), 0x0503);
        QCOMPARE(int(block.mode), 0x0005); // nothing saved
    }

    // Changing only the device rebuilds the mode pages with their defaults.
    void deviceChangeResetsModePages()
    {
        fresh();
        Opened o = open(1);
        QVERIFY(pick(o.mode()->ifBox, ru("Ретраслятор")));
        // The typed name is there to be lost: picking a device in the same mode must bring back
        // the default text.
        type(o.page<WDevRadioRep>(1)->name, QStringLiteral("R"));
        QVERIFY(pick(o.mode()->devBox, ru("Р/ст серии GM")));
        QCOMPARE(o.page<WDevRadioRep>(1)->name->text(), ru("Ретраслятор 1"));
    }

    void namesWithoutTerminator()
    {
        fresh();
        block.mode = 0x0000;
        // Fills all 16 units with 'a' to 'p'. The box shows 15 of them, because the last unit is
        // kept for the terminator.
        for (int i = 0; i < 16; ++i)
            block.aud.name[i] = quint16('a' + i);
        Opened o = open(1);
        QCOMPARE(o.page<WDevRadioNtAud>(1)->name->text(), QStringLiteral("abcdefghijklmno"));
        type(o.page<WDevRadioNtAud>(1)->name, QString());
        save(o);
        // An empty name has to clear all 32 bytes, not just the first unit, or the old letters
        // would stay behind it.
        QCOMPARE(bytes(block, 20, 52), QByteArray(32, 0));
    }
};

QTEST_MAIN(TstRadioPort)
#include "tst_radio_port.moc"
