// ALSA's own devices, on a machine without a sound server: devices of ALSA's file plugin
// (over ALSA's null device, defined in the test's own ~/.asoundrc) are listed; an output
// plays the channel's frames into its file and the microphone reads its input file into
// the engine, both through the toolkit's ALSA backend in threads of their own (not the
// sound server's layer); the exit lets go of them within its two seconds, though the
// null device's input has more to read at every moment. An output whose ALSA device is
// not listed opens nothing and says so. A listed device that never opens (a card that is
// not there) is said once while it is tried again after pauses that grow, from the
// shortest again when it is wished anew; a microphone whose input file comes later is
// said to open then.
#include "app/QuickExit.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TSndAlsa.h"
#include "terminal/engine/sound/TSndServer.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {
const QString Tap = QStringLiteral("kvtap"); // plays into a file
const QString Mic = QStringLiteral("kvmic"); // records from one
const QString NoCard = QStringLiteral("kvnocard"); // a card that is not there: never opens
const QString Later = QStringLiteral("kvlater");   // records from a file made later
constexpr int WaitMs = 15000;
} // namespace

class TstSndAlsa : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    std::unique_ptr<TTermFifoSet> fifos;
    std::unique_ptr<TThreadAud> aud;
    QStringList log;

    QString state(int ch) const
    {
        const TAudOutInfo o = aud->out(ch);
        return QStringLiteral("open %1, state %2, held %3, bytes %4, underruns %5; log:\n%6")
            .arg(o.open)
            .arg(int(o.state))
            .arg(o.held)
            .arg(o.bytes)
            .arg(o.underruns)
            .arg(log.join('\n'));
    }
    QString outFile() const { return home.filePath(QStringLiteral("out.raw")); }
    QString laterFile() const { return home.filePath(QStringLiteral("later.raw")); }
    int linesOf(const QString& device) const
    {
        return int(std::count_if(log.begin(), log.end(), [&](const QString& l) { return l.contains(device); }));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Ten seconds of a ramp that is never zero, for the microphone.
        QFile in(home.filePath(QStringLiteral("in.raw")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        QByteArray ramp(160000, '\0');
        for (int i = 0; i < ramp.size() / 2; ++i) {
            const qint16 v = qint16(100 + i % 1000);
            std::memcpy(ramp.data() + 2 * i, &v, 2);
        }
        QVERIFY(in.write(ramp) == ramp.size());
        in.close();
        QFile rc(home.filePath(QStringLiteral(".asoundrc")));
        QVERIFY(rc.open(QIODevice::WriteOnly));
        const QString device = QStringLiteral("pcm.%1 {\n type file\n slave.pcm \"null\"\n file \"%2\"\n%3"
                                              " format \"raw\"\n hint { show on description \"%1\" }\n}\n");
        rc.write(device.arg(Tap, outFile(), QString()).toUtf8());
        rc.write(device.arg(Mic, QStringLiteral("/dev/null"), QStringLiteral(" infile \"%1\"\n").arg(in.fileName()))
                     .toUtf8());
        rc.write(device.arg(Later, QStringLiteral("/dev/null"), QStringLiteral(" infile \"%1\"\n").arg(laterFile()))
                     .toUtf8());
        rc.write(QStringLiteral("pcm.%1 {\n type hw\n card \"%1\"\n hint { show on description \"%1\" }\n}\n")
                     .arg(NoCard)
                     .toUtf8());
        rc.close();
        // ALSA reads the configuration at its first use, from here on.
        qputenv("HOME", home.path().toUtf8());
        QVERIFY2(!TSndServer::configured(), "the test runs without a sound server");
        fifos = std::make_unique<TTermFifoSet>();
        aud = std::make_unique<TThreadAud>(nullptr, fifos.get());
        connect(aud.get(), &TThreadAud::mes, this, [this](const QString& m) { log << m; });
        QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::names(QAudio::AudioOutput).contains(Tap), WaitMs);
        QVERIFY(TAudDevices::names(QAudio::AudioInput).contains(Mic));
        QVERIFY(TAudDevices::names(QAudio::AudioOutput).contains(NoCard));
        QVERIFY(TAudDevices::names(QAudio::AudioInput).contains(Later));
        // With no server, "default" is ALSA's own, listed by ALSA, not put first for a server.
        QVERIFY(TAudDevices::names(QAudio::AudioOutput).count(QStringLiteral("default")) <= 1);
    }

    void outputPlaysThroughAlsa()
    {
        TAudOutCfg out{};
        out.setDeviceName(Tap);
        out.buffer = AudOutDefBuffer;
        aud->setOutCfg(2, out);
        aud->setOutLvl(2, 1.0);
        aud->setRun(2, true);
        QTRY_VERIFY2_WITH_TIMEOUT(aud->out(2).open && aud->out(2).bytes > 16000, qPrintable(state(2)), WaitMs);
        QVERIFY(!aud->out(2).onServer);
        // What it played is in the plugin's file, as it plays.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(outFile()).size() > 8000, WaitMs);
        // Let go of, it closes.
        aud->setOutCfg(2, TAudOutCfg{});
        QTRY_VERIFY_WITH_TIMEOUT(!aud->out(2).open, WaitMs);
    }

    void microphoneReadsThroughAlsa()
    {
        TAudInpCfg mic{};
        mic.setDeviceName(Mic);
        mic.coding = 11;
        mic.packet = 1;
        aud->setInpCfg(mic);
        QTRY_VERIFY2_WITH_TIMEOUT(aud->inp().open && aud->inp().streaming && aud->inp().bytes > 16000,
                                  qPrintable(log.join('\n')), WaitMs);
        QVERIFY(!aud->inp().onServer);
    }

    void unlistedNameOpensNothing()
    {
        log.clear();
        TAudOutCfg out{};
        out.setDeviceName(QStringLiteral("kv-no-such-device"));
        out.buffer = AudOutDefBuffer;
        aud->setOutCfg(5, out);
        aud->setRun(5, true);
        QTRY_VERIFY_WITH_TIMEOUT(log.join('\n').contains(QStringLiteral("kv-no-such-device")), WaitMs);
        QVERIFY(!aud->out(5).open);
        aud->setRun(5, false);
    }

    // Tried again and again, quietly, after pauses that double; one line in the log, which
    // says what to do. Wished anew, it is said again and tried from the shortest pause.
    void neverOpensSaidOnce()
    {
        log.clear();
        QBuffer silence;
        silence.setData(QByteArray(16000, '\0'));
        QVERIFY(silence.open(QIODevice::ReadOnly));
        TSndAlsa dev(6, &silence, nullptr, TThreadAud::format());
        connect(&dev, &TSndAlsa::mes, this, [this](const QString& m) { log << m; });
        // The moments of the first tries of a wish.
        const auto tries = [&dev](int n) {
            QVector<qint64> at;
            QElapsedTimer t;
            t.start();
            while (at.size() < n && t.elapsed() < 60000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                while (at.size() < dev.shared().attempts.load())
                    at << t.elapsed();
                QThread::msleep(5);
            }
            return at;
        };
        dev.open(NoCard);
        const QVector<qint64> at = tries(4);
        QCOMPARE(at.size(), 4);
        // Seen by polling, each try may be seen late: a quarter of the pause is left for that,
        // which still tells each pause from the one before.
        for (int i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] >= (qint64(TSndAlsa::RetryMs) << (i - 1)) * 3 / 4,
                     qPrintable(QStringLiteral("try %1 after %2 ms").arg(i).arg(at[i] - at[i - 1])));
        QVERIFY(!dev.shared().open);
        QTRY_COMPARE(linesOf(NoCard), 1);
        const QString line = log.filter(NoCard).value(0);
        QVERIFY2(line.contains(QStringLiteral("Канал 7: устройство %1: не открывается").arg(NoCard)) &&
                     line.contains(QStringLiteral("выберите другое устройство")),
                 qPrintable(line));

        dev.open(NoCard);
        QTRY_COMPARE_WITH_TIMEOUT(dev.shared().attempts.load(), 1, TSndAlsa::RetryMs);
        QElapsedTimer again;
        again.start();
        QTRY_COMPARE_WITH_TIMEOUT(dev.shared().attempts.load(), 2, WaitMs);
        QVERIFY2(again.elapsed() < 4 * TSndAlsa::RetryMs, qPrintable(QStringLiteral("%1 ms").arg(again.elapsed())));
        QTRY_COMPARE(linesOf(NoCard), 2);
        QVERIFY(dev.end(5000));
    }

    // A microphone that does not open at first is said once, and its opening when it comes.
    void opensLaterSaid()
    {
        log.clear();
        QFile::remove(laterFile());
        TAudInpCfg mic{};
        mic.setDeviceName(Later);
        mic.coding = 11;
        mic.packet = 1;
        aud->setInpCfg(mic);
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(Later) == 1, WaitMs);
        QVERIFY2(log.filter(Later).value(0).contains(QStringLiteral("не открывается")), qPrintable(log.join('\n')));
        QVERIFY(!aud->inp().open);
        QFile in(laterFile());
        QVERIFY(in.open(QIODevice::WriteOnly));
        QVERIFY(in.write(QByteArray(32000, '\x11')) == 32000);
        in.close();
        QTRY_VERIFY2_WITH_TIMEOUT(aud->inp().open, qPrintable(log.join('\n')), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(linesOf(Later), 2, WaitMs);
        QVERIFY2(log.filter(Later).value(1).endsWith(QStringLiteral("Микрофон %1: открыт").arg(Later)),
                 qPrintable(log.join('\n')));
    }

    // The exit lets go of ALSA's devices as it does of the server's, in its time.
    void cleanupTestCase()
    {
        QElapsedTimer t;
        t.start();
        QVERIFY2(aud->soundQuit(2000), qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        aud.reset();
        fifos.reset();
    }
};

int main(int argc, char** argv)
{
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        TstSndAlsa t;
        rc = QTest::qExec(&t, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}

#include "tst_sndalsa.moc"
