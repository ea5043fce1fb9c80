// The device task windows on the real link thread against the simulated
// controller: the frame, every variant's texts, progress and close rules, the
// read's identifier check, and windows closed before their job has ended.
#include "LinkRig.h"
#include "link/WDevTaskCfg.h"
#include "link/WDevTaskSoft.h"
#include "common/TextFit.h"
#include "tst_task_rig.h"
#include "widgets/UiFont.h"
#include <QMdiArea>
#include <QPointer>
#include <QtTest>
#include <memory>

using v612::V612Sim;

namespace {
const QString requestText = ru("Запрос идентификатора устройства");

QString running(const QString& text) { return text + ru(" [Отменить]"); }
QString ended(const QString& text) { return text + ru(" [Закрыть]"); }
} // namespace

class TstTaskWindows : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        V612Sim::get().reset();
        // Quick erases: the link's own pauses still apply.
        V612Sim::get().spiFlash()->setTimes(600, 20);
    }
    void frame();
    void wholeTitle_data();
    void wholeTitle();
    void jobs_data();
    void jobs();
    void read_data();
    void read();
    void readFails_data();
    void readFails();
    void jobFails_data();
    void jobFails();
    void cancelThenReopen_data();
    void cancelThenReopen();
};

void TstTaskWindows::frame()
{
    WDevTaskBrd w(nullptr);
    w.show();
    QCOMPARE(task::label(&w)->size(), QSize(266, 20));
    QCOMPARE(task::bar(&w)->size(), QSize(266, 20));
    QCOMPARE(task::bar(&w)->minimum(), 0);
    QCOMPARE(task::bar(&w)->maximum(), 100);
    QCOMPARE(task::bar(&w)->value(), 0);
    QPushButton* b = task::button(&w);
    QCOMPARE(b->text(), ru("Отменить"));
    QCOMPARE(b->size(), QSize(75, 23));
    QCOMPARE(b->pos().x(), 97); // centred on the inner width of 270
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
}

// Each variant under the titles the program gives it, in the interface font, in a
// multiple-document area as the program shows it: the title bar shows the whole title;
// a window its title does not fit widens, its label, bar and line with it, the button
// still in the middle; one it fits keeps its size.
void TstTaskWindows::wholeTitle_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("grows");
    const QString empty = ru(" Контроллер - Задачи - ");
    const QString loaded = ru(" V-612 - Задачи - ");
    QTest::newRow("read") << "read" << empty + ru("Прочитать") << false;
    QTest::newRow("read, menu title") << "read" << ru("Задачи - Прочитать") << false;
    QTest::newRow("dsp") << "dsp" << empty + ru("Загрузить DSP ПО") << true;
    QTest::newRow("boot") << "boot" << empty + ru("Загрузить DSP ПО") << true;
    QTest::newRow("mcu") << "mcu" << empty + ru("Загрузить MCU ПО") << true;
    QTest::newRow("dsp, record loaded") << "dsp" << loaded + ru("Загрузить DSP ПО") << false;
    QTest::newRow("load") << "load" << loaded + ru("Записать") << false;
    QTest::newRow("board") << "board" << loaded + ru("Загрузить ID") << false;
    QTest::newRow("longer still") << "mcu" << empty + ru("Загрузить MCU ПО - Загрузить MCU ПО") << true;
}

