/*
 * Runs the channel dock, from a button press to a live radio panel and back. A checked button
 * routes the channel's receive ring to the dock and starts the network engine; rxpXcmp waits there
 * for the radio's broadcast, creates the matching panel and hands the ring over. Panel signals
 * then return through signal mappers as channel numbers, and the handlers pass readiness, volume
 * and PTT on to the engines. closeTerm undoes this and listens on the ring again. The handlers
 * share panels, grp and pttMask, whose pointers are tested before use because a window can vanish
 * between events.
 */
#include "terminal/panels/WTerm.h"
#include "config/TTermFifoSet.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/panels/TTermDm.h"
#include "terminal/panels/TTermGm.h"
#include "terminal/panels/TMdiPlace.h"
#include "terminal/panels/TTermGrp.h"
#include "widgets/TTermLed.h"
#include "terminal/panels/TTermSm.h"
#include "widgets/Images.h"
#include "widgets/Prompter.h"
#include <QGridLayout>
#include <QMdiArea>
#include <QTimer>

// Bit n stands for channel n. Being static, the mask is common to all docks and outlives each of
// them.
quint16 WTerm::connMask = 0;

WTerm::WTerm(QWidget* mw, QMdiArea* area, TThreadNet* netEngine, TThreadAud* audEngine, TTermFifoSet* set,
             int lvl)
    : QDockWidget(nullptr), level(lvl), mainWindow(mw), mdi(area), net(netEngine), aud(audEngine), fifos(set)
{
    kvInitImages();
    auto* inner = new QWidget(this);
    auto* g = new QGridLayout(inner);
    for (int n = 0; n < Channels; ++n) {
        QPushButton* b = &buttons[n];
        b->setText(QStringLiteral("Радио") + QStringLiteral(" ") + QString::number(n + 1));
        b->setFixedSize(70, 23);
        b->setCheckable(true);
        // Stays disabled until Enable or stsCfg releases the channel.
        b->setEnabled(false);
        mapButtons.setMapping(b, n);
        // The mapper passes on only the channel number, so toggledButtonRad reads the checked
        // state back from the button.
        connect(b, &QPushButton::toggled, &mapButtons, qOverload<>(&QSignalMapper::map));
        g->addWidget(b, n, 0, Qt::AlignLeft);
        leds[n] = new TGraphicsLed(inner, 15, 15, 1, false);
        g->addWidget(leds[n], n, 1, Qt::AlignCenter);
    }
    group.setText(QStringLiteral("Группа"));
    group.setFixedSize(70, 23);
    group.setCheckable(true);
    group.setEnabled(false);
    g->addWidget(&group, Channels, 0, Qt::AlignLeft);
    connect(&group, &QPushButton::toggled, this, &WTerm::toggledButtonGroup);
    // Runs to Channels inclusive, because the group button occupies the row after the last
    // channel.
    for (int r = 0; r <= Channels; ++r)
        g->setRowMinimumHeight(r, 20);
    g->setColumnMinimumWidth(0, 70);
    g->setColumnMinimumWidth(1, 20);
    g->setContentsMargins(10, 2, 10, 2);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    g->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(inner);

    connect(&mapButtons, &QSignalMapper::mappedInt, this, &WTerm::toggledButtonRad);
    connect(&mapDelete, &QSignalMapper::mappedInt, this, &WTerm::destroyedTerm);
    connect(&mapReady, &QSignalMapper::mappedInt, this, &WTerm::rdyRad);
    connect(&mapVolume, &QSignalMapper::mappedInt, this, &WTerm::volTerm);
    connect(&mapPtt, &QSignalMapper::mappedInt, this, &WTerm::pttTerm);
    connect(&mapRx, &QSignalMapper::mappedInt, this, &WTerm::rxpXcmp);

    // Either engine may be absent. audRun and audPtt go to both, while levels go only to the audio
    // engine.
    if (net) {
        connect(this, &WTerm::netRun, net, &TThreadNet::setRun);
        connect(this, &WTerm::audRun, net, &TThreadNet::audRun);
        connect(this, &WTerm::audPtt, net, &TThreadNet::audPtt);
        connect(this, &WTerm::rtpDst, net, &TThreadNet::rtpDst);
        connect(net, &TThreadNet::stsCfg, this, &WTerm::stsCfg);
        connect(net, &TThreadNet::setSts, this, &WTerm::stsNet);
        connect(net, &TThreadNet::rtpSrc, this, &WTerm::srcRtp);
        connect(net, &TThreadNet::errHost, this, &WTerm::errNet);
    }
    if (aud) {
        connect(this, &WTerm::audRun, aud, &TThreadAud::setRun);
        connect(this, &WTerm::audPtt, aud, &TThreadAud::setPtt);
        connect(this, &WTerm::audLvl, aud, &TThreadAud::setOutLvl);
        connect(aud, &TThreadAud::inpVox, this, &WTerm::audVox);
    }
    if (mdi)
        connect(mdi, &QMdiArea::subWindowActivated, this, &WTerm::mdiActive);
}

