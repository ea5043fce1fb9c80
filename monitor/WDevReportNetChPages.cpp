/*
 * Builds and fills the pages of one IP channel: link state, TCP, RTP addressing, RTP statistics
 * per stream, and the audio jitter buffer. Constructors lay out labels and bars in grid panels and
 * set need to the number of body bytes that Show reads. Show checks the id, takes 16-bit fields
 * with word and runs of 32-bit values with swapWords, and writes them to the widgets. The TCP, RTP
 * and per-stream pages all read the same protocol-1 body: the TCP block at its start, the
 * addresses from 62, and the 92-byte stream blocks from 80.
 */
#include "monitor/WDevReportNetChPages.h"
#include "widgets/FitSize.h"
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace {
// A counters panel's row: the caption in column 0, then two values in
// columns 1 and 2, or one value spanning both.
void pairRow(QWidget* panel, const QString& caption, QLabel* first, QLabel* second)
{
    QGridLayout* grid = WDevReportPage::gridOf(panel);
    // Read once, before anything is added: the caption enlarges the grid, so asking again would
    // put the values one row lower.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, panel), row, 0, Qt::AlignLeft);
    if (second) {
        grid->addWidget(first, row, 1, Qt::AlignLeft);
        grid->addWidget(second, row, 2, Qt::AlignLeft);
    } else {
        grid->addWidget(first, row, 1, 1, 2, Qt::AlignLeft);
    }
}

// Affects just the rows that exist at the time of the call, so it comes after the last pairRow.
void rowHeights(QWidget* panel)
{
    QGridLayout* grid = WDevReportPage::gridOf(panel);
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->setRowMinimumHeight(r, 20);
}

const QString ctrlCaption = QStringLiteral("IP " "адрес[порт] контроллера" ":");
const QString rcptCaption = QStringLiteral("IP " "адрес[порт] получателя" ":");

constexpr int StreamsAt = 80, StreamBytes = 92; // in the protocol-1 body
constexpr quint64 NtpShownFirst = 0x83AB03A1EB020B3Aull;
} // namespace

// Creates the labels and bars inside panels of the given page and keeps pointers to them. It has
// to run before show, which uses those pointers without a check.
void RepTcpBlock::build(WDevReportPage* page)
{
    const double w = page->width();
    QWidget* link = page->newPanel({0.6, 0.4});
    ctrlAddr = WDevReportPage::valueLabel(link);
    rcptAddr = WDevReportPage::valueLabel(link);
    state = WDevReportPage::valueLabel(link);
    established = WDevReportPage::valueLabel(link);
    delay = WDevReportPage::valueLabel(link);
    rxBar = new QProgressBar(link);
    txBar = new QProgressBar(link);
    WDevReportPage::addRow(link, ctrlCaption, ctrlAddr);
    WDevReportPage::addRow(link, rcptCaption, rcptAddr);
    WDevReportPage::addRow(link, QStringLiteral("Состояние соединения" ":"), state);
    WDevReportPage::addRow(link, QStringLiteral("Количество установленных соединений" ":"), established);
    WDevReportPage::addRow(link, QStringLiteral("Среднее время задержки в сети" ", " "сек." ":"), delay);
    WDevReportPage::addBar(rxBar, 0.35 * w);
    WDevReportPage::addRow(link, QStringLiteral("Загрузка приемного буфера" ":"), rxBar);
    WDevReportPage::addBar(txBar, 0.35 * w);
    WDevReportPage::addRow(link, QStringLiteral("Загрузка передающего буфера" ":"), txBar);
    page->endPanel(link);

    QWidget* counts = page->newPanel({0.6, 0.2, 0.2});
    QLabel** values[] = {&packetsSent, &bytesSent, &packetsRecv, &bytesRecv, &rxErrors, &ackErrors, &retrans, &timer};
    // Creates the labels through the addresses of the members; the pairRow calls below need them
    // to exist.
    for (QLabel** v : values)
        *v = WDevReportPage::valueLabel(counts);
    pairRow(counts, QStringLiteral("Отправлено пакетов/байт" ":"), packetsSent, bytesSent);
    pairRow(counts, QStringLiteral("Принято пакетов/байт" ":"), packetsRecv, bytesRecv);
    pairRow(counts, QStringLiteral("Количество ошибок при приеме" ":"), rxErrors, nullptr);
    pairRow(counts, QStringLiteral("Количество ошибок при подтверждении" ":"), ackErrors, nullptr);
    pairRow(counts, QStringLiteral("Количество повторных передач" ":"), retrans, nullptr);
    pairRow(counts, QStringLiteral("Таймер повторной передачи" ", " "сек." ":"), timer, nullptr);
    rowHeights(counts);
    page->endPanel(counts);
}

