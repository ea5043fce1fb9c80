/*
 * Builds the grids of the statistics pages and fills their value labels from raw report records.
 * Each page's constructor calls beginGrid(), adds its captions and labels, and ends with
 * endGrid(); the order matters because labels are parented to the inner widget and its height is
 * fixed from the finished rows. Show() then filters by report id, copies the record into a local
 * struct and writes its fields as text into the labels the constructor stored. No report is kept
 * between calls, so a page holds only what its labels display.
 */
#include "terminal/engine/windows/WTermNetReportPage.h"
#include "config/TNetRep.h"
#include "config/TTermNetCfg.h"
#include "widgets/FitSize.h"
#include "widgets/ReportText.h"
#include <QGridLayout>
#include <cstring>

namespace {
constexpr int RowHeight = 20;

// Reports are taken by value: the ring's buffer carries no alignment promise.
TNetRep netRep(const uchar* rec)
{
    TNetRep r;
    // Copies sizeof(TNetRep) bytes whatever the length of the record, since no length is passed
    // in: the caller has to hand over a whole record of this kind.
    std::memcpy(&r, rec, sizeof r);
    return r;
}

TAudRep audRep(const uchar* rec)
{
    TAudRep r;
    std::memcpy(&r, rec, sizeof r);
    return r;
}
} // namespace

WTermNetReportPage::WTermNetReportPage(QWidget* area, int level, int index)
    : WPageBase(area)
    , level(level)
    , index(index)
{
}

// The next free row comes from the grid itself, so rows must be added in display order: the first
// call gets row 0, after which rowCount() is 1 and the second call gets row 1. A null value leaves
// column 1 empty, as a section heading needs.
void WTermNetReportPage::addRow(QGridLayout* grid, const QString& caption, QWidget* value)
{
    // An empty grid still reports one row.
    const int row = grid->count() ? grid->rowCount() : 0;
    if (!caption.isEmpty())
        grid->addWidget(new QLabel(caption, grid->parentWidget()), row, 0);
    if (value)
        grid->addWidget(value, row, 1);
    grid->setRowMinimumHeight(row, RowHeight);
}

void WTermNetReportPage::beginGrid()
{
    // The width is taken once, here, and endGrid() derives the column widths from it; a later
    // resize of the page does not change them.
    pageWidth = width();
    inner = new QWidget(this);
    inner->setMinimumWidth(pageWidth); // wider where a caption or a value needs it: the page and its window grow
    inner->setContentsMargins(0, 0, 0, 0);
    // Passing inner installs the layout on it, so inner owns the grid and grid->parentWidget()
    // gives addRow() the parent for its captions.
    grid = new QGridLayout(inner);
}

void WTermNetReportPage::endGrid(const QVector<double>& factors, const QString& name,
                                 std::initializer_list<int> captionColumns)
{
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    // For a page 400 wide, factors 0.75 and 0.25 give minimum widths of 298 and 98. They are lower
    // limits only: a longer label still widens its column.
    for (int c = 0; c < factors.size(); ++c)
        grid->setColumnMinimumWidth(c, int(pageWidth * factors[c] - 2));
    for (int c : captionColumns)
        keepCaptionGap(grid, c);
    // sizeHint() counts the rows, margins and spacing set so far, so this has to follow them; a
    // row added afterwards would have to share the height fixed here.
    inner->setFixedHeight(inner->sizeHint().height());
    setObjectName(name);
    addWidget(inner);
}

QLabel* WTermNetReportPage::value()
{
    // The parent is inner, which exists only after beginGrid() and deletes the label with itself.
    return new QLabel(QStringLiteral("-"), inner);
}

QString WTermNetReportPage::bold(const QString& text)
{
    // The tags make QLabel, in its default text format, treat the string as rich text. The text
    // goes in unescaped, so a '<' or '&' in a caption would be read as markup.
    return QStringLiteral("<b><bold>") + text + QStringLiteral("</b>");
}

// ---- "Аудио" ----------------------------------------------------------

