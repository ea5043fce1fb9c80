// Received audio from a real UDP socket to the sound card (see RxRig.h): the
// channel's socket after an ICMP port-unreachable.
#include "RxRig.h"
#include "app/QuickExit.h"
#include <QSignalSpy>

using namespace RxPlay;

namespace {

// Whether every frame of sig was recorded after sample `from`, in order.
bool heardInOrder(const Recorder& rec, const Signal& sig, int from)
{
    int pos = from;
    for (int f = 0; f < sig.size(); ++f) {
        pos = rec.find(sig.played[f].constData(), pos);
        if (pos < 0)
            return false;
        pos += 160;
    }
    return true;
}

} // namespace

class TstRxPlay : public QObject
{
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase()
    {
        // CI always starts the sound server: a missing device is a failure, not a skip.
        QVERIFY2(!device(QAudio::AudioOutput, SinkName).isNull(), "no output device vsink");
        QVERIFY(rec.start());
        QTRY_VERIFY_WITH_TIMEOUT(rec.samples() > 0, 10000);
    }

    void cleanupTestCase() { rec.stop(); }

    // The radio's audio port is closed when the streams start: the first sender
    // report draws an ICMP port-unreachable, which the toolkit signals as
    // readyRead with no datagram. The error is logged, the channel goes on, and
    // once the port opens a second of audio arrives and plays, every packet.
    void afterPortUnreachable()
    {
        Rx rx;
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 closed = probe.localPort();
        probe.close();
        TTermNetCfg cfg = NetRig::cfgTo(rx.sim.xcmpPort());
        cfg.rtcpPeriod[0] = 1;
        QSignalSpy woke(rx.rig.udp(1, 0), &QUdpSocket::readyRead);
        NET_TRY(rx.open(1, closed, cfg));
        rx.play(12, false);
        QTRY_VERIFY_WITH_TIMEOUT(woke.count() >= 1, 5000);
        QVERIFY2(rx.rig.logHas(QStringLiteral("Ошибка службы AUDIO : ")), qPrintable(rx.rig.log.join('\n')));

        QCOMPARE(rx.sim.openUdp(closed), closed);
        const Signal sig = Signal::noise(50, 14, 6000);
        PacedSender s;
        rx.sender(s, sig);
        const int mark = rec.samples();
        s.start();
        QTRY_VERIFY_WITH_TIMEOUT(s.finished(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rx.rxPkts(), 50u, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(heardInOrder(rec, sig, mark), 8000);
        QCOMPARE(rx.rig.tcp(1)->state(), QAbstractSocket::ConnectedState);
        QVERIFY(!rx.sim.datagramsTo(closed).isEmpty()); // the reports go on too
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TstRxPlay tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_rxplay.moc"
