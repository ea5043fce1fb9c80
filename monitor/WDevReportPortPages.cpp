#include "monitor/WDevReportPortPages.h"
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int PortBytes = 544;

// Connector pins of the eight contacts, as the contact rows label them.
const char* const conPin[8] = {"3", "16", "4", "17", "5", "18", "6", "19"};

RepLedRow* ledRow(QWidget* parent, double pageWidth)
{
    return new RepLedRow(parent, 0.35 * pageWidth, 20, 8, true);
}
RepLedRow* singleLed(QWidget* parent, double pageWidth)
{
    return new RepLedRow(parent, 0.35 * pageWidth / 8, 20, 1, false);
}
RepLedRow* contactRow(QWidget* parent, double pageWidth)
{
    auto* row = new RepLedRow(parent, 0.35 * pageWidth, 20, 8, false);
    for (quint8 i = 0; i < 8; ++i)
        row->setText(i, QString::fromLatin1(conPin[i]));
    return row;
}
void showBits(RepLedRow* row, unsigned bits)
{
    for (quint8 i = 0; i < row->ledCount(); ++i)
        row->setLed(i, bits >> i & 1);
}
QProgressBar* newBar(QWidget* parent, double pageWidth)
{
    auto* bar = new QProgressBar(parent);
    WDevReportPage::addBar(bar, 0.35 * pageWidth);
    return bar;
}
void showBar(QProgressBar* bar, const uchar* rec, int usedAt)
{
    bar->setValue(RepText::barValue(RepText::word(rec, usedAt), RepText::word(rec, usedAt + 2)));
}
QString volts(const uchar* rec, int at) { return fixText(RepText::word(rec, at)); }
} // namespace

void RepPortHead::build(WDevReportPage* page, const QString& modeText)
{
    QWidget* p = page->newPanel({0.6, 0.4});
    mode = new QLabel(modeText, p);
    channels = ledRow(p, page->width());
    resets = WDevReportPage::valueLabel(p);
    WDevReportPage::addRow(p, QStringLiteral("Режим интерфейса:"), mode);
    WDevReportPage::addRow(p, QStringLiteral("Подключение к IP каналам:"), channels);
    WDevReportPage::addRow(p, QStringLiteral("Счетчик сброса синхронизации IP каналов:"), resets);
    page->endPanel(p);
    page->addLine();
}

void RepPortHead::show(const uchar* rec) const
{
    showBits(channels, rec[30]);
    resets->setText(RepText::decSigned(RepText::dword(rec, 40)));
}

WDevReportPortNtAud::WDevReportPortNtAud(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    setObjectName(QStringLiteral("Общая"));
    head.build(this, QStringLiteral("Транзит аудио"));
    QWidget* p = newPanel({0.6, 0.4});
    port = singleLed(p, width());
    terminals = ledRow(p, width());
    buffer = newBar(p, width());
    addRow(p, QStringLiteral("Подключение аудио порта:"), port);
    addRow(p, QStringLiteral("Подключение терминалов управления:"), terminals);
    if (level == 10)
        addRow(p, QStringLiteral("Загрузка буфера терминалов:"), buffer);
    else
        buffer->hide();
    endPanel(p);
}

void WDevReportPortNtAud::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    showBits(port, rec[45] & 1);
    showBits(terminals, rec[44]);
    showBar(buffer, rec, 32);
}

