/*
 * Builds the first page of a radio port's statistics window for five port modes and refreshes it
 * from the binary port report. A constructor lays out the shared head, then the panel of its mode;
 * Show drops a report with another id and passes the record on to the widgets. Four modes register
 * their rows with a record offset, so one loop rewrites them, while the GM page places and fills
 * its widgets by hand. The record comes without a length, so the caller must supply enough bytes
 * for the offsets read here.
 */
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
// One LED gets an eighth of the full row's width, the share each of the eight LEDs has there: on a
// page 400 wide that is 17.5 out of 140.
RepLedRow* singleLed(QWidget* parent, double pageWidth)
{
    return new RepLedRow(parent, 0.35 * pageWidth / 8, 20, 1, false);
}
// The label index is also the bit index that showBits uses, so the order of conPin has to follow
// the bits of the record: bit 0 lights pin 3, bit 1 pin 16.
RepLedRow* contactRow(QWidget* parent, double pageWidth)
{
    auto* row = new RepLedRow(parent, 0.35 * pageWidth, 20, 8, false);
    for (quint8 i = 0; i < 8; ++i)
        row->setText(i, QString::fromLatin1(conPin[i]));
    return row;
}
// Bit i drives LED i, lowest bit first, for as many LEDs as the row has. The value 0x05 lights
// LEDs 0 and 2 of eight; a single LED reacts to bit 0 alone and higher bits are ignored.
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
// Two adjacent words make a load: the amount used at usedAt and the buffer size two bytes later. A
// bar registered at 32 therefore also reads bytes 34 and 35.
void showBar(QProgressBar* bar, const uchar* rec, int usedAt)
{
    bar->setValue(RepText::barValue(RepText::word(rec, usedAt), RepText::word(rec, usedAt + 2)));
}
QString volts(const uchar* rec, int at) { return fixText(RepText::word(rec, at)); }
} // namespace

// Creates the head as a panel of its own and closes it with a line, so it has to run before the
// panel of the mode's rows is started. The widgets must exist before the first show, which uses
// them unchecked.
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

// The mode text is fixed at build time and is not rewritten here. Byte 30 holds one bit per
// channel, and the reset counter is a signed 32-bit value in bytes 40 to 43.
void RepPortHead::show(const uchar* rec) const
{
    showBits(channels, rec[30]);
    resets->setText(RepText::decSigned(RepText::dword(rec, 40)));
}

// Has to come before any row or heading, because those put their widgets into this panel and take
// the page width from here; end() then closes the panel.
void RepPortRows::begin(WDevReportPage* page)
{
    this->page = page;
    panel = page->newPanel({0.6, 0.4});
}

// The widget class chosen here must agree with the casts in show and in led, bar and label, which
// are static and unchecked. A new kind needs a branch in both switches.
QWidget* RepPortRows::make(Kind kind) const
{
    const double w = page->width();
    switch (kind) {
    case Led:
        return singleLed(panel, w);
    case Leds:
        return ledRow(panel, w);
    case Contacts:
        return contactRow(panel, w);
    case Bar:
    case HiddenBar:
        return newBar(panel, w);
    case Volts:
    case Seconds:
        break;
    }
    return WDevReportPage::valueLabel(panel);
}

// Creates the widget, places it and remembers it with its offset, in one call, so a row cannot be
// displayed without also being refreshed by show.
QWidget* RepPortRows::add(const QString& caption, Kind kind, int at)
{
    QWidget* widget = make(kind);
    // A hidden bar belongs to the panel but to no layout row. Without hide() it would appear at
    // the panel's corner together with its parent. It is still registered below, so its value
    // stays current.
    if (kind == HiddenBar)
        widget->hide();
    else
        WDevReportPage::addRow(panel, caption, widget);
    fields.append({kind, at, widget});
    return widget;
}

// Walks the fields in the order they were added. Headings are not registered and keep their text.
void RepPortRows::show(const uchar* rec) const
{
    for (const Field& f : fields) {
        switch (f.kind) {
        case Led:
        case Leds:
        case Contacts:
            showBits(static_cast<RepLedRow*>(f.widget), rec[f.at]);
            break;
        case Bar:
        case HiddenBar:
            showBar(static_cast<QProgressBar*>(f.widget), rec, f.at);
            break;
        case Volts:
            static_cast<QLabel*>(f.widget)->setText(volts(rec, f.at));
            break;
        case Seconds:
            static_cast<QLabel*>(f.widget)->setText(secText(RepText::word(rec, f.at)));
            break;
        }
    }
}

WDevReportPortNtAud::WDevReportPortNtAud(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    setObjectName(QStringLiteral("Общая"));
    head.build(this, QStringLiteral("Транзит аудио"));
    rows.begin(this);
    port = rows.led(QStringLiteral("Подключение аудио порта:"), RepPortRows::Led, 45);
    terminals = rows.led(QStringLiteral("Подключение терминалов управления:"), RepPortRows::Leds, 44);
    // Below or above level 10 the bar is created hidden, so the buffer pointer is valid at any
    // level.
    buffer = rows.bar(QStringLiteral("Загрузка буфера терминалов:"), 32, level == 10);
    rows.end();
}

