// The codec-input, codec-output, recorder, encoder and decoder windows: their
// level-0 blocks and the value rules of their controls, driven through the widgets.
#include "AudioRig.h"
#include "common/ScriptedPrompter.h"
#include "config/DevAudioCfg.h"
#include "settings/audio/CodecMix.h"
#include "settings/audio/WDevCodecInp.h"
#include "settings/audio/WDevCodecInpPages.h"
#include "settings/audio/WDevCodecOut.h"
#include "settings/audio/WDevDecoder.h"
#include "settings/audio/WDevNtEncoder.h"
#include "settings/audio/WDevNtRecoder.h"
#include "settings/audio/WDevNtRecoderPages.h"
#include <QDial>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <cstring>
#include <memory>

using namespace arig;

namespace {
// Runs `build` on a block filled with `fill` and returns its bytes. A byte the window leaves
// unwritten still shows 0xA5 and fails the comparison. The block is local, so `build` must delete
// its window before it returns.
template <class T>
QByteArray levelZero(std::function<void(T*)> build, quint8 fill = 0xA5)
{
    T block;
    std::memset(&block, fill, sizeof block);
    build(&block);
    return bytes(block);
}

// Words as "value/register" texts, for readable failures.
QStringList words(const QByteArray& b)
{
    // The low byte is printed in hex and the high byte in decimal, so the bytes 78 13 read
    // "78/19". An odd last byte is left out.
    QStringList s;
    for (int i = 0; i + 1 < b.size(); i += 2)
        s << QStringLiteral("%1/%2").arg(quint8(b[i]), 2, 16, QLatin1Char('0')).arg(quint8(b[i + 1]));
    return s;
}
} // namespace

class TstCodecWindows : public QObject
{
    Q_OBJECT
    QWidget mainWindow;
    ScriptedPrompter prompter;

