#include "link/WDevTaskCfg.h"
#include "config/DevFile.h"
#include "link/TDevThread.h"
#include "link/WDevTaskTurns.h"
#include <QLabel>
#include <QPushButton>
#include <cstring>

namespace {
const char* const requestText = "Запрос идентификатора устройства";

const WDevTaskJob::Texts loadTexts = {"загрузка конфигурации.", "проверка конфигурации.", "конфигурация загружена.",
                                      "Ошибка. Загрузка конфигурации прервана."};
const WDevTaskJob::Texts boardTexts = {"загрузка идентификаторов.", "проверка идентификаторов.",
                                       "идентификаторы загружены.", "Ошибка. Загрузка идентификаторов прервана."};

// The configuration image the link writes: the CRC and the 2784-byte body.
constexpr int imageBytes = 2 + DevImageSize;
} // namespace

// --- reading the configuration ---

void WDevTaskRead::Begin(QWidget* parent, TDevThread* l, DevFile* destination)
{
    prepare(parent, l, ":/images/db_serv.png", DevFileSize, QString::fromUtf8(requestText));
    record = destination;
    // The turns first: their slots must run before this window's.
    takeTurn(WDevTaskTurns::of(l, &TDevThread::readStp, &TDevThread::readErr));
    connect(l, &TDevThread::readStt, this, &WDevTaskRead::Start);
    connect(l, &TDevThread::readStp, this, &WDevTaskRead::Stop);
    connect(l, &TDevThread::readErr, this, &WDevTaskRead::Error);
    connect(l, &TDevThread::readCnt, this, &WDevTask::Progress);
    l->readCfg();
}

void WDevTaskRead::Start(quint16 id)
{
    if (failed || !mine(false))
        return;
    // Only a V-612 (type 5) that reports the extended identity (flag bit 0).
    if ((id & 0xFF01) == 0x0501) {
        devName = QStringLiteral("V-612");
        showPhase(QStringLiteral("чтение конфигурации."));
        return;
    }
    // The link reads on; this window ignores the rest of the job.
    fail(QStringLiteral("Ошибка") + QStringLiteral(" <") + QString::number(id) + QStringLiteral(">,") +
         QStringLiteral("чтение остановлено"));
}

void WDevTaskRead::Stop(DevFile* rec)
{
    // The record belongs to the link's hand-over, which frees it after the
    // receivers have run: copy it, never keep it.
    if (failed || !mine(true) || !rec)
        return;
    std::memcpy(record, rec, sizeof(DevFile));
    button->setText(QStringLiteral("Закрыть"));
    if (devFileBoardErased(rec)) {
        // The read stands, but the board block must be written again: say so,
        // and leave the window up as long as a failure's.
        showPhase(QStringLiteral("идентификаторы стерты, требуется повторная загрузка ID."));
        timer.start(FailCloseMs);
        return;
    }
    timer.start(DoneCloseMs);
    showPhase(QStringLiteral("конфигурации прочитана."));
}

void WDevTaskRead::Error()
{
    if (!mine(true))
        return;
    fail(QStringLiteral("Ошибка. Чтение конфигурации прервано."));
}

// --- writing the configuration ---

WDevTaskLoad::WDevTaskLoad(QWidget* parent)
    : WDevTaskJob(parent, Naming::Upgrade, loadTexts)
{
}

void WDevTaskLoad::Begin(QWidget* parent, TDevThread* l, DevFile* source)
{
    prepare(parent, l, ":/images/db_save.png", imageBytes, QString::fromUtf8(requestText));
    record = source;
    follow(l->memCfg);
    l->writeCfg(reinterpret_cast<const uchar*>(source), DevFileSize);
}

// --- writing the board block ---

WDevTaskBrd::WDevTaskBrd(QWidget* parent)
    : WDevTaskJob(parent, Naming::Board, boardTexts)
{
}

void WDevTaskBrd::Begin(QWidget* parent, TDevThread* l, const quint8* block, int size)
{
    prepare(parent, l, ":/images/db_serv.png", size, QString::fromUtf8(requestText));
    follow(l->memBrd);
    l->writeBrd(block, size);
}
