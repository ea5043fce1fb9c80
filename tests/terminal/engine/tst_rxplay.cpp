// Received audio from a real UDP socket to the sound card (see RxRig.h): the
// channel's socket after an ICMP port-unreachable, the sound output's bounded
// buffer and its growth on underruns (but not on those of its start-up), and a
// continuous stream played without a gap or a repeated frame, also while every
// core is busy.
#include "RxRig.h"
#include "app/QuickExit.h"
#include <QSignalSpy>

using namespace RxPlay;

namespace {

// How many frames of sig, from frame `first` on, stand back to back in s after
// position `from`, beginning where frame `first` was found (none past the last frame).
int contiguous(const QVector<qint16>& s, const Signal& sig, int first, int from)
{
    if (first >= sig.size())
        return 0;
    const int pos = findFrame(s, sig.played[first].constData(), from);
    if (pos < 0)
        return 0;
    int n = 0;
    for (int f = first; f < sig.size(); ++f, ++n) {
        const int at = pos + 160 * (f - first);
        if (at + 160 > s.size() || !std::equal(sig.played[f].begin(), sig.played[f].end(), s.constData() + at))
            break;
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

    // The output starts with three periods. Each stall of the GUI thread longer
    // than the largest buffer underruns the device; the channel's buffer grows by
    // a period per underrun, up to twelve, the first growth logged, and the device
    // starts again with it once it has played all it was given: the frames it
    // held play out, and those still waiting in the jitter buffer go to the new
    // device, none lost or repeated.
    void outputUnderrun()
    {
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        QStringList log;
        connect(&aud, &TThreadAud::mes, this, [&](const QString& m) { log << m; });
        Played played;
        played.watch(fifos[TTermFifoSet::outMon(2)]);
        aud.setOutCfg(2, outCfg(AudOutDefBuffer, false));
        aud.setOutLvl(2, 1.0);
        const TAudChan& c = aud.chan(2);
        QVERIFY(c.out);
        QCOMPARE(c.out->bufferSize(), TThreadAud::OutStartBytes);
        QCOMPARE(c.out->periodSize(), 320);
        QTRY_VERIFY_WITH_TIMEOUT(c.rep.decoded >= 10, 5000);

        const int frames = 10;
        int round = 0;
        while (c.underruns < 10) {
            QVERIFY2(++round <= 12, "a stall did not underrun the output");
            const Signal sig = Signal::noise(frames, 900 + quint32(round), 6000);
            const int before = c.underruns;
            const int mark = rec.samples();
            const int playedMark = played.samples.size();
            for (int f = 0; f < frames; ++f)
                c.jbuf->putFrame(sig.played[f].constData(), 160);
            // The device has taken the first frames; the rest wait in the jitter buffer.
            QTRY_VERIFY_WITH_TIMEOUT(c.jbuf->depth() <= frames - 2, 5000);
            const int given = frames - c.jbuf->depth();
            const int seen = c.underruns;
            QThread::msleep(350);
            QTRY_VERIFY_WITH_TIMEOUT(c.underruns > seen, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(contiguous(played.samples, sig, 0, playedMark), frames, 5000);
            // What the device held plays out; the sound server skips the start of
            // what follows an underrun (the first frame), and the rest plays back
            // to back. A hold-up of this process or of the sound server on a loaded
            // machine can underrun the device once more, also while it plays what it
            // held: only such an underrun excuses a frame missing.
            int pos = mark;
            bool held = true;
            for (int f = 0; held && f < given; ++f) {
                int at = -1;
                held = QTest::qWaitFor([&] { return (at = rec.find(sig.played[f].constData(), pos)) >= 0; }, 5000);
                pos = held ? at + 160 : mark;
            }
            QVERIFY2(held || c.underruns > before + 1, "a frame the device held did not reach the sink");
            // The frames after the one the underrun cut into: none when a hold-up
            // before the stall let the device take them all.
            const int after = qMax(frames - given - 1, 0);
            const int settled = c.underruns;
            const bool backToBack =
                QTest::qWaitFor([&] { return contiguous(rec.samplesVector(pos), sig, given + 1, 0) == after; }, 5000);
            QVERIFY2(backToBack || c.underruns > settled || c.underruns > before + 1,
                     "a frame after the underrun did not reach the sink");
            // The device runs with the size of its last start; an underrun handled
            // after the device was given more leaves the growth for a later start.
            QCOMPARE(c.outBytes, qMin(TThreadAud::OutStartBytes + 320 * c.underruns, TThreadAud::OutMaxBytes));
            QVERIFY(c.out->bufferSize() <= c.outBytes);
            QVERIFY(c.out->bufferSize() >= qMin(TThreadAud::OutStartBytes + 320 * c.restarts, TThreadAud::OutMaxBytes));
        }
        QVERIFY(c.restarts > 0);
        QCOMPARE(c.outBytes, TThreadAud::OutMaxBytes);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0], QStringLiteral("Канал 3: звуковой выход не успевает, его буфер увеличен до 80 мс"));

        // Opened again, the output keeps the grown buffer, and it never grows past it.
        aud.setOutCfg(2, outCfg(AudOutDefBuffer, false));
        QCOMPARE(c.out->bufferSize(), TThreadAud::OutMaxBytes);
        QCOMPARE(c.underruns, 0);
        QTRY_VERIFY_WITH_TIMEOUT(c.rep.decoded >= 10, 5000);
        QThread::msleep(350);
        QTRY_VERIFY_WITH_TIMEOUT(c.underruns > 0, 5000);
        QCOMPARE(c.outBytes, TThreadAud::OutMaxBytes);
        QCOMPARE(c.restarts, 0);
        QCOMPARE(c.out->bufferSize(), TThreadAud::OutMaxBytes);
        QCOMPARE(log.size(), 1);

        // Another engine's channel starts from three periods.
        TTermFifoSet fifos2;
        TThreadAud aud2(nullptr, &fifos2);
        aud2.setOutCfg(2, outCfg(AudOutDefBuffer, false));
        QCOMPARE(aud2.chan(2).out->bufferSize(), TThreadAud::OutStartBytes);
    }

    // The start-up: the program is still busy when an output has taken its first
    // frames (it opens the other devices, builds its windows), and the device
    // runs dry. That underrun leaves the buffer at its start size and logs
    // nothing, since a stream without a pause would keep a growth to its end.
    // Once the output has played for a while, a stall grows it as ever, and so
    // does an underrun right after the device was started again.
    void startUpUnderrun()
    {
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        QStringList log;
        connect(&aud, &TThreadAud::mes, this, [&](const QString& m) { log << m; });
        aud.setOutCfg(1, outCfg(AudOutDefBuffer, false));
        aud.setOutLvl(1, 1.0);
        const TAudChan& c = aud.chan(1);
        QVERIFY(c.out);
        // Every underrun the device reports, after the engine has seen it.
        int idle = 0;
        qint64 givenUs = 0;
        connect(c.out, &QAudioOutput::stateChanged, this, [&](QAudio::State st) {
            if (st == QAudio::IdleState && ++idle == 1)
                givenUs = c.out->processedUSecs();
        });
        QVERIFY(QTest::qWaitFor([&] { return c.rep.decoded > 0; }, 5000));
        QThread::msleep(300);
        QTRY_VERIFY_WITH_TIMEOUT(idle > 0, 5000);
        QVERIFY2(givenUs < TThreadAud::OutStartUpMs * 1000, qPrintable(QString::number(givenUs)));
        QCOMPARE(c.underruns, 0);
        QCOMPARE(c.outBytes, TThreadAud::OutStartBytes);
        QCOMPARE(c.out->bufferSize(), TThreadAud::OutStartBytes);
        QCOMPARE(c.restarts, 0);
        QVERIFY(log.isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(c.out->processedUSecs() >= 2 * TThreadAud::OutStartUpMs * 1000, 5000);
        QThread::msleep(350);
        QTRY_VERIFY_WITH_TIMEOUT(c.underruns >= 1, 5000);
        QCOMPARE(c.outBytes, qMin(TThreadAud::OutStartBytes + 320 * c.underruns, TThreadAud::OutMaxBytes));
        QCOMPARE(log.size(), 1);
        // Started again with the grown size (or, given more meanwhile, going on
        // at its own), the device's next underrun grows it however soon it comes.
        QTRY_VERIFY_WITH_TIMEOUT(c.out->state() == QAudio::ActiveState, 5000);
        const int underruns = c.underruns, outBytes = c.outBytes;
        emit c.out->stateChanged(QAudio::IdleState);
        QCOMPARE(c.underruns, underruns + 1);
        QCOMPARE(c.outBytes, qMin(outBytes + 320, TThreadAud::OutMaxBytes));
    }

    // Stalls underrun the output and grow its buffer; after a calm spell
    // without an underrun it comes down a period at a time, each step a calm
    // spell after the one before, to its start size and no further. The device
    // starts again smaller only once it has played out all it was given: talk
    // spurts longer than the calm spell, played across the steps, reach the
    // output monitor every frame once and the sink back to back.
    void outputShrinks()
    {
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        aud.setOutCalm(600000); // none while it grows
        Played played;
        played.watch(fifos[TTermFifoSet::outMon(6)]);
        const TAudOutCfg cfg = outCfg(100, false); // deep enough for a spurt pushed at once
        aud.setOutCfg(6, cfg);
        aud.setOutLvl(6, 1.0);
        const TAudChan& c = aud.chan(6);
        QVERIFY(c.out);
        QTRY_VERIFY_WITH_TIMEOUT(c.rep.decoded >= 10, 5000);
        const int grown = TThreadAud::OutStartBytes + 2 * 320;
        for (int round = 0; c.outBytes < grown; ++round) {
            QVERIFY2(round < 8, "a stall did not underrun the output");
            const Signal sig = Signal::noise(10, 500 + quint32(round), 6000);
            for (int f = 0; f < sig.size(); ++f)
                c.jbuf->putFrame(sig.played[f].constData(), 160);
            QTRY_VERIFY_WITH_TIMEOUT(c.jbuf->depth() <= 8, 5000);
            const int seen = c.underruns;
            QThread::msleep(350);
            QTRY_VERIFY_WITH_TIMEOUT(c.underruns > seen, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(c.jbuf->depth() == 0, 5000);
        }
        if (c.out->bufferSize() < c.outBytes) // the device was given more before each underrun was handled
            aud.setOutCfg(6, cfg);
        QCOMPARE(c.out->bufferSize(), c.outBytes);
        QCOMPARE(c.shrinks, 0);

        const int calmMs = 400;
        aud.setOutCalm(calmMs);
        QElapsedTimer t;
        t.start();
        struct Step {
            qint64 ms;
            int size, underruns;
        };
        QVector<Step> steps{{0, c.out->bufferSize(), c.underruns}};
        // Waits for the jitter buffer to run dry and a device that plays out to
        // start again, then `ms` more: a new device's first frames never reach
        // the sink. Notes each size the device starts with.
        const auto watchSize = [&](int ms) {
            QElapsedTimer w;
            w.start();
            qint64 quietMs = -1;
            while (quietMs < 0 || w.elapsed() < quietMs + ms) {
                if (c.out->bufferSize() != steps.last().size)
                    steps << Step{t.elapsed(), c.out->bufferSize(), c.underruns};
                if (quietMs < 0 && ((c.jbuf->depth() == 0 && !c.draining) || w.elapsed() > 5000))
                    quietMs = w.elapsed();
                QTest::qWait(5);
            }
        };
        QVector<Signal> spurts;
        QVector<int> heardFrom;
        const int playedMark = played.samples.size();
        while (c.outBytes > TThreadAud::OutStartBytes || c.out->bufferSize() > TThreadAud::OutStartBytes ||
               spurts.size() < 2 || steps.last().ms + calmMs > t.elapsed()) {
            QVERIFY2(spurts.size() < 60, "the output did not come back to its start size");
            // Longer than the calm spell: a step falls due while the device plays it.
            spurts << Signal::noise(40, 700 + quint32(spurts.size()), 6000);
            heardFrom << rec.samples();
            const Signal& sig = spurts.last();
            for (int f = 0; f < sig.size(); ++f)
                c.jbuf->putFrame(sig.played[f].constData(), 160);
            watchSize(250);
        }
        QCOMPARE(c.out->bufferSize(), TThreadAud::OutStartBytes);
        QCOMPARE(c.outBytes, TThreadAud::OutStartBytes);
        QVERIFY(c.shrinks >= 2);
        for (int i = 1; i < steps.size(); ++i) {
            const Step &a = steps[i - 1], &b = steps[i];
            if (b.underruns > a.underruns)
                continue; // a stall of this loaded machine grew it again
            QCOMPARE(b.size, a.size - 320);
            QVERIFY2(b.ms - a.ms >= calmMs - 100, qPrintable(QString::number(b.ms - a.ms)));
        }
        // The monitor: every frame of every spurt once, back to back.
        for (const Signal& sig : spurts) {
            const int at = findFrame(played.samples, sig.played[0].constData(), playedMark);
            QVERIFY(at >= 0);
            QCOMPARE(contiguous(played.samples, sig, 0, at), sig.size());
            for (int f = 0; f < sig.size(); ++f)
                QCOMPARE(findFrame(played.samples, sig.played[f].constData(), at + 160 * (f + 1)), -1);
        }
        // The sink: every frame back to back, unless an underrun excuses the one after
        // it (a hold-up of the loaded machine can take the last frame of a spurt too).
        // Once the last frame of the last spurt is heard, or a while has passed, the
        // recording holds all there is to hear.
        const Signal& lastSpurt = spurts.last();
        const bool ended = QTest::qWaitFor(
            [&] { return rec.find(lastSpurt.played[lastSpurt.size() - 1].constData(), heardFrom.last()) >= 0; }, 5000);
        const int stalls = c.underruns - steps.first().underruns;
        if (stalls > 0 || !ended)
            qWarning("the output came down with %d underruns, %d shrinks; the last frame %s", stalls, c.shrinks,
                     ended ? "heard" : "not heard");
        for (int i = 0; i < spurts.size(); ++i) {
            const Signal& sig = spurts[i];
            const QVector<qint16> heard = rec.samplesVector(heardFrom[i]);
            if (stalls == 0)
                QCOMPARE(contiguous(heard, sig, 0, 0), sig.size());
            else
                QVERIFY(heardInOrder(heard, sig) >= sig.size() - stalls);
        }
    }

    // An underrun reported after the device was given more (the report came
    // late) grows the channel's buffer but leaves the running device alone:
    // nothing it holds is thrown away, every frame plays back to back.
    void lateUnderrun()
    {
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        aud.setOutCfg(5, outCfg(AudOutDefBuffer, false));
        aud.setOutLvl(5, 1.0);
        const TAudChan& c = aud.chan(5);
        QVERIFY(c.out);
        QTRY_VERIFY_WITH_TIMEOUT(c.rep.decoded >= 10, 5000);

        const int frames = 12;
        Signal sig;
        int mark = 0;
        // The report must find the device playing what it holds. A hold-up of the
        // loaded machine can have let it run dry meanwhile (its own report of that
        // is still on its way): then the case is made again with new frames.
        for (int attempt = 0;; ++attempt) {
            QVERIFY2(attempt < 5, "the device never held frames when the report came");
            sig = Signal::noise(frames, 77 + quint32(attempt), 6000);
            mark = rec.samples();
            for (int f = 0; f < frames; ++f)
                c.jbuf->putFrame(sig.played[f].constData(), 160);
            QTRY_VERIFY_WITH_TIMEOUT(c.jbuf->depth() <= frames - 3, 5000); // the device has taken frames
            if (c.out->state() == QAudio::ActiveState && c.out->bytesFree() < c.out->bufferSize())
                break;
            QTRY_VERIFY_WITH_TIMEOUT(c.jbuf->depth() == 0, 5000);
            QTest::qWait(200);
        }
        const int underruns = c.underruns, outBytes = c.outBytes, size = c.out->bufferSize(), restarts = c.restarts;
        emit c.out->stateChanged(QAudio::IdleState);
        QCOMPARE(c.underruns, underruns + 1);
        QCOMPARE(c.outBytes, qMin(outBytes + 320, TThreadAud::OutMaxBytes));
        QCOMPARE(c.out->bufferSize(), size);
        QCOMPARE(c.restarts, restarts);
        const bool backToBack = QTest::qWaitFor(
            [&] { return contiguous(rec.samplesVector(mark), sig, 0, 0) == frames; }, 5000);
        // Only an underrun the device really had excuses a missing frame.
        QVERIFY2(backToBack || c.underruns > underruns + 1, "the running device lost frames");
    }

    void continuous_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("idle machine") << false;
        QTest::newRow("every core busy") << true;
    }

    // Six seconds of audio at the pace of the sound card into a jitter buffer of
    // the usual depth (240 ms), the first frames at once as a network that held
    // them up delivers them. What the channel plays, as its output monitor sees
    // it, is every frame right after the one before it: no gap, no repeated
    // frame (unless this thread was held up for longer than the buffer's fill).
    // What leaves the sink is every frame back to back, unless the device
    // reported an underrun: then its buffer has grown, and only the frame after
    // each underrun may be missing.
    void continuous()
    {
        QFETCH(bool, busy);
        CpuLoad load;
        if (busy)
            load.start();
        Rx rx;
        NET_TRY(rx.open(4, rx.sim.openUdp()));
        Played played;
        played.watch(rx.rig.fifos[TTermFifoSet::outMon(4)]);
        rx.play(AudOutDefBuffer, false);
        QTRY_VERIFY_WITH_TIMEOUT(rx.aud.chan(4).rep.decoded >= 10, 5000);

        const int frames = 300, settle = 25;
        const Signal sig = Signal::noise(frames, busy ? 271 : 272, 6000);
        PacedSender s;
        rx.sender(s, sig);
        s.lead = 5;
        const int mark = rec.samples();
        const int playedMark = played.samples.size();
        s.start(&clock);
        QTRY_VERIFY_WITH_TIMEOUT(s.finished(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rx.rxPkts(), quint32(frames), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rec.find(sig.played[frames - 1].constData(), mark) >= 0, 8000);
        const TAudChan& c = rx.aud.chan(4);
        // The jitter buffer holds about `lead` frames beyond the device: a
        // hold-up of this thread shorter than that never lets it run dry.
        const qint64 stallMs = s.maxStallNs / 1000000;
        const bool steady = stallMs < (s.lead - 2) * 20;
        const int playedOn = contiguous(played.samples, sig, 0, playedMark);
        const QVector<qint16> heard = rec.samplesVector(mark);
        if (playedOn != frames)
            qWarning("played back to back: %d frames; held up %d ms; %d underruns, %d restarts, %u lost", playedOn,
                     int(stallMs), c.underruns, c.restarts, c.rep.lost);
        if (steady) {
            QCOMPARE(playedOn, frames);
        } else {
            qWarning("the process was held up for %d ms: %d frames played back to back", int(stallMs), playedOn);
            QVERIFY(heardInOrder(played.samples.mid(playedMark), sig) >= frames * 9 / 10);
        }
        if (c.underruns == 0 && playedOn == frames) {
            QCOMPARE(contiguous(heard, sig, settle, 0), frames - settle);
            QCOMPARE(c.out->bufferSize(), TThreadAud::OutStartBytes);
        } else {
            // The sound server skips the start of what follows each underrun.
            const qint64 heldUp = qMax(s.maxStallNs, rec.maxGapNs(s.startNs)) / 1000000;
            qWarning("%d underruns of the output (buffer now %d bytes); the process or the sound server was held "
                     "up for up to %d ms", c.underruns, c.out->bufferSize(), int(heldUp));
            if (steady)
                QVERIFY(heardInOrder(heard, sig) >= frames - 2 * c.underruns);
        }
        QCOMPARE(c.outBytes, qMin(TThreadAud::OutStartBytes + 320 * c.underruns, TThreadAud::OutMaxBytes));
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
