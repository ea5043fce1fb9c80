#pragma once
// The statistics window of one terminal IP channel: once a second while it
// runs it asks both engines for the channel's reports and shows them on nine
// pages, built once whatever the service level.
#include "config/TNetRep.h"
#include "config/TTermNetCfg.h"
#include "widgets/WStatsWin.h"

class TFifo;
class WTermNetReportPage;

class WTermNetReport : public WStatsWin
{
    Q_OBJECT
public:
    static constexpr int PageSlots = 10;

    WTermNetReport(QWidget* parent, TFifo* netRing, TFifo* audRing, int channel, int level);
    ~WTermNetReport() override;

    int channel() const { return chan; }

signals:
    void reqReport(quint8 ch);
    void rstReport(quint8 ch);

protected:
    void poll() override;
    void resetCounters() override;
    void record(int ringNo, const quint8* rec, quint16 length) override;

private:
    enum { NetRing = 0, AudRing = 1 };
    int chan;
    int level;
    WTermNetReportPage* pages[PageSlots] = {};
    quint8 netBuf[TNetRepSize];
    quint8 audBuf[sizeof(TAudRep)];
};
