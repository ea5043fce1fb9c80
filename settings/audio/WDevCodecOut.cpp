/*
 * Builds the mixer window for one codec output and turns its controls into five register words.
 * The base class lays out four sources and an amplifier, and the two derived classes supply a
 * register table and defaults. Load and Store convert between block and controls. Each change also
 * marks its word through chgTest, and timeOut later emits the marked words, rebuilt from the
 * controls. A derived constructor must end with begin(), which needs the finished object.
 */
#include "settings/audio/WDevCodecOut.h"
#include "settings/audio/CodecLive.h"
#include <QDial>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalMapper>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>

// Word 3 of the port-1 line output, radio 1's RX into port 1's line output, is 88:
// the counterpart of 84 in the port-0 window.
const quint8 WDevCodecOutL::Regs[2][5] = {{82, 81, 85, 84, 86}, {92, 91, 89, 88, 93}};
// Rows are ports; columns follow the order of src with the amplifier last. Port 1 therefore writes
// its own TX level to register 57 and the other port's TX level to 54.
const quint8 WDevCodecOutH::Regs[2][5] = {{47, 46, 50, 49, 51}, {57, 56, 54, 53, 58}};

// The mask keeps port at 0 or 1, the two rows of the register table. Defaults can't be set here,
// because defaultsOut is still pure virtual while the base is being built.
WDevCodecOut::WDevCodecOut(QWidget* mainWindow, int port_, CodecOutCfg* block, int level_, const quint8 (*regs_)[5])
    : WSettingsWin(mainWindow, block, int(sizeof(CodecOutCfg)), level_, Frame{":/images/mic.png", false, true, false})
    , port(port_ & 1)
    , regs(regs_)
{
    // Created before any control is wired, since chgTest uses it on every change, including those
    // that begin() causes.
    live = new CodecLive(this, controlButton());
    connect(&live->timer, &QTimer::timeout, this, &WDevCodecOut::timeOut);
    dialMap = new QSignalMapper(this);
    testMap = new QSignalMapper(this);

    const int W = width() - 19;
    const int colW = W / 4 - 4;
    auto* panel = new QWidget;
    panel->setFixedWidth(W);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int c = 0; c < 4; ++c)
        grid->setColumnMinimumWidth(c, colW);
    grid->addWidget(new QLabel(QStringLiteral("Селектор аудио сигналов"), panel), 0, 0, 1, 4, Qt::AlignCenter);
    const auto map = qOverload<>(&QSignalMapper::map);
    const int own = port + 1;
    const int other = port == 0 ? 2 : 1;
    // Port 0 gives 1, 1, 2, 2 and port 1 gives 2, 2, 1, 1, so the window's own radio always comes
    // first, as in the register table.
    const int numbers[4] = {own, own, other, other};
    for (int i = 0; i < 4; ++i) {
        const QString title = QStringLiteral("Радио") + QStringLiteral(" ") + QString::number(numbers[i]) +
                              QString::fromLatin1(i % 2 == 0 ? " TX" : " RX");
        src[i] = newMixSource(panel, title, colW);
        grid->addWidget(src[i].group, 1, i);
        connect(src[i].dial, &QDial::valueChanged, dialMap, map);
        dialMap->setMapping(src[i].dial, i);
        // The dial feeds both mappers: one refreshes the text, the other marks the word. The
        // group's check box shares the id because both end up in the same word.
        connect(src[i].dial, &QDial::valueChanged, testMap, map);
        connect(src[i].group, &QGroupBox::toggled, testMap, map);
        testMap->setMapping(src[i].dial, i);
        testMap->setMapping(src[i].group, i);
    }
    amp = newMixAmp(panel, colW);
    grid->addWidget(amp.group, 2, 0);
    connect(amp.dial, &QDial::valueChanged, testMap, map);
    connect(amp.spin, qOverload<int>(&QSpinBox::valueChanged), testMap, map);
    connect(amp.group, &QGroupBox::toggled, testMap, map);
    testMap->setMapping(amp.dial, 4);
    testMap->setMapping(amp.spin, 4);
    testMap->setMapping(amp.group, 4);
    connect(dialMap, &QSignalMapper::mappedInt, this, &WDevCodecOut::chgDial);
    connect(testMap, &QSignalMapper::mappedInt, this, &WDevCodecOut::chgTest);
    panel->setFixedHeight(panel->sizeHint().height());
    body()->insertWidget(0, panel, 0, Qt::AlignHCenter | Qt::AlignTop);
}

