// MCU loading through the microcontroller's system boot loader, which the
// controller relays: packet Id 0, operation 6 drives the reset and boot
// lines, operation 7 carries bytes to the UART and back. The image goes
// sector by sector (erase, then write blocks) and is read back to verify.
#include "TDevThread.h"
#include "link/TMcuBoot.h"
#include "config/SrvLevel.h"
#include <algorithm>
#include <cstring>

namespace {
// Counts all runs of a step, the first included, so at most four repeats follow a failed first
// run.
constexpr int Tries = 5;

// Line words: the lines the controller drives, then their levels.
constexpr quint16 LinesDriven = 0x3000;
constexpr quint16 ResetLowBoot = 0x2000;  // reset held, boot loader selected
constexpr quint16 ResetHighBoot = 0x3000; // reset released into the boot loader
constexpr quint16 LinesFree = 0x0000;
constexpr quint16 LinesNormal = 0xFFFF;
constexpr int ResetHoldMs = 5;
constexpr int BootStartMs = 200;

QString ru(const char* s) { return QString::fromUtf8(s); }
} // namespace

// Sends the two line words as the packet's only data, 4 bytes, and asks for no data back. The
// callers treat a negative result as the failure; anything else counts as done.
int TDevThread::mcuLines(quint16 first, quint16 second)
{
    pkt.setHeader(PktDsp, DspOpMcuLines, 0, 4, 0);
    const quint16 w[2] = {first, second};
    std::memcpy(pkt.Data, w, sizeof w); // host order: xfer turns the data words too
    return xfer(4, true);
}

// Keeps the received length in relayGot before judging, because the dumps in mcuLoad and the
// comparison in mcuVerify need it after the exchange. An empty line from judge means the answer is
// accepted; any other text is shown and fails the step.
bool TDevThread::bootJudge(int got, bool isPkt, quint8 sent)
{
    relayGot = got;
    const QString line = McuBoot::judge(pkt, got, isPkt, sent);
    if (line.isEmpty())
        return true;
    emit mes(line);
    return false;
}

// Sends a command byte followed by its complement, so 0x31 would go out as 31 CE; the sync byte
// goes alone. The reply overwrites pkt, so a caller fills in its next data only after this
// returns.
bool TDevThread::bootCmd(quint8 c)
{
    int n = 1;
    pkt.Data[0] = c;
    if (c != McuBoot::CmdSync) {
        pkt.Data[1] = quint8(c ^ 0xFF);
        n = 2;
    }
    pkt.setHeader(PktDsp, DspOpMcuRelay, 0, quint16(n), quint16(relaySize));
    return bootJudge(xfer(n, false), false, c);
}

// Expects n bytes already in pkt.Data and appends their checksum at Data[n], so n + 1 bytes travel
// and the buffer needs room for them. A negative rds asks for relaySize bytes. The first byte is
// saved beforehand because the reply lands in the same buffer and bootJudge still needs it.
bool TDevThread::bootPkt(quint16 n, int rds)
{
    const quint8 first = pkt.Data[0];
    pkt.Data[n] = McuBoot::checksum(pkt.Data, n);
    pkt.setHeader(PktDsp, DspOpMcuRelay, 0, quint16(n + 1), quint16(rds < 0 ? relaySize : rds));
    return bootJudge(xfer(n + 1, false), true, first);
}

// The step must build its whole request anew on each run, since the previous answer may have
// replaced pkt. The last failure returns without announcing a repeat.
template <class Step>
bool TDevThread::bootTries(Step step)
{
    for (int k = 1;; ++k) {
        if (step())
            return true;
        if (k == Tries)
            return false;
        emit mes(ru("Ошибка, повтор команды") + ' ' + QString::number(k));
    }
}

