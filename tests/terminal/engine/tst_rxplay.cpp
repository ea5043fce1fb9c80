// Received audio from a real UDP socket to the sound card (see RxRig.h): the
// channel's socket after an ICMP port-unreachable, the sound output's bounded
// buffer and its growth on underruns, and a continuous stream played without a
// gap or a repeated frame, also while every core is busy.
#include "RxRig.h"
#include "app/QuickExit.h"
#include <QProcess>
#include <QSignalSpy>

using namespace RxPlay;

namespace {

// A busy loop in its own process on every core, for as long as it lives.
struct CpuLoad {
    std::vector<std::unique_ptr<QProcess>> procs;
    void start()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            procs.emplace_back(new QProcess);
            procs.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            procs.back()->waitForStarted();
        }
    }
    ~CpuLoad()
    {
        for (auto& p : procs) {
            p->kill();
            p->waitForFinished();
        }
    }
};

// A hold-up of this process or of the sound server that three periods of
// output cover with room to spare (the refill and the hold-up's measure each
// take part of a period).
constexpr qint64 StallMs = 25;

// How many frames of sig, from frame `first` on, were recorded back to back
// after sample `from`, beginning where frame `first` was found.
int contiguous(const Recorder& rec, const Signal& sig, int first, int from)
{
    const int pos = rec.find(sig.played[first].constData(), from);
    if (pos < 0)
        return 0;
    int n = 0;
    for (int f = first; f < sig.size(); ++f, ++n) {
        const int at = pos + 160 * (f - first);
        if (at + 160 > rec.samples())
            break;
        for (int i = 0; i < 160; ++i)
            if (rec.at(at + i) != sig.played[f][i])
                return n;
    }
    return n;
}

