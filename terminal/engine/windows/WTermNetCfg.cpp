/*
 * Edits the record of one terminal IP channel through two pages that share it. The window passes
 * loadAll, storeAll and defaultsAll on to its pages, and a page moves its own fields between its
 * widgets and the same TTermNetCfg. The first page holds the flags, name, addresses and ports,
 * with check boxes that lock or reshape other fields; the second holds the five RTCP periods.
 * Addresses are dotted text in the widgets and 32-bit values in the record. An address that does
 * not read makes Store return false, and storeAll with it except at level 0.
 */
#include "terminal/engine/windows/WTermNetCfg.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Units of the channel name in the record, one UTF-16 unit each; a name that fills all ten has no
// terminating zero.
constexpr int NameUnits = 10;
// A controller name of 60 bytes likewise ends without a zero, so a reader must stop at this count
// too.
constexpr int CtrlNameBytes = 60;
const char* const AddrMask = "000.000.000.000;";

QWidget* gridPanel(QWidget* page, QGridLayout** grid, int hSpacing, int vSpacing)
{
    auto* panel = new QWidget(page);
    // The width is read once, while the page is built; a page resized later keeps this panel
    // width.
    panel->setFixedWidth(page->width());
    *grid = new QGridLayout(panel);
    (*grid)->setContentsMargins(2, 2, 2, 2);
    (*grid)->setHorizontalSpacing(hSpacing);
    (*grid)->setVerticalSpacing(vSpacing);
    return panel;
}

// Serves the RTCP periods as well as the ports. The spin box clamps to lo and hi, so a loaded
// value outside the range shows as the nearer bound and is stored back as that.
QSpinBox* portBox(QWidget* parent, int lo, int hi)
{
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setFixedSize(60, 20);
    return s;
}

// An address as typed (the IPv4 mask leaves blanks and leading zeros) read as a
// 32-bit value, first octet on top; false when it does not read as one.
bool readAddr(const QString& text, quint32* out)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 v = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const QString digits = p.trimmed();
        // Base 10 is given outright so that a leading zero changes nothing: "010" is 10, not octal
        // 8. An empty octet, as in "10..0.1", fails.
        const uint b = digits.toUInt(&ok, 10);
        if (!ok || digits.isEmpty() || b > 255)
            return false;
        v = v << 8 | b;
    }
    *out = v;
    return true;
}

} // namespace

WTermNetCfgPage::WTermNetCfgPage(QWidget* area, int level_, int channel_)
    : WPageBase(area), level(level_), channel(channel_)
{
}

// ---- "Параметры" ------------------------------------------------------

QStringList WTermNetCfgApp::hostAddresses()
{
    QStringList out;
    // Looks up the computer's own name and waits for the answer, so building the page can pause
    // here. A failed lookup gives an empty list.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            out << a.toString();
    return out;
}

