// The radio front panels driven through their rings only: the radio's vendor
// broadcast and the terminal's answer, the model number to title, variant, keys
// and requests, PUI codes of every key, PTT with its timer and release rules,
// the test row, indicators, the DM text-message form, and gallery pictures drawn with
// the interface font, in which no text of a front is cut.
#include "common/QuickMain.h"
#include "PanelRig.h"
#include "common/TextFit.h"
#include "terminal/panels/TTermDm.h"
#include "terminal/panels/TTermGm.h"
#include "terminal/panels/TTermSm.h"
#include "widgets/UiFont.h"
#include <QDir>
#include <QFontInfo>
#include <QGraphicsProxyWidget>
#include <QHostAddress>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtEndian>
#include <cmath>

using namespace rig;

namespace {

// Most tests announce the radio with this record. Its ports count up from 5000 by service, so
// svc[4] reads back as 5004 in readyChanges; other tests use other bases to see which record the
// panel stored last.
const TNetRtpTarget RadioDst = target(5000, 0xAA);

// A panel of type P on its own rings, announced by its radio.
template <class P>
struct Bench {
    // Declared before the panel because members are built in this order and destroyed in reverse:
    // the panel gets the addresses of these rings in its constructor and must be gone before they
    // are.
    Rings r;
    std::unique_ptr<P> p;
    // Level 1 gives a front without the text-message form. Tests that touch the form's fields need
    // level 8 or 10, as the levels test shows, or those items are absent from the front.
    explicit Bench(int level = 1)
        : p(new P(QStringLiteral("panel"), &r.xcmpTx, &r.xcmpRx, &r.tmsTx, &r.tmsRx, level))
    {
    }
    // Ready, sources known, and the model reply: the front is built.
    void start(int kind, const QByteArray& modelText, bool textPort = true, int pttMs = 0)
    {
        // Zero leaves the panel's own limit in place, which pttDefaultLimit relies on. A test that
        // waits for the timer passes a short limit here.
        if (pttMs)
            p->setPttLimit(pttMs);
        // The kind goes with the panel type: the tests announce 3 for TTermDm, 2 for TTermGm, 1
        // for TTermSm and 0 for TTermAud.
        r.radio(pelk(kind, true, RadioDst));
        // With textPort false the panel leaves the text-message ring switched off, while the
        // command ring still works.
        p->srcRtp(target(6000, 0xBB, textPort));
        r.radio(model(modelText));
        // Reading a ring empties it. The broadcast, the requests and the service message of the
        // start-up are dropped here, so a later comparison sees just what the test itself caused.
        r.sent();
        r.sentText();
    }
};

QString u(const char* s) { return QString::fromUtf8(s); }

// Turns hex strings into the list of messages expected on the command ring. Comparing whole lists
// checks the order and the number of messages too, so an extra request fails a test as surely as a
// missing one.
QList<QByteArray> reqs(const QList<const char*>& l)
{
    QList<QByteArray> out;
    for (const char* h : l)
        out << hex(h);
    return out;
}

// Every front that gets built sends this request and the next one, but their place differs: they
// come last on a DM front and first on the GM and audio fronts. The radio's answer carries the
// same opcode with the top bit set, 84 15, as used in pttReleaseRules.
const char* const TxReq = "04 15 80 FF";
const char* const IndReq = "04 02 01 01 02 00 00 FF";

QString galleryDir()
{
    // The environment variable overrides the place of the pictures; without it they go under the
    // directory the test was started in. mkpath also creates missing parents and accepts a
    // directory that is already there.
    const QString dir = qEnvironmentVariable("KV_GALLERY_DIR", QDir::currentPath() + "/gallery");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// QtTest runs the private slots in the order of their declaration and feeds a test once per row of
// the slot with the same name plus _data. Each test makes its own rings and panel, so no radio
// state passes from one to the next.
class TstPanelFronts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setUiFont(); // as the program draws its fronts
        // QFontInfo tells the family really in use, not the one asked for. If the interface font
        // failed to load, the run reports it here instead of measuring the gallery's texts in a
        // substitute font.
        QCOMPARE(QFontInfo(QApplication::font()).family(), UiFontFamily);
    }
    void readySequence();
    void readyChanges();
    void volume();
    void textPortOff();
    void models_data();
    void models();
    void secondModelReply();
    void puiCodes_data();
    void puiCodes();
    void keysBeforeReady();
    void pttTimer();
    void pttReleaseRules();
    void pttDefaultLimit();
    void testRow();
    void testRowRuns();
    void testRowBeforeReady();
    void indicatorsDm();
    void indicatorsGm();
    void indicatorsSm();
    void displayText();
    void smAndAud();
    void levels();
    void textForm();
    void textFormClicks_data();
    void textFormClicks();
    void textFormDigitClicks_data();
    void textFormDigitClicks();
    void textFormLog();
    void closeKeepsWindow();
    void gallery();
};

// Follows the start-up step by step: the radio's broadcast alone makes the panel ready but silent,
// the first known source brings out the answer and the model request, and the model reply builds
// the front and sends its status requests.
void TstPanelFronts::readySequence()
{
    Bench<TTermDm> b(10);
    QSignalSpy rdy(b.p.get(), &TTermRad::RdyRad);
    QSignalSpy vol(b.p.get(), &TTermRad::VolumeChange);
    b.r.radio(pelk(3, true, RadioDst));
    QCOMPARE(rdy.count(), 1);
    QCOMPARE(int(b.p->isReady()), 1);
    // Compares the raw 40 bytes of the record, so every service's address and port must have been
    // taken over, not just the first.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&b.p->getDst()), 40),
             QByteArray(reinterpret_cast<const char*>(&RadioDst), 40));
    // Nothing can be answered yet: the terminal's broadcast has to carry its own sources, and
    // these are still unknown.
    QVERIFY(b.r.sent().isEmpty());

    const TNetRtpTarget src = target(6000, 0xBB);
    b.p->srcRtp(src);
    // The terminal's vendor broadcast with ready 1 and its sources, then the model request.
    QCOMPARE(b.r.sent(), (QList<QByteArray>{pelk(0, true, src), hex("00 0E 07")}));
    QVERIFY(b.r.tmsTx.Enabled());
    // A repeated source only refreshes it.
    b.p->srcRtp(target(7000, 0xCC));
    QVERIFY(b.r.sent().isEmpty());

    b.r.radio(model("M28JNN1K"));
    QVERIFY(b.p->hasFront());
    QCOMPARE(vol.count(), 1);
    // One request for each of the four programmable keys comes first, then the transmitter and
    // indicator requests. The models test expects the same order for each DM row that has a front.
    QCOMPARE(b.r.sent(), reqs({"04 01 01 01 01", "04 01 01 02 02", "04 01 01 03 03", "04 01 01 04 04", TxReq,
                               IndReq}));
    // The fixed service message on the text-message service.
    const QList<QByteArray> svc = b.r.sentText();
    QCOMPARE(svc.size(), 1);
    // Bytes 2 to 5 of a text frame hold the destination in network byte order. The service message
    // has a fixed one, and the check below shows that it uses up no sequence number.
    QCOMPARE(svc.first().mid(2, 4), hex("C0 A8 0A 01"));
    QCOMPARE(b.p->nextSeq(), quint8(0));
}

