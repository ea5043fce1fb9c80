/*
 * Builds the control front of a radio once its model is known, and passes indications and text
 * messages between the radio and the widgets. XcmpModel decodes the model text into a title and a
 * variant; for variants 4 and 5 buildPanel sets up keys, LEDs, dial and display, then sends the
 * first requests. XcmpInd, TmsTxt and TmsAck each read until their queue is empty, so one call may
 * handle several records. clearPanel takes the front down again from the destructor.
 */
#include "terminal/panels/TTermDm.h"
#include <QCoreApplication>
#include <QHostAddress>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTime>

namespace {

// The character at a position of the model text; 0 beyond its end.
char at(const QByteArray& m, int i) { return i < m.size() ? m[i] : '\0'; }

} // namespace

// The base class goes first, because it puts the cursor where the click fell. With 12 typed in a
// field of four digits, a click at position 4 finds end = 2 and the cursor goes to 2; in an empty
// field it goes to 0.
void TDigitField::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    // A shift-click extends the selection and a third click selects everything: both stay.
    if (e->button() != Qt::LeftButton || (e->modifiers() & Qt::ShiftModifier) || hasSelectedText())
        return;
    const QString shown = displayText(); // a blank for each digit not typed
    int end = 0;
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i].isDigit())
            end = i + 1;
    // Behind the last digit: the cursor goes back to it, and a drag from here selects
    // from there, since the line edit selects from the cursor as the mouse moves.
    if (cursorPosition() > end)
        setCursorPosition(end);
}

TTermDm::TTermDm(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int lvl)
    : TTermRad(name, xcmpTx, xcmpRx, tmsTx, tmsRx, lvl)
{
    caiLabel.setText(tr("CAI Network"));
    idLabel.setText(tr("Radio ID"));
    send.setText(tr("Отправить"));
}

TTermDm::~TTermDm()
{
    if (built && (variant == 4 || variant == 5))
        clearPanel();
}

void TTermDm::XcmpPelk() { TTermRad::XcmpPelk(); }

// Reads the model by position: 1 and 2 hold a number, 3 the band, 4 the power, 5 the series and 7
// the model letter. Positions past the end read as 0 and match no case, so a short text just gives
// a less detailed title. For example, 28 with N at 5 and K at 7 gives base 4 and variant 5, which
// gets a front; C and J give variant 2, which gets a title only.
void TTermDm::XcmpModel()
{
    if (built)
        return; // one front per panel
    const QByteArray m = xcmp.getModel();
    QString t;
    if (at(m, 0) == 'M')
        t += QStringLiteral("MOTOROLA ");
    const char p1 = at(m, 1), p2 = at(m, 2);
    const bool digits = m.size() > 2;
    if (digits && quint8(10 * (p1 - '0') + (p2 - '0')) == 28) {
        t += QStringLiteral("DM4");
        const char series = at(m, 5);
        const char model = at(m, 7);
        if (series == 'C' || series == 'N') {
            t += series == 'C' ? QStringLiteral("4") : QStringLiteral("6");
            const int base = series == 'C' ? 2 : 4;
            if (model == 'J') {
                t += QStringLiteral("00");
                variant = base;
            } else if (model == 'K') {
                t += QStringLiteral("01");
                variant = base + 1;
            } else {
                // An unknown letter falls back on the base variant, so series N still gets a
                // front.
                t += QStringLiteral("0x");
                variant = base;
            }
        } else {
            t += QStringLiteral("xxx");
        }
    } else {
        t += QStringLiteral("DMxxxx");
    }
    switch (at(m, 3)) {
    case 'J': t += QStringLiteral(", 136-174 ") + tr("МГц"); break;
    case 'M': t += QStringLiteral(", 217-222 ") + tr("МГц"); break;
    case 'P': t += QStringLiteral(", 300-400 ") + tr("МГц"); break;
    case 'Q': t += QStringLiteral(", 403-470 ") + tr("МГц"); break;
    case 'T': t += QStringLiteral(", 450-527 ") + tr("МГц"); break;
    case 'X': t += QStringLiteral(", 450-520 ") + tr("МГц"); break;
    default: break;
    }
    switch (at(m, 4)) {
    case 'M': t += QStringLiteral(", 10-35 ") + tr("Вт"); break;
    case 'N': t += QStringLiteral(", 1-25 ") + tr("Вт"); break;
    case 'P':
    case 'Q': t += QStringLiteral(", 25-40 ") + tr("Вт"); break;
    case 'R': t += QStringLiteral(", 1-40 ") + tr("Вт"); break;
    default: break;
    }
    setTitle(t);
    if (variant == 4 || variant == 5) {
        buildPanel();
        emit VolumeChange();
    }
}

