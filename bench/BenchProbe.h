#pragma once
// What the soak benchmarks measure beside their own figures: the process's resident
// memory and how late the event loop serves a 10 ms timer.
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTimer>
#include <unistd.h>

inline double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> v = f.readAll().split(' ');
    return v.size() > 1 ? v[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// How late a 10 ms timer of the event loop fires, at worst, while it lives; the
// first settleMs are not counted (a window being laid out, say).
class LoopProbe
{
public:
    explicit LoopProbe(qint64 settleMs = 0)
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this, settleMs] {
            const qint64 now = clock.nsecsElapsed();
            if (now > settleMs * 1000 * 1000)
                worst = qMax(worst, now - last - 10 * 1000 * 1000);
            last = now;
        });
        clock.start();
        timer.start(10);
    }
    qint64 worst = 0;

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
};