// Separates two effects of a broadcast: the destination is stored from each full record, ready or
// not, while RdyRad is emitted just on the change from not ready to ready. Five full records here
// therefore give two signals.
void TstPanelFronts::readyChanges()
{
    Bench<TTermGm> b;
    QSignalSpy rdy(b.p.get(), &TTermRad::RdyRad);
    b.r.radio(pelk(2, false, RadioDst));
    QCOMPARE(rdy.count(), 0);
    // The record said not ready, yet its ports were stored: 5000 plus 4 for this service.
    QCOMPARE(b.p->getDst().svc[4].port, quint16(5004));
    b.r.radio(pelk(2, true, target(5100, 1)));
    QCOMPARE(rdy.count(), 1);
    QCOMPARE(b.p->getDst().svc[0].port, quint16(5100));
    // A repeated ready record moves the destination to port 5200 without a second signal.
    b.r.radio(pelk(2, true, target(5200, 1)));
    QCOMPARE(rdy.count(), 1);
    QCOMPARE(b.p->getDst().svc[0].port, quint16(5200));
    b.r.radio(pelk(2, false, RadioDst));
    QCOMPARE(rdy.count(), 1);
    b.r.radio(pelk(2, true, RadioDst));
    QCOMPARE(rdy.count(), 2);
    // A short vendor broadcast is no record.
    b.r.radio(pelk(2, false, RadioDst).left(43));
    QCOMPARE(int(b.p->isReady()), 1);
}

// The volume is the dial's value divided by 100, and it reads 0 until a front exists, even when
// the radio is already ready. Building the front sets the dial to 33, hence 0.33.
void TstPanelFronts::volume()
{
    Bench<TTermDm> b;
    QCOMPARE(b.p->getVol(), 0.0);
    b.r.radio(pelk(3, true, RadioDst));
    QCOMPARE(b.p->getVol(), 0.0);
    b.p->srcRtp(target(6000, 0xBB));
    b.r.radio(model("M28JNN1K"));
    QCOMPARE(b.p->volumeDial()->value(), 33);
    QCOMPARE(b.p->getVol(), 0.33);
    QSignalSpy vol(b.p.get(), &TTermRad::VolumeChange);
    // A dial change does two things at once: it emits VolumeChange once and puts the volume view
    // with the same number, 80, on the display.
    b.p->volumeDial()->setValue(80);
    QCOMPARE(vol.count(), 1);
    QCOMPARE(b.p->getVol(), 0.8);
    QVERIFY(b.p->displayWidget().isShown(&b.p->displayWidget().volumeItem()));
    QCOMPARE(b.p->displayWidget().volumeItem().progress().value(), 80);
}

void TstPanelFronts::textPortOff()
{
    // Level 10 is needed for the message editor and the send button used below.
    Bench<TTermDm> b(10);
    b.start(3, "M28JNN1K", false);
    QVERIFY(b.r.xcmpTx.Enabled());
    QVERIFY(!b.r.tmsTx.Enabled());
    b.p->messageEditor()->setPlainText("x");
    b.p->sendButton()->click();
    QVERIFY(b.r.sentText().isEmpty()); // the switched-off ring drops it
}

// Each row gives a model text and all that follows from it. In the DM texts the letter at index 3
// selects the band, index 4 the power and index 5 the series, while index 7 gives the last digit.
// M28JNN1K reads as J for 136-174, N for 1-25, N for the 46 series and K for the final 1.
void TstPanelFronts::models_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QByteArray>("modelText");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<QByteArray>>("requests");

    // Key indices present on the front; the order in these lists has no meaning for the models
    // test, which just asks whether an index is contained.
    const QList<int> dmKeys{0, 5, 7, 6, 8, 1, 2, 3, 4};
    const QList<int> gm1{0, 1, 2, 11, 12, 13, 14};
    const QList<int> gm2{0, 7, 9, 8, 10, 6, 5, 1, 2, 3, 4};
    QList<int> gm3 = gm2;
    // The largest GM front keeps the keys 0 to 10 and adds the keypad, 11 to 25, so it has 26
    // keys.
    for (int k = 11; k <= 25; ++k)
        gm3 << k;
    const QList<QByteArray> dmReq = reqs({"04 01 01 01 01", "04 01 01 02 02", "04 01 01 03 03", "04 01 01 04 04",
                                          TxReq, IndReq});
    const QList<QByteArray> none;

    QTest::newRow("DM example") << "dm" << QByteArray("M28JNN1K") << u("MOTOROLA DM4601, 136-174 МГц, 1-25 Вт") << 5
                                << dmKeys << dmReq;
    QTest::newRow("DM 460x") << "dm" << QByteArray("M28XPN1Z") << u("MOTOROLA DM460x, 450-520 МГц, 25-40 Вт") << 4
                             << dmKeys << dmReq;
    // Variants 2 and 3, the 44 series, get a title but no front. Without a front no status
    // requests go out and no volume is announced.
    QTest::newRow("DM 4400, no front") << "dm" << QByteArray("M28QMC1J") << u("MOTOROLA DM4400, 403-470 МГц, 10-35 Вт")
                                       << 2 << QList<int>{} << none;
    QTest::newRow("DM 4401, no front") << "dm" << QByteArray("M28TRC1K") << u("MOTOROLA DM4401, 450-527 МГц, 1-40 Вт")
                                       << 3 << QList<int>{} << none;
    // The text ends before the character that gives the last digit, so the title keeps an x in its
    // place and the variant is that of the lower model, 2.
    QTest::newRow("DM 440x") << "dm" << QByteArray("M28TQC") << u("MOTOROLA DM440x, 450-527 МГц, 25-40 Вт") << 2
                             << QList<int>{} << none;
    QTest::newRow("DM unknown series") << "dm" << QByteArray("M28PQZ1K") << u("MOTOROLA DM4xxx, 300-400 МГц, 25-40 Вт")
                                       << 0 << QList<int>{} << none;
    // Without 28 in the second and third places the series is not recognised and the variant is 0,
    // but band and power are still read from their letters.
    QTest::newRow("DM not 28") << "dm" << QByteArray("X99JNN1K") << u("DMxxxx, 136-174 МГц, 1-25 Вт") << 0
                               << QList<int>{} << none;
    QTest::newRow("DM short text") << "dm" << QByteArray("M2") << u("MOTOROLA DMxxxx") << 0 << QList<int>{} << none;
    // The two characters after M are taken as digits without a check that they are digits. L is 76
    // and 76 - 48 = 28, so L4 gives 28 * 10 + 4 = 284, which is 28 in eight bits, and the model
    // passes as a 28.
    QTest::newRow("DM 28 as an 8-bit sum") << "dm" << QByteArray("ML4JNN1J") << u("MOTOROLA DM4600, 136-174 МГц, 1-25 Вт")
                                           << 4 << dmKeys << dmReq;
    // Unknown band and power letters only drop those parts of the title. The series letter N still
    // decides on the front, so all keys and requests are there.
    QTest::newRow("DM letters outside the tables") << "dm" << QByteArray("M28AAN1K") << u("MOTOROLA DM4601") << 5
                                                   << dmKeys << dmReq;

    // In the GM texts index 3 is the band, index 4 the power, index 5 the front type and the two
    // letters after the 1 the model family: K, H, N and AN make a GM380. The front type sets the
    // requests after the first two: four keys for N, one for F, none for C.
    QTest::newRow("GM380") << "gm" << QByteArray("M25KHN1AN") << u("MOTOROLA GM380, 136-174 МГц, 1-25 Вт") << 3 << gm3
                           << reqs({TxReq, IndReq, "04 01 01 02 02", "04 01 01 03 03", "04 01 01 04 04",
                                    "04 01 01 05 05"});
    QTest::newRow("GM360") << "gm" << QByteArray("M25RKF1AN") << u("MOTOROLA GM360, 403-470 МГц, 25-40 Вт") << 2 << gm2
                           << reqs({TxReq, IndReq, "04 01 01 02 02"});
    QTest::newRow("GM340") << "gm" << QByteArray("M25BHC1AN") << u("MOTOROLA GM340, 29-36 МГц, 1-25 Вт") << 1 << gm1
                           << reqs({TxReq, IndReq});
    QTest::newRow("GM140") << "gm" << QByteArray("M25CKC1AA") << u("MOTOROLA GM140, 36-42 МГц, 25-40 Вт") << 1 << gm1
                           << reqs({TxReq, IndReq});
    QTest::newRow("GM160") << "gm" << QByteArray("M25DHF1AA") << u("MOTOROLA GM160, 42-50 МГц, 1-25 Вт") << 2 << gm2
                           << reqs({TxReq, IndReq, "04 01 01 02 02"});
    QTest::newRow("GM640") << "gm" << QByteArray("M25SKC1CK") << u("MOTOROLA GM640, 450-527 МГц, 25-40 Вт") << 1 << gm1
                           << reqs({TxReq, IndReq});
    QTest::newRow("GM660") << "gm" << QByteArray("M25KHF1CK") << u("MOTOROLA GM660, 136-174 МГц, 1-25 Вт") << 2 << gm2
                           << reqs({TxReq, IndReq, "04 01 01 02 02"});
    // The CK family with front type N has a title without the GM prefix. The 99 in this text shows
    // that the number after M is not checked for this series, unlike for DM.
    QTest::newRow("GM1280 without GM") << "gm" << QByteArray("M99KHN1CK") << u("MOTOROLA 1280, 136-174 МГц, 1-25 Вт")
                                       << 3 << gm3
                                       << reqs({TxReq, IndReq, "04 01 01 02 02", "04 01 01 03 03", "04 01 01 04 04",
                                                "04 01 01 05 05"});
    // The second family letter is missing, so no model is found and the variant stays 0 although
    // the letter N is there. Band and power stand before the gap and are still shown.
    QTest::newRow("GM short text") << "gm" << QByteArray("M25KHN1C") << u("MOTOROLA GM, 136-174 МГц, 1-25 Вт") << 0
                                   << QList<int>{} << none;
    // Z is no known power letter and ZZ no known family. Only the band is left in the title, and
    // there is no front.
    QTest::newRow("GM unknown model") << "gm" << QByteArray("M25KZN1ZZ") << u("MOTOROLA GM, 136-174 МГц") << 0
                                      << QList<int>{} << none;
}