WTerm::~WTerm()
{
    for (int n = 0; n < Channels; ++n) {
        // Unchecking a running channel emits netRun(false) through toggledButtonRad while the dock
        // is still whole.
        buttons[n].setChecked(false);
        // Deletes at once, since a deferred deletion depends on an event loop that may no longer
        // run.
        closeTerm(n, true);
    }
    closeGroup(true);
    // Members are destroyed before QObject drops its connections; a window activation in between
    // could otherwise reach mdiActive on a half-destroyed dock.
    if (mdi)
        disconnect(mdi, nullptr, this, nullptr);
}

// Affects only panels created afterwards, because makePanel hands the level to the constructor.
void WTerm::setServiceLevel(int lvl) { level = lvl; }

void WTerm::Enable(quint8 num, bool en)
{
    if (num >= Channels)
        return;
    buttons[num].setEnabled(en);
    if (!en)
        emit netRun(num, false);
}

// ---- channels --------------------------------------------------------------

void WTerm::routeRx(int num)
{
    TFifo* rx = fifos->at(TTermFifoSet::rx(num, 0));
    mapRx.setMapping(rx, num);
    // Both toggledButtonRad and closeTerm come here, so the same ring may be routed twice. The
    // unique connection keeps it at one rxpXcmp call per signal.
    connect(rx, &TFifo::Data, &mapRx, qOverload<>(&QSignalMapper::map), Qt::UniqueConnection);
}

void WTerm::unrouteRx(int num)
{
    TFifo* rx = fifos->at(TTermFifoSet::rx(num, 0));
    disconnect(rx, &TFifo::Data, &mapRx, qOverload<>(&QSignalMapper::map));
    mapRx.removeMappings(rx);
}

void WTerm::toggledButtonRad(int num)
{
    const bool on = buttons[num].isChecked();
    // The ring is routed before the engine starts, so the first record already finds a listener.
    if (on)
        routeRx(num);
    emit netRun(quint8(num), on);
    for (const QPushButton& b : buttons)
        if (b.isChecked())
            return;
    // Reached only when no channel is checked. grp is null after this call, so the closeGroup
    // triggered by unchecking the button finds nothing to do.
    closeGroup();
    group.setChecked(false);
    group.setEnabled(false);
}

// Ring index 0 carries XCMP and index 2 TMS. An unknown kind gives null; otherwise the caller owns
// the new panel.
TTermRad* WTerm::makePanel(int kind, int num)
{
    TFifo* xtx = fifos->at(TTermFifoSet::tx(num, 0));
    TFifo* xrx = fifos->at(TTermFifoSet::rx(num, 0));
    TFifo* ttx = fifos->at(TTermFifoSet::tx(num, 2));
    TFifo* trx = fifos->at(TTermFifoSet::rx(num, 2));
    switch (kind) {
    case 0: return new TTermAud(QStringLiteral("TTermAud"), xtx, xrx, ttx, trx, level);
    case 1: return new TTermSm(QStringLiteral("TTermSm"), xtx, xrx, ttx, trx, level);
    case 2: return new TTermGm(QStringLiteral("TTermGm"), xtx, xrx, ttx, trx, level);
    case 3: return new TTermDm(QStringLiteral("TTermDm"), xtx, xrx, ttx, trx, level);
    default: return nullptr;
    }
}

