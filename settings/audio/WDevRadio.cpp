/*
 * Keeps the mode page in slot 0 and builds the pages of the chosen interface mode in the slots
 * after it. All pages read and write the same RadioPortCfg copy, each handling its own fields. The
 * slots are filled without gaps, and loops stop at the first null pointer. A mode change deletes
 * the old pages and starts the new ones at their defaults, so unsaved values on them are lost.
 */
#include "settings/audio/WDevRadio.h"
#include "settings/audio/WDevRadioMode.h"
#include "settings/audio/WDevRadioNtAud.h"
#include "settings/audio/WDevRadioNtDm.h"
#include "settings/audio/WDevRadioNtGm.h"
#include "settings/audio/WDevRadioNtSm.h"
#include "settings/audio/WDevRadioRep.h"
#include <QTabWidget>

WDevRadio::WDevRadio(QWidget* mainWindow, RadioPortCfg* block, int port_, int level_)
    : WSettingsWin(mainWindow, block, int(sizeof(RadioPortCfg)), level_, Frame{":/images/radio_port.png", true, false, true})
    , port(port_)
{
    auto* mode = new WDevRadioMode(tabs(), level_, port);
    pages[0] = mode;
    tabs()->addTab(mode, mode->objectName());
    finish();
}

WDevRadioMode* WDevRadio::modePage() const { return static_cast<WDevRadioMode*>(pages[0]); }

void WDevRadio::loadAll(const void* work)
{
    const auto* bytes = static_cast<const quint8*>(work);
    pages[0]->Load(bytes);
    // The pages for the loaded mode must exist before the loop below can fill them. The signal is
    // connected afterwards, and UniqueConnection keeps repeated loads from adding a second
    // connection.
    setMode(modePage()->currentMode());
    connect(modePage(), &WDevRadioMode::chgMode, this, &WDevRadio::setMode, Qt::UniqueConnection);
    for (int i = 1; i < PageSlots && pages[i]; ++i)
        pages[i]->Load(bytes);
}

bool WDevRadio::storeAll(void* work)
{
    bool ok = true;
    // Store stands before the && so that every page stores even after one has refused.
    for (int i = 0; i < PageSlots && pages[i]; ++i)
        ok = pages[i]->Store(static_cast<quint8*>(work)) && ok;
    return ok;
}

// "Сброс" resets the mode pages; the "Режим" page keeps its values.
void WDevRadio::defaultsAll()
{
    for (int i = 1; i < PageSlots && pages[i]; ++i)
        pages[i]->Defaults();
}

void WDevRadio::setMode(quint16 mode)
{
    for (int i = 1; i < PageSlots && pages[i]; ++i) {
        // removeTab only detaches the page, so it is deleted separately. A page without a tab
        // gives index -1, which removeTab ignores.
        tabs()->removeTab(tabs()->indexOf(pages[i]));
        delete pages[i];
        pages[i] = nullptr;
    }
    const int lvl = level();
    switch (radIfMode(mode)) {
    case RadIfAudio: pages[1] = new WDevRadioNtAud(tabs(), lvl, port); break;
    case RadIfIo:
        pages[1] = new WDevRadioNtSm(tabs(), lvl, port);
        pages[2] = new WDevRadioNtSmCh(tabs(), lvl, port);
        break;
    case RadIfGm: pages[1] = new WDevRadioNtGm(tabs(), lvl, port); break;
    case RadIfDm:
        pages[1] = new WDevRadioNtDm(tabs(), lvl, port);
        pages[2] = new WDevRadioNtDmTcp(tabs(), lvl, port);
        break;
    case RadIfRep: pages[1] = new WDevRadioRep(tabs(), lvl, port); break;
    default: break;
    }
    // Otherwise only the first mode page gets a tab; a second one stays hidden but is still loaded
    // and stored.
    const bool allTabs = lvl == 7 || lvl == 10 || radIfMode(mode) == RadIfIo;
    for (int i = 1; i < PageSlots && pages[i]; ++i) {
        if (allTabs || i == 1)
            tabs()->addTab(pages[i], pages[i]->objectName());
        else
            pages[i]->hide();
        pages[i]->setRadMode(mode);
        pages[i]->Defaults();
    }
    emit chgMode(DevPort(port), mode);
}
