#pragma once
// The further pages of a DM-series radio port at service level 10, over the
// whole 544-byte port report: the link layers (XNL, applications, TCP, UDP)
// and the interfaces (IP, MAC, the USB CDC driver and the OTG host channels).
#include "monitor/WDevReportNetChPages.h"
#include "monitor/WDevReportPage.h"

class QLabel;

class WDevReportPortNtDmXnl : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDmXnl(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;
    RepCounters counters;
};

class WDevReportPortNtDmApp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDmApp(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;

    struct Row {
        QLabel* packetsSent;
        QLabel* bytesSent;
        QLabel* packetsRecv;
        QLabel* bytesRecv;
    };
    Row xnl;         // the first service
    Row services[5]; // DHCP, ARS, TMS, Location, Telemetry
};

class WDevReportPortNtDmTcp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDmTcp(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;
    RepTcpBlock tcp;
};

class WDevReportPortNtDmUdp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDmUdp(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;
    RepCounters counters;
};

class WDevReportPortNtDmIp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDmIp(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;
    RepCounters counters;
};

class WDevReportPortNtDmMac : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDmMac(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;
    RepCounters counters;
};

class WDevReportPortNtDmCdc : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDmCdc(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;
    QLabel* values[12]; // words 0..2 of the four channel blocks
};

class WDevReportPortNtDmOtg : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDmOtg(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;
    QLabel* values[10][4]; // page row (flag) by channel
};
