#pragma once
// The controller's statistics windows: the general report, one radio port,
// the network stack and one IP channel. While started a window asks the link
// for its report once a second and hands every record to the pages of its
// page set, which it builds anew when a record's selector (extended-identity
// flag, port mode, controller type or channel protocol) changes.
//
// A record is judged before any page sees it: one too short for its head, a
// general report of another length than 104 bytes and a port report with a
// mode above 4 are skipped; the pages then read only records long enough for
// them (WDevReportPage::Offer).
#include "widgets/WStatsWin.h"

class TFifo;
class WDevReportPage;

class WDevReportWin : public WStatsWin
{
    Q_OBJECT
public:
    ~WDevReportWin() override;

    int level() const { return srvLevel; }
    // The pages of the current set, in tab order (null after the last).
    WDevReportPage* page(int i) const { return i >= 0 && i < MaxPages ? pages[i] : nullptr; }
    int pageCount() const;

protected:
    WDevReportWin(QWidget* mainWindow, TFifo* ring, int level);

    void record(int ringNo, const quint8* rec, quint16 length) override;
    // Judges one record: false to skip it; else its selector, or KeepSet for
    // a record that never changes the set.
    virtual bool selector(const quint8* rec, int length, int* sel) const = 0;
    // Constructs the pages of `sel`'s set with addPage, in tab order; returns
    // the selector to remember.
    virtual int makePages(int sel) = 0;
    // Hands one record to every page.
    virtual void showAll(const quint8* rec, int length) = 0;

    void setPages(int sel);
    void delPages();
    void addPage(WDevReportPage* p);
    void offer(quint8 id, const quint8* body, int length);

    static constexpr int NoSelector = -1;
    static constexpr int KeepSet = -2;
    int srvLevel;
    int current = NoSelector; // selector of the current page set
    WDevReportPage* pages[MaxPages] = {};
    alignas(4) quint8 buffer[2048]; // one record taken from the ring
};

class WDevReportGeneral : public WDevReportWin
{
    Q_OBJECT
public:
    WDevReportGeneral(QWidget* mainWindow, TFifo* ring, int level);
signals:
    void reqReport();
    void rstReport();

protected:
    void poll() override { emit reqReport(); }
    void resetCounters() override { emit rstReport(); }
    bool selector(const quint8* rec, int length, int* sel) const override;
    int makePages(int sel) override;
    void showAll(const quint8* rec, int length) override;
};

class WDevReportPort : public WDevReportWin
{
    Q_OBJECT
public:
    WDevReportPort(QWidget* mainWindow, TFifo* ring, quint8 port, int level);
    quint8 port() const { return portNo; }
signals:
    void reqReport(quint8 port);
    void rstReport(quint8 port);

protected:
    void poll() override { emit reqReport(portNo); }
    void resetCounters() override { emit rstReport(portNo); }
    bool selector(const quint8* rec, int length, int* sel) const override;
    int makePages(int sel) override;
    void showAll(const quint8* rec, int length) override;

private:
    quint8 portNo;
};

class WDevReportNet : public WDevReportWin
{
    Q_OBJECT
public:
    WDevReportNet(QWidget* mainWindow, TFifo* ring, int level);
signals:
    void reqReport();
    void rstReport();

protected:
    void poll() override { emit reqReport(); }
    void resetCounters() override { emit rstReport(); }
    bool selector(const quint8* rec, int length, int* sel) const override;
    int makePages(int sel) override;
    void showAll(const quint8* rec, int length) override;
};

class WDevReportNetCh : public WDevReportWin
{
    Q_OBJECT
public:
    WDevReportNetCh(QWidget* mainWindow, TFifo* ring, quint8 channel, int level);
    quint8 channel() const { return chNo; }
signals:
    void reqReport(quint8 channel);
    void rstReport(quint8 channel);

protected:
    void poll() override { emit reqReport(chNo); }
    void resetCounters() override { emit rstReport(chNo); }
    bool selector(const quint8* rec, int length, int* sel) const override;
    int makePages(int sel) override;
    void showAll(const quint8* rec, int length) override;

private:
    quint8 chNo;
};
