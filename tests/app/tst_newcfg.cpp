// "Создать": a new controller record built from every settings window at level 0,
// and the radio-port mode kept live for the codec windows through the factory; a new
// terminal record's sound devices, however late the sound thread lists them.
#include "app/QuickExit.h"
#include "app/AppRig.h"
#include "app/WinId.h"
#include "common/ListsHeld.h"
#include "common/ScriptedPrompter.h"
#include "common/TermRecord.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include "settings/audio/WDevCodecInp.h"
#include "settings/audio/WDevCodecOut.h"
#include "settings/audio/WDevRadio.h"
#include "settings/audio/WDevRadioMode.h"
#include "settings/network/WDevBoard.h"
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>
#include <cstring>

using rig::Shell;

namespace {
QByteArray bytesOf(const void* p, int n) { return QByteArray(static_cast<const char*>(p), n); }

template <class W>
W* openWin(KV612* w, int type, int index)
{
    w->winOpen(WinId::make(WinId::SideDev, type, index));
    for (QMdiSubWindow* sub : w->mdi()->subWindowList())
        if (auto* x = qobject_cast<W*>(sub))
            return x;
    return nullptr;
}

// How long the sound thread may take for what was handed to it, on a loaded machine.
constexpr int SoundMs = 20000;

template <class W>
W* openTermWin(KV612* w, int type, int index)
{
    w->winOpen(WinId::make(WinId::SideTerm, type, index));
    for (QMdiSubWindow* sub : w->mdi()->subWindowList())
        if (auto* x = qobject_cast<W*>(sub))
            return x;
    return nullptr;
}

QStringList eight(const QString& name)
{
    QStringList l;
    for (int c = 0; c < 8; ++c)
        l << name;
    return l;
}

// The log lines that say a new record found no sound device.
QStringList noDeviceLines(KV612* w)
{
    QStringList found;
    for (const QString& l : rig::logLines(w))
        if (l.contains(QStringLiteral("не найдены")))
            found << l;
    return found;
}

bool pickText(QComboBox* c, const QString& text)
{
    const int target = c->findText(text);
    for (int i = 0; i < c->count() && c->currentIndex() != target; ++i)
        QTest::keyClick(c, c->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return target >= 0 && c->currentIndex() == target;
}
} // namespace

class TstNewCfg : public QObject
{
    Q_OBJECT
    // What the user does between File → New and the device lists.
    enum Meanwhile { Nothing, OutOpen, OutSaved, MicSaved, Loaded, Closed };
private slots:
    void initTestCase() { rig::setNames(); }

    void newControllerRecord()
    {
        Shell s;
        ScriptedPrompter prompter;
        // Something loaded before: the new record replaces it without a question.
        s->devRecord()->kind = CfgKindDev;
        std::memset(&s->devRecord()->codecInp, 0x77, sizeof s->devRecord()->codecInp);
        prompter.answers << 0; // "Контроллера"
        s->create();
        QCOMPARE(prompter.boxes.size(), 1);
        QCOMPARE(prompter.boxes.at(0).text, QString::fromUtf8("Создать новую конфигурацию ?"));
        QCOMPARE(prompter.boxes.at(0).buttons,
                 (QStringList{QString::fromUtf8("Контроллера"), QString::fromUtf8("Терминала"),
                              QString::fromUtf8("Отмена")}));
        QCOMPARE(prompter.boxes.at(0).escapeIndex, 1);

        const DevFile& f = *s->devRecord();
        QCOMPARE(f.kind, qint32(CfgKindDev));
        QCOMPARE(int(s->ident()->type()), 5);
        QCOMPARE(int(s->ident()->mcuMajor()), 1);
        for (int p = 0; p < 2; ++p) {
            QCOMPARE(bytesOf(&f.radioPort[p], 8).toHex(), QByteArray("0500050010000000"));
            QCOMPARE(bytesOf(&f.radioPort[p].raw, 560), QByteArray(560, 0));
            QCOMPARE(int(s->radPortMode(p)), 0x0005);
            QCOMPARE(bytesOf(&f.encoderFwd[p], 10).toHex(), QByteArray("00000c000100003f003f"));
            QCOMPARE(bytesOf(&f.encoderBack[p], 10).toHex(), QByteArray("01000c000100003f003f"));
        }
        QCOMPARE(bytesOf(&f.codecInp[0], 18).toHex(), QByteArray("7813ff11800f801baa1c906790684422401a"));
        QCOMPARE(bytesOf(&f.codecInp[1], 18).toHex(), QByteArray("7816ff128010801eaa1f9069906a4423401d"));
        QCOMPARE(bytesOf(&f.codecOutLine[1], 10).toHex(), QByteArray("805c005b00590058095d"));
        QCOMPARE(bytesOf(&f.codecOutHp[0], 10).toHex(), QByteArray("762f762e763276310033"));
        for (int c = 0; c < 8; ++c)
            QCOMPARE(bytesOf(&f.decoder[c], 6).toHex(), QByteArray("000002000000"));
        QCOMPARE(bytesOf(&f.recoderAud, 20).toHex(), QByteArray("803c803d803f80400941" "00430044004600470048"));
        QCOMPARE(bytesOf(&f.recoderCtrl, 6).toHex(), QByteArray("000000000000"));
        QCOMPARE(bytesOf(&f.codecInit, 40).toHex(),
                 QByteArray("0000800100020065006620041e050006010b91030a07c0084009500ce0250626802" "84a2a002b002c"));
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(int(f.netCh[c].radioIf), c == 0 ? 0 : 2);
            QCOMPARE(int(f.netCh[c].ownPort), 30010);
            QCOMPARE(int(f.netCh[c].rtpPt[4]), 100);
            QCOMPARE(int(f.netCh[c].lcpLoss), 192);
        }
        QCOMPARE(int(f.arp.hold), 120);
        QCOMPARE(bytesOf(&f.mac, 24), QByteArray(24, 0));
        QCOMPARE(bytesOf(&f.phy, 24).toHex(), QByteArray("0b0000000a000400090001f8120020001100" "0b01ae000100"));
        QCOMPARE(int(f.board.serial), 0);
        QCOMPARE(int(f.board.descLen), 0);
        QCOMPARE(int(f.board.mac[0]), int(WDevBoard::MacPrefix[0]));
        QVERIFY(rig::logLines(s.w).contains(QString::fromUtf8("Создана новая конфигурация контроллера V-612")));

