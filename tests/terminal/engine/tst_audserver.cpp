// The sound server asked for a device with a bounded wait: a server that is not there
// is told apart from one without the device; one that takes the connection and never answers is told apart (it may
// only be stopped for a while), the question returns within its bound, and inside one
// round of questions such a server is waited for once.
#include "terminal/engine/TAlsaGuard.h"
#include "terminal/engine/TAudServer.h"
#include "terminal/engine/TPulseGuard.h"
#include <pulse/thread-mainloop.h>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A Unix socket that takes connections (the kernel's backlog) and never answers.
struct SilentServer {
    int fd = -1;
    explicit SilentServer(const QString& path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = path.toLocal8Bit();
        if (fd < 0 || p.size() >= int(sizeof addr.sun_path))
            return;
        memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~SilentServer()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

class TstAudServer : public QObject
{
    Q_OBJECT
private slots:
    void unanswered_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("no server") << false;
        QTest::newRow("a server that never answers") << true;
    }
    void unanswered()
    {
        QFETCH(bool, listening);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("native"));
        SilentServer silent(listening ? path : QString());
        QVERIFY(!listening || silent.fd >= 0);
        qputenv("PULSE_SERVER", "unix:" + path.toLocal8Bit());
        for (QAudio::Mode mode : {QAudio::AudioOutput, QAudio::AudioInput}) {
            QElapsedTimer took;
            took.start();
            QCOMPARE(TAudServer::ask(mode, "vsink", 200),
                     listening ? TAudServer::Answer::Silent : TAudServer::Answer::NoServer);
            // A silent server is waited for up to the bound, and no longer than a loaded
            // machine adds to it.
            QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
            if (listening)
                QVERIFY2(took.elapsed() >= 150, qPrintable(QString::number(took.elapsed())));
        }
    }

    // Eight outputs and the microphone asked for in one round of a silent server: one wait
    // in all; the next round asks again.
    void silentOncePerRound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("native"));
        SilentServer silent(path);
        QVERIFY(silent.fd >= 0);
        qputenv("PULSE_SERVER", "unix:" + path.toLocal8Bit());
        for (int round = 0; round < 2; ++round) {
            const int before = TAudServer::questions();
            QElapsedTimer took;
            took.start();
            {
                TAudServer::Round r;
                for (int i = 0; i < 9; ++i)
                    QCOMPARE(TAudServer::ask(i < 8 ? QAudio::AudioOutput : QAudio::AudioInput, "vsink", 200),
                             TAudServer::Answer::Silent);
            }
            QCOMPARE(TAudServer::questions() - before, 1);
            QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        }
    }

    // A server device's name goes into ALSA's device string ("pulse:DEVICE=name"): only the
    // characters server names are made of are taken, so that a name cannot add arguments
    // or configuration of its own.
    void alsaDeviceNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a null sink") << QByteArray("vsink2") << true;
        QTest::newRow("a monitor") << QByteArray("vsink.monitor") << true;
        QTest::newRow("a sound card") << QByteArray("alsa_output.pci-0000_00_1f.3.analog-stereo") << true;
        QTest::newRow("a bluetooth card") << QByteArray("bluez_sink.00:11:22:33:44:55.a2dp@sink") << true;
        QTest::newRow("empty: the default again") << QByteArray() << true;
        QTest::newRow("a quote") << QByteArray("vsink\",CARD=0") << false;
        QTest::newRow("a comma") << QByteArray("vsink,DEV=1") << false;
        QTest::newRow("a brace") << QByteArray("x{type hw}") << false;
        QTest::newRow("a space") << QByteArray("my sink") << false;
        QTest::newRow("an equals sign") << QByteArray("DEVICE=x") << false;
        QTest::newRow("too long") << QByteArray(128, 'a') << false;
        QTest::newRow("the longest") << QByteArray(127, 'a') << true;
    }
    void alsaDeviceNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, taken);
        QCOMPARE(alsaPulseDeviceNameOk(name.constData()), taken);
        QCOMPARE(setAlsaPulseDevice(name.constData()), taken);
        QVERIFY(setAlsaPulseDevice(""));
    }
    // A watch whose server refuses it has lost nothing: it tells that it ended before it was
    // ever up (the engine watches anew instead of closing the server's devices), also when the
    // refusal came before anyone listened.
    void watchRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("PULSE_SERVER", "unix:" + dir.filePath(QStringLiteral("none")).toLocal8Bit());
        TAudWatch watch(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), 5000);
        QVERIFY(!watch.everUp());
        QVERIFY(!watch.connected());
    }
    // Only a main loop the toolkit's PulseAudio backend lets go of is kept (how it is kept
    // is seen where the server goes away, tst_audrestart): one of this program's own, running
    // or not, is freed at once, as libpulse frees it (the address checker sees it go).
    void ownMainLoopFreed()
    {
        QVERIFY(!pulseguard::fromToolkit(nullptr));
        QVERIFY(!pulseguard::fromToolkit(reinterpret_cast<const void*>(&pulseGuarded)));
        QVERIFY(!pulseguard::fromToolkit(reinterpret_cast<const void*>(&pa_threaded_mainloop_new)));
        const int kept = pulseguard::kept();
        for (const bool run : {false, true}) {
            pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
            QVERIFY(loop);
            if (run) {
                QCOMPARE(pa_threaded_mainloop_start(loop), 0);
                pa_threaded_mainloop_stop(loop);
            }
            pa_threaded_mainloop_free(loop);
        }
        pa_threaded_mainloop_free(nullptr);
        QCOMPARE(pulseguard::kept(), kept);
    }
    // A thread that still holds the lock of a main loop the backend has let go of (taken
    // through the old main loop, let go of through none) lets go of it when it drops its
    // strays; one still in use it keeps, and the depth of a lock taken twice is counted.
    void strayLockDropped()
    {
        pa_threaded_mainloop* live = pa_threaded_mainloop_new();
        pa_threaded_mainloop* old = pa_threaded_mainloop_new();
        QVERIFY(live && old);
        QCOMPARE(pa_threaded_mainloop_start(old), 0);
        QCOMPARE(pulseguard::heldHere(), 0);
        pa_threaded_mainloop_lock(live);
        pa_threaded_mainloop_lock(old);
        pa_threaded_mainloop_lock(old);
        QCOMPARE(pulseguard::heldHere(), 2);
        QCOMPARE(pulseguard::dropStray(), 0); // both in use
        std::atomic<bool> taken{false};
        std::thread waiter([&] {
            pa_threaded_mainloop_lock(old); // as a second device does
            taken = true;
            pa_threaded_mainloop_unlock(old);
        });
        QThread::msleep(100);
        QVERIFY(!taken);
        pulseguard::keepFreed(old); // the backend lets go of it (stopped first, below)
        QCOMPARE(pulseguard::dropStray(), 1);
        waiter.join();
        QVERIFY(taken);
        QCOMPARE(pulseguard::heldHere(), 1);
        pa_threaded_mainloop_stop(old);
        pa_threaded_mainloop_unlock(live);
        QCOMPARE(pulseguard::heldHere(), 0);
        pa_threaded_mainloop_free(live);
    }
};

QTEST_GUILESS_MAIN(TstAudServer)
#include "tst_audserver.moc"
