/*
 * Shows the value bytes of a codec block as dials, spin boxes and check boxes on two pages, and
 * encodes them back. A user change takes two paths through signal mappers: one carries the
 * control's index to the method that updates its partner or dependents, the other carries the
 * number of the block word to chgData. Load and Defaults set the controls and then run the same
 * update methods directly. Store edits single bit fields in place, so the block must hold its base
 * words beforehand. The input page also decides, through stsAgc, whether the other page is usable.
 */
#include "settings/audio/WDevCodecInpPages.h"
#include <QCheckBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalMapper>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The value byte of word i of a codec block.
quint8 val(const quint8* block, int i) { return block[2 * i]; }
// Returns a reference so that Store can change the value byte in place and leave byte 2 * i + 1
// alone.
quint8& val(quint8* block, int i) { return block[2 * i]; }

// Target level of the gain control by dial code, and the spin box step there.
const double targetLevel[8] = {-5.5, -8, -10, -12, -14, -17, -20, -24};
// With these steps one click lands in the band that chgSpin gives to the neighbouring level: from
// -17 a step of 3 goes down to -20, code 6, or up to -14, code 4.
const double targetStep[8] = {2.5, 2, 2, 2, 2, 3, 3, 4};

// Word written by each control and switch of the "Вход" page.
const int pgaControlWord[5] = {0, 1, 2, 8, 3};
const int pgaSwitchWord[6] = {0, 0, 1, 2, 8, 4};

// Settings of one spin box and dial pair. The first four are in dB, the dial's range and start in
// register codes. init and dialInit must mean the same setting, since both are applied before any
// signal is connected.
struct SpinSpec {
    double lo, hi, step, init;
    int dialMax, dialInit, page;
    double notch;
    bool inverted;
};
// In order: level of input 1, level of input 2, gain, output target level, maximum gain. The dial
// maximum follows from the range and the step where steps are even: 12 / 1.5 = 8 and 59.5 / 0.5 =
// 119.
const SpinSpec pgaSpec[5] = {
    {-12, 0, 1.5, -12, 8, 8, 2, 1.5, true},
    {-12, 0, 1.5, -12, 8, 8, 2, 1.5, true},
    {0, 59.5, 0.5, 0, 119, 0, 8, 2, false},
    {-24, -5, 4, -24, 7, 7, 2, 1, true},
    {0, 59.5, 0.5, 0, 119, 0, 8, 2, false},
};

QFrame* groupFrame(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

QLabel* bold(const QString& title, QWidget* parent)
{
    return new QLabel(QStringLiteral("<b><bold>") + title + QStringLiteral("</b>"), parent);
}

// A label with a 20 x 20 check box at its right.
QWidget* checkRow(const QString& text, QCheckBox* box, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(new QLabel(text, row));
    // The check boxes are created without a parent; this hands them to the row, so that Qt deletes
    // them with it.
    box->setParent(row);
    box->setFixedSize(20, 20);
    h->addWidget(box);
    return row;
}

QDial* newDial(QWidget* parent, int max, int init, int page, double notch, bool inverted)
{
    auto* d = new QDial(parent);
    d->setFixedSize(60, 60);
    d->setRange(0, max);
    d->setSingleStep(1);
    d->setPageStep(page);
    d->setNotchTarget(notch);
    d->setNotchesVisible(true);
    // An inverted dial has its largest code at the left, which puts -12 dB (code 8) over the low
    // end label and 0 dB (code 0) over the high one.
    d->setInvertedAppearance(inverted);
    d->setValue(init);
    return d;
}

QString number(double v) { return QString::number(v, 'g', 6); }
} // namespace

