#pragma once
// The microphone's voice switch: two level meters over 5-ms windows decide
// when speech starts (the mean of the last voxOnTime windows above the
// switch-on level) and ends (the mean of the last voxOffTime windows below the
// switch-off level). Both meters start from silence, so while speech begins
// the longer switch-off mean still lies below its level: the switch does not
// turn off while the switch-on mean is above the switch-on level, which would
// only turn it on again one window later (PTT chatter).
#include "terminal/engine/TRms.h"
#include <QObject>

class TVocVox : public QObject
{
    Q_OBJECT
public:
    static constexpr int Window = 40; // samples; a meter emits every 41 (5.125 ms)

    explicit TVocVox(QObject* parent = nullptr);

    void setCfg(quint16 vox, quint16 onLevel, quint16 onTime, quint16 offLevel, quint16 offTime);
    void feed(const qint16* samples, int count);
    bool isOn() const { return on; }

signals:
    void Sts(bool on);

private slots:
    void voxOn(qreal v);
    void voxOff(qreal v);

private:
    quint16 vox = 0;
    quint16 onLevel = 0;
    quint16 onTime = 0;
    quint16 offLevel = 0;
    quint16 offTime = 0;
    TRms onMeter;
    TRms offMeter;
    qreal lastOnMean = 0.0; // the switch-on meter's latest value
    bool on = false;
};
