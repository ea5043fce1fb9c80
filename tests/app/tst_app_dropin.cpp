// The program as `scripts/run --sim` starts it: linked against the real libusb, the
// drop-in controller first on LD_LIBRARY_PATH, its flash holding the program's own new
// configuration (V612SIM_FLASH). Reading takes the record over at once, radio 1's
// statistics show the page of its configured mode, an edited record written to the
// controller is what the next read brings back; every statistics window fills all its
// pages, and every controller settings window keeps what the flash holds. The simulated
// radio ports'
// program writes a terminal configuration that the program loads at its start; its four
// channels bring up the four kinds of radio front, each showing what its radio sends.
#include "app/CDevTree.h"
#include "app/KV612.h"
#include "app/QuickExit.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "common/SettingsWindows.h"
#include "link/tst_task_rig.h"
#include "config/TermFile.h"
#include "terminal/panels/TTermDm.h"
#include "monitor/WDevReport.h"
#include "monitor/WDevReportPortPages.h"
#include "terminal/panels/TTermRad.h"
#include "terminal/panels/WTerm.h"
#include <QProcess>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QTabWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString ru(const char* s) { return QString::fromUtf8(s); }

// The texts a display line shows: its drawn runs, while the line is in the display's scene.
QStringList shownText(const TTermDisplay& d, int region)
{
    QStringList out;
    if (!d.isOn() || !d.isShown(&d.line(region)))
        return out;
    for (const QGraphicsItem* i : d.line(region).drawn())
        if (const auto* t = dynamic_cast<const QGraphicsSimpleTextItem*>(i))
            out << t->text();
    return out;
}

// The demo's radio ports, a program of their own: it writes FOLDER/Terminal.tcd and
// says so on its output.
struct Demo {
    QProcess process;
    QString error;
    explicit Demo(const QString& folder)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(qEnvironmentVariable("KV_RADIO_DEMO"), {folder});
        if (!process.waitForStarted(10000))
            error = process.errorString();
        else if (!process.waitForReadyRead(20000))
            error = QStringLiteral("no output");
        else if (!process.readAll().startsWith("radio ports on 127.0.0.1:"))
            error = QStringLiteral("unexpected output");
    }
    bool started() const { return error.isEmpty(); }
    bool stop()
    {
        process.terminate();
        return process.waitForFinished(10000);
    }
};

WDevTask* taskWindow(KV612* w)
{
    for (QMdiSubWindow* sub : w->mdi()->subWindowList())
        if (auto* t = qobject_cast<WDevTask*>(sub))
            return t;
    return nullptr;
}

// Reads the controller's configuration into the main window as the user does: "Прочитать",
// its window closing itself when the read is good.
bool readController(KV612& w)
{
    if (!QTest::qWaitFor([&w]() { return w.connected(); }, 20000))
        return false;
    w.actRead->trigger();
    if (!taskWindow(&w) || !QTest::qWaitFor([&w]() { return !taskWindow(&w); }, 30000))
        return false;
    return w.statusBar()->currentMessage() == ru("Прочитана конфигурация");
}

QString titleOf(const KV612& w, int id)
{
    return w.windowIds().key(id);
}

// A statistics window's tab titles, and those of its pages still showing a "-".
QStringList tabTitles(const WDevReportWin& win)
{
    QStringList t;
    for (int i = 0; i < win.tabs()->count(); ++i)
        t << win.tabs()->tabText(i);
    return t;
}

QString shownValues(const WDevReportWin& win)
{
    QStringList values;
    for (int i = 0; win.page(i); ++i)
        for (const QLabel* l : win.page(i)->findChildren<QLabel*>())
            values << l->text();
    return values.join('|');
}

QStringList blankPages(const WDevReportWin& win)
{
    QStringList blank;
    for (int i = 0; win.page(i); ++i)
        for (const QLabel* l : win.page(i)->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("-")) {
                blank << win.tabs()->tabText(i);
                break;
            }
    return blank;
}
} // namespace

