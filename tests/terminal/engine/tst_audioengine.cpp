// The audio engine with the real sound system: a private PulseAudio whose
// 8 kHz mono null sink "vsink" plays into its monitor "vsink.monitor".
// Receive path: audio records put into ring 9+ch must come out of the monitor
// as the decoded samples. Send path: a tone played into the sink and captured
// through the engine's input must reach ring 17 as packets of the configured
// coding and size, gated by the PTT when the mode says so.
#include "terminal/engine/AudRef.h"
#include "terminal/engine/TNetClock.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/VocRate.h"
#include "app/QuickExit.h"
#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <memory>

using namespace AudRef;

namespace {
const QString SinkName = QStringLiteral("vsink");
const QString MonitorName = QStringLiteral("vsink.monitor");

QAudioDeviceInfo device(QAudio::Mode mode, const QString& name)
{
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(mode))
        if (d.deviceName() == name)
            return d;
    return QAudioDeviceInfo();
}

// A clock that stands still, so the engine's transit times follow from the stamps alone.
struct StillClock : TNetClock {
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250)); }
};

// Records everything the sink's monitor delivers, for the whole test run; an
// open recording also keeps the null sink at a low latency.
class Recorder : public QObject
{
public:
    QByteArray bytes;
    std::unique_ptr<QAudioInput> in;
    QIODevice* stream = nullptr;
    bool start()
    {
        const QAudioDeviceInfo d = device(QAudio::AudioInput, MonitorName);
        if (d.isNull())
            return false;
        in.reset(new QAudioInput(d, TThreadAud::format()));
        in->setBufferSize(320); // a short period keeps the sink rendering in short blocks
        stream = in->start();
        if (!stream)
            return false;
        connect(stream, &QIODevice::readyRead, this, [this] {
            char b[4096];
            qint64 r;
            while ((r = stream->read(b, sizeof b)) > 0)
                bytes.append(b, int(r));
        });
        return true;
    }
    int samples() const { return bytes.size() / 2; }
    qint16 at(int i) const { return qint16(quint8(bytes[2 * i]) | quint8(bytes[2 * i + 1]) << 8); }
};

// Plays a 440-Hz tone into the sink.
class Tone : public QIODevice
{
public:
    qint64 n = 0;
    Tone() { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 320; }
    qint64 readData(char* d, qint64 maxlen) override
    {
        const int k = int(qMin<qint64>(maxlen, 3200) / 2);
        for (int i = 0; i < k; ++i) {
            const qint16 s = qint16(8000 * std::sin(2 * M_PI * 440 * double(n++) / 8000));
            std::memcpy(d + 2 * i, &s, 2);
        }
        return 2 * k;
    }
    qint64 writeData(const char*, qint64) override { return 0; }
};

TAudOutCfg outCfg(const QString& name, quint16 buffer)
{
    TAudOutCfg c{};
    // Only the first nameLen characters count: what stands behind them is ignored.
    c.setDeviceName(name + QStringLiteral("-trailing"));
    c.nameLen = quint16(name.size());
    c.buffer = buffer;
    return c;
}

TAudInpCfg inpCfg(const QString& name, quint16 coding, quint16 packet, quint16 mode)
{
    TAudInpCfg c{};
    c.setDeviceName(name);
    c.coding = coding;
    c.packet = packet;
    c.mode = mode;
    c.vox = 1;
    c.voxOnLevel = AudInpDefVoxOnLevel;
    c.voxOnTime = AudInpDefVoxOnTime;
    c.voxOffLevel = AudInpDefVoxOffLevel;
    c.voxOffTime = AudInpDefVoxOffTime;
    return c;
}

// Payload of `frames` frames of samples in the coding of payload type pt.
QByteArray encodePayload(int pt, const qint16* s, int frames)
{
    QByteArray p;
    if (pt == 0 || pt == 8) {
        for (int i = 0; i < 160 * frames; ++i)
            p.append(char(pt == 8 ? alawCompress(s[i]) : ulawCompress(s[i])));
    } else {
        Bits b;
        for (int f = 0; f < frames; ++f)
            linearFrame(b, f == 0, s + 160 * f);
        p = framed(b);
    }
    return p;
}

