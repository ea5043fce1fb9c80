/*
 * Builds one form of seven settings and moves it to and from an EncoderCfg record, for both
 * directions of a port's network audio. The two public constructors differ only in the flag they
 * pass to the protected one, which builds the widgets, presets them at level 0 and calls finish().
 * Load and Store translate between packed record fields and widget values, while loadAll and
 * storeAll adapt them to the untyped blocks of the base window. The rate must be set before the
 * packet length, because ChgRate sets the upper limit of the packet box.
 */
#include "settings/audio/WDevNtEncoder.h"
#include "link/TDevThread.h"
#include "terminal/engine/VocRate.h"
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Levels that see the voice activity and noise suppressor rows; in the transmit window they also
// get the whole rate list.
bool fullLevel(int level) { return level == 6 || level == 10; }

// A box with no selected item gives an invalid QVariant, which reads as 0 here.
int dataOf(const QComboBox* box)
{
    const QVariant d = box->currentData();
    return d.type() == QVariant::Int ? d.toInt() : 0;
}

// A value without an entry selects the first one, so a later Store writes that entry's value
// instead. For example, the two-bit VAD field can hold 3, which has no entry and shows as the
// first.
void selectData(QComboBox* box, int value)
{
    const int i = box->findData(value);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

// Frames of a rate code in one packet, kept in 8 bits as the controller keeps them.
int rateFrames(int code) { return quint8(vocRateFrames(unsigned(code) & 0xFF)); }
} // namespace

WDevNtEncoder::WDevNtEncoder(QWidget* mainWindow, TDevThread* link, EncoderCfg* block, int port_, int level_)
    : WDevNtEncoder(mainWindow, link, block, port_, level_, false)
{
}

WDevNtEncoderBack::WDevNtEncoderBack(QWidget* mainWindow, TDevThread* link, EncoderCfg* block, int port_, int level_)
    : WDevNtEncoder(mainWindow, link, block, port_, level_, true)
{
}

WDevNtEncoder::WDevNtEncoder(QWidget* mainWindow, TDevThread* link, EncoderCfg* block, int port_, int level_,
                             bool back_)
    : WSettingsWin(mainWindow, block, int(sizeof(EncoderCfg)), level_,
                   Frame{":/images/encoder.png", false, fullLevel(level_), false, fullLevel(level_) ? 37 : 75})
    , back(back_)
    , port(port_)
{
    // The widgets must exist before defaultsAll writes to them; back is already set by the
    // initialiser list, and build reads it.
    build(link);
    if (level_ == 0)
        defaultsAll();
    finish();
}

void WDevNtEncoder::build(TDevThread* link)
{
    const bool full = fullLevel(level());
    // The two columns plus 29 pixels add up to the window width: at width 400 the labels get 231,
    // the fields 140 and the combo boxes 138.
    const int labelW = int(width() * 0.65 - 29);
    const int fieldW = width() - 29 - labelW;
    const int comboW = fieldW - 2;
    auto* form = new QWidget;
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->setColumnMinimumWidth(0, labelW);
    grid->setColumnMinimumWidth(1, fieldW);

    // The number of each item is kept as item data, so loading and storing go by value and not by
    // position in the list.
    auto combo = [&](std::initializer_list<std::pair<QString, int>> items) {
        auto* c = new QComboBox(form);
        c->setFixedSize(comboW, 20);
        for (const auto& it : items)
            c->addItem(it.first, it.second);
        return c;
    };
    auto spin = [&](int hi, int step) {
        auto* s = new QSpinBox(form);
        s->setFixedSize(comboW / 2, 20);
        s->setRange(0, hi);
        s->setSingleStep(step);
        return s;
    };
    ctrlBox = combo({{QStringLiteral("Постоянный"), 0},
                     {QStringLiteral("Управление по") + (back ? QStringLiteral(" РТТ") : QStringLiteral(" CSQ")), 1}});
    rateBox = combo({});
    // The transmit window leaves out codes 1 to 9 unless the level is full. The code is stored as
    // an int, the type that dataOf and ChgRate check for.
    for (quint16 code : VocRateListOrder)
        if (!(back && !full && code >= 1 && code <= 9))
            rateBox->addItem(vocRateText(code), int(code));
    packet = spin(160, 20);
    vadBox = combo({{QStringLiteral("Отключено"), 0},
                    {QStringLiteral("Режим") + QStringLiteral(" VAD"), 1},
                    {QStringLiteral("Режим") + QStringLiteral(" VBR"), 2}});
    vadGain = spin(255, 1);
    ancBox = combo({{QStringLiteral("Отключен"), 0}, {QStringLiteral("Включен"), 1}});
    ancGain = spin(255, 1);

    const QString labels[7] = {
        QStringLiteral("Управление работой") + QStringLiteral(":"),
        QStringLiteral("Режим кодирования") + QStringLiteral(":"),
        QStringLiteral("Длительность аудио пакета") + QStringLiteral(", ") + QStringLiteral("мс") + QStringLiteral(":"),
        QStringLiteral("Голосовое управление") + QStringLiteral(":"),
        QStringLiteral("Усиление") + QStringLiteral(" VAD, 0..255:"),
        QStringLiteral("Шумоподавитель") + QStringLiteral(":"),
        QStringLiteral("Усиление") + QStringLiteral(" ANC, 0..255:"),
    };
    QWidget* fields[7] = {ctrlBox, rateBox, packet, vadBox, vadGain, ancBox, ancGain};
    for (int r = 0; r < 7; ++r) {
        // Rows 3 to 6 are shown only at the full service levels; their values load and
        // store all the same.
        if (r >= 3 && !full) {
            // The field already has the form as its parent, so without hide() it would appear on
            // the form outside the grid.
            fields[r]->hide();
            continue;
        }
        grid->addWidget(new QLabel(labels[r], form), r, 0, Qt::AlignLeft);
        grid->addWidget(fields[r], r, 1, Qt::AlignLeft);
        grid->setRowMinimumHeight(r, 20);
    }
    form->setFixedHeight(form->sizeHint().height());
    body()->insertWidget(0, form, 0, Qt::AlignTop);

    // The activated signal comes only from the user's choice, not from setCurrentIndex, so Load
    // and defaultsAll call ChgRate themselves.
    connect(rateBox, QOverload<int>::of(&QComboBox::activated), this, &WDevNtEncoder::ChgRate);
    if (QPushButton* b = controlButton())
        connect(b, &QPushButton::toggled, this, &WDevNtEncoder::Test);
    if (link && level() != 0)
        connect(link, &TDevThread::conn, this, &WDevNtEncoder::Conn);
}