// Reads a TCP block from its first byte: state, two endpoints, two buffer fill levels, then ten
// 32-bit values.
void RepTcpBlock::show(const uchar* b) const
{
    using namespace RepText;
    // In each endpoint the port comes before the address: port at 2 and address at 4, then port at
    // 8 and address at 10.
    ctrlAddr->setText(endpointText(dword(b, 4), word(b, 2)));
    rcptAddr->setText(endpointText(dword(b, 10), word(b, 8)));
    state->setText(tcpState(word(b, 0)));
    // The size precedes the used amount here: 2000 at 14 and 500 at 16 give 25 percent.
    rxBar->setValue(barValue(word(b, 16), word(b, 14)));
    txBar->setValue(barValue(word(b, 20), word(b, 18)));
    quint32 v[10];
    // Ten values from 22 end at 62, where the RTP page finds its receive address in the same body.
    swapWords(b + 22, v, sizeof v);
    // Bytes come before packets in this block, while the rows show packets first.
    bytesSent->setText(decText(v[0]));
    packetsSent->setText(decText(v[1]));
    bytesRecv->setText(decText(v[2]));
    packetsRecv->setText(decText(v[3]));
    rxErrors->setText(decText(v[4]));
    ackErrors->setText(decText(v[5]));
    retrans->setText(decText(v[6]));
    established->setText(decText(v[7]));
    delay->setText(fix16Text(v[8]));
    // This value counts 31.25 ms ticks, so it goes through timerText, unlike the delay above: 32
    // ticks are shown as "1.0000".
    timer->setText(timerText(v[9]));
}

WDevReportNetChLcp::WDevReportNetChLcp(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    // The 18 bytes of state, endpoints and buffer words plus thirteen 32-bit values make 70.
    need = 70;
    setObjectName(QStringLiteral("LCP"));
    const double w = width();
    QWidget* link = newPanel({0.6, 0.4});
    ctrlAddr = valueLabel(link);
    rcptAddr = valueLabel(link);
    state = valueLabel(link);
    established = valueLabel(link);
    delay = valueLabel(link);
    txBar = new QProgressBar(link);
    addRow(link, ctrlCaption, ctrlAddr);
    addRow(link, rcptCaption, rcptAddr);
    addRow(link, QStringLiteral("Состояние соединения" ":"), state);
    addRow(link, QStringLiteral("Количество установленных соединений" ":"), established);
    addRow(link, QStringLiteral("Среднее время задержки в сети" ", " "сек." ":"), delay);
    addBar(txBar, 0.35 * w);
    addRow(link, QStringLiteral("Загрузка передающего буфера" ":"), txBar);
    endPanel(link);

    QWidget* counts = newPanel({0.6, 0.2, 0.2});
    // Order matters only for creation; the places on screen come from the pairRow calls below.
    QLabel** values[] = {&dataPacketsSent, &dataBytesSent, &dataPacketsRecv, &dataBytesRecv, &retrans,
                         &timer,           &audPacketsSent, &audBytesSent,   &audPacketsRecv, &audBytesRecv,
                         &audLost};
    for (QLabel** v : values)
        *v = valueLabel(counts);
    pairRow(counts, QStringLiteral("Отправлено пакетов данных/байт" ":"), dataPacketsSent, dataBytesSent);
    pairRow(counts, QStringLiteral("Принято пакетов данных/байт" ":"), dataPacketsRecv, dataBytesRecv);
    pairRow(counts, QStringLiteral("Количество повторных передач" ":"), retrans, nullptr);
    pairRow(counts, QStringLiteral("Таймер повторной передачи" ", " "сек." ":"), timer, nullptr);
    pairRow(counts, QStringLiteral("Отправлено пакетов аудио/байт" ":"), audPacketsSent, audBytesSent);
    pairRow(counts, QStringLiteral("Принято пакетов аудио/байт" ":"), audPacketsRecv, audBytesRecv);
    pairRow(counts, QStringLiteral("Потерянных аудио пакетов" ":"), audLost, nullptr);
    rowHeights(counts);
    endPanel(counts);
}

