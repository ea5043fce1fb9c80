// A program linked against the real libusb meets the simulated controller
// when the drop-in library comes first on LD_LIBRARY_PATH.
#include "LinkRig.h"
#include <QFile>

class TstLinkDropin : public QObject
{
    Q_OBJECT
private slots:
    void loadsTheDropIn()
    {
        QFile maps("/proc/self/maps");
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray m = maps.readAll();
        QVERIFY(m.contains("/sim-usb/libusb-0.1.so.4"));
    }

    void controllerAnswersThroughTheRealCallSites()
    {
        LinkRig r;
        r.link.update();
        r.settle();
        QCOMPARE(r.conns, QList<bool>{true});
        QCOMPARE(r.lines, QStringList{ru("Контроллер PELK V-612 подключен к шине USB")});

        r.fifos[TDevFifos::General].Run(true);
        r.fifos[TDevFifos::mon(0)].Run(true);
        r.link.reqReportGeneral();
        r.link.setMonitor(0, true);
        QList<QByteArray> general, monitor;
        QTRY_VERIFY(!(general += r.drain(TDevFifos::General)).isEmpty());
        QCOMPARE(general[0].size(), 104);
        QCOMPARE(general[0].left(2).toHex(), QByteArray("0105")); // flags, type 5
        QTRY_VERIFY((monitor += r.drain(TDevFifos::mon(0))).size() >= 3); // the drop-in streams by itself
        QCOMPARE(monitor[0].size(), 256);
        r.link.setMonitor(0, false);
        QVERIFY(r.link.wait(3000));
    }
};

QTEST_GUILESS_MAIN(TstLinkDropin)
#include "tst_link_dropin.moc"
