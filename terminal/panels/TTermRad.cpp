/*
 * Connects one radio channel's codecs to the widgets of its front. The constructor wires
 * everything, but the codecs start in srcRtp, once the terminal's own targets are known, and the
 * radio's readiness arrives through XcmpPelk. Those two facts, srcKnown and ready, gate key codes,
 * setPtt and the volume. A key click passes through a signal mapper to puiPressed and puiReleased,
 * which send the code and hand it to the test row. A derived front adds its items, places them,
 * then calls sizeFront and fitFront.
 */
#include "terminal/panels/TTermRad.h"
#include "config/TFifo.h"
#include "terminal/panels/TMdiPlace.h"
#include "widgets/Images.h"
#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>

TTermRad::TTermRad(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int lvl)
    : QMdiSubWindow(nullptr), level(lvl)
{
    kvInitImages();
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    if (!layout())
        setLayout(new QVBoxLayout);
    layout()->setSpacing(0);
    layout()->setContentsMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);

    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    front = new QGraphicsWidget;
    front->setCursor(Qt::ArrowCursor);
    grid = new QGraphicsGridLayout;
    grid->setSpacing(2.0);
    grid->setContentsMargins(2, 5, 2, 5);
    front->setLayout(grid);

    // Kept so that detachRings can find the rings again.
    xcmpRxRing = xcmpRx;
    tmsRxRing = tmsRx;
    xcmp.init(xcmpTx, xcmpRx);
    tms.init(tmsTx, tmsRx);
    // These slots are virtual, so a front's override is called through the connections made here
    // and needs no connect of its own.
    connect(&xcmp, &TXcmp::chgPelk, this, &TTermRad::XcmpPelk);
    connect(&xcmp, &TXcmp::chgDisp, this, &TTermRad::XcmpDisp);
    connect(&xcmp, &TXcmp::chgInd, this, &TTermRad::XcmpInd);
    connect(&xcmp, &TXcmp::chgModel, this, &TTermRad::XcmpModel);
    connect(&xcmp, &TXcmp::chgTxCtrl, this, &TTermRad::XcmpTxCtrl);
    connect(&tms, &TTms::Txt, this, &TTermRad::TmsTxt);
    connect(&tms, &TTms::Ack, this, &TTermRad::TmsAck);

    tstPeriod.setDecimals(2);
    tstPeriod.setRange(0.1, 100);
    tstPeriod.setSingleStep(0.1);
    tstPeriod.setValue(10);
    tstButton.setCheckable(true);
    tstButton.setText(QStringLiteral("Старт"));
    showTest(tstCode, false);
    tstTimer.stop();
    tstTimer.setSingleShot(true);
    connect(&tstButton, &QPushButton::toggled, this, &TTermRad::tstPuiToggled);
    connect(&tstTimer, &QTimer::timeout, this, &TTermRad::tstPuiTimeout);
}

TTermRad::~TTermRad()
{
    pttTimer.stop();
    tstTimer.stop();
    // The front's widgets are members: no proxy may delete one.
    clearGrid();
    for (QGraphicsProxyWidget* p : qAsConst(items)) {
        if (p->scene())
            p->scene()->removeItem(p);
        p->setWidget(nullptr);
        delete p;
    }
    items.clear();
    // Outside the scene the front belongs to the panel, so it is deleted here and the scene,
    // destroyed later as a member, no longer holds it. The grid is the front's layout and goes
    // with it.
    if (front->scene())
        scene.removeItem(front);
    delete front;
    view.setScene(nullptr);
}

// The null signal and slot match every connection from the ring to that codec; other listeners of
// the ring keep theirs.
void TTermRad::detachRings()
{
    if (xcmpRxRing)
        QObject::disconnect(xcmpRxRing, nullptr, &xcmp, nullptr);
    if (tmsRxRing)
        QObject::disconnect(tmsRxRing, nullptr, &tms, nullptr);
}

bool TTermRad::isPtt()
{
    return keys[0].isChecked();
}

void TTermRad::setPtt(bool on)
{
    // This gate holds for releasing as well as pressing. pttRelease has no such gate.
    if (ready != 0 && srcKnown)
        keys[0].setChecked(on);
}

void TTermRad::XcmpTxCtrl()
{
    // Unchecking runs puiToggled, which sends the release code and stops the PTT timer. If the key
    // is already up, nothing is emitted.
    if (!xcmp.isTx())
        keys[0].setChecked(false);
}

// ---- handshake -------------------------------------------------------------