void TDevThread::mcuLoad(TMem* j)
{
    // Each relayed answer must fit a read of the transfer size.
    if (devOpen() && !McuBoot::relayFits(xferSize)) {
        emit mes(ru("Ошибка, размер передачи контроллера ") + QString::number(xferSize)
                 + ru(" байт мал для загрузчика MCU"));
        emit j->Err();
        return;
    }
    // Set before the first boot command: bootCmd, mcuWrite and mcuVerify all size their exchanges
    // by it.
    relaySize = McuBoot::relaySize(xferSize);
    if (!srvSkipsChecks(level) && !readId()) {
        emit j->Err();
        return;
    }
    emit j->Stt(identWord0());
    emit mes(ru("Процесс загрузки MCU запущен"));

    int rc = mcuLines(LinesDriven, ResetLowBoot);
    if (rc < 0) {
        emit mes(ru("Ошибка") + " MCU[RST=0]=>" + QString::number(rc));
        emit j->Err();
        return;
    }
    msleep(ResetHoldMs);
    rc = mcuLines(LinesDriven, ResetHighBoot);
    if (rc < 0) {
        emit mes(ru("Ошибка") + " MCU[RST=1]=>" + QString::number(rc));
        emit j->Err();
        return;
    }
    msleep(BootStartMs);

    if (!bootTries([this] { return bootCmd(McuBoot::CmdSync); })
        || !bootTries([this] { return bootCmd(McuBoot::CmdGet); })) {
        emit j->Err();
        return;
    }
    if (level == 10)
        emit mes("Boot command enabled=" + McuBoot::getDump(pkt, relayGot));
    if (!bootTries([this] { return bootCmd(McuBoot::CmdGetVersion); })) {
        emit j->Err();
        return;
    }
    if (level == 10)
        emit mes("Get Version=" + McuBoot::headDump(pkt, relayGot));
    if (!bootTries([this] { return bootCmd(McuBoot::CmdGetId); })) {
        emit j->Err();
        return;
    }
    if (level == 10)
        emit mes("Get MCU ID=" + McuBoot::headDump(pkt, relayGot));

    quint32 written = 0;
    if (!mcuWrite(j, &written)) {
        emit j->Err();
        return;
    }
    emit mes(ru("Процесс загрузки завершен, передано") + ' ' + QString::number(written) + ' ' + ru("байт."));
    emit j->Chk();
    emit mes(ru("Процесс проверки запущен"));
    emit j->Cnt(0);
    if (!mcuVerify(j)) {
        emit j->Err();
        return;
    }

    // A first word of 0 means the controller drives none of the lines any more, which ends the
    // hold on the boot selection. This point is reached only once the image has compared equal.
    rc = mcuLines(LinesFree, LinesNormal);
    if (rc < 0) {
        emit mes(ru("Ошибка") + " Stop Bootload" + QString::number(rc));
        emit j->Err();
        return;
    }
    emit mes(ru("Проверка данных завершена."));
    emit j->Stp();
}

