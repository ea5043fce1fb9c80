#pragma once
// The network audio encoder windows of a radio port: the receive direction
// (WDevNtEncoder, keyed by the radio's CSQ) and the transmit direction
// (WDevNtEncoderBack, keyed by PTT). Control mode, coding rate, packet length in
// 20 ms frames up to what the rate allows, voice activity and noise suppressor with
// their gains; saved straight into the record. "Контроль" follows the connection
// and sends nothing.
#include "config/DevAudioCfg.h"
#include "widgets/WSettingsWin.h"

class QComboBox;
class QSpinBox;
class TDevThread;

class WDevNtEncoder : public WSettingsWin
{
    Q_OBJECT
public:
    WDevNtEncoder(QWidget* mainWindow, TDevThread* link, EncoderCfg* block, int port, int level);

    QComboBox* ctrlBox = nullptr;
    QComboBox* rateBox = nullptr;
    QSpinBox* packet = nullptr;
    QComboBox* vadBox = nullptr;
    QSpinBox* vadGain = nullptr;
    QComboBox* ancBox = nullptr;
    QSpinBox* ancGain = nullptr;

    void Load(EncoderCfg* block);
    void Store(EncoderCfg* block) const;

public slots:
    void ChgRate(int index);
    void Test(bool on);
    void Conn(bool on);

protected:
    WDevNtEncoder(QWidget* mainWindow, TDevThread* link, EncoderCfg* block, int port, int level, bool back);
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    void build(TDevThread* link);
    bool back;
    int port;
};

class WDevNtEncoderBack : public WDevNtEncoder
{
    Q_OBJECT
public:
    WDevNtEncoderBack(QWidget* mainWindow, TDevThread* link, EncoderCfg* block, int port, int level);
};
