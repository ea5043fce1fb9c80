/*
 * Shows one port record of 544 bytes as eight pages. In byte order they read MAC at 52, IP at 80,
 * UDP at 104, TCP at 128, applications at 190, XNL errors at 302 and, from 314, the channel blocks
 * that the CDC and OTG pages share. All eight carry id 0 and ask for the full record, so a shorter
 * one changes none of them. Plain counters go through RepCounters, whereas the application, CDC
 * and OTG pages first copy their part into a local array with swapWords and pick values by index.
 */
#include "monitor/WDevReportPortDmPages.h"
#include <QGridLayout>
#include <QLabel>

namespace {
constexpr int PortBytes = 544;
// The 52 values take 208 bytes and end at 522, within the 544 required. In each block words 0 to 2
// go to the CDC page and words 3 to 12 to the OTG page.
constexpr int UsbAt = 314, UsbWords = 52; // four blocks of 13 words
// 28 values of 4 bytes run from 190 to 302, where the XNL counters begin.
constexpr int AppAt = 190, AppWords = 28;
// The block is RepTcpBlock::Bytes = 62 long and so ends at 190, where the application values
// begin.
constexpr int TcpAt = 128;

const RepCounterRow xnlRows[] = {
    {"Драйвер XNL", -1},
    {"Количество ошибок при приеме" ":", 302},
    {"Количество ошибок при подтверждении" ":", 306},
    {"Количество повторных передач" ":", 310},
};

// A row of the page's own grid: caption, then up to four values in columns 1..4.
void labelRow(QWidget* panel, const QString& caption, std::initializer_list<QLabel*> values)
{
    QGridLayout* grid = WDevReportPage::gridOf(panel);
    // A new QGridLayout already reports one row, so the first call fills row 1 and row 0 stays
    // empty; later calls append below.
    const int row = grid->rowCount();
    if (!caption.isEmpty())
        grid->addWidget(new QLabel(caption, panel), row, 0, Qt::AlignLeft);
    int col = 1;
    for (QLabel* v : values) {
        // This replaces any text the label had, so a label used as a column heading must get its
        // text after the call.
        v->setText(QStringLiteral("-"));
        grid->addWidget(v, row, col++, Qt::AlignLeft);
    }
    grid->setRowMinimumHeight(row, 20);
}
} // namespace

WDevReportPortNtDmXnl::WDevReportPortNtDmXnl(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    // The counters alone reach only byte 314. The larger value makes the page skip any record that
    // is not complete, and addCounters does not lower it.
    need = PortBytes;
    addCounters(counters, xnlRows, {0.6, 0.4});
    setObjectName(QStringLiteral("XNL"));
}

void WDevReportPortNtDmXnl::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        counters.show(rec);
}

WDevReportPortNtDmApp::WDevReportPortNtDmApp(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    QWidget* p = newPanel({0.6, 0.15, 0.25});
    auto* count = new QLabel(p);
    auto* bytes = new QLabel(p);
    labelRow(p, QStringLiteral("Приложения"), {count, bytes});
    // Set only now, because labelRow has just written "-" into both labels.
    count->setText(QStringLiteral("Кол-во"));
    bytes->setText(QStringLiteral("Байт"));
    const char* const sent[6] = {"XNL, отправлено пакетов:",      "DHCP, отправлено пакетов:",
                                 "ARS, отправлено пакетов:",      "TMS, отправлено пакетов:",
                                 "Location, отправлено пакетов:", "Telemetry, отправлено пакетов:"};
    const char* const recv[6] = {"XNL, принято пакетов:",      "DHCP, принято пакетов:",
                                 "ARS, принято пакетов:",      "TMS, принято пакетов:",
                                 "Location, принято пакетов:", "Telemetry, принято пакетов:"};
    // s = 0 is the XNL pair of rows, and s = 1 to 5 stand for services[0] to services[4]. Show
    // uses the same mapping, so a change in the order of the captions must keep to the order of
    // the values in the record.
    for (int s = 0; s < 6; ++s) {
        Row& r = s ? services[s - 1] : xnl;
        r.packetsSent = new QLabel(p);
        r.bytesSent = new QLabel(p);
        r.packetsRecv = new QLabel(p);
        r.bytesRecv = new QLabel(p);
        labelRow(p, QString::fromUtf8(sent[s]), {r.packetsSent, r.bytesSent});
        labelRow(p, QString::fromUtf8(recv[s]), {r.packetsRecv, r.bytesRecv});
    }
    endPanel(p);
    setObjectName(QStringLiteral("Приложения"));
}

void WDevReportPortNtDmApp::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    quint32 v[AppWords];
    // The length passed is the array's size in bytes, 112, not its 28 values.
    swapWords(rec + AppAt, v, sizeof v);
    for (int s = 0; s < 6; ++s) {
        const Row& r = s ? services[s - 1] : xnl;
        // For s = 0 this points to v[4], byte 206 of the record. For s = 5 it points to v[24], so
        // w[3] is v[27], the last value copied.
        const quint32* w = v + 4 + 4 * s; // the first four values are not shown
        r.packetsSent->setText(decText(w[0]));
        r.bytesSent->setText(decText(w[1]));
        r.packetsRecv->setText(decText(w[2]));
        r.bytesRecv->setText(decText(w[3]));
    }
}

