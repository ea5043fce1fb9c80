// MCU loading through the relayed boot loader against the simulated
// microcontroller: line words, the frames on the relay, sector erases and
// block sizes, the image in the microcontroller's flash, retries and
// verification failures, service-level-10 lines.
#include "JobRig.h"
#include "sim/v612/SimMcuBoot.h"

using v612::SimMcuBoot;
using v612::SimPacket;
using v612::V612Sim;
using Words = QList<QPair<quint16, quint16>>;

namespace {
// The tests compare log lines whole, so a change of wording in the link has to be made here too.
const QString Started = ru("Процесс загрузки MCU запущен");
const QString CheckStarted = ru("Процесс проверки запущен");
const QString AllGood = ru("Ошибок при проверке не обнаружено.");
const QString Finished = ru("Проверка данных завершена.");
// The count is of image bytes, without the fill of the last block: a 10 byte image reports 10
// although 12 bytes are sent.
QString written(int n) { return ru("Процесс загрузки завершен, передано %1 байт.").arg(n); }
QString repeats(int n) { return ru("Количество повторных запросов =%1").arg(n); }
QString retry(int k) { return ru("Ошибка, повтор команды %1").arg(k); }

// The third pair gives the lines back after a finished job. A job that fails earlier stops at the
// first two, so the shorter list is what tests of failed loads expect.
const Words AllLineWords{{0x3000, 0x2000}, {0x3000, 0x3000}, {0x0000, 0xFFFF}};
const Words BootLineWords{{0x3000, 0x2000}, {0x3000, 0x3000}};

// Keeps the order of sending. Op 7 carries boot loader frames; the line commands go as op 6 and
// are left out.
QList<SimPacket> relayFrames(const QList<SimPacket>& ps)
{
    QList<SimPacket> out;
    for (const auto& p : ps)
        if (p.id == 0 && p.op == 7)
            out << p;
    return out;
}

// The head is captured by value because the simulator calls the matcher long after the caller's
// temporary is gone. Every frame with this head matches, so the number of failures is set where
// the fault is injected.
V612Sim::Match frameStarting(const QByteArray& head)
{
    return [head](const SimPacket& p) { return p.id == 0 && p.op == 7 && p.data.startsWith(head); };
}
} // namespace

// Each fault is injected after connectController(), so it cannot hit the negotiation, and before
// the load. A test then checks three things against each other: the phases JobWatch saw, the log
// lines of the rig, and what the simulated microcontroller holds.
class TstLinkMcu : public QObject
{
    Q_OBJECT
    V612Sim& sim = V612Sim::get();
    SimMcuBoot* mcu() { return sim.mcuBoot(); }

    // Loads `image`; the rig stays for the caller to look at.
    void load(LinkRig& r, const QByteArray& image)
    {
        // A JobWatch must already be in place here where the caller wants the phases, since the
        // first one comes as the job starts.
        r.link.writeMcu(bytesOf(image), image.size());
        r.settle();
    }

private slots:
    // Qt Test runs this before every data row, so line words, erased sectors and leftover faults
    // of one row do not count in the next.
    void init() { sim.reset(); }

