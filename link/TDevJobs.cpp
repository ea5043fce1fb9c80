// The configuration read and write, the DSP software write and the DSP load
// of a controller in boot mode.
//
// The configuration image at 0x70000: the CRC (big-endian) of the body, then
// the body, the record's bytes 42..2825 as big-endian words. The board block
// at 0x60000 is the record's bytes 2826..3037, byte for byte.
#include "TDevThread.h"
#include "link/UsbCodes.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr quint32 BoardAddress = 0x60000;
constexpr quint32 ImageAddress = 0x70000;
constexpr int ImageCrcOffset = 40;                 // image starts here in the record
constexpr int ImageSize = 2 + DevImageSize;        // 2786
constexpr int BoardOffset = DevImageOffset + DevImageSize;
constexpr int BoardSize = 212;
constexpr quint32 IdentBytes = sizeof(DevIdentRec); // counted first by a read

constexpr int BootBlock = 64;

QString ru(const char* s) { return QString::fromUtf8(s); }

const char* const BoardErasedText = "Идентификаторы контроллера стерты, требуется повторная загрузка ID";
} // namespace

quint16 TDevThread::identWord0() const
{
    return quint16(record.ident.type << 8 | record.ident.flags);
}

void TDevThread::cfgRead()
{
    if (!devOpen() || !flashXferFits() || !readId()) {
        emit readErr();
        return;
    }
    emit mes(ru("Процесс чтения конфигурации запущен"));
    emit readStt(identWord0());
    quint32 count = IdentBytes;
    emit readCnt(count);

    auto* raw = reinterpret_cast<quint8*>(&record);
    if (!flashRead(BoardAddress, &count, raw + BoardOffset, BoardSize)
        || !flashRead(ImageAddress, &count, raw + ImageCrcOffset, ImageSize)) {
        emit readErr();
        return;
    }
    const quint16 stored = quint16(raw[ImageCrcOffset] << 8 | raw[ImageCrcOffset + 1]);
    const quint16 computed = crc.Calc(reinterpret_cast<const char*>(raw + DevImageOffset), DevImageSize);
    if (stored != computed) {
        // The record keeps the bytes as read; it is not handed out.
        emit readErr();
        emit mes(ru("Конфигурация повреждена,") + " CRC: 0x" + QString::number(stored, 16) + "!=0x"
                 + QString::number(computed, 16));
        return;
    }
    swapBytes16(raw + DevImageOffset, raw + DevImageOffset, DevImageSize);
    emit readCnt(DevFileSize);
    emit mes(ru("Процесс чтения конфигурации завершен, получено") + ' ' + QString::number(DevFileSize) + ' '
             + ru("байт."));
    // A board write cut after its erase leaves the block erased: the rest of
    // the read stands, but the block is no identity and is said to be so.
    if (devFileBoardErased(&record))
        emit mes(ru(BoardErasedText));
    handOutRecord();
}

void TDevThread::cfgWrite(TMem* j)
{
    // Only a whole record makes an image; anything else is not written.
    if (j->size != quint32(DevFileSize) || !j->data) {
        emit j->Err();
        return;
    }
    DevFile work;
    std::memcpy(&work, j->data, sizeof work);

    if (!srvSkipsChecks(level)) {
        if (!readId()) {
            emit j->Err();
            return;
        }
        const DevIdent mine(&work.ident);
        if (mine.type() != ident.type()) {
            emit j->Err();
            emit mes(ru("Ошибка, неправильный тип контроллера"));
            return;
        }
        if (mine.dspMajor() != ident.dspMajor() || mine.dspMinor() != ident.dspMinor()) {
            emit j->Err();
            emit mes(ru("Ошибка, версии ПО DSP контроллера"));
            return;
        }
        if (mine.mcuMajor() != ident.mcuMajor() || mine.mcuMinor() != ident.mcuMinor()) {
            emit j->Err();
            emit mes(ru("Ошибка, версии ПО MCU контроллера"));
            return;
        }
    }

    auto* raw = reinterpret_cast<quint8*>(&work);
    swapBytes16(raw + DevImageOffset, raw + DevImageOffset, DevImageSize);
    const quint16 sum = crc.Calc(reinterpret_cast<const char*>(raw + DevImageOffset), DevImageSize);
    raw[ImageCrcOffset] = quint8(sum >> 8);
    raw[ImageCrcOffset + 1] = quint8(sum);
    j->set(ImageAddress, raw + ImageCrcOffset, ImageSize);
    flashWrite(j);
    j->data = nullptr; // the working record ends with this command
}

void TDevThread::dspWrite(TMem* j)
{
    // The board block and the configuration image follow the DSP area: a
    // longer image is refused before anything is sent.
    if (!dspImageFits(j->size)) {
        emit mes(ru("Ошибка, размер ПО DSP ") + QString::number(j->size) + ru(" байт больше области DSP ")
                 + QString::number(DspAreaSize) + ru(" байт"));
        emit j->Err();
        return;
    }
    flashWrite(j);
}

void TDevThread::bootLoad(TMem* j)
{
    // Only for a controller that is not connected in normal mode.
    if (devOpen()) {
        emit j->Err();
        return;
    }
    openDev(1);
    if (!devOpen()) {
        emit j->Err();
        return;
    }
    emit j->Stt(0);
    emit mes(ru("Процесс загрузки ПО (boot_mode) запущен"));
    quint32 sent = 0;
    while (sent < j->size) {
        const int n = int(std::min<quint32>(BootBlock, j->size - sent));
        // A result of 0 or more counts as taken; a handle gone is -1.
        const int rc = bulkWrite(Usb::EpBoot, j->data + sent, n, Usb::BootTimeout);
        if (rc < 0) {
            emit mes(ru("Ошибка записи в устройство=>") + QString::number(rc));
            emit j->Err();
            closeDev();
            return;
        }
        sent += quint32(n);
        emit j->Cnt(sent);
    }
    emit mes(ru("Процесс загрузки ПО (boot_mode) завершен. Передано") + ' ' + QString::number(sent) + ' '
             + ru("байт"));
    emit j->Stp();
    closeDev();
}
