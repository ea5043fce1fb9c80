/*
 * Runs microphone samples through two level meters whose signals flip one on/off state, and emits
 * only when that state changes.
 */
#include "terminal/engine/TVocVox.h"

TVocVox::TVocVox(QObject* parent)
    : QObject(parent), onMeter(800, 5), offMeter(800, 5)
{
    onMeter.Setup(Window, 12);
    offMeter.Setup(Window, 20);
    connect(&onMeter, &TRms::Calc, this, &TVocVox::voxOn);
    connect(&offMeter, &TRms::Calc, this, &TVocVox::voxOff);
}

void TVocVox::setCfg(quint16 v, quint16 onLvl, quint16 onT, quint16 offLvl, quint16 offT)
{
    vox = v;
    onLevel = onLvl;
    onTime = onT;
    offLevel = offLvl;
    offTime = offT;
    // A time of 0 (possible in a file) is one window: the meter follows each window.
    onMeter.Setup(Window, onTime);
    offMeter.Setup(Window, offTime);
    // A mean kept from the old settings could hold off the switch-off; the on state itself is
    // kept.
    lastOnMean = 0.0;
}

void TVocVox::feed(const qint16* samples, int count)
{
    // With bit 0 clear the samples are ignored and the state stays as it was.
    if (!(vox & 1u))
        return;
    for (int i = 0; i < count; ++i) {
        const double x = samples[i] / 32767.0;
        // Fed first, so voxOff judges by this window's switch-on mean.
        onMeter.Add(x);
        offMeter.Add(x);
    }
}

void TVocVox::voxOn(qreal v)
{
    lastOnMean = v;
    if (v > onLevel / 32767.0 && !on) {
        on = true;
        emit Sts(true);
    }
}

void TVocVox::voxOff(qreal v)
{
    if (offLevel / 32767.0 > v && on && !(lastOnMean > onLevel / 32767.0)) {
        on = false;
        emit Sts(false);
    }
}
