// The controller's SPI flash through the link: packet Id 0, operation 1
// carries one flash instruction (opcode, address, data) and the reply the
// bytes the flash shifted back. On it: the chunked reader and the image job
// that erases, programs and verifies.
#include "TDevThread.h"
#include "link/TFlashChunk.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr quint8 EpOut = 0x01;
constexpr quint8 EpIn = 0x81;
constexpr int SpiTimeout = 1000;

// Flash instructions.
constexpr quint8 OpReadStatus = 0x05;
constexpr quint8 OpWriteEnable = 0x06;
constexpr quint8 OpBlockErase = 0xD8;
constexpr quint8 OpPageProgram = 0x02;
constexpr quint8 OpRead = 0x03;
constexpr quint8 StatusBusy = 0x01;

constexpr int ReadPauseMs = 10;   // before each read chunk
constexpr int BusyPollMs = 5;     // between status polls
constexpr int ErasePauseMs = 500; // after a block erase
// A flash that stays busy this long after the first busy answer of one wait
// has failed. Serial NOR parts of this size erase a 64 KB block within 3 s
// at worst (the fixed pause after the erase comes on top) and program a page
// in a few ms.
constexpr int BusyLimitMs = 3000;

void putAddress(quint8* d, quint32 a)
{
    d[0] = quint8(a >> 16);
    d[1] = quint8(a >> 8);
    d[2] = quint8(a);
}

QString ru(const char* s) { return QString::fromUtf8(s); }
} // namespace

bool TDevThread::flashXferFits()
{
    if (!devOpen() || FlashChunk::largest(xferSize) > 0)
        return true;
    emit mes(ru("Ошибка, размер передачи контроллера ") + QString::number(xferSize)
             + ru(" байт мал для обмена с flash"));
    return false;
}

int TDevThread::spiXfer(quint16 wds, quint16 rds, int* written, bool readAnyway)
{
    pktId = PktDsp;
    pktOp = DspOpFlash;
    pkt.setHeader(PktDsp, DspOpFlash, 0, wds, rds);
    swapBytes16(&pkt, &pkt, PktHeaderSize);
    *written = bulkWrite(EpOut, &pkt, PktHeaderSize + wds, SpiTimeout);
    if (*written < 0 && !readAnyway)
        return *written;
    const int got = bulkRead(EpIn, &pkt, xferSize, SpiTimeout);
    if (got >= PktHeaderSize)
        swapBytes16(&pkt, &pkt, PktHeaderSize);
    return got;
}

bool TDevThread::spiStep(quint16 wds, const char* tag)
{
    pktId = PktDsp;
    pktOp = DspOpFlash;
    pkt.setHeader(PktDsp, DspOpFlash, 0, wds, 0);
    swapBytes16(&pkt, &pkt, PktHeaderSize);
    const int w = bulkWrite(EpOut, &pkt, PktHeaderSize + wds, SpiTimeout);
    if (w < 0) {
        emit mes(ru("Ошибка передачи") + tag + QString::number(w));
        return false;
    }
    const int r = bulkRead(EpIn, &pkt, xferSize, SpiTimeout);
    if (r < 0) {
        emit mes(ru("Ошибка подтверждения") + tag + QString::number(r));
        return false;
    }
    return true;
}

bool TDevThread::flashPoll(int* code)
{
    QElapsedTimer busy;
    for (;;) {
        pkt.Data[0] = OpReadStatus;
        int written = 0;
        const int got = spiXfer(1, 1, &written, true); // the write's result is not looked at
        // A reply without the status byte tells nothing: a failed read too.
        if (got < PktHeaderSize + 1) {
            *code = got;
            return false;
        }
        if (!(pkt.Data[0] & StatusBusy))
            return true;
        if (!busy.isValid()) {
            busy.start();
        } else if (busy.elapsed() > BusyLimitMs) {
            *code = -ETIMEDOUT;
            return false;
        }
        msleep(BusyPollMs);
    }
}

