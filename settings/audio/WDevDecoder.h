#pragma once
// The jitter-buffer settings of the network audio decoder of one IP channel: fixed
// or adaptive, and the duration or its upper limit in 20 ms steps. It edits a copy
// of its block. "Контроль" follows the connection and sends nothing.
#include "config/DevAudioCfg.h"
#include "widgets/WSettingsWin.h"

class QComboBox;
class QSpinBox;
class TDevThread;

class WDevDecoder : public WSettingsWin
{
    Q_OBJECT
public:
    WDevDecoder(QWidget* mainWindow, TDevThread* link, DecoderCfg* block, int channel, int level);

    QComboBox* modeBox = nullptr;
    QSpinBox* duration = nullptr;
    QSpinBox* limit = nullptr;

public slots:
    void ChgMode(int index);
    void Test(bool on);
    void Conn(bool on);

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    quint8 channel;
};
