#pragma once
// The controller in its boot mode: endpoint 0x06 of configuration 1 takes
// the DSP image in bulk writes; this sink keeps every write as it came.
// Thread-safe.
#include "V612Sim.h"
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace v612 {

class SimBootRecorder : public SimBootSink
{
public:
    int write(const QByteArray& bytes) override
    {
        QMutexLocker l(&m);
        got.append(bytes);
        return bytes.size();
    }
    QList<QByteArray> writes() const
    {
        QMutexLocker l(&m);
        return got;
    }
    QByteArray image() const
    {
        QMutexLocker l(&m);
        QByteArray all;
        for (const QByteArray& b : got)
            all += b;
        return all;
    }

private:
    mutable QMutex m;
    QList<QByteArray> got;
};

} // namespace v612