    // The window gets mainWindow as parent but belongs to the unique_ptr, which deletes it first
    // and so takes it off the parent's child list. Arguments are deduced by value: nullptr still
    // converts to a pointer parameter, while a plain 0 would arrive as an int and not compile
    // there.
    template <class W, class... A>
    std::unique_ptr<W> open(A... args)
    {
        std::unique_ptr<W> w(new W(&mainWindow, args...));
        w->setWindowTitle(ru("Окно"));
        return w;
    }

private slots:
    void levelZeroBlocks_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QByteArray>("expected");
        // A local copy of the pointer lets the lambdas capture it by value. The last constructor
        // argument in them is level 0, at which the constructor fills the block with defaults, so
        // each window is deleted at once without being shown.
        QWidget* mw = &mainWindow;
        auto inp = [mw](int port) {
            return levelZero<CodecInpCfg>([=](CodecInpCfg* b) { delete new WDevCodecInp(mw, port, b, 0); });
        };
        auto outL = [mw](int port) {
            return levelZero<CodecOutCfg>([=](CodecOutCfg* b) { delete new WDevCodecOutL(mw, port, b, 0); });
        };
        auto outH = [mw](int port) {
            return levelZero<CodecOutCfg>([=](CodecOutCfg* b) { delete new WDevCodecOutH(mw, port, b, 0); });
        };
        auto enc = [mw](bool back) {
            return levelZero<EncoderCfg>([=](EncoderCfg* b) {
                if (back)
                    delete new WDevNtEncoderBack(mw, nullptr, b, 0, 0);
                else
                    delete new WDevNtEncoder(mw, nullptr, b, 1, 0);
            });
        };
        // Each word is written low byte first: 7813 is value 0x78 for register 0x13, which is 19.
        // The two ports of a codec window have the same default values and differ in the register
        // bytes alone.
        QTest::newRow("codec input, port 1") << inp(0) << QByteArray::fromHex("7813ff11800f801baa1c906790684422401a");
        QTest::newRow("codec input, port 2") << inp(1) << QByteArray::fromHex("7816ff128010801eaa1f9069906a4423401d");
        QTest::newRow("line output, port 1") << outL(0) << QByteArray::fromHex("80520051005500540956");
        QTest::newRow("line output, port 2") << outL(1) << QByteArray::fromHex("805c005b00590058095d");
        // 0x76 is level 118, the "Откл." end of the scale, with the mixing bit 7 clear. The line
        // outputs instead start with their own TX mixed at 0 dB (0x80) and the amplifier on
        // (0x09).
        QTest::newRow("hp output, port 1") << outH(0) << QByteArray::fromHex("762f762e763276310033");
        QTest::newRow("hp output, port 2") << outH(1) << QByteArray::fromHex("7639763876367635003a");
        QTest::newRow("encoder") << enc(false) << QByteArray::fromHex("00000c000100003f003f");
        // The return direction differs from the plain encoder in the first byte alone, 01 instead
        // of 00.
        QTest::newRow("encoder back") << enc(true) << QByteArray::fromHex("01000c000100003f003f");
        // The length word is 2, stored low byte first. One unit is 20 ms, so the default is 40 ms
        // in fixed mode.
        QTest::newRow("decoder") << levelZero<DecoderCfg>([mw](DecoderCfg* b) {
            delete new WDevDecoder(mw, nullptr, b, 3, 0);
        }) << QByteArray::fromHex("000002000000");
    }
    void levelZeroBlocks()
    {
        QFETCH(QByteArray, block);
        QFETCH(QByteArray, expected);
        QCOMPARE(words(block), words(expected));
    }

    void recorderLevelZero()
    {
        struct {
            // The recorder window works on three blocks at once, so they are kept together and
            // filled with the same pattern in one call.
            RecoderAudCfg aud[2];
            RecoderCtrlCfg ctrl;
        } r;
        std::memset(&r, 0xA5, sizeof r);
        auto* w = new WDevNtRecoder(&mainWindow, &r.ctrl, &r.aud[0], &r.aud[1], 0);
        QSignalSpy closes(w, &WDevNtRecoder::reqClose);
        delete w;
        // Filling the defaults and deleting the window must not look like a user closing it, so
        // reqClose stays silent. The spy can still be read after the object it watched is gone.
        QCOMPARE(closes.count(), 0);
        QCOMPARE(words(bytes(r.aud[0])), words(QByteArray::fromHex("803c803d803f80400941")));
        QCOMPARE(words(bytes(r.aud[1])), words(QByteArray::fromHex("00430044004600470048")));
        // The two flag words are cleared, while the third word keeps the fill pattern: the window
        // does not write it even at level 0.
        QCOMPARE(bytes(r.ctrl).toHex(), QByteArray("00000000a5a5"));
    }

    // --- codec input ---

    void inputSpinBoxesSnapToTheDial_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("dial");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        // A typed value between two steps moves to a neighbouring one. Input level has 1.5 dB
        // steps, so -5 becomes step 3 at -4.5. It need not be the nearest: gain 30.3 gives dial 60
        // and 30.0, although 30.5 is closer.
        QTest::newRow("input -5") << 0 << "-5" << 3 << -4.5 << 1.5;
        QTest::newRow("gain 30.3") << 2 << "30.3" << 60 << 30.0 << 0.5;
        // The target scale is uneven and runs downwards from dial 0 at -5.5. The first step is 2.5
        // wide, later ones such as the one at -14 are 2, and singleStep() follows the position
        // reached.
        QTest::newRow("target -13") << 3 << "-13" << 4 << -14.0 << 2.0;
        QTest::newRow("target -5") << 3 << "-5" << 0 << -5.5 << 2.5;
        QTest::newRow("max gain 12") << 4 << "12" << 24 << 12.0 << 0.5;
    }
    void inputSpinBoxesSnapToTheDial()
    {
        QFETCH(int, control);
        QFETCH(QString, typed);
        QFETCH(int, dial);
        QFETCH(double, value);
        QFETCH(double, step);
        CodecInpCfg b{};
        b.w[0] = 0x04;                    // amplifier on
        // Controls 3 and 4 are enabled only with automatic gain control on, and control 2 only
        // with it off. A disabled spin box would take no keys, so the bit has to suit the control
        // under test.
        b.w[8] = control >= 3 ? 0x80 : 0; // with automatic gain control for its controls
        auto w = open<WDevCodecInp>(0, &b, 1);
        WDevCodecInpPga* p = w->pgaPage();
        type(p->spin[control], typed);
        QCOMPARE(p->dial[control]->value(), dial);
        QCOMPARE(p->spin[control]->value(), value);
        QCOMPARE(p->spin[control]->singleStep(), step);
    }

    void targetLevelSteps()
    {
        CodecInpCfg b{};
        b.w[0] = 0x04;
        b.w[8] = 0x80;
        auto w = open<WDevCodecInp>(0, &b, 1);
        QDoubleSpinBox* s = w->pgaPage()->spin[3];
        type(s, QStringLiteral("-24"));
        QTest::keyClick(s, Qt::Key_Up);
        // One key moves to the next point of the uneven scale: 4 dB from -24 to -20 here, and 2.5
        // dB from -8 to -5.5 below.
        QCOMPARE(s->value(), -20.0);
        type(s, QStringLiteral("-8"));
        QTest::keyClick(s, Qt::Key_Up);
        QCOMPARE(s->value(), -5.5);
    }

    void inputLoadRoundTrips_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("sw");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("control");
        QTest::addColumn<double>("shown");
        QTest::addColumn<int>("saved");
        // In word 0 the attenuation sits in bits 6-3 above the amplifier bit 2. A field of 15
        // means the input is off, which the spin box shows as the lowest level, -12.0.
        QTest::newRow("0x7C: input 1 off, amp on") << 0 << 0 << 0x7C << 0 << false << 0 << -12.0 << 0x7C;
        QTest::newRow("port 2, 0xF3: input 2 on") << 1 << 1 << 0xF3 << 2 << true << 1 << -4.5 << 0xF3;
        // Input 2 is held in the low four bits for port 2 and in the high four for port 1. The
        // same 0x3F is therefore off on port 2 (low half 15) and on at step 3, -4.5 dB, on port 1.
        // Saving on port 2 sets the high half to 15, giving 0xFF.
        QTest::newRow("port 2, 0x3F: input 2 off") << 1 << 1 << 0x3F << 2 << false << 1 << -12.0 << 0xFF;
        QTest::newRow("port 1, 0x3F: input 2 on") << 0 << 1 << 0x3F << 2 << true << 1 << -4.5 << 0x3F;
        // The field of 0x54 is 10, above the last step 8. It is limited to 8, shown as -12.0, and
        // saved as 8 << 3 | 0x04 = 0x44.
        QTest::newRow("attenuation above 8") << 0 << 0 << 0x54 << 0 << true << 0 << -12.0 << 0x44;
    }
    void inputLoadRoundTrips()
    {
        QFETCH(int, port);
        QFETCH(int, word);
        QFETCH(int, value);
        QFETCH(int, sw);
        QFETCH(bool, on);
        QFETCH(int, control);
        QFETCH(double, shown);
        QFETCH(int, saved);
        CodecInpCfg b{};
        b.w[0] = 0x7C; // amplifier on, input 1 off
        // For word 0 this replaces the value set just above; for word 1 that value keeps the
        // amplifier on. The register byte is 0 on loading, so the last check shows that saving
        // fills it in.
        b.w[word] = quint16(value);
        auto w = open<WDevCodecInp>(port, &b, 1);
        QCOMPARE(w->pgaPage()->sw[sw]->isChecked(), on);
        QCOMPARE(w->pgaPage()->spin[control]->value(), shown);
        click(w->saveButton());
        QCOMPARE(int(b.w[word] & 0xFF), saved);
        QCOMPARE(int(b.w[word] >> 8), int(WDevCodecInp::Regs[port][word]));
    }

    void amplifierAndAgcEnableTheirControls()
    {
        CodecInpCfg b{};
        b.w[0] = 0x04; // amplifier on, no AGC
        auto w = open<WDevCodecInp>(0, &b, 1);
        WDevCodecInpPga* p = w->pgaPage();
        QVERIFY(p->dial[2]->isEnabled());
        QVERIFY(!p->dial[3]->isEnabled());
        QVERIFY(!w->agcPage()->isEnabled());
        // Automatic gain control takes over from the manual gain: dial 2 is locked, while the
        // target level, the maximum gain and switch 5 become usable together with the second page.
        click(p->sw[4]);
        QVERIFY(!p->dial[2]->isEnabled());
        QVERIFY(p->dial[3]->isEnabled() && p->dial[4]->isEnabled() && p->sw[5]->isEnabled());
        QVERIFY(w->agcPage()->isEnabled());
        click(p->sw[3]); // amplifier off
        // With the amplifier off, the automatic gain switch is locked as well but stays checked,
        // which is why its bit is still found in word 8 after saving.
        QVERIFY(!p->sw[4]->isEnabled());
        QVERIFY(!p->dial[2]->isEnabled() && !p->dial[3]->isEnabled() && !p->sw[5]->isEnabled());
        QVERIFY(!w->agcPage()->isEnabled());
        click(w->saveButton());
        QCOMPARE(int(b.w[0] & 0x04), 0);
        QCOMPARE(int(b.w[2] & 0x80), 0x80);
        QCOMPARE(int(b.w[8] & 0x80), 0x80); // still stored while disabled
    }

    void agcReadouts_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("attack 6") << 0 << 6 << "3200";
        QTest::newRow("attack 7") << 0 << 7 << "4000";
        QTest::newRow("decay 7") << 1 << 7 << "896";
        QTest::newRow("signal 0") << 2 << 0 << "0";
        // From 0.5 at position 1 the value doubles with each step, so position 7 gives 0.5 * 64 =
        // 32. Position 0 lies outside the doubling and reads 0.
        QTest::newRow("signal 1") << 2 << 1 << "0.5";
        QTest::newRow("signal 7") << 2 << 7 << "32";
        QTest::newRow("noise 7") << 3 << 7 << "32";
        // The noise scale changes its law here: from position 8 the rows fit 64 per step, (8 - 7)
        // * 64 = 64 and (31 - 7) * 64 = 1536.
        QTest::newRow("noise 8") << 3 << 8 << "64";
        QTest::newRow("noise 31") << 3 << 31 << "1536";
        QTest::newRow("level 0") << 4 << 0 << ru("Откл.");
        // Position 0 switches the level off, and from position 1 it falls by 2 per step: -30 - 30
        // * 2 = -90 at position 31.
        QTest::newRow("level 1") << 4 << 1 << "-30";
        QTest::newRow("level 31") << 4 << 31 << "-90";
    }
    void agcReadouts()
    {
        QFETCH(int, control);
        QFETCH(int, n);
        QFETCH(QString, text);
        CodecInpCfg b{};
        b.w[0] = 0x04;
        b.w[8] = 0x80;
        auto w = open<WDevCodecInp>(0, &b, 1);
        WDevCodecInpAgc* a = w->agcPage();
        QDial* d = a->dial[control];
        // The dial is moved away first, to 1 when the target is 0 and to 0 otherwise. If it
        // already stood at n, no change would be signalled and the test would not show that the
        // readout follows the dial.
        QVERIFY(turn(d, n == 0 ? 1 : 0)); // from elsewhere
        QVERIFY(turn(d, n));
        QCOMPARE(a->field[control]->text(), text);
    }

    void thresholdChoices()
    {
        CodecInpCfg b{};
        b.w[0] = 0x04;
        b.w[8] = 0x80;
        auto w = open<WDevCodecInp>(0, &b, 1);
        WDevCodecInpAgc* a = w->agcPage();
        QVERIFY(a->choice[0]->isChecked()); // bits 7-6 = 0
        click(a->choice[1]);
        QVERIFY(a->choice[1]->isChecked() && !a->choice[0]->isChecked());
        // The boxes exclude each other like radio buttons, but a second click on the checked one
        // clears it, so having none checked is a valid state. It stores 0 in bits 7-6.
        click(a->choice[1]);
        for (QCheckBox* c : a->choice)
            QVERIFY(!c->isChecked());
        click(w->saveButton());
        QCOMPARE(int(b.w[4] & 0xC0), 0);
    }

    void inputResetFollowsThePortMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("in1");
        QTest::addColumn<bool>("diff");
        QTest::addColumn<bool>("in2");
        QTest::addColumn<double>("in2Level");
        QTest::addColumn<double>("gain");
        QTest::newRow("gm") << 0x0002 << false << false << true << 0.0 << 0.0;
        // Modes that carry analogue audio use input 1 differentially and leave input 2 off at
        // -12.0. The first row turns this round, and the last one adds 2.5 dB of gain.
        QTest::newRow("audio transit") << 0x0000 << true << true << false << -12.0 << 0.0;
        QTest::newRow("dm") << 0x0403 << true << true << false << -12.0 << 2.5;
    }
    void inputResetFollowsThePortMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, in1);
        QFETCH(bool, diff);
        QFETCH(bool, in2);
        QFETCH(double, in2Level);
        QFETCH(double, gain);
        CodecInpCfg b{};
        auto w = open<WDevCodecInp>(1, &b, 1);
        w->radMode(DevPort0, 0x0005); // the other port's mode changes nothing
        QCOMPARE(int(w->radModeWord()), 0x0005);
        w->radMode(DevPort1, quint16(mode));
        // Reset takes its values from the mode last reported for the window's own port, here
        // DevPort1, so the report has to come before the click.
        click(w->resetButton());
        WDevCodecInpPga* p = w->pgaPage();
        QCOMPARE(p->sw[0]->isChecked(), in1);
        QCOMPARE(p->sw[1]->isChecked(), diff);
        QCOMPARE(p->sw[2]->isChecked(), in2);
        QCOMPARE(p->spin[1]->value(), in2Level);
        QCOMPARE(p->spin[2]->value(), gain);
        QCOMPARE(bytes(b), QByteArray(18, 0)); // only "Сохранить" writes
    }

    void inputSaveWritesItsPortsRegisters()
    {
        CodecInpCfg b;
        std::memset(&b, 0xEE, sizeof b);
        auto w = open<WDevCodecInp>(1, &b, 1);
        QSignalSpy closes(w.get(), &WDevCodecInp::reqClose);
        click(w->saveButton());
        QCOMPARE(closes.count(), 1);
        // The second argument of reqClose is true when the window closes through the save button.
        QCOMPARE(closes.at(0).at(1).toBool(), true);
        // The registers are written out here and not read from WDevCodecInp::Regs, so a wrong
        // entry in that table fails the test instead of agreeing with itself.
        const quint8 regs[9] = {22, 18, 16, 30, 31, 105, 106, 35, 29};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(int(b.w[i] >> 8), int(regs[i]));
    }

    // --- codec outputs and recorder ---

    void dbTexts_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "-0.5";
        QTest::newRow("37") << 37 << "-18.5";
        // Up to level 37 the text is half the level, as in 37 / 2 = 18.5. From 38 on it leaves
        // that line: half of 38 would be 19.0, but 19.1 is shown.
        QTest::newRow("38") << 38 << "-19.1";
        QTest::newRow("72") << 72 << "-36.2";
        QTest::newRow("99") << 99 << "-49.8";
        QTest::newRow("104") << 104 << "-52.2";
        QTest::newRow("105") << 105 << "-52.7";
        QTest::newRow("117") << 117 << "-78.3";
        // 118 is the end of the dial. It reads as off, not as a number of decibels.
        QTest::newRow("118") << 118 << ru("Откл.");
    }
    void dbTexts()
    {
        QFETCH(int, level);
        QFETCH(QString, text);
        QCOMPARE(dbText(level), text);
        // The source field shows it as the dial moves.
        CodecOutCfg b{};
        // Bit 7 marks the source as mixed. Without it the group box would be unchecked and its
        // dial disabled, and the arrow keys below would do nothing.
        b.w[2] = 0x0080;
        auto w = open<WDevCodecOutL>(0, &b, 1);
        QDial* d = w->src[2].dial;
        QVERIFY(turn(d, level == 1 ? 2 : 1));
        QVERIFY(turn(d, level));
        QCOMPARE(w->src[2].field->text(), text);
    }

    void outputLoadLimitsAndSaves_data()
    {
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("saved");
        // The level 0x7F is limited to 118 (0x76) and the mixing bit is kept, so 0x80 | 0x76 =
        // 0xF6 is saved. The source stays mixed although its field reads off.
        QTest::newRow("source 0xFF") << false << 1 << 0xFF << 0xF6;
        // The amplifier counts as on only with both bits 0 and 3 set. One of them alone loads as
        // off, and saving clears it but keeps the gain in the upper half: 0x31 becomes 0x30.
        QTest::newRow("amp bit 0 only") << false << 4 << 0x31 << 0x30;
        QTest::newRow("amp bit 3 only") << true << 4 << 0x98 << 0x90;
        // The gain field 15 is limited to 9, and the two on bits stay: 9 << 4 | 0x09 = 0x99.
        QTest::newRow("gain above 9") << true << 4 << 0xF9 << 0x99;
    }
    void outputLoadLimitsAndSaves()
    {
        QFETCH(bool, high);
        QFETCH(int, word);
        QFETCH(int, value);
        QFETCH(int, saved);
        CodecOutCfg b{};
        b.w[word] = quint16(value);
        std::unique_ptr<WDevCodecOut> w;
        if (high)
            w = open<WDevCodecOutH>(1, &b, 1);
        else
            w = open<WDevCodecOutL>(0, &b, 1);
        if (value == 0xFF)
            QCOMPARE(w->src[word].field->text(), ru("Откл."));
        click(w->saveButton());
        QCOMPARE(int(b.w[word] & 0xFF), saved);
    }

    void outputsShareNoRegister()
    {
        QSet<int> regs;
        for (const auto* table : {WDevCodecOutL::Regs, WDevCodecOutH::Regs})
            for (int p = 0; p < 2; ++p)
                for (int i = 0; i < 5; ++i)
                    regs << table[p][i];
        // Two tables of two ports with five words make 20 entries. The set merges equal numbers,
        // so a register used twice would leave fewer.
        QCOMPARE(regs.size(), 20);
    }

    void outputResetByPortMode_data()
    {
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("gain");
        QTest::addColumn<bool>("ampOn");
        // Only this mode gives the line amplifier a gain on reset. The headphone output ignores it
        // and resets to gain 0 with the amplifier off.
        QTest::newRow("line, dm") << false << 0x0403 << 2 << true;
        QTest::newRow("line, audio") << false << 0x0000 << 0 << true;
        QTest::newRow("line, off") << false << 0x0005 << 0 << true;
        QTest::newRow("hp, dm") << true << 0x0403 << 0 << false;
    }
    void outputResetByPortMode()
    {
        QFETCH(bool, high);
        QFETCH(int, mode);
        QFETCH(int, gain);
        QFETCH(bool, ampOn);
        CodecOutCfg b{};
        std::unique_ptr<WDevCodecOut> w;
        if (high)
            w = open<WDevCodecOutH>(0, &b, 1);
        else
            w = open<WDevCodecOutL>(0, &b, 1);
        w->radMode(DevPort1, 0x0403);
        // A report for the other port is not taken over, so the word is still 5, the one the
        // window has before its own port is reported.
        QCOMPARE(int(w->radModeWord()), 5);
        w->radMode(DevPort0, quint16(mode));
        click(w->resetButton());
        QCOMPARE(w->amp.spin->value(), gain);
        QCOMPARE(w->amp.group->isChecked(), ampOn);
        QCOMPARE(bytes(b), QByteArray(10, 0));
    }

    void outputGroupTitles()
    {
        CodecOutCfg b{};
        auto w = open<WDevCodecOutH>(1, &b, 1);
        // The window was opened for port index 1, which is radio 2. Its own radio comes first and
        // the other one second, so the titles swap with the port.
        QCOMPARE(w->src[0].group->title(), ru("Радио 2 TX"));
        QCOMPARE(w->src[1].group->title(), ru("Радио 2 RX"));
        QCOMPARE(w->src[2].group->title(), ru("Радио 1 TX"));
        QCOMPARE(w->src[3].group->title(), ru("Радио 1 RX"));
    }

    void recorderSave()
    {
        struct {
            RecoderAudCfg aud[2];
            RecoderCtrlCfg ctrl;
        } r;
        // The fill gives each field a non-zero start, so what saving overwrites can be told from
        // what it leaves alone. The lines below then set the words with edge cases.
        std::memset(&r, 0x33, sizeof r);
        r.aud[0].w[0] = 0xFF;   // radio 1 RX: mixed, level above "Откл."
        r.aud[0].w[4] = 0x0008; // amplifier with bit 3 only: off
        r.ctrl.third = 0x1234;
        auto w = open<WDevNtRecoder>(&r.ctrl, &r.aud[0], &r.aud[1], 1);
        WDevNtRecoderAud* a = w->audPage();
        QVERIFY(a->src[0].group->isChecked());
        QCOMPARE(a->src[0].field->text(), ru("Откл."));
        QVERIFY(!a->amp.group->isChecked());
        click(w->ctrlPage()->bit[1][2]);
        click(w->saveButton());
        QCOMPARE(int(r.aud[0].w[0]), 60 << 8 | 0xF6);
        QCOMPARE(int(r.aud[0].w[4]), 65 << 8 | 0x00);
        // The second block is not carried over: it was loaded with 0x3333 in each word and is
        // saved with value 0 and its own fixed registers.
        QCOMPARE(words(bytes(r.aud[1])), words(QByteArray::fromHex("00430044004600470048")));
        // Clicking the box sets bit 2 of the second flag word. Of the loaded 0x3333 only the low
        // four bits survive, so 0x3 | 0x4 = 0x7 is saved.
        QCOMPARE(int(r.ctrl.flags[1]), 0x0004 | (0x3333 & 0xF));
        QCOMPARE(int(r.ctrl.third), 0x1234);
    }

    // --- encoders ---

    void encoderRateLimitsThePacket()
    {
        EncoderCfg b{};
        b.rate = 12;
        b.frames = 3;
        auto w = open<WDevNtEncoder>(nullptr, &b, 0, 10);
        // A frame lasts 20 ms, so 3 frames show as 60, which is also the most this rate allows.
        QCOMPARE(w->packet->value(), 60);
        QCOMPARE(w->packet->maximum(), 60);
        // pick() steps through the rates in between, and each of them may limit the packet on the
        // way. Here the packet drops from 60 to 20.
        QVERIFY(pick(w->rateBox, ru("128 кбит/с")));
        QCOMPARE(w->packet->value(), 20);
        QVERIFY(pick(w->rateBox, ru("Mu-Law 64 кбит/с")));
        // A higher limit does not bring the old length back: the maximum returns to 60, but the
        // packet stays at the 20 it was cut to.
        QCOMPARE(w->packet->value(), 20);
        QCOMPARE(w->packet->maximum(), 60);
        QVERIFY(pick(w->rateBox, ru("Отключено")));
        QCOMPARE(w->packet->maximum(), 0);
        QCOMPARE(w->packet->value(), 0);
        QVERIFY(pick(w->rateBox, ru("11.0 кбит/с")));
        QCOMPARE(w->packet->maximum(), 360);
        type(w->packet, QStringLiteral("50"));
        click(w->saveButton());
        QCOMPARE(int(b.rate), 5);
        // 50 ms is not a whole number of frames; it is stored rounded down, 50 / 20 = 2.
        QCOMPARE(int(b.frames), 2);
    }

    void encoderLoadCorrectsTheRecord()
    {
        EncoderCfg b{};
        b.rate = 12;
        b.frames = 5;
        auto w = open<WDevNtEncoder>(nullptr, &b, 0, 1);
        QCOMPARE(w->packet->value(), 60);
        click(w->closeButton());
        // Five frames would be 100 ms, above the 60 ms limit of this rate. The window is left with
        // the close button, not the save button, and the record still holds the corrected 3.
        QCOMPARE(int(b.frames), 3);
    }

    void encoderBackRateList_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("savedRate");
        // The shorter list at this level has no entry for rate 5, so the window falls back to the
        // off entry. Saving then stores rate 0 and, with a packet maximum of 0, no frames either.
        QTest::newRow("level 1") << 1 << 4 << ru("Отключено") << 0 << 0;
        QTest::newRow("level 6") << 6 << 13 << ru("11.0 кбит/с") << 360 << 5;
    }
    void encoderBackRateList()
    {
        QFETCH(int, level);
        QFETCH(int, items);
        QFETCH(QString, shown);
        QFETCH(int, maximum);
        QFETCH(int, savedRate);
        EncoderCfg b{};
        b.rate = 5;
        b.frames = 2;
        auto w = open<WDevNtEncoderBack>(nullptr, &b, 1, level);
        QCOMPARE(w->rateBox->count(), items);
        QCOMPARE(w->rateBox->currentText(), shown);
        QCOMPARE(w->packet->maximum(), maximum);
        QCOMPARE(w->ctrlBox->itemText(1), ru("Управление по РТТ"));
        click(w->saveButton());
        QCOMPARE(int(b.rate), savedRate);
        QCOMPARE(int(b.frames), savedRate ? 2 : 0);
    }

    void encoderHiddenRowsKeepTheirValues()
    {
        EncoderCfg b{};
        b.flags = 0x0D; // keyed, VBR, noise suppressor on
        b.rate = 12;
        b.frames = 1;
        b.vadGain = 200 << 7;
        b.ancGain = 7 << 7;
        auto w = open<WDevNtEncoder>(nullptr, &b, 0, 1);
        QCOMPARE(w->rateBox->count(), 13);
        // The window is never shown, so isVisible() would be false for all its rows. isHidden() is
        // true only for those hidden on purpose.
        QVERIFY(w->vadBox->isHidden() && w->ancGain->isHidden());
        QVERIFY(!w->controlButton());
        QCOMPARE(w->ctrlBox->itemText(1), ru("Управление по CSQ"));
        click(w->saveButton());
        // Saving must not lose what this level does not display: the flag bits and both gains,
        // stored as the number shifted left by 7, come back unchanged.
        QCOMPARE(int(b.flags), 0x0D);
        QCOMPARE(int(b.vadGain), 200 << 7);
        QCOMPARE(int(b.ancGain), 7 << 7);
    }

    void encoderControlFollowsTheConnection()
    {
        EncoderCfg b{};
        auto w = open<WDevNtEncoder>(nullptr, &b, 0, 6);
        QPushButton* t = w->controlButton();
        QVERIFY(t && !t->isEnabled());
        w->Conn(true);
        QVERIFY(t->isEnabled() && !t->isChecked());
        click(t);
        QVERIFY(t->isChecked());
        // A repeated report of a working connection also ends live control. The button pops out
        // but stays enabled, unlike after a lost connection.
        w->Conn(true);
        QVERIFY(!t->isChecked());
        w->Conn(false);
        QVERIFY(!t->isEnabled());
        QCOMPARE(bytes(b), QByteArray(10, 0));
    }

    // --- decoder ---

    void decoderLengths_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed"); // into the active box; empty: nothing
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("saved");
        // Lengths count in units of 20 ms and are kept between 1 and 9: a stored 0 opens as 20 ms,
        // and 12, which would be 240 ms, opens as 180.
        QTest::newRow("0 opens as 20 ms") << 0 << 0 << "" << 20 << 1;
        QTest::newRow("12 opens as 180 ms") << 0 << 12 << "" << 180 << 9;
        QTest::newRow("adaptive 12") << 1 << 12 << "" << 180 << 9;
        // The box keeps the typed 50, but the record takes whole units only, so 2 is saved, which
        // is 40 ms when loaded again.
        QTest::newRow("typed 50") << 0 << 2 << "50" << 50 << 2;
    }
    void decoderLengths()
    {
        QFETCH(int, flags);
        QFETCH(int, length);
        QFETCH(QString, typed);
        QFETCH(int, shown);
        QFETCH(int, saved);
        DecoderCfg b{quint8(flags), 0, quint16(length), 0x7777};
        auto w = open<WDevDecoder>(nullptr, &b, 0, 1);
        // Flag 0 selects the fixed duration and flag 1 the adaptive limit. Both share the one
        // length field, so only the box of the current mode is enabled and saved.
        QSpinBox* active = flags ? w->limit : w->duration;
        QVERIFY(active->isEnabled());
        QVERIFY(!(flags ? w->duration : w->limit)->isEnabled());
        if (!typed.isEmpty())
            type(active, typed);
        QCOMPARE(active->value(), shown);
        click(w->saveButton());
        QCOMPARE(int(b.length), saved);
        QCOMPARE(int(b.flags), flags);
        // Plain saving carries the reserved word through unchanged; a reset before it is what
        // clears the word.
        QCOMPARE(int(b.res2), 0x7777);
    }

    void decoderModeSwitch()
    {
        // The inner scope destroys the first window before the second is opened, so the second
        // loads what the first has saved.
        DecoderCfg b{0, 0, 3, 0};
        {
            auto w = open<WDevDecoder>(nullptr, &b, 0, 1);
            QVERIFY(pick(w->modeBox, ru("Адаптивный")));
            click(w->saveButton());
        }
        QCOMPARE(int(b.flags), 1);
        // The length is not carried from one mode to the other. Going adaptive replaces the 3
        // units by 8 (160 ms), and going back gives 1 (20 ms), not the earlier 3.
        QCOMPARE(int(b.length), 8);
        auto w = open<WDevDecoder>(nullptr, &b, 0, 1);
        QVERIFY(pick(w->modeBox, ru("Фиксированный")));
        click(w->saveButton());
        QCOMPARE(int(b.flags), 0);
        QCOMPARE(int(b.length), 1);
    }

    void decoderResetClearsTheReservedWord()
    {
        DecoderCfg b{1, 0, 5, 0x7777};
        auto w = open<WDevDecoder>(nullptr, &b, 0, 10);
        QVERIFY(w->controlButton());
        click(w->resetButton());
        // Reset changes the controls only; the record keeps its old words until the save click.
        // The saved bytes then equal the level-0 defaults of the decoder.
        QCOMPARE(int(b.res2), 0x7777);
        click(w->saveButton());
        QCOMPARE(bytes(b).toHex(), QByteArray("000002000000"));
        auto w1 = open<WDevDecoder>(nullptr, &b, 0, 1);
        // The control button depends on the level given as the last argument: present at 10,
        // absent at 1.
        QVERIFY(!w1->controlButton());
    }
};

QTEST_MAIN(TstCodecWindows)
#include "tst_codec_windows.moc"