void WDevReportNetChLcp::Show(quint8 id, const uchar* b)
{
    if (id != this->id)
        return;
    using namespace RepText;
    ctrlAddr->setText(endpointText(dword(b, 4), word(b, 2)));
    rcptAddr->setText(endpointText(dword(b, 10), word(b, 8)));
    state->setText(lcpState(word(b, 0)));
    // Here the used amount precedes the size, the reverse of the TCP block: 300 at 14 and 1200 at
    // 16 give 25 percent.
    txBar->setValue(barValue(word(b, 14), word(b, 16)));
    quint32 v[13];
    swapWords(b + 18, v, sizeof v);
    established->setText(decText(v[0]));
    delay->setText(fix16Text(v[1]));
    // Packets precede bytes in this record, again unlike the TCP block, and the retransmission
    // values lie between the sent and received data counts.
    dataPacketsSent->setText(decText(v[2]));
    dataBytesSent->setText(decText(v[3]));
    retrans->setText(decText(v[4]));
    timer->setText(timerText(v[5]));
    dataPacketsRecv->setText(decText(v[6]));
    dataBytesRecv->setText(decText(v[7]));
    // The audio counts follow the data counts in the order sent, received, lost.
    audPacketsSent->setText(decText(v[8]));
    audBytesSent->setText(decText(v[9]));
    audPacketsRecv->setText(decText(v[10]));
    audBytesRecv->setText(decText(v[11]));
    audLost->setText(decText(v[12]));
}

WDevReportNetChTcp::WDevReportNetChTcp(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    // The block is read from the first byte of the body, so its own size is all this page
    // requires.
    need = RepTcpBlock::Bytes;
    setObjectName(QStringLiteral("TCP"));
    tcp.build(this);
}

void WDevReportNetChTcp::Show(quint8 id, const uchar* rec)
{
    if (id == this->id)
        tcp.show(rec);
}

// Appends a row of up to three labels behind an optional caption and sets each given label to "-"
// until a record arrives. A null label leaves its column empty.
void WDevReportNetChRtp::addTripleRow(QWidget* panel, const QString& caption, QLabel* v1, QLabel* v2, QLabel* v3)
{
    QGridLayout* grid = gridOf(panel);
    const int row = grid->rowCount();
    if (!caption.isEmpty())
        grid->addWidget(new QLabel(caption, panel), row, 0, Qt::AlignLeft);
    if (v1) {
        v1->setText(QStringLiteral("-"));
        // A lone value may use all three value columns, so a long text is not confined to the
        // first.
        if (!v2 && !v3)
            grid->addWidget(v1, row, 1, 1, 3, Qt::AlignLeft);
        else
            grid->addWidget(v1, row, 1, Qt::AlignLeft);
    }
    if (v2) {
        v2->setText(QStringLiteral("-"));
        grid->addWidget(v2, row, 2, Qt::AlignLeft);
    }
    if (v3) {
        v3->setText(QStringLiteral("-"));
        grid->addWidget(v3, row, 3, Qt::AlignLeft);
    }
    grid->setRowMinimumHeight(row, 20);
}

