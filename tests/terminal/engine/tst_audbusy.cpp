// The GUI thread held up does not reach the sound devices. Eight outputs on the server's
// sink play a steady feed and the microphone records the sink's monitor, all on the sound
// layer's own loop; the test's own thread, the GUI thread, blocks for 150 ms, a few times.
// No device runs dry (no underrun counted), none grows (the channels' sizes stay), none is
// made again or smaller, and the log says nothing of a device that falls behind: the
// received audio waits in the rings meanwhile and the jitter buffers cover the gap.
//
// A device fed from the GUI thread fails this at the first block: an output holds 60 ms
// (its start size of three periods), and a block of 150 ms runs every one dry; long past
// the start-up's 150 ms, that underrun is counted, grows the channel's buffer by a period
// and logs «не успевает». The last step shows that the same 150 ms taken from the loop
// that feeds the devices is seen by this test's eyes: every output underruns, grows, and
// is never made again.
//
// On a loaded machine the loop itself may not be scheduled in time, and the devices then
// run dry by the machine: a thread of the test's own measures how late a thread of this
// process is woken, and a round in which it was late by more than a device can bridge is
// made again instead.
#include "AudFeed.h"
#include "app/QuickExit.h"
#include "terminal/engine/sound/TSndServer.h"
#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

const QString SinkName = QStringLiteral("vsink");
const QString MonitorName = QStringLiteral("vsink.monitor");

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How late a thread of this process was woken since the last reset: the longest time
// between two wakings of a thread that sleeps 5 ms at a time (and since its last one).
class SoundLateness
{
public:
    SoundLateness()
    {
        last = nowNs();
        th = std::thread([this] {
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const qint64 now = nowNs();
                worst = qMax(worst.load(), now - last);
                last = now;
            }
        });
    }
    ~SoundLateness()
    {
        stop = true;
        th.join();
    }
    void reset()
    {
        last = nowNs();
        worst = 0;
    }
    int worstMs() const { return int(qMax(worst.load(), nowNs() - last) / 1000000); }

private:
    std::atomic<bool> stop{false};
    std::atomic<qint64> last{0}, worst{0};
    std::thread th;
};

struct Snap {
    std::array<TAudOutInfo, TThreadAud::Channels> outs;
    static Snap of(const TThreadAud& aud)
    {
        Snap s;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            s.outs[size_t(ch)] = aud.out(ch);
        return s;
    }
    // What changed from `before`, one line per channel; empty: nothing.
    QStringList changes(const Snap& before) const
    {
        QStringList out;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            const TAudOutInfo &a = before.outs[size_t(ch)], &b = outs[size_t(ch)];
            if (a.underruns != b.underruns || a.outBytes != b.outBytes || a.restarts != b.restarts ||
                a.shrinks != b.shrinks || a.bufferSize != b.bufferSize || !b.open)
                out << QStringLiteral("channel %1: underruns %2->%3, outBytes %4->%5, restarts %6->%7, shrinks "
                                      "%8->%9, device %10->%11 bytes, open %12")
                           .arg(ch + 1)
                           .arg(a.underruns)
                           .arg(b.underruns)
                           .arg(a.outBytes)
                           .arg(b.outBytes)
                           .arg(a.restarts)
                           .arg(b.restarts)
                           .arg(a.shrinks)
                           .arg(b.shrinks)
                           .arg(a.bufferSize)
                           .arg(b.bufferSize)
                           .arg(b.open);
        }
        return out;
    }
};

int lines(const QStringList& log, const QString& part, int from = 0)
{
    int n = 0;
    for (int i = from; i < log.size(); ++i)
        n += log[i].contains(part);
    return n;
}

} // namespace

