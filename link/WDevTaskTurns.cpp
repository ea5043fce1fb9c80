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

WDevTaskTurns* WDevTaskTurns::of(QObject* source, const char* end1, const char* end2)
{
    if (auto* t = source->findChild<WDevTaskTurns*>(QString(), Qt::FindDirectChildrenOnly))
        return t;
    auto* t = new WDevTaskTurns(source);
    for (const char* end : {end1, end2}) {
        // The record-carrying end goes to the slot that keeps and frees it.
        const bool record = QByteArray(end).contains("DevFile");
        connect(source, end, t, record ? SLOT(ended(DevFile*)) : SLOT(ended()));
    }
    return t;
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
