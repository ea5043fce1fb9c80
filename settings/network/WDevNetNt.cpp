/*
 * Runs five pages over one NetChCfg and passes every load, store and reset down the page table in
 * tab order. The loops end at the first null entry, so a new page must follow the last one without
 * a gap. Pages share flag words, so each has to keep the bits it does not own.
 */
#include "settings/network/WDevNetNt.h"
#include "settings/network/WDevNetNtAddr.h"
#include "settings/network/WDevNetNtIp.h"
#include "settings/network/WDevNetNtLcp.h"
#include "settings/network/WDevNetNtRtp.h"
#include "settings/network/WDevNetNtTcp.h"
#include <QTabWidget>

WDevNetNt::WDevNetNt(QWidget* mainWindow, NetChCfg* block, quint8 ch, int lvl)
    : WSettingsWin(mainWindow, block, NetChCfgSize, lvl, Frame{":/images/net_channel.png"})
    , channel(ch)
{
    QTabWidget* t = tabs();
    t->setTabShape(QTabWidget::Triangular);
    pages[0] = new WDevNetNtAddr(t, lvl, ch);
    pages[1] = new WDevNetNtTcp(t, lvl, ch);
    pages[2] = new WDevNetNtRtp(t, lvl, ch);
    pages[3] = new WDevNetNtLcp(t, lvl, ch);
    pages[4] = new WDevNetNtIp(t, lvl, ch);
    const bool all = lvl == 4 || lvl == 10;
    for (int i = 0; i < MaxPages && pages[i]; ++i) {
        // A page without a tab is still a child of the tab widget and would be drawn over it if it
        // were not hidden.
        if (i == 0 || all)
            t->addTab(pages[i], pages[i]->objectName());
        else
            pages[i]->hide();
    }
    finish();
}

WDevNetNt::~WDevNetNt()
{
    // clear() removes the tabs but deletes no page, so the loop frees tabbed and hidden pages
    // alike.
    tabs()->clear();
    for (int i = 0; i < MaxPages && pages[i]; ++i) {
        delete pages[i];
        pages[i] = nullptr;
    }
}

void WDevNetNt::loadAll(const void* work)
{
    const auto* cfg = static_cast<const NetChCfg*>(work);
    for (int i = 0; i < MaxPages && pages[i]; ++i)
        pages[i]->Load(cfg);
}

bool WDevNetNt::storeAll(void* work)
{
    auto* cfg = static_cast<NetChCfg*>(work);
    for (int i = 0; i < MaxPages && pages[i]; ++i)
        if (!pages[i]->Store(cfg))
            return false;
    return true;
}

void WDevNetNt::defaultsAll()
{
    for (int i = 0; i < MaxPages && pages[i]; ++i)
        pages[i]->Defaults();
}
