// Reading and writing the configuration against the simulated controller's
// flash: the read's counter, record and refusals, the image a write leaves
// in the flash, the identity and version checks, and a round trip.
#include "JobRig.h"

using v612::ReplyEdit;
using v612::V612Sim;

namespace {
const QString ReadStarted = ru("Процесс чтения конфигурации запущен");
// The 3040 is the size of the whole record, not of what crosses the link: 28 identity bytes, 212
// of board block and 2786 of image make 3026, and the other 14 are the 12-byte file head and 2
// bytes at the end.
const QString ReadDone = ru("Процесс чтения конфигурации завершен, получено 3040 байт.");
const QString WriteStarted = ru("Процесс загрузки запущен");
const QString CheckStarted = ru("Процесс проверки запущен");
QString written(int n) { return ru("Процесс загрузки завершен, передано %1 байт.").arg(n); }
QString wrong(int n) { return ru("Проверка данных выполнена. Ошибочных %1 байтов").arg(n); }
} // namespace

// The tests share one simulator object. A test sets up its flash, identity or faults, runs a link
// on a thread of its own through LinkRig, queues work and calls settle() before comparing
// anything: until then the worker may still be running and its signals are not yet in the lists.
class TstLinkCfg : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();

    // The flash as a controller holding `f` has it.
    void storeRecord(const DevFile& f)
    {
        // The bytes go straight into the cells, so the read tests do not depend on the link's own
        // writing. The image is 2786 bytes, a 2-byte CRC and the 2784 bytes it covers; the board
        // block has 212 bytes in a flash block of its own.
        sim.spiFlash()->load(0x70000, imageOf(f));
        sim.spiFlash()->load(0x60000, boardOf(f));
    }

