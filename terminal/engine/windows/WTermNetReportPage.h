#pragma once
// Pages of the terminal statistics window. Each page builds a fixed grid of
// captions and value labels once and writes the fields of the reports it
// serves into them; every other report leaves it as it is.
//   id 0: a TNetRep (544 bytes), id 1: a TAudRep (16 bytes).
#include "widgets/WPageBase.h"
#include <QLabel>
#include <initializer_list>

class QGridLayout;

class WTermNetReportPage : public WPageBase
{
    Q_OBJECT
public:
    enum RepId : quint8 { RepNet = 0, RepAud = 1 };

    WTermNetReportPage(QWidget* area, int level, int index);
    virtual void Show(quint8 id, const uchar* rec) = 0;

    // A row of a two-column grid: the caption (when not empty) and the value.
    static void addRow(QGridLayout* grid, const QString& caption, QWidget* value);

protected:
    // The inner widget every page lays its grid on, as wide as the tab area or wider, as its
    // captions and values need.
    QWidget* inner = nullptr;
    QGridLayout* grid = nullptr;
    int pageWidth = 0;
    void beginGrid();
    // Sets the grid's margins, spacing and minimum column widths (page width x factor - 2),
    // widens each caption column to keep its captions clear of the values beside them, fixes
    // the height and appends the inner widget.
    void endGrid(const QVector<double>& factors, const QString& name, std::initializer_list<int> captionColumns = {});
    QLabel* value(); // a value label showing "-"
    static QString bold(const QString& text);

    int level;
    int index;
};

class WTermNetReportAud : public WTermNetReportPage
{
    Q_OBJECT
public:
    WTermNetReportAud(QWidget* area, int level, int index);
    void Show(quint8 id, const uchar* rec) override;

private:
    QLabel* txPkts;
    QLabel* txBytes;
    QLabel* rxPkts;
    QLabel* rxBytes;
    QLabel* jitter;
    QLabel* bufLoad;
    QLabel* decoded;
    QLabel* lost;
    QLabel* lossPct;
};

class WTermNetReportRtp : public WTermNetReportPage
{
    Q_OBJECT
public:
    WTermNetReportRtp(QWidget* area, int level, int index);
    void Show(quint8 id, const uchar* rec) override;

private:
    QLabel* localIp;
    QLabel* peerIp;
    QLabel* rxPort[5];
    QLabel* rxSsrc[5];
    QLabel* rxPt[5];
    QLabel* txPort[5];
    QLabel* txSsrc[5];
    QLabel* txPt[5];
};

class WTermNetReportRtpc : public WTermNetReportPage
{
    Q_OBJECT
public:
    WTermNetReportRtpc(QWidget* area, int level, int index);
    void Show(quint8 id, const uchar* rec) override;

private:
    QLabel* rxExtSeq;
    QLabel* rxJitter;
    QLabel* rxPkts;
    QLabel* rxBytes;
    QLabel* rxLost;
    QLabel* txSeq;
    QLabel* txPkts;
    QLabel* txBytes;
    QLabel* srNtp;
    QLabel* srRtpTime;
    QLabel* srPkts;
    QLabel* srBytes;
    QLabel* rrExtSeq;
    QLabel* rrLost;
    QLabel* rrLostPct;
    QLabel* rrJitter;
    QLabel* rrLsr;
    QLabel* rrDlsr;
};

class WTermNetReportTcp : public WTermNetReportPage
{
    Q_OBJECT
public:
    WTermNetReportTcp(QWidget* area, int level, int index);
    void Show(quint8 id, const uchar* rec) override;

private:
    QLabel* values[7];
};

class WTermNetReportUdp : public WTermNetReportPage
{
    Q_OBJECT
public:
    WTermNetReportUdp(QWidget* area, int level, int index);
    void Show(quint8 id, const uchar* rec) override;

private:
    QLabel* values[5];
};
