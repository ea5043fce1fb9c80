#include "link/WDevTaskJob.h"
#include "link/TMem.h"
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
    takeTurn(job, SIGNAL(Stp()), SIGNAL(Err()));
    connect(job, SIGNAL(Stt(quint16)), this, SLOT(Start(quint16)));
    if (texts.checking)
        connect(job, SIGNAL(Chk()), this, SLOT(Check()));
    connect(job, SIGNAL(Stp()), this, SLOT(Stop()));
    connect(job, SIGNAL(Err()), this, SLOT(Error()));
    connect(job, SIGNAL(Cnt(quint32)), this, SLOT(Progress(quint32)));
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