        // Saved at once, it loads back without complaint and with the same blocks.
        const DevFile made = f;
        const QString file = s.dir.filePath(QStringLiteral("new.mcd"));
        prompter.files << file;
        prompter.answers << 0; // which record: the controller's, should it ask
        s->save();
        QVERIFY(QFile::exists(file));
        s->shutCfgDev();
        prompter.boxes.clear();
        QVERIFY(s->loadCfgFile(file));
        QCOMPARE(prompter.boxes.size(), 0);
        QCOMPARE(bytesOf(&s->devRecord()->radioPort, 3040 - 42), bytesOf(&made.radioPort, 3040 - 42));
    }

    void newTerminalRecordLeavesTheController()
    {
        Shell s;
        ScriptedPrompter prompter;
        prompter.answers << 0;
        s->create();
        const QByteArray dev = bytesOf(s->devRecord(), sizeof(DevFile));
        prompter.answers << 1; // "Терминала"
        s->create();
        QCOMPARE(s->termRecord()->kind, qint32(CfgKindTerm));
        QCOMPARE(int(s->termRecord()->mark0), 16);
        QCOMPARE(int(s->termRecord()->mark1), 1);
        QCOMPARE(bytesOf(s->devRecord(), sizeof(DevFile)), dev);
        QVERIFY(rig::logLines(s.w).contains(
            QString::fromUtf8("Создана новая конфигурация терминала управления радиостанциями")));
    }

