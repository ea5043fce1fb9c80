// Jitter buffer and tone generator: depth, pull size, underrun, level, report
// counts and the monitor copy.
#include "terminal/engine/TVocGen.h"
#include "terminal/engine/TVocJBuf.h"
#include <QtTest>
#include <cmath>

namespace {
QVector<qint16> constFrame(int v) { return QVector<qint16>(160, qint16(v)); }

struct Rig {
    TAudOutCfg cfg{};
    TAudRep rep{};
    TFifo mon{16384};
    TVocJBuf jb{&cfg, &rep, &mon};
    Rig(quint16 flags, quint16 buffer)
    {
        cfg.flags = flags;
        cfg.buffer = buffer;
        mon.Run(true);
        jb.setLvl(1.0);
    }
    void push(int v) { jb.putFrame(constFrame(v).constData(), 160); }
    QByteArray pull(qint64 n)
    {
        QByteArray b(int(n), '\0');
        const qint64 got = jb.read(b.data(), n);
        b.resize(int(qMax<qint64>(got, 0)));
        return b;
    }
    // Values of the frames in a pulled block (each frame constant in these tests).
    static QVector<int> values(const QByteArray& b)
    {
        QVector<int> v;
        for (int k = 0; k + 320 <= b.size(); k += 320)
            v << int(qint16(quint8(b[k]) | quint8(b[k + 1]) << 8));
        return v;
    }
};
} // namespace

