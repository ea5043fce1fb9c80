// The sound server stopped, restarted and paused under the audio engine, on a PulseAudio
// server of this test's own: a server that goes away (also one that comes back at once)
// closes the outputs and the microphone with one log line each and nothing touches the
// streams it took with it; after a restart a sink that goes away is still noticed; a
// server that does not answer for a while closes nothing, and a record loaded meanwhile
// waits for it once. Every step that could wait for ever runs under a watchdog.
#include "PulseRig.h"
#include "app/QuickExit.h"
#include "common/Watchdog.h"
#include "terminal/engine/TAudServer.h"
#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QElapsedTimer>

using namespace pulserig;

namespace {
const QString Sink = QStringLiteral("vsink");
const QString Monitor = QStringLiteral("vsink.monitor");
const QString Sink2 = QStringLiteral("vsink2");

QString goneLine(int ch)
{
    return ch < 0 ? QStringLiteral("Устройство ввода vsink.monitor отключено, микрофон закрыт")
                  : QStringLiteral("Канал %1: устройство вывода vsink отключено, звуковой выход закрыт").arg(ch + 1);
}
} // namespace

class TstAudRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(script("pa-start.sh"), "no PulseAudio server for the test"); }
    void cleanupTestCase() { script("pa-stop.sh"); }
    void init() { QVERIFY(serverReady()); }

    // The server goes away with eight outputs and the microphone playing and recording:
    // each closes with one line, nothing is left open or touched later, and the next
    // record loaded returns. Tried several times: the order in which the toolkit and the
    // engine learn of the end varies.
    void serverGoes_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("stopped") << false;
        QTest::newRow("started again at once") << true;
    }
    void serverGoes()
    {
        QFETCH(bool, back);
        for (int round = 0; round < 3; ++round) {
            if (round > 0)
                QVERIFY(toolkitConnected());
            Rig r;
            {
                Watchdog guard("opening the devices");
                r.load(Sink, Monitor);
            }
            QCOMPARE(r.outputsOpen(), 8);
            QVERIFY(r.micOpen());
            QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
            Watchdog guard("the engine after its server went away");
            QVERIFY(killServer());
            // Stopped for a second: the toolkit's backend tries its server again once, a
            // few seconds after it went away, and gives up if it is not there.
            if (back)
                QVERIFY(script("pa-start.sh"));
            else
                QTimer::singleShot(1000, [] { script("pa-start.sh"); });
            QTRY_VERIFY_WITH_TIMEOUT(r.outputsOpen() == 0 && !r.micOpen(), 10000);
            QTest::qWait(300); // notices that come late find nothing open
            for (int ch = -1; ch < 8; ++ch)
                QVERIFY2(r.lines(goneLine(ch)) == 1, qPrintable(r.said.join('\n')));
            // And once, what brings the sound back.
            QVERIFY2(r.lines(QStringLiteral("Звук вернётся, когда запись терминала будет загружена снова")) == 1,
                     qPrintable(r.said.join('\n')));
            QTRY_COMPARE_WITH_TIMEOUT(r.devicesAlive(), 0, 10000);
            // The next record loaded: no device is left waiting, nothing touches a freed
            // stream (the microphone's closing did).
            r.load(Sink, Monitor);
            QTest::qWait(100);
            r.load(QString(), QString());
        }
    }

    // After a restart, the engine watches the new server: a sink that goes away closes its
    // channel and the microphone on its monitor, as before the restart.
    void sinkGoneAfterRestart()
    {
        QVERIFY(killServer());
        QVERIFY(script("pa-start.sh"));
        QVERIFY(toolkitConnected());
        Rig r;
        {
            Watchdog guard("opening the devices after the restart");
            r.load(Sink2, Sink2 + QStringLiteral(".monitor"), 2);
        }
        QCOMPARE(r.outputsOpen(), 2);
        QVERIFY(r.micOpen());
        QTRY_VERIFY_WITH_TIMEOUT(r.aud->chan(1).out && r.aud->chan(1).out->state() == QAudio::ActiveState, 10000);
        QString module;
        for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
                                       .split('\n'))
            if (line.contains(QStringLiteral("sink_name=vsink2 ")))
                module = line.section('\t', 0, 0);
        QVERIFY(!module.isEmpty());
        pactl({QStringLiteral("unload-module"), module});
        Watchdog guard("the engine after the sink went away");
        QTRY_VERIFY_WITH_TIMEOUT(r.outputsOpen() == 0 && !r.micOpen(), 10000);
        for (const QString& line :
             {QStringLiteral("Канал 1: устройство вывода vsink2 отключено, звуковой выход закрыт"),
              QStringLiteral("Канал 2: устройство вывода vsink2 отключено, звуковой выход закрыт"),
              QStringLiteral("Устройство ввода vsink2.monitor отключено, микрофон закрыт")})
            QVERIFY2(r.lines(line) == 1, qPrintable(r.said.join('\n')));
        // The next case starts on a full server.
        QVERIFY(killServer());
        QVERIFY(script("pa-start.sh"));
    }

    // A server that does not answer for a while (stopped, as a busy machine does to it)
    // while an unrelated sink goes: every device stays open, nothing is said to be gone,
    // and once it answers again the devices play on. A record loaded meanwhile waits for
    // it once, says the devices could not be opened and why, and the next one opens them.
    void serverSilent()
    {
        const QString other = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                     QStringLiteral("sink_name=kvother"), QStringLiteral("rate=8000")});
        QVERIFY(!other.isEmpty());
        Rig r;
        {
            Watchdog guard("opening the devices");
            r.load(Sink, Monitor);
        }
        QVERIFY2(r.outputsOpen() == 8, qPrintable(r.said.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
        pactl({QStringLiteral("unload-module"), other}); // its notice is served while the server is stopped
        {
            Watchdog guard("the engine while its server is stopped");
            Paused pause(serverPid());
            QVERIFY(pause.pid > 0);
            QTest::qWait(1500);
            QCOMPARE(r.outputsOpen(), 8);
            QVERIFY(r.micOpen());
        }
        Watchdog guard("the engine after its server answers again");
        QTest::qWait(2000); // the devices asked for again once it answers
        QCOMPARE(r.outputsOpen(), 8);
        QVERIFY(r.micOpen());
        QVERIFY2(r.lines(QStringLiteral("отключено")) == 0, qPrintable(r.said.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);

        // A record naming the same devices loaded while the server is stopped.
        {
            Paused pause(serverPid());
            QElapsedTimer took;
            took.start();
            r.load(Sink, Monitor);
            const qint64 ms = took.elapsed();
            pause.resume();
            // One wait for the server, and what closing and opening nine devices takes on a
            // machine as loaded as the whole suite makes it; not one wait per device.
            QVERIFY2(ms < TAudServer::WaitMs + 1200, qPrintable(QString::number(ms)));
        }
        QCOMPARE(r.outputsOpen(), 0);
        QVERIFY(!r.micOpen());
        QVERIFY2(r.lines(QStringLiteral("звуковой сервер не отвечает, устройство вывода vsink не открыто")) == 8,
                 qPrintable(r.said.join('\n')));
        QCOMPARE(r.lines(QStringLiteral("Звуковой сервер не отвечает, устройство ввода vsink.monitor не открыто")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(TAudServer::has(QAudio::AudioOutput, Sink.toUtf8()), 10000);
        r.load(Sink, Monitor);
        QCOMPARE(r.outputsOpen(), 8);
        QVERIFY(r.micOpen());
        QTRY_VERIFY_WITH_TIMEOUT(r.playing(), 10000);
    }
    // ALSA's "default", which goes through the server: the server going away for good
    // makes the backend reopen its devices, which fails, or leaves them taking nothing.
    // The program goes on; the microphone and the outputs close with one line each.
    // Last: the toolkit's own backend of the server connects again only to a server that
    // is back within a few seconds.
    void alsaDefaultServerGoes()
    {
        TThreadAud::setServerRoute(false); // ALSA's own backend, not the server's in its place
        struct Restore {
            ~Restore() { TThreadAud::setServerRoute(true); }
        } restore;
        Rig r;
        {
            Watchdog guard("opening ALSA's default");
            r.load(QStringLiteral("default"), QStringLiteral("default"), 2);
        }
        QCOMPARE(r.outputsOpen(), 2);
        QVERIFY(r.micOpen());
        QVERIFY(r.aud->chan(0).pulse.isEmpty()); // ALSA's own, not the server's
        QTRY_VERIFY_WITH_TIMEOUT(r.aud->chan(1).out && r.aud->chan(1).out->state() == QAudio::ActiveState, 10000);
        QTest::qWait(300);
        Watchdog guard("the engine after the server behind ALSA's default went away");
        QVERIFY(killServer());
        QTRY_VERIFY_WITH_TIMEOUT(!r.micOpen() && r.outputsOpen() == 0, 20000);
        QTest::qWait(300);
        for (const QString& line : {QStringLiteral("Канал 1: устройство вывода default"),
                                    QStringLiteral("Канал 2: устройство вывода default"),
                                    QStringLiteral("Устройство ввода default")})
            QVERIFY2(r.lines(line) == 1, qPrintable(r.said.join('\n')));
    }

};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TstAudRestart tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audrestart.moc"