WDevCodecInpPga::WDevCodecInpPga(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    chkMap = new QSignalMapper(this);
    spinMap = new QSignalMapper(this);
    dialMap = new QSignalMapper(this);
    testMap = new QSignalMapper(this);

    const int W = width();
    auto* box = new QWidget(this);
    box->setFixedWidth(W);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    for (int c = 0; c < 4; ++c)
        grid->setColumnMinimumWidth(c, W / 4 - 4);

    for (int i = 0; i < 6; ++i)
        sw[i] = new QCheckBox;

    // A spin box with "дБ" at its right, the dial below, the range ends under it.
    auto dialCell = [&](int i, QWidget* parentW) {
        const SpinSpec& s = pgaSpec[i];
        auto* cell = new QWidget(parentW);
        auto* g = new QGridLayout(cell);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(1);
        spin[i] = new QDoubleSpinBox(cell);
        spin[i]->setFixedSize(50, 22);
        spin[i]->setDecimals(1);
        // The range must come before the value: a new QDoubleSpinBox starts at 0 to 99.99 and
        // would clamp -12 to 0.
        spin[i]->setRange(s.lo, s.hi);
        spin[i]->setSingleStep(s.step);
        spin[i]->setValue(s.init);
        dial[i] = newDial(cell, s.dialMax, s.dialInit, s.page, s.notch, s.inverted);
        g->addWidget(spin[i], 0, 0, Qt::AlignRight);
        g->addWidget(new QLabel(QStringLiteral("дБ"), cell), 0, 1, Qt::AlignLeft);
        g->addWidget(dial[i], 1, 0, 1, 2, Qt::AlignCenter);
        g->addWidget(new QLabel(number(s.lo), cell), 2, 0, Qt::AlignLeft);
        g->addWidget(new QLabel(number(s.hi), cell), 2, 1, Qt::AlignRight);
        return cell;
    };

    const QString inputTitle[2] = {QStringLiteral("Вход") + QStringLiteral(" 1"),
                                   QStringLiteral("Вход") + QStringLiteral(" 2")};
    for (int in = 0; in < 2; ++in) {
        QFrame* f = groupFrame(box);
        auto* g = new QGridLayout(f);
        g->setContentsMargins(2, 2, 2, 2);
        g->addWidget(bold(inputTitle[in], f), 0, 0, 1, 2, Qt::AlignCenter);
        auto* sws = new QWidget(f);
        auto* v = new QVBoxLayout(sws);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(checkRow(QStringLiteral("Включить"), sw[in == 0 ? 0 : 2], sws));
        if (in == 0)
            v->addWidget(checkRow(QStringLiteral("Дифф. вход"), sw[1], sws));
        v->addStretch();
        g->addWidget(sws, 1, 0);
        g->addWidget(dialCell(in, f), 1, 1);
        grid->addWidget(f, 0, 2 * in, 1, 2);
    }
    {
        QFrame* f = groupFrame(box);
        auto* v = new QVBoxLayout(f);
        v->setContentsMargins(2, 2, 2, 2);
        v->addWidget(bold(QStringLiteral("Усилитель"), f), 0, Qt::AlignCenter);
        v->addWidget(checkRow(QStringLiteral("Включить"), sw[3], f));
        v->addWidget(checkRow(QStringLiteral("Режим АРУ"), sw[4], f));
        v->addWidget(checkRow(QStringLiteral("Огранич."), sw[5], f));
        v->addStretch();
        grid->addWidget(f, 1, 0);
    }
    const QString titles[3] = {QStringLiteral("Усиление"), QStringLiteral("Уровень вых."),
                               QStringLiteral("Макс. усиление")};
    for (int k = 0; k < 3; ++k) {
        QFrame* f = groupFrame(box);
        auto* v = new QVBoxLayout(f);
        v->setContentsMargins(2, 2, 2, 2);
        v->addWidget(bold(titles[k], f), 0, Qt::AlignCenter);
        v->addWidget(dialCell(2 + k, f));
        grid->addWidget(f, 1, 1 + k);
    }
    // Taken only after all groups are in the grid, so that the size hint covers them.
    box->setFixedHeight(box->sizeHint().height());
    addWidget(box);

    // The overload without arguments looks up the mapping by the sending object, so one mapper
    // serves a whole set of controls. A control sits in testMap as well, where the same signal
    // yields its block word instead of its index.
    const auto map = qOverload<>(&QSignalMapper::map);
    for (int i = 0; i < 5; ++i) {
        connect(spin[i], qOverload<double>(&QDoubleSpinBox::valueChanged), spinMap, map);
        connect(spin[i], qOverload<double>(&QDoubleSpinBox::valueChanged), testMap, map);
        connect(dial[i], &QDial::valueChanged, dialMap, map);
        connect(dial[i], &QDial::valueChanged, testMap, map);
        spinMap->setMapping(spin[i], i);
        dialMap->setMapping(dial[i], i);
        testMap->setMapping(spin[i], pgaControlWord[i]);
        testMap->setMapping(dial[i], pgaControlWord[i]);
    }
    for (int i = 0; i < 6; ++i) {
        connect(sw[i], &QCheckBox::toggled, chkMap, map);
        connect(sw[i], &QCheckBox::toggled, testMap, map);
        chkMap->setMapping(sw[i], i);
        testMap->setMapping(sw[i], pgaSwitchWord[i]);
    }
    connect(chkMap, &QSignalMapper::mappedInt, this, &WDevCodecInpPga::chgChk);
    connect(spinMap, &QSignalMapper::mappedInt, this, &WDevCodecInpPga::chgSpin);
    connect(dialMap, &QSignalMapper::mappedInt, this, &WDevCodecInpPga::chgDial);
    connect(testMap, &QSignalMapper::mappedInt, this, &WDevCodecInpPga::chgTest);
    // The starting values were set before the connections existed, so the pairing and enabling
    // rules are run once by hand here. For the switches this brings the disabled state in line
    // with all boxes being unchecked.
    for (int i = 0; i < 5; ++i)
        chgDial(i);
    for (int i = 0; i < 6; ++i)
        chgChk(i);
    setObjectName(QStringLiteral("Вход"));
}

