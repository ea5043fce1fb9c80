#include "terminal/engine/windows/WAudCfgWin.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/VocRate.h"
#include <QAudioDeviceInfo>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The device of a name as the record keeps it.
QString cut(const QString& name)
{
    return name.left(TAudNameMax);
}

bool listsOfTheSystem(QAudio::Mode mode, QStringList* names)
{
    if (!TAudDevices::known())
        return false;
    *names = TAudDevices::names(mode);
    return true;
}

AudNameSource nameSource = listsOfTheSystem;

// The names of the newest list of a direction; false while none has come.
bool newestNames(QAudio::Mode mode, QStringList* names)
{
    return nameSource(mode, names);
}
} // namespace

void setAudNameSource(AudNameSource source)
{
    nameSource = source ? source : listsOfTheSystem;
}

// The device field of an audio settings window. Built at level 0 only to write the
// defaults, it holds the names of the last list the sound thread published. A window the
// user opens shows its stored device alone and asks the sound thread for a fresh list;
// every list that comes fills the field with the system's devices. The device selected
// stays while it is listed; when it is not, the field selects as it did when its first
// list came: the stored device, else the first.
class AudDeviceBox : public QObject
{
public:
    AudDeviceBox(QComboBox* field, QAudio::Mode mode, int level) : QObject(field), box(field), dir(mode)
    {
        if (level == 0) {
            QStringList names;
            if (newestNames(dir, &names))
                fill(names, QString());
            return;
        }
        connect(TAudDevices::instance(), &TAudDevices::listed, this, [this] {
            QStringList names;
            if (!newestNames(dir, &names))
                return;
            // "Сброс" before the first list: the first device, then and later.
            if (firstDue)
                stored.clear();
            firstDue = false;
            const QString shown = cut(box->currentText());
            bool there = false;
            for (const QString& n : qAsConst(names))
                there = there || cut(n) == shown;
            fill(names, listed && there ? shown : stored);
        });
        TAudDevices::request();
    }

    // Selects the first device whose name, cut to the field, is `name`; with none, the
    // first device. Until a list has come the name is shown alone, so that a window saved
    // then keeps it.
    void show(const QString& name)
    {
        stored = name;
        if (!listed) {
            const QSignalBlocker quiet(box);
            box->clear();
            if (!name.isEmpty())
                box->addItem(name);
            return;
        }
        select(name);
    }

    // The default device: the first of the newest list the program has, which the field
    // then holds. With no list yet, `kept`; the field selects its first device when the
    // list comes.
    QString first(const QString& kept)
    {
        QStringList names;
        if (!newestNames(dir, &names)) {
            if (!listed) {
                firstDue = true;
                return kept;
            }
            names = items();
        }
        fill(names, QString());
        return cut(box->itemText(0));
    }

private:
    QStringList items() const
    {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }

    void fill(const QStringList& names, const QString& wanted)
    {
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(names);
        listed = true;
        select(wanted);
    }

    void select(const QString& name)
    {
        for (int i = 0; i < box->count(); ++i)
            if (cut(box->itemText(i)) == name) {
                box->setCurrentIndex(i);
                return;
            }
        if (box->count())
            box->setCurrentIndex(0);
    }

    QComboBox* box;
    QAudio::Mode dir;
    QString stored;        // what the field selects when its list comes
    bool listed = false;   // the field holds a list of the system's devices
    bool firstDue = false; // "Сброс" came before any list
};

namespace {

QSpinBox* spin(QWidget* parent, int lo, int hi, int step)
{
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    return s;
}

// Between a caption and its field where the caption column is as wide as its longest.
constexpr int CaptionGap = 6;

QWidget* gridPanel(QWidget* parent, QGridLayout** grid)
{
    auto* panel = new QWidget(parent);
    *grid = new QGridLayout(panel);
    (*grid)->setContentsMargins(2, 2, 2, 2);
    (*grid)->setSpacing(2);
    return panel;
}

void row(QGridLayout* grid, int r, const QString& caption, QWidget* field)
{
    grid->addWidget(new QLabel(caption, grid->parentWidget()), r, 0);
    grid->addWidget(field, r, 1, Qt::AlignLeft);
    grid->setRowMinimumHeight(r, 20);
}

} // namespace

int voxLevelMv(quint16 level)
{
    return int((quint32(level) * 1000 + 32766) / 32767);
}

quint16 voxLevelOf(int mv)
{
    return quint16(quint32(mv) * 32767 / 1000);
}

int audPacketMaxMs(quint16 coding)
{
    const int bits = vocRateBits(coding);
    return bits ? 500 / ((bits + 7) / 8) * 20 : 0;
}

// ---- microphone -------------------------------------------------------

