// The controller trace window: its lines, channel mask, start and stop, the
// pcap file read back by tshark, the text file and the file-name rule.
#include "RepRecord.h"
#include "common/ScriptedPrompter.h"
#include "config/TFifo.h"
#include "monitor/TrcText.h"
#include "monitor/WTrace.h"
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

namespace {
// A trace record as the link puts it: seconds of the day, microseconds, channel, frame.
QByteArray trc(int h, int m, int s, int ms, quint16 ch, const QByteArray& frame)
{
    RepRecord r(10);
    const quint32 sec = quint32(h * 3600 + m * 60 + s), usec = quint32(ms * 1000);
    QByteArray b = r.bytes();
    for (int i = 0; i < 4; ++i) {
        b[i] = char(sec >> (8 * i));
        b[4 + i] = char(usec >> (8 * i));
    }
    b[8] = char(ch & 0xFF);
    b[9] = char(ch >> 8);
    return b + frame;
}

// What the view shows once the lines gathered for it are in.
QStringList viewLines(WTrace& w)
{
    w.flushView();
    QStringList lines = w.view->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString tshark(const QString& file, QString* err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("tshark"), {QStringLiteral("-r"), file, QStringLiteral("-T"), QStringLiteral("fields"),
                                       QStringLiteral("-e"), QStringLiteral("frame.len"), QStringLiteral("-e"),
                                       QStringLiteral("frame.time_epoch")});
    if (!p.waitForFinished(60000))
        return QStringLiteral("tshark did not finish");
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitCode() == 0 ? QString::fromLatin1(p.readAllStandardOutput()) : QStringLiteral("tshark failed");
}

QByteArray bytes(int n, int seed)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + 7 * i);
    return b;
}
} // namespace