WTermNetCfgApp::WTermNetCfgApp(QWidget* area, int level, int channel)
    : WTermNetCfgPage(area, level, channel)
{
    QGridLayout* grid;
    QWidget* panel = gridPanel(this, &grid, 2, 1);
    const int w = width();
    grid->setColumnMinimumWidth(0, int(0.7 * w - 2));
    grid->setColumnMinimumWidth(1, int(0.3 * w - 2));
    const int fieldWidth = int(0.3 * w - 2);

    auto check = [panel] {
        auto* c = new QCheckBox(panel);
        c->setFixedSize(20, 20);
        return c;
    };
    run = check();
    name = new QLineEdit(panel);
    name->setFixedSize(fieldWidth, 20);
    // Keeps the typed name within what Store writes to the record.
    name->setMaxLength(NameUnits);
    automatic = check();
    iface = new QComboBox(panel);
    iface->setFixedSize(fieldWidth, 20);
    xcmpPort = portBox(panel, 1025, 65535);
    for (QSpinBox*& s : udpPort)
        s = portBox(panel, 1025, 65535);
    byAddr = check();
    ctrl = new QLineEdit(panel);
    ctrl->setFixedSize(fieldWidth, 20);
    ctrlPort = portBox(panel, 1025, 65535);

    const QString tcpPort = QStringLiteral("TCP ") + tr("порт") + QStringLiteral(" XCMP ") + tr("протокола")
        + QStringLiteral(", 1025..65535");
    addRow(panel, tr("Разрешить работу канала") + QStringLiteral(":"), run);
    addRow(panel, tr("Название IP канала") + QStringLiteral(":"), name);
    addRow(panel, tr("Разрешить автовыбор параметров") + QStringLiteral(":"), automatic);
    addRow(panel, tr("Адрес сетевого интерфеса") + QStringLiteral(":"), iface);
    addRow(panel, tcpPort, xcmpPort);
    addRow(panel, QStringLiteral("UDP ") + tr("порт аудио потока") + QStringLiteral(", 1025..65535"), udpPort[0]);
    const char* const services[4] = {" ARS", " TMS", " Location", " Telemetry"};
    for (int s = 0; s < 4; ++s)
        addRow(panel, QStringLiteral("UDP ") + tr("порт сервиса") + QLatin1String(services[s])
                   + QStringLiteral(", 1025..65535"),
               udpPort[s + 1]);
    addRow(panel, tr("Выбор адресации контроллера") + QStringLiteral(" IP/DNS:"), byAddr);
    addRow(panel, tr("Сетевой адрес контроллера") + QStringLiteral(":"), ctrl);
    addRow(panel, tcpPort, ctrlPort);

    // The size hint counts the rows, so it is taken after the last addRow.
    panel->setFixedHeight(panel->sizeHint().height());
    // The window takes the tab's title from the object name.
    setObjectName(QStringLiteral("Параметры"));
    Defaults();
    // Filled once, after the first defaults; the boxes' slots are connected in the
    // same step, so building the page runs none of them.
    iface->addItems(hostAddresses());
    iface->setCurrentIndex(iface->count() ? 0 : -1);
    connect(run, &QCheckBox::toggled, this, &WTermNetCfgApp::toggledRun);
    connect(automatic, &QCheckBox::toggled, this, &WTermNetCfgApp::toggledAuto);
    connect(byAddr, &QCheckBox::toggled, this, &WTermNetCfgApp::toggledAddr);
    addWidget(panel);
}

// Leaves run itself enabled, so that a channel switched off can be switched on again.
void WTermNetCfgApp::toggledRun(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{name, automatic, iface, xcmpPort, udpPort[0], udpPort[1],
                                                      udpPort[2], udpPort[3], udpPort[4], byAddr, ctrl, ctrlPort})
        w->setEnabled(on);
}

// Automatic choice locks the local interface and ports but not the controller's fields. Store
// still writes the locked values.
void WTermNetCfgApp::toggledAuto(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{iface, xcmpPort, udpPort[0], udpPort[1], udpPort[2],
                                                      udpPort[3], udpPort[4]})
        w->setEnabled(!on);
}

void WTermNetCfgApp::toggledAddr(bool on)
{
    // Text of one form does not suit the other, so every call empties the field; Load must set the
    // text after this call, not before.
    ctrl->clear();
    if (on) {
        ctrl->setMaxLength(15);
        ctrl->setInputMask(QString::fromLatin1(AddrMask));
    } else {
        // The mask goes first: while one is set, QLineEdit ignores setMaxLength.
        ctrl->setInputMask(QString());
        ctrl->setMaxLength(CtrlNameBytes);
    }
}