bool TDevThread::mcuWrite(TMem* j, quint32* written)
{
    quint32 a = j->address;
    quint32 left = j->size;
    quint32 pos = 0;
    // Blocks have to stop at this address: the erase is triggered only when a lands on a sector
    // start, so a block running across one would leave the next sector unerased.
    quint32 last = 0; // last address of the sector being written
    emit j->Cnt(0);
    if (left == 0)
        return true;
    if (a > McuBoot::FlashLast)
        return false;
    for (;;) {
        const int sector = McuBoot::sectorStarting(a);
        if (sector >= 0) {
            const bool ok = bootTries([&] {
                if (!bootCmd(McuBoot::CmdErase))
                    return false;
                // One page (sector): count - 1 = 0, then its 16-bit number.
                pkt.Data[0] = 0;
                pkt.Data[1] = 0;
                pkt.Data[2] = 0;
                pkt.Data[3] = quint8(sector);
                return bootPkt(4);
            });
            if (!ok)
                return false;
            if (level == 10)
                emit mes("Erase Page[" + QString::number(sector) + "] OK");
            last = McuBoot::sectorLast(sector);
        }
        // b may exceed what is left of the image: with 10 bytes left and a block of 16, have is
        // 10, six bytes of 0xFF follow, and written grows by 10 while a and pos move by 16.
        const quint32 b = McuBoot::blockSize(left, quint32(relaySize), last, a);
        const bool ok = bootTries([&] {
            if (!bootCmd(McuBoot::CmdWrite))
                return false;
            pkt.Data[0] = quint8(a >> 24);
            pkt.Data[1] = quint8(a >> 16);
            pkt.Data[2] = quint8(a >> 8);
            pkt.Data[3] = quint8(a);
            if (!bootPkt(4))
                return false;
            // The block's bytes past the image's end are the erased value.
            const quint32 have = std::min(b, j->size - pos);
            // The length byte is the count minus one, so a block of 256 bytes is sent as 255.
            pkt.Data[0] = quint8(b - 1);
            std::memcpy(pkt.Data + 1, j->data + pos, have);
            std::memset(pkt.Data + 1 + have, 0xFF, b - have);
            return bootPkt(quint16(b + 1));
        });
        if (!ok)
            return false;
        a += b;
        pos += b;
        if (b > left) {
            *written += left;
            left = 0;
        } else {
            *written += b;
            left -= b;
        }
        emit j->Cnt(*written);
        if (left == 0)
            return true;
        if (a > McuBoot::FlashLast)
            return false;
    }
}

// Reads the image back block by block and compares it with j->data. The size asked for starts even
// and never grows from block to block until the tail: with 5 bytes left c becomes 4, then for the
// last byte 0, raised to 2. The tries are counted per block, while repeats adds up over the whole
// image.
bool TDevThread::mcuVerify(TMem* j)
{
    quint32 a = j->address;
    quint32 left = j->size;
    quint32 pos = 0;
    quint32 verified = 0;
    quint32 repeats = 0;
    quint32 c = quint32(relaySize);
    const auto repeatLine = [&] {
        emit mes(ru("Количество повторных запросов") + " =" + QString::number(repeats));
    };
    while (left > 0) {
        c = std::min(c, left) & ~1u;
        if (c < 2)
            c = 2;
        for (int k = 1;; ++k) {
            const char* failed = nullptr;
            if (!bootCmd(McuBoot::CmdRead)) {
                failed = "команды Read.";
            } else {
                pkt.Data[0] = quint8(a >> 24);
                pkt.Data[1] = quint8(a >> 16);
                pkt.Data[2] = quint8(a >> 8);
                pkt.Data[3] = quint8(a);
                if (!bootPkt(4)) {
                    failed = "команды ADDR.";
                } else {
                    // The answer is the ACK and then the c bytes: ask for both.
                    pkt.Data[0] = quint8(c - 1);
                    if (!bootPkt(1, int(c + 1))) {
                        failed = "интерфейса UART.";
                    } else {
                        // The extra byte read to keep the count even lies beyond the image: for a
                        // last single byte c drops from 2 to 1, so only that byte is compared and
                        // counted.
                        c = std::min(c, left);
                        if (!McuBoot::sameBlock(pkt, relayGot, j->data + pos, int(c))) {
                            emit mes(ru("Ошибка сверки данных."));
                            failed = "интерфейса UART.";
                        }
                    }
                }
            }
            if (!failed)
                break;
            // The fifth failure of one block ends the check and is not added to repeats.
            if (k == Tries) {
                repeatLine();
                emit mes(ru("Ошибка, проверка данных прекращена."));
                return false;
            }
            emit mes(ru("Ошибка ") + ru(failed) + ru(" Повтор команды, попытка номер") + ' ' + QString::number(k));
            ++repeats;
        }
        verified += c;
        left -= c;
        pos += c;
        a += c;
        emit j->Cnt(verified);
    }
    repeatLine();
    emit mes(ru("Ошибок при проверке не обнаружено."));
    return true;
}
