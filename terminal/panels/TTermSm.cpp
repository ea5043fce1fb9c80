/*
 * Builds two radio fronts on TTermRad, which supplies the widgets, the grid, the keys and the XCMP
 * link used here. For either front, XcmpModel sets the title, runs buildPanel and announces the
 * volume, and the built flag makes later calls return at once. buildPanel registers widgets under
 * numeric ids, places those ids on the grid, sizes and shows the window, and only then sends the
 * XCMP requests. Indicator records come back through XcmpInd, which TTermSm overrides to drive its
 * three LEDs.
 */
#include "terminal/panels/TTermSm.h"
#include <QCoreApplication>

// ---- accessory port --------------------------------------------------------

TTermSm::TTermSm(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int lvl)
    : TTermRad(name, xcmpTx, xcmpRx, tmsTx, tmsRx, lvl)
{
}

TTermSm::~TTermSm()
{
    // A front that was never built has no keys or grid to undo. The widgets are inherited, so they
    // still exist while this body runs.
    if (built)
        clearPanel();
}

void TTermSm::XcmpModel()
{
    if (built)
        return; // one front per panel
    setTitle(QCoreApplication::translate("TTermSm", "Управление радиостанцией через аксессуарный порт"));
    buildPanel();
    // WTerm answers this by reading getVol and passing the level to the audio engine.
    emit VolumeChange();
}

void TTermSm::buildPanel()
{
    hide();
    const QPalette pal = panelPalette();
    title.setPalette(pal);
    fixLabel(title, 320, 12);
    title.setAlignment(Qt::AlignCenter);
    addItem(101, &title);
    setupLed(6, 12, 20, Qt::red);
    setupLed(7, 12, 20, Qt::yellow);
    setupLed(8, 12, 20, Qt::green);
    addItem(102, &leds[6]);
    addItem(103, &leds[7]);
    addItem(104, &leds[8]);
    setDial(100, pal);
    addItem(100, &dial);
    display.setSize(320, 80);
    display.setGrid(3, 16, panelGrey);
    addItem(105, &display);
    addKey(5, false, 40, 23, QString(), QStringLiteral(":/images/dm_up.png"), QString(), 135);
    addKey(6, false, 40, 23, QString(), QStringLiteral(":/images/dm_down.png"), QString(), 136);
    addKey(0, true, 50, 23, QString(), QStringLiteral(":/images/gm_ptt_off.png"), QStringLiteral("PTT"), PuiPtt);
    // Ids, captions and codes run in step: i = 2 gives key 3, "P3", code 162.
    for (int i = 0; i < 4; ++i)
        addKey(quint8(1 + i), false, 50, 23, QStringLiteral("P%1").arg(i + 1), QString(), QString(), 160 + i);
    connectKeys();

    place(101, 0, 3, 1, 4);
    place(102, 1, 0);
    place(103, 1, 1);
    place(104, 1, 2);
    place(100, 2, 0, 2, 3);
    place(105, 1, 3, 3, 4);
    place(5, 1, 7, 2, 1);
    place(6, 3, 7);
    place(0, 4, 0, 1, 3);
    for (int i = 0; i < 4; ++i)
        place(quint16(1 + i), 4, 3 + i);
    // The dial spans columns 0 to 2 and rows 2 and 3, so each column gets a third of its width and
    // each row half its height.
    for (int c = 0; c < 3; ++c)
        grid->setColumnFixedWidth(c, dial.width() / 3);
    grid->setRowFixedHeight(2, dial.height() / 2);
    grid->setRowFixedHeight(3, dial.height() / 2);

    sizeFront();
    fitFront();
    show();
    display.setOn(true);
    built = true;
    xcmp.reqTxCtrl(128, 255);
    xcmp.reqInd(1, 1);
    xcmp.reqDisp(1, 2);
    xcmp.reqDisp(1, 3);
}

void TTermSm::clearPanel()
{
    display.setOn(false);
    hide();
    resetSize();
    clearGrid();
    disconnectKeys();
    // These are the ids given to addKey in buildPanel; a key added there needs its id here too.
    for (quint8 k : {0, 5, 6, 1, 2, 3, 4})
        removeKey(k);
    removeKeys();
}

void TTermSm::XcmpInd()
{
    XcmpIndRec r;
    // One call empties the queue, so several waiting records are handled together.
    while (xcmp.getInd(&r)) {
        // Stays -1 for an id with no LED here, and that record is dropped. Id 15, for example,
        // drives leds[7].
        int led = -1;
        switch (r.id) {
        case 11: led = 6; break;
        case 15: led = 7; break;
        case 12: led = 8; break;
        default: break;
        }
        if (led >= 0)
            leds[led].SetState(r.state, r.count, r.bits, r.time, r.repeat);
    }
}

// ---- audio only ------------------------------------------------------------

TTermAud::TTermAud(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int lvl)
    : TTermRad(name, xcmpTx, xcmpRx, tmsTx, tmsRx, lvl)
{
}

void TTermAud::XcmpModel()
{
    if (built)
        return;
    setTitle(QCoreApplication::translate("TTermAud", "Транзит аудио"));
    buildPanel();
    emit VolumeChange();
}

void TTermAud::buildPanel()
{
    hide();
    const QPalette pal = panelPalette();
    title.setPalette(pal);
    fixLabel(title, -1, 12);
    title.setAlignment(Qt::AlignCenter);
    addItem(101, &title);
    setDial(100, pal);
    addItem(100, &dial);
    display.setSize(200, 70);
    display.setGrid(2, 16, panelGrey);
    addItem(102, &display);
    place(101, 0, 1);
    place(100, 1, 0);
    place(102, 1, 1);
    // Here the dial fills one cell, so column 0 and row 1 take its full size.
    grid->setColumnFixedWidth(0, dial.width());
    grid->setRowFixedHeight(1, dial.height());

    sizeFront();
    fitFront();
    show();
    display.setOn(true);
    built = true;
    xcmp.reqTxCtrl(128, 255);
    xcmp.reqInd(1, 1);
    xcmp.reqDisp(1, 2);
}
