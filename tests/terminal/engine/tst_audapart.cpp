// No device waits on another's work. Eight outputs and the microphone play on a server of
// the test's own, each device in its own thread; meanwhile the device lists are asked for
// (as each audio settings window does), one channel's settings are handed over again (a
// window saved), a whole record is loaded, a device's thread is held in a call that does
// not return, and settings pile up for a held device. The other devices play on: none
// counts an underrun, grows, is started again or is told to be late; the held one alone
// is held, said once, and opens anew on a fresh object when the server answers.
#include "AudFeed.h"
#include "PulseRig.h"
#include "app/TConsoleQuiet.h"
#include "app/QuickExit.h"
#include "common/Watchdog.h"
#include "terminal/engine/TAudDevices.h"
#include <QSemaphore>
#include <QtTest>
#include <memory>

using namespace pulserig;

namespace {
const QString Sink = QStringLiteral("vsink");
const QString Sink2 = QStringLiteral("vsink2");
const QString Monitor = QStringLiteral("vsink.monitor");
const QString Default = QStringLiteral("default");
const QString Behind = QStringLiteral("не успевает");

// What every output counted so far.
struct Counts {
    std::array<TAudOutInfo, TThreadAud::Channels> outs;
    static Counts of(const TThreadAud& aud)
    {
        Counts c;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            c.outs[size_t(ch)] = aud.out(ch);
        return c;
    }
    // The channels (but those skipped) that underran, grew, were started again or closed since `before`.
    QStringList harmed(const Counts& before, int skip = -1, int skip2 = -1) const
    {
        QStringList h;
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            if (ch == skip || ch == skip2)
                continue;
            const TAudOutInfo &a = before.outs[size_t(ch)], &b = outs[size_t(ch)];
            if (a.underruns != b.underruns || a.outBytes != b.outBytes || a.restarts != b.restarts || !b.open)
                h << QStringLiteral("channel %1: underruns %2->%3, %4->%5 bytes, restarts %6->%7, open %8")
                         .arg(ch + 1)
                         .arg(a.underruns)
                         .arg(b.underruns)
                         .arg(a.outBytes)
                         .arg(b.outBytes)
                         .arg(a.restarts)
                         .arg(b.restarts)
                         .arg(b.open);
        }
        return h;
    }
};

// A call in a device's thread that does not return until released (at the latest when
// the hold goes).
class ThreadHold
{
public:
    ThreadHold(TThreadAud* aud, int slot)
    {
        const auto g = go;
        const auto in = entered;
        aud->toDevice(slot, [g, in] {
            in->release();
            g->tryAcquire(1, 60000);
        });
        ok = entered->tryAcquire(1, 10000);
    }
    ~ThreadHold() { release(); }
    void release()
    {
        if (!released)
            go->release();
        released = true;
    }
    bool ok = false;

private:
    std::shared_ptr<QSemaphore> go = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> entered = std::make_shared<QSemaphore>();
    bool released = false;
};

// Eight outputs and the microphone on one device name, fed and playing steadily.
bool startPlaying(Rig& r, Feeder& feed, const QString& out, const QString& inp)
{
    if (!r.load(out, inp) || r.outputsOpen() != TThreadAud::Channels || !r.micOpen())
        return false;
    r.play();
    feed.start();
    if (!QTest::qWaitFor([&] { return r.playing(); }, 15000))
        return false;
    // A fresh sink takes little for over a second at first; then steady.
    QTest::qWait(2000);
    return true;
}
} // namespace