    void loads_data()
    {
        QTest::addColumn<int>("xfer");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("sectors"); // erased, in order
        QTest::addColumn<QList<int>>("blocks");  // Write Memory sizes
        // Block sizes are multiples of 4: of 10 bytes, 8 go first, and the 2 left over are filled
        // up to 4.
        QTest::newRow("tiny image") << 1536 << 10 << QList<int>{0} << QList<int>{8, 4};
        QTest::newRow("300 bytes") << 1536 << 300 << QList<int>{0} << QList<int>{128, 128, 44};
        // The block limit is the sector's last address: 4 bytes short, then 4.
        QTest::newRow("ends on a sector boundary") << 1536 << 0x4000 << QList<int>{0} << runOf(127, 128, {124, 4});
        // The first 0x4000 bytes split as in the row above; the last 10 open sector 1 and split
        // like the tiny image, 8 and then 2 filled up to 4.
        QTest::newRow("runs into the next sector") << 1536 << 0x4000 + 10 << QList<int>{0, 1} << runOf(127, 128, {124, 4, 8, 4});
        // Nothing is erased or written, yet the job still has to pass through all its phases and
        // log lines, with 0 as both first and last count.
        QTest::newRow("empty image") << 1536 << 0 << QList<int>{} << QList<int>{};
        // A smaller transfer size shortens the blocks, here to 5 * 52 + 40 = 300 bytes.
        QTest::newRow("transfer size 64") << 64 << 300 << QList<int>{0} << runOf(5, 52, {40});
        QTest::newRow("transfer size 11") << 11 << 10 << QList<int>{0} << QList<int>{4, 4, 4};
    }
    void loads()
    {
        QFETCH(int, xfer);
        QFETCH(int, size);
        QFETCH(QList<int>, sectors);
        QFETCH(QList<int>, blocks);
        sim.setNegotiationAnswer(xfer);
        // Level 9 does without the identity read, so its first phase is "Stt 0" and not "Stt 501".
        LinkRig r(xfer < 64 ? 9 : 1);
        QVERIFY(r.connectController());
        JobWatch w(r.link.memMcu, &r.ctx);
        // The second argument varies the contents, so each size gets its own image.
        const QByteArray image = pattern(size, size);
        load(r, image);

        QCOMPARE(w.phases, (QStringList{xfer < 64 ? "Stt 0" : "Stt 501", "Chk", "Stp"}));
        QCOMPARE(r.lines, (QStringList{Started, written(size), CheckStarted, repeats(0), AllGood, Finished}));
        QCOMPARE(mcu()->lineWords(), AllLineWords);
        QCOMPARE(mcu()->mode(), SimMcuBoot::Mode::Application);
        QCOMPARE(mcu()->erasedSectors(), sectors);
        QCOMPARE(mcu()->writeSizes(), blocks);
        QCOMPARE(mcu()->memory(SimMcuBoot::Base, size), image);
        // The blocks may reach past the image: 8 + 4 - 10 leaves 2 fill bytes to check in the tiny
        // image. For 300 bytes the difference is 0 and two empty arrays are compared.
        int blockBytes = 0;
        for (int b : blocks)
            blockBytes += b;
        // Bytes of the last block past the image are the erased value.
        QCOMPARE(mcu()->memory(SimMcuBoot::Base + quint32(size), blockBytes - size),
                 QByteArray(blockBytes - size, char(0xFF)));
        // Progress starts at 0 and ends at the image size, so the fill bytes must not be counted:
        // 10 for the tiny image, not 12.
        QCOMPARE(w.programCounts().first(), 0u);
        QCOMPARE(w.programCounts().last(), quint32(size));
        QCOMPARE(w.verifyCounts().first(), 0u);
        QCOMPARE(w.verifyCounts().last(), quint32(size));
    }

    void framesOnTheRelay()
    {
        LinkRig r;
        QVERIFY(r.connectController());
        JobWatch w(r.link.memMcu, &r.ctx);
        const QByteArray image = QByteArray::fromHex("00112233445566778899");
        load(r, image);
        QCOMPARE(w.phases.last(), QString("Stp"));
        // A command goes with its complement (31 and CE), an address with the XOR of its four
        // bytes (08 ^ 00 ^ 00 ^ 08 = 00). A data block's XOR takes in the count byte: 03 ^ 88 ^ 99
        // ^ FF ^ FF = 12. The synchronisation byte goes alone.
        const QStringList want{
            "7f", "00ff", "01fe", "02fd",          // synchronisation, Get, Get Version, Get ID
            "44bb", "0000000000",                  // extended erase of sector 0
            "31ce", "0800000008",                  // write at 0x08000000
            "07" "0011223344556677" "07",          // 8 bytes: count - 1, data, XOR
            "31ce", "0800000800",                  // write at 0x08000008
            "03" "8899ffff" "12",                  // 4 bytes, two of them fill
            "11ee", "0800000008", "09f6"};         // read 10 bytes back
        QStringList got;
        QList<int> rds;
        for (const auto& p : relayFrames(sim.packets())) {
            got << p.data.toHex();
            rds << p.rds;
            // The write length declared in the packet has to match the bytes it carries.
            QCOMPARE(int(p.wds), p.data.size());
        }
        QCOMPARE(got, want);
        // Every frame asks for 128 bytes back, except the count of the read:
        // its answer is the ACK and the 10 bytes.
        QCOMPARE(rds, runOf(want.size() - 1, 128, {11}));
        // The same words as AllLineWords, seen on the USB side: each pair is sent high byte first,
        // so 0x3000, 0x2000 becomes 30002000.
        QStringList lines;
        for (const auto& p : sim.packets())
            if (p.id == 0 && p.op == 6)
                lines << p.data.toHex();
        QCOMPARE(lines, (QStringList{"30002000", "30003000", "0000ffff"}));
    }