class TstAudBusy : public QObject
{
    Q_OBJECT

private slots:
    void guiHeldUp()
    {
        const QString behind = QStringLiteral("не успевает");
        QStringList log;
        TTermFifoSet fifos;
        TThreadAud aud(nullptr, &fifos);
        connect(&aud, &TThreadAud::mes, this, [&](const QString& m) { log << m; });
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            TAudOutCfg c{};
            c.setDeviceName(SinkName);
            c.buffer = AudOutDefBuffer;
            aud.setOutCfg(quint8(ch), c);
            aud.setOutLvl(quint8(ch), 0.5);
            aud.setRun(quint8(ch), true);
        }
        TAudInpCfg mic{};
        mic.setDeviceName(MonitorName);
        mic.coding = 11;
        mic.packet = 1;
        aud.setInpCfg(mic);
        Feeder feed(&fifos);
        feed.start();
        QVERIFY(aud.sync());
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            QVERIFY2(aud.out(ch).open && aud.out(ch).onServer, qPrintable(log.join('\n')));
        QVERIFY2(aud.inp().open, qPrintable(log.join('\n')));
        // Steady playing: a fresh sink takes little for over a second at first.
        QTRY_VERIFY_WITH_TIMEOUT(aud.inp().streaming, 10000);
        const auto playedAll = [&](quint32 frames) {
            for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                if (aud.report(ch).decoded < frames)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(playedAll(75), 15000);
        QTest::qWait(300);

        SoundLateness late;
        // A device holds 60 ms, fed a period at a time: the loop late by more than what it
        // holds beyond a period may run it dry.
        const int bridgedMs = 3 * 20 - 20;
        int clean = 0, excused = 0;
        for (int round = 0; clean < 4; ++round) {
            QVERIFY2(excused <= 6, "the sound thread was too late too often to tell");
            QVERIFY(aud.sync());
            const Snap before = Snap::of(aud);
            const int logFrom = log.size();
            late.reset();
            QThread::msleep(150); // the GUI thread held up, as a window's long work holds it
            // The devices' reports and the log lines of what the block did reach this thread.
            QTest::qWait(400);
            QVERIFY(aud.sync());
            const QStringList changed = Snap::of(aud).changes(before);
            const int behindLines = lines(log, behind, logFrom);
            const int lateMs = late.worstMs();
            if ((!changed.isEmpty() || behindLines) && lateMs > bridgedMs) {
                qWarning("round %d: the sound thread was %d ms late: %s", round, lateMs,
                         qPrintable(changed.join("; ")));
                ++excused;
                continue;
            }
            QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("round %1 (sound thread %2 ms late): %3")
                                                       .arg(round)
                                                       .arg(lateMs)
                                                       .arg(changed.join("; "))));
            QVERIFY2(behindLines == 0, qPrintable(log.mid(logFrom).join('\n')));
            QVERIFY(aud.inp().streaming);
            ++clean;
        }

        // The same 150 ms taken from the loop that feeds the devices, between its calls and
        // inside its write to a device: each of them runs dry, counted as ours (not the
        // server's), and this test sees it (unless the server held its streams up meanwhile).
        for (const bool inWrite : {true, false}) {
            bool seen = false;
            Snap before;
            for (int attempt = 0; !seen && attempt < 3; ++attempt) {
                QVERIFY(aud.sync());
                before = Snap::of(aud);
                if (inWrite)
                    TSndServer::instance()->holdWrite(150);
                else
                    TSndServer::instance()->holdLoop(150);
                seen = QTest::qWaitFor(
                    [&] {
                        const Snap now = Snap::of(aud);
                        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                            if (now.outs[size_t(ch)].underruns == before.outs[size_t(ch)].underruns)
                                return false;
                        return true;
                    },
                    3000);
            }
            QVERIFY2(seen, inWrite ? "a hold-up inside a write did not underrun every output as ours"
                                   : "a hold-up of the sound loop did not underrun every output");
            const Snap after = Snap::of(aud);
            for (int ch = 0; ch < TThreadAud::Channels; ++ch)
                QVERIFY2(after.outs[size_t(ch)].serverDry == before.outs[size_t(ch)].serverDry,
                         qPrintable(after.changes(before).join('\n')));
        }
        QTRY_VERIFY_WITH_TIMEOUT(lines(log, behind) == TThreadAud::Channels, 5000);
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            const TAudOutInfo o = aud.out(ch);
            QVERIFY(o.open);
            QCOMPARE(o.restarts, 0);
            QCOMPARE(o.outBytes, qMin(TThreadAud::OutStartBytes + 320 * o.underruns, TThreadAud::OutMaxBytes));
        }
        feed.stop();
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TstAudBusy tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audbusy.moc"