void TstPanelFronts::models()
{
    QFETCH(QString, series);
    QFETCH(QByteArray, modelText);
    QFETCH(QString, title);
    QFETCH(int, variant);
    QFETCH(QList<int>, keys);
    QFETCH(QList<QByteArray>, requests);

    // Must outlive the panel, which holds pointers to these rings; as a later local, p is
    // destroyed first.
    Rings r;
    std::unique_ptr<TTermRad> p;
    if (series == "dm")
        p.reset(new TTermDm("TTermDm", &r.xcmpTx, &r.xcmpRx, &r.tmsTx, &r.tmsRx, 1));
    else
        p.reset(new TTermGm("TTermGm", &r.xcmpTx, &r.xcmpRx, &r.tmsTx, &r.tmsRx, 1));
    QSignalSpy vol(p.get(), &TTermRad::VolumeChange);
    r.radio(pelk(series == "dm" ? 3 : 2, true, RadioDst));
    p->srcRtp(target(6000, 0xBB));
    // Drops the broadcast and the model request, so that the comparison below sees just the
    // requests sent for the front.
    r.sent();
    r.radio(model(modelText));

    QCOMPARE(p->titleLabel().text(), "<b><bold>" + title + "</b>");
    // panelVariant is reached through the concrete type, so the cast has to follow the same series
    // test that chose the type above.
    const int v = series == "dm" ? static_cast<TTermDm*>(p.get())->panelVariant()
                                 : static_cast<TTermGm*>(p.get())->panelVariant();
    QCOMPARE(v, variant);
    QCOMPARE(p->hasFront(), !keys.isEmpty());
    // A front announces its volume once when it is built; a model without a front announces
    // nothing.
    QCOMPARE(vol.count(), keys.isEmpty() ? 0 : 1);
    // Runs over all key indices, not just the expected ones, so a key that should not be on this
    // front fails the row as well.
    for (int k = 0; k < TTermRad::KeyCount; ++k)
        QVERIFY2(bool(p->item(quint16(k))) == keys.contains(k), qPrintable(QString::number(k)));
    QCOMPARE(r.sent(), requests);
    // GM variant 1 is the one front without a display. Models without a front leave the display
    // off too.
    const bool hasDisplay = !keys.isEmpty() && !(series == "gm" && variant == 1);
    QCOMPARE(p->displayWidget().isOn(), hasDisplay);
    if (series == "gm" && variant == 3)
        QCOMPARE(p->key(22)->text(), QStringLiteral("#"));
}

// The first model reply fixes the front. A later one, even for another model, may not change the
// title or variant, add widgets a second time, repeat the requests or announce the volume again.
void TstPanelFronts::secondModelReply()
{
    Bench<TTermGm> b;
    b.start(2, "M25KHN1AN");
    QSignalSpy vol(b.p.get(), &TTermRad::VolumeChange);
    const QString title = b.p->titleLabel().text();
    // The layout's row and item counts are taken before the second reply, since a front built
    // twice would show up as extra rows or items even if the title stayed the same.
    const int rows = b.p->frontGrid()->rowCount();
    const int count = b.p->frontGrid()->count();
    b.r.radio(model("M25BHC1AN")); // a GM340 now
    QCOMPARE(b.p->panelVariant(), 3);
    QCOMPARE(b.p->titleLabel().text(), title);
    QCOMPARE(b.p->frontGrid()->rowCount(), rows);
    QCOMPARE(b.p->frontGrid()->count(), count);
    QVERIFY(b.r.sent().isEmpty());
    QCOMPARE(vol.count(), 0);
}

// Key index and PUI code are separate numbers, and the code depends on the front: index 5 is 135
// on a DM and 130 on GM variant 2. Keys 1 to 4 keep 160 to 163 wherever a row lists them. PTT,
// index 0, is left out because it works as a toggle and is tested apart.
void TstPanelFronts::puiCodes_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QByteArray>("modelText");
    QTest::addColumn<QList<int>>("keys");  // key indices
    QTest::addColumn<QList<int>>("codes"); // their PUI codes
    QTest::newRow("DM") << "dm" << QByteArray("M28JNN1K") << QList<int>{5, 7, 6, 8, 1, 2, 3, 4}
                        << QList<int>{135, 92, 136, 129, 160, 161, 162, 163};
    QTest::newRow("GM variant 1") << "gm" << QByteArray("M25BHC1AN") << QList<int>{1, 2, 11, 12, 13, 14}
                                  << QList<int>{160, 161, 49, 50, 51, 52};
    QTest::newRow("GM variant 2") << "gm" << QByteArray("M25RKF1AN") << QList<int>{5, 6, 7, 8, 9, 10, 1, 2, 3, 4}
                                  << QList<int>{130, 128, 135, 136, 92, 129, 160, 161, 162, 163};
    QList<int> keys, codes;
    for (int k = 11; k <= 25; ++k)
        keys << k;
    // Matches the keys 11 to 25 one by one. The digits 1 to 9 and 0 use their character codes, 49
    // to 57 and 48; the keys 21 and 22 then share the code 58, so the radio cannot tell them
    // apart.
    codes << 49 << 50 << 51 << 52 << 53 << 54 << 55 << 56 << 57 << 48 << 58 << 58 << 42 << 43 << 44;
    QTest::newRow("GM variant 3 keypad, # like *") << "gm" << QByteArray("M25KHN1AN") << keys << codes;
    // This panel builds the same front whatever the model text says, so any text serves.
    QTest::newRow("accessory port") << "sm" << QByteArray("any") << QList<int>{5, 6, 1, 2, 3, 4}
                                    << QList<int>{135, 136, 160, 161, 162, 163};
}

