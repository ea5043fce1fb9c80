// Every window the trees register, opened one by one from the main window at service
// levels 10 and 1 with a controller and a terminal record loaded: each identifier the
// window factory's table has an entry for opens a window under one of its titles, is
// looked at as the user sees it (shown, laid out, its first events served), every tab
// page of it in turn, goes into PNGs in gallery/ of the build folder (for review by
// eye), and none cuts a text (its title in its title bar too), shows a widget cut by an
// edge or a tab bar too narrow for its tabs (scroll arrows, a tab past the bar's end).
// The task windows also without a controller record, under the titles they then get.
// A statistics window is looked at once more with records in its rings, for each set of
// pages its records choose, so every value row is filled. The main window's trees, menus
// and tool tips, and the service dialog, too.
#include "common/TreeRows.h"
#include "AppRig.h"
#include "app/QuickExit.h"
#include "widgets/UiFont.h"
#include "app/TUsbWatch.h"
#include "app/WService.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "config/TNetRep.h"
#include "config/TTermFifoSet.h"
#include "common/ScriptedPrompter.h"
#include "common/TextFit.h"
#include "link/TDevThread.h"
#include "link/WDevTask.h"
#include "settings/audio/WDevRadioMode.h"
#include "sim/v612/SimFlash.h"
#include "widgets/WStatsWin.h"
#include <QAction>
#include <QDockWidget>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolBar>
#include <cstring>
#include <functional>
#include <optional>

using rig::Shell;
using v612::V612Sim;

namespace {
// Taken before the shells move into their empty working folders.
QString galleryDir()
{
    static const QString dir =
        QDir(qEnvironmentVariable("KV_GALLERY_DIR", QStringLiteral("gallery"))).absolutePath();
    return dir;
}

QString plain(QString name)
{
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return name;
}

// "<id> <title>" (level 10) or "<id> <title> L1": the stem of a window's PNGs.
QString fileStem(int id, const QString& title, int level)
{
    QString stem = QStringLiteral("%1 %2").arg(uint(id), 7, 16, QLatin1Char('0')).arg(plain(title));
    if (level != 10)
        stem += QStringLiteral(" L%1").arg(level);
    return stem;
}

// The main window as the gallery shows it: both records loaded (or only the terminal's:
// the controller dock then holds its tasks alone), the given level.
void prepare(Shell& s, int level = 10, bool devRecord = true)
{
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), 20000);
    if (devRecord) {
        s->devRecord()->kind = CfgKindDev;
        s->treeDev(true);
    }
    s->termRecord()->kind = CfgKindTerm;
    s->treeTerm(true);
    s->setLevel(level);
    V612Sim::get().spiFlash()->setTimes(100, 5);
}

// The texts cut, the widgets cut by an edge and the captions run up to their fields in
// what a window shows now, and a title its title bar cuts.
QStringList faults(QWidget* w)
{
    QStringList out = fit::window(w) << fit::clipped(w) << fit::crowded(w);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
        out << fit::title(sub);
    return out;
}

// Every tab page of a window in turn (the window as it is when it has none), each into
// "<stem> <tab> <title>.png", with what each shows cut. The first tab is current again
// at the end.
QStringList lookAtTabs(QMdiSubWindow* sub, const QString& stem)
{
    QStringList found;
    auto shoot = [&](const QString& name) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (!sub->grab().save(galleryDir() + QLatin1Char('/') + name + QStringLiteral(".png")))
            found << name + QStringLiteral(": not saved");
        for (const QString& f : faults(sub))
            found << name + QStringLiteral(": ") + f;
    };
    QTabWidget* tabs = nullptr;
    for (QTabWidget* t : sub->findChildren<QTabWidget*>())
        if (t->isVisibleTo(sub) && t->count() > 0 && !tabs)
            tabs = t;
    if (!tabs) {
        shoot(stem);
        return found;
    }
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        shoot(QStringLiteral("%1 %2 %3").arg(stem).arg(i + 1).arg(plain(tabs->tabText(i))));
    }
    tabs->setCurrentIndex(0);
    return found;
}

