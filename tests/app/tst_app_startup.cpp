// Start-up with a terminal record whose eight channels and microphone name sound
// devices, on the private null sinks: the engine holds the settings while the window
// builds and shows, then the sound layer opens every device. No opening lists: the
// server's devices come from the server's own context, ALSA's from the lists thread, which
// lists afresh on a request and after a device-change notice; a device window asks for a
// list and fills its box when it comes. The GUI thread never lists, nor waits on the lists
// or on the server's loop, and the exit with every device open stays within two seconds.
#include "common/ComboItems.h"
#include "app/AppRig.h"
#include "app/QuickExit.h"
#include "app/TUsbWatch.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "common/TermRecord.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TSndServer.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {
const QString Sinks[2] = {QStringLiteral("vsink"), QStringLiteral("vsink2")};
const QString Monitor = QStringLiteral("vsink.monitor");
// How long the sound layer may take for what was handed to it, on a loaded machine.
constexpr int SoundMs = 20000;

// A terminal record as the program writes it: every channel on a null sink (the two
// in turn), the microphone on the first sink's monitor, no channel started.
QByteArray eightChannelRecord()
{
    TermFile t = termrec::blank();
    for (int c = 0; c < 8; ++c)
        t.audOut[c].setDeviceName(Sinks[c % 2]);
    t.audInp.setDeviceName(Monitor);
    t.audInp.mode = 1;
    return termrec::sealed(t);
}

bool anyOpen(const TThreadAud* aud)
{
    bool any = aud->inp().open;
    for (int c = 0; c < TThreadAud::Channels; ++c)
        any = any || aud->out(c).open;
    return any;
}

bool allOpen(const TThreadAud* aud)
{
    bool all = aud->inp().open;
    for (int c = 0; c < TThreadAud::Channels; ++c)
        all = all && aud->out(c).open;
    return all;
}

// For as long as it lives: no list is made or published, and the server's loop is held
// (for at most a second, well within the time after which it counts as stuck), so that
// what is done meanwhile does not wait on either.
// The loop is held for HeldMs, short of the time after which it counts as stuck: a window
// that waited on it would take at least that long, while windows made on a loaded machine
// (two cores beside eight busy loops, under the sanitizers) take up to about 600 ms.
constexpr int HeldMs = 2000;
constexpr int MakeMs = 1500;
struct SoundParked {
    SoundParked()
    {
        TAudDevices::holdLists(true);
        TSndServer::instance()->holdLoop(HeldMs);
    }
    ~SoundParked() { TAudDevices::holdLists(false); }
};

// Both directions listed afresh, done when that list is published (the server's own
// changes publish too: the count tells ours).
bool listedAfresh()
{
    const int target = TAudDevices::enumerations() + 2;
    bool done = false;
    const QMetaObject::Connection c = QObject::connect(TAudDevices::instance(), &TAudDevices::listed,
                                                       [&] { done = done || TAudDevices::enumerations() >= target; });
    TAudDevices::request();
    (void)QTest::qWaitFor([&] { return done; }, SoundMs);
    QObject::disconnect(c);
    return done;
}

// The main window started in a folder whose "Terminal.tcd" is that record, with a
// fresh list made first; its devices opened.
struct StartShell {
    QTemporaryDir dir;
    QString oldDir = QDir::currentPath();
    QPointer<KV612> w;
    bool heldAtShow = false;
    bool openAtShow = true;
    int lists = 0;       // enumerations from the window's construction to its devices opened
    qint64 openedMs = 0; // how long that took
    StartShell()
    {
        v612::V612Sim::get().reset();
        v612::V612Sim::get().unplug();
        QFile f(dir.filePath(QStringLiteral("Terminal.tcd")));
        if (f.open(QIODevice::WriteOnly))
            f.write(eightChannelRecord());
        f.close();
        QDir::setCurrent(dir.path());
        listedAfresh(); // what an earlier case asked is answered before the count begins
        const int before = TAudDevices::enumerations();
        QElapsedTimer t;
        t.start();
        w = new KV612;
        w->show();
        heldAtShow = w->audEngine()->devicesHeld();
        w->audEngine()->sync(SoundMs);
        openAtShow = anyOpen(w->audEngine());
        QTRY_VERIFY_WITH_TIMEOUT(!w->audEngine()->devicesHeld(), 10000);
        QVERIFY(w->audEngine()->sync(SoundMs));
        lists = TAudDevices::enumerations() - before;
        openedMs = t.elapsed();
    }
    ~StartShell()
    {
        delete w;
        QDir::setCurrent(oldDir);
    }
    KV612* operator->() const { return w; }
    TThreadAud* aud() const { return w->audEngine(); }
};