void TTermRad::XcmpPelk()
{
    // Of several waiting records the last one wins, for the targets and for readiness alike. With
    // ready at 1, records saying 0 and then 1 cause no RdyRad, since only the last value is
    // compared.
    dst = TNetRtpTarget{};
    XcmpPelkRec r;
    bool any = false;
    quint8 last = 0;
    while (xcmp.getPelk(&r)) {
        for (int s = 0; s < 5; ++s)
            dst.svc[s] = r.dst.svc[s];
        last = r.ready;
        any = true;
    }
    if (any && last != ready) {
        ready = last;
        if (ready == 1)
            emit RdyRad();
    }
}

// Each call stores the new targets, but the start and the messages below happen once, until
// closeEvent clears srcKnown.
void TTermRad::srcRtp(const TNetRtpTarget s)
{
    src = s;
    if (srcKnown)
        return;
    srcKnown = true;
    xcmp.setRun(true);
    // Without a port for this service the text-message codec stays stopped.
    if (src.svc[2].port != 0)
        tms.setRun(true);
    xcmp.sendPelk(true, &src);
    xcmp.reqSts(7);
}

// The dial as a fraction of its range: 33 of 100 gives 0.33. It is 0 until the handshake is done,
// and the check of the maximum prevents a division by zero.
qreal TTermRad::getVol()
{
    if (ready == 0 || !srcKnown || dial.maximum() == 0)
        return 0.0;
    return qreal(dial.value()) / dial.maximum();
}

void TTermRad::XcmpDisp()
{
    XcmpDispRec r;
    while (xcmp.getDisp(&r))
        display.setText(r.region, r.text);
}

// Empty, so a front overrides just the ones it has a use for.
void TTermRad::XcmpInd() {}
void TTermRad::XcmpModel() {}
void TTermRad::TmsAck() {}
void TTermRad::TmsTxt() {}

void TTermRad::closeEvent(QCloseEvent* e)
{
    e->ignore();
    pttRelease(); // while the radio can still hear the release
    // Cleared only after the PTT release, because puiReleased sends nothing once either flag is
    // unset. With srcKnown false, srcRtp can start the codecs again.
    ready = 0;
    srcKnown = false;
    xcmp.setRun(false);
    tms.setRun(false);
    emit Delete();
}

// ---- keys ------------------------------------------------------------------

void TTermRad::addKey(quint8 index, bool checkable, int width, int height, const QString& text,
                      const QString& icon, const QString& tip, int pui)
{
    if (index >= KeyCount)
        return;
    QPushButton* k = &keys[index];
    k->setCheckable(checkable);
    k->setFixedSize(width, height);
    if (!text.isEmpty())
        k->setText(text);
    if (!icon.isEmpty())
        k->setIcon(QIcon(icon));
    if (!tip.isEmpty())
        k->setToolTip(tip);
    // A checkable key reports through one mapper and its state is read back from the button; any
    // other key has separate mappers for press and release. puiToggled acts on PuiPtt alone, so a
    // checkable key with another code would send nothing.
    if (checkable) {
        connect(k, &QPushButton::toggled, &toggleMapper, qOverload<>(&QSignalMapper::map));
        toggleMapper.setMapping(k, pui);
    } else {
        connect(k, &QPushButton::pressed, &pressMapper, qOverload<>(&QSignalMapper::map));
        connect(k, &QPushButton::released, &releaseMapper, qOverload<>(&QSignalMapper::map));
        pressMapper.setMapping(k, pui);
        releaseMapper.setMapping(k, pui);
    }
    addItem(index, k);
}

QGraphicsProxyWidget* TTermRad::addItem(quint16 id, QWidget* w)
{
    // An id already in use returns its first proxy and ignores the new widget. The item enters the
    // grid only through place, which skips unknown ids.
    QGraphicsProxyWidget* p = items.value(id);
    if (!p) {
        p = scene.addWidget(w);
        items.insert(id, p);
    }
    return p;
}

void TTermRad::place(quint16 id, int row, int column, int rowSpan, int columnSpan, Qt::Alignment align)
{
    if (QGraphicsProxyWidget* p = items.value(id)) {
        grid->addItem(p, row, column, rowSpan, columnSpan, align);
    }
}

void TTermRad::removeKey(quint8 index)
{
    if (index >= KeyCount)
        return;
    QPushButton* k = &keys[index];
    toggleMapper.removeMappings(k);
    pressMapper.removeMappings(k);
    releaseMapper.removeMappings(k);
    disconnect(k, &QPushButton::toggled, &toggleMapper, qOverload<>(&QSignalMapper::map));
    disconnect(k, &QPushButton::pressed, &pressMapper, qOverload<>(&QSignalMapper::map));
    disconnect(k, &QPushButton::released, &releaseMapper, qOverload<>(&QSignalMapper::map));
    k->setToolTip(QString());
    k->setIcon(QIcon());
    k->setText(QString());
    // The mappers are disconnected by now, so clearing a pressed PTT key here sends no code and
    // emits no PttChange.
    k->setChecked(false);
    k->setCheckable(false);
}

