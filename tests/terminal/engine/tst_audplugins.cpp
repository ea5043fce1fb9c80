// The toolkit's audio plugins as the sound layer loads them: ALSA's own devices are listed
// (a device of the test's own ~/.asoundrc among them) and found for the toolkit's ALSA
// backend, while the toolkit's PulseAudio plugin is never loaded: it is not in the
// process, the server lists one client of the process (the layer's own context), and a
// server away for longer than that plugin's one retry and back prints nothing of it.
// Where the toolkit's plugin folders are others (KV_PLUGIN_FOLDERS: "alsa", a folder with
// the ALSA plugin alone, as a Qt without a PulseAudio plugin; "none", a folder without any
// audio plugin), the lists come as well (those entries run alsaListedAlone, with no server).
#include "app/QuickExit.h"
#include "common/Watchdog.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TSndServer.h"
#include <QAudioSystemPlugin>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPluginLoader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Tap = QStringLiteral("kvtap");
constexpr int WaitMs = 15000;

QStringList warnings; // what the toolkit said through its message handler
QtMessageHandler before = nullptr;

QString folders()
{
    return qEnvironmentVariable("KV_PLUGIN_FOLDERS");
}

bool pulsePluginMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqtmedia_pulse");
}

QString run(const QString& cmd, const QStringList& args, int ms = 40000)
{
    QProcess p;
    p.start(cmd, args);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return out.isNull() ? QStringLiteral("") : out; // null: failed
}

// The names of the server's clients of this process.
QStringList ourClients()
{
    QStringList names;
    QString name;
    const QString pid = QStringLiteral("\"%1\"").arg(QCoreApplication::applicationPid());
    for (const QString& line :
         run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("clients")}).split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (l.startsWith(QLatin1String("Client #")))
            name.clear();
        else if (l.startsWith(QLatin1String("application.name = ")))
            name = l.mid(19);
        else if (l.startsWith(QLatin1String("application.process.id = ")) && l.mid(25) == pid)
            names << name;
    }
    return names;
}

bool serverUp()
{
    return !run(QStringLiteral(KV_SCRIPTS_DIR "/pa-start.sh"), {qEnvironmentVariable("XDG_RUNTIME_DIR")}).isNull();
}
} // namespace

class TstAudPlugins : public QObject
{
    Q_OBJECT
    bool server = false;

private slots:
    void initTestCase()
    {
        before = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& c, const QString& m) {
            warnings << m;
            before(t, c, m);
        });
        server = folders().isEmpty();
        if (server)
            QVERIFY(serverUp());
        TAudDevices::request();
        QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::alsaKnown() && TAudDevices::known(), WaitMs);
    }

    void alsaListedAlone()
    {
        const bool alsa = folders() != QLatin1String("none");
        if (alsa) // published after the lists are kept
            QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::names(QAudio::AudioOutput).contains(Tap), WaitMs);
        else
            QVERIFY(!TAudDevices::names(QAudio::AudioOutput).contains(Tap));
        QAudioDeviceInfo d;
        QCOMPARE(TAudDevices::alsaFind(QAudio::AudioOutput, Tap, &d), alsa);
        if (alsa) {
            QCOMPARE(d.realm(), QStringLiteral("alsa"));
            QCOMPARE(d.deviceName(), Tap);
        }
        for (const QAudioDeviceInfo& i : QAudioDeviceInfo::availableDevices(QAudio::AudioInput))
            QCOMPARE(i.realm(), QStringLiteral("alsa"));
        QVERIFY(!pulsePluginMapped());
    }

    void oneClientOfOurs()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ourClients(), QStringList{QStringLiteral("\"KV-612\"")}, WaitMs);
        QVERIFY(TAudDevices::names(QAudio::AudioOutput).contains(QStringLiteral("vsink")));
    }

    // Away 5 s: the toolkit's PulseAudio plugin, were it loaded, would try again once after
    // about 3 s, fail and say so; the layer's own context comes back alone.
    void serverAwayAndBack()
    {
        Watchdog dog("the server away and back", 90000);
        warnings.clear();
        QVERIFY(!run(QStringLiteral("pactl"), {QStringLiteral("exit")}).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(ourClients().isEmpty(), WaitMs);
        QTest::qWait(5000);
        QVERIFY(serverUp());
        QTRY_COMPARE_WITH_TIMEOUT(ourClients(), QStringList{QStringLiteral("\"KV-612\"")}, WaitMs);
        QTest::qWait(4000); // the toolkit plugin's retry would have come by now
        QCOMPARE(ourClients(), QStringList{QStringLiteral("\"KV-612\"")});
        QVERIFY2(warnings.filter(QStringLiteral("PulseAudioService")).isEmpty(), qPrintable(warnings.join('\n')));
        QVERIFY(!pulsePluginMapped());
    }

    void cleanupTestCase()
    {
        if (server)
            run(QStringLiteral(KV_SCRIPTS_DIR "/pa-stop.sh"), {qEnvironmentVariable("XDG_RUNTIME_DIR")});
    }
};

int main(int argc, char** argv)
{
    // ALSA reads the configuration at its first use: a device of the test's own, shown in
    // ALSA's hints.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    QFile rc(home.filePath(QStringLiteral(".asoundrc")));
    if (!rc.open(QIODevice::WriteOnly))
        return 1;
    rc.write(QStringLiteral("pcm.%1 {\n type file\n slave.pcm \"null\"\n file \"/dev/null\"\n format \"raw\"\n"
                            " hint { show on description \"%1\" }\n}\n")
                 .arg(Tap)
                 .toUtf8());
    rc.close();
    qputenv("HOME", home.path().toUtf8());
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        // Plugin folders of the test's own in place of the toolkit's: the ALSA plugin alone
        // (linked from where the toolkit has it), or none.
        QTemporaryDir own;
        if (!folders().isEmpty()) {
            QString alsa;
            for (const QString& f : QCoreApplication::libraryPaths()) {
                const QDir audio(f + QStringLiteral("/audio"));
                for (const QString& file : audio.entryList(QDir::Files)) {
                    const QJsonObject meta = QPluginLoader(audio.filePath(file)).metaData();
                    if (alsa.isEmpty() && meta.value(QStringLiteral("MetaData"))
                                              .toObject()
                                              .value(QStringLiteral("Keys"))
                                              .toArray()
                                              .contains(QJsonValue(QStringLiteral("alsa"))))
                        alsa = audio.filePath(file);
                }
            }
            if (!own.isValid() || !QDir(own.path()).mkdir(QStringLiteral("audio")) || alsa.isEmpty())
                return 1;
            if (folders() == QLatin1String("alsa") &&
                !QFile::link(alsa, own.filePath(QStringLiteral("audio/")) + QFileInfo(alsa).fileName()))
                return 1;
            QCoreApplication::setLibraryPaths({own.path()});
        }
        TstAudPlugins t;
        code = QTest::qExec(&t, argc, argv);
    }
    exitSkippingLibraryTeardown(code);
}

#include "tst_audplugins.moc"
