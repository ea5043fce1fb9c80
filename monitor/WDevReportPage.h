#pragma once
// One page of a controller statistics window: a widget of the size of the
// window's tab area that builds its captions and value widgets once and
// rewrites its values from every record the window hands it.
//
// The window offers each record with its length (Offer): a page reads only
// records that hold every byte it reads (`need`, counted from the pointer it
// gets), so a short record is skipped and its last values stay.
#include "monitor/RepText.h"
#include "widgets/WPageBase.h"
#include <array>
#include <iterator>

class QGridLayout;
class QLabel;
class QProgressBar;
class RepCounters;
struct RepCounterRow;

class WDevReportPage : public WPageBase
{
    Q_OBJECT
public:
    WDevReportPage(QWidget* area, int level, quint8 id);

    // Acts only when `id` is the page's own (the RTCP stream pages: 4) and
    // then writes every value from `rec`.
    virtual void Show(quint8 id, const uchar* rec) = 0;

    // The window's entry: Show, when `len` bytes from `rec` cover the page's need.
    void Offer(quint8 id, const uchar* rec, int len)
    {
        if (len >= need)
            Show(id, rec);
    }
    int needBytes() const { return need; }
    quint8 pageId() const { return id; }

    // Row and format helpers of every page (addWidget, addLine and addRow
    // come with the page base).
    static void addBar(QProgressBar* bar, double width);
    static QString secText(quint16 v) { return ::secText(v); }
    static QString fixText(quint16 v) { return ::fixText(v); }
    static QString lvlText(quint8 v) { return ::lvlText(v); }
    static void swapWords(const uchar* src, quint32* dst, quint16 n) { ::swapWords(src, dst, n); }

    // "<b><bold>" + text + "</b>"
    static QString heading(const QString& text);
    // A value label that reads "-".
    static QLabel* valueLabel(QWidget* parent);
    // A panel of the page's width (or wider, as its values need) with a grid (margins and spacing 2) whose
    // columns take the given fractions of the width, less 2 pixels, truncated.
    QWidget* newPanel(std::initializer_list<double> fractions, int hSpacing = 2, int vSpacing = 2);
    // Fixes a filled panel's height to its size hint and appends it.
    void endPanel(QWidget* panel);
    static QGridLayout* gridOf(QWidget* panel);
    // Appends a panel (columns as newPanel's) of counter rows; the page then
    // needs at least the bytes the counters reach.
    void addCounters(RepCounters& counters, const RepCounterRow* rows, int count,
                     std::initializer_list<double> columns);
    template <class Rows>
    void addCounters(RepCounters& counters, const Rows& rows, std::initializer_list<double> columns)
    {
        addCounters(counters, std::data(rows), int(std::size(rows)), columns);
    }

protected:
    int level;
    quint8 id;
    int need = 0; // bytes from the record pointer that Show reads
};

// A panel of 32-bit counters: heading rows and counter rows from a table.
struct RepCounterRow {
    const char* caption; // UTF-8; a heading when offset is negative
    int offset;          // of the counter's high word, from the record pointer
};

class RepCounters
{
public:
    // Builds the rows into `panel` (a panel of the page) with value labels.
    void build(QWidget* panel, const RepCounterRow* rows, int count);
    // Writes every counter from `rec`.
    void show(const uchar* rec) const;
    // Bytes from the record pointer the counters reach.
    int need() const { return reach; }
    QLabel* label(int i) const { return labels.value(i); }
    int size() const { return labels.size(); }

private:
    QVector<QLabel*> labels;
    QVector<int> offsets;
    int reach = 0;
};

// The MAC counter rows (bytes before packets) of a block at `at`: sent
// packets, bytes and blocked, then received packets, bytes, errors, blocked.
std::array<RepCounterRow, 9> repMacRows(int at);
// The IP and UDP counter rows of a block at `at`: sent packets and bytes,
// received packets and bytes, packets with errors and blocked.
std::array<RepCounterRow, 8> repIpRows(int at);
