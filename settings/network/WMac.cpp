/*
 * Edits the MAC registers in a working copy and writes them to the record's block on Save. The
 * constructor copies the block into work and shows it; Save reads the fields back, copies work
 * over the block and asks to be closed. Default clears the copy and the form but not the block.
 * The block is held by plain pointer and must outlive the window.
 */
#include "settings/network/WMac.h"
#include "link/TDevThread.h"
#include "settings/network/HexField.h"
#include <cstring>

WMac::WMac(TDevThread* lnk, DevIdent*, MacCfg* blk, int level, bool connected)
    : QWidget(nullptr)
    , block(blk)
    , work(new MacCfg)
    , link(lnk)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui.setupUi(this);
    memcpy(work.get(), block, sizeof(MacCfg));
    ui.bTest->setEnabled(connected);
    connect(ui.bReset, &QPushButton::clicked, this, &WMac::Default);
    connect(ui.bSave, &QPushButton::clicked, this, &WMac::Save);
    connect(ui.bClose, &QPushButton::clicked, this, &WMac::Quit);
    connect(ui.bTest, &QPushButton::toggled, this, &WMac::Test);
    // At level 0 the window is not for editing: the zeroed registers go straight into the block
    // and it closes itself.
    if (level == 0) {
        Default();
        memcpy(block, work.get(), sizeof(MacCfg));
        close();
        return;
    }
    if (link)
        connect(link, &TDevThread::conn, this, &WMac::Conn);
    loadForm();
}

WMac::~WMac() = default;

QLineEdit* WMac::field(int reg) const
{
    // The array order ties each field to its register index; callers must keep reg below
    // MacRegCount.
    QLineEdit* const f[MacRegCount] = {ui.FFR_0, ui.FFR_1, ui.FLOW_0, ui.FLOW_1, ui.HTH_0, ui.HTH_1,
                                       ui.HTL_0, ui.HTL_1, ui.VLAN_0, ui.VLAN_1, ui.RTP_0, ui.RTP_1};
    return f[reg];
}

void WMac::loadForm()
{
    for (int r = 0; r < MacRegCount; ++r)
        field(r)->setText(hexText(work->reg[r], 4));
}

void WMac::readForm()
{
    for (int r = 0; r < MacRegCount; ++r)
        work->reg[r] = quint16(hexValue(field(r)->text()));
}

void WMac::Default()
{
    memset(work.get(), 0, sizeof(MacCfg));
    loadForm();
}

void WMac::Save()
{
    readForm();
    memcpy(block, work.get(), sizeof(MacCfg));
    emit reqClose(windowTitle(), true);
}

void WMac::Quit() { emit reqClose(windowTitle(), false); }

void WMac::Conn(bool on)
{
    // Released on every connection change, so a pressed state does not carry over.
    ui.bTest->setChecked(false);
    ui.bTest->setEnabled(on);
}

// The button has no effect of its own on the block, the form or the controller.
void WMac::Test(bool) {}
