// The program as `scripts/run --sim` starts it: linked against the real libusb, the
// drop-in controller first on LD_LIBRARY_PATH, its flash holding the program's own new
// configuration (V612SIM_FLASH). Reading takes the record over at once, radio 1's
// statistics show the page of its configured mode, an edited record written to the
// controller is what the next read brings back. The simulated radio port's program
// writes a terminal configuration that the program loads at its start, and its channel
// brings up a radio front panel.
#include "app/CDevTree.h"
#include "app/KV612.h"
#include "app/WinId.h"
#include "common/ScriptedPrompter.h"
#include "link/tst_task_rig.h"
#include "monitor/WDevReport.h"
#include "monitor/WDevReportPortPages.h"
#include "terminal/panels/TTermRad.h"
#include "terminal/panels/WTerm.h"
#include <QProcess>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString ru(const char* s) { return QString::fromUtf8(s); }

WDevTask* taskWindow(KV612* w)
{
    for (QMdiSubWindow* sub : w->mdi()->subWindowList())
        if (auto* t = qobject_cast<WDevTask*>(sub))
            return t;
    return nullptr;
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
        // configuration gives the port (a GM radio) by the second poll.
        const QList<QTreeWidgetItem*> radio1 = w.deviceTree()->findItems(ru("Радио 1"), Qt::MatchRecursive);
        QTreeWidgetItem* stats = nullptr;
        for (QTreeWidgetItem* i : radio1)
            if (i->parent() && i->parent()->text(0) == ru("Статистика"))
                stats = i;
        QVERIFY(stats);
        w.openItem(stats, 0);
        auto* report = qobject_cast<WDevReportPort*>(w.mdi()->activeSubWindow());
        QVERIFY(report);
        QSignalSpy asks(report, &WDevReportPort::reqReport);
        report->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(report->page(0) || asks.count() > 2, 20000);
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

    void radioPortPanel()
    {
        QTemporaryDir dir;
        QProcess radio;
        radio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        radio.start(qEnvironmentVariable("KV_RADIO_DEMO"), {dir.path()});
        QVERIFY2(radio.waitForStarted(10000), qPrintable(radio.errorString()));
        QVERIFY(radio.waitForReadyRead(20000)); // it tells once the file is written
        QVERIFY(radio.readAll().startsWith("radio port on 127.0.0.1:"));
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            ScriptedPrompter prompter;
            KV612 w; // loads Terminal.tcd from its working folder
            w.show();
            auto* dock = w.findChild<WTerm*>();
            QVERIFY(dock);
            QVERIFY(dock->isVisible());
            QCOMPARE(dock->channelButton(0)->text(), QStringLiteral("Радио SIM"));
            QVERIFY(dock->channelButton(0)->isEnabled());
            dock->channelButton(0)->click();
            QTRY_VERIFY_WITH_TIMEOUT(dock->panel(0), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(dock->panel(0)->hasFront(), 20000);
            QVERIFY(prompter.boxes.isEmpty());
        }
        QDir::setCurrent(oldDir);
        radio.terminate();
        QVERIFY(radio.waitForFinished(10000));
    }
};

QTEST_MAIN(TstAppDropin)
#include "tst_app_dropin.moc"
