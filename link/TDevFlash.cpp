// The controller's SPI flash through the link: packet Id 0, operation 1
// carries one flash instruction (opcode, address, data) and the reply the
// bytes the flash shifted back. On it: the chunked reader and the image job
// that erases, programs and verifies (the verification reads through the
// reader's chunk loop).
#include "TDevThread.h"
#include "link/TFlashChunk.h"
#include "link/UsbCodes.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace Usb;

namespace {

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
    *written = sendRequest(&pkt, PktHeaderSize + wds, SpiTimeout);
    if (*written < 0 && !readAnyway)
        return *written;
    return readEcho(PktDsp, DspOpFlash, SpiTimeout);
}

bool TDevThread::spiStep(quint16 wds, const char* tag)
{
    pktId = PktDsp;
    pktOp = DspOpFlash;
    pkt.setHeader(PktDsp, DspOpFlash, 0, wds, 0);
    swapBytes16(&pkt, &pkt, PktHeaderSize);
    const int w = sendRequest(&pkt, PktHeaderSize + wds, SpiTimeout);
    if (w < 0) {
        emit mes(ru("Ошибка передачи") + tag + QString::number(w));
        return false;
    }
    const int r = readEcho(PktDsp, DspOpFlash, SpiTimeout);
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

template <class Take>
TDevThread::ChunkFail TDevThread::readChunks(quint32 address, quint32 count, int* code, Take take)
{
    const quint32 big = FlashChunk::largest(xferSize);
    while (count > 0) {
        msleep(ReadPauseMs);
        const quint32 n = FlashChunk::readChunk(big, count);
        pkt.Data[0] = OpRead;
        putAddress(pkt.Data + 1, address);
        int written = 0;
        const int got = spiXfer(4, quint16(n), &written, false);
        if (written < 0) {
            *code = written;
            return ChunkFail::Request;
        }
        // A reply that does not carry every byte asked for would leave stale
        // bytes of the request in the buffer: it fails like a transfer.
        if (got < int(PktHeaderSize + n)) {
            *code = got;
            return ChunkFail::Reply;
        }
        take(pkt.Data, n);
        address += n;
        count -= n;
    }
    return ChunkFail::None;
}

bool TDevThread::flashRead(quint32 address, quint32* counter, quint8* dst, quint32 count)
{
    if (!devOpen() || FlashChunk::largest(xferSize) == 0)
        return false;
    int code = 0;
    const ChunkFail f = readChunks(address, count, &code, [&](const quint8* d, quint32 n) {
        std::memcpy(dst, d, n);
        dst += n;
        *counter += n;
        emit readCnt(*counter);
    });
    if (f != ChunkFail::None) {
        cmdError(code);
        return false;
    }
    return true;
}

bool TDevThread::flashProgram(TMem* j, quint32* sent)
{
    const quint32 big = FlashChunk::largest(xferSize);
    quint32 address = j->address;
    quint32 left = j->size;
    const quint8* src = j->data;
    bool erased = false;
    bool reproving = false; // the status is being read again before an erase
    for (;;) {
        int rc = 0;
        if (!flashPoll(&rc)) {
            emit mes(ru("Ошибка чтения") + " RDSR=>" + QString::number(rc));
            return false;
        }
        // The status reply came first, with nothing stale before it.
        const bool pollInStep = readStale == 0 && !outOfStep;
        emit j->Cnt(*sent);
        if (left == 0 || address > FlashChunk::FlashLast)
            return true;
        pkt.Data[0] = OpWriteEnable;
        if (!spiStep(1, " WREN=>"))
            return false;
        if ((address & 0xFFFF) == 0 && !erased) {
            // An erase on a link that is not proven in step could be taken
            // for another instruction's answer and leave the block empty:
            // the status read and the write enable just before it must both
            // have been answered in step, with nothing stale before them.
            // After stale replies the status is read once more.
            if (!pollInStep || readStale != 0 || outOfStep) {
                if (reproving) {
                    emit mes(ru("Ошибка чтения") + " RDSR=>" + QString::number(-EPROTO));
                    return false;
                }
                reproving = true;
                continue;
            }
            reproving = false;
            pkt.Data[0] = OpBlockErase;
            putAddress(pkt.Data + 1, address);
            if (!spiStep(4, " PE=>"))
                return false;
            msleep(ErasePauseMs);
            erased = true;
            continue;
        }
        const quint32 n = FlashChunk::programChunk(big, address, left);
        pkt.Data[0] = OpPageProgram;
        putAddress(pkt.Data + 1, address);
        std::memcpy(pkt.Data + 4, src, n);
        if (!spiStep(quint16(n + 4), " PP=>"))
            return false;
        *sent += n;
        address += n;
        src += n;
        left -= n;
        msleep(n / 256 + 1);
        erased = false;
    }
}

bool TDevThread::flashVerify(TMem* j)
{
    emit j->Chk();
    emit mes(ru("Процесс проверки запущен"));
    emit j->Cnt(0);
    const quint8* src = j->data;
    quint32 verified = 0;
    quint32 wrong = 0;
    int code = 0;
    const ChunkFail f = readChunks(j->address, j->size, &code, [&](const quint8* d, quint32 n) {
        for (quint32 i = 0; i < n; ++i)
            if (d[i] != src[i])
                ++wrong;
        src += n;
        verified += n;
        emit j->Cnt(verified);
    });
    // A short reply is a failed read, not a run of wrong bytes.
    if (f == ChunkFail::Request) {
        emit mes(ru("Ошибка запроса") + " READ=>" + QString::number(code));
        return false;
    }
    if (f == ChunkFail::Reply) {
        emit mes(ru("Ошибка приема") + " READ=>" + QString::number(code));
        return false;
    }
    emit mes(ru("Проверка данных выполнена. Ошибочных ") + QString::number(wrong) + ' ' + ru("байтов"));
    return true;
}

void TDevThread::flashWrite(TMem* j)
{
    if (!flashXferFits()) {
        emit j->Err();
        return;
    }
    if (!srvSkipsChecks(level) && !readId()) {
        emit j->Err();
        return;
    }
    emit j->Stt(identWord0());
    emit mes(ru("Процесс загрузки запущен"));
    quint32 sent = 0;
    if (!flashProgram(j, &sent)) {
        emit j->Err();
        return;
    }
    emit mes(ru("Процесс загрузки завершен, передано") + ' ' + QString::number(sent) + ' ' + ru("байт."));
    if (!flashVerify(j)) {
        emit j->Err();
        return;
    }
    emit j->Stp();
}