void WTerm::rxpXcmp(int num)
{
    // Once a panel exists the ring belongs to its codec, so a late signal must not take records
    // from it.
    if (num < 0 || num >= Channels || panels[num])
        return;
    TFifo* rx = fifos->at(TTermFifoSet::rx(num, 0));
    quint16 len = 0;
    while (rx->Take(rxBuf, &len, sizeof rxBuf)) {
        // The opcode arrives high byte first: BF FF reads as 0xBFFF. Other records are taken from
        // the ring and dropped.
        if (len < 2 || quint16(rxBuf[0] << 8 | rxBuf[1]) != 0xBFFF)
            continue;
        // Only a whole vendor record names the radio's kind and targets.
        if (len < PelkBytes)
            continue;
        unrouteRx(num);
        TTermRad* p = makePanel(rxBuf[2], num);
        if (!p)
            continue;
        p->setWindowTitle(buttons[num].text());
        p->setWindowIcon(QIcon(QStringLiteral(":/images/net_channel.png")));
        // One mapper per signal kind, each knowing the panel by its channel number; closeTerm must
        // undo all four.
        mapPtt.setMapping(p, num);
        mapVolume.setMapping(p, num);
        mapDelete.setMapping(p, num);
        mapReady.setMapping(p, num);
        connect(p, &TTermRad::PttChange, &mapPtt, qOverload<>(&QSignalMapper::map));
        connect(p, &TTermRad::VolumeChange, &mapVolume, qOverload<>(&QSignalMapper::map));
        connect(p, &TTermRad::Delete, &mapDelete, qOverload<>(&QSignalMapper::map));
        connect(p, &TTermRad::RdyRad, &mapReady, qOverload<>(&QSignalMapper::map));
        // Stored before the window is added and shown, because mdiActive recognises a panel by
        // looking it up here.
        panels[num] = p;
        if (mdi)
            mdi->addSubWindow(p);
        p->show();
        mdiActive(p);
        // Overrides the level mdiActive has just set: the channel stays silent and unkeyed until
        // rdyRad or a later volume or focus event raises it.
        emit audLvl(quint8(num), 0.0);
        emit audPtt(quint8(num), false);
        // The host-order opcode travels with the record.
        const quint16 op = 0xBFFF;
        memcpy(rxBuf, &op, 2);
        // The entry is read again before each codec call, since handling a record may lead to
        // closeTerm, which clears it.
        if (panels[num])
            panels[num]->codec()->putPelk(rxBuf, len);
        // Whatever waits behind the broadcast is the new panel's.
        if (panels[num])
            panels[num]->codec()->Recv();
        return;
    }
}

void WTerm::rdyRad(int num)
{
    TTermRad* p = panels[num];
    if (!p)
        return;
    const quint8 ready = p->isReady();
    const TNetRtpTarget dst = p->getDst();
    if (grp)
        grp->setRad(quint8(num), ready != 0);
    group.setEnabled(true);
    // Does nothing if the window is already open; it matters when the button stayed checked while
    // the window was closed.
    if (group.isChecked())
        openGroup();
    bool run = false;
    // Port 0 means there is no voice target: the level goes to zero and audio is not run, even if
    // the panel reports ready. The target is still sent on below.
    if (dst.svc[0].port != 0) {
        emit audLvl(quint8(num), p->getVol());
        run = ready != 0;
    } else {
        emit audLvl(quint8(num), 0.0);
    }
    emit audRun(quint8(num), run);
    emit rtpDst(quint8(num), dst);
}

void WTerm::srcRtp(quint8 num, TNetRtpTarget src)
{
    if (num < Channels && panels[num])
        panels[num]->srcRtp(src);
}

void WTerm::stsCfg(quint8 num, bool en, QString name)
{
    if (num >= Channels)
        return;
    // Sent even when the button is already unchecked, as setChecked would then emit nothing. A
    // reconfigured channel is therefore stopped before it shows its new name.
    emit netRun(num, false);
    buttons[num].setChecked(false);
    buttons[num].setText(name);
    buttons[num].setEnabled(en);
}