WDevReportNetChRtp::WDevReportNetChRtp(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    // The last stream block has to be complete, since Show reads all of them.
    need = StreamsAt + Services * StreamBytes;
    setObjectName(QStringLiteral("RTP"));
    QWidget* p = newPanel({0.25, 0.25, 0.25, 0.25}, 2, 1);
    rxAddr = new QLabel(p);
    txAddr = new QLabel(p);
    auto* txHead = new QLabel(p);
    addTripleRow(p, heading(QStringLiteral("Адрес" " Rx")), rxAddr, txHead, txAddr);
    // Set after addTripleRow, which has just overwritten the label with "-"; the column headings
    // below follow the same order.
    txHead->setText(heading(QStringLiteral("Адрес" " Tx")));
    const QString names[Services] = {QStringLiteral("Аудио" ":"), QStringLiteral("ARS:"), QStringLiteral("TMS:"),
                                     QStringLiteral("Location:"), QStringLiteral("Telemetry:")};
    // The first pass builds the receiver rows and the second the transmitter rows, with the
    // pointers below choosing the arrays to fill.
    for (int side = 0; side < 2; ++side) {
        auto* port = new QLabel(p);
        auto* ssrc = new QLabel(p);
        auto* pt = new QLabel(p);
        addTripleRow(p, heading(side ? QStringLiteral("Передатчик") : QStringLiteral("Приемник")), port, ssrc, pt);
        port->setText(heading(QStringLiteral("Порт")));
        ssrc->setText(QStringLiteral("<b><bold>SSRC</b>"));
        pt->setText(QStringLiteral("<b><bold>PT</b>"));
        QLabel** ports = side ? txPort : rxPort;
        QLabel** ssrcs = side ? txSsrc : rxSsrc;
        QLabel** pts = side ? txPt : rxPt;
        for (int k = 0; k < Services; ++k) {
            ports[k] = new QLabel(p);
            ssrcs[k] = new QLabel(p);
            pts[k] = new QLabel(p);
            addTripleRow(p, names[k], ports[k], ssrcs[k], pts[k]);
        }
    }
    endPanel(p);
}

void WDevReportNetChRtp::Show(quint8 id, const uchar* b)
{
    if (id != this->id)
        return;
    using namespace RepText;
    rxAddr->setText(ipText(dword(b, 62)));
    txAddr->setText(ipText(dword(b, 76)));
    for (int k = 0; k < Services; ++k) {
        quint32 v[23];
        // Each block is 92 bytes, or 23 values; the one for k = 1 starts at 80 + 92 = 172.
        swapWords(b + StreamsAt + StreamBytes * k, v, sizeof v);
        // Receive ports are not in the stream blocks but form a run of 16-bit words after the
        // receive address: k = 2 reads offset 70.
        rxPort[k]->setText(decText(word(b, 66 + 2 * k)));
        // Transmit port, SSRC and payload type open the block as values 0 to 2; the receiver's
        // SSRC and type are values 11 and 12.
        txPort[k]->setText(decText(v[0]));
        rxSsrc[k]->setText(hexText(v[11]));
        txSsrc[k]->setText(hexText(v[1]));
        rxPt[k]->setText(decText(v[12]));
        txPt[k]->setText(decText(v[2]));
    }
}

// Appends a row with two caption and value pairs, one for the left half and one for the right.
// Given labels start as "-".
void WDevReportNetChRtpc::addPairRow(QWidget* panel, const QString& caption, QLabel* v1, const QString& caption2,
                                     QLabel* v2)
{
    QGridLayout* grid = gridOf(panel);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, panel), row, 0, Qt::AlignLeft);
    if (v1)
        v1->setText(QStringLiteral("-"));
    // A null value is replaced by an empty label, so heading rows and half-filled rows still
    // occupy all four columns.
    grid->addWidget(v1 ? v1 : new QLabel(panel), row, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(caption2, panel), row, 2, Qt::AlignLeft);
    if (v2)
        v2->setText(QStringLiteral("-"));
    grid->addWidget(v2 ? v2 : new QLabel(panel), row, 3, Qt::AlignLeft);
    grid->setRowMinimumHeight(row, 20);
}

