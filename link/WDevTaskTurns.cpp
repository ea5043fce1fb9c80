#include "link/WDevTaskTurns.h"
#include "config/DevFile.h"
#include <QCoreApplication>
#include <QEvent>

WDevTaskTurns::WDevTaskTurns(QObject* source)
    : QObject(source)
{
}

WDevTaskTurns::~WDevTaskTurns()
{
    // A record whose readStp is still on its way (the link going away right after
    // a read) would be lost with the queued call: take it in before freeing.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    qDeleteAll(held);
}

WDevTaskTurns* WDevTaskTurns::find(QObject* source)
{
    return source->findChild<WDevTaskTurns*>(QString(), Qt::FindDirectChildrenOnly);
}

void WDevTaskTurns::ended()
{
    ++ends;
}

void WDevTaskTurns::ended(DevFile* rec)
{
    ++ends;
    if (!rec)
        return;
    held << rec;
    QMetaObject::invokeMethod(this, "release", Qt::QueuedConnection);
}

void WDevTaskTurns::release()
{
    if (!held.isEmpty())
        delete held.takeFirst();
}
