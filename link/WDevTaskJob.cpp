/*
 * Turns the signals of one image job into the window's texts, progress and closing. A derived
 * window calls prepare, then follow, then queues its request. Each slot acts only when mine
 * agrees, so signals of another window's request on the same TMem are ignored.
 */
#include "link/WDevTaskJob.h"
#include "link/TMem.h"
#include "link/WDevTaskTurns.h"
#include <QLabel>

WDevTaskJob::WDevTaskJob(QWidget* parent, Naming n, const Texts& t)
    : WDevTask(parent)
    , naming(n)
    , texts(t)
{
}

QString WDevTaskJob::deviceName(Naming naming, quint16 id)
{
    if (naming == Naming::Upgrade && id == 0)
        return QStringLiteral("в режиме Upgrade");
    return (id >> 8) == 5 ? QStringLiteral("V-612") : QStringLiteral("xxxxxx");
}

void WDevTaskJob::follow(TMem* job)
{
    // Must precede the connects, so that an end signal is counted before this window's slot runs:
    // with ticket 0, Stp raises ends to 1, and mine(true) in Stop then finds the 0 + 1 it expects.
    takeTurn(WDevTaskTurns::of(job, &TMem::Stp, &TMem::Err));
    connect(job, &TMem::Stt, this, &WDevTaskJob::Start);
    if (texts.checking)
        connect(job, &TMem::Chk, this, &WDevTaskJob::Check);
    connect(job, &TMem::Stp, this, &WDevTaskJob::Stop);
    connect(job, &TMem::Err, this, &WDevTaskJob::Error);
    connect(job, &TMem::Cnt, this, &WDevTask::Progress);
}

void WDevTaskJob::phase(const char* text)
{
    if (naming == Naming::None)
        showText(QString::fromUtf8(text));
    else
        showPhase(QString::fromUtf8(text));
}

void WDevTaskJob::Start(quint16 id)
{
    if (failed || !mine(false))
        return;
    if (naming != Naming::None)
        devName = deviceName(naming, id);
    phase(texts.running);
}

void WDevTaskJob::Check()
{
    if (failed || !texts.checking || !mine(false))
        return;
    phase(texts.checking);
}

void WDevTaskJob::Stop()
{
    if (failed || !mine(true))
        return;
    phase(texts.done);
    finish(DoneCloseMs);
}

void WDevTaskJob::Error()
{
    if (!mine(true))
        return;
    fail(QString::fromUtf8(texts.error));
}
