// The demo radio's echo, met the way a terminal meets it on 127.0.0.1: linked over
// XCMP, its audio ports named, PTT keyed, frames sent on the audio stream, released;
// the same frames come back on the radio's own audio stream, in order and at pace.
#include "sim/radioport/SimRadio.h"
#include "sim/radioport/SimWire.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QHostAddress Loopback(QHostAddress::LocalHost);

QByteArray pui(quint16 key, bool down)
{
    QByteArray m;
    simwire::be16(m, 0xB405);
    m.append('\0').append('\0');
    simwire::be16(m, key);
    m.append(char(down ? 1 : 0)).append('\0').append('\3');
    return m;
}

// The terminal's end of the link: messages as they come, without their lengths.
struct Link {
    QTcpSocket sock;
    QByteArray buf;
    QList<QByteArray> in;

    void read()
    {
        buf += sock.readAll();
        while (buf.size() >= 2 && buf.size() >= 2 + simwire::rd16(buf, 0)) {
            const int n = simwire::rd16(buf, 0);
            in << buf.mid(2, n);
            buf.remove(0, 2 + n);
        }
    }
    void send(const QByteArray& m)
    {
        sock.write(SimRadioPort::frame(m));
        sock.flush();
    }
    bool has(const QByteArray& m) const { return in.contains(m); }
};

QByteArray payload(int frame)
{
    QByteArray p(160, 0);
    for (int i = 0; i < p.size(); ++i)
        p[i] = char(frame * 31 + i * 7);
    return p;
}

} // namespace

class TstRadioEcho : public QObject
{
    Q_OBJECT
private slots:
    void echoAfterRelease()
    {
        SimRadio radio(SimRadio::GmSeries, "M25KHN1AN", false);
        Link link;
        connect(&link.sock, &QTcpSocket::readyRead, this, [&] { link.read(); });
        link.sock.connectToHost(Loopback, radio.xcmpPort());
        QTRY_VERIFY_WITH_TIMEOUT(!link.in.isEmpty(), 5000);
        quint8 kind = 0;
        bool ready = false;
        SimTarget radioT[5];
        QVERIFY(SimRadioPort::readPelk(link.in.first(), &kind, &ready, radioT));
        QVERIFY(radioT[0].port != 0);

        QUdpSocket audio;
        QVERIFY(audio.bind(QHostAddress(QHostAddress::LocalHost), 0));
        SimTarget mine[5];
        const quint32 mySsrc = 0xC0DE0001u;
        mine[0] = SimTarget{8, audio.localPort(), mySsrc};
        link.send(SimRadioPort::pelk(kind, true, mine));

        struct Got {
            qint64 ms;
            quint16 from;
            QByteArray data;
        };
        QList<Got> got;
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        const int frames = 12;
        connect(&audio, &QUdpSocket::readyRead, this, [&] {
            while (audio.hasPendingDatagrams()) {
                QByteArray d(int(audio.pendingDatagramSize()), Qt::Uninitialized);
                quint16 from = 0;
                d.resize(int(audio.readDatagram(d.data(), d.size(), nullptr, &from)));
                got << Got{clock.elapsed(), from, d};
            }
            if (got.size() >= frames)
                loop.quit();
        });

        link.send(pui(1, true));
        QTRY_VERIFY_WITH_TIMEOUT(link.has(SimRadio::txBroadcast(true)), 5000);
        QVERIFY(radio.transmitting());
        QUdpSocket mic;
        QVERIFY(mic.bind(QHostAddress(QHostAddress::LocalHost), 0));
        for (int f = 0; f < frames; ++f) {
            SimRtp p;
            p.pt = 8;
            p.seq = quint16(40000 + f);
            p.ts = 1000u + 160u * quint32(f);
            p.ssrc = radioT[0].ssrc;
            p.payload = payload(f);
            mic.writeDatagram(p.encode(), Loopback, radioT[0].port);
            if (f == 5) // the terminal's sender report on the same port is no audio
                mic.writeDatagram(SimRadioPort::senderReport(radioT[0].ssrc, 1, 2, 3, 4, 5, {}), Loopback,
                                  radioT[0].port);
        }
        QTest::qWait(300); // nothing comes back while the key is down
        QVERIFY(got.isEmpty());

        link.send(pui(1, false));
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        QTest::qWait(200); // nothing more than what was sent
        QCOMPARE(got.size(), frames);

        SimRtp first;
        for (int f = 0; f < frames; ++f) {
            SimRtp p;
            QVERIFY(SimRtp::decode(got[f].data, &p));
            QCOMPARE(got[f].from, radioT[0].port);
            QCOMPARE(int(p.byte0), 0x80);
            QCOMPARE(int(p.pt), 8);
            QCOMPARE(p.ssrc, mySsrc);
            QCOMPARE(p.marker, f == 0);
            QCOMPARE(p.payload, payload(f));
            if (f == 0)
                first = p;
            QCOMPARE(p.seq, quint16(first.seq + f));
            QCOMPARE(p.ts, first.ts + 160u * quint32(f));
        }
        // At 20 ms a frame; a busy machine may hold a frame up and bunch it with the next.
        const double mean = double(got.last().ms - got.first().ms) / (frames - 1);
        QVERIFY2(mean >= 15 && mean <= 45, qPrintable(QString::number(mean)));
        // A frame that comes with the one before it counts unless it makes up for a frame held
        // up before (the sender keeps its clock and catches up after a hold-up of its own).
        int bunched = 0;
        qint64 owed = 0; // how far behind its clock the sender was left by the gaps so far, ms
        for (int f = 1; f < frames; ++f) {
            const qint64 gap = got[f].ms - got[f - 1].ms;
            const qint64 behind = owed + gap - 20; // below zero: ahead of the clock
            if (gap < 5 && behind < -10)
                ++bunched;
            owed = qMax<qint64>(0, behind);
        }
        QVERIFY2(bunched <= 3, qPrintable(QString::number(bunched)));
    }
};

QTEST_GUILESS_MAIN(TstRadioEcho)
#include "tst_radio_echo.moc"
