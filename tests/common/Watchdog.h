#pragma once
// Ends the process with a message when the scope it guards has not been left in time:
// a step that could wait for ever (a sound device, a sound server) fails its own test
// with the step's name instead of holding up the whole suite.
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <cstdio>
#include <cstdlib>

class Watchdog : public QThread
{
public:
    static constexpr int StepMs = 45000; // a step that has not returned by then hangs (past a failing QTRY wait)

    explicit Watchdog(const char* step, int ms = StepMs) : what(step), limitMs(ms) { start(); }
    ~Watchdog() override
    {
        {
            QMutexLocker hold(&lock);
            done = true;
            wake.wakeAll();
        }
        wait();
    }

protected:
    void run() override
    {
        QDeadlineTimer deadline(limitMs);
        QMutexLocker hold(&lock);
        while (!done && wake.wait(&lock, deadline)) {
        }
        if (!done) {
            std::fprintf(stderr, "FAIL: \"%s\" has not returned within %d ms: the program hangs\n", what, limitMs);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

private:
    const char* what;
    int limitMs;
    QMutex lock;
    QWaitCondition wake;
    bool done = false;
};