WDevReportPortNtSm::WDevReportPortNtSm(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    setObjectName(QStringLiteral("Общая"));
    head.build(this, QStringLiteral("Радио" " IO"));
    QWidget* p = newPanel({0.6, 0.4});
    radio = singleLed(p, width());
    terminals = ledRow(p, width());
    ptt = ledRow(p, width());
    buffer = newBar(p, width());
    bat = valueLabel(p);
    rssi = valueLabel(p);
    contacts = contactRow(p, width());
    addRow(p, QStringLiteral("Cоединение с радиостанцией:"), radio);
    addRow(p, QStringLiteral("Подключение терминалов управления:"), terminals);
    addRow(p, QStringLiteral("Управление РТТ:"), ptt);
    addRow(p, QStringLiteral("Загрузка буфера команд" ":"), buffer);
    addRow(p, QStringLiteral("Контакт" " BAT, " "напряжение В" ":"), bat);
    addRow(p, QStringLiteral("Контакт" " RSSI, " "напряжение В" ":"), rssi);
    addRow(p, QStringLiteral("Активный уровень контактов" ":"), contacts);
    endPanel(p);
}

void WDevReportPortNtSm::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    showBits(radio, rec[45] & 1);
    showBits(terminals, rec[44]);
    showBits(ptt, rec[46]);
    showBar(buffer, rec, 32);
    bat->setText(volts(rec, 48));
    rssi->setText(volts(rec, 50));
    showBits(contacts, rec[52]);
}

WDevReportPortNtGm::WDevReportPortNtGm(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    setObjectName(QStringLiteral("Общая"));
    head.build(this, QStringLiteral("MOTOROLA GM"));
    const int w = width();
    auto* p = new QWidget(this);
    p->setFixedWidth(w);
    auto* grid = new QGridLayout(p);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(2);
    grid->setColumnMinimumWidth(0, int(0.6 * w - 2));
    grid->setColumnMinimumWidth(1, 30);
    grid->setColumnMinimumWidth(2, int(0.4 * w - 32));
    // A row: the caption, then an LED and a value, or one widget over both columns.
    auto row = [&](const QString& caption, QWidget* first, QWidget* second) {
        const int r = grid->rowCount();
        grid->addWidget(new QLabel(caption, p), r, 0, Qt::AlignLeft);
        if (second) {
            grid->addWidget(first, r, 1, Qt::AlignLeft);
            grid->addWidget(second, r, 2, Qt::AlignLeft);
        } else {
            grid->addWidget(first, r, 1, 1, 2, Qt::AlignLeft);
        }
        grid->setRowMinimumHeight(r, 20);
    };
    radio = singleLed(p, w);
    state = valueLabel(p);
    terminals = ledRow(p, w);
    radioPtt = singleLed(p, w);
    terminalPtt = ledRow(p, w);
    txd = newBar(p, w);
    rxd = newBar(p, w);
    rxErrors = valueLabel(p);
    retrans = valueLabel(p);
    bat = singleLed(p, w);
    batVolts = valueLabel(p);
    vdd = singleLed(p, w);
    vddVolts = valueLabel(p);
    row(QStringLiteral("Cоединение с радиостанцией[Состояние]" ":"), radio, state);
    row(QStringLiteral("Подключение терминалов управления:"), terminals, nullptr);
    row(QStringLiteral("Состояние" " РТТ " "радиостанции" ":"), radioPtt, nullptr);
    row(QStringLiteral("Состояние" " РТТ " "терминалов управления" ":"), terminalPtt, nullptr);
    row(QStringLiteral("Загрузка буфера TXD:"), txd, nullptr);
    row(QStringLiteral("Загрузка буфера RXD:"), rxd, nullptr);
    row(QStringLiteral("Количество ошибок при приеме" ":"), rxErrors, nullptr);
    row(QStringLiteral("Количество повторных передач" ":"), retrans, nullptr);
    row(QStringLiteral("Состояние линии" " BAT [" "напряжение" ", " "В" "]:"), bat, batVolts);
    row(QStringLiteral("Состояние линии" " VDD [" "напряжение" ", " "В" "]:"), vdd, vddVolts);
    endPanel(p);
}