void TstPanelFronts::puiCodes()
{
    QFETCH(QString, series);
    QFETCH(QByteArray, modelText);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, codes);
    Rings r;
    std::unique_ptr<TTermRad> p;
    int kind = 1;
    if (series == "dm") {
        p.reset(new TTermDm("TTermDm", &r.xcmpTx, &r.xcmpRx, &r.tmsTx, &r.tmsRx, 1));
        kind = 3;
    } else if (series == "gm") {
        p.reset(new TTermGm("TTermGm", &r.xcmpTx, &r.xcmpRx, &r.tmsTx, &r.tmsRx, 1));
        kind = 2;
    } else {
        p.reset(new TTermSm("TTermSm", &r.xcmpTx, &r.xcmpRx, &r.tmsTx, &r.tmsRx, 1));
    }
    // The order matters: the panel asks for the model once it has both a ready radio and its own
    // sources, and the reply then builds the front.
    r.radio(pelk(kind, true, RadioDst));
    p->srcRtp(target(6000, 0xBB));
    r.radio(model(modelText));
    QVERIFY(p->hasFront());
    r.sent();
    for (int i = 0; i < keys.size(); ++i) {
        QPushButton* k = p->key(keys[i]);
        QVERIFY(!k->isCheckable());
        k->click();
        // One click sends the press and then the release, in that order. A missing release would
        // leave the key held down on the radio.
        QCOMPARE(r.sent(), (QList<QByteArray>{pui(codes[i], 1), pui(codes[i], 0)}));
    }
    // The last key pressed is the test row's key.
    QCOMPARE(p->testLabel().text(), QStringLiteral("PUI=%1->On").arg(codes.last()));
    // PTT: the only checkable key.
    QPushButton* ptt = p->key(0);
    QVERIFY(ptt->isCheckable());
    QCOMPARE(ptt->toolTip(), QStringLiteral("PTT"));
    // PTT keeps its state between clicks: the first click sends the press alone, the second the
    // release alone.
    ptt->click();
    QCOMPARE(r.sent(), QList<QByteArray>{pui(1, 1)});
    QVERIFY(p->isPtt());
    ptt->click();
    QCOMPARE(r.sent(), QList<QByteArray>{pui(1, 0)});
    QVERIFY(!p->isPtt());
}

// Shows how PTT behaves once the radio has gone. A click on the key still toggles its state and
// emits PttChange but sends nothing, while setPtt is ignored altogether.
void TstPanelFronts::keysBeforeReady()
{
    Bench<TTermGm> b;
    // The front must exist before there are keys to click, so the panel is made ready first and
    // loses that state on the next line.
    b.start(2, "M25KHN1AN");
    b.r.radio(pelk(2, false, RadioDst)); // the radio is no longer ready
    QSignalSpy ptt(b.p.get(), &TTermRad::PttChange);
    b.p->key(1)->click();
    b.p->key(0)->click();
    QVERIFY(b.r.sent().isEmpty());
    QVERIFY(b.p->isPtt()); // the key shows pressed, nothing goes out
    QCOMPARE(ptt.count(), 1);
    b.p->setPtt(false); // not ready: setPtt does nothing
    QVERIFY(b.p->isPtt());
    b.r.radio(txCtrl(0, 0)); // the radio's report releases it (flag was already clear: no change)
    // The release hangs on the transmit flag changing from 1 to 0. This report sets the flag, so
    // that the next one is such a change.
    b.r.radio(txCtrl(0, 1));
    b.r.radio(txCtrl(0, 0));
    QVERIFY(!b.p->isPtt());
}

void TstPanelFronts::pttTimer()
{
    Bench<TTermDm> b;
    // A limit of 150 ms replaces the default, so the test needs no long wait.
    b.start(3, "M28JNN1K", true, 150);
    QSignalSpy ptt(b.p.get(), &TTermRad::PttChange);
    b.p->key(0)->click();
    QCOMPARE(ptt.count(), 1);
    QVERIFY(b.p->isPtt());
    QCOMPARE(b.r.sent(), QList<QByteArray>{pui(1, 1)});
    QVERIFY(b.p->pttTimerRef().isActive());
    QVERIFY(b.p->pttTimerRef().isSingleShot());
    QCOMPARE(b.p->pttTimerRef().interval(), 150);
    QVERIFY(!b.p->key(0)->icon().isNull());
    // Without any other event the timer releases the key.
    QVERIFY(ptt.wait(5000));
    QCOMPARE(ptt.count(), 2);
    QVERIFY(!b.p->isPtt());
    QCOMPARE(b.r.sent(), QList<QByteArray>{pui(1, 0)});
    QVERIFY(!b.p->pttTimerRef().isActive());
}

// Three ways for PTT to be released without a click: the radio's broadcast, its reply form, and
// closing the panel. In each the release has to reach the radio once.
void TstPanelFronts::pttReleaseRules()
{
    // The radio reports that it is not transmitting.
    {
        Bench<TTermGm> b;
        b.start(2, "M25RKF1AN");
        b.p->setPtt(true);
        QVERIFY(b.p->isPtt());
        QCOMPARE(b.r.sent(), QList<QByteArray>{pui(1, 1)});
        // While the radio reports that it transmits, PTT stays pressed; this report also sets the
        // flag whose later change to 0 releases it.
        b.r.radio(txCtrl(2, 1)); // transmitting
        QVERIFY(b.p->isPtt());
        b.r.radio(txCtrl(0, 0));
        QVERIFY(!b.p->isPtt());
        QCOMPARE(b.r.sent(), QList<QByteArray>{pui(1, 0)});
        QVERIFY(!b.p->pttTimerRef().isActive());
        // The flag goes up and down once more with PTT already released. The change alone may not
        // send a second release.
        b.r.radio(txCtrl(0, 1));
        b.r.radio(txCtrl(0, 0)); // already released: nothing
        QVERIFY(b.r.sent().isEmpty());
    }
    // The reply form with result 0 releases too; result 4 changes nothing.
    {
        Bench<TTermSm> b;
        b.start(1, "x");
        b.p->setPtt(true);
        b.r.radio(txCtrl(0, 1));
        b.r.sent();
        // The third byte is the result. With 4 the reply counts as failed and its state is
        // ignored, so PTT stays pressed; the same reply with 0 is taken as the radio's state and
        // releases it.
        b.r.radio(hex("84 15 04 80 00 00"));
        QVERIFY(b.p->isPtt());
        b.r.radio(hex("84 15 00 80 00 00"));
        QVERIFY(!b.p->isPtt());
        QCOMPARE(b.r.sent(), QList<QByteArray>{pui(1, 0)});
    }
    // Closing the panel releases PTT while the radio can still hear it.
    {
        Bench<TTermDm> b;
        b.start(3, "M28JNN1K");
        b.p->setPtt(true);
        b.r.sent();
        // Created after setPtt, so its count of one is the release alone and not the press.
        QSignalSpy ptt(b.p.get(), &TTermRad::PttChange);
        QSignalSpy del(b.p.get(), &TTermRad::Delete);
        b.p->close();
        QCOMPARE(del.count(), 1);
        QCOMPARE(ptt.count(), 1);
        QVERIFY(!b.p->isPtt());
        // The release is in the ring although the ring is now disabled, so closing has to send it
        // first and switch the rings off afterwards. In the opposite order the ring would drop it.
        QCOMPARE(b.r.sent(), QList<QByteArray>{pui(1, 0)});
        QVERIFY(!b.r.xcmpTx.Enabled());
        QVERIFY(!b.r.tmsTx.Enabled());
        b.p->key(0)->click(); // after closing nothing goes out
        QVERIFY(b.r.sent().isEmpty());
    }
}

void TstPanelFronts::pttDefaultLimit()
{
    Bench<TTermGm> b;
    b.start(2, "M25BHC1AN");
    b.p->key(0)->click();
    // No limit was set, so the timer runs with the class constant. The next check pins that
    // constant at 120000 ms, two minutes.
    QCOMPARE(b.p->pttTimerRef().interval(), TTermRad::PttLimitMs);
    QCOMPARE(TTermRad::PttLimitMs, 120000);
}

