#pragma once
// The pages of the recorder-output window: "Управление" (which control lines key
// the microphone and receiver signals of each radio) over the RecoderCtrlCfg block,
// and "Аудио" (the four sources mixed into the output and its amplifier) over the
// two RecoderAudCfg blocks, 20 bytes.
#include "settings/audio/CodecMix.h"
#include "settings/audio/WDevRadioPage.h"

class QCheckBox;
class QSignalMapper;

class WDevNtRecoderCtrl : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevNtRecoderCtrl(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    // Radio r (0, 1), bit b (0 PTT, 1 TX indicator, 2 CSQ, 3 RX indicator).
    QCheckBox* bit[2][4] = {};
};

class WDevNtRecoderAud : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevNtRecoderAud(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    // Radio 1 RX, radio 1 TX, radio 2 RX, radio 2 TX.
    MixSource src[4];
    MixAmp amp;

    // Register numbers of the two blocks.
    static const quint8 Regs[2][5];

public slots:
    void chgDial(int id);
    void chgTest(int id);

private:
    QSignalMapper* dialMap;
    QSignalMapper* testMap;
};
