#pragma once
// Ends the process with a message when the scope it guards has not been left in time:
// a step that could wait for ever (a sound device, a sound server) fails its own test
// with the step's name instead of holding up the whole suite. Where gdb is installed,
// every thread's stack is printed first: what the program waits in.
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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
            stacks();
            std::_Exit(3);
        }
    }

private:
    static void stacks()
    {
        if (std::system("command -v gdb >/dev/null 2>&1") != 0)
            return;
        const std::string cmd = "timeout 120 gdb -nx -batch -p " + std::to_string(getpid()) +
                                " -ex 'set pagination off' -ex 'thread apply all bt 40' 1>&2 2>/dev/null";
        std::fprintf(stderr, "Every thread's stack:\n");
        std::fflush(stderr);
        std::system(cmd.c_str());
    }

    const char* what;
    int limitMs;
    QMutex lock;
    QWaitCondition wake;
    bool done = false;
};