void TstTaskWindows::wholeTitle()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(bool, grows);
    struct FontBack {
        QFont font = QApplication::font();
        ~FontBack() { QApplication::setFont(font); }
    } fontBack;
    setUiFont();
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    QPointer<WDevTask> w;
    if (kind == "read")
        w = new WDevTaskRead(&area);
    else if (kind == "load")
        w = new WDevTaskLoad(&area);
    else if (kind == "board")
        w = new WDevTaskBrd(&area);
    else if (kind == "dsp")
        w = new WDevTaskDsp(&area);
    else if (kind == "mcu")
        w = new WDevTaskMcu(&area);
    else
        w = new WDevTaskBoot(&area);
    const int narrow = w->width();
    // As the window factory does it: the title first, then into the area.
    w->setWindowTitle(title);
    area.addSubWindow(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    QVERIFY2(fit::title(w).isEmpty(), qPrintable(fit::title(w).join(QLatin1Char('\n'))));
    QCOMPARE(w->width() > narrow, grows);
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QLabel* l = task::label(w);
    QCOMPARE(task::bar(w)->width(), l->width());
    QCOMPARE(l->width() - 266, w->width() - narrow);
    // The button as the frame puts it, a blank of 97 pixels before it in a row of 269:
    // 97 pixels from the label's left end and 94 from its right (one less or more after
    // an odd growth).
    const QRect b(task::button(w)->mapTo(w, QPoint()), task::button(w)->size());
    const QRect r(l->mapTo(w, QPoint()), l->size());
    const int offCentre = (b.left() - r.left()) - (r.right() - b.right());
    QVERIFY2(qAbs(offCentre - 3) <= 1, qPrintable(QString::number(offCentre)));
    QVERIFY(fit::clipped(w).isEmpty());
}

// Every job variant to its end: the text after each of its signals, the bar
// running to 100 (twice where it verifies), what reached the controller,
// and the close with saved = true by the timer or by "Закрыть".
void TstTaskWindows::jobs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("word0"); // the controller's identifier word
    QTest::addColumn<int>("count"); // software image length
    QTest::addColumn<bool>("click");
    QTest::addColumn<QStringList>("states"); // after the first

    const QString v612 = ru("Контроллер V-612, ");
    const QString upgrade = ru("Контроллер в режиме Upgrade, ");
    const QString other = ru("Контроллер xxxxxx, ");
    auto cfg = [](const QString& name) {
        return QStringList{running(name + ru("загрузка конфигурации.")), running(name + ru("проверка конфигурации.")),
                           ended(name + ru("конфигурация загружена."))};
    };
    auto board = [](const QString& name) {
        return QStringList{running(name + ru("загрузка идентификаторов.")),
                           running(name + ru("проверка идентификаторов.")), ended(name + ru("идентификаторы загружены."))};
    };
    const QStringList dsp{running(v612 + ru("загрузка DSP ПО.")), running(v612 + ru("проверка DSP ПО.")),
                          ended(v612 + ru("DSP ПО загружено."))};
    const QStringList mcu{running(v612 + ru("загрузка MCU ПО.")), running(v612 + ru("проверка MCU ПО.")),
                          ended(v612 + ru("MCU ПО загружено."))};
    const QStringList boot{running(ru("Boot загрузка DSP")), ended(ru("Boot загрузка DSP завершена"))};

    QTest::newRow("configuration") << "load" << 1 << 0x0501 << 0 << false << cfg(v612);
    QTest::newRow("configuration, upgrade mode") << "load" << 9 << 0 << 0 << true << cfg(upgrade);
    QTest::newRow("configuration, other type") << "load" << 1 << 0x0401 << 0 << true << cfg(other);
    QTest::newRow("board") << "board" << 1 << 0x0501 << 0 << true << board(v612);
    QTest::newRow("board, identifier 0") << "board" << 10 << 0 << 0 << false << board(other);
    QTest::newRow("dsp") << "dsp" << 1 << 0x0501 << 1000 << true << dsp;
    QTest::newRow("dsp, empty image") << "dsp" << 1 << 0x0501 << 0 << true << dsp;
    QTest::newRow("mcu") << "mcu" << 1 << 0x0501 << 1000 << true << mcu;
    QTest::newRow("boot") << "boot" << 1 << 0 << 130 << false << boot;
}

