// Start-up with a terminal record whose eight channels and microphone name sound
// devices, on the private null sinks: the engines hold the settings while the window
// builds and shows, then open every device, asking the system for its devices once per
// direction, however many channels open one. A record loaded later does the same; every
// other opening, and every device window that opens, asks afresh; a device-change notice
// makes the next opening of a batch ask again.
#include "app/AppRig.h"
#include "app/QuickExit.h"
#include "app/TUsbWatch.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "common/TermRecord.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>
#include <cstring>

namespace {
const QString Sinks[2] = {QStringLiteral("vsink"), QStringLiteral("vsink2")};
const QString Monitor = QStringLiteral("vsink.monitor");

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

// The main window started in a folder whose "Terminal.tcd" is that record, with the
// kept device lists forgotten first, as in a fresh program.
struct StartShell {
    QTemporaryDir dir;
    QString oldDir = QDir::currentPath();
    KV612* w = nullptr;
    int asked = 0;  // enumerations up to the shown window
    int opened = 0; // enumerations up to the devices' opening
    bool heldAtShow = false;
    StartShell()
    {
        v612::V612Sim::get().reset();
        v612::V612Sim::get().unplug();
        QFile f(dir.filePath(QStringLiteral("Terminal.tcd")));
        if (f.open(QIODevice::WriteOnly))
            f.write(eightChannelRecord());
        f.close();
        QDir::setCurrent(dir.path());
        TAudDevices::forget();
        const int before = TAudDevices::enumerations();
        w = new KV612;
        w->show();
        asked = TAudDevices::enumerations() - before;
        heldAtShow = w->audEngine()->devicesHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!w->audEngine()->devicesHeld(), 10000);
        opened = TAudDevices::enumerations() - before;
    }
    ~StartShell()
    {
        delete w;
        QDir::setCurrent(oldDir);
    }
    KV612* operator->() const { return w; }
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

QStringList items(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; c && i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}
} // namespace

class TstAppStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }

    void startupAsksOncePerDirection()
    {
        StartShell s;
        QVERIFY2(s->termRecord()->kind == CfgKindTerm, "Terminal.tcd was not taken");
        QVERIFY(s.heldAtShow);
        QCOMPARE(s.asked, 0);
        QCOMPARE(s.opened, 2);
        for (int c = 0; c < 8; ++c) {
            QVERIFY2(s->audEngine()->chan(c).out, qPrintable(QStringLiteral("channel %1 has no output").arg(c + 1)));
            QCOMPARE(s->audEngine()->chan(c).cfg.deviceName(), Sinks[c % 2]);
        }
        QVERIFY(s->audEngine()->mic().inp);
        // A channel's settings handed again (the output window saved) list afresh.
        int before = TAudDevices::enumerations();
        emit s->setAudOutCfg(5, s->termRecord()->audOut[5]);
        emit s->setAudInpCfg(s->termRecord()->audInp);
        QVERIFY(s->audEngine()->chan(5).out);
        QVERIFY(s->audEngine()->mic().inp);
        QCOMPARE(TAudDevices::enumerations(), before + 2);
        // The record loaded again: once per direction for all its devices.
        ScriptedPrompter prompter;
        prompter.answers << 0; // replace the loaded record: "Да"
        before = TAudDevices::enumerations();
        QVERIFY(s->loadCfgFile(QDir::current().filePath(QStringLiteral("Terminal.tcd"))));
        QCOMPARE(TAudDevices::enumerations(), before + 2);
        for (int c = 0; c < 8; ++c)
            QVERIFY(s->audEngine()->chan(c).out);
        QVERIFY(s->audEngine()->mic().inp);
    }

    // File → New: its windows' default devices and the openings of every channel and the
    // microphone, twice over (the new record's settings, then the record shown), come
    // from one list per direction.
    void newRecordListsOncePerDirection()
    {
        StartShell s;
        ScriptedPrompter prompter;
        prompter.answers << 1; // "Терминала"
        const int n = TAudDevices::enumerations();
        s->create();
        QCOMPARE(TAudDevices::enumerations(), n + 2);
        for (int c = 0; c < 8; ++c)
            QVERIFY(s->audEngine()->chan(c).out);
        QVERIFY(s->audEngine()->mic().inp);
    }

    // Each device window the user opens lists the devices afresh, in its own direction,
    // and so does the opening that its saving makes.
    void deviceWindowsListAfresh()
    {
        StartShell s;
        int n = TAudDevices::enumerations();
        auto* out = openTermWin<WAudOut>(s.w, WinId::TermAudOut, 3);
        QVERIFY(out);
        QCOMPARE(TAudDevices::enumerations(), n + 1);
        const QStringList outs = items(out->findChild<QComboBox*>());
        QVERIFY2(outs.contains(Sinks[0]) && outs.contains(Sinks[1]), qPrintable(outs.join(", ")));
        out->saveButton()->click();
        QVERIFY(s->audEngine()->chan(3).out);
        QCOMPARE(TAudDevices::enumerations(), n + 2);

        n = TAudDevices::enumerations();
        auto* inp = openTermWin<WAudInp>(s.w, WinId::TermAudInp, 0);
        QVERIFY(inp);
        QCOMPARE(TAudDevices::enumerations(), n + 1);
        QVERIFY(items(inp->findChild<QComboBox*>()).contains(Monitor));
        inp->saveButton()->click();
        QVERIFY(s->audEngine()->mic().inp);
        QCOMPARE(TAudDevices::enumerations(), n + 2);
    }

    // A notice of a USB or sound device coming or going makes the lists of a batch stale:
    // the next opening in each direction asks the system again, the ones after it do not.
    void deviceChangeListsAgain_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::newRow("usb device") << true;
        QTest::newRow("sound device") << false;
    }
    void deviceChangeListsAgain()
    {
        QFETCH(bool, usb);
        StartShell s;
        TAudDevices::Batch batch;
        const auto openAll = [&s] {
            for (quint8 c = 0; c < 8; ++c)
                emit s->setAudOutCfg(c, s->termRecord()->audOut[c]);
            emit s->setAudInpCfg(s->termRecord()->audInp);
        };
        openAll();
        const int n = TAudDevices::enumerations();
        openAll();
        QCOMPARE(TAudDevices::enumerations(), n);
        if (usb)
            s->usbWatch()->notice();
        else
            s->usbWatch()->soundNotice();
        openAll();
        QCOMPARE(TAudDevices::enumerations(), n + 2);
        for (int c = 0; c < 8; ++c)
            QVERIFY(s->audEngine()->chan(c).out);
        QVERIFY(s->audEngine()->mic().inp);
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
        for (int c = 0; c < 8; ++c)
            QVERIFY(!aud.chan(c).out);
        QVERIFY(!aud.mic().inp);
        QCOMPARE(aud.chan(2).cfg.deviceName(), Sinks[1]);
        aud.holdDevices(false);
        for (int c = 0; c < 8; ++c)
            QCOMPARE(aud.chan(c).out != nullptr, c == 2);
        QVERIFY(aud.mic().inp);
        QCOMPARE(aud.chan(2).cfg.deviceName(), Sinks[1]);
    }

    // A name no device carries opens nothing, and the engine asks for the list once.
    void unknownNameAsksOnce()
    {
        StartShell s;
        const int n = TAudDevices::enumerations();
        TAudOutCfg gone = s->termRecord()->audOut[2];
        gone.setDeviceName(QStringLiteral("unplugged headset"));
        emit s->setAudOutCfg(2, gone);
        QVERIFY(!s->audEngine()->chan(2).out);
        QCOMPARE(TAudDevices::enumerations(), n + 1);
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
