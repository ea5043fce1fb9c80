// Grabs the main window (controller and terminal records loaded, the about box open) and
// the service dialog into PNG files in the build folder, for anyone to look at.
#include "AppRig.h"
#include "app/WService.h"
#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

class TstScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }
    void mainWindow();
};

void TstScreenshot::mainWindow()
{
    rig::Shell s(true);
    QTRY_VERIFY(s->connected());
    s->devRecord()->kind = CfgKindDev;
    s->treeDev(true);
    s->termRecord()->kind = CfgKindTerm;
    s->treeTerm(true);
    s->setLevel(10);
    s->deviceTree()->expandAll();
    s->terminalTree()->expandAll();
    s->actAbout->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(s.w));

    const QString dir = qEnvironmentVariable("KV_SHOT_DIR", QDir::currentPath());
    const QString mainShot = dir + QStringLiteral("/kv612-main.png");
    const QImage img = s->grab().toImage();
    QVERIFY(img.save(mainShot));
    QCOMPARE(img.size(), QSize(900, 600));
    // Not blank: the trees, icons and texts put many colours on the picture.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            colours.insert(img.pixel(x, y));
    QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));

    auto* d = new WService(s.w);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QVERIFY(d->grab().save(dir + QStringLiteral("/kv612-service.png")));
    delete d;
    qInfo("screenshots: %s, %s/kv612-service.png", qPrintable(mainShot), qPrintable(dir));
}

QTEST_MAIN(TstScreenshot)
#include "tst_screenshot.moc"