void WDevCodecInpPga::chgTest(int word) { emit chgData(word); }

// Moves the dial to the code of the value in the spin box. If the dial changes, its signal calls
// chgDial, which writes the exact value of that code back; the exchange ends once neither control
// changes.
void WDevCodecInpPga::chgSpin(int i)
{
    if (i < 0 || i > 4)
        return;
    const double v = spin[i]->value();
    switch (i) {
    case 0:
    // The cast goes toward 0 dB: -4.0 / -1.5 = 2.67 gives code 2, and when that moves the dial,
    // chgDial shows -3.
    case 1: dial[i]->setValue(int(std::trunc(v / -1.5))); break;
    case 2:
    case 4: dial[i]->setValue(int(std::trunc(2 * v))); break;
    case 3: {
        // A value between two levels is pulled to one of them: -9 is below -8 but not below -10,
        // so it takes code 2 and is shown as -10. An exact level maps to its own code, which ends
        // the nested call that setValue below sets off.
        const int code = v < -20 ? 7 : v < -17 ? 6 : v < -14 ? 5 : v < -12 ? 4 : v < -10 ? 3 : v < -8 ? 2 : v < -6 ? 1 : 0;
        spin[3]->setSingleStep(targetStep[code]);
        spin[3]->setValue(targetLevel[code]);
        dial[3]->setValue(code);
        break;
    }
    default: break;
    }
}

void WDevCodecInpPga::chgDial(int i)
{
    if (i < 0 || i > 4)
        return;
    const int d = dial[i]->value();
    switch (i) {
    case 0:
    // Multiples of 1.5 and 0.5 are exact in a double, so chgSpin arrives at the same code again:
    // dial 5 of the gain gives 2.5, and trunc(2 * 2.5) is 5.
    case 1: spin[i]->setValue(-1.5 * d); break;
    case 2:
    case 4: spin[i]->setValue(0.5 * d); break;
    case 3:
        // Keeps the index inside the two eight-entry tables.
        if (d >= 0 && d <= 7) {
            spin[3]->setSingleStep(targetStep[d]);
            spin[3]->setValue(targetLevel[d]);
        }
        break;
    default: break;
    }
}

// Gain by hand without automatic gain control; target level, maximum gain and
// limiting with it; the "АРУ" page usable only with it.
void WDevCodecInpPga::agcRule()
{
    const bool amp = sw[3]->isChecked();
    const bool agc = sw[4]->isChecked();
    // With the amplifier off, neither mode applies whatever sw[4] says, and all controls handled
    // here are disabled.
    const bool manual = amp && !agc;
    spin[2]->setEnabled(manual);
    dial[2]->setEnabled(manual);
    for (int i = 3; i <= 4; ++i) {
        spin[i]->setEnabled(amp && agc);
        dial[i]->setEnabled(amp && agc);
    }
    sw[5]->setEnabled(amp && agc);
    emit stsAgc(amp && agc);
}

