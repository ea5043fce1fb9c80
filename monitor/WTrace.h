#pragma once
// The controller trace window: chooses which of the controller's four trace
// channels (radio side and LAN side, received and sent) the link reports,
// switches the trace on and off, shows every frame as a line, newest on top,
// and saves the frames to a classic pcap file or a text file.
//
// The view keeps the newest ViewLines lines; the file keeps every record.
// A file that cannot be written any more is closed with a line to the log.
// The text file's lines reach the file at least every FlushMs while the trace
// runs, and at its end; the pcap file takes every record as it comes.
#include "widgets/TextLineBatch.h"
#include <QFile>
#include <QMdiSubWindow>
#include <QTextStream>
#include <QTimer>
#include <QVector>

class QCheckBox;
class QPushButton;
class QTextEdit;
class TFifo;

// The lines of a trace view (see TextLineBatch); a reset (clear) empties the view
// and forgets the lines not yet shown.
class TrcView : public TextLineBatch
{
public:
    TrcView(QTextEdit* view, int maxLines);
};

class WTrace : public QMdiSubWindow
{
    Q_OBJECT
public:
    static constexpr int ViewLines = 1000;
    static constexpr int FlushMs = 500;

    WTrace(QWidget* mainWindow, TFifo* ring);
    ~WTrace() override;

    quint8 mask() const { return chMask; }
    bool fileOpen() const { return file.isOpen(); }
    // Puts the lines not yet shown into the view now.
    void flushView() { screen->flush(); }

    QTextEdit* view = nullptr;
    QCheckBox* boxes[4] = {};
    QCheckBox* boxFile = nullptr;
    QCheckBox* boxDisplay = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    void reqClose(QString title, bool saved);
    void setChs(quint8 mask);
    void runTrc(bool on);
    void mes(const QString text);

public slots:
    void setRdy(bool ready);
    void trcData();
    void chBusRxd(bool on);
    void chBusTxd(bool on);
    void chLinkRxd(bool on);
    void chLinkTxd(bool on);
    void saveTrc(bool on);
    void chgRun(bool on);
    void setExit();

private:
    void setBit(quint8 bit, bool on);
    void closeFile();
    void writeRecord(const uchar* rec, int length, const QString& line);
    void writeFailed();
    void flushText();

    quint8 chMask = 0;
    TFifo* ring;
    QFile file;
    QTextStream text;
    QTimer flushTick; // while a text file is open
    bool pcap = false;
    alignas(4) uchar buffer[1592];
    uchar recHead[16];
    QString line;
    TrcView* screen = nullptr;
};
