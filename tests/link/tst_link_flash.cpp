// The flash job's mechanics against the simulated SPI flash: chunk
// sequences by transfer size, the empty job, every failure path, the
// bounded busy poll, and transfer sizes too small for any chunk.
#include "JobRig.h"

using v612::ReplyEdit;
using v612::SimPacket;
using v612::V612Sim;

namespace {
const QString WriteStarted = ru("Процесс загрузки запущен");
const QString CheckStarted = ru("Процесс проверки запущен");
QString written(int n) { return ru("Процесс загрузки завершен, передано %1 байт.").arg(n); }
QString wrong(int n) { return ru("Проверка данных выполнена. Ошибочных %1 байтов").arg(n); }

// Builds the condition that failTransferWhen() uses to hit one SPI command. The first data byte of
// a flash packet is the opcode, so the empty check has to come before it is read. The cast keeps
// 0xD8 from comparing as a negative char, and the opcode is captured by value because the lambda
// outlives this call.
V612Sim::Match spi(quint8 opcode)
{
    return [opcode](const SimPacket& p) { return p.id == 0 && p.op == 1 && !p.data.isEmpty() && quint8(p.data[0]) == opcode; };
}
} // namespace

class TstLinkFlash : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();

private slots:
    void init() { sim.reset(); }

    void chunkSequences_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<int>("xfer");
        QTest::addColumn<QList<int>>("erases");   // block addresses
        QTest::addColumn<QList<int>>("programs"); // page program sizes
        QTest::addColumn<QList<int>>("reads");    // read sizes (the read's, or the verification's)
        // The 2786 bytes split differently by direction: 10 * 256 + 225 + 1 when programmed, 10 *
        // 255 + 235 + 1 when read. A program may fill a whole page, while reads and the remainder
        // of a program come in odd sizes, which leaves a single byte at the end.
        QTest::newRow("configuration image at 1536") << "cfg" << 1536 << QList<int>{0x70000} << runOf(10, 256, {225, 1})
                                                     << runOf(10, 255, {235, 1});
        QTest::newRow("board block at 1536") << "brd" << 1536 << QList<int>{0x60000} << QList<int>{211, 1}
                                             << QList<int>{211, 1};
        // 64 - 10 = 54 bytes, cut to odd.
        QTest::newRow("board block at 64") << "brd" << 64 << QList<int>{0x60000} << runOf(4, 53) << runOf(4, 53);
        // The read takes the board block first, 4 * 53 = 212, then the image: 52 * 53 = 2756, and
        // 29 + 1 more make 2786. It has nothing to erase or program.
        QTest::newRow("configuration read at 64") << "read" << 64 << QList<int>{} << QList<int>{}
                                                  << runOf(4, 53) + runOf(52, 53, {29, 1});
    }
    void chunkSequences()
    {
        QFETCH(QString, job);
        QFETCH(int, xfer);
        QFETCH(QList<int>, erases);
        QFETCH(QList<int>, programs);
        QFETCH(QList<int>, reads);
        // Set before connecting, because the transfer size is agreed when the link starts and the
        // jobs then work with it.
        sim.setNegotiationAnswer(xfer);
        // At small transfer sizes the identity replies would not fit a read.
        LinkRig r(xfer < 64 ? 9 : 1);
        QVERIFY(r.connectController());
        const DevFile f = knownRecord();
        // For the read job this is just a stand-by watch on memBrd, which is why phases are
        // compared for the two writes alone further down.
        JobWatch w(job == "cfg" ? r.link.memCfg : r.link.memBrd, &r.ctx);
        if (job == "cfg")
            r.link.writeCfg(reinterpret_cast<const uchar*>(&f), sizeof f);
        else if (job == "brd")
            r.link.writeBrd(f.board, sizeof f.board);
        else
            r.link.readCfg();
        r.settle();

        QList<int> erased;
        for (const auto& s : spiOps(sim.packets(), 0xD8))
            erased << int(s.address);
        QCOMPARE(erased, erases);
        QCOMPARE(sizesOf(spiOps(sim.packets(), 0x02)), programs);
        QCOMPARE(sizesOf(spiOps(sim.packets(), 0x03)), reads);
        // Programs and reads run through their area without gaps, and each
        // program stays inside its page.
        const quint32 start = job == "brd" ? 0x60000 : 0x70000;
        // The address where the next program has to begin, the start plus the sizes so far. At a
        // transfer size of 64 the board block goes to 0x60000, 0x60035, 0x6006A and 0x6009F.
        quint32 at = start;
        for (const auto& s : spiOps(sim.packets(), 0x02)) {
            QCOMPARE(s.address, at);
            // A page program that runs over the end of its 256-byte page wraps round to the start
            // of that page and spoils it. The end of the image shows the sum: 225 bytes at
            // 0x70A00, then 1 at 0x70AE1, where 0xE1 + 1 = 226.
            QVERIFY((s.address & 0xFF) + quint32(s.bytes) <= 256);
            at += quint32(s.bytes);
        }
        if (job != "read") {
            QCOMPARE(w.phases.last(), QString("Stp"));
            QCOMPARE(sim.spiFlash()->ignored(), 0); // nothing was sent to a busy part
            QCOMPARE(r.lines.last(), wrong(0));
        } else {
            // The read is of an erased flash: it ends on the CRC check.
            QCOMPARE(r.lines.last(), ru("Конфигурация повреждена, CRC: 0xffff!=0x124e"));
        }
        // Every exchange of the job asks for the transfer size and waits 1000 ms.
        for (const auto& t : sim.transfers())
            if (t.ep == 0x81)
                QCOMPARE(t.length, xfer);
        // Timeouts are checked on requests and replies alike; lengths are checked on replies
        // alone, since a request is as long as its content.
        for (const auto& t : sim.transfers())
            QCOMPARE(t.timeout, 1000);
    }

    // With no bytes there is nothing to erase, program or read back, yet the job still goes
    // through its phases and polls the status once. Of the two zero counts one comes from
    // programming and one from verification.
    void emptyJob()
    {
        LinkRig r(9);
        QVERIFY(r.connectController());
        JobWatch w(r.link.memBrd, &r.ctx);
        r.link.writeBrd(nullptr, 0);
        r.settle();
        QCOMPARE(w.phases, (QStringList{"Stt 0", "Chk", "Stp"}));
        QCOMPARE(w.counts, (QList<quint32>{0, 0}));
        QCOMPARE(r.lines, (QStringList{WriteStarted, written(0), CheckStarted, wrong(0)}));
        const auto ops = spiOps(sim.packets());
        QCOMPARE(ops.size(), 1); // one status poll
        QCOMPARE(ops[0].op, quint8(0x05));
    }

    void failurePaths_data()
    {
        QTest::addColumn<int>("ep");
        QTest::addColumn<int>("opcode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("verifying");
        // The rows follow the order in which the job meets the commands. Endpoint 0x01 fails the
        // sending of a packet and 0x81 its answer, so a command can break in two places with a
        // different text for each; the error code is passed on unchanged after the arrow.
        QTest::newRow("status read") << 0x81 << 0x05 << -110 << ru("Ошибка чтения RDSR=>-110") << false;
        QTest::newRow("write enable sent") << 0x01 << 0x06 << -19 << ru("Ошибка передачи WREN=>-19") << false;
        QTest::newRow("write enable answered") << 0x81 << 0x06 << -110 << ru("Ошибка подтверждения WREN=>-110") << false;
        QTest::newRow("erase sent") << 0x01 << 0xD8 << -5 << ru("Ошибка передачи PE=>-5") << false;
        QTest::newRow("erase answered") << 0x81 << 0xD8 << -32 << ru("Ошибка подтверждения PE=>-32") << false;
        QTest::newRow("program sent") << 0x01 << 0x02 << -110 << ru("Ошибка передачи PP=>-110") << false;
        QTest::newRow("program answered") << 0x81 << 0x02 << -32 << ru("Ошибка подтверждения PP=>-32") << false;
        QTest::newRow("verification read sent") << 0x01 << 0x03 << -110 << ru("Ошибка запроса READ=>-110") << true;
        QTest::newRow("verification read answered") << 0x81 << 0x03 << -75 << ru("Ошибка приема READ=>-75") << true;
    }
    void failurePaths()
    {
        QFETCH(int, ep);
        QFETCH(int, opcode);
        QFETCH(int, code);
        QFETCH(QString, line);
        QFETCH(bool, verifying);
        LinkRig r(9);
        QVERIFY(r.connectController());
        sim.failTransferWhen(quint8(ep), code, spi(quint8(opcode)));
        JobWatch w(r.link.memBrd, &r.ctx);
        const QByteArray block = pattern(212);
        r.link.writeBrd(bytesOf(block), block.size());
        r.settle();
        // The verification rows fail after programming is complete, so the line for 212 written
        // bytes and the Chk phase come before Err.
        if (verifying) {
            QCOMPARE(w.phases, (QStringList{"Stt 0", "Chk", "Err"}));
            QCOMPARE(r.lines, (QStringList{WriteStarted, written(212), CheckStarted, line}));
        } else {
            QCOMPARE(w.phases, (QStringList{"Stt 0", "Err"}));
            QCOMPARE(r.lines, (QStringList{WriteStarted, line}));
        }
        // A failed job leaves the controller connected.
        QVERIFY(r.conns.isEmpty());
        QVERIFY(sim.isOpen());
    }

    void shortStatusReplyFails()
    {
        // A status reply without its status byte is a failed read, never "ready".
        LinkRig r(9);
        QVERIFY(r.connectController());
        ReplyEdit e;
        e.id = 0;
        e.op = 1;
        // Eight bytes stop short of the status byte, and the line gives that length as the error.
        // The first flash packet of the job is a status poll, so it ends there, before the write
        // enable.
        e.cutTo = 8;
        sim.editReply(e);
        JobWatch w(r.link.memBrd, &r.ctx);
        const QByteArray block = pattern(212);
        r.link.writeBrd(bytesOf(block), block.size());
        r.settle();
        QCOMPARE(w.phases, (QStringList{"Stt 0", "Err"}));
        QCOMPARE(r.lines, (QStringList{WriteStarted, ru("Ошибка чтения RDSR=>8")}));
    }

    void busyPollIsBounded()
    {
        LinkRig r(9);
        QVERIFY(r.connectController());
        sim.spiFlash()->setStuckBusy(true);
        JobWatch w(r.link.memBrd, &r.ctx);
        const QByteArray block = pattern(212);
        QElapsedTimer t;
        t.start();
        r.link.writeBrd(bytesOf(block), block.size());
        r.settle();
        QCOMPARE(w.phases, (QStringList{"Stt 0", "Err"}));
        QCOMPARE(r.lines, (QStringList{WriteStarted, ru("Ошибка чтения RDSR=>-110")}));
        // The lower bound shows that the link keeps polling a busy part, the upper one that it
        // gives up; -110 is then reported although no transfer was made to fail. settle() goes on
        // for up to about 30 s, so it does not cut the measurement short.
        QVERIFY2(t.elapsed() >= 3000 && t.elapsed() < 6000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(spiOps(sim.packets(), 0x06).isEmpty()); // nothing was started on a busy part
    }

    void transferSizeTooSmall_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<int>("xfer");
        QTest::addColumn<QString>("line");
        const QString flash = ru("Ошибка, размер передачи контроллера %1 байт мал для обмена с flash");
        const QString mcu = ru("Ошибка, размер передачи контроллера %1 байт мал для загрузчика MCU");
        // A flash exchange spends 10 bytes of the transfer on its own fields. A size of 10 leaves
        // 10 - 10 = 0 for data, so a job could not advance, and 5 does not even hold the fields.
        QTest::newRow("read at 10") << "read" << 10 << flash.arg(10);
        QTest::newRow("board write at 10") << "brd" << 10 << flash.arg(10);
        QTest::newRow("board write at 5") << "brd" << 5 << flash.arg(5);
        QTest::newRow("MCU load at 10") << "mcu" << 10 << mcu.arg(10);
        QTest::newRow("MCU load at 6") << "mcu" << 6 << mcu.arg(6);
        QTest::newRow("MCU load at 5") << "mcu" << 5 << mcu.arg(5);
    }
    void transferSizeTooSmall()
    {
        QFETCH(QString, job);
        QFETCH(int, xfer);
        QFETCH(QString, line);
        sim.setNegotiationAnswer(xfer);
        LinkRig r(9);
        QVERIFY(r.connectController());
        JobWatch w(job == "mcu" ? r.link.memMcu : r.link.memBrd, &r.ctx);
        ReadWatch rd(&r.link, &r.ctx);
        const QByteArray block = pattern(212);
        if (job == "read")
            r.link.readCfg();
        else if (job == "brd")
            r.link.writeBrd(bytesOf(block), block.size());
        else
            r.link.writeMcu(bytesOf(block), block.size());
        r.settle();
        // A read reports through `rd` and the write jobs through `w`, so the one that belongs to
        // the job is picked here. Err stands alone because the size is judged before Stt.
        QCOMPARE(job == "read" ? rd.phases : w.phases, QStringList{"Err"});
        QCOMPARE(r.lines, QStringList{line});
        QCOMPARE(sim.packetCount(), 0); // refused before anything is sent
        QVERIFY(sim.isOpen());
    }
};

// No GUI is needed, but LinkRig delivers the worker's queued signals through the application
// object that this macro creates.
QTEST_GUILESS_MAIN(TstLinkFlash)
#include "tst_link_flash.moc"
