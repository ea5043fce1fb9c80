#pragma once
// The recorder-output window: the control lines that key each radio's signals
// ("Управление") and the audio selector of the output ("Аудио"). It edits copies of
// its blocks and writes them back when saved; with "Контроль" checked the changed
// words of the first audio block also go to the codec at once.
#include "config/DevAudioCfg.h"
#include "widgets/WSettingsWin.h"

class CodecLive;
class WDevNtRecoderAud;
class WDevNtRecoderCtrl;

class WDevNtRecoder : public WSettingsWin
{
    Q_OBJECT
public:
    WDevNtRecoder(QWidget* mainWindow, RecoderCtrlCfg* ctrl, RecoderAudCfg* aud1, RecoderAudCfg* aud2, int level);

    WDevNtRecoderCtrl* ctrlPage() const { return ctrlP; }
    WDevNtRecoderAud* audPage() const { return audP; }

signals:
    void setCodec(quint16 word);

public slots:
    void connDev(bool on);
    void chgAud(int word);
    void timeOut();

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    RecoderAudCfg* aud[2];
    WDevNtRecoderCtrl* ctrlP;
    WDevNtRecoderAud* audP;
    CodecLive* live;
};
