/*
 * Builds the pages of the general report and fills them from the 104-byte record. Each constructor
 * creates its labels before placing them in rows and sets need to the full report length, so Show
 * can read at fixed offsets. Show first compares the id, then copies a run of 32-bit values out
 * with swapWords and writes them to the widgets. Bit 0 of the first byte tells the extended layout
 * from the basic one; it moves the Ethernet block and decides whether the error counters are
 * shown.
 */
#include "monitor/WDevReportGeneralPages.h"
#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int GeneralBytes = 104;
constexpr int DspAt = 28, McuAt = 44;
constexpr int PhyExtAt = 76, PhyBasicAt = 36; // extended and basic layouts
// Same bit as the window's selector for this report, so pages and page set agree on the layout.
bool extended(const uchar* rec) { return rec[0] & 1; }
} // namespace

WDevReportGeneralSys::WDevReportGeneralSys(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    need = GeneralBytes;
    setObjectName(QStringLiteral("Система"));
    const double w = width();
    QWidget* p = newPanel({0.6, 0.4});
    dspUptime = valueLabel(p);
    mcuUptime = valueLabel(p);
    dspLoad = new QProgressBar(p);
    mcuLoad = new QProgressBar(p);
    addRow(p, heading(QStringLiteral("Процессор" " DSP")), nullptr);
    addRow(p, QStringLiteral("Время работы" ", " "сек." ":"), dspUptime);
    addBar(dspLoad, 0.35 * w);
    addRow(p, QStringLiteral("Загрузка процессора" ", %:"), dspLoad);
    addRow(p, heading(QStringLiteral("Процессор" " MCU")), nullptr);
    addRow(p, QStringLiteral("Время работы" ", " "сек." ":"), mcuUptime);
    addBar(mcuLoad, 0.35 * w);
    addRow(p, QStringLiteral("Загрузка процессора" ", %:"), mcuLoad);
    endPanel(p);
}

void WDevReportGeneralSys::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    // Just the first two values of each block, uptime and idle count, are used here. In an
    // extended report the values behind them are the counters of the error page, such as those at
    // 36 and 52.
    quint32 dsp[4], mcu[8];
    swapWords(rec + DspAt, dsp, sizeof dsp);
    swapWords(rec + McuAt, mcu, sizeof mcu);
    dspUptime->setText(decText(dsp[0]));
    // The factor scales the idle count before it is compared with 96000000: an idle count of
    // 2000000 gives 58000000 and a load of 39.
    dspLoad->setValue(RepText::loadValue(dsp[0], dsp[1], 29));
    mcuUptime->setText(decText(mcu[0]));
    // The MCU has its own factor: 15 * 3200000 is 48000000, a load of 50.
    mcuLoad->setValue(RepText::loadValue(mcu[0], mcu[1], 15));
}

WDevReportGeneralPhy::WDevReportGeneralPhy(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    need = GeneralBytes;
    setObjectName(QStringLiteral("Ethernet"));
    QWidget* p = newPanel({0.6, 0.4});
    // Holds the addresses of the members, so one loop can create the labels. It must run before
    // the addRow calls, which take the pointers by value.
    QLabel** values[] = {&state, &speed, &mode, &txFrames, &txSingle, &txMultiple, &rxFrames, &rxCrc, &rxAlign};
    for (QLabel** v : values)
        *v = valueLabel(p);
    addRow(p, heading(QStringLiteral("Интерфейс")), nullptr);
    addRow(p, QStringLiteral("Состояние" ":"), state);
    addRow(p, QStringLiteral("Скорость передачи" ":"), speed);
    addRow(p, QStringLiteral("Режим работы" ":"), mode);
    addRow(p, heading(QStringLiteral("Счетчики TX кадров")), nullptr);
    addRow(p, QStringLiteral("Количество кадров" ":"), txFrames);
    addRow(p, QStringLiteral("Количество единичных коллизии" ":"), txSingle);
    addRow(p, QStringLiteral("Количество множественных коллизий" ":"), txMultiple);
    addRow(p, heading(QStringLiteral("Счетчики RX кадров")), nullptr);
    addRow(p, QStringLiteral("Количество кадров, без ошибок" ":"), rxFrames);
    addRow(p, QStringLiteral("Количество ошибок" " CRC:"), rxCrc);
    addRow(p, QStringLiteral("Количество ошибок выравнивания" ":"), rxAlign);
    endPanel(p);
}

void WDevReportGeneralPhy::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    quint32 v[7];
    // Seven values take 28 bytes, so the extended block runs from 76 exactly to the end of the
    // report at 104.
    swapWords(rec + (extended(rec) ? PhyExtAt : PhyBasicAt), v, sizeof v);
    // Bit 0 is link up, bit 1 is 100 Mbit and bit 2 is full duplex: 5 shows 10BASE-T with full
    // duplex. With the link down the other two bits are not looked at.
    if (v[0] & 1) {
        state->setText(QStringLiteral("Включен"));
        speed->setText(v[0] & 2 ? QStringLiteral("100BASE-TX") : QStringLiteral("10BASE-T"));
        mode->setText(v[0] & 4 ? QStringLiteral("Full duplex") : QStringLiteral("Half duplex"));
    } else {
        state->setText(QStringLiteral("Отключен"));
        speed->setText(QStringLiteral("-"));
        mode->setText(QStringLiteral("-"));
    }
    // The record holds the collision counts before the frame count, and the receive errors before
    // the good frames, unlike the rows on screen.
    txSingle->setText(decText(v[1]));
    txMultiple->setText(decText(v[2]));
    txFrames->setText(decText(v[3]));
    rxCrc->setText(decText(v[4]));
    rxAlign->setText(decText(v[5]));
    rxFrames->setText(decText(v[6]));
}

namespace {
// The numbers are byte offsets from the start of an extended report, not from a block; -1 marks a
// heading without a value. The last counter, at 72, ends where the Ethernet block begins.
const RepCounterRow extRows[] = {
    {"Интерфейс" " Ethernet", -1},
    {"Количество перегрузок" " TX FIFO:", 68},
    {"Количество ошибок" " RX:", 64},
    {"Количество перегрузок" " RX FIFO:", 72},
    {"Интерфейс" " DSP-MCU", -1},
    {"Количество перегрузок" " MCU TX FIFO:", 56},
    {"Количество ошибок" " MCU RX:", 52},
    {"Количество перегрузок" " MCU RX FIFO:", 60},
    {"Количество ошибок" " DSP RX:", 36},
    {"Количество перегрузок" " DSP->MCU:", 40},
};
} // namespace

WDevReportGeneralExt::WDevReportGeneralExt(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    need = GeneralBytes;
    setObjectName(QStringLiteral("Ошибки"));
    addCounters(counters, extRows, {0.6, 0.4});
}

void WDevReportGeneralExt::Show(quint8 id, const uchar* rec)
{
    // In the basic layout these offsets hold other data, for instance the Ethernet block at 36, so
    // such a report is ignored.
    if (id != this->id || !extended(rec))
        return;
    counters.show(rec);
}