    void handshakeAndWriteFailures_data()
    {
        QTest::addColumn<QString>("fault");
        // A command gets five tries, so 5 ends the job and anything less lets it finish.
        QTest::addColumn<int>("tries"); // failed tries
        QTest::addColumn<QString>("line");
        QTest::newRow("NACK to the synchronisation") << "nack7F" << 5 << ru("Ошибка Boot Cmd[0x7F]=>0x1F");
        QTest::newRow("NACK to the synchronisation, four times") << "nack7F" << 4 << ru("Ошибка Boot Cmd[0x7F]=>0x1F");
        QTest::newRow("silent boot loader") << "silent" << 5 << ru("Ошибка Boot Cmd RdN=0");
        // The USB error -110 printed as an unsigned 32-bit number.
        QTest::newRow("answer lost on USB") << "lost" << 5 << ru("Ошибка Boot Cmd Res=>0xFFFFFF92");
        QTest::newRow("NACK to Get") << "nack00" << 5 << ru("Ошибка Boot Cmd[0x0]=>0x1F");
        QTest::newRow("NACK to Write Memory") << "nack31" << 5 << ru("Ошибка Boot Cmd[0x31]=>0x1F");
        QTest::newRow("NACK to Extended Erase, twice") << "nack44" << 2 << ru("Ошибка Boot Cmd[0x44]=>0x1F");
    }
    void handshakeAndWriteFailures()
    {
        QFETCH(QString, fault);
        QFETCH(int, tries);
        QFETCH(QString, line);
        LinkRig r;
        QVERIFY(r.connectController());
        if (fault.startsWith("nack"))
            mcu()->nackCommand(quint8(fault.mid(4).toInt(nullptr, 16)), tries);
        else if (fault == "silent")
            mcu()->silence(tries);
        else
            sim.failTransferWhen(0x81, -110, frameStarting(QByteArray(1, 0x7F)), tries);
        // 0x81 is the IN endpoint, so the frame itself still goes out and only the read of its
        // answer fails.
        JobWatch w(r.link.memMcu, &r.ctx);
        // 40 bytes fit one block with no fill, so all refusals of Write Memory fall on the same
        // block.
        const QByteArray image = pattern(40);
        load(r, image);

        // Each failed try logs its error once, also when a later try succeeds.
        QCOMPARE(r.lines.count(line), tries);
        QStringList retries = r.lines.filter(ru("Ошибка, повтор команды"));
        QStringList want;
        for (int k = 1; k <= std::min(tries, 4); ++k)
            want << retry(k);
        QCOMPARE(retries, want);
        if (tries == 5) {
            QCOMPARE(w.phases.last(), QString("Err"));
            QCOMPARE(r.lines.last(), line); // nothing after the fifth failure
            QCOMPARE(mcu()->lineWords(), BootLineWords); // the lines stay as they are
        } else {
            QCOMPARE(w.phases.last(), QString("Stp"));
            QCOMPARE(mcu()->memory(SimMcuBoot::Base, image.size()), image);
        }
    }

