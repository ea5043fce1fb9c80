#pragma once
// The I/O-line pages of the radio-port window: the function and active level of
// the eight configurable contacts with the supply check ("Параметры"), and names
// for the sixteen channel numbers the channel-select lines encode ("Каналы").
#include "settings/audio/WDevRadioPage.h"

class QDoubleSpinBox;
class QLineEdit;
class QSignalMapper;

class WDevRadioNtSm : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevRadioNtSm(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    QSignalMapper* mapper = nullptr;
    QComboBox* func[8] = {};
    QComboBox* lvl[8] = {};
    QDoubleSpinBox* supply = nullptr;

public slots:
    void enLvl(int row);
};

class WDevRadioNtSmCh : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevRadioNtSmCh(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    QLineEdit* names[16] = {};
};