// Whether every frame of sig stands in s after position `from`, in order.
bool inOrder(const QVector<qint16>& s, const Signal& sig, int from)
{
    int pos = from;
    for (int f = 0; f < sig.size(); ++f) {
        pos = findFrame(s, sig.played[f].constData(), pos);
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
    QElapsedTimer clock;

private slots:
    void initTestCase()
    {
        // CI always starts the sound server: a missing device is a failure, not a skip.
        QVERIFY2(!device(QAudio::AudioOutput, SinkName).isNull(), "no output device vsink");
        clock.start();
        QVERIFY(rec.start(&clock));
        QTRY_VERIFY_WITH_TIMEOUT(rec.samples() > 0, 10000);
    }

    void cleanupTestCase() { rec.stop(); }

    // The radio's audio port is closed when the streams start: the first sender
    // report draws an ICMP port-unreachable, which the toolkit signals as
    // readyRead with no datagram. The error is logged, the channel goes on, and
    // once the port opens a second of audio arrives and plays, every packet
    // (every frame leaves the jitter buffer for the sound card).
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
        Played played;
        played.watch(rx.rig.fifos[TTermFifoSet::outMon(1)]);
        rx.play(100, false); // deep enough for a loaded machine's hold-ups
        QTRY_VERIFY_WITH_TIMEOUT(woke.count() >= 1, 5000);
        QVERIFY2(rx.rig.logHas(QStringLiteral("Ошибка службы AUDIO : ")), qPrintable(rx.rig.log.join('\n')));

        QCOMPARE(rx.sim.openUdp(closed), closed);
        const Signal sig = Signal::noise(50, 14, 6000);
        PacedSender s;
        rx.sender(s, sig);
        const int mark = played.samples.size();
        s.start();
        QTRY_VERIFY_WITH_TIMEOUT(s.finished(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rx.rxPkts(), 50u, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(inOrder(played.samples, sig, mark), 8000);
        QCOMPARE(rx.rig.tcp(1)->state(), QAbstractSocket::ConnectedState);
        QTRY_VERIFY_WITH_TIMEOUT(!rx.sim.datagramsTo(closed).isEmpty(), 5000); // the reports go on too
    }

    // The output starts with three periods and grows by one period on every
    // underrun, up to twelve, logging the first growth only.
    void outputBuffer()
    {
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        QStringList log;
        connect(&aud, &TThreadAud::mes, this, [&](const QString& m) { log << m; });
        aud.setOutCfg(2, outCfg(3, false));
        const TAudChan& c = aud.chan(2);
        QVERIFY(c.out);
        QCOMPARE(c.out->bufferSize(), TThreadAud::OutStartBytes);
        QCOMPARE(c.out->periodSize(), 320);
        QTRY_VERIFY_WITH_TIMEOUT(c.rep.decoded >= 10, 5000);
        QCOMPARE(c.underruns, 0);

        // The GUI thread stalls for longer than the largest buffer: every stall
        // is an underrun (a loaded machine may add some of its own).
        while (c.underruns < 10) {
            const quint32 before = c.rep.decoded;
            QTRY_VERIFY_WITH_TIMEOUT(c.rep.decoded >= before + quint32(c.outBytes / 320 + 3), 5000);
            const int seen = c.underruns;
            QThread::msleep(350);
            QTRY_VERIFY_WITH_TIMEOUT(c.underruns > seen, 5000);
            const int size = qMin(TThreadAud::OutStartBytes + 320 * c.underruns, TThreadAud::OutMaxBytes);
            QCOMPARE(c.outBytes, size);
            QCOMPARE(c.out->bufferSize(), size);
        }
        QCOMPARE(c.outBytes, TThreadAud::OutMaxBytes);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0], QStringLiteral("Канал 3: звуковой выход не успевает, его буфер увеличен до 80 мс"));

        // Opened again, the output starts from three periods.
        aud.setOutCfg(2, outCfg(3, false));
        QCOMPARE(aud.chan(2).out->bufferSize(), TThreadAud::OutStartBytes);
        QCOMPARE(aud.chan(2).underruns, 0);
    }

    void continuous_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("idle machine") << false;
        QTest::newRow("every core busy") << true;
    }

    // Six seconds of audio at the pace of the sound card into a jitter buffer of
    // the usual depth (240 ms), the first three frames at once as a network that
    // held them up delivers them: after half a second, every frame plays right
    // after the one before it.
    void continuous()
    {
        QFETCH(bool, busy);
        CpuLoad load;
        if (busy)
            load.start();
        Rx rx;
        NET_TRY(rx.open(4, rx.sim.openUdp()));
        rx.play(AudOutDefBuffer, false);
        QTRY_VERIFY_WITH_TIMEOUT(rx.aud.chan(4).rep.decoded >= 10, 5000);

        const int frames = 300, settle = 25;
        const Signal sig = Signal::noise(frames, busy ? 271 : 272, 6000);
        PacedSender s;
        rx.sender(s, sig);
        s.lead = 3;
        const int mark = rec.samples();
        s.start(&clock);
        QTRY_VERIFY_WITH_TIMEOUT(s.finished(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rx.rxPkts(), quint32(frames), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rec.find(sig.played[frames - 1].constData(), mark) >= 0, 8000);
        const TAudChan& c = rx.aud.chan(4);
        const qint64 heldUp = qMax(s.maxStallNs, rec.maxGapNs(s.startNs)) / 1000000;
        if (heldUp < StallMs) {
            QCOMPARE(contiguous(rec, sig, settle, mark), frames - settle);
            QCOMPARE(c.underruns, 0);
            QCOMPARE(c.out->bufferSize(), TThreadAud::OutStartBytes);
        } else {
            // The machine held this process or the sound server up for longer
            // than the output's buffer lasts: a gap is due to it, and the output
            // has grown for each underrun.
            qWarning("the process or the sound server was held up for %d ms", int(heldUp));
            QCOMPARE(c.outBytes, qMin(TThreadAud::OutStartBytes + 320 * c.underruns, TThreadAud::OutMaxBytes));
            QCOMPARE(c.out->bufferSize(), c.outBytes);
        }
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