void WDevCodecOut::begin()
{
    // Only level 0 starts from defaults. The virtual call reaches the derived defaultsOut because
    // the derived constructor makes it.
    if (level() == 0)
        defaultsAll();
    finish();
}

void WDevCodecOut::setRegNums(CodecOutCfg* block) const
{
    std::memset(block, 0, sizeof *block);
    for (int i = 0; i < 5; ++i)
        block->w[i] = codecReg(regs[port][i], 0);
}

void WDevCodecOut::Load(const CodecOutCfg* block)
{
    for (int i = 0; i < 4; ++i) {
        setMixSource(src[i], codecRegValue(block->w[i]));
        // Called directly because a dial emits nothing when it is set to the value it already has,
        // which would leave the text stale.
        chgDial(i);
    }
    setMixAmp(amp, codecRegValue(block->w[4]));
}

void WDevCodecOut::Store(CodecOutCfg* block) const
{
    setRegNums(block);
    for (int i = 0; i < 4; ++i)
        block->w[i] = codecReg(regs[port][i], mixSourceValue(src[i]));
    block->w[4] = codecReg(regs[port][4], mixAmpValue(amp));
}

void WDevCodecOut::loadAll(const void* work) { Load(static_cast<const CodecOutCfg*>(work)); }

bool WDevCodecOut::storeAll(void* work)
{
    Store(static_cast<CodecOutCfg*>(work));
    return true;
}

void WDevCodecOut::defaultsAll()
{
    defaultsOut();
    for (int i = 0; i < 4; ++i)
        chgDial(i);
}

// Only remembers the mode of this window's own port; the controls stay as they are until defaults
// are next applied.
void WDevCodecOut::radMode(DevPort p, quint16 mode)
{
    if (int(p) == port)
        RadMode = mode;
}

void WDevCodecOut::connDev(bool on) { live->conn(on); }

void WDevCodecOut::chgDial(int id)
{
    if (id >= 0 && id < 4)
        src[id].field->setText(dbText(src[id].dial->value()));
}

void WDevCodecOut::chgTest(int id)
{
    if (id >= 0 && id <= 4)
        live->note(id);
}

void WDevCodecOut::timeOut()
{
    quint32 due = 0;
    if (!live->takeDue(&due))
        return;
    // The words are built in a scratch block, so sending them leaves the saved record alone. Bit i
    // of due selects word i: 0x12 in the port-0 line window emits registers 81 and 86.
    CodecOutCfg scratch;
    Store(&scratch);
    for (int i = 0; i < 5; ++i)
        if (due & (1u << i))
            emit setReg(scratch.w[i]);
}

WDevCodecOutL::WDevCodecOutL(QWidget* mainWindow, int port_, CodecOutCfg* block, int level_)
    : WDevCodecOut(mainWindow, port_, block, level_, Regs)
{
    begin();
}

// Only the port's own TX is switched on. The amplifier value depends on the low byte of RadMode:
// 0x0103 gives mode 3 and so 2, while the initial 5 lies outside 1..4 and gives 0.
void WDevCodecOutL::defaultsOut()
{
    for (int i = 0; i < 4; ++i) {
        src[i].group->setChecked(i == 0);
        src[i].dial->setValue(0);
    }
    amp.group->setChecked(true);
    amp.dial->setValue(0);
    const int mode = RadMode & 0xFF;
    amp.spin->setValue(mode >= 1 && mode <= 4 ? 2 : 0);
}

WDevCodecOutH::WDevCodecOutH(QWidget* mainWindow, int port_, CodecOutCfg* block, int level_)
    : WDevCodecOut(mainWindow, port_, block, level_, Regs)
{
    begin();
}

// Everything starts switched off, with the source dials at MixLevelOff, and the radio mode plays
// no part.
void WDevCodecOutH::defaultsOut()
{
    for (int i = 0; i < 4; ++i) {
        src[i].group->setChecked(false);
        src[i].dial->setValue(MixLevelOff);
    }
    amp.group->setChecked(false);
    amp.dial->setValue(0);
    amp.spin->setValue(0);
}