void WTermNetCfgApp::Load(const TTermNetCfg& c)
{
    QString n;
    for (int i = 0; i < NameUnits && c.name[i]; ++i)
        n += QChar(c.name[i]);
    name->setText(n);
    run->setChecked(c.flags & 1);
    // setChecked emits toggled only when the state changes, so each slot is also called directly
    // to bring the fields in line with the loaded flags.
    toggledRun(run->isChecked());
    automatic->setChecked(c.flags & 2);
    toggledAuto(automatic->isChecked());
    byAddr->setChecked(c.flags & 4);
    toggledAddr(byAddr->isChecked());

    // The first address stands unless the loop finds the stored one among those listed. They are
    // compared as values, not as text.
    if (iface->count())
        iface->setCurrentIndex(0);
    for (int i = 0; i < iface->count(); ++i) {
        quint32 a = 0;
        if (readAddr(iface->itemText(i), &a) && a == c.ifAddr) {
            iface->setCurrentIndex(i);
            break;
        }
    }
    xcmpPort->setValue(c.xcmpPort);
    for (int s = 0; s < 5; ++s)
        udpPort[s]->setValue(c.udpPort[s]);
    // Bit 4 tells which of the two controller fields of the record is in use; the other is not
    // shown.
    if (c.flags & 4) {
        ctrl->setText(QHostAddress(c.ctrlAddr).toString());
    } else {
        QString host;
        for (int i = 0; i < CtrlNameBytes && c.ctrlName[i]; ++i)
            host += QChar::fromLatin1(char(c.ctrlName[i]));
        ctrl->setText(host);
    }
    ctrlPort->setValue(c.ctrlPort);
}

bool WTermNetCfgApp::Store(TTermNetCfg& c)
{
    // The flags are rebuilt whole from the three boxes: run and byAddr without automatic give 1 |
    // 4 = 5.
    c.flags = quint16((run->isChecked() ? 1 : 0) | (automatic->isChecked() ? 2 : 0) | (byAddr->isChecked() ? 4 : 0));
    const QString n = name->text();
    for (int i = 0; i < NameUnits; ++i)
        c.name[i] = i < n.size() ? n.at(i).unicode() : 0;

    quint32 local = 0;
    // Flags and name are already in c here, so after a false return c may be partly written.
    if (!readAddr(iface->currentText(), &local))
        return false;
    c.ifAddr = local;
    c.xcmpPort = quint16(xcmpPort->value());
    for (int s = 0; s < 5; ++s)
        c.udpPort[s] = quint16(udpPort[s]->value());

    // Only the field of the chosen form is written; the other keeps what c already held.
    if (byAddr->isChecked()) {
        quint32 a = 0;
        if (!readAddr(ctrl->text(), &a))
            return false;
        c.ctrlAddr = a;
    } else {
        const QString host = ctrl->text();
        // One byte a character, as Load reads it back, with zeros to the end so that no tail of a
        // longer earlier name remains.
        for (int i = 0; i < CtrlNameBytes; ++i)
            c.ctrlName[i] = i < host.size() ? quint8(host.at(i).unicode() & 0xFF) : 0;
    }
    c.ctrlPort = quint16(ctrlPort->value());
    return true;
}

void WTermNetCfgApp::Defaults()
{
    run->setChecked(true);
    automatic->setChecked(true);
    byAddr->setChecked(true);
    name->setText(tr("Радио") + QStringLiteral(" ") + QString::number(channel + 1));
    if (iface->count())
        iface->setCurrentIndex(0);
    // Channels count from 0: channel 2 is named "Радио 3" and gets 30012 for every port on the
    // page.
    const int port = 30010 + channel;
    xcmpPort->setValue(port);
    for (QSpinBox* s : udpPort)
        s->setValue(port);
    ctrlPort->setValue(port);
    // Set here and not left to toggledAddr, which does not run while the page is being built, nor
    // later if byAddr was already ticked. The text comes last because toggledAddr would clear it.
    ctrl->setMaxLength(15);
    ctrl->setInputMask(QString::fromLatin1(AddrMask));
    ctrl->setText(QStringLiteral("10.254.254.10"));
}

