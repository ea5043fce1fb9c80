#pragma once
// The codec-output windows of a radio port: the line output (WDevCodecOutL) and the
// high-power output (WDevCodecOutH) mix the TX and RX audio of their own port and of
// the other port into an amplifier. They differ only in their register numbers and
// defaults. Saved straight into the record; with "Контроль" checked the changed
// words also go to the codec at once.
#include "config/DevAudioCfg.h"
#include "config/DevPort.h"
#include "settings/audio/CodecMix.h"
#include "widgets/WSettingsWin.h"

class CodecLive;
class QSignalMapper;

class WDevCodecOut : public WSettingsWin
{
    Q_OBJECT
public:
    // Own TX, own RX, other TX, other RX, amplifier.
    MixSource src[4];
    MixAmp amp;
    quint16 radModeWord() const { return RadMode; }

    // Zeroes the block and writes the register numbers of this window and port.
    void setRegNums(CodecOutCfg* block) const;
    void Load(const CodecOutCfg* block);
    void Store(CodecOutCfg* block) const;

signals:
    void setReg(quint16 word);

public slots:
    void radMode(DevPort port, quint16 mode);
    void connDev(bool on);
    void chgDial(int id);
    void chgTest(int id);
    void timeOut();

protected:
    WDevCodecOut(QWidget* mainWindow, int port, CodecOutCfg* block, int level, const quint8 (*regs)[5]);
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    // Sets the defaults of the output; the sources' texts follow.
    virtual void defaultsOut() = 0;
    void defaultsAll() override;
    // Called last by the derived constructor.
    void begin();

    int port;
    quint16 RadMode = RadModeOff;
    static constexpr quint16 RadModeOff = 5;

private:
    const quint8 (*regs)[5];
    CodecLive* live;
    QSignalMapper* dialMap;
    QSignalMapper* testMap;
};

class WDevCodecOutL : public WDevCodecOut
{
    Q_OBJECT
public:
    WDevCodecOutL(QWidget* mainWindow, int port, CodecOutCfg* block, int level);
    static const quint8 Regs[2][5];

protected:
    void defaultsOut() override;
};

class WDevCodecOutH : public WDevCodecOut
{
    Q_OBJECT
public:
    WDevCodecOutH(QWidget* mainWindow, int port, CodecOutCfg* block, int level);
    static const quint8 Regs[2][5];

protected:
    void defaultsOut() override;
};
