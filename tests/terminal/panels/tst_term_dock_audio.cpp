// The terminal dock with its sound: a channel started from the dock against a
// simulated radio port, both engines on the private PulseAudio null sink. The
// radio's audio reaches the sink at the active panel's volume; the panel's PTT
// makes the audio engine code what the sink's monitor delivers and the network
// engine send it to the radio in the configured coding.
#include "PanelRig.h"
#include "app/QuickExit.h"
#include "common/ScriptedPrompter.h"
#include "terminal/engine/RxRig.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/panels/TTermDm.h"
#include "terminal/panels/WTerm.h"
#include "widgets/Images.h"
#include <QMdiArea>

using namespace RxPlay;

namespace {

TAudInpCfg micCfg(quint16 coding, quint16 packet)
{
    TAudInpCfg c{};
    c.setDeviceName(MonitorName);
    c.coding = coding;
    c.packet = packet;
    c.mode = 1; // only while a PTT is pressed
    c.voxOnLevel = AudInpDefVoxOnLevel;
    c.voxOnTime = AudInpDefVoxOnTime;
    c.voxOffLevel = AudInpDefVoxOffLevel;
    c.voxOffTime = AudInpDefVoxOffTime;
    return c;
}

// RTP packets of a payload type among the datagrams the radio's port received.
int rtpCount(const SimRadioPort& sim, quint16 port, quint8 pt)
{
    int n = 0;
    for (const SimDatagram& d : sim.datagramsTo(port)) {
        SimRtp p;
        if (SimRtp::decode(d.data, &p) && p.pt == pt)
            ++n;
    }
    return n;
}

} // namespace

class TstTermDockAudio : public QObject
{
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase()
    {
        kvInitImages();
        QVERIFY(rec.start()); // before the sound layer's first list (see RxRig.h)
        QSignalSpy listed(TAudDevices::instance(), &TAudDevices::listed);
        TAudDevices::request();
        QVERIFY(listed.wait(10000));
        QVERIFY2(TAudDevices::names(QAudio::AudioOutput).contains(SinkName), "no output device vsink");
        QTRY_VERIFY_WITH_TIMEOUT(rec.samples() > 0, 10000);
    }
    void cleanupTestCase() { rec.stop(); }

    void speechBothWays()
    {
        ScriptedPrompter prompter;
        TTermFifoSet fifos;
        TThreadNet net(nullptr, &fifos);
        TThreadAud aud(nullptr, &fifos);
        QMdiArea mdi;
        mdi.resize(900, 700);
        mdi.show();
        WTerm dock(nullptr, &mdi, &net, &aud, &fifos, 1);
        SimRadioPort sim;
        sim.answer(0x000E, rig::model("M28JNN1K"));
        net.setCfg(0, NetRig::cfgTo(sim.xcmpPort()));
        // The usual depth: what a hold-up of this process on a loaded machine lets pile up
        // at the socket fits in the jitter buffer, none of it dropped.
        aud.setOutCfg(0, outCfg(AudOutDefBuffer, false));
        aud.setInpCfg(micCfg(11, 1));

        dock.channelButton(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(sim.linked(), 10000);
        SimTarget t[5];
        const quint16 audioPort = sim.openUdp();
        t[0] = SimTarget{8, audioPort, 0xB0000000};
        sim.sendPelk(3, true, t);
        QTRY_VERIFY_WITH_TIMEOUT(dock.panel(0) && dock.panel(0)->hasFront(), 10000);
        TTermRad* p = dock.panel(0);
        // The terminal's audio source, as the panel named it to the radio.
        SimTarget src[5];
        quint8 kind = 0;
        bool ready = false;
        const int at = sim.xcmp.indexOf(rig::hex("00 0E 07"));
        QVERIFY(at > 0 && SimRadioPort::readPelk(sim.xcmp[at - 1], &kind, &ready, src));
        QVERIFY(src[0].port != 0);
        p->volumeDial()->setValue(100); // heard at full level: the samples stay as decoded

        // The radio speaks: its A-law frames reach the sink. The output has played past
        // its start-up first (its device took twice that, besides the frames it holds),
        // so that each underrun it has from now on is counted.
        QVERIFY(aud.sync());
        QVERIFY(aud.out(0).open);
        const quint32 startUp = quint32(2 * TThreadAud::OutStartUpMs / 20 + TThreadAud::OutStartBytes / 320);
        QTRY_VERIFY_WITH_TIMEOUT(aud.report(0).decoded >= startUp, 5000);
        const Signal sig = Signal::noise(40, 21, 6000);
        PacedSender s;
        s.sim = &sim;
        s.from = audioPort;
        s.to = src[0].port;
        s.ssrc = src[0].ssrc;
        s.sig = &sig;
        const int mark = rec.samples();
        s.start();
        QTRY_VERIFY_WITH_TIMEOUT(s.finished(), 10000);
        // Every frame sample for sample, in order. The sound server skips the start of
        // what follows an underrun of the output (a hold-up of this process or of the
        // server): each underrun excuses the two frames it may cut into.
        const auto heard = [&] { return heardInOrder(rec.samplesVector(mark), sig); };
        const auto underruns = [&] { return aud.out(0).underruns; };
        QTRY_VERIFY_WITH_TIMEOUT(heard() >= sig.size() - 2 * underruns(), 8000);
        if (heard() < sig.size())
            qWarning("%d of %d frames heard, %d underruns of the output", heard(), sig.size(), underruns());

        // Nothing is sent before PTT; with PTT the sink's monitor goes out as A-law.
        QTest::qWait(200); // capture running without PTT for a while: no packet may appear
        QCOMPARE(rtpCount(sim, audioPort, 8), 0);
        p->key(0)->click();
        QVERIFY(p->isPtt());
        QTRY_VERIFY_WITH_TIMEOUT(sim.xcmp.contains(rig::pui(1, 1)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rtpCount(sim, audioPort, 8) >= 10, 10000);
        for (const SimDatagram& d : sim.datagramsTo(audioPort)) {
            SimRtp r;
            if (SimRtp::decode(d.data, &r) && r.pt == 8) {
                QCOMPARE(r.payload.size(), 160); // one 20-ms A-law frame per packet
                QCOMPARE(r.ssrc, quint32(0xB0000000));
            }
        }
        p->key(0)->click();
        QVERIFY(!p->isPtt());
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        TstTermDockAudio tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_term_dock_audio.moc"