// A report record of `length` bytes with a value in every field: the counters large
// (every word 0x5555, every 32-bit value 0x55555555), the states and levels mid-range.
QByteArray record(int length)
{
    return QByteArray(length, char(0x55));
}


void putWord(QByteArray& rec, int at, quint16 v)
{
    std::memcpy(rec.data() + at, &v, sizeof v); // host order, as the link puts it
}

// A terminal channel's network report: large counters, and addresses, ports, stream
// identifiers, payload types, losses, jitters and sender reports a running channel has.
QByteArray termNetRecord()
{
    QByteArray bytes = record(TNetRepSize);
    TNetRep r;
    std::memcpy(&r, bytes.constData(), sizeof r);
    r.localIp = 0xC0A8010A; // 192.168.1.10
    r.peerIp = 0xC0A80114;  // 192.168.1.20
    for (int s = 0; s < 5; ++s) {
        TNetRepSvc& v = r.svc[s];
        r.rxPort[s] = quint16(5010 + 2 * s);
        v.txPort = quint32(5020 + 2 * s);
        v.txSsrc = 0x1A2B3C40u + quint32(s);
        v.rxSsrc = 0x5D6E7F80u + quint32(s);
        v.txPt = v.rxPt = quint32(96 + s);
        v.rrLost = 26u << 24 | 1234u; // a tenth lost
        v.rrJitter = v.rxJitter = 65536u * 3 / 100;
        v.rxLost = 1234;
        v.srNtpSec = 0xEB020B3Au; // 2024
        v.srNtpFrac = 0x80000000u;
        v.srRtpTime = 0x12345678u;
    }
    std::memcpy(bytes.data(), &r, sizeof r);
    return bytes;
}

// A terminal channel's audio report: a 60-ms jitter buffer, a frame lost in a thousand.
QByteArray termAudRecord()
{
    const TAudRep r{65536u * 2 / 100, 1310u * 3, 100000u, 100u};
    return QByteArray(reinterpret_cast<const char*>(&r), int(sizeof r));
}

// A connection's block as the TCP and LCP pages read it, at `at` of a record: its state,
// the two endpoints (port, then the address high word first) and the buffers' load,
// 1024-byte buffers a quarter and an eighth full; `lcp` puts the load as the LCP page
// reads it.
void putLink(QByteArray& rec, int at, quint16 state, bool lcp = false)
{
    putWord(rec, at, state);
    putWord(rec, at + 2, 5000);
    putWord(rec, at + 4, 0xC0A8); // 192.168.1.10
    putWord(rec, at + 6, 0x010A);
    putWord(rec, at + 8, 5001);
    putWord(rec, at + 10, 0xC0A8); // 192.168.1.20
    putWord(rec, at + 12, 0x0114);
    const quint16 load[] = {1024, 256, 1024, 128};
    const quint16 lcpLoad[] = {256, 1024, 128, 1024};
    for (int i = 0; i < 4; ++i)
        putWord(rec, at + 14 + 2 * i, lcp ? lcpLoad[i] : load[i]);
}

// The records that fill each set of pages of a statistics window, by window type:
// a name for the set and the records of (ring, bytes), the ring 0 or 1 of the window.
struct Fill {
    QString name;
    QVector<QPair<TFifo*, QByteArray>> records;
    bool everyValue = true; // false: a page of the set shows only what other records bring
};

bool drained(const Fill& f)
{
    for (const auto& r : f.records) {
        bool full = false, empty = false;
        r.first->State(&full, &empty);
        if (!empty)
            return false;
    }
    return true;
}

