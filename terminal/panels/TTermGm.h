#pragma once
// The front of a GM-series mobile radio in one of three variants chosen by the
// model number: 1 without display (P1, P2, four digits, six more LEDs),
// 2 with a two-line display and navigation keys, 3 with a five-line display,
// navigation keys and a full keypad. PTT is keyed for at most two minutes.
#include "terminal/panels/TTermRad.h"

class TTermGm : public TTermRad
{
    Q_OBJECT
public:
    TTermGm(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int level);
    ~TTermGm() override;

    int panelVariant() const { return variant; }

protected slots:
    void XcmpInd() override;
    void XcmpModel() override;

private:
    void buildPanel();
    void clearPanel();
    void gmKey(int index, int width);

    int variant = 0;
};