class TstTrace : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    struct Rig {
        TFifo ring{8192};
        WTrace w{nullptr, &ring};
        QSignalSpy chs{&w, &WTrace::setChs};
        QSignalSpy mes{&w, &WTrace::mes};
        Rig() { w.show(); }
        void put(const QByteArray& r) { ring.Put(r.constData(), quint16(r.size())); }
        void start(quint8 mask)
        {
            w.setRdy(true);
            for (int i = 0; i < 4; ++i)
                w.boxes[i]->setChecked(mask >> i & 1);
            w.btnStart->setChecked(true);
        }
    };

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("rec");
        QTest::addColumn<QString>("line");
        QTest::newRow("LAN received, two bytes") << trc(9, 5, 3, 7, 2, QByteArray::fromHex("01AB"))
                                                 << "09:05:03:007; LAN Rx=>0x01, 0xAB, ";
        QTest::newRow("radio received, no payload") << trc(12, 0, 0, 45, 0, QByteArray()) << "12:00:00:045; Radio Rx=>";
        QTest::newRow("radio sent") << trc(23, 59, 59, 999, 1, QByteArray(1, char(0xFF))) << "23:59:59:999; Radio Tx=>0xFF, ";
        QTest::newRow("LAN sent") << trc(0, 0, 0, 0, 3, QByteArray(1, 0)) << "00:00:00:000; LAN Tx=>0x00, ";
        QTest::newRow("other channel: no label") << trc(1, 2, 3, 4, 9, QByteArray(1, 0x10)) << "01:02:03:004; 0x10, ";
    }
    void lines()
    {
        QFETCH(QByteArray, rec);
        QString line;
        QVERIFY(TrcText::devLine(reinterpret_cast<const uchar*>(rec.constData()), rec.size(), &line));
        QTEST(line, "line");
        QVERIFY(!TrcText::devLine(reinterpret_cast<const uchar*>(rec.constData()), 9, &line));
    }

    void screenAndMask()
    {
        Rig r;
        r.w.boxDisplay->setChecked(true);
        QVERIFY(!r.w.btnStart->isEnabled()); // built not ready
        r.start(0x05);
        QVERIFY(r.ring.Enabled());
        QCOMPARE(r.w.btnStart->text(), ru("Стоп"));
        QCOMPARE(r.chs.last().at(0).value<quint8>(), quint8(0x05));
        for (quint16 ch = 0; ch < 4; ++ch)
            r.put(trc(10, 0, 0, ch, ch, QByteArray(1, char(ch))));
        QCOMPARE(viewLines(r.w), (QStringList{"10:00:00:002; LAN Rx=>0x02, ", "10:00:00:000; Radio Rx=>0x00, "}));

        // A channel unchecked while running leaves the controller's mask at once;
        // its records still in the ring are dropped.
        r.ring.Run(false);
        r.ring.Run(true);
        r.w.boxes[2]->setChecked(false);
        QCOMPARE(r.chs.last().at(0).value<quint8>(), quint8(0x01));
        r.put(trc(10, 0, 1, 0, 2, QByteArray()));
        QCOMPARE(viewLines(r.w).size(), 2);

        // Without "Дисплей" nothing more is shown.
        r.w.boxDisplay->setChecked(false);
        r.put(trc(10, 0, 2, 0, 0, QByteArray()));
        QCOMPARE(viewLines(r.w).size(), 2);

        r.w.btnReset->click();
        QCOMPARE(r.w.view->toPlainText(), QString());
    }

    // A report that the controller is still there keeps the trace running (the
    // factory asks for one after every window it opens); losing it stops it.
    void readyReports()
    {
        Rig r;
        r.start(0x01);
        r.chs.clear();
        r.w.setRdy(true);
        QVERIFY(r.w.btnStart->isChecked());
        QVERIFY(r.ring.Enabled());
        QVERIFY(r.chs.isEmpty());
        r.w.setRdy(false);
        QVERIFY(!r.w.btnStart->isChecked());
        QVERIFY(!r.w.btnStart->isEnabled());
        QCOMPARE(r.w.btnStart->text(), ru("Старт"));
        QVERIFY(!r.ring.Enabled());
        QCOMPARE(r.chs.size(), 1);
        QCOMPARE(r.chs.last().at(0).value<quint8>(), quint8(0));
        r.w.setRdy(true);
        QVERIFY(r.w.btnStart->isEnabled() && !r.w.btnStart->isChecked());
    }

    // Lines reach the view shortly after they came, together and in order,
    // without anything asking for them; "Сброс" forgets those not yet shown.
    void viewGathersLines()
    {
        Rig r;
        r.w.boxDisplay->setChecked(true);
        r.start(0x01);
        r.put(trc(7, 0, 0, 1, 0, QByteArray(1, 1)));
        r.put(trc(7, 0, 0, 2, 0, QByteArray(1, 2)));
        QTRY_COMPARE(r.w.view->toPlainText(), QString("07:00:00:002; Radio Rx=>0x02, \n07:00:00:001; Radio Rx=>0x01, \n"));
        r.put(trc(7, 0, 0, 3, 0, QByteArray()));
        r.w.btnReset->click();
        QCOMPARE(r.w.view->toPlainText(), QString());
        // Had the line of 3 ms stayed, it would come in with this one.
        r.put(trc(7, 0, 0, 4, 0, QByteArray()));
        QTRY_COMPARE(r.w.view->toPlainText(), QString("07:00:00:004; Radio Rx=>\n"));
    }

    // The view on its top shows the newest line as lines come in; scrolled down, it
    // keeps the lines it shows; after "Сброс" it starts on top again.
    void viewKeepsItsPlace()
    {
        Rig r;
        QVERIFY(QTest::qWaitForWindowExposed(&r.w));
        r.w.boxDisplay->setChecked(true);
        r.start(0x01);
        QTextEdit* v = r.w.view;
        QScrollBar* bar = v->verticalScrollBar();
        auto shown = [v](int row) {
            const int h = v->fontMetrics().height();
            return v->cursorForPosition(QPoint(10, int(v->document()->documentMargin()) + h * row + h / 2))
                .block()
                .text();
        };
        int ms = 0, lines = 0;
        // Lines through the ring, and the wait for their batch to be in the view.
        auto give = [&](int n) {
            for (int i = 0; i < n; ++i, ++ms)
                r.put(trc(6, 0, ms / 1000, ms % 1000, 0, QByteArray(1, char(ms))));
            lines += n;
            return QTest::qWaitFor([&] { return v->document()->blockCount() == lines + 1; }, 10000);
        };
        for (int round = 0; round < 4; ++round) {
            QVERIFY(give(40));
            QCOMPARE(bar->value(), bar->minimum());
            QVERIFY(shown(0).startsWith(QString("06:00:00:%1;").arg(ms - 1, 3, 10, QLatin1Char('0'))));
        }
        QVERIFY(bar->maximum() > 0);
        for (int down : {1, bar->maximum() / 2, bar->maximum()}) {
            bar->setValue(bar->minimum() + down);
            const QString top = shown(0), second = shown(1);
            QVERIFY(give(30));
            QCOMPARE(shown(0), top);
            QCOMPARE(shown(1), second);
        }
        r.w.btnReset->click();
        lines = 0;
        QVERIFY(give(60));
        QCOMPARE(bar->value(), bar->minimum());
        QVERIFY(shown(0).startsWith(QString("06:00:00:%1;").arg(ms - 1, 3, 10, QLatin1Char('0'))));
    }

    void stopKeepsRingRecords()
    {
        Rig r;
        r.w.boxDisplay->setChecked(true);
        r.start(0x01);
        r.w.btnStart->setChecked(false);
        r.ring.Run(true); // records that came after the stop, before the ring went off
        r.put(trc(8, 0, 0, 1, 0, QByteArray()));
        QVERIFY(viewLines(r.w).isEmpty());
        r.w.btnStart->setChecked(true);
        // Taken and dropped while stopped: the drain found the trace stopped.
        r.put(trc(8, 0, 0, 2, 0, QByteArray()));
        QCOMPARE(viewLines(r.w), QStringList{"08:00:00:002; Radio Rx=>"});
    }

    // The bound holds whether the lines reach the view in one go or a few.
    void viewIsBounded_data()
    {
        QTest::addColumn<int>("shownAfter");
        QTest::newRow("one batch") << -1;
        QTest::newRow("two batches") << WTrace::ViewLines * 3 / 4;
        QTest::newRow("line by line") << 0;
    }
    void viewIsBounded()
    {
        QFETCH(int, shownAfter);
        Rig r;
        r.w.boxDisplay->setChecked(true);
        r.start(0x01);
        const int n = WTrace::ViewLines + 5;
        for (int i = 0; i < n; ++i) {
            r.put(trc(0, i / 60000 % 60, i / 1000 % 60, i % 1000, 0, QByteArray()));
            if (shownAfter == 0 || i == shownAfter)
                r.w.flushView();
        }
        const QStringList lines = viewLines(r.w);
        QCOMPARE(lines.size(), WTrace::ViewLines);
        QCOMPARE(lines.first(), QString("00:00:%1:%2; Radio Rx=>").arg((n - 1) / 1000, 2, 10, QLatin1Char('0')).arg((n - 1) % 1000, 3, 10, QLatin1Char('0')));
        QCOMPARE(lines.last(), QString("00:00:00:005; Radio Rx=>"));
        // Nor does the document keep the lines that went, as undo steps.
        QVERIFY(!r.w.view->document()->isUndoAvailable());
    }

    void pcapFile()
    {
        ScriptedPrompter prompt;
        const QString name = dir.filePath("trace.pcap");
        prompt.files.enqueue(name);
        Rig r;
        r.w.boxFile->setChecked(true);
        QCOMPARE(prompt.dialogs.size(), 1);
        QCOMPARE(prompt.dialogs[0].caption, ru("Сохранить файл трассировки как"));
        QCOMPARE(prompt.dialogs[0].filter, ru("PCAP файл (*.pcap);;текстовый файл (*.txt)"));
        QVERIFY(r.w.fileOpen());
        r.start(0x0F);
        r.put(trc(9, 5, 3, 7, 2, bytes(60, 1)));
        r.put(trc(12, 0, 0, 45, 0, QByteArray()));
        r.put(trc(23, 59, 59, 999, 3, bytes(1526, 2))); // the longest a record can be
        r.put(trc(1, 0, 0, 0, 1, bytes(42, 3)));
        r.w.btnStart->setChecked(false); // stopping closes the file and unchecks "Файл"
        QVERIFY(!r.w.fileOpen());
        QVERIFY(!r.w.boxFile->isChecked());

        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QCOMPARE(all.left(24), QByteArray::fromHex("d4c3b2a1020004000000000000000000000001000100000000"
                                                   "").left(24));
        QCOMPARE(all.size(), 24 + 4 * 16 + 60 + 0 + 1526 + 42);
        // The record without payload: both lengths 0.
        QCOMPARE(all.mid(24 + 16 + 60 + 8, 8), QByteArray(8, 0));
        QCOMPARE(all.mid(24 + 16, 60), bytes(60, 1));

        QString err;
        const QString out = tshark(name, &err);
        QStringList frames = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(frames.size(), 4);
        auto frame = [&](int i) { return frames[i].split(QLatin1Char('\t')); };
        QCOMPARE(frame(0)[0], QString("60"));
        QCOMPARE(frame(0)[1].toDouble(), 9 * 3600 + 5 * 60 + 3 + 0.007);
        QCOMPARE(frame(1)[0], QString("0"));
        QCOMPARE(frame(1)[1].toDouble(), 12 * 3600 + 0.045);
        QCOMPARE(frame(2)[0], QString("1526"));
        QCOMPARE(frame(2)[1].toDouble(), 86399.999);
        QCOMPARE(frame(3)[0], QString("42"));
    }

    void textFile()
    {
        ScriptedPrompter prompt;
        const QString name = dir.filePath("trace.pcap.txt.log"); // ".txt" first: text
        prompt.files.enqueue(name);
        Rig r;
        r.start(0x01);
        r.w.boxFile->setChecked(true);
        r.put(trc(9, 5, 3, 7, 0, QByteArray::fromHex("01AB")));
        r.put(trc(9, 5, 3, 8, 1, QByteArray::fromHex("02"))); // channel not selected
        r.put(trc(9, 5, 3, 9, 0, QByteArray()));
        r.w.btnStart->setChecked(false);
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("09:05:03:007; Radio Rx=>0x01, 0xAB, \n09:05:03:009; Radio Rx=>\n"));
        QVERIFY(prompt.boxes.isEmpty());
    }

    // A quiet trace's file follows it while it runs: each record is in the file within
    // a second, the trace still running, and the file is whole when it stops.
    void fileWhileRunning_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("pcap") << "running.pcap";
        QTest::newRow("text") << "running.txt";
    }
    void fileWhileRunning()
    {
        QFETCH(QString, name);
        const bool pcap = name.endsWith(QLatin1String(".pcap"));
        ScriptedPrompter prompt;
        const QString path = dir.filePath(name);
        prompt.files.enqueue(path);
        Rig r;
        r.w.boxFile->setChecked(true);
        r.start(0x01);
        QByteArray want;
        if (pcap) {
            uchar head[TrcText::PcapFileHead];
            TrcText::pcapFileHeader(head);
            want = QByteArray(reinterpret_cast<const char*>(head), sizeof head);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        for (int i = 0; i < 2; ++i) {
            const QByteArray rec = trc(9, 5, 3, i, 0, bytes(3, i));
            r.put(rec);
            if (pcap) {
                uchar head[TrcText::PcapRecHead];
                TrcText::pcapRecHeader(head, 9 * 3600 + 5 * 60 + 3, quint32(i * 1000), 3);
                want += QByteArray(reinterpret_cast<const char*>(head), sizeof head) + bytes(3, i);
            } else {
                QString line;
                TrcText::devLine(reinterpret_cast<const uchar*>(rec.constData()), rec.size(), &line);
                want += line.toLatin1() + '\n';
            }
            QTRY_COMPARE_WITH_TIMEOUT((f.seek(0), f.readAll()), want, 1000);
            QVERIFY(r.w.fileOpen());
        }
        r.w.btnStart->setChecked(false);
        QVERIFY(!r.w.fileOpen());
        QVERIFY(f.seek(0));
        QCOMPARE(f.readAll(), want);
        QVERIFY(r.mes.isEmpty());
    }

    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("capital TXT") << "trace.TXT" << false;
        QTest::newRow("capital PCAP") << "trace.PCAP" << false;
        QTest::newRow("no extension") << "trace" << false;
        QTest::newRow("pcap inside the name") << "a.pcap.b" << true;
        QTest::newRow("missing folder") << "nowhere/trace.pcap" << false;
    }
    void nameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        ScriptedPrompter prompt;
        const QString path = dir.filePath(name);
        prompt.files.enqueue(path);
        Rig r;
        r.w.setWindowTitle("T");
        r.w.boxFile->setChecked(true);
        QCOMPARE(r.w.fileOpen(), opens);
        QVERIFY(r.w.boxFile->isChecked());
        if (opens) {
            QVERIFY(prompt.boxes.isEmpty());
        } else {
            QCOMPARE(prompt.boxes.size(), 1);
            QCOMPARE(prompt.boxes[0].title, QString("T"));
            QCOMPARE(prompt.boxes[0].text, ru("Файл ") + path + ru(" не удалось открыть."));
            QVERIFY(!QFile::exists(path));
        }
        // A cancelled dialog opens nothing and says nothing.
        r.w.boxFile->setChecked(false);
        r.w.boxFile->setChecked(true);
        QVERIFY(!r.w.fileOpen());
        QCOMPARE(prompt.boxes.size(), opens ? 0 : 1);
    }

    // A file that stops taking bytes (a full disk) ends the file output with a
    // log line; the trace goes on.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("pcap") << "full.pcap";
        QTest::newRow("text") << "full.txt";
    }
    void fullDisk()
    {
        QFETCH(QString, name);
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full");
        const QString link = dir.filePath(name);
        QFile::remove(link);
        QVERIFY(QFile::link("/dev/full", link));
        ScriptedPrompter prompt;
        prompt.files.enqueue(link);
        Rig r;
        r.w.boxDisplay->setChecked(true);
        r.w.boxFile->setChecked(true);
        r.start(0x01);
        for (int i = 0; i < 200 && (i < 2 || r.mes.isEmpty()); ++i)
            r.put(trc(1, 0, 0, i, 0, bytes(1000, i)));
        r.w.btnStart->setChecked(false);
        QCOMPARE(r.mes.size(), 1);
        QVERIFY(r.mes[0][0].toString().contains(link));
        QVERIFY(!r.w.fileOpen());
        QVERIFY(!viewLines(r.w).isEmpty());
    }

    void exitStopsTrace()
    {
        Rig r;
        QSignalSpy close(&r.w, &WTrace::reqClose);
        r.w.setWindowTitle("T");
        r.start(0x03);
        r.w.btnClose->click();
        QCOMPARE(close.size(), 1);
        QCOMPARE(close[0][0].toString(), QString("T"));
        QCOMPARE(close[0][1].toBool(), false);
        QVERIFY(!r.ring.Enabled());
        QCOMPARE(r.chs.last().at(0).value<quint8>(), quint8(0));
    }
};

QTEST_MAIN(TstTrace)
#include "tst_trace.moc"