// The test row sends the release and the press of the last key used in turns. The released part
// lasts the chosen period and the pressed part 100 ms, except for PTT. The test steps through it
// by calling the timer's slot itself, so it never waits.
void TstPanelFronts::testRow()
{
    Bench<TTermDm> b(10);
    b.start(3, "M28JNN1K");
    QCOMPARE(b.p->testButton()->text(), u("Старт"));
    // Before any key has been pressed, the test row stands on code 82.
    QCOMPARE(b.p->testLabel().text(), QStringLiteral("PUI=82->Off"));
    b.p->key(1)->click(); // P1 selects code 160
    b.r.sent();
    // The field is in seconds; 2.5 becomes the timer interval of 2500 ms checked below.
    b.p->testPeriod()->setValue(2.5);
    b.p->testButton()->click();
    QCOMPARE(b.p->testButton()->text(), u("Стор"));
    QVERIFY(!b.p->testPeriod()->isEnabled());
    // Checks one half of the cycle: a single message with this state, the label that goes with it,
    // and the timer started again with the time until the next half.
    auto step = [&](int state, int nextMs, const char* label) {
        QCOMPARE(b.r.sent(), QList<QByteArray>{pui(160, state)});
        QVERIFY(b.p->testTimer().isActive());
        QCOMPARE(b.p->testTimer().interval(), nextMs);
        QCOMPARE(b.p->testLabel().text(), QString::fromLatin1(label));
    };
    step(0, 2500, "PUI=160->Off");
    // Calls the slot by name, at once and in this thread. The real timer is running too, but no
    // event loop runs here, so it cannot fire in between. The result is false if no such slot
    // exists, hence the check.
    QVERIFY(QMetaObject::invokeMethod(b.p.get(), "tstPuiTimeout"));
    step(1, 100, "PUI=160->On");
    QVERIFY(QMetaObject::invokeMethod(b.p.get(), "tstPuiTimeout"));
    step(0, 2500, "PUI=160->Off");
    // Keys pressed while the test runs do not change its code.
    b.p->key(2)->click();
    b.r.sent();
    QVERIFY(QMetaObject::invokeMethod(b.p.get(), "tstPuiTimeout"));
    step(1, 100, "PUI=160->On");
    b.p->testButton()->click();
    QCOMPARE(b.p->testButton()->text(), u("Старт"));
    QVERIFY(!b.p->testTimer().isActive());
    // The last step was the pressed half, so stopping also puts the label back to Off.
    QCOMPARE(b.p->testLabel().text(), QStringLiteral("PUI=160->Off"));
    QVERIFY(b.p->testPeriod()->isEnabled());

    // PTT's code: both halves last a whole period.
    b.p->key(0)->click();
    b.p->key(0)->click();
    b.r.sent();
    b.p->testButton()->click();
    QCOMPARE(b.r.sent(), QList<QByteArray>{pui(1, 0)});
    // A press of 100 ms would hardly key the transmitter, and the period applies to both halves
    // here: 2500 ms after the release and, below, 2500 ms after the press.
    QCOMPARE(b.p->testTimer().interval(), 2500);
    QVERIFY(QMetaObject::invokeMethod(b.p.get(), "tstPuiTimeout"));
    QCOMPARE(b.r.sent(), QList<QByteArray>{pui(1, 1)});
    QCOMPARE(b.p->testTimer().interval(), 2500);
    b.p->testButton()->click();
}

// Runs the same cycle on the real timer, to show that the timer is connected to the slot that
// testRow calls by hand.
void TstPanelFronts::testRowRuns()
{
    Bench<TTermDm> b(8);
    b.start(3, "M28JNN1K");
    // With 0.1 seconds both halves last 100 ms, which keeps the run short.
    b.p->testPeriod()->setValue(0.1);
    b.p->key(3)->click(); // P3, code 162
    b.r.sent();
    QSignalSpy ticks(&b.p->testTimer(), &QTimer::timeout);
    b.p->testButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 10000);
    b.p->testButton()->click();
    const QList<QByteArray> out = b.r.sent();
    // The start sends one message at once and each tick one more, so three ticks make at least
    // four.
    QVERIFY(out.size() >= 4);
    // Starting with the release, the even places hold state 0 and the odd ones state 1.
    for (int i = 0; i < out.size(); ++i)
        QCOMPARE(out[i], pui(162, i % 2));
}

// A start without a ready radio is refused: the button releases itself, its text and the label
// stay as they were, and nothing is sent.
void TstPanelFronts::testRowBeforeReady()
{
    Bench<TTermDm> b(10);
    b.start(3, "M28JNN1K");
    b.r.radio(pelk(3, false, RadioDst));
    b.p->testButton()->click();
    QVERIFY(!b.p->testButton()->isChecked());
    QCOMPARE(b.p->testButton()->text(), u("Старт"));
    QCOMPARE(b.p->testLabel().text(), QStringLiteral("PUI=82->Off"));
    QVERIFY(b.r.sent().isEmpty());
}