void TstTaskWindows::jobs()
{
    QFETCH(QString, kind);
    QFETCH(int, level);
    QFETCH(int, word0);
    QFETCH(int, count);
    QFETCH(bool, click);
    QFETCH(QStringList, states);

    V612Sim& sim = V612Sim::get();
    sim.setIdentity(task::identity(quint16(word0 ? word0 : 0x0501)));
    LinkRig rig(level);
    if (kind == "boot")
        sim.setBootMode(true);
    else
        QVERIFY(rig.connectController());

    const DevFile record = task::knownRecord(task::identity(quint16(word0 ? word0 : 0x0501)));
    DevFile source = record;
    const QByteArray image = task::pattern(count, 5);
    std::unique_ptr<WDevTask> owner;
    const auto* bytes = reinterpret_cast<const quint8*>(image.constData());
    if (kind == "load") {
        auto* w = new WDevTaskLoad(nullptr);
        w->Begin(nullptr, &rig.link, &source);
        owner.reset(w);
    } else if (kind == "board") {
        auto* w = new WDevTaskBrd(nullptr);
        w->Begin(nullptr, &rig.link, source.board, int(sizeof source.board));
        owner.reset(w);
    } else if (kind == "dsp") {
        auto* w = new WDevTaskDsp(nullptr);
        w->Begin(nullptr, &rig.link, bytes, image.size());
        owner.reset(w);
    } else if (kind == "mcu") {
        auto* w = new WDevTaskMcu(nullptr);
        w->Begin(nullptr, &rig.link, bytes, image.size());
        owner.reset(w);
    } else {
        auto* w = new WDevTaskBoot(nullptr);
        w->Begin(nullptr, &rig.link, bytes, image.size());
        owner.reset(w);
    }
    WDevTask* w = owner.get();
    w->setWindowTitle("task");
    // The request took its copy: later edits of the record do not reach it.
    std::memset(source.board, 0xEE, sizeof source.board);
    source.radioPort[0][0] ^= 0xFF;

    task::Probe probe(w);
    states.prepend(running(kind == "boot" ? ru("Режим Boot загрузки DSP") : requestText));

    QTRY_VERIFY_WITH_TIMEOUT(probe.ended(), 15000);
    QCOMPARE(probe.states, states);
    QVERIFY(!probe.closed());
    if (click) {
        task::button(w)->click();
        QCOMPARE(probe.closes, QList<bool>{true});
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(probe.closed(), 5000);
        QCOMPARE(probe.closes, QList<bool>{true});
        // The close timer is a coarse one (it may fire 5 % early) and starts
        // inside the slot before the probe stamps the end: a loaded machine
        // shows less than the full second.
        QVERIFY2(probe.closeDelay() >= 850 && probe.closeDelay() < 3000, qPrintable(QString::number(probe.closeDelay())));
    }
    QCOMPARE(probe.titles, QStringList{"task"});

    // The bar: 100 at the end; a verifying job gets there twice.
    if (count == 0 && kind != "load" && kind != "board") {
        QCOMPARE(probe.values, QList<int>{}); // an empty image keeps the bar at 0
    } else {
        QCOMPARE(probe.values.last(), 100);
        const int first = probe.values.indexOf(100);
        QVERIFY(first >= 0);
        QCOMPARE(probe.values.indexOf(0, first) > first, kind != "boot");
    }

    // What the window asked for is what reached the controller.
    rig.settle();
    if (kind == "load")
        QCOMPARE(sim.spiFlash()->bytes(0x70000, 2 + DevImageSize), task::imageOf(record));
    else if (kind == "board")
        QCOMPARE(sim.spiFlash()->bytes(0x60000, 212), task::boardOf(record));
    else if (kind == "dsp")
        QCOMPARE(sim.spiFlash()->bytes(0, count), image);
    else if (kind == "mcu")
        QCOMPARE(sim.mcuBoot()->memory(0x08000000, count), image);
    else
        QCOMPARE(sim.bootRecorder()->image(), image);
}

// A read to its end. A board block left erased by a cut board write is read
// with the rest: the window says that it must be written again, stays up as
// long as after a failure, and still closes with saved = true.
void TstTaskWindows::read_data()
{
    QTest::addColumn<bool>("boardErased");
    QTest::addColumn<QString>("done");
    QTest::addColumn<int>("closeMs");
    QTest::newRow("board block kept") << false << ru("Контроллер V-612, конфигурации прочитана.") << 500;
    QTest::newRow("board block erased")
        << true << ru("Контроллер V-612, идентификаторы стерты, требуется повторная загрузка ID.") << 5000;
}