// Parts are registered under an id and later placed by the same id: keys use 0 to 8, the other
// widgets 100 to 115. The panel stays hidden until all are in place.
void TTermDm::buildPanel()
{
    hide();
    const QPalette pal = panelPalette();
    title.setPalette(pal);
    fixLabel(title, -1, 12);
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
    // The size comes first, since setGrid measures the frame that setSize lays out.
    display.setSize(320, 110);
    display.setGrid(4, 100, panelGrey);
    addItem(105, &display);

    addKey(0, true, 50, 23, QString(), QStringLiteral(":/images/gm_ptt_off.png"), QStringLiteral("PTT"), PuiPtt);
    addKey(5, false, 40, 23, QString(), QStringLiteral(":/images/dm_up.png"), QString(), 135);
    addKey(7, false, 40, 23, QString(), QStringLiteral(":/images/dm_enter.png"), QString(), 92);
    addKey(6, false, 40, 23, QString(), QStringLiteral(":/images/dm_down.png"), QString(), 136);
    addKey(8, false, 40, 23, QString(), QStringLiteral(":/images/dm_back.png"), QString(), 129);
    for (int i = 0; i < 4; ++i)
        addKey(quint8(1 + i), false, 50, 23, QStringLiteral("P%1").arg(i + 1), QString(), QString(), 160 + i);
    connectKeys();

    // Levels 8 and 10 also get the test and message rows. At other levels those widgets stay out
    // of the grid and the send button is not connected.
    const bool service = level == 8 || level == 10;
    if (service) {
        tstLabel.setPalette(pal);
        fixLabel(tstLabel, -1, 12);
        tstLabel.setAlignment(Qt::AlignRight);
        addItem(106, &tstLabel);
        tstPeriod.setFixedSize(70, 23);
        tstButton.setFixedSize(70, 23);
        addItem(107, &tstPeriod);
        addItem(108, &tstButton);
        for (QLabel* l : {&caiLabel, &idLabel}) {
            l->setPalette(pal);
            fixLabel(*l, -1, 12);
            l->setAlignment(Qt::AlignRight);
        }
        addItem(114, &caiLabel);
        addItem(115, &idLabel);
        caiNet.setFixedSize(30, 21);
        caiNet.setAlignment(Qt::AlignCenter);
        caiNet.setMaxLength(2);
        // A 0 in a Qt input mask is a digit that may be left out, so the field can be empty;
        // tmsPressed then reads it as 0.
        caiNet.setInputMask(QStringLiteral("00;"));
        addItem(109, &caiNet);
        radioId.setFixedSize(50, 21);
        radioId.setAlignment(Qt::AlignCenter);
        radioId.setMaxLength(4);
        radioId.setInputMask(QStringLiteral("0000;"));
        addItem(110, &radioId);
        editor.setFixedSize(320, 60);
        addItem(111, &editor);
        // The width adds up the grid's eight columns: the dial's three, 320 for the display's four
        // and 40 for the key column.
        log.setFixedSize(dial.width() + 360, 100);
        addItem(112, &log);
        send.setFixedSize(70, 23);
        connect(&send, &QPushButton::pressed, this, &TTermDm::tmsPressed, Qt::UniqueConnection);
        addItem(113, &send);
    }

    place(101, 0, 3, 1, 4);
    place(102, 1, 0);
    place(103, 1, 1);
    place(104, 1, 2);
    place(100, 2, 0, 2, 3);
    place(105, 1, 3, 3, 4);
    place(5, 1, 7);
    place(7, 2, 7);
    place(6, 3, 7);
    place(0, 4, 0, 1, 3);
    for (int i = 0; i < 4; ++i)
        place(quint16(1 + i), 4, 3 + i);
    place(8, 4, 7);
    if (service) {
        place(106, 5, 0, 1, 3);
        place(107, 5, 3, 1, 2);
        place(108, 5, 5, 1, 2);
        place(114, 6, 0, 1, 3);
        place(109, 6, 3);
        place(115, 6, 4);
        place(110, 6, 5);
        place(113, 7, 6, 1, 2);
        place(111, 7, 0, 1, 6, Qt::AlignLeft | Qt::AlignVCenter);
        place(112, 8, 0, 1, 8, Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnFixedWidth(c, dial.width() / 3);
    // Four columns of 80 make up the display's width of 320, with one of the keys P1 to P4 below
    // each.
    for (int c = 3; c < 7; ++c)
        grid->setColumnFixedWidth(c, 80);
    grid->setColumnFixedWidth(7, keys[5].width());

    sizeFront();
    fitFront();
    show();
    // The display drops texts and indicators while it is off, so it is turned on before the
    // requests below go out.
    display.setOn(true);
    built = true;
    for (quint8 r = 1; r <= 4; ++r)
        xcmp.reqDisp(1, r);
    xcmp.reqTxCtrl(128, 255);
    xcmp.reqInd(1, 1);
    tmsSeq = 0;
    tms.sendSvc();
}

void TTermDm::clearPanel()
{
    display.setOn(false);
    hide();
    resetSize();
    clearGrid();
    disconnectKeys();
    disconnect(&send, &QPushButton::pressed, this, &TTermDm::tmsPressed);
    // These are the nine ids that buildPanel gave to addKey; a key added there must be listed here
    // too.
    for (quint8 k : {0, 5, 7, 6, 8, 1, 2, 3, 4})
        removeKey(k);
    removeKeys();
}

void TTermDm::XcmpInd()
{
    XcmpIndRec r;
    while (xcmp.getInd(&r)) {
        // A count of 1 is raised to 2 before an LED sees it; other counts pass unchanged. The
        // display's indicators use the state alone.
        if (r.count == 1)
            r.count = 2;
        switch (r.id) {
        case 11: leds[6].SetState(r.state, r.count, r.bits, r.time, r.repeat); break;
        case 15: leds[7].SetState(r.state, r.count, r.bits, r.time, r.repeat); break;
        case 12: leds[8].SetState(r.state, r.count, r.bits, r.time, r.repeat); break;
        case 1: display.setMonitor(r.state); break;
        case 4: display.setScan(r.state); break;
        case 7: display.setDirect(r.state); break;
        case 13: display.setPwr(r.state); break;
        case 14: display.setRssi(r.state); break;
        case 175: display.setBluetooth(r.state); break;
        default: break;
        }
    }
}

void TTermDm::tmsPressed()
{
    const quint32 cai = caiNet.text().toUInt();
    const quint32 id = radioId.text().toUInt() & 0xFFFFFF;
    TmsTxtRec r;
    r.seq = tmsSeq;
    r.addr = cai << 24 | id;
    r.text = editor.toPlainText();
    // The cast wraps the sequence number from 255 to 0.
    tmsSeq = quint8(tmsSeq + 1);
    tms.sendTxt(r);
}

// Inserts at the start of the document, so the newest entry is on top. The separate cursor leaves
// the log's own cursor and selection to the user.
void TTermDm::logLine(quint8 seq, quint32 addr, const QString& tail)
{
    QTextCursor c(log.document());
    c.movePosition(QTextCursor::Start);
    c.insertText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("->SeqN=") +
                 QString::number(seq) + QStringLiteral("; Address=") + QHostAddress(addr).toString() + tail +
                 QStringLiteral("\r"));
}

void TTermDm::TmsTxt()
{
    TmsTxtRec r;
    while (tms.getTxt(&r))
        logLine(r.seq, r.addr, QStringLiteral("; Text=") + r.text);
}

void TTermDm::TmsAck()
{
    TmsAckRec r;
    while (tms.getAck(&r)) {
        // A positive answer empties the editor; after a negative one the text stays and can be
        // sent again.
        if (r.positive)
            editor.clear();
        logLine(r.seq, r.addr, QStringLiteral("; Ack=") + (r.positive ? QStringLiteral("YES") : QStringLiteral("NO")));
    }
}
