#pragma once
// Page "LCP" of the IP-channel window: the link-control protocol's counters, window,
// switches and timers (words 71-80, bits 0-1 of word 81), with the link-loss time shown
// read-only. Timers are kept in 31.25 ms ticks and shown in milliseconds.
#include "settings/network/WDevNetPage.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class WDevNetNtLcp : public WDevNetPage
{
    Q_OBJECT
public:
    WDevNetNtLcp(QWidget* parent, int level, quint8 channel);

    void Load(const NetChCfg* cfg) override;
    bool Store(NetChCfg* cfg) override;
    void Defaults() override;

    QSpinBox* n0 = nullptr;
    QSpinBox* n1 = nullptr; // bytes, 16..512
    QSpinBox* n2 = nullptr;
    QSpinBox* n3 = nullptr;
    QSpinBox* k = nullptr;
    QDoubleSpinBox* t0 = nullptr;
    QDoubleSpinBox* t1 = nullptr;
    QDoubleSpinBox* t2 = nullptr;
    QDoubleSpinBox* t3 = nullptr;
    QLabel* t1Caption = nullptr;
    QCheckBox* ack = nullptr;
    QCheckBox* adaptive = nullptr;
    QLineEdit* loss = nullptr; // seconds

public slots:
    void chkTmr(bool on);
    void chgN3(int n);
    void chgT1(double t);
    void chgT3(double t);
};