void TTermRad::removeKeys()
{
    for (int i = 0; i < KeyCount; ++i)
        removeKey(quint8(i));
    // Covers every item of the front, not just the keys.
    for (auto it = items.begin(); it != items.end(); it = items.erase(it)) {
        QGraphicsProxyWidget* p = it.value();
        if (p->scene())
            p->scene()->removeItem(p);
        QWidget* w = p->widget();
        // A proxy deletes the widget it still holds, and these widgets are members. Once handed
        // back, a widget without a parent would show as a window of its own, hence the hide.
        p->setWidget(nullptr);
        if (w)
            w->hide();
        delete p;
    }
    if (front->scene())
        scene.removeItem(front);
}

void TTermRad::clearGrid()
{
    // removeAt moves the rest down and deletes nothing, so taking index 0 until none is left
    // empties the grid while the proxies live on.
    while (grid->count() > 0)
        grid->removeAt(0);
}

void TTermRad::resetSize()
{
    // The minimum comes down first, since resize cannot go below the one fitFront set.
    setMinimumSize(140, 37);
    resize(140, 37);
    if (layout())
        layout()->removeWidget(&view);
    view.setScene(nullptr);
    view.setSceneRect(QRectF());
    view.viewport()->resize(0, 0);
}

void TTermRad::puiPressed(int pui)
{
    display.ClrVolume();
    if (ready == 0 || !srcKnown)
        return;
    xcmp.sendPui(quint16(pui), 1);
    // A running test keeps its code. Otherwise the last key used becomes the one the test row will
    // repeat: after key code 49, the test sends 49.
    if (tstButton.isChecked())
        return;
    tstState = 1;
    tstCode = quint32(pui);
    showTest(tstCode, false);
}

void TTermRad::puiReleased(int pui)
{
    display.ClrVolume();
    if (ready == 0 || !srcKnown)
        return;
    xcmp.sendPui(quint16(pui), 0);
    if (tstButton.isChecked())
        return;
    tstState = 0;
    tstCode = quint32(pui);
    showTest(tstCode, true);
}

void TTermRad::connectKeys()
{
    // Unique connections keep a second call from sending each code twice.
    connect(&toggleMapper, &QSignalMapper::mappedInt, this, &TTermRad::puiToggled, Qt::UniqueConnection);
    connect(&pressMapper, &QSignalMapper::mappedInt, this, &TTermRad::puiPressed, Qt::UniqueConnection);
    connect(&releaseMapper, &QSignalMapper::mappedInt, this, &TTermRad::puiReleased, Qt::UniqueConnection);
    pttTimer.setSingleShot(true);
    pttTimer.setInterval(pttLimit);
    connect(&pttTimer, &QTimer::timeout, this, &TTermRad::pttRelease, Qt::UniqueConnection);
}

void TTermRad::disconnectKeys()
{
    disconnect(&toggleMapper, &QSignalMapper::mappedInt, this, &TTermRad::puiToggled);
    disconnect(&pressMapper, &QSignalMapper::mappedInt, this, &TTermRad::puiPressed);
    disconnect(&releaseMapper, &QSignalMapper::mappedInt, this, &TTermRad::puiReleased);
    disconnect(&pttTimer, &QTimer::timeout, this, &TTermRad::pttRelease);
}

// Each change of the PTT key ends up here, whether from a click, setPtt, the timer or the radio's
// stop, because they all change the button's checked state. PttChange goes out last, when isPtt
// already gives the new state.
void TTermRad::puiToggled(int pui)
{
    if (pui != PuiPtt)
        return;
    QPushButton* k = &keys[0];
    if (k->isChecked()) {
        k->setIcon(QIcon(QStringLiteral(":/images/gm_ptt_on.png")));
        // Each press starts the full limit anew, 120000 ms by default, even if puiPressed then
        // finds the radio not ready.
        pttTimer.start(pttLimit);
        puiPressed(PuiPtt);
    } else {
        puiReleased(PuiPtt);
        pttTimer.stop();
        k->setIcon(QIcon(QStringLiteral(":/images/gm_ptt_off.png")));
    }
    emit PttChange();
}

void TTermRad::pttRelease()
{
    keys[0].setChecked(false);
}