private slots:
    void init() { sim.reset(); }

    void readGoodImage()
    {
        const DevFile f = knownRecord();
        storeRecord(f);
        LinkRig r;
        QVERIFY(r.connectController());
        ReadWatch w(&r.link, &r.ctx);
        r.link.readCfg();
        r.settle();
        // The hex number after Stt is the first identity word: 0x0501 here, and 401 in the row of
        // readIdentity that sets 0x0401.
        QCOMPARE(w.phases, (QStringList{"Stt 501", "Stp"}));
        QCOMPARE(r.lines, (QStringList{ReadStarted, ReadDone}));
        // 28 for the identity, the board block in chunks of 211 and 1, the
        // image in ten of 255, then 235 and 1, and the whole record.
        QList<quint32> counts{28, 239, 240};
        // Counts are running totals: i = 1 gives 495 and i = 10 gives 2790. The 236 image bytes
        // then left go as 235 and 1, because a read chunk has an odd size, just as the 212 board
        // bytes went as 211 and 1.
        for (int i = 1; i <= 10; ++i)
            counts << 240 + 255 * i;
        counts << 3025 << 3026 << 3040;
        QCOMPARE(w.counts, counts);

        QVERIFY(w.record);
        const auto* got = reinterpret_cast<const char*>(w.record.get());
        const auto* want = reinterpret_cast<const char*>(&f);
        QCOMPARE(QByteArray(got, 12), QByteArray(12, 0)); // file head untouched
        QCOMPARE(QByteArray(got + 12, 28), QByteArray(want + 12, 28));
        QCOMPARE(QByteArray(got + 40, 2), imageOf(f).left(2)); // the CRC as stored
        // Image data and board block are neighbours in the record though they come from 0x70000
        // and 0x60000 in the flash, so one comparison from offset 42 to 3038 covers both.
        QCOMPARE(QByteArray(got + 42, 2784 + 212), QByteArray(want + 42, 2784 + 212));
        QCOMPARE(QByteArray(got + 3038, 2), QByteArray(2, 0));
    }

    void readIdentity_data()
    {
        QTest::addColumn<quint16>("word0");
        QTest::addColumn<quint16>("dspVer");
        QTest::addColumn<QStringList>("phases");
        QTest::addColumn<QString>("line");
        // The link reads any controller type; judging it is the read window's.
        QTest::newRow("other type, extended") << quint16(0x0401) << quint16(0x0110) << QStringList{"Stt 401", "Stp"} << ReadDone;
        // The version digits are major, minor and build: 0x0117 differs from 0x0110 in the build
        // alone and passes, while 0x0120 below has another minor and is refused.
        QTest::newRow("DSP build 7 accepted") << quint16(0x0501) << quint16(0x0117) << QStringList{"Stt 501", "Stp"} << ReadDone;
        // Bit 0 of the first word is the extended flag: 0x0501 has it, 0x0500 does not. The reply
        // still carries the same words after it, yet without the flag the MCU version counts as
        // 0.0 and the read is refused.
        QTest::newRow("no extended flag: MCU 0.0") << quint16(0x0500) << quint16(0x0110) << QStringList{"Err"}
                                                   << ru("Ошибка, версия ПО MCU не поддерживается");
        QTest::newRow("DSP 1.2") << quint16(0x0501) << quint16(0x0120) << QStringList{"Err"}
                                 << ru("Ошибка, версия ПО DSP не поддерживается");
    }
    void readIdentity()
    {
        QFETCH(quint16, word0);
        QFETCH(quint16, dspVer);
        QFETCH(QStringList, phases);
        QFETCH(QString, line);
        storeRecord(knownRecord());
        LinkRig r(9); // no identity read at the start
        QVERIFY(r.connectController());
        sim.setIdentity({word0, dspVer, 1, 2, 3, 4, 5, 0x0110, 1, 2, 3, 4, 5, 6});
        ReadWatch w(&r.link, &r.ctx);
        r.link.readCfg();
        r.settle();
        QCOMPARE(w.phases, phases);
        QCOMPARE(r.lines.last(), line);
        // A single phase means the read was refused with Err and no Stt. The versions have to be
        // judged before the flash is touched, so the log may hold no SPI operation.
        if (phases.size() == 1)
            QVERIFY(spiOps(sim.packets()).isEmpty());
    }

    void readFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<bool>>("conns");
        const QString gone = ru("Контроллер PELK V-612 отключен от шины USB");
        // An erased image: 0xffff stored against 0x124e over 2784 bytes of 0xFF.
        QTest::newRow("erased flash") << "erased" << QStringList{ReadStarted, ru("Конфигурация повреждена, CRC: 0xffff!=0x124e")}
                                      << QList<bool>{};
        // The flash packet (Id 0, Op 1) is named 1 in the transfer error line.
        QTest::newRow("reply lost") << "lost" << QStringList{ReadStarted, ru("Ошибка передачи команды: 1 ошибка=-110"), gone}
                                    << QList<bool>{false};
        // For a cut reply the error in the line is the length that arrived, 100, not a negative
        // code. Like a lost reply it takes the link down, with the disconnect line and
        // conn(false), whereas a bad CRC gives neither.
        QTest::newRow("reply short of its data") << "short"
                                                 << QStringList{ReadStarted, ru("Ошибка передачи команды: 1 ошибка=100"), gone}
                                                 << QList<bool>{false};
        QTest::newRow("no controller") << "none" << QStringList{} << QList<bool>{};
    }
    void readFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, lines);
        QFETCH(QList<bool>, conns);
        LinkRig r;
        // Without this call the link has not found a controller, and readCfg() ends in Err with no
        // log line. In the other rows the fault is armed after connecting, so that it hits the
        // read and not the start.
        if (fault != "none")
            QVERIFY(r.connectController());
        if (fault == "lost")
            sim.failTransferWhen(0x81, -110, [](const v612::SimPacket& p) { return p.id == 0 && p.op == 1; });
        if (fault == "short") {
            ReplyEdit e;
            e.id = 0;
            e.op = 1;
            e.cutTo = 100;
            sim.editReply(e);
        }
        ReadWatch w(&r.link, &r.ctx);
        r.link.readCfg();
        r.settle();
        QCOMPARE(w.phases.filter("Stp"), QStringList{});
        QCOMPARE(w.phases.last(), QString("Err"));
        QCOMPARE(r.lines, lines);
        QCOMPARE(r.conns, conns);
    }

    void writeLayout()
    {
        // Cells of the block that are not erased first would spoil the image.
        sim.spiFlash()->load(0x70000, QByteArray(0x10000, 0));
        const DevFile f = knownRecord();
        LinkRig r;
        QVERIFY(r.connectController());
        JobWatch w(r.link.memCfg, &r.ctx);
        // The call gets the whole 3040-byte record, but just the 2786-byte image may reach the
        // flash; the board block at 0x60000 has to stay erased, as it is written by writeBrd().
        r.link.writeCfg(reinterpret_cast<const uchar*>(&f), sizeof f);
        r.settle();
        QCOMPARE(w.phases, (QStringList{"Stt 501", "Chk", "Stp"}));
        QCOMPARE(r.lines, (QStringList{WriteStarted, written(2786), CheckStarted, wrong(0)}));
        const QByteArray img = imageOf(f);
        QCOMPARE(sim.spiFlash()->bytes(0x70000, img.size()), img);
        QCOMPARE(sim.spiFlash()->bytes(0x70000 + 2786, 0x10000 - 2786), QByteArray(0x10000 - 2786, char(0xFF)));
        QCOMPARE(sim.spiFlash()->bytes(0x60000, 0x10000), QByteArray(0x10000, char(0xFF)));
        QCOMPARE(sim.spiFlash()->ignored(), 0); // nothing was sent to a busy part
        // Programmed bytes after every status poll (the erase's poll too), then verified bytes.
        QList<quint32> prog{0, 0};
        // Ten full pages make 2560, and the other 226 bytes go as 225 and 1. Verification reads
        // 255 at a time, so its totals differ: 2550, then 235 and 1 more.
        for (int i = 1; i <= 10; ++i)
            prog << 256 * i;
        prog << 2785 << 2786;
        QCOMPARE(w.programCounts(), prog);
        QList<quint32> ver{0};
        for (int i = 1; i <= 10; ++i)
            ver << 255 * i;
        ver << 2785 << 2786;
        QCOMPARE(w.verifyCounts(), ver);
    }

    void writeChecks_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("type");     // of the record
        QTest::addColumn<int>("dspVer");   // of the record: major << 8 | minor << 4 | build
        QTest::addColumn<int>("mcuVer");
        QTest::addColumn<quint16>("ctrlWord0");
        QTest::addColumn<QString>("refusal"); // empty: written
        // The controller reports 0x0110 for both parts. 0x113 and 0x11F differ from it in the last
        // hex digit, which is not compared.
        QTest::newRow("build digits differ") << 1 << 5 << 0x113 << 0x11F << quint16(0x0501) << QString();
        QTest::newRow("other type") << 1 << 4 << 0x110 << 0x110 << quint16(0x0501) << ru("Ошибка, неправильный тип контроллера");
        QTest::newRow("DSP minor") << 1 << 5 << 0x100 << 0x110 << quint16(0x0501) << ru("Ошибка, версии ПО DSP контроллера");
        QTest::newRow("DSP major") << 1 << 5 << 0x210 << 0x110 << quint16(0x0501) << ru("Ошибка, версии ПО DSP контроллера");
        QTest::newRow("MCU minor") << 1 << 5 << 0x110 << 0x120 << quint16(0x0501) << ru("Ошибка, версии ПО MCU контроллера");
        QTest::newRow("controller without MCU identity") << 1 << 5 << 0x110 << 0x110 << quint16(0x0500)
                                                         << ru("Ошибка, версия ПО MCU не поддерживается");
        QTest::newRow("level 9 skips the checks") << 9 << 4 << 0x210 << 0x120 << quint16(0x0500) << QString();
        QTest::newRow("level 10 skips the checks") << 10 << 4 << 0x210 << 0x120 << quint16(0x0500) << QString();
    }
    void writeChecks()
    {
        QFETCH(int, level);
        QFETCH(int, type);
        QFETCH(int, dspVer);
        QFETCH(int, mcuVer);
        QFETCH(quint16, ctrlWord0);
        QFETCH(QString, refusal);
        DevFile f = knownRecord();
        f.ident.type = quint8(type);
        f.ident.dspMajor = quint8(dspVer >> 8);
        f.ident.dspVer = quint8(dspVer);
        f.ident.mcuMajor = quint8(mcuVer >> 8);
        f.ident.mcuVer = quint8(mcuVer);
        LinkRig r(level);
        QVERIFY(r.connectController());
        // Changed after connecting: at level 1 the start has already read an identity, so the
        // refusal in the 0x0500 row shows that the write asks again and does not rely on what it
        // remembers.
        sim.setIdentity({ctrlWord0, 0x0110, 1, 2, 3, 4, 5, 0x0110, 1, 2, 3, 4, 5, 6});
        JobWatch w(r.link.memCfg, &r.ctx);
        r.link.writeCfg(reinterpret_cast<const uchar*>(&f), sizeof f);
        r.settle();
        const QList<v612::SimPacket> sent = sim.packets();
        if (!refusal.isEmpty()) {
            QCOMPARE(w.phases, QStringList{"Err"}); // no Stt
            QCOMPARE(r.lines, QStringList{refusal});
            QVERIFY(spiOps(sent).isEmpty());
            return;
        }
        QCOMPARE(w.phases.last(), QString("Stp"));
        QCOMPARE(sim.spiFlash()->bytes(0x70000, 2786), imageOf(f));
        const QStringList names = packetNames(sent);
        // Levels 9 and 10 do not ask for the identity at all; Stt carries
        // the word last read (none yet: 0).
        if (level >= 9) {
            // Names are id/op/ch, so the pattern catches Id 0 with Op 0 or 3 and Id 6 with Op 0,
            // while the flash packets, 0/1, pass by.
            QCOMPARE(names.filter(QRegularExpression("^0/[03]/|^6/0/")), QStringList{});
            QCOMPARE(w.phases.first(), QString("Stt 0"));
        } else {
            QCOMPARE(names.filter(QRegularExpression("^0/0/")).size(), 2); // the write's and the job's
        }
    }

    void verifyMismatchStillEndsWithStp()
    {
        const DevFile f = knownRecord();
        const quint8 good = quint8(imageOf(f)[0x10]);
        // XOR with a non-zero value gives a byte unlike the right one whatever the record holds,
        // so exactly one byte is wrong. Image offset 0x10 is flash address 0x70010. The mismatch
        // shows in the last log line and not as Err, so Stp alone does not mean that the data
        // matched.
        sim.spiFlash()->setStuckCell(0x70010, quint8(good ^ 0x5A)); // a cell that will not take its value
        LinkRig r;
        QVERIFY(r.connectController());
        JobWatch w(r.link.memCfg, &r.ctx);
        r.link.writeCfg(reinterpret_cast<const uchar*>(&f), sizeof f);
        r.settle();
        QCOMPARE(w.phases, (QStringList{"Stt 501", "Chk", "Stp"}));
        QCOMPARE(r.lines.last(), wrong(1));
    }

    void writeThenReadGivesTheRecordBack()
    {
        const DevFile f = knownRecord(42);
        LinkRig r;
        QVERIFY(r.connectController());
        JobWatch cfg(r.link.memCfg, &r.ctx);
        JobWatch brd(r.link.memBrd, &r.ctx);
        ReadWatch rd(&r.link, &r.ctx);
        // The three jobs are queued without waiting in between. The read has to run last, or it
        // would not find what the two writes leave; one settle() covers them all.
        r.link.writeCfg(reinterpret_cast<const uchar*>(&f), sizeof f);
        r.link.writeBrd(f.board, sizeof f.board);
        r.link.readCfg();
        r.settle();
        QCOMPARE(cfg.phases.last(), QString("Stp"));
        QCOMPARE(brd.phases.last(), QString("Stp"));
        QCOMPARE(rd.phases.last(), QString("Stp"));
        QVERIFY(rd.record);
        // Byte for byte from the identity to the end of the board block; the
        // image CRC is the one the write computed.
        DevFile want = f;
        const QByteArray crc = imageOf(f).left(2);
        std::memcpy(want.imageCrc, crc.constData(), 2);
        const auto* got = reinterpret_cast<const char*>(rd.record.get());
        const auto* exp = reinterpret_cast<const char*>(&want);
        QCOMPARE(QByteArray(got + 12, 3038 - 12), QByteArray(exp + 12, 3038 - 12));
    }
};

QTEST_GUILESS_MAIN(TstLinkCfg)
#include "tst_link_cfg.moc"
