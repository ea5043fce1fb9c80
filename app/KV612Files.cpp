// The records' life in the main window: the start-up load, dropping a record, the
// recent-file list in the file menu. Loading and saving files fill in loadCfgFile,
// open, openRecentFile, save, saveAs and create.
#include "app/CDevTree.h"
#include "app/KV612.h"
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

bool KV612::loadCfgFile(const QString& path)
{
    Q_UNUSED(path);
    return false;
}

void KV612::create() {}
void KV612::open() {}
void KV612::save() {}
void KV612::saveAs() {}
void KV612::openRecentFile() {}

void KV612::loadStartup()
{
    const QString path = QDir::currentPath() + QStringLiteral("/Terminal.tcd");
    if (!QFile::exists(path)) {
        emit mes(QStringLiteral("Файл ") + path + QStringLiteral(" не удалось открыть."));
    } else if (loadCfgFile(path)) {
        devDock->hide();
        logDock->hide();
        termDock->show();
        treeTerm(false);
        for (int panel : {PanelDev, PanelRad, PanelTerm, PanelLog})
            visibilityPanels(panel);
        return;
    }
    devDock->show();
    radDock->hide();
    termDock->hide();
    for (int panel : {PanelDev, PanelRad, PanelTerm, PanelLog})
        visibilityPanels(panel);
}

void KV612::shutCfgDev()
{
    if (devCfg.kind == CfgKindDev) {
        devFileClear(&devCfg);
    }
    delete devCfgFile;
    devCfgFile = nullptr;
    treeDevEmpty(!devDock->isHidden());
    if (termCfg.kind != CfgKindTerm) {
        actSave->setEnabled(false);
        actSaveAs->setEnabled(false);
    }
}

void KV612::shutCfgTerm()
{
    if (termCfg.kind == CfgKindTerm) {
        termFileClear(&termCfg);
    }
    delete termCfgFile;
    termCfgFile = nullptr;
    treeTermEmpty(!radDock->isHidden());
    if (devCfg.kind != CfgKindDev) {
        actSave->setEnabled(false);
        actSaveAs->setEnabled(false);
    }
}

void KV612::treeTermEmpty(bool visible)
{
    clrTree(termTree);
    radDock->setVisible(visible);
}

QString KV612::strippedName(const QString& fullPath)
{
    return QFileInfo(fullPath).fileName();
}

void KV612::updateRecentFiles()
{
    QSettings settings;
    const QStringList files = settings.value(QStringLiteral("recentFileList")).toStringList();
    const int n = qMin(files.size(), int(MaxRecentFiles));
    for (int i = 0; i < n; ++i) {
        actRecent[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(strippedName(files[i])));
        actRecent[i]->setData(files[i]);
        actRecent[i]->setVisible(true);
    }
    for (int i = n; i < MaxRecentFiles; ++i)
        actRecent[i]->setVisible(false);
    recentSeparator->setVisible(n > 0);
}
