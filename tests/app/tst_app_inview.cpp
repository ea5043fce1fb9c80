// What the user did not touch stays where it was, and what opens opens in sight.
// The controller dock and the radio dock one above the other, opened in either order:
// a branch expanded or collapsed by its arrow or by a double click, a window opened by a
// double click, the task rows made again as the link's answer makes them: no dock moves,
// and every row of either tree stays where it was but those below the row touched (the
// row under the pointer among them). Every window the trees open, at service levels 10
// and 1 (at 10 beside the three trace windows, open first), the fronts of the four kinds
// of radio and the group window, in a main window of the size it starts at, of a
// desktop's and of a small one: each lies wholly within the window area when it fits
// there, its title bar and close button in sight when it does not, and the whole of a
// front (its key columns) in sight when the front fits.
#include "common/TreeRows.h"
#include "AppRig.h"
#include "app/QuickExit.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "link/TDevThread.h"
#include "sim/radioport/SimRadio.h"
#include "sim/v612/SimFlash.h"
#include "terminal/panels/TTermRad.h"
#include "terminal/panels/WTerm.h"
#include "widgets/UiFont.h"
#include <QDockWidget>
#include <QGraphicsView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyleOptionTitleBar>
#include <cstring>
#include <memory>
#include <optional>

using rig::Shell;
using v612::V612Sim;