// Enables what depends on switch i. Switches 1 and 5 control no other widget, so they fall through
// to the default.
void WDevCodecInpPga::chgChk(int i)
{
    switch (i) {
    case 0: {
        const bool on = sw[0]->isChecked();
        spin[0]->setEnabled(on);
        dial[0]->setEnabled(on);
        sw[1]->setEnabled(on);
        break;
    }
    case 2: {
        const bool on = sw[2]->isChecked();
        spin[1]->setEnabled(on);
        dial[1]->setEnabled(on);
        break;
    }
    case 3:
        sw[4]->setEnabled(sw[3]->isChecked());
        agcRule();
        break;
    case 4:
        // With the amplifier off, case 3 has already disabled everything agcRule governs, so the
        // mode switch has nothing to change.
        if (sw[3]->isChecked())
            agcRule();
        break;
    default: break;
    }
}

// QDial emits nothing when the value stays the same, so chgDial is called directly to bring the
// spin box in line in that case too.
void WDevCodecInpPga::setDial(int id, int value)
{
    dial[id]->setValue(value);
    chgDial(id);
}

// Runs the enabling rule even if the box already has this state and toggled is not emitted.
void WDevCodecInpPga::setSwitch(int id, bool on)
{
    sw[id]->setChecked(on);
    chgChk(id);
}

// Decodes the value bytes into the controls. Signals are not blocked here, so a control that
// changes during loading also reports its word through chgData.
void WDevCodecInpPga::Load(const quint8* b)
{
    const quint8 v0 = val(b, 0), v1 = val(b, 1), v2 = val(b, 2), v3 = val(b, 3), v4 = val(b, 4), v8 = val(b, 8);
    // Codes 9 to 15 are shown as 8, the lowest level (-12 dB). Code 15 also marks the input as
    // switched off, which is read separately for switch 0 below.
    setDial(0, qMin((v0 >> 3) & 15, 8));
    // Port 0 keeps the level in the high nibble and port 1 in the low one: 0x2F on port 0 and 0xF2
    // on port 1 both mean code 2.
    setDial(1, port == 0 ? qMin(v1 >> 4, 8) : qMin(v1 & 15, 8));
    // Seven bits can hold up to 127; QDial limits the value to its maximum of 119. The same goes
    // for dial 4 below.
    setDial(2, v2 & 0x7F);
    setDial(3, (v8 >> 4) & 7);
    setDial(4, v3 >> 1);
    setSwitch(0, ((v0 >> 3) & 15) != 15);
    setSwitch(1, v0 & 0x80);
    setSwitch(2, (port == 0 ? v1 >> 4 : v1 & 15) != 15);
    setSwitch(3, v0 & 0x04);
    setSwitch(4, v8 & 0x80);
    setSwitch(5, v4 & 0x01);
}

// Encodes the controls into their bit fields. The levels are written before the switches, because
// an input that is off has to overwrite its level field with 15. Its level is therefore not kept:
// after loading, the dial stands at -12 dB.
bool WDevCodecInpPga::Store(quint8* b)
{
    quint8& v0 = val(b, 0);
    quint8& v1 = val(b, 1);
    quint8& v2 = val(b, 2);
    quint8& v3 = val(b, 3);
    quint8& v4 = val(b, 4);
    quint8& v8 = val(b, 8);
    // Bits 3 to 6 take the level: dial 2 gives 0x10, and the switch for input 1 being off turns
    // the field into 0x78.
    v0 = quint8((v0 & ~0x78) | (dial[0]->value() & 15) << 3);
    // The nibble not used by this port is filled with 15, the same code that marks an input as
    // off.
    v1 = port == 0 ? quint8(dial[1]->value() << 4 | 0x0F) : quint8(0xF0 | (dial[1]->value() & 15));
    v2 = quint8((v2 & 0x80) | (dial[2]->value() & 0x7F));
    v8 = quint8((v8 & ~0x70) | (dial[3]->value() & 7) << 4);
    // The code sits above bit 0, which keeps its value: dial 64 (32 dB) gives 0x80.
    v3 = quint8(dial[4]->value() << 1 | (v3 & 1));
    if (!sw[0]->isChecked())
        v0 |= 0x78;
    v0 = quint8(sw[1]->isChecked() ? v0 | 0x80 : v0 & ~0x80);
    if (!sw[2]->isChecked())
        v1 = 0xFF;
    v0 = quint8(sw[3]->isChecked() ? v0 | 0x04 : v0 & ~0x04);
    v2 = quint8(sw[3]->isChecked() ? v2 & ~0x80 : v2 | 0x80);
    v8 = quint8(sw[4]->isChecked() ? v8 | 0x80 : v8 & ~0x80);
    // Bit 0 is this page's only bit in word 4; the others belong to the noise controls of the
    // gain-control page and must survive.
    v4 = quint8(sw[5]->isChecked() ? v4 | 0x01 : v4 & ~0x01);
    return true;
}

