#pragma once
// The controller interfaces window: assigns each of the eight IP channels to radio port
// 1, radio port 2 or none (word 0 of each NetChCfg). Both "Сброс" and "Сохранить" write
// straight into the eight blocks.
#include "config/DevNetCfg.h"
#include "widgets/WSettingsWin.h"

class QCheckBox;
class QSignalMapper;

class WDevNetNtMux : public WSettingsWin
{
    Q_OBJECT
public:
    WDevNetNtMux(QWidget* mainWindow, NetChCfg* first, int level);

    QCheckBox* port1[NetChCount] = {}; // radio port 1, channel by channel
    QCheckBox* port2[NetChCount] = {}; // radio port 2

public slots:
    void connDev(bool on) { connected = on; }
    void chkPortRad(int ch);
    void chkPortAcc(int ch);

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    NetChCfg* first;
    bool connected = false;
    QSignalMapper* map1;
    QSignalMapper* map2;
};