namespace {
QString ru(const char* s)
{
    return QString::fromUtf8(s);
}


QString pathOf(QModelIndex i)
{
    QStringList parts;
    for (; i.isValid(); i = i.parent())
        parts.prepend(i.data().toString());
    return parts.join(QLatin1Char('/'));
}

// Every row a tree shows (a part of it at least), by its path, where it is on the screen.
QMap<QString, QRect> rowsOnScreen(const QTreeView* t)
{
    QMap<QString, QRect> out;
    for (QModelIndex i = t->model()->index(0, 0); i.isValid(); i = t->indexBelow(i)) {
        const QRect r = t->visualRect(i);
        if (r.intersects(t->viewport()->rect()))
            out.insert(pathOf(i), QRect(t->viewport()->mapToGlobal(r.topLeft()), r.size()));
    }
    return out;
}

QModelIndex topRow(const QTreeView* t, const QString& text)
{
    const QModelIndexList found =
        t->model()->match(t->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    return found.value(0);
}

// The controller takes no request while a window is looked at, so a task window stays
// at its first phase; the requests go on when it is let go.
struct Hold {
    Hold() { V612Sim::get().holdRequests(true); }
    ~Hold() { V612Sim::get().holdRequests(false); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// What of a window lies out of the area's sight: its close button, its title bar, the
// whole of it where it would fit, the whole of a front where that would fit.
QStringList outOfSight(QMdiSubWindow* sub)
{
    QStringList out;
    const QMdiArea* area = sub->mdiArea();
    const QRect room = area->viewport()->rect();
    const QRect g = sub->geometry();
    QStyleOptionTitleBar bar;
    bar.initFrom(sub);
    bar.titleBarFlags = sub->windowFlags();
    bar.subControls = QStyle::SC_All;
    bar.rect = QRect(0, 0, g.width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
    const QRect close = sub->style()
                            ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, sub)
                            .translated(g.topLeft());
    const QRect title = bar.rect.translated(g.topLeft());
    auto where = [](const QRect& r) {
        return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    const QString in = QStringLiteral(" at %1 in %2").arg(where(g), where(room));
    if (close.isEmpty() || !room.contains(close))
        out << sub->windowTitle() + QStringLiteral(": the close button") + in;
    if (title.top() < room.top() || title.bottom() > room.bottom())
        out << sub->windowTitle() + QStringLiteral(": the title bar") + in;
    if (g.width() <= room.width() && g.height() <= room.height() && !room.contains(g))
        out << sub->windowTitle() + QStringLiteral(": not wholly in sight") + in;
    if (auto* front = qobject_cast<TTermRad*>(sub)) {
        const auto* view = front->findChild<QGraphicsView*>();
        if (!view)
            return out << sub->windowTitle() + QStringLiteral(": no front");
        const QRect keys = view->mapFromScene(front->frontWidget()->sceneBoundingRect()).boundingRect();
        const QRect shown(view->viewport()->mapTo(area->viewport(), keys.topLeft()), keys.size());
        if (shown.width() <= room.width() && shown.height() <= room.height() && !room.contains(shown))
            out << sub->windowTitle() + QStringLiteral(": the front's keys at ") + where(shown) +
                       QStringLiteral(" in ") + where(room);
    }
    return out;
}

// A radio of each kind of front behind channels 1 to 4 of the shell's terminal record.
struct Radios {
    struct Kind {
        quint8 kind;
        const char* model;
    };
    std::vector<std::unique_ptr<SimRadio>> sims;
    explicit Radios(KV612* w)
    {
        const Kind kinds[] = {{SimRadio::DmSeries, "M28JNN1K"},
                              {SimRadio::GmSeries, "M25KHN1AN"},
                              {SimRadio::Accessory, "ACC-SIM"},
                              {SimRadio::AudioTransit, "AUD-SIM"}};
        TermFile* t = w->termRecord();
        for (int ch = 0; ch < 4; ++ch) {
            sims.emplace_back(new SimRadio(kinds[ch].kind, QByteArray(kinds[ch].model), false));
            sims.back()->setClock(1);
            TTermNetCfg& c = t->net[ch];
            std::memset(&c, 0, sizeof c);
            const QString name = QStringLiteral("R%1").arg(ch + 1);
            for (int i = 0; i < name.size(); ++i)
                c.name[i] = name[i].unicode();
            c.flags = 1 | 4; // enabled, the controller by address
            c.ifAddr = 0x7F000001;
            c.ctrlAddr = 0x7F000001;
            c.ctrlPort = sims.back()->xcmpPort();
        }
        t->kind = CfgKindTerm;
    }
};
} // namespace

class TstAppInView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        rig::setNames();
        setUiFont();
    }
    void treeRowsStay_data();
    void treeRowsStay();
    void windowsInSight_data();
    void windowsInSight();
};

void TstAppInView::treeRowsStay_data()
{
    QTest::addColumn<bool>("controllerFirst");
    QTest::newRow("controller dock first") << true;
    QTest::newRow("radio dock first") << false;
}

void TstAppInView::treeRowsStay()
{
    QFETCH(bool, controllerFirst);
    Shell s(true);
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), 20000);
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    s->devRecord()->kind = CfgKindDev;
    s->treeDev(false);
    s->termRecord()->kind = CfgKindTerm;
    s->treeTerm(false);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (int panel : controllerFirst ? QVector<int>{KV612::PanelDev, KV612::PanelRad}
                                     : QVector<int>{KV612::PanelRad, KV612::PanelDev}) {
        s->showPanels(panel);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QDockWidget* docks[] = {s->dock(KV612::PanelDev), s->dock(KV612::PanelRad)};
    QTRY_VERIFY(docks[0]->isVisible() && docks[1]->isVisible());
    QCOMPARE(docks[0]->x(), docks[1]->x()); // one above the other
    QTreeView* trees[] = {qobject_cast<QTreeView*>(docks[0]->widget()), qobject_cast<QTreeView*>(docks[1]->widget())};
    // The share they open with: by the rows open, neither squeezed to nothing.
    QString seen;
    auto shared = [&] {
        const int room = rowsShown(trees[0]) + rowsShown(trees[1]);
        const int open[] = {rowsOpen(trees[0]), rowsOpen(trees[1])};
        seen = QStringLiteral("rows shown of those open: controller %1 of %2, radio %3 of %4")
                   .arg(rowsShown(trees[0]))
                   .arg(open[0])
                   .arg(rowsShown(trees[1]))
                   .arg(open[1]);
        for (int i = 0; i < 2; ++i)
            if (rowsShown(trees[i]) < std::max(1, room * open[i] / (open[0] + open[1]) - 1))
                return false;
        return true;
    };
    QTRY_VERIFY2(shared(), qPrintable(seen));

    enum Action { Arrow, Double, Open };
    const struct {
        int tree; // 0 controller, 1 radio
        const char* row;
        Action action;
    } steps[] = {
        {1, "Статистика", Arrow},   {1, "Статистика", Arrow}, {1, "Статистика", Double}, {1, "Статистика", Double},
        {1, "Аудио выход", Double}, {1, "Статистика", Arrow}, {0, "Статистика", Arrow},  {0, "Статистика", Double},
        {0, "Сеть", Double},        {0, "Статистика", Arrow}, {1, "Аудио вход", Open},   {0, "Информация", Open},
        {1, "Сеть", Arrow},         {0, "Сеть", Arrow},
    };
    const char* treeName[] = {"controller", "radio"};
    for (const auto& step : steps) {
        QTreeView* t = trees[step.tree];
        const QModelIndex row = topRow(t, ru(step.row));
        QVERIFY2(row.isValid(), step.row);
        t->scrollTo(row); // wholly in sight, before anything is measured
        QCoreApplication::processEvents();
        const QString what = QStringLiteral("%1 tree, %2 %3: ")
                                 .arg(QLatin1String(treeName[step.tree]), ru(step.row))
                                 .arg(step.action == Arrow    ? "arrow"
                                      : step.action == Double ? "double click"
                                                              : "open");
        const QRect r = t->visualRect(row);
        QVERIFY2(t->viewport()->rect().contains(r), qPrintable(what + QStringLiteral("not in sight")));
        const QMap<QString, QRect> before[] = {rowsOnScreen(trees[0]), rowsOnScreen(trees[1])};
        const QRect dockAt[] = {docks[0]->geometry(), docks[1]->geometry()};
        const bool wasOpen = t->isExpanded(row);
        const QPoint at = step.action == Arrow ? QPoint(r.left() - t->indentation() / 2, r.center().y()) : r.center();
        const QPoint atScreen = t->viewport()->mapToGlobal(at);
        const int windows = s->mdi()->subWindowList().size();
        if (step.action == Arrow)
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
        else { // as the platform sends it: press, release, double click, release
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, at);
        }
        if (step.action == Open)
            QVERIFY2(s->mdi()->subWindowList().size() == windows + 1, qPrintable(what + QStringLiteral("no window")));
        else
            QVERIFY2(t->isExpanded(row) != wasOpen, qPrintable(what + QStringLiteral("not toggled")));
        // What comes after it: the posted events, the task rows made again as the link's
        // answer to the window's opening makes them.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        s->conn(s->connected());
        QTest::qWait(20);
        for (int i = 0; i < 2; ++i)
            QVERIFY2(docks[i]->geometry() == dockAt[i],
                     qPrintable(what + QStringLiteral("the %1 dock moved").arg(QLatin1String(treeName[i]))));
        const QString touched = pathOf(row);
        const int touchedY = before[step.tree].value(touched).y();
        for (int i = 0; i < 2; ++i) {
            const QMap<QString, QRect> after = rowsOnScreen(trees[i]);
            for (auto it = before[i].constBegin(); it != before[i].constEnd(); ++it) {
                if (i == step.tree && it.value().y() > touchedY)
                    continue; // below the row touched: they make room for its rows or take its place
                // Where it starts (a scroll bar that comes or goes changes its width only).
                const QRect now = after.value(it.key());
                QVERIFY2(now.topLeft() == it.value().topLeft() && now.height() == it.value().height(),
                         qPrintable(what + QStringLiteral("%1 tree, %2 moved from %3,%4 to %5,%6")
                                               .arg(QLatin1String(treeName[i]), it.key())
                                               .arg(it.value().x())
                                               .arg(it.value().y())
                                               .arg(now.x())
                                               .arg(now.y())));
            }
        }
        QCOMPARE(pathOf(t->indexAt(t->viewport()->mapFromGlobal(atScreen))), touched);
        s->mdi()->closeAllSubWindows();
        QTRY_VERIFY(s->mdi()->subWindowList().isEmpty());
    }
}