    // File → New for the terminal gives every loudspeaker and the microphone the first
    // device of the system's lists, at once or when the lists come; a device the user set
    // before they came (a window saved, another record loaded, the record closed) is left
    // as it is. "*" stands for the first device of the list, "" for none.
    void newTerminalDevices_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("meanwhile");
        QTest::addColumn<QStringList>("outs");
        QTest::addColumn<QString>("mic");
        const QStringList first = eight(QStringLiteral("*"));
        QStringList fourthKept = first;
        fourthKept[3] = QString();
        QTest::newRow("lists there") << false << int(Nothing) << first << "*";
        QTest::newRow("lists held back") << true << int(Nothing) << first << "*";
        QTest::newRow("held, channel 4's window open") << true << int(OutOpen) << first << "*";
        QTest::newRow("held, channel 4's window saved") << true << int(OutSaved) << fourthKept << "*";
        QTest::newRow("held, the microphone window saved") << true << int(MicSaved) << first << "";
        QTest::newRow("held, a record loaded in its place")
            << true << int(Loaded) << eight(QStringLiteral("vsink2")) << "vsink2.monitor";
        QTest::newRow("held, the record closed") << true << int(Closed) << eight(QString()) << "";
    }
    void newTerminalDevices()
    {
        QFETCH(bool, held);
        QFETCH(int, meanwhile);
        QFETCH(QStringList, outs);
        QFETCH(QString, mic);
        if (held && !beforeLists::here()) {
            QString said;
            QVERIFY2(beforeLists::runRow(&said), qPrintable(said));
            return;
        }
        ListsHeld lists(held);
        Shell s;
        ScriptedPrompter prompter;
        // With the lists there: the list the engine asked for when it was made.
        if (!held)
            QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::known(), SoundMs);
        prompter.answers << 1; // "Терминала"
        s->create();
        TermFile& t = *s->termRecord();
        if (held) {
            QVERIFY(!TAudDevices::known());
            for (int c = 0; c < 8; ++c)
                QCOMPARE(t.audOut[c].deviceName(), QString());
            QCOMPARE(t.audInp.deviceName(), QString());
        }
        WSettingsWin* win = nullptr;
        if (meanwhile == OutOpen || meanwhile == OutSaved)
            win = openTermWin<WAudOut>(s.w, WinId::TermAudOut, 3);
        else if (meanwhile == MicSaved)
            win = openTermWin<WAudInp>(s.w, WinId::TermAudInp, 0);
        QVERIFY(win || meanwhile == Nothing || meanwhile == Loaded || meanwhile == Closed);
        if (meanwhile == OutSaved || meanwhile == MicSaved)
            win->saveButton()->click();
        if (meanwhile == Loaded) {
            TermFile other = termrec::blank();
            for (auto& out : other.audOut)
                out.setDeviceName(QStringLiteral("vsink2"));
            other.audInp.setDeviceName(QStringLiteral("vsink2.monitor"));
            const QString file = s.dir.filePath(QStringLiteral("other.tcd"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(termrec::sealed(other));
            f.close();
            prompter.answers << 0; // "Да": replace the new record
            QVERIFY(s->loadCfgFile(file));
        }
        if (meanwhile == Closed)
            s->shutCfgTerm();

        lists.release();
        QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::known(), SoundMs);
        const QString firstOut = TAudDevices::names(QAudio::AudioOutput).value(0);
        const QString firstInp = TAudDevices::names(QAudio::AudioInput).value(0);
        QVERIFY(!firstOut.isEmpty() && !firstInp.isEmpty());
        for (QString& o : outs)
            o.replace(QStringLiteral("*"), firstOut);
        mic.replace(QStringLiteral("*"), firstInp);
        const auto recordOuts = [&t] {
            QStringList n;
            for (const TAudOutCfg& o : t.audOut)
                n << o.deviceName();
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(recordOuts(), outs, SoundMs);
        QTRY_COMPARE_WITH_TIMEOUT(t.audInp.deviceName(), mic, SoundMs);
        if (meanwhile == OutOpen) {
            auto* box = win->findChild<QComboBox*>();
            QTRY_COMPARE_WITH_TIMEOUT(box->currentText(), firstOut, SoundMs);
        }

        // The engine has them as any changed setting, and opens the devices named.
        QTRY_VERIFY_WITH_TIMEOUT(!s->audEngine()->devicesHeld(), SoundMs);
        QVERIFY(s->audEngine()->sync(SoundMs));
        if (meanwhile != Closed) {
            for (int c = 0; c < 8; ++c) {
                QCOMPARE(s->audEngine()->chan(c).cfg.deviceName(), outs[c]);
                QTRY_COMPARE_WITH_TIMEOUT(s->audEngine()->out(c).open, !outs[c].isEmpty(), SoundMs);
            }
            QCOMPARE(s->audEngine()->mic().cfg.deviceName(), mic);
            QTRY_COMPARE_WITH_TIMEOUT(s->audEngine()->inp().open, !mic.isEmpty(), SoundMs);
        }
        QCOMPARE(noDeviceLines(s.w), QStringList());
    }

    // The mode the radio-port window shows reaches the main window at once and every
    // codec window of that port, open or opened later.
    void portModeFollowsTheRadioWindow()
    {
        Shell s(true);
        QTRY_VERIFY(s->connected());
        ScriptedPrompter prompter;
        prompter.answers << 0;
        s->create();
        s->setLevel(10);
        s->treeDev(true);
        auto* inp = openWin<WDevCodecInp>(s.w, WinId::DevCodecInp, 1);
        QVERIFY(inp);
        QCOMPARE(int(inp->radModeWord()), 0x0005);
        auto* radio = openWin<WDevRadio>(s.w, WinId::DevRadio, 1);
        QVERIFY(radio);
        QVERIFY(pickText(radio->modePage()->ifBox, QString::fromUtf8("MOTOROLA DM")));
        QCOMPARE(int(s->radPortMode(1)), 0x0403);
        QCOMPARE(int(s->radPortMode(0)), 0x0005);
        QCOMPARE(int(inp->radModeWord()), 0x0403);
        auto* out = openWin<WDevCodecOutL>(s.w, WinId::DevCodecOutL, 1);
        QVERIFY(out);
        QCOMPARE(int(out->radModeWord()), 0x0403);
        // Closed unsaved: the kept mode stays the last one reported.
        QTest::mouseClick(radio->closeButton(), Qt::LeftButton);
        QCOMPARE(int(s->radPortMode(1)), 0x0403);
        QCOMPARE(int(s->devRecord()->radioPort[1].mode), 0x0005);
        // Saved: the stored mode is kept.
        radio = openWin<WDevRadio>(s.w, WinId::DevRadio, 1);
        QVERIFY(pickText(radio->modePage()->ifBox, QString::fromUtf8("MOTOROLA GM")));
        QTest::mouseClick(radio->saveButton(), Qt::LeftButton);
        QCOMPARE(int(s->devRecord()->radioPort[1].mode), 0x0002);
        QCOMPARE(int(s->radPortMode(1)), 0x0002);
    }

    // Every window the factory opens has the link report the connection again, which
    // ends live control in the codec windows already open.
    void openingAWindowResetsControl()
    {
        Shell s(true);
        QTRY_VERIFY(s->connected());
        ScriptedPrompter prompter;
        prompter.answers << 0;
        s->create();
        s->setLevel(10);
        s->treeDev(true);
        auto* inp = openWin<WDevCodecInp>(s.w, WinId::DevCodecInp, 0);
        QVERIFY(inp);
        QTRY_VERIFY(inp->controlButton()->isEnabled());
        QTest::mouseClick(inp->controlButton(), Qt::LeftButton);
        QVERIFY(inp->controlButton()->isChecked());
        QVERIFY(openWin<WDevCodecOutH>(s.w, WinId::DevCodecOutH, 0));
        QTRY_VERIFY(!inp->controlButton()->isChecked());
        QVERIFY(inp->controlButton()->isEnabled());
    }
};

