#pragma once
// The codec-input window of one radio port: pages "Вход" and "АРУ" over the port's
// nine codec register words, stored straight into the record when saved; with
// "Контроль" checked the changed words also go to the codec at once.
#include "config/DevAudioCfg.h"
#include "config/DevPort.h"
#include "widgets/WSettingsWin.h"

class CodecLive;
class WDevCodecInpAgc;
class WDevCodecInpPga;

class WDevCodecInp : public WSettingsWin
{
    Q_OBJECT
public:
    WDevCodecInp(QWidget* mainWindow, int port, CodecInpCfg* block, int level);

    // Register numbers of the nine words by port.
    static const quint8 Regs[2][9];

    WDevCodecInpPga* pgaPage() const { return pga; }
    WDevCodecInpAgc* agcPage() const { return agc; }
    quint16 radModeWord() const { return RadMode; }

signals:
    void setReg(quint16 word);

public slots:
    void radMode(DevPort port, quint16 mode);
    void connDev(bool on);
    void chgData(int word);
    void timeOut();
    void stsAgc(bool on);

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    void build(CodecInpCfg* block);

    int port;
    quint16 RadMode = 0x0005;
    WDevCodecInpPga* pga;
    WDevCodecInpAgc* agc;
    CodecLive* live;
};
