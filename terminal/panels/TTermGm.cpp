/*
 * Turns the model string a radio reports into a finished front. XcmpModel reads the title and the
 * variant from fixed character positions, and buildPanel then creates that variant's widgets, lays
 * them out, shows them and asks the radio for its present state. Widgets go into the scene under
 * item ids first and are placed in the grid by those ids later: a key's id is its index, and the
 * dial, title, LEDs and display start at 100. From then on XcmpInd passes indicator records to the
 * LEDs and the display.
 */
#include "terminal/panels/TTermGm.h"

namespace {

// A position past the end reads as '\0', which no table row or case matches, so a short model
// string leaves parts of the title out instead of reading beyond the array.
char at(const QByteArray& m, int i) { return i < m.size() ? m[i] : '\0'; }

// A null text or icon becomes an empty string in gmKey, which addKey then skips.
struct KeyDef {
    const char* text;
    const char* icon;
    int pui;
};

// Key index 0..25: caption or icon and PUI code.
const KeyDef Keys[26] = {
    {nullptr, ":/images/gm_ptt_off.png", 1},
    {"P1", nullptr, 160}, {"P2", nullptr, 161}, {"P3", nullptr, 162}, {"P4", nullptr, 163},
    {nullptr, ":/images/gm_right.png", 130}, {nullptr, ":/images/gm_left.png", 128},
    {nullptr, ":/images/gm_up.png", 135}, {nullptr, ":/images/gm_down.png", 136},
    {nullptr, ":/images/gm_enter.png", 92}, {nullptr, ":/images/gm_back.png", 129},
    {"1", nullptr, 49}, {"2", nullptr, 50}, {"3", nullptr, 51}, {"4", nullptr, 52},
    {"5", nullptr, 53}, {"6", nullptr, 54}, {"7", nullptr, 55}, {"8", nullptr, 56}, {"9", nullptr, 57},
    {"0", nullptr, 48}, {"*", nullptr, 58}, {"#", nullptr, 58},
    {"F1", nullptr, 42}, {"F2", nullptr, 43}, {"F3", nullptr, 44},
};

// Model and variant by the characters at positions 7, 8 and 5.
struct ModelDef {
    char p7, p8, p5;
    const char* name;
    int variant;
};
const ModelDef Models[] = {
    {'A', 'N', 'C', "340", 1}, {'A', 'N', 'F', "360", 2}, {'A', 'N', 'N', "380", 3},
    {'A', 'A', 'C', "140", 1}, {'A', 'A', 'F', "160", 2},
    {'C', 'K', 'C', "640", 1}, {'C', 'K', 'F', "660", 2}, {'C', 'K', 'N', "1280", 3},
};

} // namespace

TTermGm::TTermGm(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int lvl)
    : TTermRad(name, xcmpTx, xcmpRx, tmsTx, tmsRx, lvl)
{
}

// Runs before the base destructor, which then finds no items left to take apart.
TTermGm::~TTermGm()
{
    if (built && variant >= 1 && variant <= 3)
        clearPanel();
}

