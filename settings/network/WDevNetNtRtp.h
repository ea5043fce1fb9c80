#pragma once
// Page "RTP" of the IP-channel window: the payload type of each of the five services
// (all different, 96-127) and their RTCP report intervals (words 53-62).
#include "settings/network/WDevNetPage.h"

class QSpinBox;

class WDevNetNtRtp : public WDevNetPage
{
    Q_OBJECT
public:
    WDevNetNtRtp(QWidget* parent, int level, quint8 channel);

    void Load(const NetChCfg* cfg) override;
    bool Store(NetChCfg* cfg) override;
    void Defaults() override;

    QSpinBox* pt[5] = {};
    QSpinBox* intv[5] = {};
};