void TstPanelFronts::indicatorsDm()
{
    Bench<TTermDm> b;
    b.start(3, "M28JNN1K");
    const TTermDisplay& d = b.p->displayWidget();
    // Each entry starts with an indicator number and its state. Here 11, 15 and 12 drive the LEDs
    // 6, 7 and 8, the next six belong to the strip, and 2, 52 and 71 have no place on a DM front.
    b.r.radio(indicators({{11, 1, 0, 0, 0, 0}, {15, 1, 1, 0x1, 4, 0}, {12, 8, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0},
                          {4, 1, 0, 0, 0, 0}, {7, 1, 0, 0, 0, 0}, {13, 2, 0, 0, 0, 0}, {14, 5, 0, 0, 0, 0},
                          {175, 1, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {52, 1, 0, 0, 0, 0}, {71, 1, 0, 0, 0, 0}}));
    QVERIFY(b.p->led(6).isLit());
    QCOMPARE(b.p->led(6).colour(), QColor(Qt::red));
    QVERIFY(b.p->led(7).isLit());
    QCOMPARE(b.p->led(7).colour(), QColor(Qt::yellow));
    QCOMPARE(b.p->led(7).stepTimer().interval(), 100);
    // State 8 makes the LED blink, so its colour at this moment says little and the running timer
    // is checked instead.
    QVERIFY(b.p->led(8).stepTimer().isActive()); // blinking
    // Monitor, scan, direct, power, bars, Bluetooth; lock, emergency and list are not shown here.
    QCOMPARE(d.stripItem().shownOrder().size(), 6);
    QCOMPARE(d.stripItem().pwrItem().text(), QStringLiteral("H"));
    // An item belongs to the strip when it has a group; a null group means that it was never put
    // in.
    QVERIFY(d.stripItem().lockItem().group() == nullptr);
    QVERIFY(d.stripItem().emergencyItem().group() == nullptr);
    QVERIFY(d.stripItem().listItem().group() == nullptr);
    QVERIFY(d.isShown(&d.stripItem()));
}

void TstPanelFronts::indicatorsGm()
{
    {
        Bench<TTermGm> b;
        b.start(2, "M25BHC1AN"); // variant 1: LED 0 to 5, no display
        b.r.radio(indicators({{0x8005, 1, 0, 0, 0, 0}, {0x8001, 1, 0, 0, 0, 0}, {0x8006, 1, 0, 0, 0, 0},
                              {0x8004, 1, 0, 0, 0, 0}, {11, 1, 1, 0x1, 4, 0}, {1, 1, 0, 0, 0, 0}}));
        // The four numbers from 0x8001 to 0x8006 light the LEDs 0, 1, 2 and 5. LED 3 was not named
        // and must stay dark.
        QVERIFY(b.p->led(0).isLit());
        QVERIFY(b.p->led(2).isLit());
        QVERIFY(b.p->led(1).isLit());
        QVERIFY(b.p->led(5).isLit());
        QVERIFY(!b.p->led(3).isLit());
        QVERIFY(b.p->led(6).isLit());
        // Count 1 reaches the LED unchanged: one step, lit at every tick.
        for (int i = 0; i < 3; ++i) {
            // The panel hands out its LEDs as const, while invokeMethod needs a pointer it may
            // change, hence the cast. Calling the tick by name avoids waiting for the timer.
            QVERIFY(QMetaObject::invokeMethod(const_cast<TTermLed*>(&b.p->led(6)), "Tmr"));
            QVERIFY(b.p->led(6).isLit());
        }
        // This front has no display, so the report for indicator 1 may not bring anything onto it.
        QVERIFY(b.p->displayWidget().shownItems().isEmpty());
        // LED 0 sits above P1.
        QGraphicsProxyWidget* led0 = b.p->item(105);
        QVERIFY(led0);
        QVERIFY(led0->geometry().bottom() <= b.p->item(1)->geometry().top());
    }
    {
        Bench<TTermGm> b;
        b.start(2, "M25KHN1AN"); // variant 3
        b.r.radio(indicators({{2, 1, 0, 0, 0, 0}, {52, 1, 0, 0, 0, 0}, {71, 1, 0, 0, 0, 0}, {175, 1, 0, 0, 0, 0},
                              {0x8005, 1, 0, 0, 0, 0}}));
        const TIndPanel& s = b.p->displayWidget().stripItem();
        // The GM strip takes 2, 52 and 71, which the DM strip leaves out, and leaves out 175,
        // which the DM strip shows.
        QCOMPARE(s.shownOrder().size(), 3);
        QVERIFY(s.bluetoothItem().group() == nullptr);
        QVERIFY(b.p->led(0).isLit()); // changed, not placed
        QVERIFY(!b.p->item(105));
    }
}

void TstPanelFronts::indicatorsSm()
{
    Bench<TTermSm> b;
    b.start(1, "A");
    b.r.radio(indicators({{15, 1, 0, 0, 0, 0}, {13, 1, 0, 0, 0, 0}}));
    QVERIFY(b.p->led(7).isLit());
    QCOMPARE(b.p->led(7).colour(), QColor(Qt::yellow));
    QVERIFY(!b.p->led(6).isLit());
    QVERIFY(!b.p->led(8).isLit());
    // The report for indicator 13 has no effect on this panel's strip, although DM fronts show it.
    QVERIFY(b.p->displayWidget().stripItem().shownOrder().isEmpty());
}

void TstPanelFronts::displayText()
{
    Bench<TTermDm> b;
    b.start(3, "M28JNN1K");
    // The escape sequence sets attributes and the zero character ends the text. Neither may be
    // drawn, so a single item with the three letters is left.
    b.r.radio(display(1, QString(QChar(0x1B)) + "[0;31mABC" + QChar(0)));
    const QList<QGraphicsItem*>& drawn = b.p->displayWidget().line(1).drawn();
    QCOMPARE(drawn.size(), 1);
    QCOMPARE(static_cast<QGraphicsSimpleTextItem*>(drawn.first())->text(), QStringLiteral("ABC"));
    // A key press clears the volume view.
    b.p->volumeDial()->setValue(50);
    QVERIFY(b.p->displayWidget().isShown(&b.p->displayWidget().volumeItem()));
    b.p->key(5)->click();
    QVERIFY(!b.p->displayWidget().isShown(&b.p->displayWidget().volumeItem()));
}

void TstPanelFronts::smAndAud()
{
    {
        Bench<TTermSm> b;
        // Connected before start, because the signal comes while the model reply is being handled.
        QSignalSpy vol(b.p.get(), &TTermRad::VolumeChange);
        b.start(1, "whatever");
        QCOMPARE(vol.count(), 1);
        QCOMPARE(b.p->titleLabel().text(), u("<b><bold>Управление радиостанцией через аксессуарный порт</b>"));
        QVERIFY(b.p->displayWidget().isOn());
        QCOMPARE(int(b.p->displayWidget().lineCount()), 3);
        b.p->setPtt(true);
        QVERIFY(b.p->isPtt());
        QVERIFY(b.p->pttTimerRef().isActive());
    }
    {
        Bench<TTermSm> b;
        b.r.radio(pelk(1, false, RadioDst));
        b.p->srcRtp(target(6000, 0xBB));
        b.r.radio(model("x"));
        QSignalSpy ptt(b.p.get(), &TTermRad::PttChange);
        // Unlike a click on the key, which toggles even then, setPtt refuses to press PTT while
        // the radio is not ready.
        b.p->setPtt(true); // not ready: left released
        QVERIFY(!b.p->isPtt());
        QCOMPARE(ptt.count(), 0);
    }
    {
        Rings r;
        // Declared after the rings, so it is destroyed before them at the end of the block.
        TTermAud a("TTermAud", &r.xcmpTx, &r.xcmpRx, &r.tmsTx, &r.tmsRx, 10);
        QSignalSpy vol(&a, &TTermRad::VolumeChange);
        r.radio(pelk(0, true, RadioDst));
        a.srcRtp(target(6000, 0xBB));
        r.sent();
        r.radio(model("A"));
        QCOMPARE(vol.count(), 1);
        QCOMPARE(a.titleLabel().text(), u("<b><bold>Транзит аудио</b>"));
        QCOMPARE(r.sent(), reqs({TxReq, IndReq, "04 01 01 02 02"}));
        QCOMPARE(a.displayWidget().size(), QSize(200, 70));
        QVERIFY(!a.isPtt());
        // The radio is ready here, so it is the audio panel itself that does not take PTT; it has
        // no PTT key either, as item 0 shows.
        a.setPtt(true);
        QVERIFY(!a.isPtt());
        QVERIFY(a.item(102));
        QVERIFY(!a.item(0));
        // Destroyed without taking its front apart: the proxies must not take the members along.
    }
}

void TstPanelFronts::levels()
{
    for (int level : {1, 4, 8, 10}) {
        Bench<TTermDm> b(level);
        b.start(3, "M28JNN1K");
        const bool form = level == 8 || level == 10;
        // These ten items make up the text-message form. They are all present at levels 8 and 10
        // and all absent at 1 and 4, and the form adds four rows to the five of the plain front.
        for (quint16 id = 106; id <= 115; ++id)
            QVERIFY2(bool(b.p->item(id)) == form, qPrintable(QStringLiteral("%1 %2").arg(level).arg(id)));
        QCOMPARE(b.p->frontGrid()->rowCount(), form ? 9 : 5);
        if (form) {
            QCOMPARE(b.p->messageLog()->size(), QSize(435, 100));
            QCOMPARE(b.p->sendButton()->text(), u("Отправить"));
        }
    }
}

void TstPanelFronts::textForm()
{
    Bench<TTermDm> b(10);
    b.start(3, "M28JNN1K");
    b.p->caiField()->setText("12");
    b.p->radioIdField()->setText("345");
    b.p->messageEditor()->setPlainText(u("Привет"));
    b.p->sendButton()->click();
    QList<QByteArray> out = b.r.sentText();
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().mid(2, 4), hex("0C 00 01 59")); // 12 << 24 | 345
    // Six letters at two bytes each fill the last 12 bytes, so the text ends the frame with
    // nothing behind it.
    QCOMPARE(out.first().right(12), utf16le(u("Привет")));
    QCOMPARE(b.p->nextSeq(), quint8(1));
    QCOMPARE(b.p->messageEditor()->toPlainText(), u("Привет")); // kept until acknowledged
    // A text sent is not logged; the log takes just what arrives from the radio.
    QVERIFY(b.p->messageLog()->toPlainText().isEmpty());

    // Empty fields give address 0; the text is still handed over.
    b.p->caiField()->clear();
    b.p->radioIdField()->clear();
    b.p->sendButton()->click();
    out = b.r.sentText();
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().mid(2, 4), hex("00 00 00 00"));
    // After 256 sends the sequence number is back.
    for (int i = 0; i < 254; ++i)
        b.p->sendButton()->click();
    QCOMPARE(b.p->nextSeq(), quint8(0));
}