WAudInp::WAudInp(QWidget* parent, TAudInpCfg* cfg, int level)
    : WSettingsWin(parent, cfg, int(sizeof *cfg), level, Frame{":/images/mic.png", false})
{
    QGridLayout* grid;
    QWidget* panel = gridPanel(this, &grid);
    const int fieldWidth = int(380 * 0.4) - 2;
    grid->setColumnMinimumWidth(0, int(380 * 0.6) - 2);
    grid->setColumnMinimumWidth(1, fieldWidth);

    device = new QComboBox(panel);
    devices = new AudDeviceBox(device, QAudio::AudioInput, level);
    mode = new QComboBox(panel);
    mode->addItem(QStringLiteral("Постоянный"), 0);
    mode->addItem(QStringLiteral("Управление по РТТ"), 1);
    coding = new QComboBox(panel);
    coding->addItem(QStringLiteral("A-Law 64 кбит/с"), int(VocRateAlaw));
    coding->addItem(QStringLiteral("Mu-Law 64 кбит/с"), int(VocRateUlaw));
    coding->addItem(QStringLiteral("128 кбит/с"), int(VocRateLinear));
    packet = spin(panel, 0, 160, 20);
    vox = new QComboBox(panel);
    vox->addItem(QStringLiteral("Отключено"), 0);
    vox->addItem(QStringLiteral("Режим VOX"), 1);
    onLevel = spin(panel, 0, 1000, 10);
    onTime = spin(panel, 5, 1000, 5);
    offLevel = spin(panel, 0, 1000, 10);
    offTime = spin(panel, 5, 1000, 5);
    for (QComboBox* c : {device, mode, coding, vox})
        c->setFixedSize(fieldWidth, 20);
    for (QSpinBox* s : {packet, onLevel, onTime, offLevel, offTime})
        s->setFixedSize(fieldWidth / 2, 20);

    row(grid, 0, QStringLiteral("Устройство ввода:"), device);
    row(grid, 1, QStringLiteral("Режим работы:"), mode);
    row(grid, 2, QStringLiteral("Кодирование:"), coding);
    row(grid, 3, QStringLiteral("Длительность аудио пакета, мс:"), packet);
    row(grid, 4, QStringLiteral("Голосовое управление РТТ:"), vox);
    row(grid, 5, QStringLiteral("Уровень включения РТТ, мВ:"), onLevel);
    row(grid, 6, QStringLiteral("Время включения РТТ, мс:"), onTime);
    row(grid, 7, QStringLiteral("Уровень выключения РТТ, мВ:"), offLevel);
    row(grid, 8, QStringLiteral("Время выключения РТТ, мс:"), offTime);
    body()->insertWidget(0, panel, 0, Qt::AlignTop);

    connect(coding, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &WAudInp::chgRate);
    connect(vox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &WAudInp::chgVad);
    if (level == 0)
        defaultsAll();
    finish();
}

void WAudInp::chgRate(int)
{
    packet->setMaximum(audPacketMaxMs(quint16(coding->currentData().toInt())));
}

void WAudInp::chgVad(int)
{
    const bool on = vox->currentData().toInt() == 1;
    for (QSpinBox* s : {onLevel, onTime, offLevel, offTime})
        s->setEnabled(on);
}

void WAudInp::loadAll(const void* w)
{
    const TAudInpCfg& c = *static_cast<const TAudInpCfg*>(w);
    devices->show(c.deviceName());
    mode->setCurrentIndex((c.mode & 1) ? 1 : 0);
    vox->setCurrentIndex((c.vox & 1) ? 1 : 0);
    const int ci = coding->findData(int(c.coding));
    coding->setCurrentIndex(ci < 0 ? 0 : ci);
    chgRate(coding->currentIndex());
    packet->setValue(int(c.packet) * 20);
    onLevel->setValue(voxLevelMv(c.voxOnLevel));
    onTime->setValue(int(c.voxOnTime) * 5);
    offLevel->setValue(voxLevelMv(c.voxOffLevel));
    offTime->setValue(int(c.voxOffTime) * 5);
    chgVad(vox->currentIndex());
}

bool WAudInp::storeAll(void* w)
{
    // Built with level 0, the defaults themselves are the block, not their display.
    if (level() == 0)
        return true;
    TAudInpCfg& c = *static_cast<TAudInpCfg*>(w);
    c.setDeviceName(device->currentText());
    c.mode = quint16(mode->currentData().toInt() & 1);
    c.vox = vox->currentData().toInt() == 1 ? 1 : 0;
    c.coding = quint16(coding->currentData().toInt());
    c.packet = quint16(packet->value() / 20);
    c.voxOnLevel = voxLevelOf(onLevel->value());
    c.voxOnTime = quint16(onTime->value() / 5);
    c.voxOffLevel = voxLevelOf(offLevel->value());
    c.voxOffTime = quint16(offTime->value() / 5);
    return true;
}