// The parameter hides the member of the same name, hence this->id. A report for another port
// leaves the page as it was.
void WDevReportPortNtAud::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    rows.show(rec);
}

WDevReportPortNtSm::WDevReportPortNtSm(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    setObjectName(QStringLiteral("Общая"));
    head.build(this, QStringLiteral("Радио" " IO"));
    rows.begin(this);
    radio = rows.led(QStringLiteral("Cоединение с радиостанцией:"), RepPortRows::Led, 45);
    terminals = rows.led(QStringLiteral("Подключение терминалов управления:"), RepPortRows::Leds, 44);
    ptt = rows.led(QStringLiteral("Управление РТТ:"), RepPortRows::Leds, 46);
    buffer = rows.bar(QStringLiteral("Загрузка буфера команд:"), 32);
    bat = rows.label(QStringLiteral("Контакт BAT, напряжение В:"), RepPortRows::Volts, 48);
    rssi = rows.label(QStringLiteral("Контакт RSSI, напряжение В:"), RepPortRows::Volts, 50);
    contacts = rows.led(QStringLiteral("Активный уровень контактов:"), RepPortRows::Contacts, 52);
    rows.end();
}

void WDevReportPortNtSm::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    rows.show(rec);
}

// Lays out its own grid because some rows pair an LED with a value, which the two-column rows of
// RepPortRows do not offer.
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
    // With w = 400 the captions get 238, the LED column 30 and the value column 128, so the last
    // two share the right 0.4 of the page.
    grid->setColumnMinimumWidth(0, int(0.6 * w - 2));
    grid->setColumnMinimumWidth(1, 30);
    grid->setColumnMinimumWidth(2, int(0.4 * w - 32));
    // A row: the caption, then an LED and a value, or one widget over both columns.
    auto row = [&](const QString& caption, QWidget* first, QWidget* second) {
        // Read once before anything is added, since the first addWidget already raises the count
        // and the second widget would land a row lower.
        const int r = grid->rowCount();
        grid->addWidget(new QLabel(caption, p), r, 0, Qt::AlignLeft);
        if (second) {
            grid->addWidget(first, r, 1, Qt::AlignLeft);
            grid->addWidget(second, r, 2, Qt::AlignLeft);
        } else {
            // A widget without a partner spans both right-hand columns, as a full LED row or a bar
            // is wider than the 30 of the LED column.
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

// The record layout differs from the other modes: bytes 44 to 51 are two 32-bit counters here, so
// the LED bits start at 52 and the voltages at 58. Offsets must not be copied between modes.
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
    // One byte carries both line states, BAT in bit 0 and VDD in bit 1: a value of 2 shows BAT off
    // and VDD on.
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
    rows.begin(this);
    radio = rows.led(QStringLiteral("Cоединение с радиостанцией:"), RepPortRows::Led, 45);
    terminals = rows.led(QStringLiteral("Подключение терминалов управления:"), RepPortRows::Leds, 44);
    ptt = rows.led(QStringLiteral("Управление РТТ:"), RepPortRows::Leds, 46);
    rows.heading(QStringLiteral("Интерфейс USB"));
    txd = rows.bar(QStringLiteral("Загрузка буфера TXD:"), 36);
    rxd = rows.bar(QStringLiteral("Загрузка буфера RXD:"), 32);
    supply = rows.label(QStringLiteral("Напряжение питания радиостанции, В:"), RepPortRows::Volts, 48);
    rssi = rows.label(QStringLiteral("Напряжение линии RSSI, В:"), RepPortRows::Volts, 50);
    rows.end();
}

void WDevReportPortNtDm::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    rows.show(rec);
}

WDevReportPortNtRep::WDevReportPortNtRep(QWidget* area, int level)
    : WDevReportPage(area, level, 0)
{
    need = PortBytes;
    setObjectName(QStringLiteral("Общая"));
    head.build(this, QStringLiteral("Ретраслятор"));
    rows.begin(this);
    radio = rows.led(QStringLiteral("Cоединение с радиостанцией:"), RepPortRows::Led, 45);
    links = rows.led(QStringLiteral("Подключение контроллеров/терминалов:"), RepPortRows::Leds, 44);
    ptt = rows.led(QStringLiteral("Управление РТТ:"), RepPortRows::Leds, 46);
    // The timer word occupies bytes 52 and 53, which is why the contact bits sit at 54 on this
    // page and at 52 on the I/O page.
    pttTimer = rows.label(QStringLiteral("Таймер сброса РТТ, сек.:"), RepPortRows::Seconds, 52);
    buffer = rows.bar(QStringLiteral("Загрузка буфера команд:"), 32);
    bat = rows.label(QStringLiteral("Контакт BAT, напряжение В:"), RepPortRows::Volts, 48);
    rssi = rows.label(QStringLiteral("Контакт RSSI, напряжение В:"), RepPortRows::Volts, 50);
    contacts = rows.led(QStringLiteral("Активный уровень контактов:"), RepPortRows::Contacts, 54);
    rows.end();
}

void WDevReportPortNtRep::Show(quint8 id, const uchar* rec)
{
    if (id != this->id)
        return;
    head.show(rec);
    rows.show(rec);
}
