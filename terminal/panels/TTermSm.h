#pragma once
// Two fronts without a model table of their own:
//   TTermSm   a radio driven through the controller's accessory port: title,
//             three LEDs, volume dial, a three-line display, Up and Down, PTT
//             (keyed for at most two minutes) and P1 to P4;
//   TTermAud  a channel that carries only audio: title, dial, two-line display.
#include "terminal/panels/TTermRad.h"

class TTermSm : public TTermRad
{
    Q_OBJECT
public:
    TTermSm(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int level);
    ~TTermSm() override;

protected slots:
    void XcmpInd() override;
    void XcmpModel() override;

private:
    void buildPanel();
    void clearPanel();
};

class TTermAud : public TTermRad
{
    Q_OBJECT
public:
    TTermAud(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int level);

protected slots:
    void XcmpModel() override;

private:
    void buildPanel();
};
