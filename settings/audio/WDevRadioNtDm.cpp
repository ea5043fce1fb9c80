/*
 * Two pages edit different fields of the same dm block of a radio port: one the control modes and
 * network service ports, the other the TCP connection timing. Both build their rows, apply
 * defaults in the constructor and are later loaded over them. Neither Store refuses, and each
 * leaves the other page's fields alone, so both have to run for a complete block. Times are shown
 * in milliseconds but stored in units of 31.25 ms.
 */
#include "settings/audio/WDevRadioNtDm.h"
#include "config/DevAudioCfg.h"
#include "widgets/FitSize.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QSpinBox>
#include <cmath>

namespace {
QSpinBox* newSpin(int lo, int hi, int w)
{
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    fixSpinSize(s, QSize(w, 20));
    return s;
}

// The lowest value is one unit, so a stored time is never 0.
QDoubleSpinBox* newTime(double hi)
{
    auto* s = new QDoubleSpinBox;
    s->setDecimals(2);
    s->setRange(31.25, hi);
    s->setSingleStep(31.25);
    fixSpinSize(s, QSize(60, 20));
    return s;
}

// Partial units are cut off: 100 ms gives 3, which loads again as 93.75.
quint16 units(const QDoubleSpinBox* s) { return quint16(std::floor(s->value() / 31.25)); }
} // namespace

WDevRadioNtDm::WDevRadioNtDm(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    QWidget* box = newRowBox(0.7);
    auto* grid = static_cast<QGridLayout*>(box->layout());
    grid->setContentsMargins(2, 5, 2, 2);
    const QSize comboSize(int(width() * 0.35 - 2), 20);
    ptt = new QComboBox;
    ptt->setFixedSize(comboSize);
    ptt->addItem(QStringLiteral("Дискретный выход"), 0);
    ptt->addItem(QStringLiteral("Usb интерфейс"), 1);
    csq = new QComboBox;
    csq->setFixedSize(comboSize);
    csq->addItem(QStringLiteral("Oтключено"), 0);
    csq->addItem(QStringLiteral("Usb интерфейс"), 1);
    // Setting a value below the range raises it to the minimum, so a stored port of 0 loads as
    // 1025. The DHCP boxes start at 0 because their usual ports, 67 and 68, lie below 1025.
    loc = newSpin(1025, 65535, 65);
    tel = newSpin(1025, 65535, 65);
    tms = newSpin(1025, 65535, 65);
    ars = newSpin(1025, 65535, 65);
    dhcpServer = newSpin(0, 65535, 65);
    dhcpClient = newSpin(0, 65535, 65);
    xcmpServer = newSpin(1025, 65535, 65);
    xcmpClient = newSpin(1025, 65535, 65);

    addRow(box, QStringLiteral("Режим управления") + QStringLiteral(" РТТ:"), ptt);
    addRow(box, QStringLiteral("Режим управления") + QStringLiteral(" CSQ:"), csq);
    addRow(box, QStringLiteral("Порты сетевых служб радиостанции"), nullptr);
    addRow(box, QStringLiteral("Местоположения") + QStringLiteral(":"), loc);
    addRow(box, QStringLiteral("Телеметрии") + QStringLiteral(":"), tel);
    addRow(box, QStringLiteral("Текстовых сообщений") + QStringLiteral(":"), tms);
    addRow(box, QStringLiteral("Авторегистрации") + QStringLiteral(":"), ars);
    if (level == 7 || level == 10) {
        addRow(box, QStringLiteral("Сервер") + QStringLiteral(" DHCP:"), dhcpServer);
        addRow(box, QStringLiteral("Клиент") + QStringLiteral(" DHCP:"), dhcpClient);
        addRow(box, QStringLiteral("Сервер") + QStringLiteral(" XCMP:"), xcmpServer);
        addRow(box, QStringLiteral("Клиент") + QStringLiteral(" XCMP:"), xcmpClient);
    } else {
        // Not laid out at this level; the values still load, store and reset.
        for (QSpinBox* s : {dhcpServer, dhcpClient, xcmpServer, xcmpClient}) {
            // The boxes were created without a parent and no row takes them in, so the parent is
            // set here to own and delete them.
            s->setParent(box);
            s->hide();
        }
    }
    setObjectName(QStringLiteral("Параметры"));
    Defaults();
    endRowBox(box);
}

// Each service port is held twice in the block; the second copy is the one shown.
void WDevRadioNtDm::Load(const quint8* block)
{
    const auto* c = reinterpret_cast<const RadioPortCfg*>(block);
    setComboData(ptt, c->dm.ctrl & 1);
    setComboData(csq, (c->dm.ctrl >> 1) & 1);
    loc->setValue(c->dm.loc2);
    tel->setValue(c->dm.tel2);
    tms->setValue(c->dm.tms2);
    ars->setValue(c->dm.ars2);
    dhcpServer->setValue(c->dm.dhcpServer);
    dhcpClient->setValue(c->dm.dhcpClient);
    xcmpServer->setValue(c->dm.xcmpServer);
    xcmpClient->setValue(c->dm.xcmpClient);
}