// ---- "Опции" ----------------------------------------------------------

WTermNetCfgOpt::WTermNetCfgOpt(QWidget* area, int level, int channel)
    : WTermNetCfgPage(area, level, channel)
{
    QGridLayout* grid;
    QWidget* panel = gridPanel(this, &grid, 2, 2);
    const int w = width();
    grid->setColumnMinimumWidth(0, int(0.75 * w - 2));
    grid->setColumnMinimumWidth(1, int(0.25 * w - 2));
    const char* const services[4] = {" ARS", " TMS", " Location", " Telemetry"};
    // Slot 0 is the audio stream and the services follow from slot 1, so slot 2 takes services[1],
    // " TMS".
    for (int s = 0; s < 5; ++s) {
        period[s] = portBox(panel, 1, 100);
        const QString what = s == 0 ? tr("таймер аудио потока")
                                    : tr("таймер сервиса") + QLatin1String(services[s - 1]);
        addRow(panel, QStringLiteral("RTCP ") + what + QStringLiteral(", 1..100 ") + tr("сек.") + QStringLiteral(":"),
               period[s]);
    }
    panel->setFixedHeight(panel->sizeHint().height());
    setObjectName(QStringLiteral("Опции"));
    Defaults();
    addWidget(panel);
}

void WTermNetCfgOpt::Load(const TTermNetCfg& c)
{
    // The boxes hold 1..100, so a stored 0 shows as 1.
    for (int s = 0; s < 5; ++s)
        period[s]->setValue(c.rtcpPeriod[s]);
}

bool WTermNetCfgOpt::Store(TTermNetCfg& c)
{
    for (int s = 0; s < 5; ++s)
        c.rtcpPeriod[s] = quint16(period[s]->value());
    return true;
}

void WTermNetCfgOpt::Defaults()
{
    for (QSpinBox* s : period)
        s->setValue(1);
}

// ---- the window -------------------------------------------------------

WTermNetCfg::WTermNetCfg(QWidget* parent, TTermNetCfg* cfg, int channel_, int level)
    : WSettingsWin(parent, cfg, int(sizeof *cfg), level, Frame{":/images/net_channel.png"}), channel(channel_)
{
    QTabWidget* area = tabs();
    pages[0] = new WTermNetCfgApp(area, level, channel);
    pages[1] = new WTermNetCfgOpt(area, level, channel);
    const bool all = level == 4 || level == 10;
    // The pages fill the slots from the front, since each loop over them stops at the first empty
    // one. A page without a tab still loads, stores and takes defaults; it is hidden because, as a
    // child of the tab widget, it would otherwise be shown along with it.
    for (int i = 0; i < PageSlots && pages[i]; ++i) {
        if (i == 0 || all)
            area->addTab(pages[i], pages[i]->objectName());
        else
            pages[i]->hide();
    }
    finish();
}

WTermNetCfg::~WTermNetCfg()
{
    // Clearing the tab widget removes the pages without deleting them, so they are deleted here,
    // tabbed or not.
    tabs()->clear();
    for (WTermNetCfgPage*& p : pages) {
        delete p;
        p = nullptr;
    }
}

void WTermNetCfg::loadAll(const void* w)
{
    for (int i = 0; i < PageSlots && pages[i]; ++i)
        pages[i]->Load(*static_cast<const TTermNetCfg*>(w));
}

bool WTermNetCfg::storeAll(void* w)
{
    // At level 0 a page's refusal is passed over and the next page still stores; at other levels
    // the first refusal ends the loop.
    for (int i = 0; i < PageSlots && pages[i]; ++i)
        if (!pages[i]->Store(*static_cast<TTermNetCfg*>(w)) && level() != 0)
            return false;
    return true;
}

void WTermNetCfg::defaultsAll()
{
    for (int i = 0; i < PageSlots && pages[i]; ++i)
        pages[i]->Defaults();
}