void WTerm::stsNet(quint8 num, TNetSts_Enum sts)
{
    if (num >= Channels)
        return;
    // Channel 3 gives 0x0008, and its complement 0xFFF7 clears just that bit.
    const quint16 bit = quint16(1u << num);
    // Status 0 closes the panel and status 1 marks the link up. Other values leave the mask alone
    // and only redraw the LED.
    if (sts == 0) {
        connMask &= quint16(~bit);
        closeTerm(num);
    } else if (sts == 1) {
        connMask |= bit;
    }
    leds[num]->setLed(0, (connMask & bit) != 0);
}

void WTerm::closeTerm(int num, bool now)
{
    if (TTermRad* p = panels[num]) {
        // Cleared first, so that handlers triggered by the steps below, such as mdiActive when
        // focus moves, no longer find this panel.
        panels[num] = nullptr;
        for (QSignalMapper* m : {&mapPtt, &mapVolume, &mapDelete, &mapReady})
            m->removeMappings(p);
        disconnect(p, nullptr, this, nullptr);
        for (QSignalMapper* m : {&mapPtt, &mapVolume, &mapDelete, &mapReady})
            disconnect(p, nullptr, m, nullptr);
        // A panel awaiting deleteLater lives on for a while; it must let go of the rings before
        // routeRx gives the receive ring back to the dock.
        p->detachRings();
        // The area gives up the window without deleting it, so the deletion below is ours.
        if (mdi)
            mdi->removeSubWindow(p);
        p->hide();
        if (now)
            delete p;
        else
            p->deleteLater();
        // Listens for the next broadcast, which may announce a different kind of radio and so a
        // different panel.
        routeRx(num);
        // A channel that goes down never stays keyed.
        const quint16 bit = quint16(1u << num);
        // With pttMask 0x0005, closing channel 2 leaves 0x0001 and unkeys channel 2 only.
        if (pttMask & bit) {
            pttMask &= quint16(~bit);
            emit audPtt(quint8(num), false);
        }
    }
    if (grp) {
        grp->setRad(quint8(num), false);
        if (pttMask == 0)
            grp->setPtt(false);
    }
    // The group window goes with the last panel; one remaining panel keeps it open.
    for (const QPointer<TTermRad>& p : panels)
        if (p)
            return;
    closeGroup(now);
}

void WTerm::destroyedTerm(int num)
{
    // Unchecking stops the channel through toggledButtonRad. The panel entry is cleared later,
    // when the engine reports status 0 to stsNet.
    if (buttons[num].isChecked())
        buttons[num].setChecked(false);
}

void WTerm::errNet(quint8 num, qint8 err)
{
    if (num >= Channels)
        return;
    const QString text = QStringLiteral("Отключено cоединение с радиостанцией ") + QString::number(num + 1) + QStringLiteral(". ") +
                         QStringLiteral("Ошибка IP host=") + QString::number(int(err)) + QStringLiteral(".");
    // Shown once the engine's socket signal has returned: no nested event loop inside it.
    QPointer<WTerm> self(this);
    QTimer::singleShot(0, this, [self, num, text] {
        if (!self)
            return;
        // The warning can run its own event loop, during which the dock may be destroyed; hence
        // the second test of self before the button is touched.
        Prompter::get()->warning(self, self->windowTitle(), text);
        if (self)
            self->buttons[num].setChecked(false);
    });
}

// ---- volume, focus and PTT -------------------------------------------------

void WTerm::volTerm(int num)
{
    if (num >= 0 && num < Channels && panels[num])
        emit audLvl(quint8(num), panels[num]->getVol());
}

void WTerm::mdiActive(QMdiSubWindow* w)
{
    // Qt sends null when no subwindow is active; the levels then stay as they were.
    if (!w)
        return;
    for (int i = 0; i < Channels; ++i) {
        if (panels[i] && w == panels[i]) {
            // Only the active panel is heard. Activating channel 2 sends zero to the other seven
            // and then channel 2's own volume.
            for (int j = 0; j < Channels; ++j)
                if (j != i)
                    emit audLvl(quint8(j), 0.0);
            volTerm(i);
            return;
        }
    }
    if (grp && w == grp)
        for (int n = 0; n < Channels; ++n)
            runGroup(quint8(n));
}