void TstTaskWindows::read()
{
    QFETCH(bool, boardErased);
    QFETCH(QString, done);
    QFETCH(int, closeMs);
    // The window as the program shows it: in the interface font, given back after.
    struct FontBack {
        QFont font = QApplication::font();
        ~FontBack() { QApplication::setFont(font); }
    } fontBack;
    setUiFont();
    LinkRig rig;
    DevFile stored = task::knownRecord();
    if (boardErased)
        std::memset(&stored.board, 0xFF, sizeof stored.board);
    task::storeInFlash(stored);
    QVERIFY(rig.connectController());

    DevFile dest;
    std::memset(&dest, 0, sizeof dest);
    WDevTaskRead w(nullptr);
    w.Begin(nullptr, &rig.link, &dest);
    w.setWindowTitle("read");
    w.show();
    task::Probe probe(&w);

    QTRY_VERIFY_WITH_TIMEOUT(probe.closed(), 10000);
    QCOMPARE(probe.states,
             (QStringList{running(requestText), running(ru("Контроллер V-612, чтение конфигурации.")), ended(done)}));
    QCOMPARE(probe.closes, QList<bool>{true});
    // The close delay, less what a coarse timer and a loaded machine take off it.
    QVERIFY2(probe.closeDelay() >= closeMs - qMax(100, closeMs / 10) && probe.closeDelay() < closeMs + 2000,
             qPrintable(QString::number(probe.closeDelay())));
    const QStringList cut = fit::window(&w);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

    // The bar climbs in steps with the chunks and ends at 100.
    QVERIFY(probe.values.size() > 5);
    for (int i = 1; i < probe.values.size(); ++i)
        QVERIFY(probe.values[i] > probe.values[i - 1]);
    QCOMPARE(probe.values.last(), 100);

    // The read record: what the controller holds, with the CRC as stored.
    QCOMPARE(task::readPart(dest), task::expectedRead(stored));
}

// A read that fails: a controller of another type (the window stops the task
// on the identifier and copies nothing, though the link reads on), no
// controller, an erased flash. The window closes with saved = false.
void TstTaskWindows::readFails_data()
{
    QTest::addColumn<int>("word0");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("states"); // after the first
    QTest::addColumn<bool>("linkDelivers");  // the link still hands out the record
    QTest::addColumn<int>("bar");            // the bar keeps what it last showed
    const QString failed = ended(ru("Ошибка. Чтение конфигурации прервано."));
    QTest::newRow("other type") << 0x0401 << true << true
                                << QStringList{ended(ru("Ошибка <1025>,чтение остановлено"))} << true << 0;
    QTest::newRow("no controller") << 0x0501 << false << true << QStringList{failed} << false << 0;
    QTest::newRow("erased flash") << 0x0501 << true << false
                                  << QStringList{running(ru("Контроллер V-612, чтение конфигурации.")), failed}
                                  << false << 3026 * 100 / 3040;
}

void TstTaskWindows::readFails()
{
    QFETCH(int, word0);
    QFETCH(bool, connected);
    QFETCH(bool, stored);
    QFETCH(QStringList, states);
    QFETCH(bool, linkDelivers);
    QFETCH(int, bar);

    V612Sim::get().setIdentity(task::identity(quint16(word0)));
    LinkRig rig;
    if (stored)
        task::storeInFlash(task::knownRecord(task::identity(quint16(word0))));
    if (connected)
        QVERIFY(rig.connectController());

    DevFile dest;
    std::memset(&dest, 0x5A, sizeof dest);
    const QByteArray before(reinterpret_cast<const char*>(&dest), sizeof dest);
    int handedOut = 0;
    QObject::connect(&rig.link, &TDevThread::readStp, &rig.ctx, [&handedOut]() { ++handedOut; });
    WDevTaskRead w(nullptr);
    w.Begin(nullptr, &rig.link, &dest);
    w.setWindowTitle("read");
    task::Probe probe(&w);

    QTRY_VERIFY_WITH_TIMEOUT(probe.ended(), 10000);
    rig.settle(); // the rest of the job, when the link reads on
    QCOMPARE(handedOut, linkDelivers ? 1 : 0);
    // Nothing the job sends after the failure changes the window or the record.
    states.prepend(running(requestText));
    QCOMPARE(probe.states, states);
    QCOMPARE(task::bar(&w)->value(), bar);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&dest), sizeof dest), before);

    if (linkDelivers) {
        // Left alone, a failed task closes after 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(probe.closed(), 8000);
        QVERIFY2(probe.closeDelay() >= 4500 && probe.closeDelay() < 7000, qPrintable(QString::number(probe.closeDelay())));
    } else {
        task::button(&w)->click();
    }
    QCOMPARE(probe.closes, QList<bool>{false});
}

