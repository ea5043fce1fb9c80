// The main window: construction, the controller connection, closing a record and shut-down.
#include "app/KV612.h"
#include "app/CDevTree.h"
#include "app/CLogEdit.h"
#include "widgets/Images.h"
#include "app/TUsbWatch.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "widgets/Prompter.h"
#include "config/TCrc16.h"
#include "link/TDevThread.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/TThreadAud.h"
#include "app/QuickExit.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/panels/WTerm.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalMapper>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {
// How long the exit waits, after its one-second pause, for the devices' threads to close
// their devices: the whole exit stays within two seconds.
constexpr int SoundQuitMs = 700;
// Ends the audio engine's hold on its devices once the main window's first frame is on
// the screen: after the window's first exposure has been painted, or after a few seconds
// for a window that is not shown.
class ShownGate : public QObject
{
public:
    ShownGate(QWidget* window, TThreadAud* engine) : QObject(window), win(window), aud(engine)
    {
        win->installEventFilter(this);
        QTimer::singleShot(NotShownMs, this, [this] { release(); });
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == win && e->type() == QEvent::Show && win->windowHandle()) {
            win->removeEventFilter(this);
            win->windowHandle()->installEventFilter(this);
        } else if (e->type() == QEvent::Expose && o == win->windowHandle() && win->windowHandle()->isExposed()) {
            o->removeEventFilter(this);
            // The window paints this exposure when the filter returns; the devices come after.
            QTimer::singleShot(0, this, [this] { release(); });
        }
        return false;
    }

private:
    static constexpr int NotShownMs = 3000;
    void release()
    {
        if (done)
            return;
        done = true;
        aud->holdDevices(false);
        deleteLater();
    }
    QWidget* win;
    TThreadAud* aud;
    bool done = false;
};

// The rest of the exit would wait on the held device's thread once more (the audio
// engine's destruction) past the two seconds, and would run the toolkit's teardown, in
// which its sound plugin crashes now and then (see app/QuickExit.h). So the program ends
// here, once nothing of ours is left unwritten: the windows just closed are deleted now
// (the traces write out and close their files), and what the console still has to tell
// goes out with the exit.
[[noreturn]] void endWithoutSound()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    exitSkippingLibraryTeardown(0);
}
} // namespace

KV612::KV612() : QMainWindow(nullptr)
{
    kvInitImages();
    devIdent.clear();

    setAttribute(Qt::WA_DeleteOnClose);
    level = 1;

    crc = new TCrc16;

    devThread = new TDevThread(this, &devFifos, level);
    // The terminal engines are QThreads that are never started: their sockets, timers,
    // audio devices and slots run in this thread.
    netThread = new TThreadNet(this, &termFifos);
    audThread = new TThreadAud(this, &termFifos);
    netThread->setClock(&clock);
    audThread->setClock(&clock);

    connect(devThread, &TDevThread::conn, this, &KV612::conn);
    connect(this, &KV612::setNetCfg, netThread, &TThreadNet::setCfg);
    connect(this, &KV612::setAudOutCfg, audThread, &TThreadAud::setOutCfg);
    connect(this, &KV612::setAudInpCfg, audThread, &TThreadAud::setInpCfg);

    mdiArea = new QMdiArea;
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);

    devFileClear(&devCfg);
    devFileClear(&devRead);
    termFileClear(&termCfg);
    devIdent.set(&devCfg.ident);
    devCfgFile = nullptr;
    termCfgFile = nullptr;
    devConnected = false;
    portMode[0] = portMode[1] = 0;

    mapOpen = new QSignalMapper(this);
    mapShow = new QSignalMapper(this);
    mapVisible = new QSignalMapper(this);

    createActions();
    createMenus();
    createToolBars();
    createDocks();
    statusBar();

    connect(mapOpen, &QSignalMapper::mappedInt, this, &KV612::winOpen);
    connect(mapShow, &QSignalMapper::mappedInt, this, &KV612::showPanels);
    connect(mapVisible, &QSignalMapper::mappedInt, this, &KV612::visibilityPanels);

    mapMonitor = new QSignalMapper(this);
    connect(mapMonitor, &QSignalMapper::mappedInt, this, &KV612::runDevMonitor);
    for (int n = 0; n < 4; ++n) {
        TFifo* ring = devFifos.at(TDevFifos::mon(n));
        mapMonitor->setMapping(ring, n);
        connect(ring, &TFifo::EnableChange, mapMonitor, qOverload<>(&QSignalMapper::map));
    }

    winsTasks(winTable);
    winsAudio(winTable);
    winsTerm(winTable);
    winsNetwork(winTable);
    winsMonitor(winTable);

    winIds.insert(QStringLiteral("Задачи - Прочитать"), WinId::TskRead);
    winIds.insert(QStringLiteral("Задачи - Записать"), WinId::DevWrite);
    winIds.insert(QStringLiteral("О программе"), WinId::About);

    setWindowTitle(QStringLiteral("Терминал") + QStringLiteral(" ") + QStringLiteral("KV-612"));
    setWindowIcon(QIcon(QStringLiteral(":/images/chip.ico")));
    setMinimumSize(150, 200);
    resize(900, 600);

    // Linux has no device-change window message: udev tells of USB devices coming and
    // going, and each notice has the link look for the controller again; it and every
    // sound-device notice also make the kept lists of sound devices stale.
    usbWatcher = new TUsbWatch(this);
    connect(usbWatcher, &TUsbWatch::chgDev, devThread, &TDevThread::update);
    connect(usbWatcher, &TUsbWatch::chgSound, this, [] { TAudDevices::forget(); });
    connect(TAudDevices::instance(), &TAudDevices::listed, this, &KV612::giveNewDevices);
    devThread->update();

    // The sound devices of the start-up record open once the window shows: listing and
    // opening them takes longer than building the whole window. The settings still reach
    // the engines now, in their order.
    audThread->holdDevices(true);
    new ShownGate(this, audThread);
    loadStartup();
}