// Picks a row by the low byte of RadMode. A mode outside 0 to 5 leaves all controls as they are.
void WDevCodecInpPga::Defaults()
{
    // d holds dial codes in the order of pgaSpec, on the states in the order of sw. The 4 and 64
    // that end each row stand for -14 dB and 32 dB.
    struct Row {
        int d[5];
        bool on[6];
    };
    const Row transit = {{0, 8, 0, 4, 64}, {true, true, false, true, false, false}};
    const Row radio = {{0, 8, 5, 4, 64}, {true, true, false, true, false, false}};
    // Input 2 is on at 0 dB and input 1 is off here, the reverse of the two rows above.
    const Row gm = {{8, 0, 0, 4, 64}, {false, false, true, true, false, false}};
    const Row off = {{8, 8, 0, 4, 64}, {false, false, false, false, false, false}};
    const Row* r = nullptr;
    switch (RadMode & 0xFF) {
    case 0: r = &transit; break;
    case 1:
    case 3:
    case 4: r = &radio; break;
    case 2: r = &gm; break;
    case 5: r = &off; break;
    default: return;
    }
    for (int i = 0; i < 5; ++i)
        setDial(i, r->d[i]);
    for (int i = 0; i < 6; ++i)
        setSwitch(i, r->on[i]);
}

