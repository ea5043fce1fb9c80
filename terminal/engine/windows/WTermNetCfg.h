#pragma once
// The settings window of one terminal IP channel and its pages: "Параметры"
// (enable, name, local interface and ports, controller address and port) and
// "Опции" (RTCP periods).
#include "config/TTermNetCfg.h"
#include "widgets/WPageBase.h"
#include "widgets/WSettingsWin.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class WTermNetCfgPage : public WPageBase
{
    Q_OBJECT
public:
    WTermNetCfgPage(QWidget* area, int level, int channel);
    virtual void Load(const TTermNetCfg& cfg) = 0;
    virtual bool Store(TTermNetCfg& cfg) = 0;
    virtual void Defaults() = 0;

protected:
    int level;
    int channel;
};

class WTermNetCfgApp : public WTermNetCfgPage
{
    Q_OBJECT
public:
    WTermNetCfgApp(QWidget* area, int level, int channel);
    void Load(const TTermNetCfg& cfg) override;
    bool Store(TTermNetCfg& cfg) override;
    void Defaults() override;

    // The computer's own IPv4 addresses, as the interface list shows them.
    static QStringList hostAddresses();

public slots:
    void toggledRun(bool on);
    void toggledAuto(bool on);
    void toggledAddr(bool on);

private:
    QCheckBox* run;
    QLineEdit* name;
    QCheckBox* automatic;
    QComboBox* iface;
    QSpinBox* xcmpPort;
    QSpinBox* udpPort[5];
    QCheckBox* byAddr;
    QLineEdit* ctrl;
    QSpinBox* ctrlPort;
};

class WTermNetCfgOpt : public WTermNetCfgPage
{
    Q_OBJECT
public:
    WTermNetCfgOpt(QWidget* area, int level, int channel);
    void Load(const TTermNetCfg& cfg) override;
    bool Store(TTermNetCfg& cfg) override;
    void Defaults() override;

private:
    QSpinBox* period[5];
};

class WTermNetCfg : public WSettingsWin
{
    Q_OBJECT
public:
    static constexpr int PageSlots = 10;
    WTermNetCfg(QWidget* parent, TTermNetCfg* cfg, int channel, int level);
    ~WTermNetCfg() override;

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    int channel;
    WTermNetCfgPage* pages[PageSlots] = {};
};
