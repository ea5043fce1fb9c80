#pragma once
// The page "Общая" of a radio port's statistics window, one class per port
// mode, over the whole 544-byte port report.
#include "monitor/RepLed.h"
#include "monitor/WDevReportPage.h"
#include <QLabel>
#include <QProgressBar>

// What every port page shows first: the mode text, the IP channels connected
// and the channels' synchronisation resets.
struct RepPortHead {
    QLabel* mode;
    RepLedRow* channels;
    QLabel* resets;
    void build(WDevReportPage* page, const QString& modeText);
    void show(const uchar* rec) const;
};

// The rows of a port page's panel below the head, each made with the record
// bytes it shows: `show` then writes every row from a record.
class RepPortRows
{
public:
    // What a row shows, from the record bytes at its offset: one LED (bit 0
    // of the byte), eight numbered LEDs or eight contacts labelled with their
    // pins (the bits of the byte), a buffer load (the words used and size; a
    // hidden bar has no row but is still written), a voltage (a Q4.12 word)
    // or seconds (a word of 20 ms steps).
    enum Kind : quint8 { Led, Leds, Contacts, Bar, HiddenBar, Volts, Seconds };

    // Starts the panel, two columns of 0.6 and 0.4 of the page's width.
    void begin(WDevReportPage* page);
    QWidget* add(const QString& caption, Kind kind, int at);
    RepLedRow* led(const QString& caption, Kind kind, int at)
    {
        return static_cast<RepLedRow*>(add(caption, kind, at));
    }
    QProgressBar* bar(const QString& caption, int at, bool shown = true)
    {
        return static_cast<QProgressBar*>(add(caption, shown ? Bar : HiddenBar, at));
    }
    QLabel* label(const QString& caption, Kind kind, int at) { return static_cast<QLabel*>(add(caption, kind, at)); }
    void heading(const QString& text) { WDevReportPage::addRow(panel, WDevReportPage::heading(text), nullptr); }
    // Fixes the panel's height and appends it to the page.
    void end() { page->endPanel(panel); }
    void show(const uchar* rec) const;

private:
    struct Field {
        Kind kind;
        int at;
        QWidget* widget;
    };
    QWidget* make(Kind kind) const;
    WDevReportPage* page = nullptr;
    QWidget* panel = nullptr;
    QVector<Field> fields;
};

class WDevReportPortNtAud : public WDevReportPage
{
    Q_OBJECT
public:
    WDevReportPortNtAud(QWidget* area, int level);
    void Show(quint8 id, const uchar* rec) override;

    RepPortHead head;
    RepPortRows rows;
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
    RepPortRows rows;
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
    RepPortRows rows;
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
    RepPortRows rows;
    RepLedRow* radio;
    RepLedRow* links;
    RepLedRow* ptt;
    QLabel* pttTimer;
    QProgressBar* buffer;
    QLabel* bat;
    QLabel* rssi;
    RepLedRow* contacts;
};
