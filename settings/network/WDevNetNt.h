#pragma once
// The settings window of one controller IP channel: five pages over a working copy of
// the channel's NetChCfg. At service levels 4 and 10 every page is a tab; at the others
// only "Общие", the hidden pages still loading, storing and resetting.
#include "config/DevNetCfg.h"
#include "widgets/WSettingsWin.h"

class WDevNetPage;

class WDevNetNt : public WSettingsWin
{
    Q_OBJECT
public:
    static constexpr int MaxPages = 10;

    WDevNetNt(QWidget* mainWindow, NetChCfg* block, quint8 channel, int level);
    ~WDevNetNt() override;

    // Page i of the table in tab order, null past the last.
    WDevNetPage* page(int i) const { return i >= 0 && i < MaxPages ? pages[i] : nullptr; }

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override; // stops at the first page that refuses
    void defaultsAll() override;

private:
    WDevNetPage* pages[MaxPages] = {};
    quint8 channel;
};
