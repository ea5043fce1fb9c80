// Simulated radio ports on 127.0.0.1 for trying the terminal without hardware, one
// for each kind of front: a DM-series radio, a GM-series radio, a radio on an
// accessory port and an audio-transit port. Writes FOLDER/Terminal.tcd, a terminal
// configuration whose channels 1 to 4 point at them, then serves until it is stopped.
// Each radio announces itself when a terminal links and answers what its front asks
// for: the model number, display texts (one region shows the time), indicators and
// transmit state; the DM radio acknowledges and answers text messages. What the terminal
// sends on a radio's audio stream while it keys the PTT comes back after the release, as
// from a radio's echo test, so that the demo can be heard.
//
// Every value of the configuration is one its settings windows keep: the channels
// name the local address the channel window offers first and local ports that are
// free now; the sound devices are "default", the first the audio windows offer (the
// sound server's own choice). The ports touch no sound system: no client of the sound
// server, none of the toolkit's audio plugins, no device needed.
#include "config/TCrc16.h"
#include "config/TermFile.h"
#include "sim/radioport/SimRadio.h"
#include <QCoreApplication>
#include <QDir>
#include <QHostInfo>
#include <QSaveFile>
#include <QTcpServer>
#include <QUdpSocket>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Radio {
    const char16_t* name; // the channel's name, at most ten characters
    quint8 kind;
    const char* model;
    bool texts; // a text-message port
};

// Channels 1 to 4, in this order.
const Radio radios[] = {
    {u"Радио DM", SimRadio::DmSeries, "M28JNN1K", true},    // MOTOROLA DM4601, four display lines
    {u"Радио GM", SimRadio::GmSeries, "M25KHN1AN", false},  // MOTOROLA GM380, five lines
    {u"Акс. порт", SimRadio::Accessory, "ACC-SIM", false},  // three lines
    {u"Транзит", SimRadio::AudioTransit, "AUD-SIM", false}, // two lines
};
constexpr int RadioCount = int(sizeof radios / sizeof radios[0]);

void setUp(SimRadio& r, quint8 kind)
{
    const QString sim = QStringLiteral("KV-612 SIM");
    switch (kind) {
    case SimRadio::DmSeries: // regions 0-3; row 0 is the indicator strip
        r.setText(0, QString());
        r.setClock(1);
        r.setText(2, sim);
        r.setText(3, QStringLiteral("DM4601"));
        r.setKeyRegion(3);
        r.setIndicators({{14, 5}, {13, 2}, {12, 1}}); // signal, power "H", green LED
        break;
    case SimRadio::GmSeries: // regions 1-4
        r.setClock(1);
        r.setText(2, sim);
        r.setText(3, QStringLiteral("GM380"));
        r.setText(4, QString());
        r.setKeyRegion(4);
        r.setIndicators({{14, 5}, {13, 2}, {4, 1}, {12, 1}}); // and scan
        break;
    case SimRadio::Accessory: // regions 1-2
        r.setClock(1);
        r.setText(2, sim);
        r.setKeyRegion(2);
        r.setIndicators({{12, 1}});
        break;
    default: // region 1
        r.setText(1, sim);
        break;
    }
}

// The first IPv4 address of the computer's own name, the channel window's first choice.
quint32 localAddress()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toIPv4Address();
    return 0x7F000001;
}

// Ports free on the address now: one TCP and five UDP ports a channel, all different.
bool freePorts(quint32 addr, quint16 (&tcp)[RadioCount], quint16 (&udp)[RadioCount][5])
{
    std::vector<std::unique_ptr<QAbstractSocket>> held;
    std::vector<std::unique_ptr<QTcpServer>> servers;
    const QHostAddress host(addr);
    for (int c = 0; c < RadioCount; ++c) {
        servers.emplace_back(new QTcpServer);
        if (!servers.back()->listen(host, 0))
            return false;
        tcp[c] = servers.back()->serverPort();
        for (int s = 0; s < 5; ++s) {
            auto* u = new QUdpSocket;
            held.emplace_back(u);
            if (!u->bind(host, 0))
                return false;
            udp[c][s] = u->localPort();
        }
    }
    return true;
}

// The device the audio windows offer first: the sound server's default one.
const QString FirstDevice = QStringLiteral("default");

void setName(TTermNetCfg& c, const QString& name)
{
    for (int i = 0; i < name.size() && i < 10; ++i)
        c.name[i] = name[i].unicode();
}

bool writeConfig(const QString& path, const std::vector<std::unique_ptr<SimRadio>>& sims)
{
    TermFile f;
    termFileClear(&f);
    f.kind = CfgKindTerm;
    f.mark0 = 16;
    f.mark1 = 1;
    const quint32 local = localAddress();
    quint16 tcp[RadioCount];
    quint16 udp[RadioCount][5];
    if (!freePorts(local, tcp, udp))
        return false;
    for (int n = 0; n < 8; ++n) {
        TTermNetCfg& c = f.net[n];
        c.ifAddr = local;
        for (quint16& p : c.rtcpPeriod)
            p = 5;
        if (n < RadioCount) {
            setName(c, QString::fromUtf16(radios[n].name));
            c.flags = 1 | 4; // enabled, its own address and ports, the controller by address
            c.xcmpPort = tcp[n];
            std::memcpy(c.udpPort, udp[n], sizeof c.udpPort);
            c.ctrlAddr = 0x7F000001;
            c.ctrlPort = sims[size_t(n)]->xcmpPort();
        } else { // the others as the window's defaults, switched off
            setName(c, QStringLiteral("Радио ") + QString::number(n + 1));
            c.flags = 2 | 4;
            c.xcmpPort = quint16(30010 + n);
            for (quint16& p : c.udpPort)
                p = quint16(30010 + n);
            c.ctrlAddr = 0x0AFEFE0A; // 10.254.254.10
            c.ctrlPort = quint16(30010 + n);
        }
    }
    for (TAudOutCfg& a : f.audOut) {
        a.setDeviceName(FirstDevice);
        a.flags = AudOutDefFlags;
        a.buffer = AudOutDefBuffer;
    }
    TAudInpCfg& in = f.audInp;
    in.setDeviceName(FirstDevice);
    in.mode = AudInpDefMode;
    in.vox = AudInpDefVox;
    in.coding = AudInpDefCoding;
    in.packet = AudInpDefPacket;
    // Levels of whole millivolts, as the window shows and stores them: 10 mV.
    in.voxOnLevel = 327;
    in.voxOnTime = AudInpDefVoxOnTime;
    in.voxOffLevel = 327;
    in.voxOffTime = AudInpDefVoxOffTime;

    auto* raw = reinterpret_cast<char*>(&f);
    f.crc = TCrc16().Calc(raw + 2, TermFileSize - 2);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(raw, TermFileSize) == TermFileSize && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::unique_ptr<SimRadio>> sims;
    QString ports;
    for (const Radio& r : radios) {
        sims.emplace_back(new SimRadio(r.kind, QByteArray(r.model), r.texts));
        setUp(*sims.back(), r.kind);
        if (!sims.back()->xcmpPort()) {
            std::fprintf(stderr, "%s: cannot listen on 127.0.0.1\n", argv[0]);
            return 1;
        }
        ports += QLatin1Char(' ') + QString::number(sims.back()->xcmpPort());
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Terminal.tcd"));
    if (!writeConfig(path, sims)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
        return 1;
    }
    std::printf("radio ports on 127.0.0.1:%s, terminal configuration %s\n", qPrintable(ports), qPrintable(path));
    std::fflush(stdout);
    return app.exec();
}