// The address fields typed into after clicks at several points of them, empty or
// partly filled: every digit typed is kept, and the message goes to that address. (A
// second click before the digits typed first corrects them: textFormDigitClicks.)
void TstPanelFronts::textFormClicks_data()
{
    QTest::addColumn<double>("at");   // where the clicks land, as a part of the field's width
    QTest::addColumn<int>("split");   // digits typed before a second click
    QTest::newRow("empty, left edge") << 0.1 << 0;
    QTest::newRow("empty, middle") << 0.5 << 0;
    QTest::newRow("empty, right edge") << 0.9 << 0;
    QTest::newRow("partly filled, middle") << 0.5 << 1;
    QTest::newRow("partly filled, right edge") << 0.95 << 1;
    QTest::newRow("partly filled, beyond the digits") << 0.9 << 2;
}

void TstPanelFronts::textFormClicks()
{
    QFETCH(double, at);
    QFETCH(int, split);
    Bench<TTermDm> b(10);
    b.start(3, "M28JNN1K");
    // Clicks are placed by coordinates, so the window must be on screen and laid out before any
    // point is mapped.
    QVERIFY(QTest::qWaitForWindowExposed(b.p.get()));
    // value(0) gives null for a scene without a view, which the next line reports, where plain
    // indexing would be out of range.
    QGraphicsView* view = b.p->frontScene().views().value(0);
    QVERIFY(view);
    // A click where the front shows the field, as the view passes it on.
    auto click = [&](QLineEdit* f, QPoint at) {
        const QGraphicsProxyWidget* proxy = f->graphicsProxyWidget();
        QVERIFY(proxy);
        // The field lives in a graphics scene, so its point is mapped to the scene and then to the
        // view, and the view gets the click. Clicking the field directly would bypass the path a
        // user's click takes.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(proxy->mapToScene(at)));
        QVERIFY(f->hasFocus());
    };
    auto type = [&](QLineEdit* f, const QString& digits) {
        const QPoint where(int(at * f->width()), f->height() / 2);
        // Leaves at least one digit for after the second click. With split 2, "12" is typed as "1"
        // and "2" and "345" as "34" and "5"; with split 0 there is one click and all digits
        // follow.
        const int first = qMin(split, int(digits.size()) - 1);
        if (first > 0) {
            click(f, where);
            QTest::keyClicks(f, digits.left(first));
        }
        click(f, where);
        QTest::keyClicks(f, digits.mid(first));
    };
    type(b.p->caiField(), "12");
    type(b.p->radioIdField(), "345");
    QCOMPARE(b.p->caiField()->text(), QString("12"));
    QCOMPARE(b.p->radioIdField()->text(), QString("345"));
    b.p->messageEditor()->setPlainText("x");
    b.p->sendButton()->click();
    const QList<QByteArray> out = b.r.sentText();
    QCOMPARE(out.size(), 1);
    // The 32-bit number at byte 2 is 12 in the top byte and 345 below it. As 345 = 1 * 256 + 89,
    // the last two bytes are 1 and 89.
    QCOMPARE(QHostAddress(qFromBigEndian<quint32>(out.first().constData() + 2)).toString(), QString("12.0.1.89"));

    // A full field keeps the click's place: a digit typed there replaces the one behind it.
    QLineEdit* id = b.p->radioIdField();
    QTest::keyClicks(id, "6");
    QCOMPARE(id->text(), QString("3456"));
    // The cursor is set to 1 just to measure where that place lies, then moved to the end, so that
    // the click itself must bring it back to 1.
    id->setCursorPosition(1);
    const int x = id->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    id->setCursorPosition(4);
    click(id, QPoint(x, id->height() / 2));
    QCOMPARE(id->cursorPosition(), 1);
    QTest::keyClicks(id, "9");
    QCOMPARE(id->text(), QString("3956"));
}

// The radio id field with digits in it, clicked or dragged over where the front shows it,
// then typed into, as a user corrects an address: a click on a digit (or just before it)
// puts the cursor before that digit and the digit typed replaces it; a click in the blank
// behind the digits puts it after the last one; a drag selects from where it was pressed,
// and what is typed replaces the selection. Positions are in characters of the text the
// field shows ("945" shows "945 "): 1.25 is a quarter into the second, a negative one lies
// before the first, 9 is the field's far right. The message goes to the address typed.
void TstPanelFronts::textFormDigitClicks_data()
{
    // The typed digits go in one by one after the mouse action, and the last column is the address
    // in the message sent: 965 = 3 * 256 + 197, so that row ends in 3 and 197.
    QTest::addColumn<QString>("digits"); // in the field before the click
    QTest::addColumn<double>("from");    // where the button goes down
    QTest::addColumn<double>("to");      // where it comes up (the same place: a click)
    QTest::addColumn<int>("cursor");     // where the cursor is then
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("address");
    // Converts the literals to QString, since QtTest demands that the type of each value matches
    // its column exactly.
    auto row = [](const char* name, const char* digits, double from, double to, int cursor, const char* selected,
                  const char* typed, const char* result, const char* address) {
        QTest::newRow(name) << QString(digits) << from << to << cursor << QString(selected) << QString(typed)
                            << QString(result) << QString(address);
    };
    row("click on the first digit", "945", 0.25, 0.25, 0, "", "3", "345", "12.0.1.89");
    row("click just before the first digit", "945", -0.3, -0.3, 0, "", "3", "345", "12.0.1.89");
    row("click on the middle digit", "945", 1.25, 1.25, 1, "", "6", "965", "12.0.3.197");
    row("click on the last digit", "945", 2.25, 2.25, 2, "", "1", "941", "12.0.3.173");
    // The shown text "945 " has four characters, so 3.75 lies inside the blank. The cursor must
    // still go to 3, right behind the last digit, or the next digit would leave a gap.
    row("click in the blank behind the digits", "945", 3.75, 3.75, 3, "", "6", "9456", "12.0.36.240");
    row("click at the field's far right", "945", 9, 9, 3, "", "6", "9456", "12.0.36.240");
    row("click on a digit of a full field", "3456", 1.25, 1.25, 1, "", "9", "3956", "12.0.15.116");
    // There is no room behind four digits, so the 7 is dropped and the number stays as it was.
    row("click at a full field's far right", "3456", 9, 9, 4, "", "7", "3456", "12.0.13.128");
    row("drag from the first digit to the last", "945", 0.25, 2.8, 3, "945", "123", "123", "12.0.0.123");
    row("drag from the middle digit to the last", "945", 1.25, 2.8, 3, "45", "12", "912", "12.0.3.144");
    // Dragging backwards leaves the cursor at the left end, 1, and the selection starts behind the
    // last digit, not in the blank.
    row("drag from the far right back to the middle digit", "945", 9, 1.25, 1, "45", "12", "912", "12.0.3.144");
    // Dragged to the right, the selection takes in the blank as well, so the cursor ends at 4;
    // typing replaces all of it.
    row("drag from the first digit to the far right", "945", 0.25, 9, 4, "945 ", "12", "12", "12.0.0.12");
}

