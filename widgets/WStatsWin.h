#pragma once
// The frame of a statistics window: a tab area of pages above the bar of the start
// button, "Сброс" and "Закрыть". While started it asks for a report once a second and
// hands every record its rings bring to the window; records found while stopped are
// dropped.
#include <QMdiSubWindow>
#include <QTimer>

class QPushButton;
class QTabWidget;
class TFifo;
class WButtonBar;

class WStatsWin : public QMdiSubWindow
{
    Q_OBJECT
public:
    static constexpr int MaxPages = 10;
    static constexpr int MaxRings = 2;

    QTabWidget* tabs() const { return tabArea; }
    QPushButton* startButton() const { return btnStart; }
    QPushButton* resetButton() const { return btnReset; }
    QPushButton* closeButton() const { return btnQuit; }
    bool running() const;
    const QTimer& pollTimer() const { return timer; }

signals:
    void reqClose(QString, bool);
    void runReport(bool);

public slots:
    void Run(bool on);
    void Timer();
    void Reset();
    void Quit();
    void setRdy(bool ready);

protected:
    struct Frame {
        const char* icon = ":/images/report.png";
        bool requestOnStart = false; // ask for a report as soon as the window starts
    };

    WStatsWin(QWidget* mainWindow, const Frame& frame);
    ~WStatsWin() override;

    // Drains `ring` on its Data() into `buffer` (capacity bytes, kept by the window).
    void addRing(TFifo* ring, void* buffer, unsigned capacity, int ringNo);
    // Empties every ring now (the window reads its records itself).
    void drain(int ringNo);

    virtual void poll() = 0;          // ask for the reports
    virtual void resetCounters() = 0; // ask for the counters to be reset
    virtual void record(int ringNo, const quint8* rec, quint16 length) = 0;

private:
    struct Ring {
        TFifo* fifo = nullptr;
        quint8* buffer = nullptr;
        unsigned capacity = 0;
    };

    Frame look;
    QTimer timer;
    Ring rings[MaxRings];
    QTabWidget* tabArea = nullptr;
    WButtonBar* bar = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnQuit = nullptr;
};
