#pragma once
// Received audio from a real UDP socket to the sound card: the network engine and
// the audio engine on one FIFO set, a simulated radio port on 127.0.0.1 sending
// A-law RTP on the clock, and the private PulseAudio null sink "vsink", whose
// monitor "vsink.monitor" is recorded. Shared by the tests and the latency benchmark.
#include "NetRig.h"
#include "terminal/engine/AudRef.h"
#include "terminal/engine/TThreadAud.h"
#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace RxPlay {

const QString SinkName = QStringLiteral("vsink");
const QString MonitorName = QStringLiteral("vsink.monitor");

// The device of that name on the sound server, as the toolkit's PulseAudio backend lists
// it: the rig records the sink's monitor through that backend, apart from the program's own
// connection to the server. Null when not listed. Asked before the sound layer's first list:
// the toolkit's audio plugins are loaded once, and the sound layer loads its ALSA plugin alone.
inline QAudioDeviceInfo device(QAudio::Mode mode, const QString& name)
{
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(mode))
        if (d.realm() != QLatin1String("alsa") && d.deviceName() == name)
            return d;
    return QAudioDeviceInfo();
}

// The first position at or after `from` where the 160 samples of `want` stand in s; -1: none.
// A search that skips ahead: the tests look through recordings of a minute, again and
// again while they wait, and a plain scan of that under the address checker takes long
// enough to stretch a QTRY's timeout (which counts its steps, not the time).
inline int findFrame(const QVector<qint16>& s, const qint16* want, int from)
{
    if (from < 0)
        from = 0;
    if (from + 160 > s.size())
        return -1;
    const auto end = s.constEnd();
    const auto at = std::search(s.constBegin() + from, end, std::boyer_moore_horspool_searcher(want, want + 160));
    return at == end ? -1 : int(at - s.constBegin());
}

// Records everything the sink's monitor delivers, with the clock time of each
// delivery (for the latency benchmark).
class Recorder : public QObject
{
public:
    QByteArray bytes;
    QVector<qint16> pcm; // bytes as samples
    std::unique_ptr<QAudioInput> in;
    QIODevice* stream = nullptr;
    const QElapsedTimer* clock = nullptr;
    QVector<QPair<qint64, int>> chunks; // (ns of the delivery, samples recorded after it)

    bool start(const QElapsedTimer* c = nullptr)
    {
        clock = c;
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
            const int had = pcm.size();
            pcm.resize(samples());
            qFromLittleEndian<qint16>(bytes.constData() + 2 * had, pcm.size() - had, pcm.data() + had);
            if (clock)
                chunks << qMakePair(clock->nsecsElapsed(), samples());
        });
        return true;
    }
    void stop()
    {
        if (in)
            in->stop();
        in.reset();
    }
    int samples() const { return bytes.size() / 2; }
    // The longest time between two deliveries after `fromNs` (and up to `toNs`, the span's
    // end counting as a delivery): the sound server renders the monitor every period unless
    // it is held up.
    qint64 maxGapNs(qint64 fromNs, qint64 toNs = std::numeric_limits<qint64>::max()) const
    {
        qint64 gap = 0, prev = fromNs;
        for (int i = 1; i < chunks.size() && prev < toNs; ++i) {
            if (chunks[i].first <= fromNs)
                continue;
            const qint64 at = qMin(chunks[i].first, toNs);
            gap = qMax(gap, at - qMax(chunks[i - 1].first, prev));
            prev = at;
        }
        if (prev < toNs && toNs != std::numeric_limits<qint64>::max() && clock)
            gap = qMax(gap, qMin(toNs, clock->nsecsElapsed()) - prev); // none since
        return gap;
    }
    qint16 at(int i) const { return pcm[i]; }
    // The samples recorded from sample `from` on.
    QVector<qint16> samplesVector(int from) const { return from <= 0 ? pcm : pcm.mid(from); }

    // The first position at or after `from` where the 160 samples of `want` were recorded; -1: none.
    int find(const qint16* want, int from) const { return findFrame(pcm, want, from); }
};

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
    void stop()
    {
        for (auto& p : procs) {
            p->kill();
            p->waitForFinished();
        }
        procs.clear();
    }
    ~CpuLoad() { stop(); }
};

// Every frame a channel's output has taken from its jitter buffer, as the
// buffer copies it to the channel's output monitor ring.
class Played : public QObject
{
public:
    QVector<qint16> samples;
    // The loudspeakers' monitors are filled without a signal: looked at on a timer, as
    // the oscilloscope does.
    void watch(TFifo& mon)
    {
        mon.Run(true);
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, &mon] {
            qint16 f[160];
            quint16 len = 0;
            while (mon.Get(f, &len, sizeof f))
                if (len == sizeof f)
                    samples += QVector<qint16>(f, f + 160);
        });
        poll->setTimerType(Qt::PreciseTimer);
        poll->start(5);
    }
};

// A-law frames, 160 codes each, and what a receiver plays for them.
struct Signal {
    QVector<QByteArray> codes;
    QVector<QVector<qint16>> played;

