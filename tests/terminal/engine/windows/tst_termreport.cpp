// The terminal statistics window on live engines, one channel linked to a
// simulated radio port: the pages, their formats, polling, reset and the
// records found while stopped.
#include "common/QuickMain.h"
#include "NetRig.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/windows/WTermNetReport.h"
#include "terminal/engine/windows/WTermNetReportPage.h"
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr int Ch = 3;
const QString NtpStart = QStringLiteral("1970:0:0:10:34:21,9179");

struct Rig {
    NetRig net;
    TThreadAud aud{nullptr, &net.fifos};
    SimRadioPort sim;
    quint16 port[5] = {};
    TNetRtpTarget dst{};
    TNetRtpTarget src{};
    WTermNetReport* win = nullptr;

    Rig()
    {
        win = new WTermNetReport(nullptr, net.fifos.at(TTermFifoSet::netRep(Ch)),
                                 net.fifos.at(TTermFifoSet::audRep(Ch)), Ch, 1);
        // As the main window wires it: the network engine first.
        QObject::connect(win, &WTermNetReport::reqReport, &net.net, &TThreadNet::reqRep);
        QObject::connect(win, &WTermNetReport::reqReport, &aud, &TThreadAud::reqRep);
        QObject::connect(win, &WTermNetReport::rstReport, &net.net, &TThreadNet::rstRep);
        QObject::connect(win, &WTermNetReport::rstReport, &aud, &TThreadAud::rstRep);
    }
    ~Rig() { delete win; }

    // Links the channel and sets up the audio and text streams.
    void open()
    {
        NET_TRY(net.link(Ch, sim));
        port[0] = sim.openUdp();
        port[2] = sim.openUdp();
        dst.svc[0] = TNetRtpEntry{100, 0, port[0], 0xA0000030u};
        dst.svc[2] = TNetRtpEntry{102, 0, port[2], 0x0u + 0x1234u};
        const int before = net.src.size();
        net.net.rtpDst(quint8(Ch), dst);
        QTRY_VERIFY_WITH_TIMEOUT(net.src.size() > before, 10000);
        src = net.src.last().second;
    }

    QWidget* page(const QString& tab) const
    {
        for (int i = 0; i < win->tabs()->count(); ++i)
            if (win->tabs()->tabText(i) == tab)
                return win->tabs()->widget(i);
        return nullptr;
    }
    // The text of the label at (row, column) of a page's grid.
    QString cell(const QString& tab, int row, int col) const
    {
        QWidget* p = page(tab);
        if (!p)
            return QStringLiteral("<no page %1>").arg(tab);
        auto* grid = p->findChild<QGridLayout*>();
        QLayoutItem* it = grid ? grid->itemAtPosition(row, col) : nullptr;
        auto* l = it ? qobject_cast<QLabel*>(it->widget()) : nullptr;
        return l ? l->text() : QStringLiteral("<no label>");
    }
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* b : win->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    QPushButton* start() const { return win->startButton(); }
    void putAud(quint32 jitter, quint32 bufLoad, quint32 decoded, quint32 lost)
    {
        const TAudRep r{jitter, bufLoad, decoded, lost};
        net.fifos[TTermFifoSet::audRep(Ch)].Put(&r, sizeof r);
    }
};

// Every value label of a page, in grid order, without captions: the labels
// that start as "-" (and the NTP time of the RTCP pages).
int dashes(QWidget* page)
{
    int n = 0;
    for (QLabel* l : page->findChildren<QLabel*>())
        n += l->text() == QLatin1String("-");
    return n;
}

} // namespace

class TstTermReport : public QObject
{
    Q_OBJECT
private slots:
    void builtStopped()
    {
        Rig r;
        QStringList tabs;
        for (int i = 0; i < r.win->tabs()->count(); ++i)
            tabs << r.win->tabs()->tabText(i);
        QCOMPARE(tabs, (QStringList{"Аудио", "RTP", "AUD", "ARS", "TMS", "LOC", "TEL", "XCMP(TCP)", "Службы(UDP)"}));
        // Value labels per page, all "-" until the first report.
        QCOMPARE(dashes(r.page("Аудио")), 9);
        QCOMPARE(dashes(r.page("RTP")), 32);
        QCOMPARE(dashes(r.page("TMS")), 17);
        QCOMPARE(r.cell("TMS", 1, 3), NtpStart);
        QCOMPARE(dashes(r.page("XCMP(TCP)")), 7);
        QCOMPARE(dashes(r.page("Службы(UDP)")), 5);
        QCOMPARE(r.start()->text(), QStringLiteral("Старт"));
        QVERIFY(!r.start()->isChecked());
        QVERIFY(!r.net.fifos[TTermFifoSet::netRep(Ch)].Enabled());
    }

