/*
 * Shows the reports of one terminal IP channel on tabbed pages fed from two rings, one for network
 * records and one for audio records. Requests and resets go out as signals carrying the channel
 * number; incoming records are sorted by ring and length in record, which hands them to the pages.
 */
#include "terminal/engine/windows/WTermNetReport.h"
#include "config/TFifo.h"
#include "terminal/engine/windows/WTermNetReportPage.h"
#include <QTabWidget>

WTermNetReport::WTermNetReport(QWidget* parent, TFifo* netRing, TFifo* audRing, int channel, int level)
    : WStatsWin(parent, Frame{":/images/report.png", false})
    , chan(channel)
    , level(level)
{
    // The number given with each ring is the one record tests to tell the two kinds apart.
    addRing(netRing, netBuf, sizeof netBuf, NetRing);
    addRing(audRing, audBuf, sizeof audBuf, AudRing);

    QTabWidget* area = tabs();
    int n = 0;
    // The order here is the order of the tabs.
    pages[n++] = new WTermNetReportAud(area, level, 1);
    pages[n++] = new WTermNetReportRtp(area, level, 0);
    for (int s = 0; s < 5; ++s)
        pages[n++] = new WTermNetReportRtpc(area, level, s);
    pages[n++] = new WTermNetReportTcp(area, level, 0);
    pages[n++] = new WTermNetReportUdp(area, level, 0);
    for (int i = 0; i < PageSlots && pages[i]; ++i)
        area->addTab(pages[i], pages[i]->objectName());
}

WTermNetReport::~WTermNetReport()
{
    tabs()->clear();
    for (WTermNetReportPage*& p : pages) {
        delete p;
        p = nullptr;
    }
}

void WTermNetReport::poll()
{
    emit reqReport(quint8(chan));
}

void WTermNetReport::resetCounters()
{
    emit rstReport(quint8(chan));
}

void WTermNetReport::record(int ringNo, const quint8* rec, quint16 length)
{
    // Only whole records of the ring's kind reach the pages.
    quint8 id;
    if (ringNo == NetRing && length == TNetRepSize)
        id = WTermNetReportPage::RepNet;
    else if (ringNo == AudRing && length == sizeof(TAudRep))
        id = WTermNetReportPage::RepAud;
    else
        return;
    // Every page gets both kinds of record, with the id telling which one rec points to.
    for (int i = 0; i < PageSlots && pages[i]; ++i)
        pages[i]->Show(id, rec);
}
