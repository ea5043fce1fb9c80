/*
 * Edits the general fields of a radio port: mode word, flags, synchronisation timer and microphone
 * mask. The choices cascade: the interface mode decides the list of devices, and the mode and
 * device together decide the output level and whether it can be changed. setMode handles the first
 * step and calls setDev for the second, which ends by emitting chgMode with the combined word.
 * Code that sets these boxes must therefore go in the order interface, device, level, or a later
 * step overwrites an earlier one.
 */
#include "settings/audio/WDevRadioMode.h"
#include "config/DevAudioCfg.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <cmath>

namespace {
struct Item {
    const char* text;
    int data;
};
const Item ifItems[] = {
    {"Отключен", RadIfOff}, {"Транзит аудио", RadIfAudio}, {"Радио IO", RadIfIo},
    {"Ретраслятор", RadIfRep}, {"MOTOROLA GM", RadIfGm},  {"MOTOROLA DM", RadIfDm},
};
const char* const noDevice = "--------";
const char* const undefined = "Не определен";
// Indexed by device type code, so the order must match the RadDev constants; code 0 has no name
// here and gets its text from the two strings above.
const char* const series[] = {nullptr, "Р/ст серии CM", "Р/ст серии GM", "Р/ст серии DM1000",
                              "Р/ст серии DM2600", "Р/ст серии DM4000"};

QCheckBox* newCheck(int w)
{
    auto* c = new QCheckBox;
    c->setFixedSize(w, w);
    return c;
}
} // namespace

WDevRadioMode::WDevRadioMode(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    QWidget* box = newRowBox(0.65);
    auto* grid = static_cast<QGridLayout*>(box->layout());
    grid->setContentsMargins(2, 2, 0, 2);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(2);
    grid->setColumnMinimumWidth(0, int(width() * 0.65));
    grid->setColumnMinimumWidth(1, int(width() * 0.35));
    const QSize comboSize(int(width() * 0.35 - 2), 20);

    ifBox = new QComboBox;
    ifBox->setFixedSize(comboSize);
    for (const Item& it : ifItems)
        ifBox->addItem(QString::fromUtf8(it.text), it.data);
    devBox = new QComboBox;
    devBox->setFixedSize(comboSize);
    levelBox = new QComboBox;
    levelBox->setFixedSize(70, 20);
    const char* const levels[] = {"10 ", "80 ", "350 ", "700 "};
    // The item data 0 to 3 is exactly what goes into the two level bits of the flags.
    for (int i = 0; i < 4; ++i)
        levelBox->addItem(QString::fromUtf8(levels[i]) + QStringLiteral("мВ"), i);
    powerFrom = newCheck(20);
    powerFor = newCheck(20);
    sync = newCheck(20);
    timer = new QDoubleSpinBox;
    timer->setFixedSize(70, 20);
    timer->setAlignment(Qt::AlignRight);
    timer->setDecimals(2);
    timer->setRange(0, 5156);
    // One step is one unit of the stored timer, 31.25 ms.
    timer->setSingleStep(31.25);

    micGrid = new QWidget;
    auto* mg = new QGridLayout(micGrid);
    mg->setContentsMargins(0, 0, 0, 0);
    mg->setSpacing(0);
    for (int n = 0; n < 8; ++n) {
        mg->addWidget(new QLabel(QString::number(n), micGrid), 0, n, Qt::AlignCenter);
        mic[n] = newCheck(18);
        mic[n]->setParent(micGrid);
        mg->addWidget(mic[n], 1, n, Qt::AlignLeft);
    }
    micGrid->setFixedSize(micGrid->sizeHint());

    addRow(box, QStringLiteral("Режим интерфейса:"), ifBox);
    addRow(box, QStringLiteral("Тип подключаемого устройства:"), devBox);
    addRow(box, QStringLiteral("Номинальный уровень выхода аудио") + QStringLiteral(" ТХ:"), levelBox);
    addRow(box, QStringLiteral("Питание от внешнего устройства") + QStringLiteral(":"), powerFrom);
    addRow(box, QStringLiteral("Питание для внешнего устройства") + QStringLiteral(":"), powerFor);
    addRow(box, QStringLiteral("Cинхронизации IP каналов") + QStringLiteral(":"), sync);
    addRow(box, QStringLiteral("Таймер синхронизации IP каналов, мс:"), timer);
    addRow(box, QStringLiteral("Включение трансляции\nаудио микрофона на IP каналы:"), micGrid);

    connect(ifBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &WDevRadioMode::setMode);
    connect(devBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &WDevRadioMode::setDev);
    // The interface items were added before the signals were connected, so the device list is
    // still empty and has to be filled by hand.
    setMode(ifBox->currentIndex());
    setObjectName(QStringLiteral("Режим"));
    Defaults();
    endRowBox(box);
}

// The device type goes in the high byte and the interface mode in the low one: device 3 with
// interface 2 gives 0x0302. An empty selection counts as device 0 or as RadIfOff.
quint16 WDevRadioMode::currentMode() const
{
    const QVariant d = devBox->currentData();
    const QVariant i = ifBox->currentData();
    const int dev = d.type() == QVariant::Int ? d.toInt() : 0;
    const int itf = i.type() == QVariant::Int ? i.toInt() : RadIfOff;
    return quint16(dev * 256 + (itf & 0xFF));
}

