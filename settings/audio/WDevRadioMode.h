#pragma once
// The "Режим" page of the radio-port window: interface mode, connected device,
// nominal output level, power and synchronisation flags, the synchronisation timer
// and the IP channels that get the port's microphone audio.
#include "settings/audio/WDevRadioPage.h"

class QCheckBox;
class QDoubleSpinBox;

class WDevRadioMode : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevRadioMode(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    // The mode word the two combo boxes show.
    quint16 currentMode() const;

    QComboBox* ifBox = nullptr;
    QComboBox* devBox = nullptr;
    QComboBox* levelBox = nullptr;
    QCheckBox* powerFrom = nullptr;
    QCheckBox* powerFor = nullptr;
    QCheckBox* sync = nullptr;
    QDoubleSpinBox* timer = nullptr;
    QCheckBox* mic[8] = {};
    QWidget* micGrid = nullptr;

signals:
    void chgMode(quint16 mode);

public slots:
    void setMode(int index);
    void setDev(int index);
};