class TstAudApart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(script("pa-start.sh"), "no PulseAudio server for the test"); }
    void cleanupTestCase() { script("pa-stop.sh"); }
    void init() { QVERIFY(serverReady()); }

    // A record's openings grow nothing, on either backend. Then the lists asked for, or one
    // channel's settings handed over again (a window saved), five times each: the other
    // channels play on unharmed.
    void othersPlayOn_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("inp");
        QTest::addColumn<bool>("save"); // one channel handed over, else the lists
        for (const QString& dev : {Sink, Default}) {
            const QString inp = dev == Sink ? Monitor : Default;
            QTest::newRow(qPrintable(dev + ", the lists")) << dev << inp << false;
            QTest::newRow(qPrintable(dev + ", one channel saved")) << dev << inp << true;
        }
    }
    void othersPlayOn()
    {
        QFETCH(QString, out);
        QFETCH(QString, inp);
        QFETCH(bool, save);
        Rig r;
        Watchdog guard("devices apart", 120000);
        Feeder feed(&r.fifos);
        QVERIFY2(startPlaying(r, feed, out, inp), qPrintable(r.log() + '\n' + r.states()));
        const Counts before = Counts::of(*r.aud);
        for (int ch = 0; ch < TThreadAud::Channels; ++ch) {
            const TAudOutInfo& o = before.outs[size_t(ch)];
            QVERIFY2(o.underruns == 0 && o.restarts == 0 && o.outBytes == TThreadAud::OutStartBytes,
                     qPrintable(QStringLiteral("channel %1 after the openings: %2 underruns, %3 bytes")
                                    .arg(ch + 1)
                                    .arg(o.underruns)
                                    .arg(o.outBytes)));
        }
        QVERIFY2(r.lines(Behind) == 0, qPrintable(r.log()));
        const int logFrom = r.said.size();
        for (int i = 0; i < 5; ++i) {
            if (save)
                r.aud->setOutCfg(3, outOn(i % 2 ? out : Sink2));
            else
                TAudDevices::request();
            QVERIFY(r.aud->sync(20000));
            QTest::qWait(600);
        }
        QTest::qWait(1000);
        QVERIFY(r.aud->sync());
        const QStringList harmed = Counts::of(*r.aud).harmed(before, save ? 3 : -1);
        const QStringList said = r.said.mid(logFrom);
        QVERIFY2(harmed.isEmpty(), qPrintable(harmed.join('\n')));
        QVERIFY2(said.filter(Behind).isEmpty(), qPrintable(said.join('\n')));
        QVERIFY2(r.playing(), qPrintable(r.states()));
    }

    // A device's thread held in a call that does not return: the others play on and the
    // engine still hands them their settings; the held one is published held, said once,
    // and, since the server answers, opens anew in a fresh thread (with its line) while the
    // old call still does not return. Released, the old thread ends and lets go of its device.
    void heldDeviceAlone()
    {
        Rig r;
        Watchdog guard("a held device", 120000);
        Feeder feed(&r.fifos);
        QVERIFY2(startPlaying(r, feed, Sink, Monitor), qPrintable(r.log()));
        const Counts before = Counts::of(*r.aud);
        const quint32 decoded = r.aud->report(2).decoded;
        {
            ThreadHold hold(r.aud.get(), 2);
            QVERIFY(hold.ok);
            QTRY_VERIFY_WITH_TIMEOUT(r.aud->out(2).held, 5000);
            QVERIFY(!r.aud->out(1).held && !r.aud->inp().held);
            QTRY_COMPARE_WITH_TIMEOUT(r.lines(QStringLiteral("Канал 3: устройство вывода vsink не отвечает")), 1, 5000);
            // The others take settings and play on meanwhile.
            r.aud->setOutCfg(5, outOn(Sink2));
            const auto done = std::make_shared<QSemaphore>();
            r.aud->toDevice(5, [done] { done->release(); });
            QVERIFY(done->tryAcquire(1, 10000));
            QVERIFY(r.aud->out(5).open);
            QTest::qWait(300);
            const QStringList harmed = Counts::of(*r.aud).harmed(before, 2, 5);
            QVERIFY2(harmed.isEmpty(), qPrintable(harmed.join('\n')));
            // Given up once the server answers: open anew, with its line, and playing.
            QTRY_VERIFY_WITH_TIMEOUT(r.lines(QStringLiteral("Канал 3: устройство вывода vsink открыто")) == 1,
                                     TThreadAud::SwapMs + 3 * TThreadAud::WaitRetryMs + 5000);
            QVERIFY(!r.aud->out(2).held);
            QTRY_VERIFY_WITH_TIMEOUT(r.aud->out(2).open && r.aud->out(2).state == QAudio::ActiveState, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(r.aud->report(2).decoded > decoded + 25, 10000);
            QCOMPARE(r.lines(QStringLiteral("не отвечает")), 1);
        }
        // The old object's end ran when its call returned: one device per channel and the
        // microphone, no more.
        QTRY_COMPARE_WITH_TIMEOUT(TThreadAud::devicesAlive(), TThreadAud::Slots, 10000);
        QVERIFY2(r.lines(Behind) == 0, qPrintable(r.log()));
    }

    // A hundred settings handed over while the device's thread is held: one opening after
    // it returns, of the newest (none of those before is tried: each would say its device
    // is absent). The published state tells the held device from a playing one.
    void settingsWhileHeld()
    {
        Rig r;
        Watchdog guard("settings while held", 60000);
        QVERIFY(r.load(Sink, Monitor, 1));
        QVERIFY(r.aud->out(0).open);
        {
            ThreadHold hold(r.aud.get(), 0);
            QVERIFY(hold.ok);
            for (int i = 0; i < 99; ++i)
                r.aud->setOutCfg(0, outOn(QStringLiteral("no such device %1").arg(i)));
            r.aud->setOutCfg(0, outOn(Sink2));
            QTRY_VERIFY_WITH_TIMEOUT(r.aud->out(0).held, 5000);
            QVERIFY(!r.aud->out(1).held);
            QTRY_COMPARE_WITH_TIMEOUT(r.lines(QStringLiteral("Канал 1: устройство вывода")), 1, 5000);
        }
        QVERIFY(r.aud->sync());
        QVERIFY2(r.lines(QStringLiteral("отсутствует")) == 0, qPrintable(r.log()));
        QVERIFY(r.aud->out(0).open && !r.aud->out(0).held);
        QCOMPARE(r.aud->chan(0).cfg.deviceName(), Sink2);
        QCOMPARE(r.lines(QStringLiteral("не отвечает")), 1);
        QCOMPARE(r.said.size(), 1);
    }
};

// The sound plugin's own teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TConsoleQuiet::install(&app); // the sound libraries' floods summed up, as the program does
        TstAudApart tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}

#include "tst_audapart.moc"
