#pragma once
// The main window: owns the configuration records, the FIFO sets, the controller
// link and the terminal engines, and opens every other window (the window factory).
#include "config/DevFile.h"
#include "config/DevIdent.h"
#include "config/DevPort.h"
#include "config/SrvLevel.h"
#include "config/TTermFifoSet.h"
#include "config/TermFile.h"
#include "app/WinTable.h"
#include "link/TDevFifos.h"
#include "terminal/engine/TNetClock.h"
#include <QMainWindow>
#include <QMap>
#include <QStringList>

class CDevTree;
class CLogEdit;
class QAction;
class QDockWidget;
class WTerm;
class QFile;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSignalMapper;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TCrc16;
class TDevThread;
class TThreadAud;
class TThreadNet;
class TUsbWatch;

class KV612 : public QMainWindow
{
    Q_OBJECT
public:
    KV612();
    ~KV612() override;

    // Panel numbers of showPanels / visibilityPanels.
    enum Panel { PanelLog = 0, PanelDev = 1, PanelRad = 2, PanelTerm = 3 };

    // Trees (window identifiers and titles).
    void treeDev(bool show);
    void treeDevEmpty(bool show);
    void treeTasks();
    void treeTerm(bool show);
    void treeTermEmpty(bool visible);
    void clrTree(CDevTree* tree);

    // Closing windows.
    void closeWin(const QString& title);
    void loadRadMode(int port);

    // Service levels.
    void setLevel(int newLevel);

    // Configuration records and files.
    bool loadCfgFile(const QString& path);
    void saveCfgDev();
    void saveCfgTerm();
    void addRecentFile(const QString& path);
    void loadStartup();
    void shutCfgDev();
    void shutCfgTerm();
    // New records (every settings window of the record built at level 0).
    void createCfgDev();
    void newCfgDev(DevIdent* ident, DevFile* record);
    void newCfgTerm();
    // The user set a loudspeaker's device (channel 0-7) or the microphone's (MicDevice):
    // a device list that comes later leaves it to the new record.
    static constexpr int MicDevice = 8;
    void keepAudDevice(int device);
    void updateRecentFiles();
    static QString strippedName(const QString& fullPath);