void WDevReportPortNtGm::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    showBits(radio, rec[53] & 1);
    state->setText(RepText::gmState(RepText::word(rec, 62)));
    showBits(terminals, rec[52]);
    showBits(radioPtt, rec[55] & 1);
    showBits(terminalPtt, rec[54]);
    showBar(txd, rec, 36);
    showBar(rxd, rec, 32);
    rxErrors->setText(decText(RepText::dword(rec, 44)));
    retrans->setText(decText(RepText::dword(rec, 48)));
    showBits(bat, rec[56] & 1);
    showBits(vdd, rec[56] >> 1 & 1);
    batVolts->setText(QStringLiteral("  [ ") + volts(rec, 58) + QStringLiteral(" ]"));
    vddVolts->setText(QStringLiteral("  [ ") + volts(rec, 60) + QStringLiteral(" ]"));
}

WDevReportPortNtDm::WDevReportPortNtDm(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    setObjectName(QStringLiteral("Общая"));
    head.build(this, QStringLiteral("MOTOROLA DM"));
    QWidget* p = newPanel({0.6, 0.4});
    radio = singleLed(p, width());
    terminals = ledRow(p, width());
    ptt = ledRow(p, width());
    txd = newBar(p, width());
    rxd = newBar(p, width());
    supply = valueLabel(p);
    rssi = valueLabel(p);
    addRow(p, QStringLiteral("Cоединение с радиостанцией:"), radio);
    addRow(p, QStringLiteral("Подключение терминалов управления:"), terminals);
    addRow(p, QStringLiteral("Управление РТТ:"), ptt);
    addRow(p, heading(QStringLiteral("Интерфейс USB")), nullptr);
    addRow(p, QStringLiteral("Загрузка буфера TXD:"), txd);
    addRow(p, QStringLiteral("Загрузка буфера RXD:"), rxd);
    addRow(p, QStringLiteral("Напряжение питания радиостанции, В:"), supply);
    addRow(p, QStringLiteral("Напряжение линии RSSI, В:"), rssi);
    endPanel(p);
}

void WDevReportPortNtDm::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    showBits(radio, rec[45] & 1);
    showBits(terminals, rec[44]);
    showBits(ptt, rec[46]);
    showBar(txd, rec, 36);
    showBar(rxd, rec, 32);
    supply->setText(volts(rec, 48));
    rssi->setText(volts(rec, 50));
}

WDevReportPortNtRep::WDevReportPortNtRep(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    setObjectName(QStringLiteral("Общая"));
    head.build(this, QStringLiteral("Ретраслятор"));
    QWidget* p = newPanel({0.6, 0.4});
    radio = singleLed(p, width());
    links = ledRow(p, width());
    ptt = ledRow(p, width());
    pttTimer = valueLabel(p);
    buffer = newBar(p, width());
    bat = valueLabel(p);
    rssi = valueLabel(p);
    contacts = contactRow(p, width());
    addRow(p, QStringLiteral("Cоединение с радиостанцией:"), radio);
    addRow(p, QStringLiteral("Подключение контроллеров/терминалов" ":"), links);
    addRow(p, QStringLiteral("Управление РТТ:"), ptt);
    addRow(p, QStringLiteral("Таймер сброса" " РТТ, " "сек" ".:"), pttTimer);
    addRow(p, QStringLiteral("Загрузка буфера команд" ":"), buffer);
    addRow(p, QStringLiteral("Контакт" " BAT, " "напряжение В" ":"), bat);
    addRow(p, QStringLiteral("Контакт" " RSSI, " "напряжение В" ":"), rssi);
    addRow(p, QStringLiteral("Активный уровень контактов" ":"), contacts);
    endPanel(p);
}

void WDevReportPortNtRep::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    showBits(radio, rec[45] & 1);
    showBits(links, rec[44]);
    showBits(ptt, rec[46]);
    pttTimer->setText(secText(RepText::word(rec, 52)));
    showBar(buffer, rec, 32);
    bat->setText(volts(rec, 48));
    rssi->setText(volts(rec, 50));
    showBits(contacts, rec[54]);
}