// A job that fails: each variant shows its own error text once the job's Err
// arrives, nothing after it moves the window, and the close asks with
// saved = false. (The 5000 ms close timer is the read's test above.)
void TstTaskWindows::jobFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("states"); // after the first
    const QString v612 = ru("Контроллер V-612, ");
    // Refused before it starts: a controller of another type.
    QTest::newRow("configuration") << "load" << QStringList{ended(ru("Ошибка. Загрузка конфигурации прервана."))};
    // A page program that is never answered.
    QTest::newRow("board") << "board"
                           << QStringList{running(v612 + ru("загрузка идентификаторов.")),
                                          ended(ru("Ошибка. Загрузка идентификаторов прервана."))};
    // The verification read that is never answered.
    QTest::newRow("dsp") << "dsp"
                         << QStringList{running(v612 + ru("загрузка DSP ПО.")), running(v612 + ru("проверка DSP ПО.")),
                                        ended(ru("Ошибка. Загрузка DSP ПО прервана."))};
    // The boot loader refuses the synchronisation five times.
    QTest::newRow("mcu") << "mcu"
                         << QStringList{running(v612 + ru("загрузка MCU ПО.")), ended(ru("Ошибка. Загрузка MCU ПО прервана."))};
    // A controller connected in normal mode cannot be boot-loaded.
    QTest::newRow("boot") << "boot" << QStringList{ended(ru("Ошибка. Boot загрузка прекращена."))};
}

void TstTaskWindows::jobFails()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, states);

    V612Sim& sim = V612Sim::get();
    if (kind == "load")
        sim.setIdentity(task::identity(0x0401));
    LinkRig rig;
    QVERIFY(rig.connectController());
    auto spi = [](quint8 opcode) {
        return [opcode](const v612::SimPacket& p) {
            return p.id == 0 && p.op == 1 && !p.data.isEmpty() && quint8(p.data[0]) == opcode;
        };
    };
    if (kind == "board")
        sim.failTransferWhen(0x81, -110, spi(0x02));
    else if (kind == "dsp")
        sim.failTransferWhen(0x81, -110, spi(0x03));
    else if (kind == "mcu")
        sim.mcuBoot()->nackCommand(0x7F, 5);

    DevFile record = task::knownRecord();
    const QByteArray image = task::pattern(300, 5);
    const auto* bytes = reinterpret_cast<const quint8*>(image.constData());
    std::unique_ptr<WDevTask> owner;
    if (kind == "load") {
        auto* w = new WDevTaskLoad(nullptr);
        w->Begin(nullptr, &rig.link, &record);
        owner.reset(w);
    } else if (kind == "board") {
        auto* w = new WDevTaskBrd(nullptr);
        w->Begin(nullptr, &rig.link, record.board, int(sizeof record.board));
        owner.reset(w);
    } else if (kind == "dsp") {
        auto* w = new WDevTaskDsp(nullptr);
        w->Begin(nullptr, &rig.link, bytes, image.size());
        owner.reset(w);
    } else if (kind == "mcu") {
        auto* w = new WDevTaskMcu(nullptr);
        w->Begin(nullptr, &rig.link, bytes, image.size());
        owner.reset(w);
    } else {
        auto* w = new WDevTaskBoot(nullptr);
        w->Begin(nullptr, &rig.link, bytes, image.size());
        owner.reset(w);
    }
    WDevTask* w = owner.get();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowTitle("task");
    task::Probe probe(w);
    states.prepend(running(kind == "boot" ? ru("Режим Boot загрузки DSP") : requestText));

    QTRY_VERIFY_WITH_TIMEOUT(probe.ended(), 15000);
    rig.settle();
    QTest::qWait(20); // anything the job sent after its end is in
    QCOMPARE(probe.states, states);
    QVERIFY(!probe.closed()); // a failed window stays up for its 5 s
    task::button(w)->click();
    QCOMPARE(probe.closes, QList<bool>{false});
    QCOMPARE(probe.titles, QStringList{"task"});
}

