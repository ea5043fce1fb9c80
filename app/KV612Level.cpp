// User mode and the service levels.
#include "app/KV612.h"
#include "app/WService.h"
#include "link/TDevThread.h"
#include "terminal/panels/WTerm.h"
#include <QAction>
#include <QDockWidget>

void KV612::setLevel(int newLevel)
{
    if (newLevel == level)
        return;
    level = newLevel;
    actUser->setChecked(level == 1);
    if (devCfg.kind == CfgKindDev)
        treeDev(true);
    devThread->setLevel(level);
    if (termDock)
        termDock->setServiceLevel(level);
    if (devCfg.kind == CfgKindDev)
        treeDev(!devDock->isHidden());
    else
        treeDevEmpty(!devDock->isHidden());
    if (termCfg.kind == CfgKindTerm)
        treeTerm(!radDock->isHidden());
    else
        treeTermEmpty(!radDock->isHidden());
}

void KV612::user()
{
    if (level == 1)
        actUser->setChecked(true);
    else
        setLevel(1);
}

// The dialog deletes itself when it closes, and exec() already does so before it returns:
// the chosen level is taken while the dialog accepts.
void KV612::service()
{
    auto* dialog = new WService(this);
    int chosen = 0;
    connect(dialog, &QDialog::accepted, this, [&chosen, dialog]() { chosen = dialog->level(); });
    if (dialog->exec() == QDialog::Accepted && chosen != 0)
        setLevel(chosen);
}
