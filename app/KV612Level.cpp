// User mode and the service levels.
#include "app/KV612.h"
#include "app/WService.h"
#include "link/TDevThread.h"
#include <QAction>
#include <QDockWidget>
#include <QPointer>

void KV612::setLevel(int newLevel)
{
    if (newLevel == level)
        return;
    level = newLevel;
    actUser->setChecked(level == 1);
    if (devCfg.kind == CfgKindDev)
        treeDev(true);
    devThread->setLevel(level);
    // The terminal dock learns the level here: WTerm::setServiceLevel(level).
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

void KV612::service()
{
    QPointer<WService> dialog = new WService(this);
    const int result = dialog->exec();
    if (result == QDialog::Accepted && dialog)
        setLevel(dialog->level());
}
