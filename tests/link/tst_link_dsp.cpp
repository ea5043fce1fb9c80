// DSP software: written into the flash from address 0 through the flash
// job, refused when longer than the DSP area, and loaded into a controller
// in boot mode in 64-byte writes to endpoint 0x06.
#include "JobRig.h"
#include "sim/v612/SimBootSink.h"

using v612::SimBootSink;
using v612::V612Sim;

namespace {
const QString BootStarted = ru("Процесс загрузки ПО (boot_mode) запущен");
QString bootDone(int n) { return ru("Процесс загрузки ПО (boot_mode) завершен. Передано %1 байт").arg(n); }

// Takes `good` writes, then fails every one with `code`.
class TiringSink : public SimBootSink
{
public:
    // The counter `left` goes on falling below zero, so a sink that has started to fail keeps
    // failing. TiringSink(1, -110) takes the first block of 64 bytes and answers the second with
    // -110.
    TiringSink(int good, int code) : left(good), code(code) {}
    int write(const QByteArray& b) override { return left-- > 0 ? b.size() : code; }

private:
    int left, code;
};
} // namespace

class TstLinkDsp : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();

    // The transfer log also holds the command traffic on endpoints 0x01 and 0x81, so boot data is
    // picked out by its endpoint.
    QList<v612::SimTransfer> bootWrites() const
    {
        QList<v612::SimTransfer> out;
        for (const auto& t : sim.transfers())
            if (t.ep == 0x06)
                out << t;
        return out;
    }