void WTerm::runGroup(quint8 num)
{
    if (num >= Channels || !grp || !panels[num])
        return;
    // Members sound at their own panel's volume, the rest at zero. Also runs on RadChange, so a
    // membership change is heard at once.
    emit audLvl(num, grp->isRad(num) ? panels[num]->getVol() : 0.0);
}

void WTerm::pttTerm(int num)
{
    if (num >= 0 && num < Channels && panels[num]) {
        const bool en = panels[num]->isPtt();
        emit audPtt(quint8(num), en);
        // Channel 3 sets or clears 0x0008. The mask tells when the last keyed channel has dropped,
        // which releases the group's PTT below.
        if (en)
            pttMask |= quint16(1u << num);
        else
            pttMask &= quint16(~(1u << num));
    }
    if (grp && pttMask == 0)
        grp->setPtt(false);
}

void WTerm::pttGroup(bool en)
{
    if (!grp)
        return;
    // grp is tested on every pass because keying a panel raises signals that could close the
    // group. pttMask is not changed here; it follows each panel's PttChange in pttTerm.
    for (int n = 0; n < Channels; ++n)
        if (panels[n] && grp && grp->isRad(quint8(n)))
            panels[n]->setPtt(en);
}

void WTerm::audVox(bool en)
{
    if (en) {
        // Voice keys only the active window, be it the group or a single panel; with neither
        // active, nothing is keyed.
        QMdiSubWindow* w = mdi ? mdi->activeSubWindow() : nullptr;
        if (!w)
            return;
        if (grp && w == grp) {
            grp->setPtt(true);
            return;
        }
        for (const QPointer<TTermRad>& p : panels)
            if (p && w == p)
                p->setPtt(true);
        return;
    }
    // Silence releases the group and every panel, not just the active one, because focus may have
    // moved since voice keyed it.
    if (grp)
        grp->setPtt(false);
    for (const QPointer<TTermRad>& p : panels)
        if (p)
            p->setPtt(false);
}

// ---- group window ----------------------------------------------------------

void WTerm::toggledButtonGroup(bool on)
{
    if (on)
        openGroup();
    else
        closeGroup();
}

void WTerm::openGroup()
{
    if (grp)
        return;
    auto* g = new TTermGrp;
    // Set before the window is shown, so mdiActive can recognise it when it becomes active.
    grp = g;
    g->setWindowTitle(QStringLiteral("Группа"));
    g->setWindowIcon(QIcon(QStringLiteral(":/images/net_channel.png")));
    if (mdi)
        mdi->addSubWindow(g);
    g->show();
    placeInSight(g);
    connect(g, &TTermGrp::RadChange, this, &WTerm::runGroup);
    connect(g, &TTermGrp::PttChange, this, &WTerm::pttGroup);
    connect(g, &TTermGrp::Delete, this, &WTerm::destroyedGroup);
    // The loop ends early if a call closes the group. Channels without a panel receive only their
    // caption.
    for (int n = 0; n < Channels && grp; ++n) {
        if (panels[n])
            grp->setRad(quint8(n), panels[n]->isReady() != 0);
        grp->setRadText(quint8(n), buttons[n].text());
    }
}

void WTerm::closeGroup(bool now)
{
    TTermGrp* g = grp;
    if (!g)
        return;
    // Cleared before the window is removed, so a nested call returns at once and mdiActive no
    // longer matches it.
    grp = nullptr;
    disconnect(g, nullptr, this, nullptr);
    if (mdi)
        mdi->removeSubWindow(g);
    g->hide();
    // Deferred by default, as the call may come from the window's own Delete signal by way of
    // destroyedGroup.
    if (now)
        delete g;
    else
        g->deleteLater();
}

void WTerm::destroyedGroup()
{
    // Unchecking runs toggledButtonGroup, which does the actual closing.
    if (group.isChecked())
        group.setChecked(false);
}