WDevReportNetChRtpc::WDevReportNetChRtpc(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    static const char* const names[] = {"AUD", "ARS", "TMS", "LOC", "TEL"};
    // Requires the body just up to the end of this page's own stream: 172 bytes for stream 0, 356
    // for stream 2 and 540 for stream 4. A shorter record can thus still fill the earlier streams'
    // pages.
    need = StreamsAt + StreamBytes * (qMin<int>(id, 4) + 1);
    // The clamp keeps the table index in range; an id above 4 is treated as stream 4, here as well
    // as in need and Show.
    setObjectName(QString::fromLatin1(names[qMin<int>(id, 4)]));
    QWidget* p = newPanel({0.15, 0.35, 0.15, 0.35}, 2, 1);
    QLabel** values[] = {&rxNumber, &srNtp,  &rxJitter,  &srRtp,     &rxPackets, &srPackets,
                         &rxBytes,  &srBytes, &rxLost,   &txNumber,  &rrNumber,  &txPackets,
                         &rrLost,   &txBytes, &rrPercent, &rrJitter, &rptTime,   &rptDelay};
    for (QLabel** v : values)
        *v = new QLabel(p);
    const QString number = QStringLiteral("N " "пакета" ":");
    const QString lost = QStringLiteral("Потеряно" ":");
    // Null values make this a heading row: the left half below is local reception, the right half
    // the sender report.
    addPairRow(p, QStringLiteral("<b><bold>RTP RX</b>"), nullptr, QStringLiteral("<b><bold>RTPC SR</b>"), nullptr);
    addPairRow(p, number, rxNumber, QStringLiteral("Время" " NTP:"), srNtp);
    addPairRow(p, QStringLiteral("Джиттер" ":"), rxJitter, QStringLiteral("Время" " RTP:"), srRtp);
    addPairRow(p, QStringLiteral("Rx " "пакетов" ":"), rxPackets, QStringLiteral("Tx " "пакетов" ":"), srPackets);
    addPairRow(p, QStringLiteral("Rx " "байт" ":"), rxBytes, QStringLiteral("Tx " "байт" ":"), srBytes);
    addPairRow(p, lost, rxLost, QString(), nullptr);
    // From here the left half is local transmission and the right half the receiver report, which
    // has more rows, so the last three leave the left side empty.
    addPairRow(p, QStringLiteral("<b><bold>RTP TX</b>"), nullptr, QStringLiteral("<b><bold>RTPC RR</b>"), nullptr);
    addPairRow(p, number, txNumber, number, rrNumber);
    addPairRow(p, QStringLiteral("Tx " "пакетов" ":"), txPackets, lost, rrLost);
    addPairRow(p, QStringLiteral("Tx " "байт" ":"), txBytes, QStringLiteral("Потеряно" " %:"), rrPercent);
    addPairRow(p, QString(), nullptr, QStringLiteral("Джиттер" ":"), rrJitter);
    addPairRow(p, QString(), nullptr, QStringLiteral("Время отч." ":"), rptTime);
    addPairRow(p, QString(), nullptr, QStringLiteral("Задержка отч." ":"), rptDelay);
    // Must follow the addPairRow calls, which would put "-" back into this label.
    srNtp->setText(ntpText(NtpShownFirst));
    // The caption columns are narrower than their longest captions: they widen to keep
    // the captions clear of their values.
    keepCaptionGap(gridOf(p), 0);
    keepCaptionGap(gridOf(p), 2);
    endPanel(p);
}

