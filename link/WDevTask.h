#pragma once
// The progress window of one controller job: a phase text, a bar from 0 to 100
// and one button ("Отменить" while the job runs, "Закрыть" once it has ended).
// A variant queues its job in Begin, follows the job's signals, then asks the
// main window to close it with reqClose(title, saved). Closing never stops the
// job: it runs on in the link thread and its later signals find no window.
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class TDevThread;
class WDevTaskTurns;
class WButtonBar;

class WDevTask : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit WDevTask(QWidget* parent);
    ~WDevTask() override;

signals:
    void reqClose(QString title, bool saved);

public slots:
    void Progress(quint32 n); // n bytes of the job are done
    void Quit();              // the button and the close timer

protected:
    // What every Begin does first: parent, icon, the count that makes 100 %,
    // the first phase text.
    void prepare(QWidget* parent, TDevThread* link, const char* icon, double total, const QString& first);
    // "Контроллер", " ", devName, ", " and the phase.
    void showPhase(const QString& phase);
    // Puts `text` on the label; a text wider than the label widens the label, the
    // bar and the line, and the window with them, rather than being cut.
    void showText(const QString& text);
    // Widens the label, the bar and the line by `grow` pixels, and the window with them;
    // the button stays in the middle of its row. Nothing for `grow` <= 0.
    void widen(int grow);
    // The job has ended well: done text shown by the caller, close after ms.
    void finish(int ms);
    // The job has failed: error text, "Закрыть", failed, close after 5000 ms.
    void fail(const QString& text);

    // Takes this window's turn among the requests of a source, whose turns
    // WDevTaskTurns::of gives: call right before queuing the request.
    void takeTurn(WDevTaskTurns* sourceTurns);
    // Whether the signal now arriving is one of this window's own job.
    bool mine(bool ending) const;

    static constexpr int FailCloseMs = 5000;

    QPointer<TDevThread> link; // not owned; may go first at shut-down
    QString devName;
    bool failed = false;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    WButtonBar* buttons = nullptr;
    QTimer timer;
    double total = 0;
    QProgressBar* bar = nullptr;

private:
    // The title the window factory gives the window is shown whole in its title bar:
    // a title wider than the bar's label widens the window as a long text does.
    void fitTitle();

    QPointer<WDevTaskTurns> turns;
    quint32 ticket = 0;
};
