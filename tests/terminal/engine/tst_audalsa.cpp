// The engine on ALSA's own devices ("default" and "pulse", which on this system play and
// record through the sound server by ALSA's PulseAudio plugin), on a PulseAudio server of
// this test's own. Eight channels over a continuous stream and the microphone, the sound
// thread held up (a call that sleeps, posted to it) or the GUI thread (a blocking sleep),
// and afterwards back to steady playing: the ALSA backend recovers a device that ran dry
// by itself, each time a line "underrun occurred" on stderr and a new stream of the
// server, and reports nothing; the engine finds the underrun, grows the channel's buffer
// and fills the device again, so the recoveries end within a few seconds. And "default"
// follows the server's default sink and source: its streams move when the default
// changes, and live on when the default's sink goes away (a headset unplugged).
#include "AudFeed.h"
#include "PulseRig.h"
#include "app/QuickExit.h"
#include "common/Watchdog.h"
#include "terminal/engine/TAudSound.h"
#include "terminal/engine/TThreadAud.h"
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What the process writes on stderr goes to a file for as long as this lives
// (ALSA's library writes its messages there); the file stays for a look after a failure.
class StderrCapture
{
public:
    explicit StderrCapture(const QString& path) : file(path)
    {
        std::fflush(stderr);
        saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (saved >= 0 && fd >= 0)
            ok = ::dup2(fd, 2) == 2;
        if (fd >= 0)
            ::close(fd);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, 2);
            ::close(saved);
        }
    }
    bool active() const { return ok; }
    // How often a text stands in what was written so far.
    int count(const char* text)
    {
        std::fflush(stderr);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return f.readAll().count(text);
    }

private:
    QString file;
    int saved = -1;
    bool ok = false;
};

// The highest number the sound server has given a playback stream; -1: no answer.
// The event loop runs meanwhile: a thread blocked for the tool's answer would
// run the devices dry.
int lastSinkInput()
{
    QProcess p;
    p.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 5000)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    int last = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const int n = line.split('\t').value(0).toInt(&ok);
        if (ok)
            last = qMax(last, n);
    }
    return last;
}

// Our streams on the server (the only client of this test's server): the sink (or source)
// each plays into, by the server's index of it; "" without an answer.
QStringList streamsOn(const char* kind)
{
    QString out;
    if (!pulserig::pactlAsync({QStringLiteral("list"), QStringLiteral("short"), QLatin1String(kind)}, &out))
        return {};
    QStringList on;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        on << line.section('\t', 1, 1);
    return on;
}

// The server's index of a sink or source by its name; "" when it has none.
QString indexOf(const char* kind, const QString& name)
{
    QString out;
    if (!pulserig::pactlAsync({QStringLiteral("list"), QStringLiteral("short"), QLatin1String(kind)}, &out))
        return {};
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        if (line.section('\t', 1, 1) == name)
            return line.section('\t', 0, 0);
    return {};
}

// Every one of n streams is on the sink or source of that index.
bool allOn(const char* kind, const QString& index, int n)
{
    const QStringList on = streamsOn(kind);
    return !index.isEmpty() && on.size() == n && on.count(index) == n;
}

} // namespace