template <class W>
W* openTermWin(KV612* w, int type, int index)
{
    w->winOpen(WinId::make(WinId::SideTerm, type, index));
    for (QMdiSubWindow* sub : w->mdi()->subWindowList())
        if (auto* x = qobject_cast<W*>(sub))
            return x;
    return nullptr;
}
} // namespace

class TstAppStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }

    // The window shows before any device opens; then every device opens, the openings
    // listing nothing besides the list the engine asks for when it is made. The record
    // loaded again does the same and lists nothing.
    void startupOpensEveryDevice()
    {
        StartShell s;
        QVERIFY2(s->termRecord()->kind == CfgKindTerm, "Terminal.tcd was not taken");
        QVERIFY(s.heldAtShow);
        QVERIFY(!s.openAtShow);
        for (int c = 0; c < 8; ++c) {
            QVERIFY2(s.aud()->out(c).open, qPrintable(QStringLiteral("channel %1 has no output").arg(c + 1)));
            QCOMPARE(s.aud()->chan(c).cfg.deviceName(), Sinks[c % 2]);
        }
        QVERIFY(s.aud()->inp().open);
        QVERIFY2(s.lists <= 2, qPrintable(QString::number(s.lists)));

        ScriptedPrompter prompter;
        prompter.answers << 0; // replace the loaded record: "Да"
        QVERIFY(listedAfresh());
        const int before = TAudDevices::enumerations();
        QVERIFY(s->loadCfgFile(QDir::current().filePath(QStringLiteral("Terminal.tcd"))));
        QVERIFY(s.aud()->sync(SoundMs));
        QVERIFY(allOpen(s.aud()));
        QCOMPARE(TAudDevices::enumerations(), before);
    }

    // File → New: its level-0 windows take the last list's names, so nothing is listed
    // in the GUI thread and nothing waits on the lists or the server's loop, held
    // meanwhile; its openings then open every channel and the microphone on the first
    // devices.
    void newRecordListsNothing()
    {
        StartShell s;
        ScriptedPrompter prompter;
        prompter.answers << 1; // "Терминала"
        const QString firstOut = TAudDevices::names(QAudio::AudioOutput).value(0);
        const QString firstInp = TAudDevices::names(QAudio::AudioInput).value(0);
        QVERIFY(!firstOut.isEmpty() && !firstInp.isEmpty());
        QElapsedTimer t;
        {
            SoundParked parked;
            const int before = TAudDevices::enumerations();
            t.start();
            s->create();
            QVERIFY2(t.elapsed() < MakeMs, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
            QCOMPARE(TAudDevices::enumerations(), before);
        }
        QVERIFY(s.aud()->sync(SoundMs));
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(s.aud()->chan(c).cfg.deviceName(), firstOut);
            QVERIFY(s.aud()->out(c).open);
        }
        QCOMPARE(s.aud()->mic().cfg.deviceName(), firstInp);
        QVERIFY(s.aud()->inp().open);
    }

    // A device window opens at once on its stored device, without a list made in the GUI
    // thread nor a wait on the lists; the list it asks for fills it. Saved, its device opens.
    void deviceWindowsListApart_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("output") << true << Sinks[1] << QStringList{Sinks[0], Sinks[1]};
        QTest::newRow("microphone") << false << Monitor << QStringList{Monitor, Sinks[1] + QStringLiteral(".monitor")};
    }
    void deviceWindowsListApart()
    {
        QFETCH(bool, output);
        QFETCH(QString, stored);
        QFETCH(QStringList, listed);
        StartShell s;
        WSettingsWin* win = nullptr;
        int before;
        {
            SoundParked parked;
            before = TAudDevices::enumerations();
            if (output)
                win = openTermWin<WAudOut>(s.w, WinId::TermAudOut, 3);
            else
                win = openTermWin<WAudInp>(s.w, WinId::TermAudInp, 0);
            QVERIFY(win);
            QCOMPARE(items(win->findChild<QComboBox*>()), QStringList{stored});
            QCOMPARE(TAudDevices::enumerations(), before);
        }
        auto* box = win->findChild<QComboBox*>();
        QTRY_VERIFY_WITH_TIMEOUT(items(box).contains(listed[0]) && items(box).contains(listed[1]), SoundMs);
        QCOMPARE(box->currentText(), stored);
        win->saveButton()->click();
        QVERIFY(s.aud()->sync(SoundMs));
        QVERIFY(output ? s.aud()->out(3).open : s.aud()->inp().open);
    }

    // The openings list nothing; a notice of a USB or sound device coming or going makes
    // the lists thread list both directions afresh.
    void deviceChangeListsAgain_data()
    {
        QTest::addColumn<int>("notice"); // 0: none, 1: USB device, 2: sound device
        QTest::addColumn<int>("lists");
        QTest::newRow("no notice") << 0 << 0;
        QTest::newRow("usb device") << 1 << 2;
        QTest::newRow("sound device") << 2 << 2;
    }
    void deviceChangeListsAgain()
    {
        QFETCH(int, notice);
        QFETCH(int, lists);
        StartShell s;
        QVERIFY(listedAfresh());
        const int n = TAudDevices::enumerations();
        QSignalSpy listed(TAudDevices::instance(), &TAudDevices::listed);
        if (notice == 1)
            s->usbWatch()->notice();
        else if (notice == 2)
            s->usbWatch()->soundNotice();
        for (quint8 c = 0; c < 8; ++c)
            emit s->setAudOutCfg(c, s->termRecord()->audOut[c]);
        emit s->setAudInpCfg(s->termRecord()->audInp);
        QVERIFY(s.aud()->sync(SoundMs));
        if (lists > 0)
            QVERIFY(listed.count() > 0 || listed.wait(SoundMs));
        QTRY_VERIFY_WITH_TIMEOUT(allOpen(s.aud()), SoundMs);
        QCOMPARE(TAudDevices::enumerations() - n, lists);
    }

    // The engine's own hold: settings handed meanwhile are kept, the last per channel,
    // and only the hold's end opens their devices.
    void heldDevicesOpenAtTheEnd()
    {
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        aud.holdDevices(true);
        TAudOutCfg out{};
        out.setDeviceName(Sinks[0]);
        out.buffer = 3;
        aud.setOutCfg(2, out);
        out.setDeviceName(Sinks[1]);
        aud.setOutCfg(2, out);
        aud.setOutCfg(6, out);
        out.setDeviceName(QString());
        aud.setOutCfg(6, out); // an empty name: nothing to open
        TAudInpCfg inp{};
        inp.setDeviceName(Monitor);
        inp.coding = 12;
        inp.packet = 1;
        aud.setInpCfg(inp);
        QVERIFY(aud.sync(SoundMs));
        QVERIFY(!anyOpen(&aud));
        QCOMPARE(aud.chan(2).cfg.deviceName(), Sinks[1]);
        aud.holdDevices(false);
        QVERIFY(aud.sync(SoundMs));
        for (int c = 0; c < 8; ++c)
            QCOMPARE(aud.out(c).open, c == 2);
        QVERIFY(aud.inp().open);
        QCOMPARE(aud.chan(2).cfg.deviceName(), Sinks[1]);
    }

    // A name no device carries opens nothing and lists nothing: the channel waits for a
    // device of that name.
    void unknownNameWaits()
    {
        StartShell s;
        TAudOutCfg gone = s->termRecord()->audOut[2];
        gone.setDeviceName(QStringLiteral("unplugged headset"));
        QVERIFY(listedAfresh());
        const int n = TAudDevices::enumerations();
        emit s->setAudOutCfg(2, gone);
        QVERIFY(s.aud()->sync(SoundMs));
        QCOMPARE(TAudDevices::enumerations(), n);
        QVERIFY(!s.aud()->out(2).open);
        QVERIFY(s.aud()->waiting() & (1u << 2));
        QVERIFY(s.aud()->out(3).open);
    }

    // The exit with every device open on the server: the sound layer closes them during
    // the pause, and the window is gone within two seconds of its closing.
    void exitWithDevicesOpen()
    {
        StartShell s;
        QVERIFY(allOpen(s.aud()));
        QTRY_VERIFY_WITH_TIMEOUT(s.aud()->out(0).state == QAudio::ActiveState, 10000);
        QElapsedTimer t;
        t.start();
        QVERIFY(s->close());
        QTRY_VERIFY_WITH_TIMEOUT(s.w.isNull(), 10000);
        QVERIFY2(t.elapsed() <= 2000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        TstAppStartup tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_app_startup.moc"