WDevCodecInpAgc::WDevCodecInpAgc(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    chkMap = new QSignalMapper(this);
    dialMap = new QSignalMapper(this);
    testMap = new QSignalMapper(this);

    const int W = width();
    auto* box = new QWidget(this);
    box->setFixedWidth(W);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    grid->setColumnMinimumWidth(0, W / 2 - 4);
    grid->setColumnMinimumWidth(1, W / 2 - 4);

    // left and right label the ends of the dial as seen, so on an inverted dial left belongs to
    // the largest code.
    struct DialSpec {
        const char* title;
        int max, page;
        bool inverted;
        const char *left, *right, *unit;
    };
    const DialSpec specs[5] = {
        {"Нарастание", 7, 2, false, "50", "4000", "мс"}, {"Спад", 7, 2, false, "7", "896", "мс"},
        {"Сигнал", 7, 2, false, "0", "32", "мс"},        {"Шум", 31, 4, false, "0", "1536", "мс"},
        {"Уровень", 31, 4, true, "-90", "Откл.", "дБ"},
    };
    // Dials 2 and 3 share word 7, and dial 4 shares word 4 with the four check boxes, which are
    // mapped to it below.
    const int wordOf[5] = {6, 5, 7, 7, 4};
    auto dialCell = [&](int i, QWidget* parentW) {
        const DialSpec& s = specs[i];
        auto* cell = new QWidget(parentW);
        auto* g = new QGridLayout(cell);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(1);
        field[i] = new QLineEdit(cell);
        field[i]->setReadOnly(true);
        field[i]->setFixedSize(45, 20);
        field[i]->setAlignment(Qt::AlignCenter);
        // Both starting codes put the pointer at the left end: 31 on the inverted level dial (-90
        // dB), 0 on the others.
        dial[i] = newDial(cell, s.max, i == 4 ? 31 : 0, s.page, 1, s.inverted);
        g->addWidget(new QLabel(QString::fromUtf8(s.title), cell), 0, 0, 1, 2, Qt::AlignCenter);
        g->addWidget(field[i], 1, 0, Qt::AlignRight);
        g->addWidget(new QLabel(QString::fromUtf8(s.unit), cell), 1, 1, Qt::AlignLeft);
        g->addWidget(dial[i], 2, 0, 1, 2, Qt::AlignCenter);
        g->addWidget(new QLabel(QString::fromUtf8(s.left), cell), 3, 0, Qt::AlignLeft);
        g->addWidget(new QLabel(QString::fromUtf8(s.right), cell), 3, 1, Qt::AlignRight);
        return cell;
    };
    auto group = [&](const QString& title, int row, int col) {
        QFrame* f = groupFrame(box);
        auto* g = new QGridLayout(f);
        g->setContentsMargins(2, 2, 2, 2);
        g->addWidget(new QLabel(title, f), 0, 0, 1, 2, Qt::AlignCenter);
        grid->addWidget(f, row, col);
        return g;
    };
    QGridLayout* g = group(QStringLiteral("Время изменения усиления"), 0, 0);
    g->addWidget(dialCell(0, g->parentWidget()), 1, 0);
    g->addWidget(dialCell(1, g->parentWidget()), 1, 1);
    g = group(QStringLiteral("Время детектирования"), 0, 1);
    g->addWidget(dialCell(2, g->parentWidget()), 1, 0);
    g->addWidget(dialCell(3, g->parentWidget()), 1, 1);
    g = group(QStringLiteral("Шумоподавление"), 1, 0);
    g->addWidget(dialCell(4, g->parentWidget()), 1, 0);
    {
        auto* cell = new QWidget(g->parentWidget());
        auto* v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new QLabel(QStringLiteral("Порог"), cell), 0, Qt::AlignCenter);
        const QString texts[4] = {QStringLiteral("1 ") + QStringLiteral("дБ"), QStringLiteral("2 ") + QStringLiteral("дБ"),
                                  QStringLiteral("3 ") + QStringLiteral("дБ"), QStringLiteral("Откл.")};
        for (int i = 0; i < 4; ++i) {
            choice[i] = new QCheckBox;
            v->addWidget(checkRow(texts[i], choice[i], cell));
        }
        v->addStretch();
        g->addWidget(cell, 1, 1);
    }
    box->setFixedHeight(box->sizeHint().height());
    addWidget(box);

    const auto map = qOverload<>(&QSignalMapper::map);
    for (int i = 0; i < 5; ++i) {
        connect(dial[i], &QDial::valueChanged, dialMap, map);
        connect(dial[i], &QDial::valueChanged, testMap, map);
        dialMap->setMapping(dial[i], i);
        testMap->setMapping(dial[i], wordOf[i]);
    }
    for (int i = 0; i < 4; ++i) {
        connect(choice[i], &QCheckBox::toggled, chkMap, map);
        connect(choice[i], &QCheckBox::toggled, testMap, map);
        chkMap->setMapping(choice[i], i);
        testMap->setMapping(choice[i], 4);
    }
    connect(chkMap, &QSignalMapper::mappedInt, this, &WDevCodecInpAgc::chgChk);
    connect(dialMap, &QSignalMapper::mappedInt, this, &WDevCodecInpAgc::chgDial);
    connect(testMap, &QSignalMapper::mappedInt, this, &WDevCodecInpAgc::chgTest);
    // Fills the text fields for the first time, as the dials got their starting codes before the
    // connections were made.
    for (int i = 0; i < 5; ++i)
        chgDial(i);
    for (int i = 0; i < 4; ++i)
        chgChk(i);
    setObjectName(QStringLiteral("АРУ"));
}