    // A report of the live engine on every page, in the pages' formats.
    void liveReport()
    {
        struct Cell {
            const char* tab;
            int row, col;
            const char* text;
        };
        const Cell table[] = {
            // Link counters: one link, the three messages the port sent.
            {"XCMP(TCP)", 0, 1, "1"},
            {"XCMP(TCP)", 1, 1, "0"},
            {"XCMP(TCP)", 4, 1, "3"},
            {"XCMP(TCP)", 5, 1, "15"},
            {"XCMP(TCP)", 6, 1, "0"},
            {"Службы(UDP)", 4, 1, "0"},
            // Addresses, ports, SSRCs and payload types.
            {"RTP", 0, 1, "127.0.0.1"},
            {"RTP", 0, 3, "127.0.0.1"},
            {"RTP", 8, 2, "0xa0000030"},
            {"RTP", 8, 3, "100"},
            {"RTP", 10, 2, "0x1234"},
            {"RTP", 9, 2, "0x0"},
            {"RTP", 3, 1, "0"},
            {"RTP", 2, 3, "96"},
            {"RTP", 4, 3, "98"},
            // The sender report and report block about the audio stream.
            {"AUD", 1, 3, "2023:11:30:9:42:9,5000"},
            {"AUD", 2, 3, "1.5000"},
            {"AUD", 3, 3, "3000000000"},
            {"AUD", 4, 3, "4294967295"},
            {"AUD", 7, 3, "2147483649"},
            {"AUD", 8, 3, "291"},
            {"AUD", 9, 3, "99.61"},
            {"AUD", 10, 3, "65536.0000"},
            {"AUD", 11, 3, "1900:0:0:1:17:40,3377"},
            {"AUD", 12, 3, "0.0000"},
            {"AUD", 7, 1, "1"},
            {"AUD", 3, 1, "0"},
            // The text-message page reads its own block only.
            {"TMS", 3, 3, "0"},
            {"TMS", 1, 3, "1900:0:0:0:0:0,0"},
            {"ARS", 8, 3, "0"},
            // The audio engine's report of an idle channel.
            {"Аудио", 4, 1, "0.00"},
            {"Аудио", 7, 1, "0"},
            {"Аудио", 9, 1, "0.0000"},
            {"Аудио", 0, 1, "0"},
        };

        Rig r;
        NET_TRY(r.open());
        TFifo& xcmpRx = r.net.fifos[TTermFifoSet::rx(Ch, 0)];
        xcmpRx.Run(true);
        QSignalSpy arrived(&xcmpRx, &TFifo::Data);
        for (int i = 0; i < 3; ++i)
            r.sim.sendXcmp(QByteArray::fromHex("b41c000001"));
        SimReportBlock b;
        b.ssrc = r.dst.svc[0].ssrc;
        b.fraction = 255;
        b.lost = 291;
        b.extSeq = 0x80000001u;
        b.jitter = 0xFFFFFFFFu;
        b.lsr = 305419896u;
        r.sim.sendDatagram(r.port[0], r.src.svc[0].port,
                           SimRadioPort::senderReport(r.src.svc[0].ssrc, 3913056000u, 2147483648u, 98304u,
                                                      3000000000u, 0xFFFFFFFFu, {b}));
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 3, 5000);

