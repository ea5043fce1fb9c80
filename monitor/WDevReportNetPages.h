#pragma once
// Pages of the network statistics window, each over the body of a network
// report (the record from byte 4): MAC, ARP table, IP, UDP and application
// counters.
#include "monitor/WDevReportPage.h"

class QLabel;

class WDevNtReportNetMac : public WDevReportPage
{
    Q_OBJECT
public:
    WDevNtReportNetMac(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;
    RepCounters counters;
};

class WDevNtReportNetArp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevNtReportNetArp(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;

    static constexpr int Entries = 16;
    struct Row {
        QLabel* ip;
        QLabel* time;
        QLabel* mac;
    } rows[Entries];
};

class WDevNtReportNetIp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevNtReportNetIp(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;
    RepCounters counters;
};

class WDevNtReportNetUdp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevNtReportNetUdp(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;
    RepCounters counters;
};

class WDevNtReportNetApp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevNtReportNetApp(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;
    RepCounters counters;
};
