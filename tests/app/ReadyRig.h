#pragma once
// A radio that keeps toggling its ready bit, against the main window: a simulated radio
// port behind a channel of the terminal record, the channel started from the terminal
// dock, and a driver that sends the vendor broadcast with the ready bit off and on
// again. Each broadcast goes once the panel has taken the one before (broadcasts that
// arrive together count as one), so every rise of the bit gives the channel new RTP
// targets, as fast as the program takes them.
#include "app/KV612.h"
#include "config/DevFile.h"
#include "sim/radioport/SimRadioPort.h"
#include "terminal/engine/TXcmp.h"
#include "terminal/panels/TTermRad.h"
#include "terminal/panels/WTerm.h"
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <cstring>

namespace ready {

constexpr quint8 RadioGm = 2;

// Channel `ch` of the main window's terminal record towards the port, named "SIM",
// then the record loaded as a terminal configuration (the engines take it).
inline void loadChannel(KV612* w, int ch, quint16 xcmpPort)
{
    TermFile* t = w->termRecord();
    TTermNetCfg& c = t->net[ch];
    std::memset(&c, 0, sizeof c);
    const char name[] = "SIM";
    for (int i = 0; name[i]; ++i)
        c.name[i] = quint16(name[i]);
    c.flags = 1 | 4; // enabled, controller by address
    c.ifAddr = 0x7F000001;
    c.ctrlAddr = 0x7F000001;
    c.ctrlPort = xcmpPort;
    t->kind = CfgKindTerm;
    w->treeTerm(false);
}

// Waits in an event loop until `done` holds or `ms` have passed; true when it holds.
template <typename Pred>
bool waitFor(Pred done, int ms)
{
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    limit.setSingleShot(true);
    limit.start(ms);
    if (!done())
        loop.exec();
    return done();
}

// The radio behind channel `ch`: announced ready with an audio target on one of the
// port's own UDP ports; up once its panel has told the radio its sources.
struct Radio {
    SimRadioPort sim;
    SimTarget targets[5];
    KV612* w;
    int ch;
    WTerm* dock = nullptr;

    Radio(KV612* mainWindow, int channel) : w(mainWindow), ch(channel)
    {
        sim.answer(0x000E, QByteArray::fromHex("800E0007") + "M25KHN1AN");
        targets[0] = SimTarget{8, sim.openUdp(), 0xC0000001u};
        QObject::connect(&sim, &SimRadioPort::linkUp, &sim, [this] { sim.sendPelk(RadioGm, true, targets); });
    }

    bool up(int ms = 20000)
    {
        loadChannel(w, ch, sim.xcmpPort());
        dock = w->findChild<WTerm*>();
        if (!dock || !dock->channelButton(ch)->isEnabled())
            return false;
        dock->channelButton(ch)->click();
        return waitFor([this] { return panel() && panel()->srcIsKnown(); }, ms);
    }
    TTermRad* panel() const { return dock ? dock->panel(ch) : nullptr; }
};

// Drives `edges` rises of the ready bit: not ready, ready, each once the panel took
// the broadcast before. run() returns when all are done or the panel went away.
class Toggler : public QObject
{
public:
    explicit Toggler(Radio& r) : radio(r) {}

    int edges() const { return rises; }

    bool run(int edges, int msLimit)
    {
        TTermRad* p = radio.panel();
        if (!p)
            return false;
        wanted = edges;
        rises = 0;
        QEventLoop loop;
        // After the panel's own slot, which was connected first.
        const QMetaObject::Connection c = connect(p->codec(), &TXcmp::chgPelk, this, [this, p, &loop] {
            if (p->isReady() == (waitingRise ? 1 : 0)) {
                if (waitingRise && ++rises == wanted) {
                    loop.quit();
                    return;
                }
                send(!waitingRise);
            }
        });
        connect(p, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer::singleShot(msLimit, &loop, &QEventLoop::quit);
        send(false);
        loop.exec();
        disconnect(c);
        return rises == wanted;
    }

private:
    void send(bool ready)
    {
        waitingRise = ready;
        radio.sim.sendPelk(RadioGm, ready, radio.targets);
    }

    Radio& radio;
    int wanted = 0;
    int rises = 0;
    bool waitingRise = false;
};

} // namespace ready