bool TDevThread::flashRead(quint32 address, quint32* counter, quint8* dst, quint32 count)
{
    if (!devOpen())
        return false;
    const quint32 big = FlashChunk::largest(xferSize);
    if (big == 0)
        return false;
    while (count > 0) {
        msleep(ReadPauseMs);
        const quint32 n = FlashChunk::readChunk(big, count);
        pkt.Data[0] = OpRead;
        putAddress(pkt.Data + 1, address);
        int written = 0;
        const int got = spiXfer(4, quint16(n), &written, false);
        if (written < 0) {
            cmdError(written);
            return false;
        }
        // A reply that does not carry every byte asked for would leave stale
        // bytes of the request in the record: it fails like a transfer.
        if (got < int(PktHeaderSize + n)) {
            cmdError(got);
            return false;
        }
        std::memcpy(dst, pkt.Data, n);
        *counter += n;
        emit readCnt(*counter);
        address += n;
        dst += n;
        count -= n;
    }
    return true;
}

void TDevThread::flashWrite(TMem* j)
{
    if (!flashXferFits()) {
        emit j->Err();
        return;
    }
    if (level != 9 && level != 10 && !readId()) {
        emit j->Err();
        return;
    }
    emit j->Stt(identWord0());
    emit mes(ru("Процесс загрузки запущен"));

    const quint32 big = FlashChunk::largest(xferSize);
    quint32 address = j->address;
    quint32 left = j->size;
    const quint8* src = j->data;
    quint32 sent = 0;
    bool erased = false;
    for (;;) {
        int rc = 0;
        if (!flashPoll(&rc)) {
            emit mes(ru("Ошибка чтения") + " RDSR=>" + QString::number(rc));
            emit j->Err();
            return;
        }
        emit j->Cnt(sent);
        if (left == 0 || address > FlashChunk::FlashLast)
            break;
        pkt.Data[0] = OpWriteEnable;
        if (!spiStep(1, " WREN=>")) {
            emit j->Err();
            return;
        }
        if ((address & 0xFFFF) == 0 && !erased) {
            pkt.Data[0] = OpBlockErase;
            putAddress(pkt.Data + 1, address);
            if (!spiStep(4, " PE=>")) {
                emit j->Err();
                return;
            }
            msleep(ErasePauseMs);
            erased = true;
            continue;
        }
        const quint32 n = FlashChunk::programChunk(big, address, left);
        pkt.Data[0] = OpPageProgram;
        putAddress(pkt.Data + 1, address);
        std::memcpy(pkt.Data + 4, src, n);
        if (!spiStep(quint16(n + 4), " PP=>")) {
            emit j->Err();
            return;
        }
        sent += n;
        address += n;
        src += n;
        left -= n;
        msleep(n / 256 + 1);
        erased = false;
    }
    emit mes(ru("Процесс загрузки завершен, передано") + ' ' + QString::number(sent) + ' ' + ru("байт."));

    emit j->Chk();
    emit mes(ru("Процесс проверки запущен"));
    emit j->Cnt(0);
    address = j->address;
    left = j->size;
    src = j->data;
    quint32 verified = 0;
    quint32 wrong = 0;
    while (left > 0) {
        msleep(ReadPauseMs);
        const quint32 n = FlashChunk::readChunk(big, left);
        pkt.Data[0] = OpRead;
        putAddress(pkt.Data + 1, address);
        int written = 0;
        const int got = spiXfer(4, quint16(n), &written, false);
        if (written < 0) {
            emit mes(ru("Ошибка запроса") + " READ=>" + QString::number(written));
            emit j->Err();
            return;
        }
        // A short reply is a failed read, not a run of wrong bytes.
        if (got < int(PktHeaderSize + n)) {
            emit mes(ru("Ошибка приема") + " READ=>" + QString::number(got));
            emit j->Err();
            return;
        }
        for (quint32 i = 0; i < n; ++i)
            if (pkt.Data[i] != src[i])
                ++wrong;
        address += n;
        src += n;
        left -= n;
        verified += n;
        emit j->Cnt(verified);
    }
    emit mes(ru("Проверка данных выполнена. Ошибочных ") + QString::number(wrong) + ' ' + ru("байтов"));
    emit j->Stp();
}
