/*
 * Edits the PHY register writes in a working copy, through mode controls and through hexadecimal
 * fields. A mode control changes bits in work and calls loadForm, which refreshes both the
 * controls and the hex fields. Save and Test begin with readForm, so what they pass on is the
 * content of the hex fields. Save then copies work over the block and asks to be closed, while
 * Test sends it to the controller and leaves the block alone.
 */
#include "settings/network/WPhy.h"
#include "link/TDevThread.h"
#include "settings/network/HexField.h"
#include <cstring>

namespace {
// Entries that the mode controls change.
constexpr int EntMdix = 0; // SWSCR3: bits 5 and 6, MDI/MDIX switch
constexpr int EntMode = 2; // SWSCR1: bit 14 auto MDI/MDIX, bit 13 auto-negotiation, bits 12-11 mode
constexpr int EntPbo = 5;  // PBO: transmit power choice
constexpr quint16 BitAutoMdi = 1 << 14;
constexpr quint16 BitAutoNeg = 1 << 13;
constexpr quint16 BitsMdix = 0x0060;
constexpr int ModeShift = 11;
// Equals 0x1800, the two bits that hold the number of the chosen mode button.
constexpr quint16 ModeMask = 3 << ModeShift;

const char* const RegNames[PhyEntries] = {"SWSCR3", "SWSCR2", "SWSCR1", "MISR1", "PHYSCR", "PBO",
                                          "Rsrv0",  "Rsrv1",  "Rsrv2",  "Rsrv3", "Rsrv4",  "Rsrv5",
                                          "Rsrv6",  "Rsrv7",  "Rsrv8",  "Rsrv9"};
} // namespace

// Regs, Defaults and RegNames are parallel tables: entry 2 is SWSCR1, register 9, default 0xF801.
// The Ent constants index the same order, so an entry moved in one place must be moved in all.
const quint16 WPhy::Regs[PhyEntries] = {11, 10, 9, 18, 17, 174, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const quint16 WPhy::Defaults[PhyEntries] = {0x0000, 0x0004, 0xF801, 0x0020, 0x010B, 0x0001, 0, 0,
                                            0,      0,      0,      0,      0,      0,      0, 0};

WPhy::WPhy(TDevThread* lnk, DevIdent*, PhyCfg* blk, int level, bool connected)
    : QWidget(nullptr)
    , block(blk)
    , work(new PhyCfg)
    , link(lnk)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui.setupUi(this);
    memcpy(work.get(), block, sizeof(PhyCfg));
    ui.bTest->setEnabled(connected);
    connect(ui.bReset, &QPushButton::clicked, this, &WPhy::Default);
    connect(ui.bSave, &QPushButton::clicked, this, &WPhy::Save);
    connect(ui.bClose, &QPushButton::clicked, this, &WPhy::Quit);
    connect(ui.bTest, &QPushButton::clicked, this, &WPhy::Test);
    ui.tabs->setCurrentIndex(0);
    // removeTab hides the page without deleting it, so the hex fields on it still exist and
    // readForm can keep using them at every level.
    if (level != 4 && level != 10)
        ui.tabs->removeTab(1);
    // The ids are the values of the two mode bits, which lets loadForm and ModeAN convert between
    // button and bits by shifting.
    ui.modeAN->setId(ui.An0, 0);
    ui.modeAN->setId(ui.An1, 1);
    ui.modeAN->setId(ui.An2, 2);
    ui.modeAN->setId(ui.An3, 3);
    const char* const lengths[5] = {"150 ", "140 ", "100 ", "70 ", "5 "};
    // The list position is the value stored for PBO, so the order matters: the default of 1
    // selects the 140 m entry.
    for (const char* l : lengths)
        ui.Pbo->addItem(QLatin1String(l) + tr("м"));
    for (int i = 0; i < PhyEntries; ++i) {
        // Register numbers come from the table, whatever the block held, while the values stay.
        // This precedes the level 0 branch so that the defaults stored there carry the right
        // numbers too.
        work->e[i].reg = Regs[i];
        ui.name[i]->setText(QLatin1String(RegNames[i]));
    }
    if (level == 0) {
        Default();
        memcpy(block, work.get(), sizeof(PhyCfg));
        close();
        return;
    }
    if (link)
        connect(link, &TDevThread::conn, this, &WPhy::Conn);
    // The form is filled before the mode signals are connected, so showing the stored values does
    // not run the slots that edit them.
    loadForm();
    connect(ui.chkMDI, &QCheckBox::toggled, this, &WPhy::ChkMDI);
    connect(ui.modeMDI, &QRadioButton::toggled, this, &WPhy::ModeMDI);
    connect(ui.chkAN, &QCheckBox::toggled, this, &WPhy::ChkAN);
    connect(ui.modeAN, &QButtonGroup::idPressed, this, &WPhy::ModeAN);
    connect(ui.Pbo, qOverload<int>(&QComboBox::currentIndexChanged), this, &WPhy::ModePBO);
}