QString WDevCodecInpAgc::shownValue(int control, int n)
{
    switch (control) {
    // The time doubles with each code from 50 on; code 6 gives 3200, and code 7 would give 6400
    // but is limited to 4000.
    case 0: return QString::number(qMin(50 << n, 4000));
    case 1: return QString::number(7 << n);
    case 2:
    case 3: {
        // Above code 7 the noise time grows in even steps of 64 instead of doubling: 8 gives 64
        // and 31 gives 64 * 24 = 1536.
        if (control == 3 && n > 7)
            return number(64.0 * (n - 7));
        // Doubles from 0.25, which is shown as 0 for code 0; code 1 gives 0.5 and code 7 gives 32.
        const double v = 0.25 * double(1 << n);
        return number(v < 0.5 ? 0 : v);
    }
    // Steps of 2 dB downwards: code 1 gives -30, code 31 gives -90.
    case 4: return n == 0 ? QStringLiteral("Откл.") : QString::number(-(28 + 2 * n));
    default: return QString();
    }
}

void WDevCodecInpAgc::chgTest(int word) { emit chgData(word); }

void WDevCodecInpAgc::chgDial(int i)
{
    if (i >= 0 && i < 5)
        field[i]->setText(shownValue(i, dial[i]->value()));
}

// Makes the four boxes exclude each other. Unchecking a box calls this method again for that box,
// and the isChecked test ends the nested call at once. A user can still uncheck the last box,
// leaving none checked.
void WDevCodecInpAgc::chgChk(int i)
{
    if (i < 0 || i > 3 || !choice[i]->isChecked())
        return;
    for (int k = 0; k < 4; ++k)
        if (k != i)
            choice[k]->setChecked(false);
}

void WDevCodecInpAgc::Load(const quint8* b)
{
    const quint8 v4 = val(b, 4), v5 = val(b, 5), v6 = val(b, 6), v7 = val(b, 7);
    // Each field is masked or shifted to fit its dial: three bits for 0 to 7, five bits for 0 to
    // 31.
    const int d[5] = {(v6 >> 2) & 7, (v5 >> 2) & 7, v7 & 7, v7 >> 3, (v4 >> 1) & 31};
    for (int i = 0; i < 5; ++i) {
        dial[i]->setValue(d[i]);
        chgDial(i);
    }
    // Two bits give 0 to 3, so the index always fits the four boxes: 0x80 gives 2, the box "3 дБ".
    const int c = v4 >> 6;
    choice[c]->setChecked(true);
    chgChk(c);
}

bool WDevCodecInpAgc::Store(quint8* b)
{
    quint8& v4 = val(b, 4);
    quint8& v5 = val(b, 5);
    quint8& v6 = val(b, 6);
    quint8& v7 = val(b, 7);
    // Sets bit 7, puts the code into bits 2 to 4 and keeps bits 0, 1, 5 and 6: dial 4 turns a zero
    // byte into 0x90. Word 5 below has the same layout.
    v6 = quint8(((v6 | 0x80) & ~0x1C) | (dial[0]->value() & 7) << 2);
    v5 = quint8(((v5 | 0x80) & ~0x1C) | (dial[1]->value() & 7) << 2);
    v7 = quint8((v7 & ~0x07) | (dial[2]->value() & 7));
    // Dial 2 fills the low three bits and dial 3 the upper five: codes 4 and 8 give 8 << 3 | 4 =
    // 0x44.
    v7 = quint8((v7 & 0x07) | (dial[3]->value() & 31) << 3);
    // The mask 0x3E spares bit 0, the limiting switch of the input page. Dial 21 gives 0x2A, and
    // box 2 then makes it 0xAA.
    v4 = quint8((v4 & ~0x3E) | (dial[4]->value() & 31) << 1);
    // The first checked box decides bits 6 and 7. With none checked they stay as the block has
    // them.
    for (int j = 0; j < 4; ++j)
        if (choice[j]->isChecked()) {
            v4 = quint8((v4 & 0x3F) | j << 6);
            break;
        }
    return true;
}

// These settings do not depend on RadMode. They are shown as 800, 112, 4 and 64 ms and -70 dB.
void WDevCodecInpAgc::Defaults()
{
    const int d[5] = {4, 4, 4, 8, 21};
    for (int i = 0; i < 5; ++i) {
        dial[i]->setValue(d[i]);
        chgDial(i);
    }
    // The direct call clears the other boxes even when box 2 was already checked and emits no
    // signal.
    choice[2]->setChecked(true);
    chgChk(2);
}
