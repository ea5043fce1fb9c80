#pragma once
// The DM-series pages of the radio-port window: PTT and CSQ control and the ports
// of the radio's network services ("Параметры"), and the timers of the TCP link
// to the radio ("TCP").
#include "settings/audio/WDevRadioPage.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

class WDevRadioNtDm : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevRadioNtDm(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    QComboBox* ptt = nullptr;
    QComboBox* csq = nullptr;
    QSpinBox* loc = nullptr;
    QSpinBox* tel = nullptr;
    QSpinBox* tms = nullptr;
    QSpinBox* ars = nullptr;
    QSpinBox* dhcpServer = nullptr;
    QSpinBox* dhcpClient = nullptr;
    QSpinBox* xcmpServer = nullptr;
    QSpinBox* xcmpClient = nullptr;
};

class WDevRadioNtDmTcp : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevRadioNtDmTcp(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    QSpinBox* connTimer = nullptr;
    QCheckBox* adaptive = nullptr;
    QDoubleSpinBox* rtxTimeout = nullptr;
    QSpinBox* rtxCount = nullptr;
    QDoubleSpinBox* ackTimeout = nullptr;
    QSpinBox* kaInterval = nullptr;
    QSpinBox* kaTimer = nullptr;
    QSpinBox* kaCount = nullptr;
    QDoubleSpinBox* closeTimeout = nullptr;
};