// Limits the packet box to the frames the rate allows, at 20 ms each. With a limit of 2 frames the
// maximum is 40, so 100 drops to 40 while 20 stays. A rate with no frames, or an invalid index
// whose code 0 gives none, forces the packet to 0.
void WDevNtEncoder::ChgRate(int index)
{
    const QVariant d = rateBox->itemData(index);
    const int code = d.type() == QVariant::Int ? d.toInt() : 0;
    const int frames = rateFrames(code);
    if (frames != 0) {
        // Read before the limit changes, since lowering the maximum clamps the value at once.
        const int v = packet->value();
        packet->setMaximum(20 * frames);
        if (v / 20 >= frames)
            packet->setValue(20 * frames);
        return;
    }
    packet->setMaximum(0);
}

void WDevNtEncoder::Test(bool) {}

// Any connection change releases the button, so a check made before a break does not survive it.
void WDevNtEncoder::Conn(bool on)
{
    if (QPushButton* b = controlButton()) {
        b->setChecked(false);
        b->setEnabled(on);
    }
}

// In flags, bit 0 is the control mode, bits 1 and 2 the voice activity mode and bit 3 the noise
// suppressor. For example, 13 gives control 1, mode 2 (VBR) and suppressor on.
void WDevNtEncoder::Load(EncoderCfg* b)
{
    selectData(ctrlBox, b->flags & 1);
    selectData(vadBox, (b->flags >> 1) & 3);
    selectData(ancBox, (b->flags >> 3) & 1);
    selectData(rateBox, b->rate);
    // Must come before the packet value is set, or the limit of the previous rate could cut it.
    ChgRate(rateBox->currentIndex());
    const int limit = rateFrames(b->rate);
    if (b->frames > limit) {
        // A packet longer than the rate allows is corrected in the record at once.
        b->frames = quint16(limit);
    }
    packet->setValue(20 * b->frames);
    // Gains are kept shifted left by 7 bits: 126 on the form is 16128 in the record. The low 7
    // bits are dropped on loading and come back as zeros.
    vadGain->setValue((b->vadGain >> 7) & 0xFF);
    ancGain->setValue((b->ancGain >> 7) & 0xFF);
}

void WDevNtEncoder::Store(EncoderCfg* b) const
{
    b->flags = quint8((dataOf(ctrlBox) & 1) | (dataOf(vadBox) & 3) << 1 | (dataOf(ancBox) & 1) << 3);
    b->res = 0;
    b->rate = quint16(dataOf(rateBox));
    // Whole frames only: a typed length of 50 ms is stored as 2 frames.
    b->frames = quint16(packet->value() / 20);
    b->vadGain = quint16((vadGain->value() << 7) & 0x7FFF);
    b->ancGain = quint16((ancGain->value() << 7) & 0x7FFF);
}

// The const is cast away because Load may lower the frame count in the block it is given.
void WDevNtEncoder::loadAll(const void* work) { Load(static_cast<EncoderCfg*>(const_cast<void*>(work))); }

bool WDevNtEncoder::storeAll(void* work)
{
    Store(static_cast<EncoderCfg*>(work));
    return true;
}

void WDevNtEncoder::defaultsAll()
{
    // Transmit starts out keyed by PTT, receive as constant.
    selectData(ctrlBox, back ? 1 : 0);
    selectData(vadBox, 0);
    selectData(ancBox, 0);
    selectData(rateBox, VocRateUlaw);
    ChgRate(rateBox->currentIndex());
    packet->setValue(20);
    vadGain->setValue(126);
    ancGain->setValue(126);
}