    // What the other windows and the tests read of the main window.
    int serviceLevel() const { return level; }
    bool connected() const { return devConnected; }
    DevFile* devRecord() { return &devCfg; }
    DevFile* devReadRecord() { return &devRead; }
    TermFile* termRecord() { return &termCfg; }
    DevIdent* ident() { return &devIdent; }
    TDevThread* link() { return devThread; }
    TThreadNet* netEngine() { return netThread; }
    TThreadAud* audEngine() { return audThread; }
    TDevFifos* linkFifos() { return &devFifos; }
    TTermFifoSet* termFifoSet() { return &termFifos; }
    TUsbWatch* usbWatch() { return usbWatcher; }
    QMdiArea* mdi() { return mdiArea; }
    const QMap<QString, int>& windowIds() const { return winIds; }
    quint16 radPortMode(int port) const { return portMode[port & 1]; }
    QMdiSubWindow* findWin(const QString& title) const;
    const WinTable& windowTable() const { return winTable; }
    void showStatus(const QString& text);

signals:
    void mes(const QString);
    void setNetCfg(quint8, TTermNetCfg);
    void setAudOutCfg(quint8, TAudOutCfg);
    void setAudInpCfg(TAudInpCfg);
    void setTermCh(quint8, bool);
    void setRadMode(DevPort, quint16);

public slots:
    void winOpen(int id);
    void winClose(QString title, bool saved);
    void create();
    void open();
    void save();
    void saveAs();
    void openRecentFile();
    void shut();
    void showPanels(int panel);
    void visibilityPanels(int panel);
    void runDevMonitor(int channel);
    void user();
    void service();
    void openItem(QTreeWidgetItem* item, int column);
    void radMode(DevPort port, quint16 mode);
    QWidget* openWinTskDsp();
    QWidget* openWinTskMcu();
    void closeWinTskRd(bool saved);
    void log(const QString text);
    void conn(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void createDocks();
    QAction* newAction(const QString& text, const char* icon, const QString& tip);

public:
    // A row of a tree table: depth 0 at the top, 1 below the branch before it, and so on;
    // a type of -1 is a branch (nothing registered). A count n > 0 repeats the row for
    // 1..n with the number after its text and index + number - 1; a repeated branch hands
    // number - 1 to its items as their index.
    enum TreeRule { Always, Level10, Level5or10, Connected, ConnectedLoaded, Software, ConnectedSoftware,
                    ConnectedLoadedBoard };
    struct TreeRow {
        int depth;
        const char* text; // UTF-8
        const char* icon; // file name under :/images/
        int side;
        int type;
        int index;
        int count;
        TreeRule rule;
    };

private:
    bool treeShows(TreeRule rule) const;
    void addTreeRows(QTreeWidget* tree, QTreeWidgetItem* parent, QStringList& path, const TreeRow* rows,
                     int begin, int end, int base);
    QTreeWidgetItem* addTopItem(QTreeWidget* tree, const QStringList& path, const QString& text,
                                const char* icon, int side, int type, int index);
    QTreeWidgetItem* addChildItem(QTreeWidgetItem* parent, const QStringList& path, const QString& text,
                                  const char* icon, int side, int type, int index);
    QTreeWidgetItem* newTopItem(QTreeWidget* tree, const QString& text, const char* icon);
    QTreeWidgetItem* newChildItem(QTreeWidgetItem* parent, const QString& text, const char* icon);
    void registerTitle(const QStringList& path, const QString& text, int side, int type, int index);
    void clrItem(QTreeWidgetItem* item, QStringList& path);
    QDockWidget* dockOf(const QTreeWidget* tree) const;

    QWidget* winOpenDev(int type, int index);
    QWidget* winOpenTerm(int type, int index);
    QWidget* winOpenTsk(int type);
    void winCloseDev(QWidget* window, int type, int index, bool saved);
    void winCloseTerm(QWidget* window, int type, int index, bool saved);
    void winCloseTsk(QWidget* window, int type, bool saved);
    QWidget* openFromTable(int side, int type, int index);
    void closeFromTable(QWidget* window, int side, int type, int index, bool saved);
    static QWidget* windowIn(QMdiSubWindow* sub);

    void shutDown();
    void giveNewDevices();

    QDockWidget* logDock = nullptr;
    QDockWidget* devDock = nullptr;
    QDockWidget* radDock = nullptr;
    // The terminal dock.
    WTerm* termDock = nullptr;
    QMdiArea* mdiArea = nullptr;
    CLogEdit* logEdit = nullptr;
    CDevTree* devTree = nullptr;
    CDevTree* termTree = nullptr;

    QMenu* menuFile = nullptr;
    QMenu* menuTasks = nullptr;
    QMenu* menuPanels = nullptr;
    QMenu* menuOptions = nullptr;
    QMenu* menuWindow = nullptr;
    QMenu* menuHelp = nullptr;
    QToolBar* toolFile = nullptr;
    QToolBar* toolTasks = nullptr;

public:
    // The actions of the menus and tool bars (the tests trigger them).
    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSave = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actShut = nullptr;
    QAction* actExit = nullptr;
    QAction* actPanelLog = nullptr;
    QAction* actPanelDev = nullptr;
    QAction* actPanelRad = nullptr;
    QAction* actPanelTerm = nullptr;
    QAction* actRead = nullptr;
    QAction* actWrite = nullptr;
    QAction* actLoad = nullptr;
    QAction* actUser = nullptr;
    QAction* actService = nullptr;
    QAction* actAbout = nullptr;
    QAction* actWinClose = nullptr;
    QAction* actWinCloseAll = nullptr;
    QAction* actWinTile = nullptr;
    QAction* actWinCascade = nullptr;
    QAction* recentSeparator = nullptr;
    static constexpr int MaxRecentFiles = 5;
    QAction* actRecent[MaxRecentFiles] = {};

    QDockWidget* dock(int panel) const;
    CDevTree* deviceTree() const { return devTree; }
    CDevTree* terminalTree() const { return termTree; }
    // The log with every line given so far on it.
    CLogEdit* logView() const;

private:
    void saveRecord(QFile*& file, char* record, int size, const QString& filter,
                    const QString& statusText, const QString& logHead);

    QFile* devCfgFile = nullptr;
    QFile* termCfgFile = nullptr;
    SrvLevel level = 1;
    TCrc16* crc = nullptr;
    DevIdent devIdent;
    DevFile devCfg;
    DevFile devRead;
    TermFile termCfg;
    TDevThread* devThread = nullptr;
    TThreadNet* netThread = nullptr;
    TThreadAud* audThread = nullptr;
    TNetClock clock; // the one clock of both terminal engines
    quint16 portMode[2] = {0, 0};
    // The devices of a new terminal record made before the lists thread had listed any,
    // still waiting for the lists: bit c the loudspeaker of channel c, bit MicDevice the
    // microphone.
    quint16 newDevicesDue = 0;
    bool devConnected = false;
    QMap<QString, int> winIds;
    WinTable winTable;
    QSignalMapper* mapOpen = nullptr;
    QSignalMapper* mapShow = nullptr;
    QSignalMapper* mapVisible = nullptr;
    QSignalMapper* mapMonitor = nullptr;
    TTermFifoSet termFifos;
    TDevFifos devFifos;
    TUsbWatch* usbWatcher = nullptr;
    bool shutDone = false;
};
