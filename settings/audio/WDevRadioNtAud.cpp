/*
 * Edits the port name for audio transit and, on every save, also writes the fixed model number
 * into the block.
 */
#include "settings/audio/WDevRadioNtAud.h"
#include "config/DevAudioCfg.h"
#include <QLineEdit>

const char* const RadPortModel = "M50RNF9AA2AN";

WDevRadioNtAud::WDevRadioNtAud(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    QWidget* box = newRowBox(0.65);
    name = new QLineEdit;
    name->setFixedSize(int(width() * 0.35 - 2), 20);
    // One character fewer than the 16 units of the name field passed to unitsText and textUnits.
    name->setMaxLength(15);
    addRow(box, QStringLiteral("Название аудио порта") + QStringLiteral(":"), name);
    setObjectName(QStringLiteral("Параметры"));
    Defaults();
    endRowBox(box);
}

void WDevRadioNtAud::Load(const quint8* block)
{
    const auto* c = reinterpret_cast<const RadioPortCfg*>(block);
    name->setText(unitsText(c->aud.name, 16));
}

bool WDevRadioNtAud::Store(quint8* block)
{
    auto* c = reinterpret_cast<RadioPortCfg*>(block);
    // The model is not on the form; whatever the block held is replaced.
    putModel(c->aud.model, RadPortModel);
    textUnits(name->text(), c->aud.name, 16);
    return true;
}

void WDevRadioNtAud::Defaults() { name->setText(QStringLiteral("АУДИО ТРАНЗИТ")); }