WTermNetReportAud::WTermNetReportAud(QWidget* area, int level, int index)
    : WTermNetReportPage(area, level, index)
{
    beginGrid();
    // The assignment inside each call keeps the label for Show() and passes the same pointer to
    // the grid. Show() does not test these members for null, so each of them needs its row here.
    addRow(grid, tr("Количество отправленных аудио пакетов:"), txPkts = value());
    addRow(grid, tr("Объем отправленных аудио пакетов, байт:"), txBytes = value());
    addRow(grid, tr("Количество принятых аудио пакетов:"), rxPkts = value());
    addRow(grid, tr("Объем принятых аудио пакетов, байт:"), rxBytes = value());
    addRow(grid, tr("Джиттер пакетов, мсек.:"), jitter = value());
    addRow(grid, bold(tr("Отчет аудио декодера")), nullptr);
    addRow(grid, tr("Средняя загрузка буфера, мсек.:"), bufLoad = value());
    addRow(grid, tr("Количество декодированых кадров:"), decoded = value());
    addRow(grid, tr("Количество потерянных кадров:"), lost = value());
    addRow(grid, tr("Среднее значение потерь кадров,%:"), lossPct = value());
    endGrid({0.75, 0.25}, QStringLiteral("Аудио"));
}

void WTermNetReportAud::Show(quint8 id, const uchar* rec)
{
    // Two kinds of report share this page. A network record updates the four counters from the
    // first service and leaves the other rows alone; any other id falls through and is read as a
    // TAudRep, so no third kind may reach this method.
    if (id == RepNet) {
        const TNetRep r = netRep(rec);
        txPkts->setText(decText(r.svc[0].txPkts));
        txBytes->setText(decText(r.svc[0].txBytes));
        rxPkts->setText(decText(r.svc[0].rxPkts));
        rxBytes->setText(decText(r.svc[0].rxBytes));
        return;
    }
    const TAudRep r = audRep(rec);
    // The jitter comes from the audio record, although its row stands above the decoder heading
    // with the network counters.
    jitter->setText(msText(r.jitter));
    bufLoad->setText(msText(r.bufLoad));
    decoded->setText(decText(r.decoded));
    lost->setText(decText(r.lost));
    lossPct->setText(lossPercentText(r.lost, r.decoded));
}

// ---- "RTP" ------------------------------------------------------------

namespace {
// Entry s labels the row that Show() fills from svc[s] and rxPort[s], so the order must match the
// record.
const char* const serviceCaptions[5] = {"Аудио:", "ARS:", "TMS:", "Location:", "Telemetry:"};
}

WTermNetReportRtp::WTermNetReportRtp(QWidget* area, int level, int index)
    : WTermNetReportPage(area, level, index)
{
    beginGrid();
    auto head = [this](const QString& text) { return new QLabel(bold(text), inner); };
    auto caption = [this](int s) { return new QLabel(tr(serviceCaptions[s]), inner); };

    grid->addWidget(head(tr("Адрес Rx")), 0, 0);
    grid->addWidget(localIp = value(), 0, 1);
    grid->addWidget(head(tr("Адрес Tx")), 0, 2);
    grid->addWidget(peerIp = value(), 0, 3);

    int row = 1;
    // Appends a heading row and five service rows at the running row and fills the three label
    // arrays on the way. The first table takes rows 1 to 6 and the second 7 to 12, so row ends at
    // 13 and the height loop covers rows 0 to 12.
    auto table = [&](const QString& title, QLabel** port, QLabel** ssrc, QLabel** pt) {
        grid->addWidget(head(title), row, 0);
        grid->addWidget(head(tr("Порт")), row, 1);
        grid->addWidget(head(QStringLiteral("SSRC")), row, 2);
        grid->addWidget(head(QStringLiteral("PT")), row, 3);
        ++row;
        for (int s = 0; s < 5; ++s, ++row) {
            grid->addWidget(caption(s), row, 0);
            grid->addWidget(port[s] = value(), row, 1);
            grid->addWidget(ssrc[s] = value(), row, 2);
            grid->addWidget(pt[s] = value(), row, 3);
        }
    };
    table(tr("Приемник"), rxPort, rxSsrc, rxPt);
    table(tr("Передатчик"), txPort, txSsrc, txPt);
    for (int r = 0; r < row; ++r)
        grid->setRowMinimumHeight(r, 20);
    endGrid({0.25, 0.25, 0.25, 0.25}, QStringLiteral("RTP"));
}