void TTermGm::XcmpModel()
{
    // Set at the end of buildPanel, so a model that matched no row leaves it false and a later
    // report is tried again.
    if (built)
        return; // one front per panel
    variant = 0;
    const QByteArray m = xcmp.getModel();
    QString t;
    if (at(m, 0) == 'M')
        t += QStringLiteral("MOTOROLA ");
    if (at(m, 1) == '2' && at(m, 2) == '5')
        t += QStringLiteral("GM");
    // The three characters must all match. "M25RHF9AN" has A at 7, N at 8 and F at 5, which gives
    // variant 2 and the title "MOTOROLA GM360, 403-470 МГц, 1-25 Вт".
    for (const ModelDef& d : Models) {
        if (at(m, 7) == d.p7 && at(m, 8) == d.p8 && at(m, 5) == d.p5) {
            t += QLatin1String(d.name);
            variant = d.variant;
            break;
        }
    }
    const QString mhz = tr("МГц");
    switch (at(m, 3)) {
    case 'B': t += QStringLiteral(", 29-36 ") + mhz; break;
    case 'C': t += QStringLiteral(", 36-42 ") + mhz; break;
    case 'D': t += QStringLiteral(", 42-50 ") + mhz; break;
    case 'K': t += QStringLiteral(", 136-174 ") + mhz; break;
    case 'R': t += QStringLiteral(", 403-470 ") + mhz; break;
    case 'S': t += QStringLiteral(", 450-527 ") + mhz; break;
    default: break;
    }
    switch (at(m, 4)) {
    case 'H': t += QStringLiteral(", 1-25 ") + tr("Вт"); break;
    case 'K': t += QStringLiteral(", 25-40 ") + tr("Вт"); break;
    default: break;
    }
    setTitle(t);
    // An unknown model changes the title text but gets no front. The signal announces the dial's
    // starting value, which setDial sets before it connects the dial.
    if (variant != 0) {
        buildPanel();
        emit VolumeChange();
    }
}

// The index serves as table row, key slot and item id at once, so it must stay within 0..25. Index
// 0 is the one checkable key.
void TTermGm::gmKey(int index, int width)
{
    const KeyDef& k = Keys[index];
    addKey(quint8(index), index == 0, width, 23, k.text ? QString::fromLatin1(k.text) : QString(),
           k.icon ? QString::fromLatin1(k.icon) : QString(), index == 0 ? QStringLiteral("PTT") : QString(), k.pui);
}

