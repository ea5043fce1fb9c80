#pragma once
// Page "TCP" of the IP-channel window: the timers and counters of the controller's TCP
// connection (words 43-50 and bit 1 of word 51). Time-outs are kept in 31.25 ms ticks.
#include "settings/network/WDevNetPage.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

class WDevNetNtTcp : public WDevNetPage
{
    Q_OBJECT
public:
    WDevNetNtTcp(QWidget* parent, int level, quint8 channel);

    void Load(const NetChCfg* cfg) override;
    bool Store(NetChCfg* cfg) override;
    void Defaults() override;

    QSpinBox* keepIntv = nullptr;
    QSpinBox* keepTimer = nullptr;
    QSpinBox* keepCount = nullptr;
    QCheckBox* adaptive = nullptr;
    QDoubleSpinBox* retrTime = nullptr;
    QSpinBox* connTimer = nullptr;
    QSpinBox* retrCount = nullptr;
    QDoubleSpinBox* ackTime = nullptr;
    QDoubleSpinBox* closeTime = nullptr;
};

// A time in milliseconds as whole 31.25 ms ticks, the fraction dropped.
inline quint16 netTicks(double ms) { return quint16(ms / 31.25); }