class TstAppDropin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("OOO NPF PELK"));
        QCoreApplication::setApplicationName(QStringLiteral("Terminal KV-612"));
        QFile maps("/proc/self/maps");
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(maps.readAll().contains("/sim-usb/libusb-0.1.so.4"));
        QVERIFY(QFile::exists(qEnvironmentVariable("V612SIM_FLASH")));
    }

    void readEditWrite()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ScriptedPrompter prompter;
        KV612 w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.connected(), 20000);

        // The first read finds the whole configuration the flash holds.
        QFile flashFile(qEnvironmentVariable("V612SIM_FLASH"));
        QVERIFY(flashFile.open(QIODevice::ReadOnly));
        const QByteArray flash = flashFile.readAll();
        const QByteArray image = flash.mid(0x70000, 2 + DevImageSize);
        QVERIFY(image.mid(2) != QByteArray(DevImageSize, char(0xFF))); // not an erased part
        w.actRead->trigger();
        QVERIFY(taskWindow(&w));
        QTRY_VERIFY_WITH_TIMEOUT(!taskWindow(&w), 30000); // a good read closes itself
        QCOMPARE(w.statusBar()->currentMessage(), ru("Прочитана конфигурация"));
        QCOMPARE(task::imageOf(*w.devRecord()), image);
        QCOMPARE(task::boardOf(*w.devRecord()), flash.mid(0x60000, int(sizeof w.devRecord()->board)));
        QVERIFY(prompter.boxes.isEmpty());

        // Radio 1's statistics, started, show the page of the mode the flash's
        // configuration gives the port (a GM radio) from the first record on.
        const QList<QTreeWidgetItem*> radio1 = w.deviceTree()->findItems(ru("Радио 1"), Qt::MatchRecursive);
        QTreeWidgetItem* stats = nullptr;
        for (QTreeWidgetItem* i : radio1)
            if (i->parent() && i->parent()->text(0) == ru("Статистика"))
                stats = i;
        QVERIFY(stats);
        w.openItem(stats, 0);
        auto* report = qobject_cast<WDevReportPort*>(w.mdi()->activeSubWindow());
        QVERIFY(report);
        report->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(report->page(0), 20000); // the page set the first record builds
        QVERIFY(qobject_cast<WDevReportPortNtGm*>(report->page(0)));
        report->closeButton()->click();
        QTRY_VERIFY(w.mdi()->subWindowList().isEmpty());

        // An edit written to the controller.
        DevFile edited = *w.devRecord();
        auto* body = reinterpret_cast<quint8*>(&edited) + DevImageOffset;
        body[10] ^= 0x5A; // the board block is the identity task's, not the write's
        *w.devRecord() = edited;
        QVERIFY(w.actWrite->isEnabled());
        w.actWrite->trigger();
        WDevTask* t = taskWindow(&w);
        QVERIFY(t);
        QString last; // the phase the window shows as it asks to close, after its job
        QObject::connect(t, &WDevTask::reqClose, t, [t, &last]() { last = task::label(t)->text(); });
        QTRY_VERIFY_WITH_TIMEOUT(!taskWindow(&w), 60000); // a good write closes itself
        QVERIFY2(!last.isEmpty() && !last.startsWith(ru("Ошибка")), qPrintable(last));
        QCOMPARE(w.statusBar()->currentMessage(), ru("Записана конфигурация"));

        // Read back in place of the loaded record.
        prompter.answers.enqueue(0);
        w.actRead->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!taskWindow(&w), 30000);
        QCOMPARE(prompter.boxes.size(), 1);
        QCOMPARE(task::readPart(*w.devReadRecord()), task::expectedRead(edited));
        QCOMPARE(task::readPart(*w.devRecord()), task::expectedRead(edited));
        QDir::setCurrent(oldDir);
    }

    // Every statistics window of the demo's controller at service level 10, started,
    // fills every row of every page once its reports come in: radio 1 a GM radio, radio 2
    // a DM radio with all its pages, IP channel 1 on TCP with RTP streams, the others on
    // LCP.
    void demoStatisticsFill()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            ScriptedPrompter prompter;
            KV612 w;
            w.setLevel(10);
            w.show();
            QVERIFY(readController(w));
            const QStringList lcp{"LCP", ru("Аудио")};
            const QStringList tcp{"TCP", "RTP", "AUD", "ARS", "TMS", "LOC", "TEL", ru("Аудио")};
            QList<QPair<int, QStringList>> windows = {
                {WinId::make(WinId::SideDev, WinId::DevRepGeneral, 0), {ru("Система"), "Ethernet", ru("Ошибки")}},
                {WinId::make(WinId::SideDev, WinId::DevRepPort, 0), {ru("Общая")}},
                {WinId::make(WinId::SideDev, WinId::DevRepPort, 1),
                 {ru("Общая"), "XNL", ru("Приложения"), "TCP", "UDP", "IP", "MAC", "CDC", "OTG"}},
                {WinId::make(WinId::SideDev, WinId::DevRepNet, 0), {"MAC", "ARP", "IP", "UDP", ru("Приложения")}},
            };
            for (int ch = 0; ch < 8; ++ch)
                windows.append({WinId::make(WinId::SideDev, WinId::DevRepNetCh, ch), ch == 0 ? tcp : lcp});
            for (const auto& expected : windows) {
                const QString title = titleOf(w, expected.first);
                QVERIFY2(!title.isEmpty(), qPrintable(QString::number(expected.first, 16)));
                w.winOpen(expected.first);
                auto* win = qobject_cast<WDevReportWin*>(w.findWin(title));
                QVERIFY2(win, qPrintable(title));
                win->startButton()->click();
                QTRY_VERIFY2_WITH_TIMEOUT(tabTitles(*win) == expected.second && blankPages(*win).isEmpty(),
                                          qPrintable(title + QStringLiteral(": ") + tabTitles(*win).join(',') +
                                                     QStringLiteral("; blank: ") + blankPages(*win).join(',')),
                                          20000);
                const QString shown = shownValues(*win); // the counters move on
                QTRY_VERIFY2_WITH_TIMEOUT(shownValues(*win) != shown, qPrintable(title), 20000);
                win->closeButton()->click();
                QTRY_VERIFY2(!w.findWin(title), qPrintable(title));
            }
            QVERIFY(prompter.boxes.isEmpty());
        }
        QDir::setCurrent(oldDir);
    }

    // Every controller settings window, saved unchanged on the configuration read from
    // the demo's flash, leaves the record as it was: each value the flash holds is one
    // its window keeps.
    void demoControllerWindowsKeep()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            ScriptedPrompter prompter;
            KV612 w;
            w.setLevel(10); // every settings window in the tree
            w.show();
            QVERIFY(readController(w));
            const auto record = [&w]() {
                return QByteArray(reinterpret_cast<const char*>(w.devRecord()), DevFileSize);
            };
            const QByteArray read = record();
            const QMap<int, QString> windows = winsave::windows(w, WinId::SideDev);
            QCOMPARE(windows.size(), 1 + 8 + 1 + 1 + 1 + 2 * 6 + 1 + 8 + 1);
            for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
                const QString failed = winsave::saveUnchanged(w, it.key(), it.value());
                QVERIFY2(failed.isEmpty(), qPrintable(failed));
                QVERIFY2(record() == read, qPrintable(it.value() + QStringLiteral(" changed the record")));
            }
            QVERIFY(prompter.boxes.isEmpty());
        }
        QDir::setCurrent(oldDir);
    }

    // The demo's four radios through the main window: each channel brings up its kind
    // of front, and each display shows the texts its radio sent, the time among them.
    void radioPortFronts()
    {
        QTemporaryDir dir;
        Demo demo(dir.path());
        QVERIFY2(demo.started(), qPrintable(demo.error));
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            ScriptedPrompter prompter;
            KV612 w; // loads Terminal.tcd from its working folder
            w.setLevel(8); // the DM front with its text-message form
            w.show();
            auto* dock = w.findChild<WTerm*>();
            QVERIFY(dock);
            QVERIFY(dock->isVisible());
            const QString sim = QStringLiteral("KV-612 SIM");
            const struct {
                const char* panel;
                QString name;
                QList<QPair<int, QString>> lines; // region, text
                int clock;                        // the region showing the time, or -1
            } fronts[] = {
                {"TTermDm", ru("Радио DM"), {{2, sim}, {3, QStringLiteral("DM4601")}}, 1},
                {"TTermGm", ru("Радио GM"), {{2, sim}, {3, QStringLiteral("GM380")}}, 1},
                {"TTermSm", ru("Акс. порт"), {{2, sim}}, 1},
                {"TTermAud", ru("Транзит"), {{1, sim}}, -1},
            };
            for (int c = 0; c < 4; ++c) {
                QCOMPARE(dock->channelButton(c)->text(), fronts[c].name);
                QVERIFY(dock->channelButton(c)->isEnabled());
                dock->channelButton(c)->click();
            }
            QVERIFY(!dock->channelButton(4)->isEnabled());
            const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
            for (int c = 0; c < 4; ++c) {
                QTRY_VERIFY_WITH_TIMEOUT(dock->panel(c) && dock->panel(c)->hasFront(), 20000);
                TTermRad* p = dock->panel(c);
                QCOMPARE(p->objectName(), QString::fromLatin1(fronts[c].panel));
                const TTermDisplay& d = p->displayWidget();
                QVERIFY(d.isOn());
                for (const auto& line : fronts[c].lines)
                    QTRY_COMPARE_WITH_TIMEOUT(shownText(d, line.first), QStringList{line.second}, 10000);
                if (fronts[c].clock >= 0) {
                    QTRY_VERIFY_WITH_TIMEOUT(shownText(d, fronts[c].clock).size() == 1 &&
                                                 time.match(shownText(d, fronts[c].clock).first()).hasMatch(),
                                             10000);
                    const QString first = shownText(d, fronts[c].clock).first();
                    QTRY_VERIFY_WITH_TIMEOUT(shownText(d, fronts[c].clock).first() != first, 10000); // it runs
                }
            }

            // Indicators: the DM's strip holds signal and power, its green LED is lit.
            TTermRad* dm = dock->panel(0);
            QVERIFY(dm->displayWidget().isShown(&dm->displayWidget().stripItem()));
            QCOMPARE(dm->displayWidget().stripItem().shownOrder().size(), 2);
            QVERIFY(dm->led(8).isLit());
            QVERIFY(dock->panel(2)->led(8).isLit());

            // GM: PTT keys the transmitter (the red LED), a key shows its code.
            TTermRad* gm = dock->panel(1);
            gm->key(0)->click();
            QVERIFY(gm->isPtt());
            QTRY_VERIFY_WITH_TIMEOUT(gm->led(6).isLit(), 10000);
            gm->key(0)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!gm->led(6).isLit(), 10000);
            gm->key(1)->click(); // P1
            QTRY_COMPARE_WITH_TIMEOUT(shownText(gm->displayWidget(), 4), QStringList{QStringLiteral("PUI 160")}, 10000);

            // DM: a text is acknowledged and answered; the service message the front sent
            // at link-up is no text message and gets no acknowledgement.
            auto* tdm = qobject_cast<TTermDm*>(dm);
            QVERIFY(tdm);
            tdm->caiField()->setText(QStringLiteral("12"));
            tdm->radioIdField()->setText(QStringLiteral("345"));
            tdm->messageEditor()->setPlainText(ru("Проверка"));
            tdm->sendButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(tdm->messageEditor()->toPlainText().isEmpty(), 10000); // acknowledged
            QTRY_VERIFY_WITH_TIMEOUT(
                tdm->messageLog()->toPlainText().contains(ru("; Address=12.0.1.89; Text=Принято: Проверка")), 10000);
            const QString messages = tdm->messageLog()->toPlainText();
            QVERIFY2(messages.contains(QStringLiteral("->SeqN=0; Address=12.0.1.89; Ack=YES")), qPrintable(messages));
            QCOMPARE(messages.count(QStringLiteral("; Ack=")), 1);
            QVERIFY2(!messages.contains(QStringLiteral("192.168.10.1")), qPrintable(messages));
            QVERIFY(prompter.boxes.isEmpty());
        }
        QDir::setCurrent(oldDir);
        QVERIFY(demo.stop());
    }

    // Every settings window of the demo's configuration, saved unchanged, leaves the
    // record as it was: each value the demo wrote is one its window keeps.
    void demoWindowsKeep()
    {
        QTemporaryDir dir;
        Demo demo(dir.path());
        QVERIFY2(demo.started(), qPrintable(demo.error));
        QFile file(dir.filePath(QStringLiteral("Terminal.tcd")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written.size(), TermFileSize);
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            ScriptedPrompter prompter;
            KV612 w;
            w.show();
            const auto record = [&w]() {
                return QByteArray(reinterpret_cast<const char*>(w.termRecord()), TermFileSize);
            };
            QCOMPARE(record(), written);
            QMap<int, QString> ids; // every terminal settings window the trees open
            for (auto it = w.windowIds().constBegin(); it != w.windowIds().constEnd(); ++it) {
                const int type = WinId::type(it.value());
                if (WinId::side(it.value()) == WinId::SideTerm &&
                    (type == WinId::TermNetCfg || type == WinId::TermAudOut || type == WinId::TermAudInp) &&
                    !ids.contains(it.value()))
                    ids.insert(it.value(), it.key());
            }
            QCOMPARE(ids.size(), 8 + 8 + 1);
            for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
                w.winOpen(it.key());
                QMdiSubWindow* sub = w.findWin(it.value());
                QVERIFY2(sub, qPrintable(it.value()));
                QPushButton* save = nullptr;
                for (QPushButton* b : sub->findChildren<QPushButton*>())
                    if (b->text() == ru("Сохранить"))
                        save = b;
                QVERIFY2(save, qPrintable(it.value()));
                save->click();
                QTRY_VERIFY2(!w.findWin(it.value()), qPrintable(it.value())); // saved and closed
                QVERIFY2(record() == written, qPrintable(it.value() + QStringLiteral(" changed the record")));
            }
            QVERIFY(prompter.boxes.isEmpty());
        }
        QDir::setCurrent(oldDir);
        QVERIFY(demo.stop());
    }

    // The demo's radio ports touch no sound system, with a sound server and with none:
    // they load no audio library (so no client of the server comes from them and no
    // plugin of the toolkit speaks), say nothing on the console but their one line, and
    // name the device the audio windows offer first.
    void demoTouchesNoSound_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("a sound server") << true;
        QTest::newRow("no sound server") << false;
    }
    void demoTouchesNoSound()
    {
        QFETCH(bool, server);
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!server)
            env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("none")));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("KV_RADIO_DEMO"), {dir.path()});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY(p.waitForReadyRead(20000));
        QVERIFY(p.readAllStandardOutput().startsWith("radio ports on 127.0.0.1:"));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char* lib : {"libpulse", "libasound", "libQt5Multimedia", "/audio/libq", "/mediaservice/"})
            QVERIFY2(!mapped.contains(lib), lib);
        QFile file(dir.filePath(QStringLiteral("Terminal.tcd")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        TermFile written;
        QCOMPARE(file.read(reinterpret_cast<char*>(&written), TermFileSize), qint64(TermFileSize));
        for (const TAudOutCfg& a : written.audOut)
            QCOMPARE(a.deviceName(), QStringLiteral("default"));
        QCOMPARE(written.audInp.deviceName(), QStringLiteral("default"));
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        const QByteArray said = p.readAllStandardError();
        QVERIFY2(said.isEmpty(), said.constData());
    }
};

// The demo's channels open sound devices, which starts the sound plugins' threads: the
// application is torn down as usual, the plugins' own teardown at process exit is
// skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        TstAppDropin tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_app_dropin.moc"
