// A controller that answers late, and one that leaves in the middle of a job.
// A late reply must not put the link one reply behind: the job it hits
// fails, the next job runs as if nothing had happened, and the flash block
// holds the old or the new contents, never an erased one. A stale reply
// ahead of the one awaited is dropped, never taken as data. Unplugging in
// the middle of each job ends it with its message, drops or keeps the link
// as the job does on any failure, and hands out no half-read record.
#include "JobRig.h"
#include <memory>

using v612::ReplyEdit;
using v612::SimPacket;
using v612::V612Sim;

namespace {
const QString Drained = ru("Сброшены запоздавшие ответы контроллера: 1");
QString wrong(int n) { return ru("Проверка данных выполнена. Ошибочных %1 байтов").arg(n); }

constexpr int IdentReq = 0x100; // not an SPI opcode: the identity request (Id 0, Op 0)

// The nth request of `kind` (an SPI opcode, or IdentReq) once `erases` block
// erases have gone before it.
std::function<bool(const SimPacket&)> nthRequest(int kind, int nth, int erases = 0)
{
    auto seen = std::make_shared<QPair<int, int>>(0, 0); // erases, matches
    return [=](const SimPacket& p) {
        if (p.id != 0)
            return false;
        if (p.op == 1 && !p.data.isEmpty() && quint8(p.data[0]) == 0xD8)
            ++seen->first;
        const bool hit = kind == IdentReq ? p.op == 0
                                          : p.op == 1 && !p.data.isEmpty() && quint8(p.data[0]) == kind;
        if (!hit || seen->first - (kind == 0xD8 ? 1 : 0) < erases)
            return false;
        return ++seen->second == nth;
    };
}

void lateReply(std::function<bool(const SimPacket&)> when, int lateMs = 300)
{
    ReplyEdit e;
    e.when = std::move(when);
    e.lateMs = lateMs;
    V612Sim::get().editReply(e);
}
} // namespace

class TstLinkLate : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();

    // After a failed job that dropped the link: the controller is found
    // again (the negotiation drains what is still on its way).
    void reconnect(LinkRig& r)
    {
        r.conns.clear();
        r.link.update();
        r.settle();
        QCOMPARE(r.conns, QList<bool>{true});
    }

