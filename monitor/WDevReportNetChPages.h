#pragma once
// Pages of an IP channel's statistics window. The link pages (LCP, TCP), the
// RTP page and the five RTCP pages read the body of a kind-4 record (from
// record byte 4), the jitter-buffer page the body of a kind-9 record (from
// record byte 2).
#include "monitor/WDevReportPage.h"

class QLabel;
class QProgressBar;

// The TCP link block (62 bytes): endpoints, state, buffer loads and
// counters, in two panels. The IP channel's TCP page and the DM radio port's
// TCP page show it alike.
class RepTcpBlock
{
public:
    static constexpr int Bytes = 62;
    void build(WDevReportPage* page);
    void show(const uchar* block) const;

    QProgressBar* rxBar;
    QProgressBar* txBar;
    QLabel* ctrlAddr;
    QLabel* rcptAddr;
    QLabel* state;
    QLabel* bytesSent;
    QLabel* packetsSent;
    QLabel* bytesRecv;
    QLabel* packetsRecv;
    QLabel* rxErrors;
    QLabel* ackErrors;
    QLabel* retrans;
    QLabel* established;
    QLabel* delay;
    QLabel* timer;
};

class WDevReportNetChLcp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportNetChLcp(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;

    QProgressBar* txBar;
    QLabel* ctrlAddr;
    QLabel* rcptAddr;
    QLabel* state;
    QLabel* established;
    QLabel* delay;
    QLabel* dataBytesSent;
    QLabel* dataPacketsSent;
    QLabel* dataBytesRecv;
    QLabel* dataPacketsRecv;
    QLabel* retrans;
    QLabel* timer;
    QLabel* audPacketsSent;
    QLabel* audBytesSent;
    QLabel* audPacketsRecv;
    QLabel* audBytesRecv;
    QLabel* audLost;
};

class WDevReportNetChTcp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportNetChTcp(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;
    RepTcpBlock tcp;
};

class WDevReportNetChRtp : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportNetChRtp(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;
    static void addTripleRow(QWidget* panel, const QString& caption, QLabel* v1, QLabel* v2 = nullptr,
                             QLabel* v3 = nullptr);

    static constexpr int Services = 5;
    QLabel* rxAddr;
    QLabel* txAddr;
    QLabel* rxPort[Services];
    QLabel* txPort[Services];
    QLabel* rxSsrc[Services];
    QLabel* txSsrc[Services];
    QLabel* rxPt[Services];
    QLabel* txPt[Services];
};

// One service's RTP counters and RTCP reports; the page id is the service's
// index (0 audio .. 4 telemetry) and the page acts on id 4.
class WDevReportNetChRtpc : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportNetChRtpc(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;
    static void addPairRow(QWidget* panel, const QString& caption, QLabel* v1, const QString& caption2,
                           QLabel* v2);
    static QString ntpText(quint64 t) { return ::ntpText(quint32(t >> 32), quint32(t)); }
    static QString fix16Text(quint32 v) { return ::fix16Text(v); }

    QLabel* rxNumber;
    QLabel* srNtp;
    QLabel* rxJitter;
    QLabel* srRtp;
    QLabel* rxPackets;
    QLabel* srPackets;
    QLabel* rxBytes;
    QLabel* srBytes;
    QLabel* rxLost;
    QLabel* txNumber;
    QLabel* rrNumber;
    QLabel* txPackets;
    QLabel* rrLost;
    QLabel* txBytes;
    QLabel* rrPercent;
    QLabel* rrJitter;
    QLabel* rptTime;
    QLabel* rptDelay;
};

class WDevReportNetChJBuf : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportNetChJBuf(QWidget* area, int level, quint8 id);
    void Show(quint8 id, const uchar* rec) override;

    QLabel* jitter;
    QLabel* load;
    QLabel* decoded;
    QLabel* lost;
    QLabel* lossPercent;
};
