/*
 * Edits a private copy of the caller's block, so that nothing reaches the block before a save.
 * Each word carries the register number in its high byte and the value in its low byte; the form
 * shows the low bytes of words 2 to 19. Default changes copy and form only, Save writes the block,
 * and Quit leaves it as it is.
 */
#include "settings/network/WCodec.h"
#include "settings/network/HexField.h"
#include <cstring>

const quint8 WCodec::Regs[CodecInitWords] = {0, 1, 2, 101, 102, 4, 5, 6, 11, 3, 7, 8, 9, 12, 37, 38, 40, 42, 43, 44};
const quint8 WCodec::Defaults[CodecInitWords] = {0x00, 0x80, 0x00, 0x00, 0x00, 0x20, 0x1E, 0x00, 0x01, 0x91,
                                                 0x0A, 0xC0, 0x40, 0x50, 0xE0, 0x06, 0x80, 0x4A, 0x00, 0x00};

WCodec::WCodec(CodecInitCfg* blk, int level)
    : QWidget(nullptr)
    , block(blk)
{
    setAttribute(Qt::WA_DeleteOnClose);
    memcpy(&work, block, sizeof work);
    ui.setupUi(this);
    connect(ui.bReset, &QPushButton::clicked, this, &WCodec::Default);
    connect(ui.bSave, &QPushButton::clicked, this, &WCodec::Save);
    connect(ui.bClose, &QPushButton::clicked, this, &WCodec::Quit);
    // Level 0 stores the defaults at once and closes without the user's part.
    if (level == 0) {
        Default();
        memcpy(block, &work, sizeof work);
        close();
        return;
    }
    loadForm();
}

void WCodec::loadForm()
{
    for (int i = 0; i < 18; ++i)
        ui.field(i)->setText(hexText(work.reg[i + 2] & 0xFF, 2));
}

// The block is rebuilt whole: register numbers from the table, registers 0 and 1 with
// the value 0, the others from their fields.
void WCodec::readForm()
{
    memset(&work, 0, sizeof work);
    for (int k = 0; k < CodecInitWords; ++k)
        work.reg[k] = quint16(Regs[k] << 8);
    for (int i = 0; i < 18; ++i)
        work.reg[i + 2] = quint16(work.reg[i + 2] | (hexValue(ui.field(i)->text()) & 0xFF));
}

void WCodec::Default()
{
    // Word 5 combines number 4 and value 0x20 into 0x0420.
    for (int k = 0; k < CodecInitWords; ++k)
        work.reg[k] = quint16(Regs[k] << 8 | Defaults[k]);
    loadForm();
}

void WCodec::Save()
{
    readForm();
    memcpy(block, &work, sizeof work);
    emit reqClose(windowTitle(), true);
}

void WCodec::Quit() { emit reqClose(windowTitle(), false); }
