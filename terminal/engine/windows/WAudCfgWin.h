#pragma once
// The terminal's audio settings windows: the microphone (WAudInp) and the
// loudspeaker of one channel (WAudOut). Devices are listed as the system
// names them, from the lists the sound thread makes.
#include "config/TAudCfg.h"
#include "widgets/WSettingsWin.h"
#include <QAudio>
#include <QStringList>

class AudDeviceBox;
class QComboBox;
class QGridLayout;
class QSpinBox;

class WAudInp : public WSettingsWin
{
    Q_OBJECT
public:
    WAudInp(QWidget* parent, TAudInpCfg* cfg, int level);

public slots:
    void chgRate(int index);
    void chgVad(int index);

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    QComboBox* device;
    AudDeviceBox* devices;
    QComboBox* mode;
    QComboBox* coding;
    QSpinBox* packet;
    QComboBox* vox;
    QSpinBox* onLevel;
    QSpinBox* onTime;
    QSpinBox* offLevel;
    QSpinBox* offTime;
};

class WAudOut : public WSettingsWin
{
    Q_OBJECT
public:
    WAudOut(QWidget* parent, TAudOutCfg* cfg, int level);

public slots:
    void chgMode(int index);

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    QComboBox* device;
    AudDeviceBox* devices;
    QComboBox* depthMode;
    QSpinBox* fixedDepth;
    QSpinBox* adaptiveLimit;
};

// Where the audio settings windows take the system's device names from: the sound
// thread's newest lists by default. A source gives the names of a direction and tells
// whether a list has come; the windows take them again at every TAudDevices::listed().
// For the tests; null restores the default.
using AudNameSource = bool (*)(QAudio::Mode mode, QStringList* names);
void setAudNameSource(AudNameSource source);

// Millivolts of a voice-switch level (32767 = 1000 mV), rounded up, and back, rounded down.
int voxLevelMv(quint16 level);
quint16 voxLevelOf(int mv);
// The longest packet the coding allows, in ms.
int audPacketMaxMs(quint16 coding);