void WTermNetReportRtp::Show(quint8 id, const uchar* rec)
{
    // On this page index doubles as the accepted report id. What passes is read as a TNetRep, so
    // the page has to be created with index equal to RepNet.
    if (id != index)
        return;
    const TNetRep r = netRep(rec);
    localIp->setText(ipText(r.localIp));
    peerIp->setText(ipText(r.peerIp));
    for (int s = 0; s < 5; ++s) {
        // The receive port has an array of its own in the report; the other five values of a
        // service come from its svc entry.
        rxPort[s]->setText(decText(r.rxPort[s]));
        rxSsrc[s]->setText(hexText(r.svc[s].rxSsrc));
        rxPt[s]->setText(decText(r.svc[s].rxPt));
        txPort[s]->setText(decText(r.svc[s].txPort));
        txSsrc[s]->setText(hexText(r.svc[s].txSsrc));
        txPt[s]->setText(decText(r.svc[s].txPt));
    }
}

// ---- "AUD" .. "TEL" ---------------------------------------------------

namespace {
// These become the pages' object names, picked by index, in the same service order as
// serviceCaptions.
const char* const serviceTabs[5] = {"AUD", "ARS", "TMS", "LOC", "TEL"};
// The time the "Время NTP:" value shows until the first report.
constexpr quint32 NtpStartSec = 2209022881u;
constexpr quint32 NtpStartFrac = 3942779706u;
} // namespace

WTermNetReportRtpc::WTermNetReportRtpc(QWidget* area, int level, int index)
    : WTermNetReportPage(area, level, index)
{
    beginGrid();
    int row = 0;
    // Lays out one row of two caption and value pairs. A null value becomes an empty label, so all
    // four cells are filled and the halves stay aligned although the left one has content in ten
    // rows and the right one runs to thirteen.
    auto put = [&](const QString& c0, QLabel* v1, const QString& c2, QLabel* v3) {
        grid->addWidget(new QLabel(c0, inner), row, 0);
        grid->addWidget(v1 ? v1 : new QLabel(inner), row, 1);
        grid->addWidget(new QLabel(c2, inner), row, 2);
        grid->addWidget(v3 ? v3 : new QLabel(inner), row, 3);
        grid->setRowMinimumHeight(row, 20);
        ++row;
    };
    const QString none;
    put(bold(QStringLiteral("RTP RX")), nullptr, bold(QStringLiteral("RTPC SR")), nullptr);
    put(tr("N пакета:"), rxExtSeq = value(), tr("Время NTP:"), srNtp = value());
    put(tr("Джиттер:"), rxJitter = value(), tr("Время RTP:"), srRtpTime = value());
    put(tr("Rx пакетов:"), rxPkts = value(), tr("Tx пакетов:"), srPkts = value());
    put(tr("Rx байт:"), rxBytes = value(), tr("Tx байт:"), srBytes = value());
    put(tr("Потеряно:"), rxLost = value(), none, nullptr);
    put(bold(QStringLiteral("RTP TX")), nullptr, bold(QStringLiteral("RTPC RR")), nullptr);
    put(tr("N пакета:"), txSeq = value(), tr("N пакета:"), rrExtSeq = value());
    put(tr("Tx пакетов:"), txPkts = value(), tr("Потеряно:"), rrLost = value());
    put(tr("Tx байт:"), txBytes = value(), tr("Потеряно %:"), rrLostPct = value());
    put(none, nullptr, tr("Джиттер:"), rrJitter = value());
    put(none, nullptr, tr("Время отч.:"), rrLsr = value());
    put(none, nullptr, tr("Период отч.:"), rrDlsr = value());
    // Replaces the "-" from value(), so it has to come after the put() call that assigns srNtp.
    srNtp->setText(ntpText(NtpStartSec, NtpStartFrac));
    // The caption columns are narrower than their longest captions: they widen to keep
    // the captions clear of their values.
    endGrid({0.15, 0.35, 0.15, 0.35}, index >= 0 && index < 5 ? QString::fromLatin1(serviceTabs[index]) : QString(),
            {0, 2});
}