private slots:
    void init()
    {
        sim.reset();
        // A reply that missed its read before a close is still there after
        // the next open: the harder case for the link.
        sim.keepRepliesOnClose(true);
    }

    void boardWrite_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("line");  // the failed job's last line
        QTest::addColumn<bool>("erased");   // the failed job got as far as the erase
        const QString dropped = ru("Контроллер PELK V-612 отключен от шины USB");
        // The case that used to erase the block and then fail on the erase's own reply.
        QTest::newRow("status poll, level 9") << 9 << 0x05 << 1 << ru("Ошибка чтения RDSR=>-110") << false;
        QTest::newRow("status poll") << 1 << 0x05 << 1 << ru("Ошибка чтения RDSR=>-110") << false;
        QTest::newRow("identity") << 1 << IdentReq << 1 << dropped << false;
        QTest::newRow("write enable") << 1 << 0x06 << 1 << ru("Ошибка подтверждения WREN=>-110") << false;
        QTest::newRow("erase") << 9 << 0xD8 << 1 << ru("Ошибка подтверждения PE=>-110") << true;
        QTest::newRow("status poll after the erase") << 9 << 0x05 << 2 << ru("Ошибка чтения RDSR=>-110") << true;
        QTest::newRow("page program") << 1 << 0x02 << 1 << ru("Ошибка подтверждения PP=>-110") << true;
        QTest::newRow("verification read") << 1 << 0x03 << 2 << ru("Ошибка приема READ=>-110") << true;
    }
    void boardWrite()
    {
        QFETCH(int, level);
        QFETCH(int, kind);
        QFETCH(int, nth);
        QFETCH(QString, line);
        QFETCH(bool, erased);
        const QByteArray oldBlock = boardOf(knownRecord(1));
        const DevFile next = knownRecord(2);
        const QByteArray newBlock = boardOf(next);
        sim.spiFlash()->load(0x60000, oldBlock);
        LinkRig r(level);
        QVERIFY(r.connectController());
        lateReply(nthRequest(kind, nth));

        JobWatch failed(r.link.memBrd, &r.ctx);
        r.link.writeBrd(next.board, sizeof next.board);
        r.settle();
        QCOMPARE(failed.phases.last(), QString("Err"));
        QCOMPARE(r.lines.last(), line);
        QCOMPARE(sim.spiFlash()->erases(), erased ? 1 : 0);
        if (!erased)
            QCOMPARE(sim.spiFlash()->bytes(0x60000, oldBlock.size()), oldBlock);
        const bool dropped = r.conns.contains(false);
        r.clear();
        if (dropped)
            reconnect(r);
        JobWatch w(r.link.memBrd, &r.ctx);
        r.link.writeBrd(next.board, sizeof next.board);
        r.settle();
        QCOMPARE(w.phases, (QStringList{level == 9 ? "Stt 0" : "Stt 501", "Chk", "Stp"}));
        QCOMPARE(r.lines.count(Drained), 1);
        QCOMPARE(r.lines.last(), wrong(0));
        QCOMPARE(sim.spiFlash()->bytes(0x60000, newBlock.size()), newBlock);
        QCOMPARE(sim.spiFlash()->ignored(), 0);
    }

    void configurationRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("line");
        // The reader drops the link on a failed exchange.
        QTest::newRow("board block read") << 0x03 << 1 << ru("Ошибка передачи команды: 1 ошибка=-110");
        QTest::newRow("image read") << 0x03 << 5 << ru("Ошибка передачи команды: 1 ошибка=-110");
        QTest::newRow("identity") << IdentReq << 1 << ru("Ошибка передачи команды: 0 ошибка=-110");
    }
    void configurationRead()
    {
        QFETCH(int, kind);
        QFETCH(int, nth);
        QFETCH(QString, line);
        const DevFile f = knownRecord(4);
        sim.spiFlash()->load(0x70000, imageOf(f));
        sim.spiFlash()->load(0x60000, boardOf(f));
        LinkRig r;
        QVERIFY(r.connectController());
        lateReply(nthRequest(kind, nth));

        ReadWatch w(&r.link, &r.ctx);
        r.link.readCfg();
        r.settle();
        QCOMPARE(w.phases.last(), QString("Err"));
        QVERIFY(!w.record);
        QVERIFY(r.lines.contains(line));
        QCOMPARE(r.conns, QList<bool>{false});
        r.clear();
        reconnect(r);
        w.phases.clear();
        r.link.readCfg();
        r.settle();
        QCOMPARE(w.phases, (QStringList{"Stt 501", "Stp"}));
        QCOMPARE(r.lines.count(Drained), 1);
        QVERIFY(w.record);
        const auto* got = reinterpret_cast<const char*>(w.record.get());
        const auto* want = reinterpret_cast<const char*>(&f);
        QCOMPARE(QByteArray(got + 42, 2784 + 212), QByteArray(want + 42, 2784 + 212));
    }

    void dspImage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("erases"); // erases before the late request
        QTest::addColumn<QString>("line");
        // The first block takes 256 page programs, each after a status poll
        // and a write enable; the 257th poll and write enable lead to the
        // second erase.
        QTest::newRow("status poll before the second erase")
            << 0x05 << 257 << 1 << ru("Ошибка чтения RDSR=>-110");
        QTest::newRow("write enable before the second erase")
            << 0x06 << 257 << 1 << ru("Ошибка подтверждения WREN=>-110");
        QTest::newRow("program in the second block") << 0x02 << 3 << 2 << ru("Ошибка подтверждения PP=>-110");
        QTest::newRow("verification") << 0x03 << 260 << 2 << ru("Ошибка приема READ=>-110");
    }
    void dspImage()
    {
        QFETCH(int, kind);
        QFETCH(int, nth);
        QFETCH(int, erases);
        QFETCH(QString, line);
        sim.spiFlash()->setTimes(200, 5); // the shape of a real part, quicker
        const int size = 0x10000 + 4000;  // two blocks
        const QByteArray oldImage = pattern(size, 1);
        const QByteArray newImage = pattern(size, 2);
        sim.spiFlash()->load(0, oldImage);
        LinkRig r;
        QVERIFY(r.connectController());
        lateReply(nthRequest(kind, nth, erases));

        JobWatch failed(r.link.memDsp, &r.ctx);
        r.link.writeDsp(bytesOf(newImage), size);
        r.settle();
        QCOMPARE(failed.phases.last(), QString("Err"));
        QCOMPARE(r.lines.last(), line);
        if (kind == 0x05 || kind == 0x06) {
            // Stopped before the second block was touched.
            QCOMPARE(sim.spiFlash()->erases(), 1);
            QCOMPARE(sim.spiFlash()->bytes(0x10000, 4000), oldImage.mid(0x10000));
        }
        r.clear();

        JobWatch w(r.link.memDsp, &r.ctx);
        r.link.writeDsp(bytesOf(newImage), size);
        r.settle();
        QCOMPARE(w.phases, (QStringList{"Stt 501", "Chk", "Stp"}));
        QCOMPARE(r.lines.count(Drained), 1);
        QCOMPARE(r.lines.last(), wrong(0));
        QCOMPARE(sim.spiFlash()->bytes(0, size), newImage);
    }

    // A trace read the controller had nothing for is answered after tracing
    // has stopped: that reply stands before the one the next exchange waits
    // for, and is dropped rather than taken as flash status, a relay answer
    // or the transfer size. (The identity read, which comes first at other
    // levels, fails on it with its echo message instead.)
    void staleReplyDropped_data()
    {
        QTest::addColumn<QString>("job");
        // The status poll that found it is read again before the erase.
        QTest::newRow("board write") << "brd";
        QTest::newRow("MCU load") << "mcu";
        QTest::newRow("negotiation after a reopen") << "open";
    }
    void staleReplyDropped()
    {
        QFETCH(QString, job);
        const DevFile f = knownRecord(5);
        sim.spiFlash()->load(0x70000, imageOf(f));
        sim.spiFlash()->load(0x60000, boardOf(f));
        if (job == "open")
            sim.setNegotiationAnswer(64);
        auto r = std::make_unique<LinkRig>(9);
        QVERIFY(r->connectController());
        r->link.traceChs(1);
        QVERIFY(sim.waitPackets(3, 5000)); // a trace read waits for a record
        r->link.traceChs(0);
        r->settle();
        // Its record comes: the trace channel word 0, then 0x5A bytes.
        sim.pushTrace(0, QByteArray(300, char(0x5A)));
        r->clear();

        if (job == "open") {
            r.reset(); // the close leaves the reply queued
            r = std::make_unique<LinkRig>(9);
            r->link.update();
        }
        JobWatch brd(r->link.memBrd, &r->ctx);
        JobWatch mcu(r->link.memMcu, &r->ctx);
        const QByteArray mcuImage = pattern(300, 6);
        if (job == "brd")
            r->link.writeBrd(f.board, sizeof f.board);
        else if (job == "mcu")
            r->link.writeMcu(bytesOf(mcuImage), mcuImage.size());
        r->settle();
        QCOMPARE(r->lines.count(Drained), 1);
        if (job == "brd") {
            QCOMPARE(brd.phases, (QStringList{"Stt 0", "Chk", "Stp"}));
            QStringList before; // instructions before the erase
            for (const SpiOp& o : spiOps(sim.packets())) {
                if (o.op == 0xD8)
                    break;
                before << QString::number(o.op, 16);
            }
            QCOMPARE(before, (QStringList{"5", "6", "5", "6"}));
        }
        if (job == "mcu")
            QCOMPARE(mcu.phases, (QStringList{"Stt 0", "Chk", "Stp"}));
        if (job == "open") {
            QCOMPARE(r->conns, QList<bool>{true});
            // The flash chunks follow the size the controller answered, not
            // the stale reply's first word (0, a refusal).
            r->clear();
            r->link.readCfg();
            r->settle();
            QCOMPARE(spiOps(sim.packets(), 0x03).first().bytes, 53);
        }
    }

    void unplugMidJob_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<int>("kind"); // the request the controller leaves at (an SPI opcode, or 7: a relay frame)
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("dropped"); // the job itself drops the link
        QTest::newRow("configuration read") << "read" << 0x03 << 4 << ru("Ошибка передачи команды: 1 ошибка=-19") << true;
        QTest::newRow("configuration write") << "cfg" << 0x02 << 5 << ru("Ошибка передачи PP=>-19") << false;
        QTest::newRow("board write, erase") << "brd" << 0xD8 << 1 << ru("Ошибка передачи PE=>-19") << false;
        QTest::newRow("board write, verification") << "brd" << 0x03 << 1 << ru("Ошибка запроса READ=>-19") << false;
        QTest::newRow("DSP image") << "dsp" << 0x02 << 8 << ru("Ошибка передачи PP=>-19") << false;
        QTest::newRow("MCU load") << "mcu" << 7 << 10 << ru("Ошибка Boot Cmd Res=>0xFFFFFFED") << false;
    }
    void unplugMidJob()
    {
        QFETCH(QString, job);
        QFETCH(int, kind);
        QFETCH(int, nth);
        QFETCH(QString, line);
        QFETCH(bool, dropped);
        const DevFile f = knownRecord(6);
        sim.spiFlash()->load(0x70000, imageOf(f));
        sim.spiFlash()->load(0x60000, boardOf(f));
        sim.spiFlash()->setTimes(200, 5);
        LinkRig r;
        QVERIFY(r.connectController());
        auto count = std::make_shared<int>(0);
        sim.unplugWhen([=](const SimPacket& p) {
            const bool hit = kind == 7 ? p.id == 0 && p.op == 7
                                       : p.id == 0 && p.op == 1 && !p.data.isEmpty() && quint8(p.data[0]) == kind;
            return hit && ++*count == nth;
        });

        ReadWatch rd(&r.link, &r.ctx);
        TMem* mem = job == "cfg" ? r.link.memCfg : job == "brd" ? r.link.memBrd : job == "dsp" ? r.link.memDsp : r.link.memMcu;
        JobWatch w(mem, &r.ctx);
        const QByteArray image = pattern(3000, 8);
        if (job == "read")
            r.link.readCfg();
        else if (job == "cfg")
            r.link.writeCfg(reinterpret_cast<const uchar*>(&f), sizeof f);
        else if (job == "brd")
            r.link.writeBrd(f.board, sizeof f.board);
        else if (job == "dsp")
            r.link.writeDsp(bytesOf(image), image.size());
        else
            r.link.writeMcu(bytesOf(image), image.size());
        r.settle();
        QVERIFY(!sim.plugged());
        QVERIFY(r.lines.contains(line));
        QCOMPARE((job == "read" ? rd.phases : w.phases).last(), QString("Err"));
        QVERIFY(!rd.record); // no record handed out
        QVERIFY(rd.phases.isEmpty() || job == "read");
        QCOMPARE(r.conns, dropped ? QList<bool>{false} : QList<bool>{});
        // A job that kept the link leaves it to the presence check.
        r.conns.clear();
        r.link.update();
        r.settle();
        QCOMPARE(r.conns, dropped ? QList<bool>{} : QList<bool>{false});
        QVERIFY(!sim.isOpen());
    }

    // A write cut by an unplug at the request after its nth erase or page
    // program, then the controller plugged in again and the configuration
    // read. A board block left erased is read with the rest, and the read
    // says that it must be written again; a configuration image cut at any
    // point is refused by its CRC, and no record is handed out.
    void readAfterCutWrite_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<int>("kind"); // SPI opcode of the nth request before the cut
        QTest::addColumn<int>("nth");
        QTest::newRow("board, after the erase") << "brd" << 0xD8 << 1;
        QTest::newRow("board, after its first page") << "brd" << 0x02 << 1;
        QTest::newRow("configuration, after the erase") << "cfg" << 0xD8 << 1;
        QTest::newRow("configuration, after 6 of 12 pages") << "cfg" << 0x02 << 6;
    }
    void readAfterCutWrite()
    {
        QFETCH(QString, job);
        QFETCH(int, kind);
        QFETCH(int, nth);
        const DevFile f = knownRecord(6);
        sim.spiFlash()->load(0x70000, imageOf(f));
        sim.spiFlash()->load(0x60000, boardOf(f));
        sim.spiFlash()->setTimes(200, 5);
        LinkRig r;
        QVERIFY(r.connectController());
        auto cut = nthRequest(kind, nth);
        auto past = std::make_shared<bool>(false);
        sim.unplugWhen([=](const SimPacket& p) {
            if (*past)
                return true;
            *past = cut(p);
            return false;
        });
        // The board write sends a new block (all zero), the configuration write the record itself.
        DevFile written = f;
        std::memset(&written.board, 0, sizeof written.board);
        TMem* mem = job == "brd" ? r.link.memBrd : r.link.memCfg;
        JobWatch w(mem, &r.ctx);
        if (job == "brd")
            r.link.writeBrd(reinterpret_cast<const uchar*>(&written.board), sizeof written.board);
        else
            r.link.writeCfg(reinterpret_cast<const uchar*>(&f), sizeof f);
        r.settle();
        QVERIFY(!sim.plugged());
        QCOMPARE(w.phases.last(), QString("Err"));

        const QByteArray board = sim.spiFlash()->bytes(0x60000, int(sizeof f.board));
        const QByteArray image = sim.spiFlash()->bytes(0x70000, imageOf(f).size());
        const bool boardErased = board == QByteArray(board.size(), char(0xFF));
        QCOMPARE(boardErased, job == "brd" && kind == 0xD8);
        QCOMPARE(image == imageOf(f), job == "brd");

        sim.plug();
        r.link.update();
        r.settle();
        QCOMPARE(r.conns, (QList<bool>{false, true}));
        r.clear();
        ReadWatch rd(&r.link, &r.ctx);
        r.link.readCfg();
        r.settle();
        const QString done = ru("Процесс чтения конфигурации завершен, получено 3040 байт.");
        const QString erased = ru("Идентификаторы контроллера стерты, требуется повторная загрузка ID");
        if (job == "cfg") {
            // The image as the cut left it: erased from some point on.
            const quint16 stored = quint16(quint8(image[0]) << 8 | quint8(image[1]));
            const quint16 computed = TCrc16().Calc(image.constData() + 2, image.size() - 2);
            QVERIFY(stored != computed);
            QCOMPARE(rd.phases.last(), QString("Err"));
            QVERIFY(!rd.record);
            QCOMPARE(r.lines.last(), ru("Конфигурация повреждена, CRC: 0x%1!=0x%2")
                                         .arg(QString::number(stored, 16), QString::number(computed, 16)));
            QVERIFY(!r.lines.contains(erased));
            return;
        }
        QCOMPARE(rd.phases.last(), QString("Stp"));
        QVERIFY(rd.record);
        QCOMPARE(r.lines.mid(r.lines.indexOf(done)), boardErased ? (QStringList{done, erased}) : QStringList{done});
        // The rest of the read as the controller holds it; the board block as it stands.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&rd.record->board), int(sizeof f.board)), board);
        DevFile rest = f;
        std::memcpy(&rest.board, board.constData(), sizeof rest.board);
        QCOMPARE(rig::readPart(*rd.record), rig::expectedRead(rest));
    }
};

QTEST_GUILESS_MAIN(TstLinkLate)
#include "tst_link_late.moc"
