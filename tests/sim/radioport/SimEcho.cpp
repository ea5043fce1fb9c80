#include "sim/radioport/SimEcho.h"
#include "sim/radioport/SimRadioPort.h"
#include "sim/radioport/SimWire.h"
#include <QRandomGenerator>
#include <cstring>

namespace {

// A reply that falls this far behind its pace (this process held up) takes up the
// pace again from now instead of sending the backlog at once.
constexpr qint64 LateMs = 100;

void put16(char* p, quint16 v)
{
    p[0] = char(v >> 8);
    p[1] = char(v);
}

void put32(char* p, quint32 v)
{
    put16(p, quint16(v >> 16));
    put16(p + 2, quint16(v));
}

} // namespace

SimEcho::SimEcho(SimRadioPort& p, QObject* parent)
    : QObject(parent), port(p), seq(quint16(QRandomGenerator::global()->generate())),
      tsOrigin(QRandomGenerator::global()->generate()), tsNext(tsOrigin)
{
    clock.start();
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &SimEcho::next);
}

void SimEcho::setStream(quint16 f, quint16 t, quint32 s)
{
    from = f;
    to = t;
    ssrc = s;
}

void SimEcho::reset()
{
    timer.stop();
    transmitting = playing = tail = false;
    count = used = keptMs = 0;
    to = 0;
    ssrc = 0;
}

void SimEcho::setTransmit(bool on)
{
    if (on == transmitting)
        return;
    transmitting = on;
    if (on) { // a new transmission: whatever was kept or being sent goes
        timer.stop();
        playing = tail = false;
        count = used = keptMs = 0;
        return;
    }
    tail = true;
    timer.start(TailMs);
}

void SimEcho::take(const QByteArray& d)
{
    if (!transmitting && !tail)
        return;
    const int n = d.size();
    if (n < 12 || (quint8(d[0]) & 0xC0) != 0x80)
        return;
    const quint8 pt = quint8(d[1]) & 0x7F;
    if (pt >= 72 && pt <= 76) // RTCP (packet types 200 to 204) on the same port
        return;
    int at = 12 + 4 * (quint8(d[0]) & 0x0F);
    if ((quint8(d[0]) & 0x10) != 0) { // a header extension
        if (n < at + 4)
            return;
        at += 4 + 4 * simwire::rd16(d, at + 2);
    }
    int end = n;
    if ((quint8(d[0]) & 0x20) != 0) // padding, its length in the last byte
        end -= quint8(d[n - 1]);
    const int len = end - at;
    if (len <= 0 || len > MaxFrameBytes)
        return;
    // G.711 carries a sample a byte; another codec's frame is taken as 20 ms.
    const int samples = (pt == 0 || pt == 8) ? len : 160;
    const int ms = samples / 8;
    if (count == MaxFrames || used + len > MaxBytes || keptMs + ms > MaxMs)
        return; // full: the first ten seconds are what comes back
    frames[count++] = Frame{used, quint16(len), quint16(samples), pt};
    std::memcpy(bytes + used, d.constData() + at, size_t(len));
    used += len;
    keptMs += ms;
}

void SimEcho::startReply()
{
    tail = false;
    if (count == 0 || to == 0) {
        count = used = keptMs = 0;
        return;
    }
    playing = true;
    playAt = 0;
    due = clock.elapsed();
    // The stream's clock ran on while the radio was silent.
    const quint32 now = tsOrigin + quint32(due * 8);
    if (qint32(now - tsNext) > 0)
        tsNext = now;
    next();
}

void SimEcho::next()
{
    if (tail) {
        startReply();
        return;
    }
    if (!playing)
        return;
    const qint64 now = clock.elapsed();
    if (now - due > LateMs)
        due = now;
    while (playAt < count && due <= now) {
        sendFrame(frames[playAt], playAt == 0);
        due += frames[playAt].samples / 8;
        ++playAt;
    }
    if (playAt == count) {
        playing = false;
        count = used = keptMs = 0;
        return;
    }
    timer.start(int(qMax<qint64>(0, due - clock.elapsed())));
}

void SimEcho::sendFrame(const Frame& f, bool first)
{
    out[0] = char(0x80);                      // version 2, no padding, extension or CSRCs
    out[1] = char((first ? 0x80 : 0) | f.pt); // the marker opens the talkspurt
    put16(out + 2, ++seq);
    put32(out + 4, tsNext);
    put32(out + 8, ssrc);
    std::memcpy(out + 12, bytes + f.at, f.len);
    tsNext += f.samples;
    port.sendDatagram(from, to, QByteArray::fromRawData(out, 12 + f.len));
}
