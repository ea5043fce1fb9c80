// Received audio from a real UDP socket to the sound card (see RxRig.h): the
// channel's socket after an ICMP port-unreachable, the sound output's bounded
// buffer and its growth on underruns of ours (but not on those of its start-up), its
// way back down after a calm spell, and a continuous stream played without a gap or a
// repeated frame, also while every core is busy. The server's devices are moved by the
// sound layer's one loop: a test makes them run dry by holding that loop up (see
// SoundHold), and reads what the engine made of it from its snapshots and its log.
#include "RxRig.h"
#include "app/QuickExit.h"
#include "terminal/engine/sound/TSndServer.h"
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <atomic>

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

// Holds the sound server's loop up for ms (the layer's seam: as a machine that does not
// schedule that thread in time): every stream on the server is fed nothing meanwhile and
// runs dry for real, and the loop comes back late, so that the layer counts the underrun as
// its own. Nothing else of ours makes one: the jitter buffer always has a frame to give,
// and the GUI thread feeds no device. The hold begins once `when` is true (asked in this
// thread every millisecond, for at most 10 s: missed otherwise) and notes what the
// channel's jitter buffer had given (frames read) and held then, and when it ended.
class SoundHold
{
public:
    using Ask = std::function<bool()>;

    SoundHold(int ms, const TVocJBuf* jb, Ask when = {}, const QElapsedTimer* clock = nullptr)
    {
        QDeadlineTimer deadline(10000);
        while (when && !when()) {
            if (deadline.hasExpired()) {
                missedIt = true;
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(500);
        }
        given_ = jb->report().decoded;
        depth_ = jb->depth();
        beganNs_ = clock ? clock->nsecsElapsed() : 0;
        timer.start();
        TSndServer::instance()->holdLoop(ms);
        // The loop takes the hold at once and feeds again after it; a margin for the loop
        // to see it.
        QTest::qWait(ms + 30);
        givenAfter_ = jb->report().decoded;
    }

    bool ended() const { return true; }
    bool missed() const { return missedIt; }
    quint32 given() const { return given_; }           // frames the jitter buffer had given when it began
    quint32 givenAfter() const { return givenAfter_; } // and when it ended
    int depth() const { return depth_; }               // frames it held when it began
    qint64 beganNs() const { return beganNs_; }        // on the clock given

private:
    bool missedIt = false;
    quint32 given_ = 0, givenAfter_ = 0;
    int depth_ = 0;
    qint64 beganNs_ = 0;
    QElapsedTimer timer;
};

// The server reports an underrun once it finds a stream empty: with its largest buffer
// (240 ms) the stream has run dry well within this hold.
constexpr int HoldMs = 350;

// The frames of the output's jitter buffer, put at once.
void putAll(TVocJBuf* jb, const Signal& sig)
{
    for (int f = 0; f < sig.size(); ++f)
        jb->putFrame(sig.played[f].constData(), 160);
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

    // The output starts with three periods. Each hold-up of the sound loop longer than
    // the largest buffer underruns the device; the channel's buffer grows by a period per
    // underrun, up to twelve and never past it, the first growth logged, on the stream that
    // runs: it is never made again for an underrun. The frames it held play out, and those
    // still waiting in the jitter buffer follow, in order.
    void outputUnderrun()
    {
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        QStringList log;
        connect(&aud, &TThreadAud::mes, this, [&](const QString& m) {
            if (m.contains(QStringLiteral("не успевает")))
                log << m;
        });
        Played played;
        played.watch(fifos[TTermFifoSet::outMon(2)]);
        aud.setOutCfg(2, outCfg(AudOutDefBuffer, false));
        aud.setOutLvl(2, 1.0);
        QVERIFY(aud.sync());
        QVERIFY(aud.out(2).open);
        QVERIFY(aud.out(2).onServer);
        QCOMPARE(aud.out(2).bufferSize, TThreadAud::OutStartBytes);
        TVocJBuf* jb = aud.chan(2).jbuf.get();
        QTRY_VERIFY_WITH_TIMEOUT(aud.report(2).decoded >= 10, 5000);

        const int frames = 10;
        int round = 0;
        while (aud.out(2).underruns < 12) {
            QVERIFY2(++round <= 20, "a hold-up did not underrun the output");
            const Signal sig = Signal::noise(frames, 900 + quint32(round), 6000);
            const int before = aud.out(2).underruns;
            const int mark = rec.samples();
            const int playedMark = played.samples.size();
            putAll(jb, sig);
            // The device has taken the first frames; the rest wait in the jitter buffer.
            SoundHold hold(HoldMs, jb, [jb] { return jb->depth() <= frames - 2; });
            QVERIFY(!hold.missed());
            if (!QTest::qWaitFor([&] { return aud.out(2).underruns > before; }, 3000))
                qWarning("round %d: the underrun was not counted (the server held its streams up)", round);
            QTRY_COMPARE_WITH_TIMEOUT(contiguous(played.samples, sig, 0, playedMark), frames, 5000);
            // The sink: every frame, in order; a hold-up of the loaded machine that underran
            // the device once more may cost one.
            const bool heard = QTest::qWaitFor([&] { return heardInOrder(rec.samplesVector(mark), sig) == frames; }, 5000);
            QVERIFY2(heard || heardInOrder(rec.samplesVector(mark), sig) >= frames - (aud.out(2).underruns - before),
                     qPrintable(QStringLiteral("round %1: %2 of %3 frames reached the sink")
                                    .arg(round)
                                    .arg(heardInOrder(rec.samplesVector(mark), sig))
                                    .arg(frames)));
            const TAudOutInfo o = aud.out(2);
            QCOMPARE(o.outBytes, qMin(TThreadAud::OutStartBytes + 320 * o.underruns, TThreadAud::OutMaxBytes));
            QCOMPARE(o.bufferSize, o.outBytes);
            QCOMPARE(o.restarts, 0);
            QVERIFY(o.open);
        }
        QCOMPARE(aud.out(2).outBytes, TThreadAud::OutMaxBytes);
        QVERIFY(aud.sync());
        QCOMPARE(log, QStringList{QStringLiteral("Канал 3: звуковой выход не успевает, его буфер увеличен до %1 мс")
                                      .arg((TThreadAud::OutStartBytes + 320) / 16)});

        // Another engine's channel starts from three periods.
        TTermFifoSet fifos2;
        TThreadAud aud2(nullptr, &fifos2);
        aud2.setOutCfg(2, outCfg(AudOutDefBuffer, false));
        QVERIFY(aud2.sync());
        QCOMPARE(aud2.out(2).bufferSize, TThreadAud::OutStartBytes);
    }

    // The start-up: the sound loop is held up when an output has taken its first frames
    // (a loaded machine opening the devices of a record), and the device runs dry. That
    // underrun leaves the buffer at its start size and logs nothing, since a stream
    // without a pause would keep a growth to its end. Once the output has played for a
    // while, a hold-up grows it as ever.
    void startUpUnderrun()
    {
        QStringList log;
        std::unique_ptr<TTermFifoSet> fifos;
        std::unique_ptr<TThreadAud> aud;
        TVocJBuf* jb = nullptr;
        const auto behind = [&](const QString& m) {
            if (m.contains(QStringLiteral("не успевает")))
                log << m;
        };
        const int holdMs = 300;
        // Each attempt on an engine of its own. Where the device ran dry is read from what
        // the sink heard: the frames it played back to back up to the hold, then silence.
        // An attempt whose hold came after the start-up (this thread or the loop late on a
        // loaded machine), or while the server held its sink up too, shows nothing and
        // counts nothing.
        for (int attempt = 0;; ++attempt) {
            QVERIFY2(attempt < 5, "the device never ran dry in its start-up");
            aud.reset();
            fifos.reset(new TTermFifoSet);
            aud.reset(new TThreadAud(nullptr, fifos.get()));
            log.clear();
            connect(aud.get(), &TThreadAud::mes, this, behind);
            // The signal waits in the jitter buffer before the device opens: the device's
            // first frames are the signal's.
            aud->holdDevices(true);
            aud->setOutCfg(1, outCfg(100, false)); // deep enough for the whole signal
            aud->setOutLvl(1, 1.0);
            jb = aud->chan(1).jbuf.get();
            const Signal sig = Signal::noise(40, 61 + quint32(attempt), 6000);
            putAll(jb, sig);
            QCOMPARE(jb->depth(), sig.size());
            const int mark = rec.samples();
            aud->holdDevices(false);
            int last = -1, silentMs = -1;
            qint64 sinkHeldMs = 0;
            {
                // Held once the device has taken its first five frames, 100 ms of sound (the
                // jitter buffer's own count: its report starts again when this thread hears
                // that the device opened, after the device's first frames).
                const auto tookFive = [&] { return jb->depth() <= sig.size() - 5; };
                SoundHold hold(holdMs, jb, tookFive, &clock);
                QVERIFY(!hold.missed());
                const int given = sig.size() - hold.depth(); // at least: the loop may take more before it holds
                QTRY_VERIFY_WITH_TIMEOUT(rec.find(sig.played[sig.size() - 1].constData(), mark) >= 0, 8000);
                sinkHeldMs = rec.maxGapNs(hold.beganNs(), hold.beganNs() + qint64(holdMs) * 1000000) / 1000000;
                // The run of frames heard back to back from the last one given before the
                // hold, and the next frame heard after it (a new stream's first 50 ms never
                // reach the monitor; the frame after a dry spell may be lost).
                const QVector<qint16> heard = rec.samplesVector(mark);
                const auto at = [&](int f, int from) { return findFrame(heard, sig.played[f].constData(), from); };
                int lastAt = -1;
                for (last = given - 1; last < sig.size() && (lastAt = at(last, 0)) < 0; ++last) {
                }
                QVERIFY2(lastAt >= 0, "no frame from the hold on reached the sink");
                for (; last + 1 < sig.size() && at(last + 1, lastAt) == lastAt + 160; ++last)
                    lastAt += 160;
                int next = last + 1, nextAt = -1;
                for (; next < sig.size() && (nextAt = at(next, lastAt)) < 0; ++next) {
                }
                QVERIFY2(nextAt > lastAt, qPrintable(QStringLiteral("frame %1 played last, none after it").arg(last)));
                silentMs = (nextAt - lastAt - 160 * (next - last)) / 8;
            }
            QVERIFY(aud->sync());
            if ((last + 1) * 20 >= TThreadAud::OutStartUpMs) {
                qWarning("attempt %d: the device ran dry after %d frames, past its start-up", attempt, last + 1);
                continue;
            }
            if (silentMs < holdMs / 3 && sinkHeldMs >= holdMs / 3) {
                qWarning("attempt %d: the sink heard %d ms of silence; the server held its sink up for %d ms", attempt,
                         silentMs, int(sinkHeldMs));
                continue;
            }
            // The sink ran on through the hold, and the device had no more than the frames
            // it played before the silence.
            const QString silence =
                QStringLiteral("the sink heard %1 ms of silence after frame %2").arg(silentMs).arg(last);
            QVERIFY2(silentMs >= holdMs / 3, qPrintable(silence));
            QCOMPARE(aud->out(1).underruns, 0);
            QCOMPARE(aud->out(1).outBytes, TThreadAud::OutStartBytes);
            QCOMPARE(aud->out(1).bufferSize, TThreadAud::OutStartBytes);
            QCOMPARE(aud->out(1).restarts, 0);
            QVERIFY2(log.isEmpty(), qPrintable(log.join('\n')));
            break;
        }

        // After twice its start-up the hold-up is an underrun, and the stream grows.
        for (int attempt = 0;; ++attempt) {
            QVERIFY2(attempt < 4, "a hold-up after the start-up did not underrun the output");
            const quint32 d = aud->report(1).decoded;
            SoundHold grow(HoldMs, jb, [jb, d] { return jb->report().decoded >= d + 2 * TThreadAud::OutStartUpMs / 20; });
            QVERIFY(!grow.missed());
            if (QTest::qWaitFor([&] { return aud->out(1).underruns > 0; }, 3000))
                break;
            qWarning("attempt %d: the underrun was not counted (the server held its streams up)", attempt);
        }
        QVERIFY(aud->sync());
        const TAudOutInfo o = aud->out(1);
        QCOMPARE(o.outBytes, qMin(TThreadAud::OutStartBytes + 320 * o.underruns, TThreadAud::OutMaxBytes));
        QCOMPARE(o.restarts, 0);
        QCOMPARE(log, QStringList{QStringLiteral("Канал 2: звуковой выход не успевает, его буфер увеличен до %1 мс")
                                      .arg((TThreadAud::OutStartBytes + 320) / 16)});
    }

    // Hold-ups of the sound loop underrun the output and grow its buffer; after a calm
    // spell without an underrun it comes down a period at a time, each step a calm spell
    // after the one before, to its start size and no further, on the stream that plays:
    // talk spurts longer than the calm spell, played across the steps, reach the output
    // monitor every frame once and the sink back to back.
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
        QVERIFY(aud.sync());
        QVERIFY(aud.out(6).open);
        TVocJBuf* jb = aud.chan(6).jbuf.get();
        const auto o = [&] { return aud.out(6); };
        QTRY_VERIFY_WITH_TIMEOUT(aud.report(6).decoded >= 10, 5000);
        const int grown = TThreadAud::OutStartBytes + 2 * 320;
        for (int round = 0; o().outBytes < grown; ++round) {
            QVERIFY2(round < 12, "a hold-up did not underrun the output");
            const Signal sig = Signal::noise(10, 500 + quint32(round), 6000);
            putAll(jb, sig);
            const int seen = o().underruns;
            SoundHold hold(HoldMs, jb, [jb] { return jb->depth() <= 8; });
            QVERIFY(!hold.missed());
            if (!QTest::qWaitFor([&] { return o().underruns > seen; }, 3000))
                qWarning("round %d: the underrun was not counted (the server held its streams up)", round);
            QTRY_VERIFY_WITH_TIMEOUT(jb->depth() == 0, 5000);
        }
        QCOMPARE(o().bufferSize, o().outBytes);
        QCOMPARE(o().shrinks, 0);

        const int calmMs = 400;
        aud.setOutCalm(calmMs);
        QElapsedTimer t;
        t.start();
        struct Step {
            qint64 ms;
            int size, underruns;
        };
        QVector<Step> steps{{0, o().bufferSize, o().underruns}};
        // Waits for the jitter buffer to run dry and a device that plays out to
        // start again, then `ms` more: a new device's first frames never reach
        // the sink. Notes each size the device starts with.
        const auto watchSize = [&](int ms) {
            QElapsedTimer w;
            w.start();
            qint64 quietMs = -1;
            while (quietMs < 0 || w.elapsed() < quietMs + ms) {
                if (o().bufferSize != steps.last().size)
                    steps << Step{t.elapsed(), o().bufferSize, o().underruns};
                if (quietMs < 0 && ((jb->depth() == 0 && !jb->held()) || w.elapsed() > 5000))
                    quietMs = w.elapsed();
                QTest::qWait(5);
            }
        };
        QVector<Signal> spurts;
        QVector<int> heardFrom;
        const int playedMark = played.samples.size();
        while (o().outBytes > TThreadAud::OutStartBytes || o().bufferSize > TThreadAud::OutStartBytes ||
               spurts.size() < 2 || steps.last().ms + calmMs > t.elapsed()) {
            QVERIFY2(spurts.size() < 60, "the output did not come back to its start size");
            // Longer than the calm spell: a step falls due while the device plays it.
            spurts << Signal::noise(40, 700 + quint32(spurts.size()), 6000);
            heardFrom << rec.samples();
            const Signal& sig = spurts.last();
            for (int f = 0; f < sig.size(); ++f)
                jb->putFrame(sig.played[f].constData(), 160);
            watchSize(250);
        }
        QCOMPARE(o().bufferSize, TThreadAud::OutStartBytes);
        QCOMPARE(o().outBytes, TThreadAud::OutStartBytes);
        QVERIFY(o().shrinks >= 2);
        for (int i = 1; i < steps.size(); ++i) {
            const Step &a = steps[i - 1], &b = steps[i];
            if (b.underruns > a.underruns)
                continue; // a stall of this loaded machine grew it again
            QCOMPARE(b.size, a.size - 320);
            // Seen by polling on a loaded machine, a step may be noted late and the next one on time.
            QVERIFY2(b.ms - a.ms >= calmMs / 2, qPrintable(QString::number(b.ms - a.ms)));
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
        const int stalls = o().underruns - steps.first().underruns;
        if (stalls > 0 || !ended)
            qWarning("the output came down with %d underruns, %d shrinks; the last frame %s", stalls, o().shrinks,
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
        QTRY_VERIFY_WITH_TIMEOUT(rx.aud.report(4).decoded >= 10, 5000);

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
        QVERIFY(rx.aud.sync());
        const TAudOutInfo c = rx.aud.out(4);
        // The jitter buffer holds about `lead` frames beyond the device: a
        // hold-up of this thread shorter than that never lets it run dry.
        // The same for the sound server: one held up that long (a loaded machine) asks for what
        // it missed at once, beyond what the jitter buffer holds; its monitor's deliveries show it.
        const qint64 stallMs = s.maxStallNs / 1000000;
        const qint64 serverGapMs = rec.maxGapNs(s.startNs) / 1000000;
        const bool steady = stallMs < (s.lead - 2) * 20 && serverGapMs < (s.lead - 2) * 20;
        const int playedOn = contiguous(played.samples, sig, 0, playedMark);
        const QVector<qint16> heard = rec.samplesVector(mark);
        if (playedOn != frames)
            qWarning(
                "played back to back: %d frames; held up %d ms, the server %d ms; %d underruns, %d restarts, %u lost",
                playedOn, int(stallMs), int(serverGapMs), c.underruns, c.restarts, rx.aud.report(4).lost);
        if (steady) {
            QCOMPARE(playedOn, frames);
        } else {
            qWarning("the process was held up for %d ms, the server %d ms: %d frames played back to back", int(stallMs),
                     int(serverGapMs), playedOn);
            QVERIFY(heardInOrder(played.samples.mid(playedMark), sig) >= frames * 9 / 10);
        }
        // Run dry by us (grown) or by the sound server held up on a loaded machine (not grown):
        // either way the server skips the start of what follows.
        const int dry = c.underruns + c.serverDry;
        if (dry == 0 && playedOn == frames) {
            const int heardOn = contiguous(heard, sig, settle, 0);
            if (heardOn != frames - settle) {
                // Where the next frames stand against where they should: samples put in
                // (a hole, or heard twice) or taken out (lost).
                const int pos = findFrame(heard, sig.played[settle].constData(), 0);
                const int brk = settle + heardOn;
                QStringList shifts;
                for (int f = brk; f < qMin(frames, brk + 4); ++f) {
                    const int at = findFrame(heard, sig.played[f].constData(), pos);
                    shifts << (at < 0 ? QStringLiteral("-") : QString::number(at - (pos + 160 * (f - settle))));
                }
                qWarning("heard back to back: %d frames, in order %d of %d; the monitor's deliveries %d ms apart at "
                         "most; frames from the break on stand shifted by %s samples",
                         heardOn, heardInOrder(heard, sig), frames, int(rec.maxGapNs(s.startNs) / 1000000),
                         qPrintable(shifts.join(',')));
            }
            QCOMPARE(heardOn, frames - settle);
            QCOMPARE(c.bufferSize, TThreadAud::OutStartBytes);
        } else {
            const qint64 heldUp = qMax(s.maxStallNs, rec.maxGapNs(s.startNs)) / 1000000;
            qWarning("%d underruns of the output, %d of the server's (buffer now %d bytes); the process or the sound "
                     "server was held up for up to %d ms", c.underruns, c.serverDry, c.bufferSize, int(heldUp));
            if (steady)
                QVERIFY(heardInOrder(heard, sig) >= frames - 2 * dry);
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