void TTermGm::buildPanel()
{
    hide();
    const QPalette pal = panelPalette();
    title.setPalette(pal);
    title.setAlignment(Qt::AlignCenter);
    if (variant == 1)
        fixLabel(title, 240, 12);
    else
        fixLabel(title, -1, 12);
    addItem(101, &title);
    setupLed(6, 12, 20, Qt::red);
    setupLed(7, 12, 20, Qt::yellow);
    setupLed(8, 12, 20, Qt::green);
    addItem(102, &leds[6]);
    addItem(103, &leds[7]);
    addItem(104, &leds[8]);
    setDial(100, pal);
    addItem(100, &dial);

    if (variant == 1) {
        for (int k : {0, 1, 2})
            gmKey(k, 50);
        for (int k : {11, 12, 13, 14})
            gmKey(k, 40);
        // LED i becomes item 105 + i. LEDs 0 and 1 land above P1 and P2, and LEDs 2 to 5 above
        // digits 1 to 4: LED 2 is item 107, in the column of key 11.
        for (int i = 0; i < 6; ++i) {
            setupLed(i, 20, 12, Qt::red);
            addItem(quint16(105 + i), &leds[i]);
        }
    } else {
        gmKey(0, 50);
        for (int k : {7, 9, 8, 10, 6, 5})
            gmKey(k, 40);
        for (int k : {1, 2, 3, 4})
            gmKey(k, 50);
        if (variant == 3)
            for (int k = 11; k <= 25; ++k)
                gmKey(k, 35);
        display.setSize(280, variant == 2 ? 70 : 120);
        display.setGrid(variant == 2 ? 2 : 5, 16, panelGrey);
        addItem(111, &display);
    }
    connectKeys();

    switch (variant) {
    case 1:
        place(101, 0, 3, 1, 4);
        place(102, 0, 0);
        place(103, 0, 1);
        place(104, 0, 2);
        place(100, 1, 0, 3, 3);
        place(105, 1, 3, 1, 2);
        place(106, 1, 5, 1, 2);
        place(1, 2, 3, 1, 2);
        place(2, 2, 5, 1, 2);
        for (int i = 0; i < 4; ++i) {
            place(quint16(107 + i), 3, 3 + i);
            place(quint16(11 + i), 4, 3 + i);
        }
        place(0, 4, 0, 1, 3);
        break;
    case 2:
    case 3: {
        const bool v3 = variant == 3;
        place(101, 0, v3 ? 0 : 3, 1, v3 ? 11 : 5);
        place(102, 1, 0);
        place(103, 1, 1);
        place(104, 1, 2);
        place(100, v3 ? 3 : 2, 0, v3 ? 3 : 2, 3);
        place(111, 1, 3, v3 ? 5 : 2, 5);
        const int r1 = v3 ? 6 : 3;
        place(1, r1, 3);
        place(2, r1 + 1, 3);
        // The arrows form a cross around these two rows: up stands over down, with left and right
        // beside down, back over left and enter over right. P3 and P4 close the rows.
        const int top[4] = {10, 7, 9, 3};
        const int bottom[4] = {6, 8, 5, 4};
        for (int i = 0; i < 4; ++i) {
            place(quint16(top[i]), r1, 4 + i);
            place(quint16(bottom[i]), r1 + 1, 4 + i);
        }
        if (v3) {
            place(0, 6, 0, 2, 3);
            const int pad[5][3] = {{11, 12, 13}, {14, 15, 16}, {17, 18, 19}, {21, 20, 22}, {23, 24, 25}};
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 3; ++c)
                    place(quint16(pad[r][c]), 1 + r, 8 + c);
        } else {
            place(0, 4, 0, 1, 3);
        }
        break;
    }
    default:
        break;
    }
    // The dial spans these three columns and each LED has one of them: a dial 75 wide gives 25 per
    // column.
    for (int c = 0; c < 3; ++c)
        grid->setColumnFixedWidth(c, dial.width() / 3);
    // The dial spans rows 2 and 3, and row 3 is one key high. With a dial of 65 and a key of 23,
    // row 2 gets the remaining 42.
    if (variant == 2)
        grid->setRowFixedHeight(2, dial.height() - keys[1].height());
    // Each row beside the display takes its keypad key's height. Five rows of 23 and four gaps of
    // 2 make 123, room for the display's 120.
    if (variant == 3) {
        const int first[5] = {11, 14, 17, 21, 23};
        for (int r = 0; r < 5; ++r)
            grid->setRowFixedHeight(1 + r, keys[first[r]].height());
    }

    // Needs the finished grid, and must come before fitFront, which reads the scene rectangle set
    // here.
    sizeFront();
    fitFront();
    show();
    built = true;
    if (variant != 1)
        display.setOn(true);
    xcmp.reqTxCtrl(128, 255);
    xcmp.reqInd(1, 1);
    if (variant == 2)
        xcmp.reqDisp(1, 2);
    if (variant == 3)
        for (quint8 r = 2; r <= 5; ++r)
            xcmp.reqDisp(1, r);
}

void TTermGm::clearPanel()
{
    // The view lets go of the scene and the grid of its items before removeKeys deletes the
    // proxies.
    hide();
    resetSize();
    clearGrid();
    disconnectKeys();
    removeKeys();
}

void TTermGm::XcmpInd()
{
    XcmpIndRec r;
    while (xcmp.getInd(&r)) {
        int led = -1;
        switch (r.id) {
        case 11: led = 6; break;
        case 15: led = 7; break;
        case 12: led = 8; break;
        // These ids follow the layout of variant 1: the first four light the LEDs over the digits,
        // the last two those over P1 and P2. In the other variants LEDs 0 to 5 are not in the
        // scene, so their state changes unseen.
        case 0x8001: led = 2; break;
        case 0x8002: led = 3; break;
        case 0x8003: led = 4; break;
        case 0x8004: led = 5; break;
        case 0x8005: led = 0; break;
        case 0x8006: led = 1; break;
        case 1: display.setMonitor(r.state); break;
        case 2: display.setLock(r.state); break;
        case 4: display.setScan(r.state); break;
        case 7: display.setDirect(r.state); break;
        case 13: display.setPwr(r.state); break;
        case 14: display.setRssi(r.state); break;
        case 52: display.setEmergency(r.state); break;
        case 71: display.setList(r.state); break;
        default: break;
        }
        if (led >= 0)
            leds[led].SetState(r.state, r.count, r.bits, r.time, r.repeat);
    }
}
