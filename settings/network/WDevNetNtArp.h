#pragma once
// The ARP window: how long the controller keeps a learned address. "Сохранить" writes
// straight into the record's ArpCfg; there is no working copy.
#include "config/DevNetCfg.h"
#include "widgets/WSettingsWin.h"

class QSpinBox;

class WDevNetNtArp : public WSettingsWin
{
    Q_OBJECT
public:
    WDevNetNtArp(QWidget* mainWindow, ArpCfg* block, int level);

    QSpinBox* hold = nullptr; // seconds, 1-65535

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;
};