QVector<Fill> fills(Shell& s, int id)
{
    QVector<Fill> out;
    TDevFifos* dev = s->linkFifos();
    const int index = WinId::index(id);
    if (WinId::side(id) == WinId::SideTerm) {
        if (WinId::type(id) != WinId::TermReport)
            return out;
        TTermFifoSet* term = s->termFifoSet();
        out.push_back({QStringLiteral("records"),
                       {{term->at(TTermFifoSet::netRep(index)), termNetRecord()},
                        {term->at(TTermFifoSet::audRep(index)), termAudRecord()}}});
        return out;
    }
    if (WinId::side(id) != WinId::SideDev)
        return out;
    switch (WinId::type(id)) {
    case WinId::DevRepGeneral:
        for (int extended : {0, 1}) {
            QByteArray r = record(104);
            r[0] = char(extended);
            // The error counters come with the extended record only.
            out.push_back({extended ? QStringLiteral("extended") : QStringLiteral("plain"),
                           {{dev->at(TDevFifos::General), r}},
                           extended != 0});
        }
        break;
    case WinId::DevRepPort: {
        const char* const modes[] = {"aud", "sm", "gm", "dm", "rep"};
        for (int mode = 0; mode < 5; ++mode) {
            QByteArray r = record(544);
            r[28] = char(mode);
            if (mode == 2)
                putWord(r, 62, 4); // the GM radio "Готов к работе"
            if (mode == 3)
                putLink(r, 128, 3); // the DM radio's TCP link "Connected"
            out.push_back({QString::fromLatin1(modes[mode]), {{dev->at(TDevFifos::port(index & 1)), r}}});
        }
        break;
    }
    case WinId::DevRepNet: {
        QByteArray r = record(1024);
        putWord(r, 0, 0x0501); // a V-612
        r[2] = 4;
        out.push_back({QStringLiteral("v612"), {{dev->at(TDevFifos::Net), r}}});
        break;
    }
    case WinId::DevRepNetCh:
        for (int protocol : {0, 1}) {
            QByteArray r = record(1024);
            putWord(r, 0, 4);
            putWord(r, 2, quint16(protocol));
            putLink(r, 4, protocol ? 3 : 2, protocol == 0); // "Connected"
            QByteArray jitter = record(256);
            putWord(jitter, 0, 9);
            out.push_back(
                {protocol ? QStringLiteral("tcp") : QStringLiteral("lcp"),
                 {{dev->at(TDevFifos::netCh(index & 7)), r}, {dev->at(TDevFifos::netCh(index & 7)), jitter}}});
        }
        break;
    default:
        break;
    }
    return out;
}

// The value labels of a statistics window that no record has written: they still read
// "-" (a page that takes none of its records, or a row no record reaches).
QStringList unfilled(QMdiSubWindow* sub)
{
    QStringList out;
    auto* stats = qobject_cast<WStatsWin*>(sub);
    for (int i = 0; stats && i < stats->tabs()->count(); ++i)
        for (QLabel* l : stats->tabs()->widget(i)->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("-"))
                out << stats->tabs()->tabText(i) + QStringLiteral(": ") + fit::where(l);
    return out;
}

// Shown, laid out and its first events served: the layouts' requests, the timers
// started at zero, what the job of a task window has reported so far.
bool settle(QWidget* w)
{
    if (!QTest::qWaitForWindowExposed(w->window()))
        return false;
    QTest::qWait(100);
    return w->isVisible();
}

// The controller takes no request while a window is looked at, so a task window that
// would run its job to the end and close itself stays at its first phase; the requests
// go on when it is let go (also when a check fails, before the shell is torn down).
struct Hold {
    Hold() { V612Sim::get().holdRequests(true); }
    ~Hold() { V612Sim::get().holdRequests(false); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// Calls `f` as `w` gets its close event, while it is still shown.
class OnClose : public QObject
{
public:
    OnClose(QWidget* w, std::function<void()> f) : watched(w), call(std::move(f)) { w->installEventFilter(this); }
    ~OnClose() override
    {
        if (watched)
            watched->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == watched && e->type() == QEvent::Close && call) {
            call();
            call = nullptr;
        }
        return false;
    }

private:
    QPointer<QWidget> watched;
    std::function<void()> call;
};

} // namespace

class TstGallery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        rig::setNames();
        setUiFont();
        QCOMPARE(QFontInfo(QApplication::font()).family(), UiFontFamily);
        QVERIFY(QDir().mkpath(galleryDir()));
    }
    void windows_data();
    void windows();
    void mainWindow();
    void treeDocks_data();
    void treeDocks();
    void serviceDialog();
    void taskWindowGrows();
};

