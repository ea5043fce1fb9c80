/*
 * Keeps a tabbed set of pages in step with the records that arrive for a window. record lets the
 * subclass judge a record through selector, rebuilds the set through makePages when the selector
 * has changed, and then has showAll offer the data to the pages. The window owns the pages and
 * holds them in one table, filled from the front without gaps, so the loops here can stop at the
 * first null. An old set must be deleted before a new one is built.
 */
#include "monitor/WDevReport.h"
#include "config/TFifo.h"
#include "monitor/WDevReportGeneralPages.h"
#include "monitor/WDevReportNetChPages.h"
#include "monitor/WDevReportNetPages.h"
#include "monitor/WDevReportPortDmPages.h"
#include "monitor/WDevReportPortPages.h"
#include <QTabWidget>

namespace {
constexpr int GeneralBytes = 104;
constexpr int PortModeAt = 28;
constexpr int PortModes = 5;
constexpr int Controller = 5; // controller type of a V-612
constexpr int KindJitter = 9;
} // namespace

WDevReportWin::WDevReportWin(QWidget* mainWindow, TFifo* ring, int level)
    : WStatsWin(mainWindow, Frame{":/images/report.png", true}), srvLevel(level)
{
    addRing(ring, buffer, sizeof buffer, 0);
}

// Runs while the base window still exists, since delPages needs its tab widget.
WDevReportWin::~WDevReportWin() { delPages(); }

int WDevReportWin::pageCount() const
{
    int n = 0;
    while (n < MaxPages && pages[n])
        ++n;
    return n;
}

void WDevReportWin::record(int, const quint8* rec, quint16 length)
{
    int sel = NoSelector;
    if (!selector(rec, length, &sel))
        return;
    // current starts as NoSelector, so the first accepted record with a selector of its own builds
    // a set.
    if (sel != KeepSet && sel != current) {
        // Clearing first matters: addPage looks for free slots, so new pages would otherwise land
        // behind the old ones.
        delPages();
        setPages(sel);
    }
    showAll(rec, length);
}

void WDevReportWin::setPages(int sel)
{
    current = makePages(sel);
    // The tab title is the page's object name, which must therefore be set by the time makePages
    // returns.
    for (int i = 0; i < MaxPages && pages[i]; ++i)
        tabs()->addTab(pages[i], pages[i]->objectName());
}

void WDevReportWin::delPages()
{
    // QTabWidget::clear removes the tabs without deleting their widgets, hence the loop below.
    tabs()->clear();
    for (WDevReportPage*& p : pages) {
        delete p;
        p = nullptr;
    }
}

// Takes ownership of p and puts it in the first free slot, so the order of calls is the tab order.
void WDevReportWin::addPage(WDevReportPage* p)
{
    for (WDevReportPage*& slot : pages)
        if (!slot) {
            slot = p;
            return;
        }
    delete p; // a set never holds more than the table
}

void WDevReportWin::offer(quint8 id, const quint8* body, int length)
{
    for (int i = 0; i < MaxPages && pages[i]; ++i)
        pages[i]->Offer(id, body, length);
}

// General report: its selector is the extended-identifier flag.
WDevReportGeneral::WDevReportGeneral(QWidget* mainWindow, TFifo* ring, int level)
    : WDevReportWin(mainWindow, ring, level)
{
}

bool WDevReportGeneral::selector(const quint8* rec, int length, int* sel) const
{
    if (length != GeneralBytes)
        return false;
    *sel = rec[0] & 1;
    return true;
}

// Both selector values build the same pages. The rebuild on a changed flag still has an effect:
// the error page ignores reports without the flag, and a fresh page shows no counters left from
// earlier ones.
int WDevReportGeneral::makePages(int sel)
{
    addPage(new WDevReportGeneralSys(tabs(), srvLevel, 0));
    addPage(new WDevReportGeneralPhy(tabs(), srvLevel, 0));
    if (srvLevel == 10)
        addPage(new WDevReportGeneralExt(tabs(), srvLevel, 0));
    return sel;
}

void WDevReportGeneral::showAll(const quint8* rec, int length) { offer(0, rec, length); }

// Radio-port report: its selector is the port mode.
WDevReportPort::WDevReportPort(QWidget* mainWindow, TFifo* ring, quint8 port, int level)
    : WDevReportWin(mainWindow, ring, level), portNo(port)
{
}

bool WDevReportPort::selector(const quint8* rec, int length, int* sel) const
{
    // The length test comes first, so the mode byte at offset 28 is read only from a record of at
    // least 29 bytes.
    if (length <= PortModeAt || rec[PortModeAt] >= PortModes)
        return false;
    *sel = rec[PortModeAt];
    return true;
}