WPhy::~WPhy() = default;

void WPhy::loadForm()
{
    for (int i = 0; i < PhyEntries; ++i)
        ui.D[i]->setText(hexText(work->e[i].val, 4));
    // Once the signals are connected, a box whose state changes here calls its slot, which calls
    // loadForm again. This ends because setting a box to the state it already has emits nothing.
    const quint16 mode = work->e[EntMode].val;
    ui.chkMDI->setChecked(mode & BitAutoMdi);
    ui.modeMDI->setEnabled(!(mode & BitAutoMdi));
    ui.modeMDI->setChecked(work->e[EntMdix].val & BitsMdix);
    const bool an = mode & BitAutoNeg;
    ui.chkAN->setChecked(an);
    if (QAbstractButton* b = ui.modeAN->button((mode & ModeMask) >> ModeShift))
        b->setChecked(true);
    ui.Pbo->setCurrentIndex(work->e[EntPbo].val);
    // With auto-negotiation on, the mode names a set of speeds to offer. With it off, the mode is
    // one fixed setting: the high bit selects 100 Mbit/s and the low bit full duplex.
    if (an) {
        const QString o = tr("или");
        ui.sAn0->setText(QStringLiteral("10Base-T, Half ") + o + QStringLiteral(" Full-Duplex"));
        ui.sAn1->setText(QStringLiteral("100Base-TX, Half ") + o + QStringLiteral(" Full-Duplex"));
        ui.sAn2->setText(QStringLiteral("10Base-T ") + o + QStringLiteral(" 100Base-Tx, Half-Duplex"));
        ui.sAn3->setText(QStringLiteral("10Base-T ") + o + QStringLiteral(" 100Base-TX, Half ") + o +
                         QStringLiteral(" Full-Duplex"));
    } else {
        ui.sAn0->setText(QStringLiteral("10Base-T, Half-Duplex"));
        ui.sAn1->setText(QStringLiteral("10Base-T, Full-Duplex"));
        ui.sAn2->setText(QStringLiteral("100Base-Tx, Half-Duplex"));
        ui.sAn3->setText(QStringLiteral("100Base-TX, Full-Duplex"));
    }
}

void WPhy::readForm()
{
    for (int i = 0; i < PhyEntries; ++i)
        work->e[i].val = quint16(hexValue(ui.D[i]->text()));
}

void WPhy::ChkMDI(bool on)
{
    quint16 v = work->e[EntMode].val;
    work->e[EntMode].val = on ? quint16(v | BitAutoMdi) : quint16(v & ~BitAutoMdi);
    ui.modeMDI->setEnabled(!on);
    loadForm();
}

void WPhy::ModeMDI(bool on)
{
    // Both MDIX bits move together, so 0x0000 becomes 0x0060 and back, and the other bits of the
    // entry are kept.
    const quint16 v = work->e[EntMdix].val;
    work->e[EntMdix].val = on ? quint16(v | BitsMdix) : quint16(v & ~BitsMdix);
    loadForm();
}

void WPhy::ChkAN(bool on)
{
    const quint16 v = work->e[EntMode].val;
    work->e[EntMode].val = on ? quint16(v | BitAutoNeg) : quint16(v & ~BitAutoNeg);
    loadForm();
}

void WPhy::ModeAN(int id)
{
    const quint16 v = work->e[EntMode].val;
    // Replaces the two mode bits and keeps the rest: 0xF801 with id 1 becomes 0xE001 with the bits
    // cleared, then 0xE801. The slot listens to idPressed, which setChecked in loadForm does not
    // emit, so it is not re-entered.
    work->e[EntMode].val = quint16((v & ~ModeMask) | ((id & 3) << ModeShift));
    loadForm();
}

// A stored choice beyond the list leaves the box without a current item; that state is
// not a choice and changes nothing.
void WPhy::ModePBO(int index)
{
    if (index < 0)
        return;
    work->e[EntPbo].val = quint16(index);
    loadForm();
}

void WPhy::Default()
{
    // Resets the values alone; the register numbers were set in the constructor and stay. The
    // block is unchanged until Save.
    for (int i = 0; i < PhyEntries; ++i)
        work->e[i].val = Defaults[i];
    loadForm();
}

void WPhy::Save()
{
    readForm();
    memcpy(block, work.get(), sizeof(PhyCfg));
    emit reqClose(windowTitle(), true);
}

void WPhy::Quit() { emit reqClose(windowTitle(), false); }

void WPhy::Conn(bool on) { ui.bTest->setEnabled(on); }

void WPhy::Test()
{
    // The form is read even without a link, so the working copy takes over typed values; then
    // nothing is sent.
    readForm();
    if (!link)
        return;
    // The entries are copied into an array of 16-bit words for the link, with the length passed in
    // bytes.
    quint16 words[PhyCfgSize / 2];
    memcpy(words, work.get(), sizeof words);
    link->sendPhy(0, 0, words, PhyCfgSize);
}
