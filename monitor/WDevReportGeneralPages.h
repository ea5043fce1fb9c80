#pragma once
// Pages of the general statistics window, each over a whole 104-byte general
// report: the DSP's and MCU's uptime and load, the Ethernet PHY, and (service
// level 10) the overload and error counters.
#include "monitor/WDevReportPage.h"

class QLabel;
class QProgressBar;

class WDevReportGeneralSys : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportGeneralSys(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;

    QLabel* dspUptime;
    QLabel* mcuUptime;
    QProgressBar* dspLoad;
    QProgressBar* mcuLoad;
};

class WDevReportGeneralPhy : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportGeneralPhy(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;

    QLabel* state;
    QLabel* speed;
    QLabel* mode;
    QLabel* txFrames;
    QLabel* txSingle;
    QLabel* txMultiple;
    QLabel* rxFrames;
    QLabel* rxCrc;
    QLabel* rxAlign;
};

class WDevReportGeneralExt : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportGeneralExt(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;

    RepCounters counters;
};
