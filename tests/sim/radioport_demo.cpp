// A simulated radio port on 127.0.0.1 for trying the terminal without hardware: writes
// FOLDER/Terminal.tcd, a terminal configuration whose channel 1 points at it, then
// serves until it is stopped. A terminal that links gets a GM-series radio: the vendor
// broadcast with its audio and text ports, the model, and a display that shows the time.
#include "config/TCrc16.h"
#include "config/TermFile.h"
#include "sim/radioport/SimRadioPort.h"
#include "terminal/panels/PanelRig.h"
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTime>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {
bool writeConfig(const QString& path, quint16 port)
{
    TermFile f;
    termFileClear(&f);
    f.kind = CfgKindTerm;
    TTermNetCfg& c = f.net[0];
    std::memset(&c, 0, sizeof c);
    const QString name = QStringLiteral("Радио SIM");
    for (int i = 0; i < name.size() && i < 10; ++i)
        c.name[i] = name[i].unicode();
    c.flags = 1 | 4; // enabled, the controller by its address
    c.ifAddr = 0x7F000001;
    c.ctrlAddr = 0x7F000001;
    c.ctrlPort = port;
    auto* raw = reinterpret_cast<char*>(&f);
    f.crc = TCrc16().Calc(raw + 2, TermFileSize - 2);
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(raw, TermFileSize) == TermFileSize && out.commit();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    SimRadioPort sim;
    sim.answer(0x000E, rig::model("M25KHN1AN")); // a GM-series radio
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Terminal.tcd"));
    if (!sim.xcmpPort() || !writeConfig(path, sim.xcmpPort())) {
        std::fprintf(stderr, "%s: cannot listen or write %s\n", argv[0], qPrintable(path));
        return 1;
    }
    std::printf("radio port on 127.0.0.1:%u, terminal configuration %s\n", sim.xcmpPort(), qPrintable(path));
    std::fflush(stdout);

    SimTarget targets[5];
    targets[0] = SimTarget{8, sim.openUdp(), 0xA1000000};   // audio, A-law
    targets[2] = SimTarget{100, sim.openUdp(), 0xA1000002}; // text messages
    QTimer clock;
    clock.setInterval(1000);
    QObject::connect(&clock, &QTimer::timeout, &sim, [&sim]() {
        sim.sendXcmp(rig::display(0, QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))));
    });
    QObject::connect(&sim, &SimRadioPort::linkUp, &sim, [&]() {
        sim.sendPelk(2, true, targets);
        sim.sendXcmp(rig::display(1, QStringLiteral("KV-612 SIM")));
        clock.start();
    });
    QObject::connect(&sim, &SimRadioPort::linkDown, &clock, &QTimer::stop);
    return app.exec();
}