// What a receiver plays for those samples.
QVector<qint16> decoded(int pt, const QVector<qint16>& s)
{
    QVector<qint16> v(s.size());
    for (int i = 0; i < s.size(); ++i)
        v[i] = pt == 8 ? alawExpand(alawCompress(s[i])) : pt == 0 ? ulawExpand(ulawCompress(s[i])) : s[i];
    return v;
}

bool putRecord(TFifo& f, quint16 pt, quint32 ts, const QByteArray& payload)
{
    TAudPkt pkt{};
    pkt.pt = pt;
    pkt.tsHigh = quint16(ts >> 16);
    pkt.tsLow = quint16(ts);
    std::memcpy(pkt.payload, payload.constData(), size_t(qMin(payload.size(), 512)));
    return f.Put(&pkt, quint16(TAudPktHead + payload.size()));
}

double rms(const qint16* s, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / n);
}
} // namespace

class TstAudioEngine : public QObject
{
    Q_OBJECT
    Recorder rec;
    std::unique_ptr<Tone> tone; // outlives the player that pulls from it
    std::unique_ptr<QAudioOutput> player;

    // Whether the frames of `want` were all recorded, in order, after sample `from`.
    bool heardInOrder(int from, const QVector<qint16>& want) const
    {
        int pos = from;
        for (int f = 0; f < want.size() / 160; ++f) {
            const qint16* w = want.constData() + 160 * f;
            bool found = false;
            for (; pos + 160 <= rec.samples() && !found; ++pos) {
                int i = 0;
                while (i < 160 && rec.at(pos + i) == w[i])
                    ++i;
                found = i == 160;
            }
            if (!found)
                return false;
            pos += 159;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        // CI always starts the sound server: a missing device is a failure, not a skip.
        QVERIFY2(!device(QAudio::AudioOutput, SinkName).isNull(), "no output device vsink");
        QVERIFY2(!device(QAudio::AudioInput, MonitorName).isNull(), "no input device vsink.monitor");
        QVERIFY(rec.start());
        // An idle null sink renders in long blocks: the first data may take two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(rec.samples() > 0, 10000);
    }

    void cleanupTestCase()
    {
        if (player)
            player->stop();
        if (rec.in)
            rec.in->stop();
        player.reset();
        rec.in.reset();
    }

    // What rxp makes of single records, without a sound card.
    void receiveRecords_data()
    {
        QTest::addColumn<int>("pt");
        QTest::addColumn<int>("length"); // payload bytes
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("corrupt");
        QTest::addColumn<int>("frames"); // pushed into the jitter buffer
        QTest::newRow("mu-law 80 bytes: nothing") << 0 << 80 << true << false << 0;
        QTest::newRow("mu-law 160") << 0 << 160 << true << false << 1;
        QTest::newRow("A-law 240: one frame") << 8 << 240 << true << false << 1;
        QTest::newRow("mu-law 512: three frames") << 0 << 512 << true << false << 3;
        QTest::newRow("framed 323") << 96 << 323 << true << false << 1;
        QTest::newRow("framed, flipped bit") << 96 << 323 << true << true << 0;
        QTest::newRow("other payload type: framed") << 13 << 323 << true << false << 1;
        QTest::newRow("channel not running") << 0 << 160 << false << false << 0;
    }
    void receiveRecords()
    {
        QFETCH(int, pt);
        QFETCH(int, length);
        QFETCH(bool, run);
        QFETCH(bool, corrupt);
        QFETCH(int, frames);
        TTermFifoSet fifos;
        TThreadAud eng(nullptr, &fifos);
        StillClock clock;
        eng.setClock(&clock);
        const int ch = 5;
        TFifo& rx = fifos[TTermFifoSet::audRx(ch)];
        rx.Run(true);
        eng.setRun(ch, run);
        Noise noise{quint32(length)};
        const QVector<qint16> s = noise.frames(4, 5000);
        QByteArray payload = pt == 96 || pt == 13 ? encodePayload(96, s.constData(), 1)
                                                  : encodePayload(pt, s.constData(), 4).left(length);
        if (corrupt)
            payload[100] = char(payload[100] ^ 0x10);
        QVERIFY(putRecord(rx, quint16(pt), clock.tod() - 1000, payload));
        QCOMPARE(int(eng.chan(ch).jbuf->depth()), frames);
        QCOMPARE(eng.report(ch).jitter == 0, !run);
        if (run) {
            // First record: |D| = the transit of 1000: 1000 + 1000 / 8.
            QCOMPARE(eng.report(ch).jitter, 1125u);
        }
        eng.reqRep(ch); // the report ring is off: nothing to see, nothing to break
        TFifo& rep = fifos[TTermFifoSet::audRep(ch)];
        rep.Run(true);
        eng.reqRep(ch);
        TAudRep r{};
        quint16 len = 0;
        QVERIFY(rep.Get(&r, &len, sizeof r));
        QCOMPARE(int(len), 16);
        QCOMPARE(r.bufLoad, quint32(frames * 1310.72));
    }

    // The engine measures the jitter with the clock it was given: with a clock that
    // stands still, packets stamped with its time have no transit and one a second
    // older gives exactly one second of transit difference.
    void receiveJitterOnGivenClock()
    {
        StillClock clock;
        TTermFifoSet fifos;
        TThreadAud eng(nullptr, &fifos);
        eng.setClock(&clock);
        TFifo& rx = fifos[TTermFifoSet::audRx(2)];
        rx.Run(true);
        eng.setRun(2, true);
        const quint32 now = clock.tod();
        QVERIFY(putRecord(rx, 0, now, QByteArray(160, '\x55')));
        QVERIFY(putRecord(rx, 0, now, QByteArray(160, '\x55')));
        QCOMPARE(eng.report(2).jitter, 0u);
        QVERIFY(putRecord(rx, 0, now - 65536, QByteArray(160, '\x55')));
        // transit difference 65536: mean 65536 (x8 kept), deviation 65536 (x4 kept)
        QCOMPARE(eng.report(2).jitter, 65536u + 65536u / 8u);
    }

    // Malformed records: too short for the header, or too long for a packet.
    void receiveMalformed()
    {
        TTermFifoSet fifos;
        TThreadAud eng(nullptr, &fifos);
        TFifo& rx = fifos[TTermFifoSet::audRx(0)];
        rx.Run(true);
        eng.setRun(0, true);
        const QByteArray junk(600, '\x5A');
        QVERIFY(rx.Put(junk.constData(), 4));
        QVERIFY(rx.Put(junk.constData(), 520)); // two bytes more than a packet
        QCOMPARE(int(eng.chan(0).jbuf->depth()), 0);
        QCOMPARE(rx.Dropped(), 1u);
        QVERIFY(putRecord(rx, 0, todStamp(), QByteArray(160, '\x55')));
        QCOMPARE(int(eng.chan(0).jbuf->depth()), 1);
        // Channel numbers beyond the eighth are ignored.
        eng.setOutCfg(8, outCfg(SinkName, 12));
        eng.setRun(9, true);
        eng.rstRep(200);
        eng.reqRep(8);
        QCOMPARE(eng.running(), quint16(1));
    }

    void receivePath_data()
    {
        QTest::addColumn<int>("pt");
        QTest::addColumn<int>("ch");
        QTest::addColumn<int>("framesPerPacket");
        QTest::newRow("mu-law, channel 0") << 0 << 0 << 2;
        QTest::newRow("A-law, channel 3") << 8 << 3 << 1;
        QTest::newRow("framed linear, channel 7") << 96 << 7 << 1;
    }
    void receivePath()
    {
        QFETCH(int, pt);
        QFETCH(int, ch);
        QFETCH(int, framesPerPacket);
        TTermFifoSet fifos;
        TThreadAud eng(nullptr, &fifos);
        TFifo& rx = fifos[TTermFifoSet::audRx(ch)];
        TFifo& mon = fifos[TTermFifoSet::outMon(ch)];
        rx.Run(true);
        mon.Run(true);

        // A name that matches no device leaves the channel without output.
        if (ch == 0) {
            eng.setOutCfg(quint8(ch), outCfg(QStringLiteral("no such device"), 50));
            QVERIFY(eng.sync());
            QVERIFY(!eng.out(ch).open);
            eng.setOutCfg(quint8(ch), outCfg(QString(), 50));
            QVERIFY(eng.sync());
            QVERIFY(!eng.out(ch).open);
        }

        eng.setOutCfg(quint8(ch), outCfg(SinkName, 50));
        QVERIFY(eng.sync());
        QVERIFY(eng.out(ch).open);
        eng.setOutLvl(quint8(ch), 1.0);
        eng.setRun(quint8(ch), true);
        // The output pulls (silence, counted as lost) before any audio arrives: the lead-in.
        QTRY_VERIFY_WITH_TIMEOUT(eng.report(ch).decoded >= 13, 5000);

        const int frames = 6;
        QVector<qint16> want;
        int attempts = 0;
        for (;;) {
            ++attempts;
            const int mark = rec.samples();
            const int underruns = eng.out(ch).underruns;
            mon.Clear(); // also switches it off
            mon.Run(true);
            Noise noise{quint32(1000 + ch + 16 * attempts)};
            const QVector<qint16> sent = noise.frames(frames, 8000);
            for (int f = 0; f < frames; f += framesPerPacket)
                QVERIFY(putRecord(rx, quint16(pt), todStamp(), encodePayload(pt, sent.constData() + 160 * f, framesPerPacket)));
            // The device pulls from the sound thread meanwhile: it may have taken some already.
            QVERIFY(int(eng.chan(ch).jbuf->depth()) <= frames);
            want = decoded(pt, sent);

            // Every frame played also reaches the output monitor, before the level.
            QTRY_VERIFY_WITH_TIMEOUT(eng.chan(ch).jbuf->depth() == 0, 5000);
            QVector<qint16> monitored;
            qint16 m[160];
            quint16 len = 0;
            while (mon.Get(m, &len, sizeof m))
                monitored += QVector<qint16>(m, m + 160);
            bool inMonitor = false;
            for (int k = 0; k + want.size() <= monitored.size() && !inMonitor; k += 160)
                inMonitor = std::equal(want.begin(), want.end(), monitored.begin() + k);
            QVERIFY(inMonitor);

            // The path is bit-exact, so the recording is aligned by searching for
            // each frame's samples, in order, behind the lead-in (a scheduling gap
            // may fall between frames); played out, plus the sink's buffer and the
            // monitor's latency, within a few seconds.
            if (QTest::qWaitFor([&] { return heardInOrder(mark, want); }, 8000))
                break;
            // Only an underrun of the device excuses a missing frame: the sound
            // server skips the start of what follows it. The buffer has grown since.
            QVERIFY2(eng.out(ch).underruns > underruns, "a frame did not reach the sink");
            QVERIFY2(attempts < 3, "the output underran on every attempt");
        }

        // The report: frames taken from the buffer are the decoded less the lost.
        TFifo& repRing = fifos[TTermFifoSet::audRep(ch)];
        repRing.Run(true);
        eng.reqRep(quint8(ch));
        TAudRep r{};
        quint16 len = 0;
        QVERIFY(repRing.Get(&r, &len, sizeof r));
        QCOMPARE(r.decoded - r.lost, quint32(frames * attempts));
        QCOMPARE(r.bufLoad, 0u);

        // Closing by an unknown name keeps the report; rstRep clears it.
        if (ch == 7) {
            eng.setOutCfg(quint8(ch), outCfg(QStringLiteral("gone"), 50));
            QVERIFY(eng.sync());
            QVERIFY(!eng.out(ch).open);
        }
        eng.rstRep(quint8(ch));
        QCOMPARE(eng.report(ch).decoded, 0u);
    }

    void sendPath_data()
    {
        QTest::addColumn<int>("coding");
        QTest::addColumn<int>("packet");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("run");
        QTest::addColumn<int>("pt");
        QTest::addColumn<int>("length"); // payload bytes; 0: nothing is sent
        QTest::newRow("mu-law, 20 ms") << 12 << 1 << 0 << true << 0 << 160;
        QTest::newRow("A-law, 60 ms") << 11 << 3 << 0 << true << 8 << 480;
        QTest::newRow("framed linear, 40 ms asked") << 10 << 2 << 0 << true << 96 << 323;
        QTest::newRow("PTT mode") << 11 << 1 << 1 << true << 8 << 160;
        QTest::newRow("no channel runs") << 12 << 1 << 0 << false << 0 << 0;
        QTest::newRow("packet 0") << 12 << 0 << 0 << true << 0 << 0;
    }
    void sendPath()
    {
        QFETCH(int, coding);
        QFETCH(int, packet);
        QFETCH(int, mode);
        QFETCH(bool, run);
        QFETCH(int, pt);
        QFETCH(int, length);
        if (!player) {
            tone.reset(new Tone);
            player.reset(new QAudioOutput(device(QAudio::AudioOutput, SinkName), TThreadAud::format()));
            player->start(tone.get());
        }
        TTermFifoSet fifos;
        TThreadAud eng(nullptr, &fifos);
        QSignalSpy vox(&eng, &TThreadAud::inpVox);
        TFifo& micMon = fifos[TTermFifoSet::MicMon];
        TFifo& tx = fifos[TTermFifoSet::AudTx];
        micMon.Run(true);
        QVector<QVector<qint16>> mic;
        struct Sent { QByteArray rec; int micFrames; };
        QVector<Sent> sent;
        connect(&micMon, &TFifo::Data, this, [&] {
            qint16 f[160];
            quint16 len = 0;
            while (micMon.Get(f, &len, sizeof f))
                mic << QVector<qint16>(f, f + 160);
        });
        connect(&tx, &TFifo::Data, this, [&] {
            char b[TAudPktMax];
            quint16 len = 0;
            while (tx.Get(b, &len, sizeof b))
                sent << Sent{QByteArray(b, len), mic.size()};
        });
        eng.setRun(1, run);
        eng.setInpCfg(inpCfg(MonitorName, quint16(coding), quint16(packet), quint16(mode)));
        QVERIFY(eng.sync());
        QVERIFY(eng.inp().open);

        // A fresh sink passes little of the tone to its monitor for over a second at first.
        const auto loudest = [&] {
            double l = 0;
            for (const QVector<qint16>& f : mic)
                l = qMax(l, rms(f.constData(), 160));
            return l;
        };
        QTRY_VERIFY_WITH_TIMEOUT(mic.size() >= 6 && loudest() > 4000, 8000);
        int pressedAt = 0;
        if (mode & 1) {
            QCOMPARE(sent.size(), 0); // no PTT yet
            eng.setPtt(6, true);
            pressedAt = mic.size();
        }
        const int framesPerPacket = coding == 10 ? 1 : qMin(packet, 3);
        QTRY_VERIFY_WITH_TIMEOUT(mic.size() >= pressedAt + 7, 8000);

        // The tone reached the engine's input, and the voice switch heard it.
        QVERIFY2(loudest() > 4000, qPrintable(QString::number(loudest())));
        QVERIFY(vox.size() >= 1);
        QCOMPARE(vox.first().first().toBool(), true);

        if (length == 0) {
            QCOMPARE(sent.size(), 0);
        } else {
            QVERIFY(sent.size() >= (mic.size() - pressedAt) / framesPerPacket - 2);
            const quint32 now = todStamp();
            for (int k = 0; k < sent.size(); ++k) {
                const QByteArray& r = sent[k].rec;
                QCOMPARE(r.size(), TAudPktHead + length);
                TAudPkt p;
                std::memcpy(&p, r.constData(), size_t(r.size()));
                QCOMPARE(int(p.pt), pt);
                const quint32 ts = quint32(p.tsHigh) << 16 | p.tsLow;
                QVERIFY(now - ts < 5u * 65536u);
                // The payload codes the microphone frames just read.
                QVERIFY(sent[k].micFrames >= pressedAt + framesPerPacket);
                QVector<qint16> s;
                for (int j = sent[k].micFrames - framesPerPacket; j < sent[k].micFrames; ++j)
                    s += mic[j];
                if (pt == 96) {
                    Bits b;
                    linearFrame(b, k == 0, s.constData()); // start flag on the first frame only
                    QCOMPARE(r.mid(TAudPktHead), framed(b));
                } else {
                    QCOMPARE(r.mid(TAudPktHead), encodePayload(pt, s.constData(), framesPerPacket));
                }
            }
        }

        // Closing the input by a name that matches nothing stops the capture.
        if (QTest::currentDataTag() != QLatin1String("packet 0"))
            return;
        eng.setInpCfg(inpCfg(QStringLiteral("no such input"), quint16(coding), quint16(packet), quint16(mode)));
        QVERIFY(eng.sync());
        QVERIFY(!eng.inp().open);
        QTest::qWait(60); // the frames read before the closing
        const int frozen = mic.size();
        QTest::qWait(60);
        QCOMPARE(mic.size(), frozen);
    }
};

// The test object and the application are torn down as usual; the sound plugin's own
// teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QCoreApplication app(argc, argv);
        TstAudioEngine tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audioengine.moc"