// Run with KV_NO_SOUND_DEVICES set, where the sound system lists no device at all.
class TstNewCfgNoDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }

    // The new record's devices stay unnamed and the log says so once, whether the empty
    // lists were there or came later.
    void noDeviceFound_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("lists there") << false;
        QTest::newRow("lists held back") << true;
    }
    void noDeviceFound()
    {
        QFETCH(bool, held);
        if (held && !beforeLists::here()) {
            QString said;
            QVERIFY2(beforeLists::runRow(&said), qPrintable(said));
            return;
        }
        ListsHeld lists(held);
        Shell s;
        ScriptedPrompter prompter;
        if (!held)
            QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::known(), SoundMs);
        prompter.answers << 1; // "Терминала"
        s->create();
        if (held)
            QCOMPARE(noDeviceLines(s.w), QStringList());
        lists.release();
        QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::known(), SoundMs);
        // Without a server the toolkit lists one device without a name, or none.
        for (QAudio::Mode mode : {QAudio::AudioOutput, QAudio::AudioInput})
            QVERIFY2(TAudDevices::names(mode).join(QString()).isEmpty(),
                     qPrintable(TAudDevices::names(mode).join(QLatin1Char(','))));
        const QStringList said{QString::fromUtf8(
            "Звуковые устройства не найдены: в новой конфигурации не заданы устройства вывода и ввода")};
        QTRY_COMPARE_WITH_TIMEOUT(noDeviceLines(s.w), said, SoundMs);
        // A second list leaves the record and the log alone.
        QSignalSpy again(TAudDevices::instance(), &TAudDevices::listed);
        TAudDevices::request();
        QTRY_VERIFY_WITH_TIMEOUT(!again.isEmpty(), SoundMs);
        QCOMPARE(noDeviceLines(s.w), said);
        for (const TAudOutCfg& o : s->termRecord()->audOut)
            QCOMPARE(int(o.nameLen), 0);
        QCOMPARE(int(s->termRecord()->audInp.nameLen), 0);
    }
};

// The test object and the application are torn down as usual; the sound plugin's own
// teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        beforeLists::holdFromStart();
        QTEST_SET_MAIN_SOURCE_PATH
        if (qEnvironmentVariableIsSet("KV_NO_SOUND_DEVICES")) {
            TstNewCfgNoDevices tc;
            rc = QTest::qExec(&tc, argc, argv);
        } else {
            TstNewCfg tc;
            rc = QTest::qExec(&tc, argc, argv);
        }
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_newcfg.moc"