void TstPanelFronts::textFormDigitClicks()
{
    QFETCH(QString, digits);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, cursor);
    QFETCH(QString, selected);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(QString, address);
    Bench<TTermDm> b(10);
    b.start(3, "M28JNN1K");
    QVERIFY(QTest::qWaitForWindowExposed(b.p.get()));
    QGraphicsView* view = b.p->frontScene().views().value(0);
    QVERIFY(view);
    b.p->caiField()->setText("12");
    QLineEdit* id = b.p->radioIdField();
    id->setText(digits);
    QCOMPARE(id->text(), digits);
    const QGraphicsProxyWidget* proxy = id->graphicsProxyWidget();
    QVERIFY(proxy);

    // The cursor's place before each character the field shows, and one behind the last.
    QVector<int> before;
    // Runs up to and including the length, giving one place more than there are characters: five
    // for "945 ". The width of the last character needs the place behind it.
    for (int i = 0; i <= id->displayText().size(); ++i) {
        id->setCursorPosition(i);
        before << id->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    }
    // Puts the cursor at the end of the digits, so that the measuring loop leaves no position
    // behind that could pass for the click's work.
    id->setCursorPosition(digits.size());
    auto point = [&](double at) {
        // Used for positions past the shown text, such as 9: two pixels inside the right edge, so
        // that the click still hits the field.
        int x = id->width() - 2;
        if (at < before.size() - 1) {
            // Splits a position into a character and a part of its width: 1.25 is a quarter of the
            // way from place 1 to place 2. A negative position is held at character 0, so -0.3
            // lands left of it by 0.3 of its width.
            const int i = qMax(0, int(std::floor(at)));
            x = before[i] + int(std::lround((at - i) * (before[i + 1] - before[i])));
        }
        return view->mapFromScene(proxy->mapToScene(QPointF(x, id->height() / 2)));
    };
    const QPoint down = point(from), up = point(to);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, down);
    QVERIFY(id->hasFocus());
    if (up != down) {
        // The move names no button as its cause but the left one as held down; without a held
        // button the field would not take it for a drag. sendEvent delivers it at once, so it is
        // handled before the release below.
        QMouseEvent move(QEvent::MouseMove, up, view->viewport()->mapToGlobal(up), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, up);
    QCOMPARE(id->cursorPosition(), cursor);
    QCOMPARE(id->selectedText(), selected);
    QTest::keyClicks(id, typed);
    QCOMPARE(id->text(), result);

    b.p->messageEditor()->setPlainText("x");
    b.p->sendButton()->click();
    const QList<QByteArray> out = b.r.sentText();
    QCOMPARE(out.size(), 1);
    QCOMPARE(QHostAddress(qFromBigEndian<quint32>(out.first().constData() + 2)).toString(), address);
}

void TstPanelFronts::textFormLog()
{
    Bench<TTermDm> b(10);
    b.start(3, "M28JNN1K");
    // Something must stand in the editor for the last check to show that the acknowledgement
    // empties it.
    b.p->messageEditor()->setPlainText("draft");
    const quint32 radio = QHostAddress("10.0.0.7").toIPv4Address();
    // A text with an acknowledgement asked for, sequence 5 in its extension byte.
    b.r.radioText(tmsFrame(radio, hex("C0 00 05") + utf16le("..Hello")));
    // A positive acknowledgement, then a negative one.
    b.r.radioText(tmsFrame(radio, hex("9F 00 06")));
    b.r.radioText(tmsFrame(radio, hex("DF 00 07")));
    const QStringList lines = b.p->messageLog()->toPlainText().split('\n');
    // Three entries, each ended by a line break, so splitting gives a fourth, empty string. The
    // newest entry stands on top, which is why sequence 7 is first and 5 last.
    QCOMPARE(lines.size(), 4);
    const QRegularExpression head("^\\d\\d:\\d\\d:\\d\\d->SeqN=");
    QVERIFY(head.match(lines[0]).hasMatch());
    QVERIFY2(lines[0].endsWith("->SeqN=7; Address=10.0.0.7; Ack=NO"), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith("->SeqN=6; Address=10.0.0.7; Ack=YES"), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith("->SeqN=5; Address=10.0.0.7; Text=Hello"), qPrintable(lines[2]));
    QVERIFY(lines[3].isEmpty());
    QVERIFY(b.p->messageEditor()->toPlainText().isEmpty());
    // The codec acknowledged the text.
    QCOMPARE(b.r.sentText().size(), 1);
}

void TstPanelFronts::closeKeepsWindow()
{
    // Turns null by itself if the panel is deleted, so the checks after close do not touch a dead
    // object.
    QPointer<TTermRad> p;
    Rings r;
    {
        auto* dm = new TTermDm("TTermDm", &r.xcmpTx, &r.xcmpRx, &r.tmsTx, &r.tmsRx, 1);
        p = dm;
        r.radio(pelk(3, true, RadioDst));
        dm->srcRtp(target(6000, 0xBB));
        r.radio(model("M28JNN1K"));
        QSignalSpy del(dm, &TTermRad::Delete);
        // Closing emits Delete and resets the ready state and the sources, but the panel neither
        // hides nor deletes itself. Whoever receives Delete has to delete it, as this test does at
        // its end.
        dm->close();
        QCOMPARE(del.count(), 1);
        // Carries out deletions that were only scheduled. Without it a deleteLater made during
        // close would go unnoticed and the next check would pass for the wrong reason.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(p);
        QVERIFY(p->isVisible());
        QCOMPARE(int(p->isReady()), 0);
        QVERIFY(!p->srcIsKnown());
    }
    delete p.data();
}

void TstPanelFronts::gallery()
{
    const QString dir = galleryDir();
    const QChar esc(0x1B);
    // Collects the cut texts of all panels. The list is checked at the very end, so every picture
    // is saved and one failure names all the texts at once.
    QStringList cut;
    // Shown, laid out and drawn; the texts of the front's widgets (title, test row,
    // keys, text-message form) are checked where the scene has placed them.
    auto shot = [&](TTermRad* p, const QString& name) {
        QVERIFY(QTest::qWaitForWindowExposed(p));
        // Runs the event loop a little longer, so that pending layout and paint events are done
        // before the picture is taken.
        QTest::qWait(50);
        const QImage img = p->grab().toImage();
        QVERIFY(img.save(dir + "/" + name + ".png"));
        QVERIFY(img.width() > 100 && img.height() > 50);
        // A QVERIFY that fails above leaves just this lambda, and the test goes on with the next
        // panel, without this one's texts being measured.
        cut << fit::window(p) << fit::scene(&p->frontScene());
    };
    {
        Bench<TTermDm> b(10);
        b.start(3, "M28JNN1K");
        b.r.radio(indicators({{14, 6, 0, 0, 0, 0}, {13, 2, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0}, {175, 1, 0, 0, 0, 0},
                              {12, 1, 0, 0, 0, 0}}));
        b.r.radio(display(1, QString(esc) + "[2F" + esc + "[0;01m" + u("Канал 12") + QChar(0)));
        b.r.radio(display(2, QString(QChar(0xEFF5)) + u("Нет сообщений") + QChar(0)));
        b.r.radio(display(3, QString(QChar(0xEFCD)) + "Menu" + QChar(0xEFCD) + "Scan" + QChar(0xEFCD) + QChar(0)));
        shot(b.p.get(), "front-dm");
        // The button has another text while the test runs, so the scene is measured a second time
        // in that state.
        b.p->testButton()->setChecked(true); // the test runs: "Стор"
        QCOMPARE(b.p->testButton()->text(), u("Стор"));
        cut << fit::scene(&b.p->frontScene());
        b.p->testButton()->setChecked(false);
    }
    const struct {
        const char* model;
        const char* name;
    } gm[] = {{"M25BHC1AN", "front-gm1"}, {"M25RKF1AN", "front-gm2"}, {"M25KHN1AN", "front-gm3"}};
    // All three variants get the same reports and texts, including variant 1, which has no display
    // for them.
    for (const auto& g : gm) {
        Bench<TTermGm> b;
        b.start(2, g.model);
        b.r.radio(indicators({{14, 4, 0, 0, 0, 0}, {13, 1, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {11, 1, 0, 0, 0, 0},
                              {0x8005, 1, 0, 0, 0, 0}}));
        b.r.radio(display(1, QString(esc) + "[2F" + u("Зона 1") + QChar(0)));
        b.r.radio(display(2, u("Канал 3") + QChar(0)));
        shot(b.p.get(), g.name);
    }
    {
        Bench<TTermSm> b;
        b.start(1, "A");
        b.r.radio(display(1, u("Аксессуарный порт") + QChar(0)));
        b.r.radio(indicators({{15, 1, 0, 0, 0, 0}}));
        shot(b.p.get(), "front-sm");
    }
    {
        Bench<TTermAud> b;
        b.start(0, "A");
        b.r.radio(display(1, u("Аудио") + QChar(0)));
        shot(b.p.get(), "front-aud");
    }
    // The DM scene was measured twice, so a text cut in both states would be listed twice.
    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

KV_QUICK_TEST_MAIN(TstPanelFronts)
#include "tst_panel_fronts.moc"
