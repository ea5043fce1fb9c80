// The terminal's trace windows against a live network engine and the
// simulated radio port: lines of XCMP messages both ways and of datagrams,
// the channel boxes, the log file holding trace lines only.
#include "common/ScriptedPrompter.h"
#include "monitor/TrcText.h"
#include "monitor/WTraceTerm.h"
#include "terminal/engine/NetRig.h"
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {
QString ru(const char* s) { return QString::fromUtf8(s); }

// What the view shows once the lines gathered for it are in.
QStringList viewLines(WTraceTerm& w)
{
    w.flushView();
    QStringList lines = w.textLog->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString hexRun(const QByteArray& b)
{
    QString s;
    for (char c : b)
        s += QStringLiteral("0x%1, ").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
    return s;
}

QByteArray rec(int h, int m, int s, int ms, int dir, const QByteArray& traced)
{
    QByteArray r;
    r += char(h);
    r += char(m);
    r += char(s);
    r += char(ms >> 8);
    r += char(ms & 0xFF);
    r += char(dir);
    return r + traced;
}
} // namespace

class TstTraceTerm : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("rec");
        QTest::addColumn<QString>("line");
        QTest::newRow("received") << rec(14, 3, 9, 7, 0, QByteArray::fromHex("00ff")) << "14:03:09:007; Rxp=>0x00, 0xFF, ";
        QTest::newRow("sent") << rec(0, 0, 0, 999, 1, QByteArray(1, 'A')) << "00:00:00:999; Txp=>0x41, ";
        QTest::newRow("direction 2") << rec(23, 59, 59, 0, 2, QByteArray()) << "23:59:59:000; Err=>";
        // The traced bytes start at byte 6, XCMP records included.
        QTest::newRow("seven bytes") << rec(1, 2, 3, 4, 0, QByteArray(1, 0x7F)) << "01:02:03:004; Rxp=>0x7F, ";
    }
    void lines()
    {
        QFETCH(QByteArray, rec);
        QString line;
        QVERIFY(TrcText::netLine(rec, &line));
        QTEST(line, "line");
        QVERIFY(!TrcText::netLine(rec.left(5), &line));
    }

    void xcmpBothWaysAndLog()
    {
        NetRig rig;
        rig.net.setClock(&rig.clock);
        rig.clock.t = QDateTime(QDate(2024, 1, 1), QTime(0, 0, 1, 258));
        SimRadioPort sim;
        NET_TRY(rig.link(2, sim));

        ScriptedPrompter prompt;
        const QString log = dir.filePath("radio"); // no extension: used unchanged
        prompt.files.enqueue(log);
        WTraceRad w(nullptr, &rig.net);
        w.show();
        QSignalSpy runs(&w, &WTraceTerm::runTrc);
        w.boxes[2]->setChecked(true);
        QVERIFY(runs.isEmpty()); // not running: nothing switched yet
        w.boxDisplay->setChecked(true);
        w.boxSave->setChecked(true);
        w.btnStart->click();
        QCOMPARE(w.btnStart->text(), ru("Cтоп"));
        QVERIFY(!w.boxSave->isEnabled());
        QCOMPARE(prompt.dialogs.size(), 1);
        QCOMPARE(prompt.dialogs[0].caption, ru("Сохранить файл"));
        QCOMPARE(prompt.dialogs[0].filter, ru("файл трассировки (*.log);;Все файлы (*.*)"));
        QVERIFY(w.logOpen());
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0][0].value<quint8>(), quint8(2));
        QVERIFY(runs[0][1].toBool());

        const QByteArray msg = QByteArray::fromHex("b40001020304");
        QVERIFY(rig.fifos[TTermFifoSet::tx(2, 0)].Put(msg.constData(), quint16(msg.size())));
        sim.sendXcmp(msg);
        QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 3, 5000); // the "открыт." note and two lines
        const QString sent = "00:00:01:258; Txp=>" + hexRun(QByteArray::fromHex("0006") + msg);
        const QString got = "00:00:01:258; Rxp=>" + hexRun(msg);
        QStringList shown = viewLines(w);
        QCOMPARE(shown[0], got);
        QCOMPARE(shown[1], sent);
        QCOMPARE(shown[2], ru("Файл трассировки ") + log + ru(" открыт."));

        // Another channel's records are not this window's.
        w.setTrc(3, rec(1, 1, 1, 1, 0, QByteArray(2, 0)));
        w.setTrc(200, rec(1, 1, 1, 1, 0, QByteArray(2, 0)));
        QCOMPARE(viewLines(w).size(), 3);

        w.btnStart->click();
        QCOMPARE(w.btnStart->text(), ru("Cтарт"));
        QVERIFY(!w.logOpen());
        QVERIFY(w.boxSave->isEnabled());
        QVERIFY(viewLines(w).contains(ru("Файл трассировки ") + log + ru(" закрыт.")));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(f.readAll()), sent + "\n" + got + "\n");

        // Nothing more once stopped: the engine's bit is off.
        sim.sendXcmp(msg);
        QTRY_COMPARE_WITH_TIMEOUT(le32(rig.report(2), RepOff::XcmpRxPkts), 2u, 5000);
        QCOMPARE(viewLines(w).size(), 4);
    }

    void datagramsAndChannelBoxes()
    {
        NetRig rig;
        rig.net.setClock(&rig.clock);
        rig.clock.t = QDateTime(QDate(2024, 1, 1), QTime(13, 14, 15, 16));
        SimRadioPort sim;
        NET_TRY(rig.link(0, sim));
        QUdpSocket* sock = rig.udp(0, 1);
        QVERIFY(sock);
        const quint16 from = sim.openUdp();

        ScriptedPrompter prompt; // "Сохранить" unchecked: no dialog
        WTraceNet w(nullptr, &rig.net);
        w.show();
        QSignalSpy runs(&w, &WTraceTerm::runTrc);
        w.boxDisplay->setChecked(true);
        w.btnStart->click();
        QCOMPARE(runs.size(), 0); // no box checked
        // A box checked while running switches its channel at once.
        w.boxes[0]->setChecked(true);
        QCOMPARE(runs.size(), 1);
        QVERIFY(runs[0][1].toBool());

        const QByteArray d = QByteArray::fromHex("80600001000000a0deadbeef0102");
        sim.sendDatagram(from, sock->localPort(), d);
        QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 1, 5000);
        QCOMPARE(viewLines(w)[0], "13:14:15:016; Rxp=>" + hexRun(d));
        QVERIFY(prompt.dialogs.isEmpty());

        w.boxes[0]->setChecked(false);
        QCOMPARE(runs.size(), 2);
        QVERIFY(!runs[1][1].toBool());
        // The engine reads this one while the channel is not traced (its
        // handler runs before the spy's, so the spy tells it has been read).
        QSignalSpy read(sock, &QUdpSocket::readyRead);
        sim.sendDatagram(from, sock->localPort(), d);
        QTRY_VERIFY_WITH_TIMEOUT(read.size() > 0 && !sock->hasPendingDatagrams(), 5000);
        QCOMPARE(viewLines(w).size(), 1);
        // Switched on again, the next datagram shows; the one before it never does.
        w.boxes[0]->setChecked(true);
        const QByteArray d2 = QByteArray::fromHex("8060000200");
        sim.sendDatagram(from, sock->localPort(), d2);
        QTRY_COMPARE_WITH_TIMEOUT(viewLines(w).size(), 2, 5000);
        QCOMPARE(viewLines(w)[0], "13:14:15:016; Rxp=>" + hexRun(d2));

        w.btnStart->click();
        QCOMPARE(runs.size(), 3 + WTraceTerm::Channels); // every channel switched off
    }

    // A quiet trace's log follows it while it runs: each line is in the file within a
    // second, the trace still running.
    void logWhileRunning()
    {
        NetRig rig;
        ScriptedPrompter prompt;
        const QString name = dir.filePath("running.log");
        prompt.files.enqueue(name);
        WTraceNet w(nullptr, &rig.net);
        w.boxes[4]->setChecked(true);
        w.boxSave->setChecked(true);
        w.btnStart->click();
        QVERIFY(w.logOpen());
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray want;
        for (int i = 0; i < 2; ++i) {
            emit rig.net.appTrc(4, rec(10, 0, 0, i, 0, QByteArray(1, char(i))));
            want += QStringLiteral("10:00:00:%1; Rxp=>0x0%2, \n").arg(i, 3, 10, QLatin1Char('0')).arg(i).toLatin1();
            QTRY_COMPARE_WITH_TIMEOUT((f.seek(0), f.readAll()), want, 1000);
            QVERIFY(w.logOpen());
        }
        w.btnStart->click();
        QVERIFY(f.seek(0));
        QCOMPARE(f.readAll(), want);
    }

    void cancelledLogDialog()
    {
        NetRig rig;
        ScriptedPrompter prompt; // answers nothing: cancelled
        WTraceNet w(nullptr, &rig.net);
        w.boxSave->setChecked(true);
        w.btnStart->click();
        QCOMPARE(prompt.dialogs.size(), 1);
        QVERIFY(!w.logOpen());
        QVERIFY(w.textLog->toPlainText().isEmpty());
        QVERIFY(prompt.boxes.isEmpty());
    }

    // A log that cannot be opened: a warning box, and the trace runs without it.
    void logOpenFails()
    {
        NetRig rig;
        ScriptedPrompter prompt;
        const QString name = dir.filePath("nowhere/radio.log");
        prompt.files.enqueue(name);
        WTraceRad w(nullptr, &rig.net);
        w.setWindowTitle("R");
        w.boxes[0]->setChecked(true);
        w.boxDisplay->setChecked(true);
        w.boxSave->setChecked(true);
        w.btnStart->click();
        QVERIFY(w.btnStart->isChecked());
        QVERIFY(!w.logOpen());
        QCOMPARE(prompt.boxes.size(), 1);
        QCOMPARE(prompt.boxes[0].title, QString("R"));
        QCOMPARE(prompt.boxes[0].text, ru("Файл ") + name + ru(" не удалось открыть."));
        QVERIFY(w.textLog->toPlainText().isEmpty()); // no "открыт." note
        emit rig.net.xcmpTrc(0, rec(1, 2, 3, 4, 1, QByteArray(1, 5)));
        QCOMPARE(viewLines(w), QStringList{"01:02:03:004; Txp=>0x05, "});
    }

    // A log that stops taking bytes (a full disk) is closed with a line to the
    // program log; the trace goes on on the screen.
    void logFull()
    {
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full");
        const QString link = dir.filePath("full.log");
        QFile::remove(link);
        QVERIFY(QFile::link("/dev/full", link));
        NetRig rig;
        ScriptedPrompter prompt;
        prompt.files.enqueue(link);
        WTraceNet w(nullptr, &rig.net);
        QSignalSpy mes(&w, &WTraceTerm::mes);
        w.boxes[5]->setChecked(true);
        w.boxDisplay->setChecked(true);
        w.boxSave->setChecked(true);
        w.btnStart->click();
        QVERIFY(w.logOpen());
        const QByteArray datagram(1000, char(0x80));
        for (int i = 0; i < 200 && mes.isEmpty(); ++i)
            emit rig.net.appTrc(5, rec(0, 0, 1, i, 0, datagram));
        QCOMPARE(mes.size(), 1);
        QVERIFY(mes[0][0].toString().contains(link));
        QVERIFY(!w.logOpen());
        emit rig.net.appTrc(5, rec(0, 0, 2, 0, 0, QByteArray()));
        QCOMPARE(viewLines(w).first(), QString("00:00:02:000; Rxp=>"));
        w.btnStart->click();
        QCOMPARE(mes.size(), 1);
    }

    void closing()
    {
        NetRig rig;
        auto* w = new WTraceRad(nullptr, &rig.net);
        QSignalSpy close(w, &WTraceTerm::reqClose);
        w->setWindowTitle("R");
        w->btnClose->click();
        QCOMPARE(close.size(), 1);
        QCOMPARE(close[0][0].toString(), QString("R"));
        QCOMPARE(close[0][1].toBool(), false);
        rig.net.runTrcRad(0, true);
        delete w; // switches every channel's trace off
        SimRadioPort sim;
        NET_TRY(rig.link(0, sim));
        sim.sendXcmp(QByteArray::fromHex("b400"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.report(0).size() > 0 && le32(rig.report(0), RepOff::XcmpRxPkts) == 1, 5000);
        QVERIFY(rig.xcmpTrc.isEmpty());
    }
};

QTEST_MAIN(TstTraceTerm)
#include "tst_trace_term.moc"