void WTermNetReportRtpc::Show(quint8 id, const uchar* rec)
{
    // Here index selects a service, not a report, so the id is compared with RepNet itself and
    // index is checked against the five services before it is used as a subscript.
    if (id != RepNet || index < 0 || index >= 5)
        return;
    // The entry is copied out, so it stays valid once the temporary record returned by netRep() is
    // gone.
    const TNetRepSvc s = netRep(rec).svc[index];
    rxExtSeq->setText(decText(s.rxExtSeq));
    rxJitter->setText(fix16Text(s.rxJitter));
    rxPkts->setText(decText(s.rxPkts));
    rxBytes->setText(decText(s.rxBytes));
    rxLost->setText(decText(s.rxLost));
    txSeq->setText(decText(s.txSeq));
    txPkts->setText(decText(s.txPkts));
    txBytes->setText(decText(s.txBytes));
    srNtp->setText(ntpText(s.srNtpSec, s.srNtpFrac));
    srRtpTime->setText(fix16Text(s.srRtpTime));
    srPkts->setText(decText(s.srPkts));
    srBytes->setText(decText(s.srBytes));
    rrExtSeq->setText(decText(s.rrExtSeq));
    // RTP packs two figures into this word: the low 24 bits count lost packets and the top byte is
    // the fraction lost in 256ths. 0x40000005 holds 5 packets and 64/256, one quarter.
    rrLost->setText(decText(s.rrLost & 0xFFFFFFu));
    rrLostPct->setText(fracPercentText(quint8(s.rrLost >> 24)));
    rrJitter->setText(fix16Text(s.rrJitter));
    // This is the middle 32 bits of an NTP time: 16 bits of seconds, then the upper 16 bits of the
    // fraction. The shift left restores the fraction to its 32-bit scale: 0x12348000 gives 0x1234
    // seconds and 0x80000000, half a second.
    rrLsr->setText(ntpText(s.rrLsr >> 16, quint32(s.rrLsr << 16)));
    rrDlsr->setText(fix16Text(s.rrDlsr));
}

// ---- "XCMP(TCP)" ------------------------------------------------------

WTermNetReportTcp::WTermNetReportTcp(QWidget* area, int level, int index)
    : WTermNetReportPage(area, level, index)
{
    beginGrid();
    const char* const captions[7] = {
        "Количество установленных TCP соединений:", "Количество ошибок при TCP соединении:",
        "Количество переданных XCMP пакетов:",      "Объем переданных XCMP пакетов, байт:",
        "Количество принятых XCMP пакетов:",        "Объем принятых XCMP пакетов, байт:",
        "Количество принятых пакетов с ошибками:"};
    for (int i = 0; i < 7; ++i)
        addRow(grid, tr(captions[i]), values[i] = value());
    endGrid({0.75, 0.25}, QStringLiteral("XCMP(TCP)"));
}

void WTermNetReportTcp::Show(quint8 id, const uchar* rec)
{
    // As on the RTP page, index has to be RepNet for the copy below to fit the record.
    if (id != index)
        return;
    const TNetRep r = netRep(rec);
    // Matched with the constructor's captions by position alone: word i goes to values[i]. Adding
    // a counter means changing both lists, the size of values and the loop limits together.
    const quint32 words[7] = {r.tcpConnects, r.tcpErrors,  r.xcmpTxPkts,  r.xcmpTxBytes,
                              r.xcmpRxPkts,  r.xcmpRxBytes, r.xcmpRxErrors};
    for (int i = 0; i < 7; ++i)
        values[i]->setText(decText(words[i]));
}

// ---- "Службы(UDP)" ----------------------------------------------------

WTermNetReportUdp::WTermNetReportUdp(QWidget* area, int level, int index)
    : WTermNetReportPage(area, level, index)
{
    beginGrid();
    const char* const captions[5] = {
        "Количество отправленных пакетов UDP служб:", "Объем отправленных пакетов UDP служб, байт:",
        "Количество принятых пакетов UDP служб:",     "Объем принятых пакетов UDP служб, байт:",
        "Количество пакетов UDP служб с ошибками:"};
    // addRow() takes its row from the grid, so label i lands in row i beside captions[i].
    for (int i = 0; i < 5; ++i)
        addRow(grid, tr(captions[i]), values[i] = value());
    endGrid({0.75, 0.25}, QStringLiteral("Службы(UDP)"));
}

void WTermNetReportUdp::Show(quint8 id, const uchar* rec)
{
    if (id != index)
        return;
    const TNetRep r = netRep(rec);
    // A swap in this list would compile and show a correct number beside the wrong caption.
    const quint32 words[5] = {r.udpTxPkts, r.udpTxBytes, r.udpRxPkts, r.udpRxBytes, r.udpRxErrors};
    for (int i = 0; i < 5; ++i)
        values[i]->setText(decText(words[i]));
}