// ---- front -----------------------------------------------------------------

void TTermRad::setTitle(const QString& text)
{
    title.setText(QStringLiteral("<b><bold>") + text + QStringLiteral("</b>"));
}

void TTermRad::fixLabel(QLabel& l, int width, int height)
{
    // Measured at the time of the call, so the text must be set before. A width of 240 with a text
    // of 300 gives 300.
    const QSize text = l.sizeHint();
    if (width >= 0)
        l.setFixedWidth(std::max(width, text.width()));
    l.setFixedHeight(std::max(height, text.height()));
}

QPalette TTermRad::panelPalette() const
{
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(panelGrey));
    return p;
}

void TTermRad::setupLed(int index, qreal w, qreal h, const QColor& on)
{
    leds[index].setSize(w, h);
    leds[index].setColors(on, Qt::lightGray, panelGrey);
}

void TTermRad::setDial(quint8 maximum, const QPalette& palette)
{
    dial.setFixedSize(75, 65);
    dial.setPalette(palette);
    dial.setRange(0, maximum);
    dial.setNotchesVisible(true);
    dial.setEnabled(true);
    // Set before the connection below, so on the first call the starting value, 33 for a maximum
    // of 100, emits no VolumeChange.
    dial.setValue(maximum / 3);
    connect(&dial, &QDial::valueChanged, this, &TTermRad::VolumeLvl, Qt::UniqueConnection);
}

void TTermRad::VolumeLvl(int value)
{
    display.setVolume(value);
    emit VolumeChange();
}

void TTermRad::sizeFront()
{
    // Added once; removeKeys takes the front out again without deleting it.
    if (!front->scene())
        scene.addItem(front);
    const QSizeF pref = grid->preferredSize();
    const QSize s(qRound(pref.width()), qRound(pref.height()));
    front->resize(s);
    setMinimumSize(s);
    scene.setSceneRect(0, 0, s.width(), s.height());
}

void TTermRad::fitFront()
{
    view.setFrameShape(QFrame::NoFrame);
    // Uses the size that sizeFront gave the scene, and the view's size hint below follows from it.
    view.setSceneRect(0, 0, scene.width(), scene.height());
    view.setScene(&scene);
    view.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    view.setBackgroundBrush(QBrush(panelGrey, Qt::SolidPattern));
    layout()->addWidget(&view);
    // The window is made 20 wider and 40 higher than the hint: 400 by 200 becomes 420 by 240.
    const QSize s = view.sizeHint() + QSize(20, 40);
    view.viewport()->resize(s);
    setMinimumSize(s);
    resize(s);
    // It opened small, before its radio told its kind: the front, grown, goes where it shows.
    placeInSight(this);
}

// ---- test row --------------------------------------------------------------

void TTermRad::showTest(quint32 code, bool nextOn)
{
    tstLabel.setText(QStringLiteral("PUI=") + QString::number(code) +
                     (nextOn ? QStringLiteral("->On") : QStringLiteral("->Off")));
}

void TTermRad::tstPuiToggled(bool on)
{
    // The period is locked during a test.
    tstPeriod.setEnabled(!on);
    if (on) {
        // The caption must change before the call below. If the radio is not ready, that call
        // unchecks the button, and the nested stopTest puts the start caption back.
        tstButton.setText(QStringLiteral("Стор"));
        tstPuiTimeout();
        return;
    }
    stopTest();
}

void TTermRad::stopTest()
{
    tstButton.setText(QStringLiteral("Старт"));
    tstTimer.stop();
    // The next run begins with a release code; tstCode is kept, so it repeats the same key.
    tstState = 0;
    showTest(tstCode, false);
}

// Sends one state and schedules the other. With a period of 10, a plain key gets 0 at once, 1
// after 10000 ms, 0 again 100 ms later, and so on.
void TTermRad::tstPuiTimeout()
{
    if (!tstButton.isChecked())
        return;
    if (ready == 0 || !srcKnown) {
        // Unchecking leads through tstPuiToggled to stopTest, so the timer and the caption are
        // reset as well.
        tstButton.setChecked(false);
        return;
    }
    xcmp.sendPui(quint16(tstCode), quint8(tstState));
    const int period = int(tstPeriod.value() * 1000);
    if (tstState == 0) {
        showTest(tstCode, false);
        tstState = 1;
        tstTimer.start(period);
    } else {
        showTest(tstCode, true);
        tstState = 0;
        // PTT is held for the whole period, other keys for TestPressMs.
        tstTimer.start(tstCode == PuiPtt ? period : TestPressMs);
    }
}