// Refills the device list for the chosen interface. Clearing and filling the box also fires setDev
// through its index signal, so one change can emit chgMode more than once, and receivers must cope
// with repeats. An index without an item changes nothing.
void WDevRadioMode::setMode(int index)
{
    const QVariant d = ifBox->itemData(index);
    if (d.type() != QVariant::Int)
        return;
    const int mode = d.toInt();
    devBox->clear();
    bool micOn = true;
    switch (mode) {
    case RadIfIo:
        devBox->addItem(QString::fromUtf8(undefined), 0);
        // The loop relies on the device constants being consecutive.
        for (int t = RadDevCm; t <= RadDevDm2600; ++t)
            devBox->addItem(QString::fromUtf8(series[t]), t);
        break;
    case RadIfDm:
        // There is no undefined entry in this mode, so a device is always selected and its type is
        // never 0.
        devBox->addItem(QString::fromUtf8(series[RadDevDm2600]), int(RadDevDm2600));
        devBox->addItem(QString::fromUtf8(series[RadDevDm4000]), int(RadDevDm4000));
        break;
    case RadIfRep:
        devBox->addItem(QString::fromUtf8(undefined), 0);
        for (int t = RadDevCm; t <= RadDevDm4000; ++t)
            devBox->addItem(QString::fromUtf8(series[t]), t);
        break;
    case RadIfGm:
        devBox->addItem(QString::fromUtf8(noDevice), 0);
        break;
    default: // audio transit, off
        devBox->addItem(QString::fromUtf8(noDevice), 0);
        // This only disables the boxes; their checks stay and are still stored.
        micOn = false;
        break;
    }
    micGrid->setEnabled(micOn);
    // Repeated by hand so that the level and the mode word match the finished list.
    setDev(devBox->currentIndex());
}

void WDevRadioMode::setDev(int index)
{
    const QVariant i = ifBox->currentData();
    const int mode = i.type() == QVariant::Int ? i.toInt() : 0;
    const QVariant d = devBox->itemData(index);
    // Reached with index -1 while the list is being cleared; no mode is announced then.
    if (d.type() != QVariant::Int)
        return;
    const int dev = d.toInt();
    // A known device fixes the level at entry 1, 80 mV. Without one the mode decides: audio
    // transit starts at 350 mV and radio IO and repeater at 80 mV, all three editable, while off
    // is locked at 10 mV.
    if (dev != 0) {
        levelBox->setEnabled(false);
        setComboData(levelBox, 1);
    } else {
        switch (mode) {
        case RadIfAudio: levelBox->setEnabled(true); setComboData(levelBox, 2); break;
        case RadIfIo:
        case RadIfRep: levelBox->setEnabled(true); setComboData(levelBox, 1); break;
        case RadIfGm:
        case RadIfDm: levelBox->setEnabled(false); setComboData(levelBox, 1); break;
        case RadIfOff: levelBox->setEnabled(false); setComboData(levelBox, 0); break;
        default: break;
        }
    }
    emit chgMode(quint16(dev * 256 + (mode & 0xFF)));
}

void WDevRadioMode::Load(const quint8* block)
{
    const auto* c = reinterpret_cast<const RadioPortCfg*>(block);
    // Selecting the interface refills the device list, and selecting the device presets the level,
    // so the stored level has to be set last of the three.
    setComboData(ifBox, radIfMode(c->mode));
    setComboData(devBox, radDevType(c->mode));
    // Bits 3 and 4 hold the level and bits 0 to 2 the three check boxes. For example, 21 means
    // power from outside, synchronisation on and level 2, 350 mV.
    setComboData(levelBox, (c->flags >> 3) & 3);
    powerFrom->setChecked(c->flags & 1);
    powerFor->setChecked(c->flags & 2);
    sync->setChecked(c->flags & 4);
    timer->setValue(c->syncTimer * 31.25);
    for (int n = 0; n < 8; ++n)
        mic[n]->setChecked((c->micMask >> n) & 1);
}

bool WDevRadioMode::Store(quint8* block)
{
    int lvl = 0;
    // Without a selected level the page refuses before it has written anything to the block.
    if (!comboData(levelBox, &lvl))
        return false;
    auto* c = reinterpret_cast<RadioPortCfg*>(block);
    c->mode = currentMode();
    c->flags = quint16((powerFrom->isChecked() ? 1 : 0) | (powerFor->isChecked() ? 2 : 0) |
                       (sync->isChecked() ? 4 : 0) | ((lvl & 3) << 3));
    // Rounded down to whole units: both 500 and 510 ms are stored as 16, which loads as 500.
    c->syncTimer = quint16(std::floor(timer->value() / 31.25));
    quint16 m = 0;
    for (int n = 0; n < 8; ++n)
        if (mic[n]->isChecked())
            m |= quint16(1u << n);
    c->micMask = m;
    return true;
}

void WDevRadioMode::Defaults()
{
    setComboData(ifBox, RadIfOff);
    powerFrom->setChecked(true);
    powerFor->setChecked(false);
    sync->setChecked(true);
    timer->setValue(500);
    for (QCheckBox* m : mic)
        m->setChecked(false);
    setComboData(levelBox, 0);
    // If the interface was already off, selecting it again sends no signal, so the device list and
    // the level are brought in line here.
    setMode(ifBox->currentIndex());
}