        r.start()->click();
        QCOMPARE(r.start()->text(), QStringLiteral("Cтоп"));
        // Nothing is asked at once: the first report comes with the first tick.
        QCOMPARE(r.cell("XCMP(TCP)", 0, 1), QStringLiteral("-"));
        QTRY_COMPARE_WITH_TIMEOUT(r.cell("AUD", 3, 3), QStringLiteral("3000000000"), 5000);
        for (const Cell& c : table) {
            const QString where = QStringLiteral("%1 (%2,%3)").arg(QString::fromUtf8(c.tab)).arg(c.row).arg(c.col);
            QVERIFY2(r.cell(QString::fromUtf8(c.tab), c.row, c.col) == QString::fromUtf8(c.text),
                     qPrintable(where + ": " + r.cell(QString::fromUtf8(c.tab), c.row, c.col)));
        }
    }

    // The audio page's rows of the audio report, and a hand-put report in
    // the widest values.
    void audioRows()
    {
        Rig r;
        r.start()->click();
        r.putAud(328, 6553, 3000, 15);
        QCOMPARE(r.cell("Аудио", 4, 1), QStringLiteral("5.00"));
        QCOMPARE(r.cell("Аудио", 6, 1), QStringLiteral("99.99"));
        QCOMPARE(r.cell("Аудио", 7, 1), QStringLiteral("3000"));
        QCOMPARE(r.cell("Аудио", 8, 1), QStringLiteral("15"));
        QCOMPARE(r.cell("Аудио", 9, 1), QStringLiteral("0.5000"));
        // The network rows and the other pages are untouched by it.
        QCOMPARE(r.cell("Аудио", 0, 1), QStringLiteral("-"));
        QCOMPARE(r.cell("XCMP(TCP)", 0, 1), QStringLiteral("-"));
        r.putAud(0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
        QCOMPARE(r.cell("Аудио", 7, 1), QStringLiteral("4294967295"));
        QCOMPARE(r.cell("Аудио", 9, 1), QStringLiteral("100.0000"));
        // A record of the wrong length is not shown.
        const quint8 shortRec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        r.net.fifos[TTermFifoSet::audRep(Ch)].Put(shortRec, sizeof shortRec);
        QCOMPARE(r.cell("Аудио", 7, 1), QStringLiteral("4294967295"));
    }

    // Stopping switches the rings off and keeps what was shown; a record found
    // in the ring after a stop and restart is dropped; "Сброс" reaches the engines.
    void stopStartReset()
    {
        Rig r;
        NET_TRY(r.open());
        TFifo& xcmpRx = r.net.fifos[TTermFifoSet::rx(Ch, 0)];
        xcmpRx.Run(true);
        QSignalSpy arrived(&xcmpRx, &TFifo::Data);
        r.sim.sendXcmp(QByteArray::fromHex("b41c000001"));
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 5000);

        r.start()->click();
        QTRY_COMPARE_WITH_TIMEOUT(r.cell("XCMP(TCP)", 4, 1), QStringLiteral("1"), 3000);
        r.start()->click();
        QCOMPARE(r.start()->text(), QStringLiteral("Cтарт"));
        QVERIFY(!r.net.fifos[TTermFifoSet::netRep(Ch)].Enabled());
        QVERIFY(!r.net.fifos[TTermFifoSet::audRep(Ch)].Enabled());

        // While stopped, a report the engine makes is refused by the ring and
        // the pages keep their values.
        r.sim.sendXcmp(QByteArray::fromHex("b41c000001"));
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 2, 5000);
        r.net.net.reqRep(Ch);
        QCOMPARE(r.cell("XCMP(TCP)", 4, 1), QStringLiteral("1"));

        // A record left in a ring before a restart is not shown after it.
        TFifo& ring = r.net.fifos[TTermFifoSet::netRep(Ch)];
        ring.Run(true);
        TNetRep stale{};
        stale.xcmpRxPkts = 777;
        QVERIFY(ring.Put(&stale, sizeof stale));
        ring.Run(false);
        r.start()->click();
        QVERIFY(ring.Enabled());
        QTRY_COMPARE_WITH_TIMEOUT(r.cell("XCMP(TCP)", 4, 1), QStringLiteral("2"), 3000);

        // "Сброс" clears the link counters; the service blocks keep theirs.
        QPushButton* reset = r.button(QStringLiteral("Сброс"));
        QVERIFY(reset);
        reset->click();
        QTRY_COMPARE_WITH_TIMEOUT(r.cell("XCMP(TCP)", 4, 1), QStringLiteral("0"), 3000);
        QCOMPARE(r.cell("XCMP(TCP)", 0, 1), QStringLiteral("0"));
        QCOMPARE(r.cell("RTP", 8, 2), QStringLiteral("0xa0000030"));
    }

    void closeAsks()
    {
        Rig r;
        QSignalSpy spy(r.win, &WStatsWin::reqClose);
        r.win->setWindowTitle(QStringLiteral("IP канал 4"));
        QPushButton* close = r.button(QStringLiteral("Закрыть"));
        QVERIFY(close);
        close->click();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toString(), QStringLiteral("IP канал 4"));
        QCOMPARE(spy[0][1].toBool(), false);
    }
};

KV_QUICK_TEST_MAIN(TstTermReport)
#include "tst_termreport.moc"
