// The engine on ALSA's own devices ("default" and "pulse", which on this system
// play and record through the sound server by ALSA's PulseAudio plugin): eight
// channels over a continuous stream and the microphone, the program held up (a
// blocking sleep of the GUI thread) and afterwards back to steady playing. The
// ALSA backend recovers a device that ran dry by itself, each time a line
// "underrun occurred" on stderr and a new stream of the server, and reports
// nothing; the engine finds the underrun, grows the channel's buffer and fills
// the device again, so the recoveries end within a few seconds.
#include "AudFeed.h"
#include "app/QuickExit.h"
#include "terminal/engine/TThreadAud.h"
#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QAudioDeviceInfo alsaDevice(QAudio::Mode mode, const QString& name)
{
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(mode))
        if (d.realm() == QLatin1String("alsa") && d.deviceName() == name)
            return d;
    return QAudioDeviceInfo();
}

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

} // namespace

class TstAudAlsa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // ALSA's own backend is what this test is about: "default" and "pulse" are not opened
        // on the server's backend in its place.
        TThreadAud::setServerRoute(false);
        // CI always has the sound server and ALSA's plugin for it: a missing device is a failure.
        for (const QString& name : {QStringLiteral("default"), QStringLiteral("pulse")}) {
            QVERIFY2(!alsaDevice(QAudio::AudioOutput, name).isNull(), qPrintable("no ALSA output " + name));
            QVERIFY2(!alsaDevice(QAudio::AudioInput, name).isNull(), qPrintable("no ALSA input " + name));
        }
        QVERIFY2(lastSinkInput() >= 0, "pactl does not answer");
    }

    void holdUp_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("stream");
        QTest::addColumn<bool>("adaptive");
        QTest::addColumn<int>("depth");
        // A channel that receives nothing (most of them, most of the time) gives
        // its device a repeat a period at a time: once run dry, the device is
        // refilled at that pace and never gets ahead again. An adaptive jitter
        // buffer holds two frames or so; a deep one gives the device all that
        // came during the hold-up.
        QTest::newRow("default, nothing received") << QStringLiteral("default") << false << true << 100;
        QTest::newRow("default, stream, adaptive") << QStringLiteral("default") << true << true << 100;
        QTest::newRow("pulse, stream, fixed 2 s") << QStringLiteral("pulse") << true << false << 100;
    }

    // Every output plays the stream, and the microphone records. Each hold-up
    // of 400 ms runs the devices dry; the recoveries that follow end within a
    // few seconds and the sound server's streams stay, the engine having counted
    // the underruns; the microphone goes on delivering its frames.
    void holdUp()
    {
        QFETCH(QString, device);
        QFETCH(bool, stream);
        QFETCH(bool, adaptive);
        QFETCH(int, depth);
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
            QVERIFY(aud.chan(ch).out);
            QVERIFY2(aud.chan(ch).watched, "the device is not ALSA's");
        }
        TAudInpCfg m{};
        m.setDeviceName(device);
        m.coding = 11;
        m.packet = 1;
        aud.setInpCfg(m);
        QVERIFY(aud.mic().inp);
        Feeder feed(&fifos);
        if (stream)
            feed.start();
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            QTRY_VERIFY_WITH_TIMEOUT(aud.chan(ch).rep.decoded >= 25, 10000);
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
                underruns += aud.chan(ch).underruns;
            const int micBefore = micFrames;
            QElapsedTimer held;
            held.start();
            QThread::msleep(400);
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
                reps[size_t(ch)] = aud.chan(ch).rep;
            QTest::qWait(2000);
            // The outputs take their frames at the pace of the sound; a stream's
            // reach them, few are repeats of a dry jitter buffer.
            for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
                const quint32 decoded = aud.chan(ch).rep.decoded - reps[size_t(ch)].decoded;
                const quint32 lost = aud.chan(ch).rep.lost - reps[size_t(ch)].lost;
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
                const TAudChan& c = aud.chan(ch);
                QVERIFY(c.out);
                QCOMPARE(c.out->state(), QAudio::ActiveState);
                QVERIFY(c.outBytes <= c.out->bufferSize());
            }
            if (round == 0) {
                int now = 0;
                for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                    now += aud.chan(ch).underruns;
                QVERIFY2(now > underruns, "the engine saw no underrun");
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
