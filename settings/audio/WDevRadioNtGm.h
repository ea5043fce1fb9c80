#pragma once
// The GM-series page of the radio-port window: the radio's model number with the
// model, band and series it stands for, and the radio's RX signal level. The
// model number also gives four descriptor words stored with it.
#include "settings/audio/WDevRadioPage.h"

class QLabel;
class QLineEdit;
class QSpinBox;

// The model text ("GM" + model [+ band + "МГц"]) and descriptor of a twelve-character
// model number; false when the number is not one of the known models (the text is
// then "Модель не определена") and the descriptor is zero for an "M25" number.
bool gmModel(const QByteArray& twelve, QString* text, quint16 desc[4]);

class WDevRadioNtGm : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevRadioNtGm(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    QLineEdit* number = nullptr;
    QLabel* model = nullptr;
    QSpinBox* rxLevel = nullptr;

public slots:
    void chgModel(const QString& text);
};
