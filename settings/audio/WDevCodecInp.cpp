/*
 * Ties together the two codec-input pages, the nine-word record and the live sender. A page
 * reports a changed word through chgData to CodecLive; when its timer runs out, timeOut encodes
 * all controls into a scratch block and emits the noted words. Saving goes through the same build,
 * so the record and the live words share one encoding.
 */
#include "settings/audio/WDevCodecInp.h"
#include "settings/audio/CodecLive.h"
#include "settings/audio/WDevCodecInpPages.h"
#include <QTabWidget>
#include <cstring>

const quint8 WDevCodecInp::Regs[2][9] = {
    {19, 17, 15, 27, 28, 103, 104, 34, 26},
    {22, 18, 16, 30, 31, 105, 106, 35, 29},
};

WDevCodecInp::WDevCodecInp(QWidget* mainWindow, int port_, CodecInpCfg* block, int level_)
    : WSettingsWin(mainWindow, block, int(sizeof(CodecInpCfg)), level_,
                   Frame{":/images/transmit.png", true, true, false})
    , port(port_ & 1)
{
    live = new CodecLive(this, controlButton());
    connect(&live->timer, &QTimer::timeout, this, &WDevCodecInp::timeOut);
    pga = new WDevCodecInpPga(tabs(), level_, port);
    agc = new WDevCodecInpAgc(tabs(), level_, port);
    for (WDevRadioPage* p : {static_cast<WDevRadioPage*>(pga), static_cast<WDevRadioPage*>(agc)}) {
        connect(p, &WDevRadioPage::chgData, this, &WDevCodecInp::chgData);
        // The mode must be set before defaultsAll below, as the input page picks its defaults by
        // it.
        p->setRadMode(RadMode);
        tabs()->addTab(p, p->objectName());
    }
    connect(pga, &WDevCodecInpPga::stsAgc, this, &WDevCodecInp::stsAgc);
    if (level_ == 0)
        defaultsAll();
    finish();
}

void WDevCodecInp::build(CodecInpCfg* block)
{
    // The base words must be in place before the pages run, because each page changes only its own
    // bits of the value bytes, and both write to word 4.
    std::memset(block, 0, sizeof *block);
    for (int i = 0; i < 9; ++i)
        block->w[i] = codecReg(Regs[port][i], 0);
    auto* bytes = reinterpret_cast<quint8*>(block);
    pga->Store(bytes);
    agc->Store(bytes);
}

void WDevCodecInp::loadAll(const void* work)
{
    pga->Load(static_cast<const quint8*>(work));
    agc->Load(static_cast<const quint8*>(work));
}

bool WDevCodecInp::storeAll(void* work)
{
    build(static_cast<CodecInpCfg*>(work));
    return true;
}

void WDevCodecInp::defaultsAll()
{
    pga->Defaults();
    agc->Defaults();
}

void WDevCodecInp::radMode(DevPort p, quint16 mode)
{
    if (int(p) != port)
        return;
    RadMode = mode;
    pga->setRadMode(mode);
    agc->setRadMode(mode);
}

void WDevCodecInp::connDev(bool on) { live->conn(on); }

void WDevCodecInp::chgData(int word) { live->note(word); }

void WDevCodecInp::timeOut()
{
    quint32 due = 0;
    if (!live->takeDue(&due))
        return;
    CodecInpCfg scratch;
    build(&scratch);
    // A mask of 0x11 sends words 0 and 4, which on port 0 belong to registers 19 and 28.
    for (int i = 0; i < 9; ++i)
        if (due & (1u << i))
            emit setReg(scratch.w[i]);
}

void WDevCodecInp::stsAgc(bool on) { agc->setEnabled(on); }
