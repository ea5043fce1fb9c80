#pragma once
// The terminal's trace windows: WTraceNet traces the RTP and RTCP datagrams
// of the eight IP channels, WTraceRad their XCMP messages. One box per
// channel; every record of a checked channel becomes a line, newest on top,
// and, while a log is open, a line of the log file.
//
// The view keeps the newest ViewLines lines; the log keeps every one, and its
// lines reach the file at least every FlushMs while the trace runs, and at its
// end. A log that cannot be written any more is closed with a line to the
// program log.
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class TThreadNet;
class TrcView;

class WTraceTerm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Channels = 8;
    static constexpr int ViewLines = 1000;
    static constexpr int FlushMs = 500;
    ~WTraceTerm() override;

    bool logOpen() const { return log.isOpen(); }
    // Puts the lines not yet shown into the view now.
    void flushView();

    QTextEdit* textLog = nullptr;
    QCheckBox* boxes[Channels] = {};
    QCheckBox* boxDisplay = nullptr;
    QCheckBox* boxSave = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    void reqClose(QString title, bool saved);
    void runTrc(quint8 channel, bool on);
    void mes(const QString text);

public slots:
    void Quit();
    void Run(bool on);
    void chgCh(int channel);
    void setTrc(quint8 channel, QByteArray rec);

protected:
    // What sets the twins apart.
    struct Kind {
        const char* label;   // above the channel boxes
        const char* box;     // box n reads box + " " + n
        void (TThreadNet::*engineSlot)(quint8, bool);
        void (TThreadNet::*engineSignal)(quint8, QByteArray);
    };
    WTraceTerm(QWidget* parent, TThreadNet* engine, const Kind& kind);

private:
    void openLog();
    void closeLog();
    void logFailed();
    void flushLog();
    void note(const QString& text);

    TThreadNet* engine;
    QFile log;
    QTextStream stream;
    QTimer flushTick; // while the log is open
    QString line;
    TrcView* screen = nullptr;
};

class WTraceNet : public WTraceTerm
{
    Q_OBJECT
public:
    WTraceNet(QWidget* parent, TThreadNet* engine);
};

class WTraceRad : public WTraceTerm
{
    Q_OBJECT
public:
    WTraceRad(QWidget* parent, TThreadNet* engine);
};
