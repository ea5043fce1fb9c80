#pragma once
// The page "Общая" of a radio port's statistics window, one class per port
// mode, over the whole 544-byte port report.
#include "monitor/RepLed.h"
#include "monitor/WDevReportPage.h"

class QLabel;
class QProgressBar;

// What every port page shows first: the mode text, the IP channels connected
// and the channels' synchronisation resets.
struct RepPortHead {
    QLabel* mode;
    RepLedRow* channels;
    QLabel* resets;
    void build(WDevReportPage* page, const QString& modeText);
    void show(const uchar* rec) const;
};

class WDevReportPortNtAud : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtAud(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;

    RepPortHead head;
    RepLedRow* port;
    RepLedRow* terminals;
    QProgressBar* buffer; // shown at service level 10 only
};

// A radio on I/O lines (mode 1).
class WDevReportPortNtSm : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtSm(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;

    RepPortHead head;
    RepLedRow* radio;
    RepLedRow* terminals;
    RepLedRow* ptt;
    QProgressBar* buffer;
    QLabel* bat;
    QLabel* rssi;
    RepLedRow* contacts;
};

class WDevReportPortNtGm : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtGm(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;

    RepPortHead head;
    RepLedRow* radio;
    QLabel* state;
    RepLedRow* terminals;
    RepLedRow* radioPtt;
    RepLedRow* terminalPtt;
    QProgressBar* txd;
    QProgressBar* rxd;
    QLabel* rxErrors;
    QLabel* retrans;
    RepLedRow* bat;
    QLabel* batVolts;
    RepLedRow* vdd;
    QLabel* vddVolts;
};

class WDevReportPortNtDm : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtDm(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;

    RepPortHead head;
    RepLedRow* radio;
    RepLedRow* terminals;
    RepLedRow* ptt;
    QProgressBar* txd;
    QProgressBar* rxd;
    QLabel* supply;
    QLabel* rssi;
};

class WDevReportPortNtRep : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtRep(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;

    RepPortHead head;
    RepLedRow* radio;
    RepLedRow* links;
    RepLedRow* ptt;
    QLabel* pttTimer;
    QProgressBar* buffer;
    QLabel* bat;
    QLabel* rssi;
    RepLedRow* contacts;
};