void TstAppInView::windowsInSight_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QSize>("size"); // the main window's
    QTest::newRow("level 10, start size") << 10 << QSize();
    QTest::newRow("level 1, start size") << 1 << QSize();
    QTest::newRow("level 10, a desktop") << 10 << QSize(1600, 1000);
    QTest::newRow("level 1, a desktop") << 1 << QSize(1600, 1000);
    QTest::newRow("level 10, a small window") << 10 << QSize(640, 480);
}

void TstAppInView::windowsInSight()
{
    QFETCH(int, level);
    QFETCH(QSize, size);
    Shell s(true);
    if (size.isValid())
        s->resize(size);
    QTRY_VERIFY_WITH_TIMEOUT(s->connected(), 20000);
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    s->devRecord()->kind = CfgKindDev;
    s->treeDev(true);
    Radios radios(s.w);
    s->treeTerm(true);
    s->setLevel(level);
    V612Sim::get().spiFlash()->setTimes(100, 5);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ScriptedPrompter prompter; // software tasks ask for a file
    QTemporaryDir files;
    QFile image(files.filePath(QStringLiteral("image.bin")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(600, char(0x5A)));
    image.close();
    QMdiArea* area = s->mdi();
    qInfo("window area %dx%d", area->viewport()->width(), area->viewport()->height());

    QStringList out;
    auto look = [&](QMdiSubWindow* sub) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        out << outOfSight(sub);
    };
    // The trace windows first; they stay open.
    QMap<int, QString> ids;
    for (auto it = s->windowIds().constBegin(); it != s->windowIds().constEnd(); ++it)
        ids.insert(it.value(), it.key());
    QList<QMdiSubWindow*> traces;
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
        const int type = WinId::type(it.key());
        if (type != WinId::DevTrace && type != WinId::TermTraceNet && type != WinId::TermTraceRad)
            continue;
        s->winOpen(it.key());
        QMdiSubWindow* sub = s->findWin(it.value());
        QVERIFY2(sub, qPrintable(it.value()));
        look(sub);
        traces << sub;
    }
    QCOMPARE(traces.size(), level == 10 ? 3 : 0);
    int looked = 0;
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
        if (s->findWin(it.value()))
            continue; // a trace window
        std::optional<Hold> hold(std::in_place);
        prompter.files.enqueue(image.fileName());
        const QList<QMdiSubWindow*> before = area->subWindowList();
        s->winOpen(it.key());
        prompter.files.clear();
        QMdiSubWindow* made = nullptr;
        for (QMdiSubWindow* sub : area->subWindowList())
            if (!before.contains(sub))
                made = sub;
        if (!made)
            continue; // no window of its own
        QPointer<QMdiSubWindow> gone = made;
        look(made);
        ++looked;
        made->close();
        QTRY_VERIFY(gone.isNull());
        hold.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!s->link()->isRunning(), 30000);
    }
    QVERIFY(looked > 40);

    // The fronts, from the terminal dock's buttons, beside the trace windows.
    auto* dock = s->findChild<WTerm*>();
    QVERIFY(dock);
    for (int c = 0; c < 4; ++c) {
        QVERIFY(dock->channelButton(c)->isEnabled());
        dock->channelButton(c)->click();
    }
    for (int c = 0; c < 4; ++c) {
        QTRY_VERIFY_WITH_TIMEOUT(dock->panel(c) && dock->panel(c)->hasFront(), 20000);
        look(dock->panel(c));
    }
    // The group window, once a radio is ready.
    QTRY_VERIFY(dock->groupButton()->isEnabled());
    dock->groupButton()->click();
    QVERIFY(dock->groupWindow());
    look(dock->groupWindow());
    for (QMdiSubWindow* t : traces)
        out << outOfSight(t);
    bool allFit = true;
    for (QMdiSubWindow* sub : area->subWindowList())
        allFit = allFit && sub->width() <= area->viewport()->width() && sub->height() <= area->viewport()->height();
    if (allFit && (area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible()))
        out << QStringLiteral("a scroll bar, with every window in sight");
    for (QMdiSubWindow* sub : area->subWindowList())
        qInfo("%s: %dx%d+%d+%d", qPrintable(sub->windowTitle()), sub->width(), sub->height(), sub->x(), sub->y());
    QVERIFY2(out.isEmpty(), qPrintable(out.join(QLatin1Char('\n'))));
}

// The windows list the sound devices, which starts the sound plugins' threads: the
// application is torn down as usual, the plugins' own teardown at process exit is
// skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        TstAppInView tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_app_inview.moc"
