// Sound devices that come and go while the program runs, on a PulseAudio server of this
// test's own whose null sinks it loads and unloads: a device that appears later opens
// when a window names it or a record is loaded, one that went away is not opened and
// leaves its channel without a device, and no step waits for a device that is gone.
// Every step that could wait for ever runs under a watchdog that ends the test with the
// step's name, so that a hang fails this test and not the whole suite. The devices open
// in the sound thread: each step waits for it (TThreadAud::sync) before it looks, and the
// test reads the devices' names from the sound thread's lists, never listing them itself.
#include "app/AppRig.h"
#include "app/QuickExit.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "common/Pactl.h"
#include "common/TermRecord.h"
#include "common/Watchdog.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TAudDevices.h"
#include "terminal/engine/TAudServer.h"
#include "terminal/engine/TAudSound.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {
// How long the sound thread may take for what was handed to it, on a loaded machine.
constexpr int SoundMs = 20000;
bool serverHas(const QString& kind, const QString& name)
{
    for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), kind}).split('\n'))
        if (line.section('\t', 1, 1) == name)
            return true;
    return false;
}

// The sound thread's list, made afresh.
QStringList soundList(QAudio::Mode mode)
{
    TAudDevices::request();
    auto done = std::make_shared<QSemaphore>();
    TAudSoundThread::post([done] { done->release(); });
    return done->tryAcquire(1, SoundMs) ? TAudDevices::names(mode) : QStringList();
}

// A null sink (and its monitor source) loaded for as long as it lives, unless unloaded.
struct Sink {
    QString name;
    QString module;
    explicit Sink(const QString& n) : name(n)
    {
        module =
            pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + n,
                   QStringLiteral("format=s16le"), QStringLiteral("rate=8000"), QStringLiteral("channels=1")});
    }
    ~Sink() { unload(); }
    QString monitor() const { return name + QStringLiteral(".monitor"); }
    // Waits until the toolkit lists it in both directions.
    bool listed() const
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (soundList(QAudio::AudioOutput).contains(name) && soundList(QAudio::AudioInput).contains(monitor()))
                return true;
            QTest::qWait(20);
        }
        return false;
    }
    bool unload()
    {
        if (module.isEmpty())
            return true;
        pactl({QStringLiteral("unload-module"), module});
        module.clear();
        return !serverHas(QStringLiteral("sinks"), name) && !serverHas(QStringLiteral("sources"), monitor());
    }
};

// A terminal record as the program writes it: channel 2 on the sink, the microphone on
// its monitor, the other channels without a device.
QByteArray recordNaming(const QString& sink)
{
    TermFile t = termrec::blank();
    t.audOut[2].setDeviceName(sink);
    t.audInp.setDeviceName(sink + QStringLiteral(".monitor"));
    return termrec::sealed(t);
}

// The main window started in a folder whose "Terminal.tcd" names the sink, its held
// devices handed to the sound thread and opened there.
struct DevShell {
    QTemporaryDir dir;
    QString oldDir = QDir::currentPath();
    KV612* w = nullptr;
    explicit DevShell(const QString& sink)
    {
        v612::V612Sim::get().reset();
        v612::V612Sim::get().unplug();
        QFile f(record());
        if (f.open(QIODevice::WriteOnly))
            f.write(recordNaming(sink));
        f.close();
        QDir::setCurrent(dir.path());
        Watchdog guard("start-up");
        w = new KV612;
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!w->audEngine()->devicesHeld(), 10000);
        QVERIFY(w->audEngine()->sync(SoundMs));
    }
    ~DevShell()
    {
        delete w;
        QDir::setCurrent(oldDir);
    }
    QString record() const { return dir.filePath(QStringLiteral("Terminal.tcd")); }
    KV612* operator->() const { return w; }
    TThreadAud* aud() const { return w->audEngine(); }
    bool opened(bool output) const { return output ? aud()->out(2).open : aud()->inp().open; }
    QString logged() const { return rig::logLines(w).join('\n'); }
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

// Opens the device window of channel 2's output or of the microphone: the user's way
// of pointing the channel at a device.
WSettingsWin* openDeviceWin(KV612* w, bool output)
{
    if (output)
        return openTermWin<WAudOut>(w, WinId::TermAudOut, 2);
    return openTermWin<WAudInp>(w, WinId::TermAudInp, 0);
}

// The record loaded again (File → Open), replacing the one loaded.
bool reload(DevShell& s)
{
    ScriptedPrompter prompter;
    prompter.answers << 0; // "Да"
    return s->loadCfgFile(s.record());
}

void addWays()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("window");
    QTest::newRow("output, its window saved") << true << true;
    QTest::newRow("output, the record loaded") << true << false;
    QTest::newRow("microphone, its window saved") << false << true;
    QTest::newRow("microphone, the record loaded") << false << false;
}
} // namespace

class TstAppDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        rig::setNames();
        QVERIFY2(!pactl({QStringLiteral("info")}).isEmpty(), "no PulseAudio server for the test");
    }

    // The device is not there at start-up; loaded afterwards, the next opening finds it.
    void deviceLoadedLaterOpens_data() { addWays(); }
    void deviceLoadedLaterOpens()
    {
        QFETCH(bool, output);
        QFETCH(bool, window);
        const QString name = QStringLiteral("kvlate");
        DevShell s(name);
        QVERIFY(!s.opened(output));
        Sink sink(name);
        QVERIFY2(!sink.module.isEmpty(), "pactl could not load a null sink");
        QVERIFY(sink.listed());
        Watchdog guard("opening a device loaded after start-up");
        if (window) {
            WSettingsWin* win = openDeviceWin(s.w, output);
            QVERIFY(win);
            QCOMPARE(win->findChild<QComboBox*>()->currentText(), output ? name : sink.monitor());
            win->saveButton()->click();
        } else {
            QVERIFY(reload(s));
        }
        QVERIFY(s.aud()->sync(SoundMs));
        QVERIFY(s.opened(output));
    }

    // The device went away while the program ran: the opening returns, the channel (or
    // the microphone) stays without a device. The window is open before the device goes,
    // so that it still names it.
    void deviceGoneIsNotOpened_data() { addWays(); }
    void deviceGoneIsNotOpened()
    {
        QFETCH(bool, output);
        QFETCH(bool, window);
        const QString name = QStringLiteral("kvgone");
        Sink sink(name);
        QVERIFY(sink.listed());
        DevShell s(name);
        QVERIFY(s.opened(output));
        WSettingsWin* win = window ? openDeviceWin(s.w, output) : nullptr;
        QVERIFY(!window || win);
        QVERIFY(sink.unload());
        Watchdog guard("opening a device that went away");
        if (window)
            win->saveButton()->click();
        else
            QVERIFY(reload(s));
        QVERIFY(s.aud()->sync(SoundMs));
        QVERIFY(!s.opened(output));
        QCOMPARE(output ? s.aud()->chan(2).cfg.deviceName() : s.aud()->mic().cfg.deviceName(),
                 output ? name : sink.monitor());
    }

    // A device whose name is longer than the record holds: the record's first 64
    // characters select it in its window once the list has come (the first such, beside
    // a device whose name differs only behind them), saved it stays, and it opens.
    void longNameSelected_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("twin");
        QTest::newRow("output") << true << false;
        QTest::newRow("output beside a twin") << true << true;
        QTest::newRow("microphone") << false << false;
        QTest::newRow("microphone beside a twin") << false << true;
    }
    void longNameSelected()
    {
        QFETCH(bool, output);
        QFETCH(bool, twin);
        const QString head = QStringLiteral("kvlong_") + QString(TAudNameMax - 7, QLatin1Char('n'));
        Sink sink(head + QStringLiteral("_first"));
        std::unique_ptr<Sink> other(twin ? new Sink(head + QStringLiteral("_second")) : nullptr);
        QVERIFY(sink.listed());
        QVERIFY(!other || other->listed());
        const QString full = output ? sink.name : sink.monitor();
        DevShell s(sink.name);
        QVERIFY(s.opened(output));
        WSettingsWin* win = openDeviceWin(s.w, output);
        QVERIFY(win);
        auto* box = win->findChild<QComboBox*>();
        QTRY_COMPARE_WITH_TIMEOUT(box->currentText(), full, SoundMs);
        QCOMPARE(box->findText(full.left(TAudNameMax)), -1); // not shown beside it
        win->saveButton()->click();
        const TermFile* t = s->termRecord();
        QCOMPARE(output ? t->audOut[2].deviceName() : t->audInp.deviceName(), full.left(TAudNameMax));
        QVERIFY(s.aud()->sync(SoundMs));
        QVERIFY(s.opened(output));
    }

    // The list the sound thread keeps for a second still names a device the server no
    // longer has: the server is asked before the device starts, and the log says which.
    // Tried again when the machine was too slow to open it within the kept list's second
    // (the opening then lists afresh, which no longer names it).
    void listedButGoneIsAskedFor_data()
    {
        QTest::addColumn<bool>("output");
        QTest::newRow("output") << true;
        QTest::newRow("microphone") << false;
    }
    void listedButGoneIsAskedFor()
    {
        QFETCH(bool, output);
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        QSignalSpy said(&aud, &TThreadAud::mes);
        for (int attempt = 0;; ++attempt) {
            const QString name = QStringLiteral("kvkept%1").arg(attempt);
            Sink sink(name);
            QVERIFY(sink.listed());
            QVERIFY(TAudServer::has(QAudio::AudioOutput, name.toUtf8()));
            QVERIFY(TAudServer::has(QAudio::AudioInput, sink.monitor().toUtf8()));
            TAudOutCfg out{};
            out.setDeviceName(name);
            out.buffer = 3;
            TAudInpCfg inp{};
            inp.setDeviceName(sink.monitor());
            inp.coding = 12;
            inp.packet = 1;
            const auto open = [&] {
                if (output)
                    aud.setOutCfg(4, out);
                else
                    aud.setInpCfg(inp);
                return aud.sync(SoundMs) && (output ? aud.out(4).open : aud.inp().open);
            };
            QElapsedTimer t;
            t.start();
            QVERIFY(!soundList(output ? QAudio::AudioOutput : QAudio::AudioInput).isEmpty());
            QVERIFY(open());
            const int lists = TAudDevices::enumerations();
            QVERIFY(sink.unload());
            QVERIFY(!TAudServer::has(output ? QAudio::AudioOutput : QAudio::AudioInput,
                                     (output ? name : sink.monitor()).toUtf8()));
            Watchdog guard("opening a listed device that went away");
            QVERIFY(!open());
            const QString line = said.isEmpty() ? QString() : said.constLast().at(0).toString();
            QCOMPARE(
                line,
                output ? QStringLiteral("Канал 5: устройство вывода %1 отсутствует, звуковой выход не открыт").arg(name)
                       : QStringLiteral("Устройство ввода %1 отсутствует, микрофон не открыт").arg(sink.monitor()));
            if (t.elapsed() < TAudDevices::KeepMs) {
                QCOMPARE(TAudDevices::enumerations(), lists); // the kept list named it
                break;
            }
            QVERIFY2(attempt < 4, "the device was never opened again within a second of its list");
        }
    }

    // A sink unloaded while its output plays, and the microphone records its monitor, leaves
    // the channel and the microphone without a device, with the log saying so, and the
    // closed devices are deleted.
    void sinkGoneWhilePlaying()
    {
        const QString name = QStringLiteral("kvplay");
        Sink sink(name);
        QVERIFY(sink.listed());
        DevShell s(name);
        QVERIFY(s.opened(true));
        QTRY_VERIFY_WITH_TIMEOUT(s.aud()->out(2).state == QAudio::ActiveState, 10000);
        QVERIFY(s.opened(false));
        QVERIFY(sink.unload());
        Watchdog guard("the event loop after the playing sink went away");
        QTRY_VERIFY_WITH_TIMEOUT(!s.opened(true) && !s.opened(false), 10000);
        QVERIFY(s.aud()->sync(SoundMs));
        for (const QString& line :
             {QStringLiteral("Канал 3: устройство вывода kvplay отключено, звуковой выход закрыт"),
              QStringLiteral("Устройство ввода kvplay.monitor отключено, микрофон закрыт")})
            QVERIFY2(s.logged().contains(line), qPrintable(s.logged()));
        QTRY_COMPARE_WITH_TIMEOUT(TThreadAud::devicesAlive(), 0, 10000);
    }

    // File → New on a default sink that carries every output and the microphone, the sink
    // unloaded while they play, File → New again: it returns and opens the devices that
    // are there. It hung only in some tries: tried several times.
    void newAfterDefaultSinkWentAway()
    {
        DevShell s(QStringLiteral("kvnone"));
        ScriptedPrompter prompter;
        for (int round = 0; round < 6; ++round) {
            const QString name = QStringLiteral("kvnew%1").arg(round);
            Sink sink(name);
            QVERIFY(sink.listed());
            pactl({QStringLiteral("set-default-sink"), name});
            pactl({QStringLiteral("set-default-source"), sink.monitor()});
            // The level-0 windows of File → New take the first names of the last list.
            QTRY_VERIFY_WITH_TIMEOUT(soundList(QAudio::AudioOutput).value(0) == name &&
                                         TAudDevices::names(QAudio::AudioInput).value(0) == sink.monitor(),
                                     10000);
            {
                Watchdog guard("File → New on a sink that is there");
                prompter.answers << 1; // "Терминала"
                s->create();
                QVERIFY(s.aud()->sync(SoundMs));
            }
            for (int c = 0; c < 8; ++c) {
                QCOMPARE(s.aud()->chan(c).cfg.deviceName(), name);
                QVERIFY(s.aud()->out(c).open);
            }
            QCOMPARE(s.aud()->mic().cfg.deviceName(), sink.monitor());
            QVERIFY(s.aud()->inp().open);
            QTRY_VERIFY_WITH_TIMEOUT(s.aud()->out(0).state == QAudio::ActiveState, 10000);
            QVERIFY(sink.unload());
            // The sound thread makes the lists again once the server has told it the sink went.
            QTRY_VERIFY_WITH_TIMEOUT(!TAudDevices::names(QAudio::AudioOutput).contains(name) &&
                                         !TAudDevices::names(QAudio::AudioInput).contains(sink.monitor()),
                                     10000);
            Watchdog guard("File → New after the default sink went away");
            prompter.answers << 1;
            s->create();
            QVERIFY(s.aud()->sync(SoundMs));
            for (int c = 0; c < 8; ++c)
                QVERIFY(s.aud()->chan(c).cfg.deviceName() != name);
            // The closed outputs are deleted, which serves queued events inside the backend.
            QTRY_COMPARE_WITH_TIMEOUT(TThreadAud::devicesAlive(),
                                      int(s.aud()->out(0).open ? 8 : 0) + int(s.aud()->inp().open ? 1 : 0), 10000);
        }
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        TstAppDevices tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_app_devices.moc"
