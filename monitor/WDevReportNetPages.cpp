/*
 * Splits one network report body into five adjoining slices and gives each its own page: MAC
 * counters take bytes 0 to 27, the ARP table 28 to 219, IP 220 to 243, UDP 244 to 267 and the
 * application counters 268 to 315. Each constructor builds the labels and settles how many bytes
 * the page needs; Show then rewrites the texts when the id matches. The four counter pages differ
 * only in title and row table, while the ARP page lays out and reads its own grid.
 */
#include "monitor/WDevReportNetPages.h"
#include <QGridLayout>
#include <QLabel>

namespace {
// No row here is a heading, so all twelve get a value label. The last offset, 312, makes the page
// need 316 bytes.
const RepCounterRow appRows[] = {
    {"Пакетов с ошибками протокола" " TCP:", 268},
    {"Блокировано пакетов" " TCP:", 272},
    {"Пакетов с ошибками протокола" " RTP/LCP:", 276},
    {"Блокировано пакетов" " RTP/LCP:", 280},
    {"Отправлено" " XCMP " "пакетов" ":", 284},
    {"Отправлено" " XCMP " "данных, байт" ":", 288},
    {"Принято" " XCMP " "пакетов" ":", 292},
    {"Принято" " XCMP " "данных, байт" ":", 296},
    {"Отправлено" " RTP/AUDIO " "пакетов" ":", 300},
    {"Отправлено" " RTP/AUDIO " "данных, байт" ":", 304},
    {"Принято" " RTP/AUDIO " "пакетов" ":", 308},
    {"Принято" " RTP/AUDIO " "данных, байт" ":", 312},
};

// An entry holds the IP address at byte 0, the time word at 4 and the MAC as three words at 6, 8
// and 10.
constexpr int ArpAt = 28, ArpEntryBytes = 12;
} // namespace

WDevNtReportNetMac::WDevNtReportNetMac(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    setObjectName(QStringLiteral("MAC"));
    addCounters(counters, repMacRows(0), {0.7, 0.3});
}

void WDevNtReportNetMac::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        counters.show(rec);
}

WDevNtReportNetArp::WDevNtReportNetArp(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    // There is no RepCounters here to work out the reach, so it is set by hand: 28 + 16 * 12 = 220
    // bytes.
    need = ArpAt + Entries * ArpEntryBytes;
    setObjectName(QStringLiteral("ARP"));
    QWidget* p = newPanel({0.05, 0.4, 0.4, 0.15}, 2, 0);
    QGridLayout* grid = gridOf(p);
    const char* const head[] = {"N", "IP", "MAC", "Time"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(heading(QString::fromLatin1(head[c])), p), 0, c, Qt::AlignCenter);
    // Grid row 0 holds the headings, so entry r goes to grid row r + 1.
    for (int r = 0; r < Entries; ++r) {
        auto* number = new QLabel(QString::number(r + 1), p);
        rows[r].ip = new QLabel(QStringLiteral("000.000.000.000"), p);
        rows[r].mac = new QLabel(QStringLiteral("00:00:00:00:00:00"), p);
        rows[r].time = new QLabel(QStringLiteral("0000"), p);
        QLabel* cells[] = {number, rows[r].ip, rows[r].mac, rows[r].time};
        for (int c = 0; c < 4; ++c) {
            cells[c]->setFixedHeight(17);
            grid->addWidget(cells[c], r + 1, c, Qt::AlignCenter);
        }
    }
    endPanel(p);
}

void WDevNtReportNetArp::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    for (int r = 0; r < Entries; ++r) {
        // Entry 2, for example, starts at 28 + 12 * 2 = byte 52.
        const uchar* e = rec + ArpAt + ArpEntryBytes * r;
        rows[r].ip->setText(ipText(RepText::dword(e, 0)));
        rows[r].mac->setText(RepText::macText(RepText::word(e, 6), RepText::word(e, 8), RepText::word(e, 10)));
        rows[r].time->setText(decText(RepText::word(e, 4)));
    }
}

WDevNtReportNetIp::WDevNtReportNetIp(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    setObjectName(QStringLiteral("IP"));
    addCounters(counters, repIpRows(220), {0.7, 0.3});
}

void WDevNtReportNetIp::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        counters.show(rec);
}

WDevNtReportNetUdp::WDevNtReportNetUdp(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    setObjectName(QStringLiteral("UDP"));
    // Same layout as the IP block, which ends at 220 + 24 = 244.
    addCounters(counters, repIpRows(244), {0.7, 0.3});
}

void WDevNtReportNetUdp::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        counters.show(rec);
}

WDevNtReportNetApp::WDevNtReportNetApp(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    setObjectName(QStringLiteral("Приложения"));
    addCounters(counters, appRows, {0.7, 0.3});
}

void WDevNtReportNetApp::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        counters.show(rec);
}
