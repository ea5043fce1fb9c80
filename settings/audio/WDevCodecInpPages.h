#pragma once
// The two pages of the codec-input window over one CodecInpCfg block: "Вход" (the
// two inputs, the input amplifier with its gain, the target level and maximum gain
// of the automatic gain control) and "АРУ" (the gain control's times and its noise
// suppression). Store writes value bits only, into a block whose register numbers
// the window has written and whose other bits are 0. Every control reports each
// change with the index of the word it writes (chgData).
#include "settings/audio/WDevRadioPage.h"

class QCheckBox;
class QDial;
class QDoubleSpinBox;
class QLineEdit;
class QSignalMapper;

class WDevCodecInpPga : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevCodecInpPga(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    // Controls: 0 input 1, 1 input 2, 2 gain, 3 target level, 4 maximum gain.
    QDoubleSpinBox* spin[5] = {};
    QDial* dial[5] = {};
    // Switches: 0 input 1 on, 1 differential, 2 input 2 on, 3 amplifier on,
    // 4 automatic gain control, 5 limiting.
    QCheckBox* sw[6] = {};

signals:
    void stsAgc(bool on);

public slots:
    void chgChk(int id);
    void chgSpin(int id);
    void chgDial(int id);
    void chgTest(int word);

private:
    void setDial(int id, int value);
    void setSwitch(int id, bool on);
    void agcRule();
    QSignalMapper* chkMap;
    QSignalMapper* spinMap;
    QSignalMapper* dialMap;
    QSignalMapper* testMap;
};

class WDevCodecInpAgc : public WDevRadioPage
{
    Q_OBJECT
public:
    WDevCodecInpAgc(QWidget* parent, int level, int port);

    void Load(const quint8* block) override;
    bool Store(quint8* block) override;
    void Defaults() override;

    // Controls: 0 attack, 1 decay, 2 signal detection, 3 noise detection, 4 noise level.
    QLineEdit* field[5] = {};
    QDial* dial[5] = {};
    // Threshold choices: 1 dB, 2 dB, 3 dB, off.
    QCheckBox* choice[4] = {};

    // The text a control shows for dial value n.
    static QString shownValue(int control, int n);

public slots:
    void chgChk(int id);
    void chgDial(int id);
    void chgTest(int word);

private:
    QSignalMapper* chkMap;
    QSignalMapper* dialMap;
    QSignalMapper* testMap;
};