// Without a controller record the tasks run under the titles of the controller dock's
// other state (" Контроллер - Задачи - ..."): those windows again, with those titles.
void TstGallery::windows_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("devRecord");
    QTest::newRow("level 10") << 10 << true;
    QTest::newRow("level 1") << 1 << true;
    QTest::newRow("level 10, no controller record") << 10 << false;
}

void TstGallery::windows()
{
    QFETCH(int, level);
    QFETCH(bool, devRecord);
    Shell s(true);
    prepare(s, level, devRecord);
    const QString devDock = s->dock(KV612::PanelDev)->windowTitle();
    ScriptedPrompter prompter; // software tasks ask for a file
    QTemporaryDir files;
    QFile image(files.filePath(QStringLiteral("image.bin")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(600, char(0x5A)));
    image.close();

    // Identifiers as the trees (and the menus' fixed entries) register them, each
    // under one or more titles.
    QMap<int, QStringList> titles;
    for (auto it = s->windowIds().constBegin(); it != s->windowIds().constEnd(); ++it)
        titles[it.value()] << it.key();
    if (!devRecord) // the controller dock's windows alone: the rest are those of the other rows
        for (auto it = titles.begin(); it != titles.end();) {
            if (it.value().first().startsWith(devDock + QStringLiteral(" - ")))
                ++it;
            else
                it = titles.erase(it);
        }
    QVERIFY(!titles.isEmpty());
    QStringList cut, opened, none;
    for (auto it = titles.constBegin(); it != titles.constEnd(); ++it) {
        const int id = it.key();
        std::optional<Hold> hold(std::in_place);
        const QList<QMdiSubWindow*> before = s->mdi()->subWindowList();
        prompter.files.enqueue(image.fileName());
        s->winOpen(id);
        prompter.files.clear();
        QList<QMdiSubWindow*> made;
        for (QMdiSubWindow* sub : s->mdi()->subWindowList())
            if (!before.contains(sub))
                made << sub;
        const WinEntry* entry = s->windowTable().find(WinId::side(id), WinId::type(id));
        if (!entry || !entry->open) {
            QVERIFY2(made.isEmpty(), qPrintable(it.value().first() + QStringLiteral(": a window with no entry")));
            none << it.value().first();
            continue;
        }
        QVERIFY2(!made.isEmpty(), qPrintable(it.value().first() + QStringLiteral(": nothing opened")));
        QCOMPARE(made.size(), 1);
        QMdiSubWindow* sub = made.first();
        const QString title = sub->windowTitle();
        QVERIFY2(it.value().contains(title), qPrintable(title + QStringLiteral(" for ") + it.value().join(", ")));
        opened << title;
        QPointer<QMdiSubWindow> gone = sub;
        QVERIFY2(settle(sub), qPrintable(title));
        QVERIFY2(gone, qPrintable(title + QStringLiteral(": closed itself while held")));
        if (qobject_cast<WDevTask*>(sub)) {
            const auto* bar = sub->findChild<QProgressBar*>();
            QVERIFY2(bar && bar->value() <= 0, qPrintable(title + QStringLiteral(": the job went on while held")));
        }
        const QString stem = fileStem(id, title, level);
        cut << lookAtTabs(sub, stem);
        // The radio-port window's pages follow its interface mode: each mode's pages.
        if (auto* mode = sub->findChild<WDevRadioMode*>()) {
            const int first = mode->ifBox->currentIndex();
            for (int m = 0; m < mode->ifBox->count(); ++m) {
                if (m == first)
                    continue;
                mode->ifBox->setCurrentIndex(m);
                cut << lookAtTabs(sub, stem + QLatin1Char(' ') + plain(mode->ifBox->itemText(m)));
            }
            mode->ifBox->setCurrentIndex(first);
        }
        if (auto* stats = qobject_cast<WStatsWin*>(sub)) {
            const QVector<Fill> sets = fills(s, id);
            QVERIFY2(!sets.isEmpty(), qPrintable(title + QStringLiteral(": no records to fill it")));
            stats->startButton()->setChecked(true);
            for (const Fill& f : sets) {
                for (const auto& r : f.records)
                    QVERIFY2(r.first->Put(r.second.constData(), quint16(r.second.size())), qPrintable(title));
                // The rings hand their records on as they take them.
                QTRY_VERIFY2(drained(f), qPrintable(title));
                QVERIFY2(stats->tabs()->count() > 0, qPrintable(title + QLatin1Char(' ') + f.name));
                for (const QString& u : f.everyValue ? unfilled(sub) : QStringList())
                    cut << stem + QLatin1Char(' ') + f.name + QStringLiteral(": no value in ") + u;
                cut << lookAtTabs(sub, stem + QLatin1Char(' ') + f.name);
            }
            stats->startButton()->setChecked(false);
        }
        sub->close();
        QTRY_VERIFY(gone.isNull());
        hold.reset();
        // The job of a task window runs on after its window: the next window finds
        // the link idle.
        QTRY_VERIFY_WITH_TIMEOUT(!s->link()->isRunning(), 30000);
    }
    qInfo("gallery: %d windows at level %d in %s", int(opened.size()), level, qPrintable(galleryDir()));
    if (!none.isEmpty())
        qInfo("no window yet: %s", qPrintable(none.join(QStringLiteral(", "))));
    for (const QString& c : qAsConst(cut))
        qInfo("cut: %s", qPrintable(c));
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 texts cut").arg(cut.size())));
    QVERIFY(opened.contains(devRecord ? QStringLiteral("О программе")
                                      : devDock + QStringLiteral(" - Задачи - Загрузить DSP ПО")));
    QTRY_VERIFY_WITH_TIMEOUT(!s->link()->isRunning(), 30000); // the tasks' jobs have ended
}

void TstGallery::mainWindow()
{
    Shell s(true);
    prepare(s);
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    QStringList cut = fit::window(s.w); // the trees, every branch open
    QVERIFY(s->grab().save(galleryDir() + QStringLiteral("/main.png")));
    cut << fit::menus(s->menuBar());
    for (QToolBar* bar : s->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (QWidget* button = bar->widgetForAction(a))
                cut << fit::toolTip(button, a->toolTip());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// The controller dock and the radio dock open one above the other, shown in either order
// or with a record loaded into one of them while the other is open, the terminal dock
// open or not: the two share the height in proportion to the rows their trees have open
// (both trees whole when they fit); nothing is cut.
void TstGallery::treeDocks_data()
{
    QTest::addColumn<QString>("steps"); // d, r: the controller or radio dock shown; D: the controller record loaded
    QTest::addColumn<bool>("terminal");
    QTest::newRow("both records loaded") << "Dr" << false;
    QTest::newRow("controller dock, then radio dock") << "dr" << true;
    QTest::newRow("radio dock, then controller dock") << "rd" << true;
    QTest::newRow("radio dock, then the controller record") << "rdD" << true;
    QTest::newRow("radio dock, then the controller record, no terminal dock") << "rdD" << false;
}

void TstGallery::treeDocks()
{
    QFETCH(QString, steps);
    QFETCH(bool, terminal);
    Shell s(true);
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), 20000);
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    QDockWidget* dev = s->dock(KV612::PanelDev);
    QDockWidget* rad = s->dock(KV612::PanelRad);
    s->termRecord()->kind = CfgKindTerm;
    s->treeTerm(false);
    s->treeDevEmpty(false);
    s->dock(KV612::PanelTerm)->setVisible(terminal);
    for (const QChar step : steps) {
        if (step == QLatin1Char('d'))
            s->showPanels(KV612::PanelDev);
        else if (step == QLatin1Char('r'))
            s->showPanels(KV612::PanelRad);
        else {
            s->devRecord()->kind = CfgKindDev;
            s->treeDev(true);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(dev->isVisible() && rad->isVisible());
    QCOMPARE(dev->x(), rad->x()); // one above the other
    auto* devTree = qobject_cast<QTreeView*>(dev->widget());
    auto* radTree = qobject_cast<QTreeView*>(rad->widget());
    // Whole rows; one less than the share for the rounding of the two heights.
    auto shared = [&](QString* seen) {
        const int room = rowsShown(devTree) + rowsShown(radTree);
        const int devRows = rowsOpen(devTree), radRows = rowsOpen(radTree), open = devRows + radRows;
        *seen = QStringLiteral("rows shown of those open: controller %1 of %2, radio %3 of %4")
                    .arg(rowsShown(devTree))
                    .arg(devRows)
                    .arg(rowsShown(radTree))
                    .arg(radRows);
        return rowsShown(devTree) >= room * devRows / open - 1 && rowsShown(radTree) >= room * radRows / open - 1;
    };
    QString seen;
    QTRY_VERIFY2(shared(&seen), qPrintable(seen));
    qInfo("%s", qPrintable(seen));
    QVERIFY(s->grab().save(galleryDir() + QStringLiteral("/main docks ") +
                           plain(QString::fromLatin1(QTest::currentDataTag())) + QStringLiteral(".png")));
    const QStringList cut = fit::window(s.w); // every branch open
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TstGallery::serviceDialog()
{
    Shell s;
    auto* d = new WService(s.w);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QVERIFY(d->grab().save(galleryDir() + QStringLiteral("/service.png")));
    const QStringList cut = fit::window(d);
    delete d;
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// The longest phase a task window shows ("Контроллер в режиме Upgrade, ...") is wider
// than its label: the window grows to it, the button stays in the middle.
void TstGallery::taskWindowGrows()
{
    Shell s; // unplugged: the controller comes in its upgrade mode
    V612Sim& sim = V612Sim::get();
    sim.setIdentity({0x0000, 0x0110, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
                     0x0110, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA006});
    sim.spiFlash()->setTimes(100, 5);
    sim.plug();
    s->usbWatch()->notice();
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), 20000);
    s->setLevel(10); // writes without asking the identity again
    s->devRecord()->kind = CfgKindDev;
    s->treeDev(true);
    s->winOpen(WinId::DevWrite);
    QCOMPARE(s->mdi()->subWindowList().size(), 1);
    auto* t = qobject_cast<WDevTask*>(s->mdi()->subWindowList().first());
    QVERIFY(t);
    const int narrow = t->width();
    // Looked at as the window is closed, after its job, before it is hidden: the last
    // phase is shown. (The main window closes it on its reqClose before a handler
    // connected here would run.)
    struct Seen {
        bool closing = false;
        QString text;
        int width = 0;
        int offCentre = 0;
        bool shown = false;
        QStringList cut;
        QImage image;
    } seen;
    OnClose look(t, [t, &seen]() {
        auto* label = t->findChild<QLabel*>();
        QPushButton* button = t->findChild<QPushButton*>();
        const QRect b(button->mapTo(t, QPoint()), button->size());
        const QRect l(label->mapTo(t, QPoint()), label->size());
        seen.closing = true;
        seen.text = label->text();
        seen.width = t->width();
        seen.offCentre = (b.left() - l.left()) - (l.right() - b.right());
        seen.shown = label->isVisible() && button->isVisible();
        seen.cut = faults(t);
        seen.image = t->grab().toImage();
    });
    QTRY_VERIFY_WITH_TIMEOUT(seen.closing, 30000);
    QVERIFY2(seen.text.contains(QStringLiteral("в режиме Upgrade")), qPrintable(seen.text));
    QVERIFY2(seen.width > narrow, qPrintable(seen.text));
    QVERIFY2(seen.shown, "the window is not shown");
    QVERIFY2(seen.cut.isEmpty(), qPrintable(seen.cut.join(QLatin1Char('\n'))));
    QVERIFY2(qAbs(seen.offCentre) <= 2, "the button is off centre");
    QVERIFY(seen.image.save(galleryDir() + QStringLiteral("/task-grown.png")));
}

// The windows list the sound devices, which starts the sound plugins' threads: the
// application is torn down as usual, the plugins' own teardown at process exit is
// skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        TstGallery tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_gallery.moc"