int WDevReportPort::makePages(int sel)
{
    QTabWidget* area = tabs();
    switch (sel) {
    case 0: addPage(new WDevReportPortNtAud(area, srvLevel)); break;
    case 1: addPage(new WDevReportPortNtSm(area, srvLevel)); break;
    case 2: addPage(new WDevReportPortNtGm(area, srvLevel)); break;
    case 3:
        addPage(new WDevReportPortNtDm(area, srvLevel));
        // With level 10 this set grows to nine pages, the largest here; the page table must hold
        // that many or addPage drops the rest.
        if (srvLevel == 10) {
            addPage(new WDevReportPortNtDmXnl(area, srvLevel));
            addPage(new WDevReportPortNtDmApp(area, srvLevel));
            addPage(new WDevReportPortNtDmTcp(area, srvLevel));
            addPage(new WDevReportPortNtDmUdp(area, srvLevel));
            addPage(new WDevReportPortNtDmIp(area, srvLevel));
            addPage(new WDevReportPortNtDmMac(area, srvLevel));
            addPage(new WDevReportPortNtDmCdc(area, srvLevel));
            addPage(new WDevReportPortNtDmOtg(area, srvLevel));
        }
        break;
    // Reached for mode 4, as selector turns away anything above it.
    default: addPage(new WDevReportPortNtRep(area, srvLevel)); break;
    }
    return sel;
}

void WDevReportPort::showAll(const quint8* rec, int length) { offer(0, rec, length); }

// Network report: its selector is the identity word; only a V-612 has pages.
WDevReportNet::WDevReportNet(QWidget* mainWindow, TFifo* ring, int level)
    : WDevReportWin(mainWindow, ring, level)
{
}

bool WDevReportNet::selector(const quint8* rec, int length, int* sel) const
{
    if (length < 4)
        return false;
    *sel = RepText::word(rec, 0);
    return true;
}

int WDevReportNet::makePages(int sel)
{
    // The controller type is the high byte of the identity word: 0x0512 >> 8 is 5. Another type
    // leaves the window without pages.
    if (sel >> 8 == Controller) {
        QTabWidget* area = tabs();
        addPage(new WDevNtReportNetMac(area, srvLevel, 4));
        addPage(new WDevNtReportNetArp(area, srvLevel, 4));
        addPage(new WDevNtReportNetIp(area, srvLevel, 4));
        addPage(new WDevNtReportNetUdp(area, srvLevel, 4));
        addPage(new WDevNtReportNetApp(area, srvLevel, 4));
    }
    return sel;
}

// Byte 2 tells the pages which kind of data this is; the body follows the 4-byte head, whose
// presence selector has checked.
void WDevReportNet::showAll(const quint8* rec, int length) { offer(rec[2], rec + 4, length - 4); }

// IP-channel report: a kind-4 record's selector is the channel's protocol;
// jitter-buffer records (kind 9) keep the set.
WDevReportNetCh::WDevReportNetCh(QWidget* mainWindow, TFifo* ring, quint8 channel, int level)
    : WDevReportWin(mainWindow, ring, level), chNo(channel)
{
    // Gives the window its jitter page before any record arrives. The call belongs in this
    // constructor, because makePages does not yet reach this class's version while the base
    // constructor runs.
    setPages(2);
}

bool WDevReportNetCh::selector(const quint8* rec, int length, int* sel) const
{
    if (length < 2)
        return false;
    // Jitter records have a 2-byte head without a protocol word, so they are recognised before the
    // 4-byte check.
    if (RepText::word(rec, 0) == KindJitter) {
        *sel = KeepSet;
        return true;
    }
    if (length < 4)
        return false;
    *sel = RepText::word(rec, 2);
    return true;
}

int WDevReportNetCh::makePages(int sel)
{
    QTabWidget* area = tabs();
    if (sel == 0) {
        addPage(new WDevReportNetChLcp(area, srvLevel, 4));
    } else if (sel == 1) {
        addPage(new WDevReportNetChTcp(area, srvLevel, 4));
        addPage(new WDevReportNetChRtp(area, srvLevel, 4));
        // k is the number of the stream the page shows, not a record kind.
        for (quint8 k = 0; k < 5; ++k)
            addPage(new WDevReportNetChRtpc(area, srvLevel, k));
    }
    // Part of every set, so a jitter record that keeps the set still finds its page.
    addPage(new WDevReportNetChJBuf(area, srvLevel, 9));
    return sel == 0 || sel == 1 ? sel : 2;
}

void WDevReportNetCh::showAll(const quint8* rec, int length)
{
    if (RepText::word(rec, 0) == KindJitter)
        offer(rec[0], rec + 2, length - 2);
    else
        offer(rec[0], rec + 4, length - 4);
}
