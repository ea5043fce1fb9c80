// ALSA's own devices, on a machine without a sound server (the test's own conditions, whatever
// the desktop it runs on has: AlsaRig.h): devices of ALSA's file plugin (over ALSA's null
// device, in the test's own ALSA configuration) are listed; an output
// plays the channel's frames into its file and the microphone reads its input file into
// the engine, both through the toolkit's ALSA backend in threads of their own (not the
// sound server's layer); the exit lets go of them within its two seconds, though the
// null device's input has more to read at every moment. An output whose ALSA device is
// not listed opens nothing and says so. A listed device that never opens (a card that is
// not there) is said once while it is tried again after pauses that grow, from the
// shortest again when it is wished anew; a microphone whose input file comes later is
// said to open then. A device let go of (its channel moved to another layer) goes with its
// thread whatever the moment that thread ends, and a channel moved to and fro at any speed
// comes to rest on the device last wished for.
#include "AlsaRig.h"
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
#include <QPointer>
#include <QSemaphore>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {
const QString Tap = QStringLiteral("kvtap"); // plays into a file
const QString Mic = QStringLiteral("kvmic"); // records from one
const QString NoCard = QStringLiteral("kvnocard"); // a card that is not there: never opens
const QString Later = QStringLiteral("kvlater");   // records from a file made later
constexpr int WaitMs = 15000;

// When a device's thread ends, against the steps of its handle's destruction.
enum class Moment { Before, Within, After };
struct Close {
    Moment moment = Moment::Within;
    QPointer<QThread> thread; // the last handle's, while its object is there
    QSemaphore go;            // lets a held thread on
    int closes = 0;
    QList<QPointer<QThread>> gone; // the threads of handles let go of by noteThread
};
Close& close()
{
    static Close c;
    return c;
}

// Holds the thread until `go`: what is asked of it after this waits.
void holdThread(QThread* th)
{
    auto* o = new QObject;
    o->moveToThread(th);
    QMetaObject::invokeMethod(
        o,
        [o] {
            close().go.acquire();
            o->deleteLater();
        },
        Qt::QueuedConnection);
}

// A handle let go of with nothing held.
void noteThread(QThread* th, bool endAsked)
{
    if (!endAsked)
        close().gone << th;
}

// The destruction's steps, in the GUI thread.
void closeStep(QThread* th, bool endAsked)
{
    Close& c = close();
    c.thread = th;
    if (!endAsked) {
        ++c.closes;
        if (c.moment == Moment::Before)
            th->wait(WaitMs); // its end was asked before: it has ended
        else
            holdThread(th); // its end, asked next, waits
    } else if (c.moment == Moment::Within) {
        // The end was asked and its answer read (not yet): the thread ends now, entirely.
        c.go.release();
        th->wait(WaitMs);
    }
}
} // namespace