class TstVocJBuf : public QObject
{
    Q_OBJECT
private slots:
    void depth_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("buffer");
        QTest::addColumn<uint>("jitter");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<int>("depth");
        QTest::newRow("fixed 12, burst of 20") << 0 << 12 << 0u << 20 << 12;
        QTest::newRow("fixed 12 ignores the jitter") << 0 << 12 << 6554u << 20 << 12;
        QTest::newRow("fixed 0 keeps the newest only") << 0 << 0 << 0u << 5 << 1;
        QTest::newRow("fixed 200 fills the ring's 199") << 0 << 200 << 0u << 250 << 199;
        QTest::newRow("adaptive, jitter 0") << 1 << 200 << 0u << 20 << 2;
        QTest::newRow("adaptive, jitter 2621") << 1 << 200 << 2621u << 20 << 5;
        QTest::newRow("adaptive, jitter 2622") << 1 << 200 << 2622u << 20 << 6;
        QTest::newRow("adaptive, jitter 6554") << 1 << 200 << 6554u << 20 << 12;
        QTest::newRow("adaptive, limited to buffer") << 1 << 8 << 6554u << 20 << 8;
        QTest::newRow("adaptive, huge jitter stays at the limit") << 1 << 50 << 0xFFFFFFFFu << 60 << 50;
    }
    void depth()
    {
        QFETCH(int, flags);
        QFETCH(int, buffer);
        QFETCH(uint, jitter);
        QFETCH(int, pushes);
        QFETCH(int, depth);
        Rig r{quint16(flags), quint16(buffer)};
        r.rep.jitter = jitter;
        for (int k = 0; k < pushes; ++k)
            r.push(k + 1);
        QCOMPARE(int(r.jb.depth()), depth);
        QCOMPARE(r.jb.load(), quint32(depth * 1310.72));
        // The newest frames are kept, oldest first; a full ring loses the new frame instead.
        QVector<int> want;
        const int kept = qMin(depth, pushes);
        const int first = depth == 199 ? 0 : pushes - kept;
        for (int k = first; k < first + kept; ++k)
            want << k + 1;
        QVector<int> got = Rig::values(r.pull(320 * (kept + 5)));
        QCOMPARE(got, want);
        QCOMPARE(int(r.jb.depth()), 0);
        QCOMPARE(r.rep.lost, 0u);
        QCOMPARE(r.rep.decoded, quint32(kept));
    }

    void pullSize_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("maxlen");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("lost");
        QTest::newRow("less than a frame") << 2 << 319 << 0 << 0;
        QTest::newRow("nothing asked") << 2 << 0 << 0 << 0;
        // One period of the PulseAudio backend is exactly one frame.
        QTest::newRow("exactly one frame") << 2 << 320 << 320 << 0;
        QTest::newRow("321") << 2 << 321 << 320 << 0;
        QTest::newRow("640") << 2 << 640 << 320 << 0;
        QTest::newRow("641") << 3 << 641 << 640 << 0;
        QTest::newRow("3200 from 3 frames") << 3 << 3200 << 960 << 0;
        QTest::newRow("3200 from an empty buffer") << 0 << 3200 << 320 << 1;
        QTest::newRow("320 from an empty buffer") << 0 << 320 << 320 << 1;
    }
    void pullSize()
    {
        QFETCH(int, frames);
        QFETCH(int, maxlen);
        QFETCH(int, bytes);
        QFETCH(int, lost);
        Rig r(0, 100);
        for (int k = 0; k < frames; ++k)
            r.push(100 + k);
        const QByteArray b = r.pull(maxlen);
        QCOMPARE(b.size(), bytes);
        QCOMPARE(int(r.rep.lost), lost);
        QCOMPARE(int(r.rep.decoded), bytes / 320);
        QCOMPARE(int(r.jb.depth()), frames - (bytes / 320 - lost));
        // Every frame played went to the monitor.
        int mons = 0;
        quint16 len = 0;
        qint16 f[160];
        while (r.mon.Get(f, &len, sizeof f))
            ++mons;
        QCOMPARE(mons, bytes / 320);
    }

    void underrunHalves()
    {
        for (int v : {1000, -1000}) {
            Rig r(0, 12);
            r.push(v);
            QVector<int> played = Rig::values(r.pull(320));
            for (int k = 0; k < 10; ++k)
                played += Rig::values(r.pull(320));
            if (v > 0)
                QCOMPARE(played, (QVector<int>{1000, 500, 250, 125, 62, 31, 15, 7, 3, 1, 0}));
            else // the arithmetic shift fades a negative frame to -1
                QCOMPARE(played, (QVector<int>{-1000, -500, -250, -125, -63, -32, -16, -8, -4, -2, -1}));
            QCOMPARE(r.rep.lost, 10u);
            QCOMPARE(r.rep.decoded, 11u);
        }
    }

    // Held, the buffer gives what it holds, covers a late frame with a repeat
    // as usual, and after a pause of HeldDryFrames repeats gives nothing: no
    // repeat, no count, no monitor copy, so the output plays out and falls
    // idle. Released, a dry buffer plays silence, not the last frame again.
    void holdGivesNothingAfterAPause()
    {
        Rig r(0, 12);
        r.jb.setHold(true);
        r.push(1000);
        QCOMPARE(Rig::values(r.pull(3200)), QVector<int>{1000});
        QCOMPARE(Rig::values(r.pull(640)), QVector<int>{500}); // a late frame
        r.push(2000);
        QCOMPARE(Rig::values(r.pull(3200)), QVector<int>{2000});
        QVector<int> pause;
        for (int k = 0; k < TVocJBuf::HeldDryFrames; ++k)
            pause += Rig::values(r.pull(640));
        QCOMPARE(pause, (QVector<int>{1000, 500, 250, 125, 62}));
        QCOMPARE(r.pull(3200).size(), 0);
        QCOMPARE(r.pull(640).size(), 0);
        QCOMPARE(r.rep.decoded, 8u);
        QCOMPARE(r.rep.lost, 6u);
        int mons = 0;
        qint16 f[160];
        quint16 len = 0;
        while (r.mon.Get(f, &len, sizeof f))
            ++mons;
        QCOMPARE(mons, 8);
        r.push(3000); // a frame that comes while held is played
        QCOMPARE(Rig::values(r.pull(3200)), QVector<int>{3000});
        QCOMPARE(Rig::values(r.pull(640)), QVector<int>{1500});
        r.jb.setHold(false);
        for (int k = 0; k < 2 * TVocJBuf::HeldDryFrames; ++k)
            r.pull(640);
        r.jb.setHold(true);
        QCOMPARE(r.pull(640).size(), 0);
        r.jb.setHold(false);
        QCOMPARE(Rig::values(r.pull(640)), QVector<int>{0}); // silence after the pause
    }

    // Silence put ahead of the buffered frames (an output device's cushion):
    // outside the depth rule and the report, copied to the monitor, given as far
    // as a read has room and the rest at the next one.
    void padGoesFirst()
    {
        Rig r(0, 2);
        r.push(1000);
        r.push(2000);
        r.push(3000); // the depth keeps the newest two
        r.jb.pad(3);
        QCOMPARE(r.jb.padding(), 3);
        QCOMPARE(Rig::values(r.pull(3200)), (QVector<int>{0, 0, 0, 2000, 3000}));
        QCOMPARE(r.jb.padding(), 0);
        QCOMPARE(r.rep.decoded, 2u);
        QCOMPARE(r.rep.lost, 0u);
        int mons = 0;
        qint16 f[160];
        quint16 len = 0;
        while (r.mon.Get(f, &len, sizeof f))
            ++mons;
        QCOMPARE(mons, 5);
        r.jb.pad(2);
        QCOMPARE(Rig::values(r.pull(320)), QVector<int>{0});
        QCOMPARE(r.jb.padding(), 1);
        QCOMPARE(Rig::values(r.pull(640)), (QVector<int>{0, 1500})); // then a repeat of the dry buffer
        r.jb.pad(-1);
        QCOMPARE(r.jb.padding(), 0);
        r.jb.pad(1000);
        QCOMPARE(r.jb.padding(), TVocJBuf::MaxPadFrames);
        r.jb.pad(0);
    }

    void levelAndMonitor()
    {
        Rig r(0, 12);
        const qint16 in[4] = {1001, -1001, 32767, -32768};
        QVector<qint16> f(160, 0);
        std::copy(in, in + 4, f.begin());
        const struct { double level; qint16 out[4]; } rows[] = {
            {1.0, {1001, -1001, 32767, -32768}},
            {0.5, {500, -500, 16383, -16384}},
            {0.3, {300, -300, 9830, -9830}},   // truncated towards zero
            {0.0, {0, 0, 0, 0}},
            {2.0, {2002, -2002, 32767, -32768}}, // held to 16 bits
        };
        for (const auto& row : rows) {
            r.jb.setLvl(row.level);
            r.jb.putFrame(f.constData(), 160);
            const QByteArray b = r.pull(320);
            QCOMPARE(b.size(), 320);
            for (int i = 0; i < 4; ++i)
                QCOMPARE(qint16(quint8(b[2 * i]) | quint8(b[2 * i + 1]) << 8), row.out[i]);
            qint16 m[160];
            quint16 len = 0;
            QVERIFY(r.mon.Get(m, &len, sizeof m));
            QCOMPARE(len, quint16(320));
            QCOMPARE(QVector<qint16>(m, m + 160), f); // before the level
        }
        // The level is silent until it is set.
        TAudOutCfg cfg{};
        cfg.buffer = 12;
        TAudRep rep{};
        TFifo mon(4096);
        TVocJBuf fresh(&cfg, &rep, &mon);
        fresh.putFrame(f.constData(), 160);
        QByteArray b(320, '\x55');
        QCOMPARE(fresh.read(b.data(), 320), qint64(320));
        QCOMPARE(b, QByteArray(320, '\0'));
    }

    void reportCounts()
    {
        Rig r(0, 12);
        r.rep.decoded = 0xFFFFFFFFu;
        r.rep.lost = 5;
        r.pull(320); // decoded wraps to 0
        QCOMPARE(r.rep.decoded, 0u);
        QCOMPARE(r.rep.lost, 6u);
        r.pull(320); // the lost count restarts with it
        QCOMPARE(r.rep.decoded, 1u);
        QCOMPARE(r.rep.lost, 1u);
        QCOMPARE(r.jb.bytesAvailable(), qint64(320));
        QCOMPARE(r.jb.write("x", 1), qint64(-1)); // read-only
    }

    void toneGenerator_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("effAmplitude");
        QTest::newRow("1000 Hz, 0.5") << 1000 << 0.5 << 8192 << 0.5;
        QTest::newRow("440 Hz, 1") << 440 << 1.0 << 3604 << 1.0;
        QTest::newRow("5000 Hz runs at 4000 Hz") << 5000 << 1.0 << 32768 << 1.0;
        QTest::newRow("negative frequency") << -5 << 1.0 << 0 << 1.0;
        QTest::newRow("amplitude 2 runs at 1") << 1000 << 2.0 << 8192 << 1.0;
        QTest::newRow("negative amplitude is 0") << 1000 << -1.0 << 8192 << 0.0;
    }
    void toneGenerator()
    {
        QFETCH(int, frequency);
        QFETCH(double, amplitude);
        QFETCH(int, step);
        QFETCH(double, effAmplitude);
        TFifo mon(16384);
        mon.Run(true);
        TVocGen gen(frequency, amplitude, &mon);
        QCOMPARE(int(gen.step()), step);
        QCOMPARE(gen.amplitude(), effAmplitude);
        // Two short pulls continue the phase of one long one.
        QByteArray a(1000, '\0');
        QCOMPARE(gen.read(a.data(), 100), qint64(100));  // 50 samples
        QCOMPARE(gen.read(a.data() + 100, 1000), qint64(320)); // one frame at most
        QCOMPARE(gen.read(a.data(), 0), qint64(0));
        quint16 phase = 0;
        for (int i = 0; i < 210; ++i) {
            phase = quint16(phase + step);
            const qint16 s = qint16(std::sin(phase / 65535.0 * 2 * M_PI) * 32767.0);
            const qint16 want = qint16(s * effAmplitude);
            const int k = i < 50 ? 2 * i : 100 + 2 * (i - 50);
            QCOMPARE(qint16(quint8(a[k]) | quint8(a[k + 1]) << 8), want);
        }
        quint16 len = 0;
        qint16 m[160];
        QVERIFY(mon.Get(m, &len, sizeof m));
        QCOMPARE(len, quint16(100));
        QVERIFY(mon.Get(m, &len, sizeof m));
        QCOMPARE(len, quint16(320));
        if (step == 32768) {
            // At 4000 Hz the samples alternate between -1 and 0.
            for (int i = 0; i < 160; ++i)
                QCOMPARE(int(m[i]), i % 2 == 0 ? -1 : 0);
        }
        if (step == 8192 && effAmplitude == 0.5) // eight samples a period
            QCOMPARE(m[0], m[8]);
    }
};

QTEST_GUILESS_MAIN(TstVocJBuf)
#include "tst_vocjbuf.moc"
