#pragma once
// A sine source for an audio output, in 20-ms frames, that copies what it
// gives to a monitor FIFO. It keeps its phase from one read to the next.
#include "config/TAudCfg.h"
#include "config/TFifo.h"
#include <QIODevice>

class TVocGen : public QIODevice
{
public:
    TVocGen(int frequency, double amplitude, TFifo* monitor);

    quint16 step() const { return phaseStep; }
    double amplitude() const { return amp; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + AudFrameBytes; }

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    quint16 phaseStep;
    quint16 phase = 0;
    double amp;
    TFifo* mon;
};