void WDevReportNetChRtpc::Show(quint8 id, const uchar* b)
{
    // The comparison is with the record kind 4, not with this->id as in the other pages, because
    // this->id holds the stream number. Testing that instead would leave the pages of streams 0 to
    // 3 without data.
    if (id != 4)
        return;
    quint32 v[23];
    // Picks this page's stream from the shared body: stream 2 starts at 80 + 184 = 264.
    swapWords(b + StreamsAt + StreamBytes * qMin<int>(this->id, 4), v, sizeof v);
    // Within the block, values 3 to 5 describe sent packets, 6 to 10 the receiver report, 13 to 17
    // received packets and 18 to 22 the sender report.
    rxNumber->setText(decText(v[13]));
    rxPackets->setText(decText(v[14]));
    rxLost->setText(decText(v[15]));
    rxBytes->setText(decText(v[17]));
    txNumber->setText(decText(v[3]));
    txPackets->setText(decText(v[4]));
    txBytes->setText(decText(v[5]));
    srPackets->setText(decText(v[21]));
    srBytes->setText(decText(v[22]));
    rrNumber->setText(decText(v[7]));
    rxJitter->setText(fix16Text(v[16]));
    srRtp->setText(fix16Text(v[20]));
    rrJitter->setText(fix16Text(v[8]));
    rptDelay->setText(fix16Text(v[10]));
    // An NTP time has whole seconds in the upper 32 bits and the fraction in the lower. The cast
    // comes before the shift because shifting a 32-bit value by 32 is undefined.
    srNtp->setText(ntpText(quint64(v[18]) << 32 | v[19]));
    // One value carries both losses, as in an RTCP report block: the count in the low 24 bits and
    // the recent fraction, in 256ths, in the top byte. 0x40000005 means 5 packets lost and 64/256,
    // a quarter.
    rrLost->setText(decText(v[6] & 0xFFFFFF));
    rrPercent->setText(fracPercentText(quint8(v[6] >> 24)));
    // The report carries the middle 32 bits of an NTP time, 16 of seconds and 16 of fraction.
    // Shifting by 16 puts them back in place: 0x00018000 becomes one second in the upper half and
    // 0x80000000, half a second, in the lower.
    rptTime->setText(ntpText(quint64(v[9]) << 16));
}

WDevReportNetChJBuf::WDevReportNetChJBuf(QWidget* area, int level, quint8 id)
    : WDevReportPage(area, level, id)
{
    // Four 32-bit values; the window has already removed the 2-byte head, so the whole record is
    // at least 18 bytes.
    need = 16;
    setObjectName(QStringLiteral("Аудио"));
    QWidget* p = newPanel({0.7, 0.3});
    jitter = valueLabel(p);
    load = valueLabel(p);
    decoded = valueLabel(p);
    lost = valueLabel(p);
    lossPercent = valueLabel(p);
    addRow(p, heading(QStringLiteral("Данные аудио потока")), nullptr);
    addRow(p, QStringLiteral("Джитттер принятых пакетов" ", " "мсек." ":"), jitter);
    addRow(p, heading(QStringLiteral("Параметры декодера")), nullptr);
    addRow(p, QStringLiteral("Количество декодированных кадров" ":"), decoded);
    addRow(p, QStringLiteral("Средняя загрузка буфера" ", " "мсек." ":"), load);
    addRow(p, QStringLiteral("Количество потерянных кадров" ":"), lost);
    addRow(p, QStringLiteral("Среднее значение потерь кадров" ", %:"), lossPercent);
    endPanel(p);
}

void WDevReportNetChJBuf::Show(quint8 id, const uchar* b)
{
    // The window creates this page with id 9, so it passes over the kind-4 records that fill its
    // neighbours.
    if (id != this->id)
        return;
    quint32 v[4];
    swapWords(b, v, sizeof v);
    jitter->setText(msText(v[0]));
    load->setText(msText(v[1]));
    decoded->setText(decText(v[2]));
    lost->setText(decText(v[3]));
    // The percentage is worked out afresh from the lost and decoded counts in this record; the
    // lost count goes first.
    lossPercent->setText(lossPercentText(v[3], v[2]));
}
