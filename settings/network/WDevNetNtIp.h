#pragma once
// Page "IP" of the IP-channel window: MTU, TTL and the type-of-service byte of the
// channel's packets (words 20, 21, 42 and its copy in word 69).
#include "settings/network/WDevNetPage.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

class WDevNetNtIp : public WDevNetPage
{
    Q_OBJECT
public:
    WDevNetNtIp(QWidget* parent, int level, quint8 channel);

    void Load(const NetChCfg* cfg) override;
    bool Store(NetChCfg* cfg) override;
    void Defaults() override;

    QSpinBox* mtu = nullptr;
    QSpinBox* ttl = nullptr;
    QComboBox* precedence = nullptr; // ToS bits 0-2
    QCheckBox* lowDelay = nullptr;   // bit 3
    QCheckBox* throughput = nullptr; // bit 4
    QCheckBox* reliability = nullptr; // bit 5
};