KV612::~KV612()
{
    if (!shutDone) {
        devThread->stop();
        devThread->wait();
    }
    // The sub-windows, the terminal dock, the link and the engines point into the rings
    // and records, which are members: remove them while those still exist.
    delete mdiArea;
    mdiArea = nullptr;
    delete termDock;
    termDock = nullptr;
    delete usbWatcher;
    usbWatcher = nullptr;
    delete audThread;
    audThread = nullptr;
    delete netThread;
    netThread = nullptr;
    delete devThread;
    devThread = nullptr;
    delete crc;
    delete devCfgFile;
    delete termCfgFile;
    // From here on the window is torn down as a plain widget: the docks it hides on the
    // way out must not reach its slots.
    for (QSignalMapper* m : {mapOpen, mapShow, mapVisible, mapMonitor})
        m->disconnect(this);
}

void KV612::conn(bool on)
{
    devConnected = on;
    treeTasks();
}

void KV612::shut()
{
    const int answer = Prompter::get()->ask(
        this, Prompter::Question, windowTitle(), QStringLiteral("Удалить конфигурацию ?"),
        {QStringLiteral("Контроллера"), QStringLiteral("Терминала"), QStringLiteral("Отмена")}, 1);
    if (answer == 0)
        shutCfgDev();
    else if (answer == 1)
        shutCfgTerm();
}

void KV612::closeEvent(QCloseEvent* event)
{
    shutDown();
    event->accept();
}

// Shut-down, in this order: the terminal engines quit, the link stops and is waited for,
// a pause of one second, the terminal dock goes, every sub-window closes and the log is
// disconnected from the window's and the link's messages.
void KV612::shutDown()
{
    if (shutDone)
        return;
    shutDone = true;
    netThread->exit(0);
    if (netThread->isRunning())
        netThread->wait();
    // The devices' threads close their devices meanwhile; one held in a device call (a backend
    // that waits on a stopped sound server) is not waited for beyond the pause: the rest of
    // the exit runs all the same, and then the program ends without it.
    audThread->quitSound();
    devThread->stop();
    devThread->wait();
    QThread::sleep(1);
    const bool soundHeld = !audThread->soundQuit(SoundQuitMs);
    if (soundHeld)
        std::fputs("kv612: the sound devices did not close in time (the sound server does not answer); "
                   "ending without them\n",
                   stderr);
    delete termDock;
    termDock = nullptr;
    mdiArea->closeAllSubWindows();
    disconnect(this, &KV612::mes, this, &KV612::log);
    disconnect(devThread, &TDevThread::mes, this, &KV612::log);
    if (soundHeld)
        endWithoutSound();
}

void KV612::showStatus(const QString& text)
{
    statusBar()->showMessage(text, 2000);
}