WDevReportPortNtDmTcp::WDevReportPortNtDmTcp(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    tcp.build(this);
    setObjectName(QStringLiteral("TCP"));
}

void WDevReportPortNtDmTcp::Show(quint8 id, const uchar* rec)
{
    // RepTcpBlock counts from the start of its own block, so the pointer is moved; the RepCounters
    // tables hold offsets from the start of the record instead.
    if (id == this->id)
        tcp.show(rec + TcpAt);
}

WDevReportPortNtDmUdp::WDevReportPortNtDmUdp(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    addCounters(counters, repIpRows(104), {0.6, 0.4});
    setObjectName(QStringLiteral("UDP"));
}

void WDevReportPortNtDmUdp::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        counters.show(rec);
}

WDevReportPortNtDmIp::WDevReportPortNtDmIp(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    addCounters(counters, repIpRows(80), {0.6, 0.4});
    setObjectName(QStringLiteral("IP"));
}

void WDevReportPortNtDmIp::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        counters.show(rec);
}

WDevReportPortNtDmMac::WDevReportPortNtDmMac(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    addCounters(counters, repMacRows(52), {0.6, 0.4});
    setObjectName(QStringLiteral("MAC"));
}

void WDevReportPortNtDmMac::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        counters.show(rec);
}

WDevReportPortNtDmCdc::WDevReportPortNtDmCdc(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    // Three captions per channel block: caption 3 * ch + k labels word k of block ch.
    static const char* const captions[12] = {
        "Канал управления, отправлено пакетов" ":",  "Канал управления, принято пакетов" ":",
        "Канал управления, ошибки" ":",              "Канал прерываний, транзакций" ":",
        "Канал управления, нет прерываний" ":",      "Канал управления, ошибки" ":",
        "Канал приема данных, транзакции" ":",       "Канал приема данных, нет данных" ":",
        "Канал приема данных, ошибки" ":",           "Канал передачи данных, транзакции" ":",
        "Канал передачи данных, нет данных" ":",     "Канал передачи данных, ошибки" ":"};
    QWidget* p = newPanel({0.6, 0.4});
    addRow(p, heading(QStringLiteral("Драйвер" " CDC")), nullptr);
    for (int i = 0; i < 12; ++i) {
        values[i] = valueLabel(p);
        addRow(p, QString::fromUtf8(captions[i]), values[i]);
    }
    endPanel(p);
    setObjectName(QStringLiteral("CDC"));
}

void WDevReportPortNtDmCdc::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    quint32 v[UsbWords];
    swapWords(rec + UsbAt, v, sizeof v);
    // Blocks lie 13 words apart but only three words of each are shown here, so ch = 2, k = 1
    // takes v[27] into values[7].
    for (int ch = 0; ch < 4; ++ch)
        for (int k = 0; k < 3; ++k)
            values[3 * ch + k]->setText(decText(v[13 * ch + k]));
}

namespace {
// The OTG page's rows: flag name and its word in a channel block (NAK, word
// 12, is shown before NYET, word 11).
const struct {
    const char* name;
    // Counted from the start of a block, so it must stay within 0 to 12.
    int word;
} otgRows[10] = {{"AHBERR", 3}, {"ACK", 4},  {"XFRC", 5}, {"STALL", 6}, {"FRMOR", 7},
                 {"DTERR", 8},  {"BBERR", 9}, {"XERR", 10}, {"NAK", 12}, {"NYET", 11}};
} // namespace

WDevReportPortNtDmOtg::WDevReportPortNtDmOtg(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    QWidget* p = newPanel({0.6, 0.15, 0.15, 0.15, 0.15});
    QLabel* heads[4];
    // Iterating by reference stores each new label in the array itself.
    for (QLabel*& h : heads)
        h = new QLabel(p);
    labelRow(p, QStringLiteral("<b><bold>REG/CH</b>"), {heads[0], heads[1], heads[2], heads[3]});
    // The heading texts have to follow labelRow, which resets its labels to "-".
    heads[0]->setText(QStringLiteral("<b><bold>CTRL</b>"));
    heads[1]->setText(QStringLiteral("<b><bold>IRQ</b>"));
    heads[2]->setText(QStringLiteral("<b><bold>RXD</b>"));
    heads[3]->setText(QStringLiteral("<b><bold>TXD</b>"));
    for (int r = 0; r < 10; ++r) {
        for (QLabel*& v : values[r])
            v = new QLabel(p);
        labelRow(p, QString::fromLatin1(otgRows[r].name), {values[r][0], values[r][1], values[r][2], values[r][3]});
    }
    endPanel(p);
    setObjectName(QStringLiteral("OTG"));
}

void WDevReportPortNtDmOtg::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    quint32 v[UsbWords];
    swapWords(rec + UsbAt, v, sizeof v);
    // Rows are flags and columns are channels. NAK in the last column reads v[13 * 3 + 12] =
    // v[51], the final value copied, so a larger word index would run past the array.
    for (int r = 0; r < 10; ++r)
        for (int ch = 0; ch < 4; ++ch)
            values[r][ch]->setText(decText(v[13 * ch + otgRows[r].word]));
}