// "Отменить" right after opening closes with saved = false; the job runs on to
// its end, and a window opened next for the same job follows only its own
// request, not the signals the first one left behind.
void TstTaskWindows::cancelThenReopen_data()
{
    QTest::addColumn<bool>("isRead");
    QTest::newRow("read") << true;
    QTest::newRow("board") << false;
}

void TstTaskWindows::cancelThenReopen()
{
    QFETCH(bool, isRead);
    LinkRig rig;
    const DevFile stored = task::knownRecord();
    task::storeInFlash(stored);
    QVERIFY(rig.connectController());

    DevFile destA, destB;
    std::memset(&destA, 0, sizeof destA);
    std::memset(&destB, 0, sizeof destB);
    const DevFile boardA = task::knownRecord(task::identity(), 40);
    const DevFile boardB = task::knownRecord(task::identity(), 80);
    int ends = 0; // end signals of the job, both requests together
    if (isRead)
        QObject::connect(&rig.link, &TDevThread::readStp, &rig.ctx, [&ends]() { ++ends; });
    else
        QObject::connect(rig.link.memBrd, &TMem::Stp, &rig.ctx, [&ends]() { ++ends; });

    auto open = [&](DevFile* dest, const DevFile* board) -> WDevTask* {
        if (isRead) {
            auto* w = new WDevTaskRead(nullptr);
            w->Begin(nullptr, &rig.link, dest);
            return w;
        }
        auto* w = new WDevTaskBrd(nullptr);
        w->Begin(nullptr, &rig.link, board->board, int(sizeof board->board));
        return w;
    };

    QPointer<WDevTask> a = open(&destA, &boardA);
    QList<bool> closedA;
    QObject::connect(a.data(), &WDevTask::reqClose, [&closedA](const QString&, bool saved) { closedA << saved; });
    task::button(a)->click();
    QCOMPARE(closedA, QList<bool>{false});
    a->close(); // as the main window does: the window goes, the job stays
    QTRY_VERIFY(a.isNull());

    std::unique_ptr<WDevTask> b(open(&destB, &boardB));
    b->setAttribute(Qt::WA_DeleteOnClose, false);
    task::Probe probe(b.get());
    QTRY_VERIFY_WITH_TIMEOUT(probe.ended(), 15000);
    rig.settle();
    QCOMPARE(ends, 2);

    // The second window went from its request straight through its own job.
    const QString name = ru("Контроллер V-612, ");
    const QStringList own = isRead ? QStringList{running(name + ru("чтение конфигурации.")),
                                                 ended(name + ru("конфигурации прочитана."))}
                                   : QStringList{running(name + ru("загрузка идентификаторов.")),
                                                 running(name + ru("проверка идентификаторов.")),
                                                 ended(name + ru("идентификаторы загружены."))};
    QCOMPARE(probe.states, QStringList{running(requestText)} + own);
    if (isRead) {
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&destA), sizeof destA),
                 QByteArray(sizeof destA, '\0')); // the cancelled read copied nothing
        QCOMPARE(task::readPart(destB), task::expectedRead(stored));
    } else {
        // Both jobs ran, in order: the flash holds the second block.
        QCOMPARE(V612Sim::get().spiFlash()->bytes(0x60000, 212), task::boardOf(boardB));
    }
    task::button(b.get())->click();
    QCOMPARE(probe.closes, QList<bool>{true});
}

QTEST_MAIN(TstTaskWindows)
#include "tst_task_windows.moc"
