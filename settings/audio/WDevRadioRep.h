#pragma once
// The repeater page of the radio-port window: name, operating mode, duplex or
// simplex, PTT-off timer, the eight contact rows and the supply check.
#include "settings/audio/WDevRadioPage.h"

class QDoubleSpinBox;
class QLineEdit;
class QSignalMapper;
class QSpinBox;

class WDevRadioRep : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevRadioRep(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    QSignalMapper* mapper = nullptr;
    QLineEdit* name = nullptr;
    QComboBox* opMode = nullptr;
    QComboBox* repType = nullptr;
    QSpinBox* pttOff = nullptr;
    QComboBox* func[8] = {};
    QComboBox* lvl[8] = {};
    QDoubleSpinBox* supply = nullptr;

public slots:
    void chgRad(int);
    void enLvl(int row);
};