    void add(const qint16* s)
    {
        QByteArray c(160, 0);
        QVector<qint16> p(160);
        for (int i = 0; i < 160; ++i) {
            c[i] = char(AudRef::alawCompress(s[i]));
            p[i] = AudRef::alawExpand(quint8(c[i]));
        }
        codes << c;
        played << p;
    }
    static Signal noise(int frames, quint32 seed, int amplitude)
    {
        Signal sig;
        AudRef::Noise z(seed);
        for (int f = 0; f < frames; ++f) {
            const QVector<qint16> s = z.frames(1, amplitude);
            sig.add(s.constData());
        }
        return sig;
    }
    int size() const { return codes.size(); }
};

// How many frames of sig stand in s, in order (frames missing from s passed over).
inline int heardInOrder(const QVector<qint16>& s, const Signal& sig)
{
    int pos = 0, n = 0;
    for (int f = 0; f < sig.size(); ++f) {
        const int at = findFrame(s, sig.played[f].constData(), pos);
        if (at >= 0) {
            pos = at + 160;
            ++n;
        }
    }
    return n;
}

// Sends one RTP packet per 20 ms from a port of the radio to the channel's port,
// each on its due time by the clock (never chained timers, which drift), so the
// stream keeps the sound card's pace.
class PacedSender : public QObject
{
public:
    SimRadioPort* sim = nullptr;
    quint16 from = 0, to = 0;
    quint32 ssrc = 0;
    const Signal* sig = nullptr;
    int lead = 0;           // frames sent at once at the start, before the pace
    int sent = 0;
    qint64 maxStallNs = 0;  // the longest the thread went without a tick of 2 ms
    QVector<qint64> sentNs; // clock time of each packet sent
    const QElapsedTimer* clock = nullptr;
    QElapsedTimer own;
    qint64 startNs = 0;
    QTimer tick;

    PacedSender()
    {
        tick.setTimerType(Qt::PreciseTimer);
        connect(&tick, &QTimer::timeout, this, [this] { sendDue(); });
    }
    void start(const QElapsedTimer* c = nullptr)
    {
        if (!c) {
            own.start();
            c = &own;
        }
        clock = c;
        sent = 0;
        sentNs.clear();
        startNs = clock->nsecsElapsed();
        lastNs = startNs;
        maxStallNs = 0;
        sendDue();
        tick.start(2);
    }
    bool finished() const { return sig && sent == sig->size(); }

private:
    qint64 lastNs = 0;

    void sendDue()
    {
        const qint64 now = clock->nsecsElapsed();
        maxStallNs = qMax(maxStallNs, now - lastNs);
        lastNs = now;
        const qint64 due = (now - startNs) / 20000000 + 1 + lead;
        while (sent < sig->size() && sent < due) {
            SimRtp p;
            p.pt = 8;
            p.seq = quint16(sent + 1);
            p.ts = todStamp();
            p.ssrc = ssrc;
            p.payload = sig->codes[sent];
            sim->sendRtp(from, to, p);
            sentNs << clock->nsecsElapsed();
            ++sent;
        }
        if (finished())
            tick.stop();
    }
};

inline TAudOutCfg outCfg(quint16 depth, bool adaptive)
{
    TAudOutCfg c{};
    c.setDeviceName(SinkName);
    c.buffer = depth;
    c.flags = adaptive ? AudOutAdaptive : 0;
    return c;
}

// A channel of both engines receiving audio from a simulated radio port.
struct Rx {
    NetRig rig;
    TThreadAud aud{nullptr, &rig.fifos};
    SimRadioPort sim;
    int ch = 0;
    quint16 port = 0;      // the radio's audio port
    TNetRtpTarget src{};   // what the terminal named

    // Links the channel and names the radio's audio port (a closed one too);
    // wrap the call in NET_TRY.
    void open(int channel, quint16 audioPort, TTermNetCfg cfg)
    {
        ch = channel;
        port = audioPort;
        NET_TRY(rig.link(ch, sim, cfg));
        TNetRtpTarget dst{};
        dst.svc[0] = TNetRtpEntry{8, 0, port, 0xA0000000u + quint32(ch)};
        const int before = rig.src.size();
        rig.net.rtpDst(quint8(ch), dst);
        QTRY_VERIFY_WITH_TIMEOUT(rig.src.size() > before, 10000);
        src = rig.src.last().second;
    }
    void open(int channel, quint16 audioPort) { open(channel, audioPort, NetRig::cfgTo(sim.xcmpPort())); }

    // Opens the channel's sound output at full level and lets the audio run.
    void play(quint16 depth, bool adaptive)
    {
        aud.setOutCfg(quint8(ch), outCfg(depth, adaptive));
        aud.setOutLvl(quint8(ch), 1.0);
        aud.setRun(quint8(ch), true);
        rig.net.audRun(quint8(ch), true);
    }
    void sender(PacedSender& s, const Signal& sig)
    {
        s.sim = &sim;
        s.from = port;
        s.to = quint16(src.svc[0].port);
        s.ssrc = src.svc[0].ssrc;
        s.sig = &sig;
    }
    quint32 rxPkts() { return le32(rig.report(ch), RepOff::svc(0) + RepOff::RxPkts); }
};

} // namespace RxPlay
