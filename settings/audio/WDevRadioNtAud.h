#pragma once
// The audio-transit page of the radio-port window: the port's name.
#include "settings/audio/WDevRadioPage.h"

class QLineEdit;

class WDevRadioNtAud : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevRadioNtAud(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    QLineEdit* name = nullptr;
};

// The model number written by the pages of the modes without a radio of their own.
extern const char* const RadPortModel;
