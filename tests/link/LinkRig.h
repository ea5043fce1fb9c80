#pragma once
// A link on its real thread against the simulated controller, with what it
// says (log lines, conn signals) collected in the test's thread.
#include "link/TDevThread.h"
#include "sim/v612/V612Sim.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

inline QByteArray hexBytes(const char* hex) { return QByteArray::fromHex(hex); }

// The wire's big-endian words turned into host (little-endian) order.
inline QByteArray hostWords(const QByteArray& wire)
{
    QByteArray b(wire.size() & ~1, 0);
    for (int i = 0; i + 1 < wire.size(); i += 2) {
        b[i] = wire[i + 1];
        b[i + 1] = wire[i];
    }
    return b;
}

inline QString ru(const char* utf8) { return QString::fromUtf8(utf8); }

class LinkRig
{
public:
    explicit LinkRig(int level = 1)
        : link(nullptr, &fifos, level)
    {
        QObject::connect(&link, &TDevThread::mes, &ctx, [this](const QString& s) { lines << s; });
        QObject::connect(&link, &TDevThread::conn, &ctx, [this](bool on) { conns << on; });
    }
    ~LinkRig()
    {
        link.stop();
        link.wait();
        deliver();
    }

    // Waits until the worker has run out of commands, then delivers what it emitted.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        do {
            link.wait(5000);
            deliver();
        } while (link.isRunning() && t.elapsed() < 30000); // a loaded machine is slow, an idle link ends it at once
    }
    void deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Finds and starts the controller; on return the logs are empty.
    bool connectController()
    {
        link.update();
        settle();
        const bool ok = conns == QList<bool>{true};
        clear();
        return ok;
    }
    void clear()
    {
        lines.clear();
        conns.clear();
        v612::V612Sim::get().clearLog();
    }

    // Every record waiting in ring i.
    QList<QByteArray> drain(int i)
    {
        QList<QByteArray> out;
        static quint8 buf[2048];
        quint16 len = 0;
        while (fifos[i].Get(buf, &len, sizeof buf))
            out << QByteArray(reinterpret_cast<const char*>(buf), len);
        return out;
    }

    QString disconnectLine() const { return ru("Контроллер PELK V-612 отключен от шины USB"); }

    TDevFifos fifos;
    TDevThread link;
    QObject ctx;
    QStringList lines;
    QList<bool> conns;
};

// The requests the controller received, as "id/op/ch".
inline QStringList packetNames(const QList<v612::SimPacket>& ps)
{
    QStringList s;
    for (const auto& p : ps)
        s << QString("%1/%2/%3").arg(p.id).arg(p.op).arg(p.ch);
    return s;
}