class TstSndAlsa : public QObject
{
    Q_OBJECT
    const AlsaRig& rig;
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
    QString outFile() const { return rig.path(QStringLiteral("out.raw")); }
    QString laterFile() const { return rig.path(QStringLiteral("later.raw")); }
    int linesOf(const QString& device) const
    {
        return int(std::count_if(log.begin(), log.end(), [&](const QString& l) { return l.contains(device); }));
    }

public:
    explicit TstSndAlsa(const AlsaRig& r) : rig(r) {}

private slots:
    void initTestCase()
    {
        // Ten seconds of a ramp that is never zero, for the microphone.
        QFile in(rig.path(QStringLiteral("in.raw")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        QByteArray ramp(160000, '\0');
        for (int i = 0; i < ramp.size() / 2; ++i) {
            const qint16 v = qint16(100 + i % 1000);
            std::memcpy(ramp.data() + 2 * i, &v, 2);
        }
        QVERIFY(in.write(ramp) == ramp.size());
        in.close();
        const QString file = QStringLiteral(" type file\n slave.pcm \"null\"\n file \"%1\"\n format \"raw\"\n%2");
        const QString from = QStringLiteral(" infile \"%1\"\n");
        // ALSA reads its configuration at its first use, which is the engine's first list.
        QVERIFY(rig.configure(AlsaRig::device(Tap, file.arg(outFile(), QString())) +
                              AlsaRig::device(Mic, file.arg(QStringLiteral("/dev/null"), from.arg(in.fileName()))) +
                              AlsaRig::device(Later, file.arg(QStringLiteral("/dev/null"), from.arg(laterFile()))) +
                              AlsaRig::device(NoCard, QStringLiteral(" type hw\n card \"%1\"\n").arg(NoCard))));
        QVERIFY2(!TSndServer::configured(), "the test's own conditions have no sound server");
        fifos = std::make_unique<TTermFifoSet>();
        aud = std::make_unique<TThreadAud>(nullptr, fifos.get());
        connect(aud.get(), &TThreadAud::mes, this, [this](const QString& m) { log << m; });
        QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::names(QAudio::AudioOutput).contains(Tap), WaitMs);
        QVERIFY(TAudDevices::names(QAudio::AudioInput).contains(Mic));
        QVERIFY(TAudDevices::names(QAudio::AudioOutput).contains(NoCard));
        QVERIFY(TAudDevices::names(QAudio::AudioInput).contains(Later));
        QVERIFY(!TAudDevices::serverExpected()); // no server's plugin on ALSA's list, no socket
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
        QVERIFY2(log.contains(QStringLiteral("Канал 6: устройство вывода kv-no-such-device отсутствует")),
                 qPrintable(log.join('\n')));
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
        QVERIFY2(line.contains(QStringLiteral("Канал 7: устройство вывода %1 не открывается").arg(NoCard)) &&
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
        QVERIFY2(
            log.filter(Later).value(1).endsWith(QStringLiteral("Микрофон: устройство ввода %1 открыто").arg(Later)),
            qPrintable(log.join('\n')));
    }

    // A device let go of while its thread ends at any moment against the close: its thread
    // object goes (at once, or when the thread ends) and nothing of the device is touched
    // after its thread ended. Let go of directly, and by moving its channel to the server's
    // layer ("pulse", which ALSA does not list here).
    void letGoWhateverItsThreadsEnd_data()
    {
        QTest::addColumn<bool>("engine");
        QTest::addColumn<int>("moment");
        QTest::newRow("ended before the close") << false << int(Moment::Before);
        QTest::newRow("ends within the close") << false << int(Moment::Within);
        QTest::newRow("ends after the close") << false << int(Moment::After);
        QTest::newRow("moved off, ends within the close") << true << int(Moment::Within);
        QTest::newRow("moved off, ends after the close") << true << int(Moment::After);
    }
    void letGoWhateverItsThreadsEnd()
    {
        QFETCH(bool, engine);
        QFETCH(int, moment);
        Close& c = close();
        c.moment = Moment(moment);
        c.closes = 0;
        QBuffer silence;
        silence.setData(QByteArray(16000, '\0'));
        QVERIFY(silence.open(QIODevice::ReadOnly));
        std::unique_ptr<TSndAlsa> dev;
        TAudOutCfg out{};
        out.setDeviceName(Tap);
        out.buffer = AudOutDefBuffer;
        if (engine) {
            aud->setOutCfg(3, out);
            QTRY_VERIFY2_WITH_TIMEOUT(aud->out(3).open, qPrintable(state(3)), WaitMs);
            QCOMPARE(aud->route(3), 2);
        } else {
            dev = std::make_unique<TSndAlsa>(4, &silence, nullptr, TThreadAud::format());
            dev->open(Tap);
            QTRY_VERIFY_WITH_TIMEOUT(dev->shared().open, WaitMs);
            if (c.moment == Moment::Before)
                QVERIFY(dev->end(WaitMs));
        }
        TSndAlsa::closeHook = closeStep;
        if (engine) {
            out.setDeviceName(QStringLiteral("pulse"));
            aud->setOutCfg(3, out);
        } else {
            dev.reset();
        }
        TSndAlsa::closeHook = nullptr;
        QCOMPARE(c.closes, 1);
        if (engine)
            QCOMPARE(aud->route(3), 1);
        if (c.moment == Moment::After) {
            QCoreApplication::processEvents();
            QVERIFY(c.thread); // held: it ends when let on
            c.go.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!c.thread, WaitMs);
        if (engine)
            aud->setOutCfg(3, TAudOutCfg{});
    }

    // A wish and the end that come while the toolkit's device of a failed wish is deleted,
    // which serves the thread's events there: the next wish opens, the end ends.
    void comesWhileItsDeviceCloses_data()
    {
        QTest::addColumn<bool>("wish");
        QTest::newRow("a wish") << true;
        QTest::newRow("the end") << false;
    }
    void comesWhileItsDeviceCloses()
    {
        QFETCH(bool, wish);
        QBuffer silence;
        silence.setData(QByteArray(16000, '\0'));
        QVERIFY(silence.open(QIODevice::ReadOnly));
        Close& c = close();
        c.gone.clear();
        static QSemaphore reached, go;
        static std::atomic<int> drops;
        drops = 0;
        TSndAlsa::dropHook = [](int channel) {
            if (channel == 6 && drops++ == 0) {
                reached.release();
                go.acquire();
            }
        };
        TSndAlsa::closeHook = noteThread;
        auto dev = std::make_unique<TSndAlsa>(6, &silence, nullptr, TThreadAud::format());
        dev->open(NoCard);
        QVERIFY(reached.tryAcquire(1, WaitMs)); // its device failed and is being deleted
        if (wish)
            dev->open(Tap);
        else
            dev.reset();
        go.release();
        if (wish) {
            QTRY_VERIFY_WITH_TIMEOUT(dev->shared().open, WaitMs);
            dev.reset();
        }
        TSndAlsa::closeHook = nullptr;
        QCOMPARE(c.gone.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!c.gone[0], WaitMs);
        TSndAlsa::dropHook = nullptr;
    }

    // Moved between ALSA's device and another layer's as fast as it can be, and between two of
    // ALSA's: it comes to rest on the last device wished for, which plays.
    void movedToAndFroAtAnySpeed()
    {
        TAudOutCfg tap{};
        tap.setDeviceName(Tap);
        tap.buffer = AudOutDefBuffer;
        TAudOutCfg other = tap;
        other.setDeviceName(QStringLiteral("pulse"));
        TAudOutCfg none = tap;
        none.setDeviceName(NoCard);
        for (int i = 0; i < 300; ++i) {
            aud->setOutCfg(1, i % 3 == 2 ? none : tap);
            if (i % 7 == 3)
                QCoreApplication::processEvents(); // now and then the threads' news come between
            aud->setOutCfg(1, other);
        }
        aud->setOutCfg(1, tap);
        aud->setRun(1, true);
        QTRY_VERIFY2_WITH_TIMEOUT(aud->out(1).open && aud->out(1).bytes > 8000, qPrintable(state(1)), WaitMs);
        QCOMPARE(aud->route(1), 2);
        aud->setRun(1, false);
        aud->setOutCfg(1, TAudOutCfg{});
    }

    // The exit lets go of ALSA's devices as it does of the server's, in its time.
    void cleanupTestCase()
    {
        if (!aud)
            return; // the start failed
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
        const AlsaRig rig; // before anything reads the environment
        QCoreApplication app(argc, argv);
        TstSndAlsa t(rig);
        rc = QTest::qExec(&t, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}

#include "tst_sndalsa.moc"
