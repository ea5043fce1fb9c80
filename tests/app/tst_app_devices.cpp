// Sound devices that come and go while the program runs, on a PulseAudio server of this
// test's own whose null sinks it loads and unloads: a device that appears later opens
// when a window names it or a record is loaded, one that went away is not opened and
// leaves its channel without a device, and no step waits for a device that is gone.
// Every step that could wait for ever runs under a watchdog that ends the test with the
// step's name, so that a hang fails this test and not the whole suite. The devices open
// in the sound layer: each step waits for it (TThreadAud::sync) before it looks, and the
// test reads the devices' names from the layer's lists, never listing them itself.
#include "app/AppRig.h"
#include "app/QuickExit.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "common/Pactl.h"
#include "common/TermRecord.h"
#include "common/Watchdog.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {
// How long the sound layer may take for what was handed to it, on a loaded machine.
constexpr int SoundMs = 20000;
bool serverHas(const QString& kind, const QString& name)
{
    for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), kind}).split('\n'))
        if (line.section('\t', 1, 1) == name)
            return true;
    return false;
}

// The device names of a list made after this request, once it is published.
QStringList soundList(QAudio::Mode mode)
{
    QSignalSpy listed(TAudDevices::instance(), &TAudDevices::listed);
    TAudDevices::request();
    // Names published before a list counts are not yet what the windows take.
    if (!listed.wait(SoundMs) || !QTest::qWaitFor([] { return TAudDevices::known(); }, SoundMs))
        return QStringList();
    return TAudDevices::names(mode);
}

// How many streams of the server (kind: "sink-inputs" or "source-outputs") play into or
// record from the device of that name (devices: "sinks" or "sources").
int streamsOn(const char* kind, const char* devices, const QString& name)
{
    QString index;
    for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QString::fromLatin1(devices)}).split('\n'))
        if (line.section('\t', 1, 1) == name)
            index = line.section('\t', 0, 0);
    int n = 0;
    for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QString::fromLatin1(kind)}).split('\n'))
        n += !index.isEmpty() && line.section('\t', 1, 1) == index;
    return n;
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
    // Waits until the lists name it in both directions.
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
// devices handed to the sound layer and opened there.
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
    QString logged() const { return rig::logLines(w, true).join('\n'); }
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
    // the microphone) stays without a device, and it opens by itself once the server has
    // a device of that name again. The window is open before the device goes, so that it
    // still names it.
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
        Sink again(name);
        QVERIFY(!again.module.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(s.opened(output), SoundMs);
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

    // A sink unloaded while its output plays, and the microphone records its monitor, leaves
    // the channel and the microphone without a device, with the log saying so; a sink of
    // that name loaded again carries both again.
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
        for (const QString& line : {QStringLiteral("Канал 3: поток звукового сервера на kvplay закрыт"),
                                    QStringLiteral("Микрофон: поток звукового сервера на kvplay.monitor закрыт")})
            QVERIFY2(s.logged().contains(line), qPrintable(s.logged()));
        Sink again(name);
        QVERIFY(!again.module.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(s.opened(true) && s.opened(false), SoundMs);
    }

    // File → New on a default sink that carries every output and the microphone, the sink
    // unloaded while they play, File → New again: it returns, and the devices on the
    // server's default play on the one the server takes next. It hung only in some tries:
    // tried several times.
    void newAfterDefaultSinkWentAway()
    {
        DevShell s(QStringLiteral("kvnone"));
        ScriptedPrompter prompter;
        const auto allOpen = [&] {
            for (int c = 0; c < 8; ++c)
                if (!s.aud()->out(c).open)
                    return false;
            return s.aud()->inp().open;
        };
        for (int round = 0; round < 6; ++round) {
            const QString name = QStringLiteral("kvnew%1").arg(round);
            Sink sink(name);
            QVERIFY(sink.listed());
            pactl({QStringLiteral("set-default-sink"), name});
            pactl({QStringLiteral("set-default-source"), sink.monitor()});
            // The level-0 windows of File → New take the first names of the last list: the
            // server's default.
            QCOMPARE(soundList(QAudio::AudioOutput).value(0), QStringLiteral("default"));
            QCOMPARE(TAudDevices::names(QAudio::AudioInput).value(0), QStringLiteral("default"));
            {
                Watchdog guard("File → New on a sink that is there");
                prompter.answers << 1; // "Терминала"
                s->create();
                QVERIFY(s.aud()->sync(SoundMs));
            }
            for (int c = 0; c < 8; ++c)
                QCOMPARE(s.aud()->chan(c).cfg.deviceName(), QStringLiteral("default"));
            QCOMPARE(s.aud()->mic().cfg.deviceName(), QStringLiteral("default"));
            QTRY_VERIFY_WITH_TIMEOUT(allOpen(), SoundMs);
            // They play on the server's default.
            QTRY_COMPARE_WITH_TIMEOUT(streamsOn("sink-inputs", "sinks", name), 8, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(streamsOn("source-outputs", "sources", sink.monitor()), 1, 10000);
            QVERIFY(sink.unload());
            QTRY_VERIFY_WITH_TIMEOUT(!TAudDevices::names(QAudio::AudioOutput).contains(name) &&
                                         !TAudDevices::names(QAudio::AudioInput).contains(sink.monitor()),
                                     10000);
            Watchdog guard("File → New after the default sink went away");
            prompter.answers << 1;
            s->create();
            QVERIFY(s.aud()->sync(SoundMs));
            QTRY_VERIFY_WITH_TIMEOUT(allOpen(), SoundMs);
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
