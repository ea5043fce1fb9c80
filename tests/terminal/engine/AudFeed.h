#pragma once
// Received audio for the engine's channels, as a steady stream would bring it.
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadAud.h"
#include <QElapsedTimer>
#include <QTimer>

// One A-law packet of 20 ms per channel on the clock, stamped by the sender's
// clock, as the network engine puts them into the received-audio rings: after a
// hold-up, all that fell due meanwhile at once (they waited in the socket).
class Feeder : public QObject
{
public:
    int channels = TThreadAud::Channels;
    TTermFifoSet* fifos = nullptr;
    int sent = 0;
    QElapsedTimer clock;
    quint32 stamp0 = 0;
    QTimer tick;

    explicit Feeder(TTermFifoSet* f) : fifos(f)
    {
        tick.setTimerType(Qt::PreciseTimer);
        connect(&tick, &QTimer::timeout, this, [this] { sendDue(); });
    }
    void start()
    {
        for (int ch = 0; ch < TThreadAud::Channels; ++ch)
            (*fifos)[TTermFifoSet::audRx(ch)].Run(true);
        stamp0 = todStamp();
        clock.start();
        sendDue();
        tick.start(5);
    }
    void stop() { tick.stop(); }

private:
    void sendDue()
    {
        const qint64 due = clock.nsecsElapsed() / 20000000 + 1;
        for (; sent < due; ++sent) {
            TAudPkt p{};
            p.pt = 8;
            const quint32 ts = stamp0 + quint32(qint64(sent) * 65536 / 50);
            p.tsHigh = quint16(ts >> 16);
            p.tsLow = quint16(ts);
            for (int i = 0; i < 160; ++i)
                p.payload[i] = quint8(0xD5 ^ ((sent * 7 + i) & 0x3F));
            for (int ch = 0; ch < channels; ++ch)
                (*fifos)[TTermFifoSet::audRx(ch)].Put(&p, quint16(TAudPktHead + 160));
        }
    }
};

