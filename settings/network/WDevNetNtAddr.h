#pragma once
// Page "Общие" of the IP-channel window: connection mode and protocol, the controller's
// own address, mask, gateway and ports, and the remote controller's address and port.
// Its Store also writes the copies that the protocol groups of the block hold.
#include "settings/network/WDevNetPage.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

class WDevNetNtAddr : public WDevNetPage
{
    Q_OBJECT
public:
    WDevNetNtAddr(QWidget* parent, int level, quint8 channel);

    void Load(const NetChCfg* cfg) override;
    bool Store(NetChCfg* cfg) override;
    void Defaults() override;

    QComboBox* modeList = nullptr;  // "Сервер" (1), "Клиент" (0)
    QComboBox* protoList = nullptr; // "V515:LCP" (0), "TCP, RTP" (1)
    QLineEdit* ownAddr = nullptr;
    QLineEdit* remAddr = nullptr;
    QLineEdit* mask = nullptr;
    QLineEdit* gateway = nullptr;
    QSpinBox* ownPort = nullptr;
    QSpinBox* remPort = nullptr;
    QSpinBox* rtpPort[5] = {};

public slots:
    void chgMode(int);
    void chgProtocol(int);

private:
    static void selectData(QComboBox* list, int data);
};