bool WDevRadioNtDm::Store(quint8* block)
{
    auto* c = reinterpret_cast<RadioPortCfg*>(block);
    RadDmBlock& d = c->dm;
    int v = 0;
    // Only the two low bits belong to this page; the others are kept. A value of 12 with both
    // boxes set to USB becomes 15. A box without a selection leaves its bit at 0.
    quint16 ctrl = quint16(d.ctrl & ~3u);
    if (comboData(ptt, &v))
        ctrl |= quint16(v & 1);
    if (comboData(csq, &v))
        ctrl |= quint16((v & 1) << 1);
    d.ctrl = ctrl;
    for (int i = 0; i < 6; ++i)
        d.zero0[i] = 0;
    // The constants and the zeroed fields are rewritten on every save, whatever the block held
    // before.
    d.fix1500 = 1500;
    d.fix127 = 127;
    for (int i = 0; i < 4; ++i)
        d.zero1[i] = d.zero2[i] = 0;
    d.dhcpClient = quint16(dhcpClient->value());
    // Both copies get the same number, so a block whose copies differed is made consistent by
    // saving.
    d.ars1 = d.ars2 = quint16(ars->value());
    d.tms1 = d.tms2 = quint16(tms->value());
    d.loc1 = d.loc2 = quint16(loc->value());
    d.tel1 = d.tel2 = quint16(tel->value());
    d.dhcpServer = quint16(dhcpServer->value());
    d.xcmpClient = quint16(xcmpClient->value());
    d.xcmpServer = quint16(xcmpServer->value());
    return true;
}

// Also called by the constructor, so it must not rely on a loaded block.
void WDevRadioNtDm::Defaults()
{
    setComboData(ptt, 0);
    setComboData(csq, 0);
    loc->setValue(4001);
    tel->setValue(4008);
    tms->setValue(4007);
    ars->setValue(4005);
    dhcpServer->setValue(67);
    dhcpClient->setValue(68);
    xcmpServer->setValue(8002);
    xcmpClient->setValue(8002);
}

// At levels where the window gives this page no tab it is still loaded and stored, so its values
// pass through the widgets and their ranges all the same.
WDevRadioNtDmTcp::WDevRadioNtDmTcp(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    QWidget* box = newRowBox(0.85);
    connTimer = newSpin(1, 100, 60);
    adaptive = new QCheckBox;
    adaptive->setFixedSize(20, 20);
    rtxTimeout = newTime(10000);
    rtxCount = newSpin(1, 100, 60);
    ackTimeout = newTime(1000);
    kaInterval = newSpin(0, 1000, 60);
    kaTimer = newSpin(0, 1000, 60);
    kaCount = newSpin(0, 100, 60);
    closeTimeout = newTime(1000);

    addRow(box, QStringLiteral("Таймер запроса на установление соединения") + QStringLiteral(", 1..100 ") +
                    QStringLiteral("сек."), connTimer);
    addRow(box, QStringLiteral("Адаптивный режим таймера повторной передачи"), adaptive);
    addRow(box, QStringLiteral("Таймаут повторной передачи") + QStringLiteral(", 31,25..10000 ") +
                    QStringLiteral("мсек."), rtxTimeout);
    addRow(box, QStringLiteral("Количество повторных передач") + QStringLiteral(", 1..100"), rtxCount);
    addRow(box, QStringLiteral("Таймаут подтверждения приема") + QStringLiteral(", 31,25..1000 ") +
                    QStringLiteral("мсек."), ackTimeout);
    addRow(box, QStringLiteral("Интервал") + QStringLiteral(" KEEPALIVE, 0..1000 ") + QStringLiteral("сек."),
           kaInterval);
    addRow(box, QStringLiteral("Таймер") + QStringLiteral(" KEEPALIVE, 1..1000 ") + QStringLiteral("сек."), kaTimer);
    addRow(box, QStringLiteral("Количество") + QStringLiteral(" KEEPALIVE, 1..100"), kaCount);
    addRow(box, QStringLiteral("Таймаут закрытия соединения") + QStringLiteral(", 31,25..1000 ") +
                    QStringLiteral("мсек."), closeTimeout);
    setObjectName(QStringLiteral("TCP"));
    Defaults();
    endRowBox(box);
}

void WDevRadioNtDmTcp::Load(const quint8* block)
{
    const RadDmBlock& d = reinterpret_cast<const RadioPortCfg*>(block)->dm;
    connTimer->setValue(d.connTimer);
    // Bit 1 alone is the adaptive mode; the other bits are not shown.
    adaptive->setChecked(d.tcpFlags & 2);
    // A stored 8 is shown as 250 ms. A stored 0 is below the range, shows as 31.25 and is saved
    // back as 1.
    rtxTimeout->setValue(d.rtxTimeout * 31.25);
    rtxCount->setValue(d.rtxCount);
    ackTimeout->setValue(d.ackTimeout * 31.25);
    kaInterval->setValue(d.kaInterval);
    kaTimer->setValue(d.kaTimer);
    kaCount->setValue(d.kaCount);
    closeTimeout->setValue(d.closeTimeout * 31.25);
}

bool WDevRadioNtDmTcp::Store(quint8* block)
{
    RadDmBlock& d = reinterpret_cast<RadioPortCfg*>(block)->dm;
    d.tcpZero = 0;
    d.connTimer = quint16(connTimer->value());
    // The whole word is replaced, so bits other than the adaptive one are cleared on saving.
    d.tcpFlags = adaptive->isChecked() ? 2 : 0;
    d.rtxTimeout = units(rtxTimeout);
    d.rtxCount = quint16(rtxCount->value());
    d.ackTimeout = units(ackTimeout);
    d.kaInterval = quint16(kaInterval->value());
    d.kaTimer = quint16(kaTimer->value());
    d.kaCount = quint16(kaCount->value());
    d.closeTimeout = units(closeTimeout);
    return true;
}

// The three times are whole multiples of 31.25 ms and survive storing unchanged: 250 is 8 units,
// 62.5 is 2 and 500 is 16.
void WDevRadioNtDmTcp::Defaults()
{
    connTimer->setValue(5);
    adaptive->setChecked(true);
    rtxTimeout->setValue(250);
    rtxCount->setValue(10);
    ackTimeout->setValue(62.5);
    kaInterval->setValue(5);
    kaTimer->setValue(1);
    kaCount->setValue(5);
    closeTimeout->setValue(500);
}
