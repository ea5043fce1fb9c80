/*
 * Starts three software loads by the same steps: prepare sets up the window, follow takes a ticket
 * and connects the slots, and the link call queues the request. From then on the inherited slots
 * drive the window. The DSP flash write and the boot load both use memDsp, so they share one count
 * of turns.
 */
#include "link/WDevTaskSoft.h"
#include "link/TDevThread.h"

namespace {
const char* const requestText = "Запрос идентификатора устройства";
const char* const icon = ":/images/db_serv.png";

const WDevTaskJob::Texts dspTexts = {"загрузка DSP ПО.", "проверка DSP ПО.", "DSP ПО загружено.",
                                     "Ошибка. Загрузка DSP ПО прервана."};
const WDevTaskJob::Texts mcuTexts = {"загрузка MCU ПО.", "проверка MCU ПО.", "MCU ПО загружено.",
                                     "Ошибка. Загрузка MCU ПО прервана."};
// Whole labels: the boot load names no controller and has no checking phase.
const WDevTaskJob::Texts bootTexts = {"Boot загрузка DSP", nullptr, "Boot загрузка DSP завершена",
                                      "Ошибка. Boot загрузка прекращена."};
} // namespace

WDevTaskDsp::WDevTaskDsp(QWidget* parent)
    : WDevTaskJob(parent, Naming::Upgrade, dspTexts)
{
}

void WDevTaskDsp::Begin(QWidget* parent, TDevThread* l, const quint8* bytes, int count)
{
    prepare(parent, l, icon, count, QString::fromUtf8(requestText));
    // Stays directly before the request: tickets have to be taken in the order the requests are
    // queued, or mine would match another window's signals.
    follow(l->memDsp);
    l->writeDsp(bytes, count);
}

WDevTaskMcu::WDevTaskMcu(QWidget* parent)
    : WDevTaskJob(parent, Naming::Upgrade, mcuTexts)
{
}

void WDevTaskMcu::Begin(QWidget* parent, TDevThread* l, const quint8* bytes, int count)
{
    prepare(parent, l, icon, count, QString::fromUtf8(requestText));
    follow(l->memMcu);
    l->writeMcu(bytes, count);
}

WDevTaskBoot::WDevTaskBoot(QWidget* parent)
    : WDevTaskJob(parent, Naming::None, bootTexts)
{
}

void WDevTaskBoot::Begin(QWidget* parent, TDevThread* l, const quint8* bytes, int count)
{
    // This text stands until Stt arrives and Start replaces it with the running text.
    prepare(parent, l, icon, count, QStringLiteral("Режим Boot загрузки DSP"));
    follow(l->memDsp);
    l->writeBoot(bytes, count);
}