    void verifyFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("tail"); // the log's last lines
        QTest::addColumn<QString>("end");
        const QString mismatch = ru("Ошибка сверки данных.");
        const QString uart = ru("Ошибка интерфейса UART. Повтор команды, попытка номер %1");
        // The total counts repeats and not reads: one wrong answer and one good one make 1.
        QTest::newRow("one read answered wrong")
            << "once" << QStringList{mismatch, uart.arg(1), repeats(1), AllGood, Finished} << "Stp";
        // Five reads fail, but only four are repeats; after the fifth mismatch the check is given
        // up and the job ends in "Err".
        QTest::newRow("every read answered wrong")
            << "always"
            << QStringList{mismatch, uart.arg(1), mismatch, uart.arg(2), mismatch, uart.arg(3), mismatch, uart.arg(4),
                           mismatch, repeats(4), ru("Ошибка, проверка данных прекращена.")}
            << "Err";
        // The boot loader took the command whose answer was lost: the repeated
        // command arrives where it waits for the address and is refused; the
        // third try goes through.
        const QString read = ru("Ошибка команды Read. Повтор команды, попытка номер %1");
        QTest::newRow("read command's answer lost")
            << "lost"
            << QStringList{ru("Ошибка Boot Cmd Res=>0xFFFFFF92"), read.arg(1), ru("Ошибка Boot Cmd[0x11]=>0x1F"), read.arg(2),
                           repeats(2), AllGood, Finished}
            << "Stp";
    }
    void verifyFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, tail);
        QFETCH(QString, end);
        LinkRig r;
        QVERIFY(r.connectController());
        if (fault == "once")
            mcu()->corruptReads(1);
        else if (fault == "always")
            mcu()->corruptReads(-1);
        else
            sim.failTransferWhen(0x81, -110, frameStarting(QByteArray::fromHex("11ee")));
        JobWatch w(r.link.memMcu, &r.ctx);
        load(r, pattern(40));
        QCOMPARE(w.phases.last(), end);
        QCOMPARE(r.lines.mid(r.lines.size() - tail.size()), tail);
        // A failed verification leaves the lines in their boot state, just as a failed write does.
        QCOMPARE(mcu()->lineWords(), end == "Stp" ? AllLineWords : BootLineWords);
    }

    void lineCommandFailures_data()
    {
        QTest::addColumn<int>("which"); // the line command that fails, 0..2
        QTest::addColumn<QString>("line");
        QTest::newRow("reset held") << 0 << ru("Ошибка MCU[RST=0]=>-19");
        QTest::newRow("reset released") << 1 << ru("Ошибка MCU[RST=1]=>-19");
        // This command comes last, after the verification, and its failure still ends the job in
        // "Err" although the image is already in flash.
        QTest::newRow("lines given back") << 2 << ru("Ошибка Stop Bootload-19");
    }
    void lineCommandFailures()
    {
        QFETCH(int, which);
        QFETCH(QString, line);
        LinkRig r;
        QVERIFY(r.connectController());
        // The counter is shared because the matcher may be copied and its captures are const. It
        // moves on line commands only: with which = 1 the first sees 0 and passes, the second sees
        // 1 and fails.
        auto seen = std::make_shared<int>(0);
        sim.failTransferWhen(0x01, -19, [seen, which](const SimPacket& p) {
            return p.id == 0 && p.op == 6 && (*seen)++ == which;
        });
        JobWatch w(r.link.memMcu, &r.ctx);
        load(r, pattern(40));
        QCOMPARE(w.phases.last(), QString("Err"));
        QCOMPARE(r.lines.last(), line);
        // The failure is on the OUT endpoint, so the failed command never arrives and only those
        // before it are recorded.
        QCOMPARE(mcu()->lineWords().size(), which);
    }

    void serviceLevel10()
    {
        LinkRig r(10);
        QVERIFY(r.connectController());
        JobWatch w(r.link.memMcu, &r.ctx);
        load(r, pattern(40));
        QCOMPARE(w.phases, (QStringList{"Stt 0", "Chk", "Stp"})); // no identity read: none known
        // Names begin with id and op, so "0/0/" is the identity request; the other two prefixes
        // must be absent as well.
        QCOMPARE(packetNames(sim.packets()).filter(QRegularExpression("^0/[03]/|^6/0/")), QStringList{});
        // Only the lines up to the first erase are compared. Level 10 prints the answers as
        // received, 0x79 being the ACK. In the Get line the first 0x31 is the boot loader's
        // version, as in the line after it, and the second is the Write Memory command.
        QCOMPARE(r.lines.mid(0, 5), (QStringList{Started, "Boot command enabled=0x31; 0x0; 0x1; 0x2; 0x11; 0x31; 0x44; ",
                                                  "Get Version=0x79; 0x31; 0x0; ", "Get MCU ID=0x79; 0x1; 0x4; ",
                                                  "Erase Page[0] OK"}));
    }
};

QTEST_GUILESS_MAIN(TstLinkMcu)
#include "tst_link_mcu.moc"
