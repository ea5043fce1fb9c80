// The program started before its sound server, on a machine set up for one: ALSA lists the
// server's plugin device ("pulse", here a stand-in over ALSA's null device, so that nothing
// reaches a real server) and no server answers (the test's own conditions: AlsaRig.h). ALSA's
// layer takes only ALSA's own devices: "default", the server's other names and a name nobody
// lists wait for the server on its layer, whether they were handed before ALSA's first list
// or after it, and no line says that a device is missing or asks for another one; ALSA's own
// device plays through ALSA meanwhile.
#include "AlsaRig.h"
#include "app/QuickExit.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TSndServer.h"
#include <QtTest>
#include <memory>

namespace {
const QString Tap = QStringLiteral("kvtap");
constexpr int WaitMs = 15000;
} // namespace

class TstSndLateServer : public QObject
{
    Q_OBJECT
    const AlsaRig& rig;
    std::unique_ptr<TTermFifoSet> fifos;
    std::unique_ptr<TThreadAud> aud;
    QStringList log;

    static TAudOutCfg out(const QString& name)
    {
        TAudOutCfg c{};
        c.setDeviceName(name);
        c.buffer = AudOutDefBuffer;
        return c;
    }
    static TAudInpCfg mic(const QString& name)
    {
        TAudInpCfg c{};
        c.setDeviceName(name);
        c.coding = 11;
        c.packet = 1;
        return c;
    }
    QString routes() const
    {
        QStringList r;
        for (int slot = 0; slot < TThreadAud::Slots; ++slot)
            r << QString::number(aud->route(slot));
        return QStringLiteral("routes %1; log:\n%2").arg(r.join(' '), log.join('\n'));
    }

public:
    explicit TstSndLateServer(const AlsaRig& r) : rig(r) {}

private slots:
    void initTestCase()
    {
        // ALSA's "default" here is what a machine without a card has (a card that is not
        // there): taken by ALSA's layer, it would not open and ask for another device.
        QVERIFY(rig.configure(
            AlsaRig::device(Tap, QStringLiteral(" type file\n slave.pcm \"null\"\n file \"%1\"\n format \"raw\"\n")
                                     .arg(rig.path(QStringLiteral("out.raw")))) +
            AlsaRig::device(QStringLiteral("pulse"), QStringLiteral(" type null\n")) +
            AlsaRig::device(QStringLiteral("default"), QStringLiteral(" type hw\n card \"kvnocard\"\n"))));
        QVERIFY2(!TSndServer::configured(), "the test's own conditions have no sound server");
        // The settings come before ALSA's first list, as at the program's start.
        TAudDevices::holdLists(true);
        fifos = std::make_unique<TTermFifoSet>();
        aud = std::make_unique<TThreadAud>(nullptr, fifos.get());
        connect(aud.get(), &TThreadAud::mes, this, [this](const QString& m) { log << m; });
    }

    void namesWaitForTheServer()
    {
        aud->setOutCfg(0, out(QStringLiteral("default")));
        aud->setOutCfg(1, out(QStringLiteral("vsink"))); // the server's, when it is there
        aud->setOutCfg(2, out(Tap));
        aud->setInpCfg(mic(QStringLiteral("default")));
        QCOMPARE(aud->route(0), 1);
        QCOMPARE(aud->route(TThreadAud::Channels), 1);
        TAudDevices::holdLists(false);
        QTRY_VERIFY2_WITH_TIMEOUT(aud->out(2).open, qPrintable(routes()), WaitMs);
        QVERIFY(TAudDevices::names(QAudio::AudioOutput).contains(QStringLiteral("pulse")));
        QVERIFY(TAudDevices::serverExpected());
        // Handed after the list as well.
        aud->setOutCfg(3, out(QStringLiteral("pulse")));
        aud->setOutCfg(4, out(QStringLiteral("kv-no-such-device")));
        aud->setOutCfg(5, out(QStringLiteral("default")));
        const int want[TThreadAud::Slots] = {1, 1, 2, 1, 1, 1, 0, 0, 1};
        for (int slot = 0; slot < TThreadAud::Slots; ++slot)
            QVERIFY2(aud->route(slot) == want[slot], qPrintable(QStringLiteral("slot %1: %2").arg(slot).arg(routes())));
        QVERIFY(!aud->out(2).onServer);
        // ALSA's layer said nothing of the waiting names; what it says, it says as it takes a
        // name, which its playing device has done.
        QCoreApplication::processEvents();
        for (const QString& l : log)
            QVERIFY2(!l.contains(QStringLiteral("отсутствует")) && !l.contains(QStringLiteral("другое устройство")),
                     qPrintable(routes()));
    }

    void cleanupTestCase()
    {
        if (!aud)
            return; // the start failed
        QVERIFY(aud->soundQuit(2000));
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
        TstSndLateServer t(rig);
        rc = QTest::qExec(&t, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}

#include "tst_sndlateserver.moc"