private slots:
    void init() { sim.reset(); }

    void writesImageAtZero()
    {
        // What follows the DSP area stays as it was.
        const QByteArray board = pattern(212, 3);
        // The board block begins at 0x60000, which is 393216, right where the DSP area ends. It is
        // the first thing that a write or erase running past the area would damage.
        sim.spiFlash()->load(0x60000, board);
        LinkRig r;
        QVERIFY(r.connectController());
        JobWatch w(r.link.memDsp, &r.ctx);
        const QByteArray image = pattern(1000, 9);
        r.link.writeDsp(bytesOf(image), image.size());
        r.settle();
        QCOMPARE(w.phases, (QStringList{"Stt 501", "Chk", "Stp"}));
        QCOMPARE(r.lines.last(), ru("Проверка данных выполнена. Ошибочных 0 байтов"));
        QCOMPARE(sim.spiFlash()->bytes(0, image.size()), image);
        QCOMPARE(sim.spiFlash()->bytes(0x60000, board.size()), board);
        const auto erases = spiOps(sim.packets(), 0xD8);
        // A 1000-byte image lies within the first 64 KB block, so a single erase at address 0 is
        // enough. The count is checked before erases[0] is used.
        QCOMPARE(erases.size(), 1);
        QCOMPARE(erases[0].address, 0u);
        QCOMPARE(w.programCounts().last(), 1000u);
        QCOMPARE(w.verifyCounts().last(), 1000u);
    }

    void imageLongerThanTheAreaIsRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one byte over") << int(DspAreaSize) + 1;
        QTest::newRow("the whole flash") << 0x80000;
    }
    void imageLongerThanTheAreaIsRefused()
    {
        QFETCH(int, size);
        // The limit is inclusive: 393216 bytes fit, 393217 do not. The helper is checked on its
        // own first, then writeDsp() has to refuse the same size by itself.
        QVERIFY(dspImageFits(DspAreaSize));
        QVERIFY(!dspImageFits(size));
        LinkRig r;
        QVERIFY(r.connectController());
        JobWatch w(r.link.memDsp, &r.ctx);
        const QByteArray image(size, 0x11);
        r.link.writeDsp(bytesOf(image), image.size());
        r.settle();
        QCOMPARE(w.phases, QStringList{"Err"});
        QCOMPARE(r.lines, QStringList{ru("Ошибка, размер ПО DSP %1 байт больше области DSP 393216 байт").arg(size)});
        QCOMPARE(sim.packetCount(), 0); // not even the identity was asked for
        // Still erased over the whole 0x80000 bytes: the refusal has to come before the first
        // erase, or the software already in the flash would be lost.
        QCOMPARE(sim.spiFlash()->bytes(0, 0x80000), QByteArray(0x80000, char(0xFF)));
        QVERIFY(r.conns.isEmpty());
    }

    void bootLoad_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("writes");
        QTest::addColumn<QList<quint32>>("counts");
        // 130 bytes go as two full blocks of 64 and the 2 left over, and the counts are running
        // totals: 64, 128, 130. An empty image sends nothing and gives no count, but still ends
        // with Stp.
        QTest::newRow("130 bytes") << 130 << QList<int>{64, 64, 2} << QList<quint32>{64, 128, 130};
        QTest::newRow("one block") << 64 << QList<int>{64} << QList<quint32>{64};
        QTest::newRow("empty image") << 0 << QList<int>{} << QList<quint32>{};
    }
    void bootLoad()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, writes);
        QFETCH(QList<quint32>, counts);
        // There is no connectController() here: writeBoot() opens the controller itself and closes
        // it when done. Boot mode has to be set first, because a controller that is connected
        // normally is refused.
        sim.setBootMode(true);
        LinkRig r;
        JobWatch w(r.link.memDsp, &r.ctx);
        const QByteArray image = pattern(size, 5);
        r.link.writeBoot(bytesOf(image), image.size());
        r.settle();
        // Stt carries 0 because no identity is asked for on this path; the packet count below
        // confirms it.
        QCOMPARE(w.phases, (QStringList{"Stt 0", "Stp"}));
        QCOMPARE(w.counts, counts);
        // The disconnect line is logged at the end although no conn signal goes with it, so a
        // listener to conn does not learn of a boot load.
        QCOMPARE(r.lines, (QStringList{BootStarted, bootDone(size), r.disconnectLine()}));
        QList<int> sizes;
        for (const auto& t : bootWrites()) {
            sizes << t.length;
            QCOMPARE(t.timeout, 1000);
        }
        QCOMPARE(sizes, writes);
        QCOMPARE(sim.bootRecorder()->image(), image);
        // Opened in configuration 1, closed at the end; never announced.
        QCOMPARE(sim.openCount(), 1);
        QCOMPARE(sim.closeCount(), 1);
        QVERIFY(!sim.isOpen());
        QVERIFY(r.conns.isEmpty());
        QCOMPARE(sim.packetCount(), 0);
    }

    void bootLoadFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("phases");
        QTest::addColumn<QList<quint32>>("counts");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("openAfter");
        const QString gone = ru("Контроллер PELK V-612 отключен от шины USB");
        // A normally connected controller is turned down before Stt and without a log line. It has
        // to stay open and receive nothing on the boot endpoint, which the end of
        // bootLoadFailures() checks.
        QTest::newRow("connected normally") << "connected" << QStringList{"Err"} << QList<quint32>{} << QStringList{} << true;
        QTest::newRow("no controller") << "unplugged" << QStringList{"Err"} << QList<quint32>{} << QStringList{} << false;
        QTest::newRow("configuration 1 refused")
            << "refused" << QStringList{"Err"} << QList<quint32>{}
            << QStringList{ru("Конфигурация контроллера не доступна, Error=-16")} << false;
        // The bytes taken before the failure stay counted.
        QTest::newRow("device stops taking data")
            << "tiring" << QStringList{"Stt 0", "Err"} << QList<quint32>{64}
            << QStringList{BootStarted, ru("Ошибка записи в устройство=>-110"), gone} << false;
    }
    void bootLoadFailures()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, phases);
        QFETCH(QList<quint32>, counts);
        QFETCH(QStringList, lines);
        QFETCH(bool, openAfter);
        LinkRig r;
        if (situation == "connected") {
            QVERIFY(r.connectController());
        } else {
            sim.setBootMode(true);
            if (situation == "unplugged")
                sim.unplug();
            if (situation == "refused")
                sim.refuseConfiguration(-16);
            // The 130-byte image would need three writes. The first is taken and the second fails,
            // so the count stops at 64 and the controller ends up closed.
            if (situation == "tiring")
                sim.setBootSink(std::make_unique<TiringSink>(1, -110));
        }
        JobWatch w(r.link.memDsp, &r.ctx);
        const QByteArray image = pattern(130, 5);
        r.link.writeBoot(bytesOf(image), image.size());
        r.settle();
        QCOMPARE(w.phases, phases);
        QCOMPARE(w.counts, counts);
        QCOMPARE(r.lines, lines);
        QCOMPARE(sim.isOpen(), openAfter);
        QVERIFY(r.conns.isEmpty());
        if (situation == "connected")
            QVERIFY(bootWrites().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstLinkDsp)
#include "tst_link_dsp.moc"