void WAudInp::defaultsAll()
{
    TAudInpCfg& c = *workAs<TAudInpCfg>();
    // Before any list: at level 0 none (a new record is given its devices when the lists
    // come), in a window the user opened the stored one, until its list comes.
    c.setDeviceName(devices->first(level() == 0 ? QString() : c.deviceName()));
    c.mode = AudInpDefMode;
    c.vox = AudInpDefVox;
    c.coding = AudInpDefCoding;
    c.packet = AudInpDefPacket;
    c.voxOnLevel = AudInpDefVoxOnLevel;
    c.voxOnTime = AudInpDefVoxOnTime;
    c.voxOffLevel = AudInpDefVoxOffLevel;
    c.voxOffTime = AudInpDefVoxOffTime;
    loadAll(&c);
}

// ---- loudspeaker ------------------------------------------------------

namespace {
constexpr int DepthMaxMs = 4000;
}

WAudOut::WAudOut(QWidget* parent, TAudOutCfg* cfg, int level)
    : WSettingsWin(parent, cfg, int(sizeof *cfg), level, Frame{":/images/sound.png", false, false, true, 52})
{
    setMinimumSize(415, 385);
    for (QPushButton* b : {resetButton(), saveButton(), closeButton()})
        b->setFixedSize(70, 23);

    QGridLayout* grid;
    QWidget* panel = gridPanel(this, &grid);
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnMinimumWidth(1, 150);
    device = new QComboBox(panel);
    devices = new AudDeviceBox(device, QAudio::AudioOutput, level);
    device->setFixedSize(150, 20);
    depthMode = new QComboBox(panel);
    depthMode->addItem(QStringLiteral("Фиксированный"));
    depthMode->addItem(QStringLiteral("Адаптивный"));
    depthMode->setFixedSize(150, 20);
    fixedDepth = spin(panel, 20, DepthMaxMs, 20);
    adaptiveLimit = spin(panel, 20, DepthMaxMs, 20);
    fixedDepth->setFixedSize(70, 20);
    adaptiveLimit->setFixedSize(70, 20);
    adaptiveLimit->setEnabled(false);

    row(grid, 0, QStringLiteral("Устройство вывода:"), device);
    row(grid, 1, QStringLiteral("Управления длительностью буфера:"), depthMode);
    row(grid, 2, QStringLiteral("Длительность буфера, 20..4000мс:"), fixedDepth);
    row(grid, 3, QStringLiteral("Ограничение длительность буфера, мс:"), adaptiveLimit);
    grid->setHorizontalSpacing(CaptionGap); // the longest caption would run up to its field
    body()->insertWidget(0, panel, 0, Qt::AlignTop);

    connect(depthMode, QOverload<int>::of(&QComboBox::activated), this, &WAudOut::chgMode);
    if (level == 0)
        defaultsAll();
    finish();
}

void WAudOut::chgMode(int index)
{
    fixedDepth->setEnabled(index == 0);
    adaptiveLimit->setEnabled(index == 1);
}

void WAudOut::loadAll(const void* w)
{
    const TAudOutCfg& c = *static_cast<const TAudOutCfg*>(w);
    devices->show(c.deviceName());
    const bool adaptive = (c.flags & AudOutAdaptive) != 0;
    depthMode->setCurrentIndex(adaptive ? 1 : 0);
    fixedDepth->setEnabled(!adaptive);
    adaptiveLimit->setEnabled(adaptive);
    fixedDepth->setValue(adaptive ? DepthMaxMs : int(c.buffer) * 20);
    adaptiveLimit->setValue(adaptive ? int(c.buffer) * 20 : DepthMaxMs);
}

bool WAudOut::storeAll(void* w)
{
    if (level() == 0)
        return true;
    TAudOutCfg& c = *static_cast<TAudOutCfg*>(w);
    c.setDeviceName(device->currentText());
    const bool adaptive = depthMode->currentIndex() == 1;
    c.flags = adaptive ? AudOutAdaptive : 0;
    c.buffer = quint16((adaptive ? adaptiveLimit->value() : fixedDepth->value()) / 20);
    return true;
}

void WAudOut::defaultsAll()
{
    TAudOutCfg& c = *workAs<TAudOutCfg>();
    // Before any list: at level 0 none (a new record is given its devices when the lists
    // come), in a window the user opened the stored one, until its list comes.
    c.setDeviceName(devices->first(level() == 0 ? QString() : c.deviceName()));
    c.flags = AudOutDefFlags;
    c.buffer = AudOutDefBuffer;
    loadAll(&c);
}
