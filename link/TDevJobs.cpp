// The configuration read and write and the image jobs (flash, MCU, DSP boot
// mode). Until a job is built here it reports failure through its own
// signal, so a task window that queues it ends cleanly.
#include "TDevThread.h"

void TDevThread::cfgRead()
{
    emit readErr();
}

void TDevThread::cfgWrite(TMem* job)
{
    emit job->Err();
}

bool TDevThread::flashRead(quint32, quint32*, quint8*, quint32)
{
    return false;
}

void TDevThread::flashWrite(TMem* job)
{
    emit job->Err();
}

void TDevThread::mcuLoad(TMem* job)
{
    emit job->Err();
}

void TDevThread::bootLoad(TMem* job)
{
    emit job->Err();
}