class TstAudAlsa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(pulserig::script("pa-start.sh"), "no PulseAudio server for the test");
        // CI always has the sound server and ALSA's plugin for it: a missing device is a failure.
        TAudDevices::request();
        QSignalSpy listed(TAudDevices::instance(), &TAudDevices::listed);
        QVERIFY(listed.wait(20000));
        for (const QString& name : {QStringLiteral("default"), QStringLiteral("pulse")}) {
            QVERIFY2(TAudDevices::names(QAudio::AudioOutput).contains(name), qPrintable("no ALSA output " + name));
            QVERIFY2(TAudDevices::names(QAudio::AudioInput).contains(name), qPrintable("no ALSA input " + name));
        }
        QVERIFY2(lastSinkInput() >= 0, "pactl does not answer");
    }
    void cleanupTestCase() { pulserig::script("pa-stop.sh"); }

    void holdUp_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("stream");
        QTest::addColumn<bool>("adaptive");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("sound"); // the sound thread held up, else the GUI thread
        // A channel that receives nothing (most of them, most of the time) gives
        // its device a repeat a period at a time: once run dry, the device is
        // refilled at that pace and never gets ahead again. An adaptive jitter
        // buffer holds two frames or so; a deep one gives the device all that
        // came during the hold-up.
        QTest::newRow("default, nothing received") << QStringLiteral("default") << false << true << 100 << true;
        QTest::newRow("default, stream, adaptive") << QStringLiteral("default") << true << true << 100 << true;
        QTest::newRow("pulse, stream, fixed 2 s") << QStringLiteral("pulse") << true << false << 100 << true;
        // The devices are fed in the sound thread: a window that holds the GUI thread up
        // runs none of them dry, and the microphone's frames wait for it.
        QTest::newRow("default, stream, GUI thread held") << QStringLiteral("default") << true << true << 100 << false;
    }

    // Every output plays the stream, and the microphone records. Each hold-up of 400 ms
    // of the sound thread runs the devices dry; the recoveries that follow end within a
    // few seconds and the sound server's streams stay, the engine having counted the
    // underruns; the microphone goes on delivering its frames.
    void holdUp()
    {
        QFETCH(QString, device);
        QFETCH(bool, stream);
        QFETCH(bool, adaptive);
        QFETCH(int, depth);
        QFETCH(bool, sound);
        StderrCapture err(QStringLiteral("tst_audalsa.stderr"));
        QVERIFY(err.active());
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        QStringList log;
        connect(&aud, &TThreadAud::mes, this, [&](const QString& m) { log << m; });
        int micFrames = 0;
        TFifo& micMon = fifos[TTermFifoSet::MicMon];
        micMon.Run(true);
        connect(&micMon, &TFifo::Data, this, [&] {
            char b[TAudPktMax];
            quint16 len = 0;
            while (micMon.Get(b, &len, sizeof b))
                ++micFrames;
        });
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            TAudOutCfg c{};
            c.setDeviceName(device);
            c.buffer = quint16(depth);
            c.flags = adaptive ? AudOutAdaptive : 0;
            aud.setOutCfg(quint8(ch), c);
            aud.setOutLvl(quint8(ch), 0.3);
            aud.setRun(quint8(ch), true);
        }
        TAudInpCfg m{};
        m.setDeviceName(device);
        m.coding = 11;
        m.packet = 1;
        aud.setInpCfg(m);
        QVERIFY(aud.sync(20000));
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            QVERIFY2(aud.out(ch).open, qPrintable(log.join('\n')));
            QVERIFY2(aud.out(ch).watched && aud.out(ch).viaServer, "the device is not ALSA's through the server");
        }
        QVERIFY(aud.inp().open);
        Feeder feed(&fifos);
        if (stream)
            feed.start();
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            QTRY_VERIFY_WITH_TIMEOUT(aud.report(ch).decoded >= 25, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(micFrames >= 25, 10000);

        // Steady: a second without a recovery (the start-up may have had some).
        const auto quietFor = [&](int ms, int deadlineMs) {
            QElapsedTimer t, since;
            t.start();
            since.start();
            int seen = err.count("underrun occurred");
            while (t.elapsed() < deadlineMs) {
                QTest::qWait(50);
                const int now = err.count("underrun occurred");
                if (now != seen) {
                    seen = now;
                    since.restart();
                } else if (since.elapsed() >= ms) {
                    return true;
                }
            }
            return false;
        };
        QVERIFY2(quietFor(1000, 10000), "the outputs do not come to steady playing");

        for (int round = 0; round < 2; ++round) {
            int underruns = 0;
            for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                underruns += aud.out(ch).underruns;
            const int micBefore = micFrames;
            QElapsedTimer held;
            held.start();
            if (sound) {
                for (int slot = 0; slot < TThreadAud::Slots; ++slot)
                    aud.toDevice(slot, [] { QThread::msleep(400); });
                QTest::qWait(400);
            } else {
                QThread::msleep(400);
            }
            // Back to steady playing within a few seconds, and it stays so: a
            // device that loops in recoveries writes hundreds of lines a second
            // and makes a new stream of the server each time.
            QVERIFY2(
                quietFor(1500, 8000),
                qPrintable(
                    QStringLiteral("round %1: %2 recoveries so far").arg(round).arg(err.count("underrun occurred"))));
            // A busy machine may run a device dry now and then, a recovery or
            // two each time; a loop makes hundreds a second.
            const int lines = err.count("underrun occurred");
            const int inputs = lastSinkInput();
            QVERIFY(inputs >= 0);
            std::array<TAudRep, TThreadAud::Channels> reps;
            for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                reps[size_t(ch)] = aud.report(ch);
            QTest::qWait(2000);
            // The outputs take their frames at the pace of the sound; a stream's
            // reach them, few are repeats of a dry jitter buffer.
            for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
                const quint32 decoded = aud.report(ch).decoded - reps[size_t(ch)].decoded;
                const quint32 lost = aud.report(ch).lost - reps[size_t(ch)].lost;
                QVERIFY2(
                    decoded >= 50 && (!stream || lost * 10 <= decoded),
                    qPrintable(QStringLiteral("channel %1: %2 repeats in %3 frames").arg(ch).arg(lost).arg(decoded)));
            }
            const int moreLines = err.count("underrun occurred") - lines;
            const int moreInputs = lastSinkInput() - inputs;
            // A machine with every core busy (the whole suite beside other work) runs
            // them dry a few times each in 2 s; a loop, hundreds of times.
            QVERIFY2(moreLines <= 12 * TThreadAud::Channels && moreInputs <= 12 * TThreadAud::Channels,
                     qPrintable(QStringLiteral("round %1: %2 recoveries and %3 new streams in 2 s")
                                    .arg(round)
                                    .arg(moreLines)
                                    .arg(moreInputs)));
            for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
                const TAudOutInfo o = aud.out(ch);
                QVERIFY(o.open);
                QCOMPARE(o.state, QAudio::ActiveState);
                QVERIFY(o.outBytes <= o.bufferSize);
            }
            if (round == 0 && sound) {
                // Counted by the engine, unless its watch of the server saw the server
                // late meanwhile (a machine busy with other work): then no output counts
                // the dry spell as its own. So a hold-up that counted none is repeated.
                const auto counted = [&] {
                    int now = 0;
                    for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                        now += aud.out(ch).underruns;
                    return now > underruns;
                };
                for (int again = 0; again < 2 && !counted(); ++again) {
                    for (int slot = 0; slot < TThreadAud::Slots; ++slot)
                        aud.toDevice(slot, [] { QThread::msleep(400); });
                    QTest::qWait(400);
                    QVERIFY(quietFor(1500, 8000));
                }
                QVERIFY2(counted(), qPrintable(QStringLiteral("the engine saw no underrun in three hold-ups\n") +
                                               log.join('\n')));
            }
            // 20-ms frames all along: those of the hold-up come late, not lost.
            const qint64 ms = held.elapsed();
            QVERIFY2(micFrames - micBefore >= int(ms / 20) - 25,
                     qPrintable(QStringLiteral("%1 frames in %2 ms").arg(micFrames - micBefore).arg(ms)));
        }
        // Grown, logged once per channel.
        for (const QString& line : log)
            QVERIFY2(line.contains(QStringLiteral("звуковой выход не успевает")), qPrintable(line));
        QVERIFY(log.size() <= TThreadAud::Channels);
    }

    // ALSA's "default" plays and records through the server's default sink and source,
    // and follows them: when the default changes, the server moves the streams there; when
    // the default's sink goes away (a headset unplugged), the server moves them to another,
    // and every device lives on: none closes, none is said to be gone, each keeps taking
    // sound, the microphone keeps recording.
    void followsDefault()
    {
        using pulserig::pactlAsync;
        const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=vsink3"), QStringLiteral("format=s16le"),
                                      QStringLiteral("rate=8000"), QStringLiteral("channels=1")});
        QVERIFY(!module.isEmpty());
        struct Unload {
            QString module;
            ~Unload()
            {
                if (!module.isEmpty())
                    pactl({QStringLiteral("unload-module"), module});
                pactl({QStringLiteral("set-default-sink"), QStringLiteral("vsink")});
                pactl({QStringLiteral("set-default-source"), QStringLiteral("vsink.monitor")});
            }
        } unload{module};
        const auto setDefault = [](const QString& sink) {
            return pactlAsync({QStringLiteral("set-default-sink"), sink}) &&
                   pactlAsync({QStringLiteral("set-default-source"), sink + QStringLiteral(".monitor")});
        };
        QVERIFY(setDefault(QStringLiteral("vsink3")));
        pulserig::Rig r;
        Watchdog guard("the engine on the server's default while it changes", 90000);
        QVERIFY(r.load(QStringLiteral("default"), QStringLiteral("default")));
        QVERIFY2(r.outputsOpen() == 8 && r.micOpen(), qPrintable(r.log()));
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            QVERIFY(r.aud->out(ch).viaServer);
        r.play();
        int micFrames = 0;
        TFifo& micMon = r.fifos[TTermFifoSet::MicMon];
        micMon.Run(true);
        connect(&micMon, &TFifo::Data, this, [&] {
            char b[TAudPktMax];
            quint16 len = 0;
            while (micMon.Get(b, &len, sizeof b))
                ++micFrames;
        });
        Feeder feed(&r.fifos);
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        // Every device stays open all along.
        bool closed = false;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] { closed = closed || r.outputsOpen() != 8 || !r.micOpen(); });
        look.start(20);
        const int n = TThreadAud::Channels;
        QTRY_VERIFY_WITH_TIMEOUT(allOn("sink-inputs", indexOf("sinks", QStringLiteral("vsink3")), n), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(allOn("source-outputs", indexOf("sources", QStringLiteral("vsink3.monitor")), 1), 10000);
        // Playing and recording on, a second at a time.
        const auto takesSound = [&](const char* step) {
            const auto before = r.taken();
            const int mic = micFrames;
            QTest::qWait(1000);
            const auto after = r.taken();
            for (int ch = 0; ch < n; ++ch)
                if (after[size_t(ch)] - before[size_t(ch)] < 25)
                    return QStringLiteral("%1: channel %2 took %3 frames").arg(QLatin1String(step)).arg(ch + 1).arg(
                        after[size_t(ch)] - before[size_t(ch)]);
            if (micFrames - mic < 25)
                return QStringLiteral("%1: %2 microphone frames").arg(QLatin1String(step)).arg(micFrames - mic);
            return QString();
        };
        // A fresh sink's monitor gives little for its first second or so.
        QTRY_VERIFY_WITH_TIMEOUT(takesSound("on vsink3").isEmpty(), 10000);
        QString fault;

        // The default changes: the streams follow it (on a loaded machine in more than ten seconds).
        QVERIFY(setDefault(QStringLiteral("vsink2")));
        QTRY_VERIFY_WITH_TIMEOUT(allOn("sink-inputs", indexOf("sinks", QStringLiteral("vsink2")), n), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(allOn("source-outputs", indexOf("sources", QStringLiteral("vsink2.monitor")), 1), 20000);
        fault = takesSound("moved to vsink2");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Back on vsink3, which then goes away.
        QVERIFY(setDefault(QStringLiteral("vsink3")));
        QTRY_VERIFY_WITH_TIMEOUT(allOn("sink-inputs", indexOf("sinks", QStringLiteral("vsink3")), n), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(allOn("source-outputs", indexOf("sources", QStringLiteral("vsink3.monitor")), 1), 10000);
        const QString gone = indexOf("sinks", QStringLiteral("vsink3"));
        QVERIFY(pactlAsync({QStringLiteral("unload-module"), module}));
        unload.module.clear();
        QTRY_VERIFY_WITH_TIMEOUT(indexOf("sinks", QStringLiteral("vsink3")).isEmpty(), 5000);
        QTest::qWait(1500); // the engine asks the server for its devices after the notice
        const QStringList on = streamsOn("sink-inputs");
        QVERIFY2(on.size() == n && !on.contains(gone), qPrintable(on.join(' ')));
        QCOMPARE(streamsOn("source-outputs").size(), 1);
        fault = takesSound("after vsink3 went away");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(!closed, qPrintable(r.log()));
        QVERIFY2(r.lines(QStringLiteral("отключено")) == 0, qPrintable(r.log()));
        for (const QString& line : r.said)
            QVERIFY2(line.contains(QStringLiteral("звуковой выход не успевает")), qPrintable(r.log()));
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TstAudAlsa tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audalsa.moc"
