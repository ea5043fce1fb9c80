/*
 * Implements the two pages of the recorder window, each converting between its widgets and a raw
 * block in Load and Store. The control page maps eight check boxes to the low four bits of two
 * flag words. The audio page maps four sources and an amplifier to codec words and reports each
 * user change by word number through chgData, so widget ids and word indexes must stay equal.
 */
#include "settings/audio/WDevNtRecoderPages.h"
#include "config/DevAudioCfg.h"
#include <QCheckBox>
#include <QDial>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalMapper>
#include <QSpinBox>

// The row is the block and the column the word: four sources, then the amplifier.
const quint8 WDevNtRecoderAud::Regs[2][5] = {{60, 61, 63, 64, 65}, {67, 68, 70, 71, 72}};

WDevNtRecoderCtrl::WDevNtRecoderCtrl(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    QWidget* box = newRowBox(0.8);
    const char* const rows[4][2] = {
        {"Сигнал микрофона, управление по", " PTT"},
        {"Сигнал микрофона, управление по индикатору", " TX"},
        {"Сигнал приемника, управление по", " CSQ"},
        {"Сигнал приемника, управление по индикатору", " RX"},
    };
    for (int r = 0; r < 2; ++r) {
        // A heading row, which has no field.
        addRow(box, QStringLiteral("<b><bold>") + QStringLiteral("Радио") + QStringLiteral(" ") + QString::number(r + 1) +
                        QStringLiteral(", ") + QStringLiteral("управление сигналами") + QStringLiteral("</b>"),
               nullptr);
        for (int b = 0; b < 4; ++b) {
            bit[r][b] = new QCheckBox;
            bit[r][b]->setFixedSize(20, 20);
            addRow(box, QString::fromUtf8(rows[b][0]) + QString::fromUtf8(rows[b][1]), bit[r][b]);
        }
    }
    endRowBox(box);
    setObjectName(QStringLiteral("Управление"));
}

// Bit b of a radio's word drives check box b: a value of 5 checks the PTT and CSQ boxes.
void WDevNtRecoderCtrl::Load(const quint8* block)
{
    const auto* c = reinterpret_cast<const RecoderCtrlCfg*>(block);
    for (int r = 0; r < 2; ++r)
        for (int b = 0; b < 4; ++b)
            bit[r][b]->setChecked((c->flags[r] >> b) & 1);
}

bool WDevNtRecoderCtrl::Store(quint8* block)
{
    auto* c = reinterpret_cast<RecoderCtrlCfg*>(block);
    for (int r = 0; r < 2; ++r) {
        // The word is built from zero, so bits above the fourth are cleared on saving.
        quint16 f = 0;
        for (int b = 0; b < 4; ++b)
            if (bit[r][b]->isChecked())
                f |= quint16(1u << b);
        c->flags[r] = f;
    }
    return true;
}

void WDevNtRecoderCtrl::Defaults()
{
    for (auto& radio : bit)
        for (QCheckBox* b : radio)
            b->setChecked(false);
}

WDevNtRecoderAud::WDevNtRecoderAud(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    // Two mappers share the dials: dialMap only refreshes the dB text, while testMap reports the
    // change to the window.
    dialMap = new QSignalMapper(this);
    testMap = new QSignalMapper(this);
    const int W = width();
    const int colW = W / 4 - 4;
    auto* box = new QWidget(this);
    box->setFixedWidth(W);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    for (int c = 0; c < 4; ++c)
        grid->setColumnMinimumWidth(c, colW);
    grid->addWidget(new QLabel(QStringLiteral("Селектор аудио сигналов"), box), 0, 0, 1, 4, Qt::AlignCenter);
    // Picks the map() overload without arguments, which finds the id from the sender; the value
    // carried by the signal is dropped.
    const auto map = qOverload<>(&QSignalMapper::map);
    const char* const titles[4] = {" 1 RX", " 1 TX", " 2 RX", " 2 TX"};
    for (int i = 0; i < 4; ++i) {
        src[i] = newMixSource(box, QStringLiteral("Радио") + QString::fromLatin1(titles[i]), colW);
        grid->addWidget(src[i].group, 1, i);
        connect(src[i].dial, &QDial::valueChanged, dialMap, map);
        dialMap->setMapping(src[i].dial, i);
        connect(src[i].dial, &QDial::valueChanged, testMap, map);
        connect(src[i].group, &QGroupBox::toggled, testMap, map);
        testMap->setMapping(src[i].dial, i);
        testMap->setMapping(src[i].group, i);
    }
    amp = newMixAmp(box, colW);
    grid->addWidget(amp.group, 2, 0);
    connect(amp.dial, &QDial::valueChanged, testMap, map);
    connect(amp.spin, qOverload<int>(&QSpinBox::valueChanged), testMap, map);
    connect(amp.group, &QGroupBox::toggled, testMap, map);
    // All three amplifier widgets report id 4, the index of the amplifier word.
    testMap->setMapping(amp.dial, 4);
    testMap->setMapping(amp.spin, 4);
    testMap->setMapping(amp.group, 4);
    connect(dialMap, &QSignalMapper::mappedInt, this, &WDevNtRecoderAud::chgDial);
    connect(testMap, &QSignalMapper::mappedInt, this, &WDevNtRecoderAud::chgTest);
    box->setFixedHeight(box->sizeHint().height());
    addWidget(box);
    setObjectName(QStringLiteral("Аудио"));
}

// The range check keeps the amplifier's id away from src, which has four entries.
void WDevNtRecoderAud::chgDial(int id)
{
    if (id >= 0 && id < 4)
        src[id].field->setText(dbText(src[id].dial->value()));
}

void WDevNtRecoderAud::chgTest(int id) { emit chgData(id); }

void WDevNtRecoderAud::Load(const quint8* block)
{
    const auto* a = reinterpret_cast<const RecoderAudCfg*>(block);
    for (int i = 0; i < 4; ++i) {
        setMixSource(src[i], codecRegValue(a[0].w[i]));
        // Called directly because a dial that already holds the loaded value emits no
        // valueChanged, and its text would stay stale.
        chgDial(i);
    }
    setMixAmp(amp, codecRegValue(a[0].w[4]));
}

// All ten words first get their register number with value 0, then the five of the first block get
// the values on the form. The second block is thus saved with zero values whatever it held before,
// and Load does not read it.
bool WDevNtRecoderAud::Store(quint8* block)
{
    auto* a = reinterpret_cast<RecoderAudCfg*>(block);
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 5; ++i)
            a[b].w[i] = codecReg(Regs[b][i], 0);
    for (int i = 0; i < 4; ++i)
        a[0].w[i] = codecReg(Regs[0][i], mixSourceValue(src[i]));
    a[0].w[4] = codecReg(Regs[0][4], mixAmpValue(amp));
    return true;
}

// Widgets that change here emit their signals as usual, so a reset also reaches chgData.
void WDevNtRecoderAud::Defaults()
{
    for (int i = 0; i < 4; ++i) {
        src[i].group->setChecked(true);
        src[i].dial->setValue(0);
        chgDial(i);
    }
    amp.group->setChecked(true);
    amp.dial->setValue(0);
    amp.spin->setValue(0);
}
