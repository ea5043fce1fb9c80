// Controller and terminal configuration files: the load checks and their messages, the
// replace question, saving and save-as, save failures that must leave the old file whole,
// the recent-file list and the start-up load of "Terminal.tcd".
#include "common/QuickMain.h"
#include "AppRig.h"
#include "config/CfgFileCheck.h"
#include "common/ScriptedPrompter.h"
#include <QAction>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QSettings>
#include <QStatusBar>
#include <QtEndian>
#include <array>
#include <cstring>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using rig::Shell;

namespace {
const QString devFilter = QStringLiteral("файл контроллера (*.mcd)");
const QString termFilter = QStringLiteral("файл терминала (*.tcd)");
const QString bothFilter = devFilter + QStringLiteral(";;") + termFilter;
const QString saveAsCaption = QStringLiteral("Coхранить файл");
const QString damaged = QStringLiteral(" поврежден.");
const QString notOpened = QStringLiteral(" не удалось открыть.");
const QString notWritten = QStringLiteral(" не удалось записать.");
const QString foreignKind = QStringLiteral(" не соответствует поддерживаемым типам устройств.");
const QString yes = QStringLiteral("&Да");
const QString no = QStringLiteral("&Нет");
const QStringList whichButtons{QStringLiteral("Контроллера"), QStringLiteral("Терминала"), QStringLiteral("Отмена")};

enum Kind { Dev = 0, Term = 1 };

// The file CRC as the file format defines it: CRC-16/MODBUS over bytes 2 to the end,
// its two bytes swapped, then complemented.
quint16 fileCrc(const QByteArray& b)
{
    static const auto table = [] {
        std::array<quint16, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            quint16 c = quint16(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
            t[i] = c;
        }
        return t;
    }();
    quint16 c = 0xFFFF;
    for (int i = 2; i < b.size(); ++i)
        c = quint16((c >> 8) ^ table[(c ^ uchar(b[i])) & 0xFF]);
    return quint16(~((c << 8) | (c >> 8)));
}

void seal(QByteArray& b)
{
    qToLittleEndian<quint16>(fileCrc(b), b.data());
}

// A record of `size` bytes with the kind word and contents that tell files apart, sealed
// with its CRC. Terminal records carry only channel names: nothing a terminal engine
// would act on.
QByteArray record(int size, qint32 kind, char tag)
{
    QByteArray b(size, '\0');
    if (size >= 8)
        qToLittleEndian<qint32>(kind, b.data() + 4);
    if (kind == Term && size >= 944) {
        b[12] = 16;
        b[13] = 1;
        for (int c = 0; c < 8; ++c)
            for (int i = 0; i < 9; ++i)
                b[16 + 116 * c + 2 * i] = char('A' + (tag + c + i) % 26);
    } else {
        for (int i = 12; i < size - 2; ++i)
            b[i] = char(i * 7 + tag);
    }
    if (size >= 2834)
        qToLittleEndian<quint16>(1234, b.data() + 2832); // the board serial number
    if (size >= 2)
        seal(b);
    return b;
}
QByteArray devRecord(char tag = 1) { return record(DevFileSize, Dev, tag); }
QByteArray termRecord(char tag = 1) { return record(TermFileSize, Term, tag); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray devMem(KV612* w) { return QByteArray(reinterpret_cast<const char*>(w->devRecord()), DevFileSize); }
QByteArray termMem(KV612* w) { return QByteArray(reinterpret_cast<const char*>(w->termRecord()), TermFileSize); }
QByteArray mem(KV612* w, int kind) { return kind == Dev ? devMem(w) : termMem(w); }
void setMem(KV612* w, int kind, const QByteArray& b)
{
    std::memcpy(kind == Dev ? static_cast<void*>(w->devRecord()) : static_cast<void*>(w->termRecord()), b.constData(),
                size_t(b.size()));
}

// A record put into memory with its tree, as loading or a new configuration leaves it.
// Terminal records mostly go in with setMem alone: building the terminal tree hands the
// channels to the audio engine, which looks through the sound devices (about a second).
void place(KV612* w, int kind, const QByteArray& b)
{
    setMem(w, kind, b);
    if (kind == Dev)
        w->treeDev(true);
    else
        w->treeTerm(true);
}

QStringList recentList()
{
    return QSettings().value(QStringLiteral("recentFileList")).toStringList();
}

QString message(const QString& path, const QString& ending) { return QStringLiteral("Файл ") + path + ending; }

QString openedLine(int kind, const QString& path, int size)
{
    return QStringLiteral("Открыт файл ") + (kind == Dev ? QStringLiteral("контроллера ") : QStringLiteral("терминала ")) +
           QStringLiteral(": ") + path + QStringLiteral(" (") + QString::number(size) + QStringLiteral(" байт)");
}

void verifyWarning(const ScriptedPrompter::Box& box, KV612* w, const QString& text)
{
    QCOMPARE(int(box.icon), int(Prompter::Warning));
    QCOMPARE(box.title, w->windowTitle());
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
}

// Records the newest log line whenever a question box comes up.
struct SnoopPrompter : ScriptedPrompter {
    std::function<void()> onAsk;
    int ask(QWidget* parent, Icon icon, const QString& title, const QString& text, const QStringList& buttons,
            int escapeIndex) override
    {
        if (onAsk)
            onAsk();
        return ScriptedPrompter::ask(parent, icon, title, text, buttons, escapeIndex);
    }
};

// Runs as another user while alive when the test runs as root, so that folder permissions
// hold for it as they would for an ordinary user.
struct AsOrdinaryUser {
    bool switched = false;
    AsOrdinaryUser()
    {
        if (geteuid() == 0)
            switched = seteuid(65534) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (switched)
            (void)seteuid(0);
    }
};

// Caps the size of files this process writes while alive; writes past it fail.
struct FileSizeCap {
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    explicit FileSizeCap(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap = old;
        cap.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
};

// A main window started in a working directory that holds "Terminal.tcd" when given.
struct StartShell {
    QTemporaryDir dir;
    QString oldDir = QDir::currentPath();
    KV612* w = nullptr;
    explicit StartShell(const QByteArray* terminalTcd)
    {
        v612::V612Sim::get().reset();
        v612::V612Sim::get().unplug();
        if (terminalTcd)
            writeFile(dir.filePath(QStringLiteral("Terminal.tcd")), *terminalTcd);
        QDir::setCurrent(dir.path());
        w = new KV612;
        w->show();
    }
    ~StartShell()
    {
        delete w;
        QDir::setCurrent(oldDir);
    }
};
} // namespace

class TstCfgFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QSettings().remove(QStringLiteral("recentFileList")); }
    void rejectedFiles_data();
    void rejectedFiles();
    void acceptedFiles_data();
    void acceptedFiles();
    void replaceQuestion_data();
    void replaceQuestion();
    void save_data();
    void save();
    void saveWhichRecord_data();
    void saveWhichRecord();
    void saveAs_data();
    void saveAs();
    void saveIntoReadOnlyFolder();
    void saveFailsPartWay();
    void recentFiles();
    void recentFileActions();
    void startup_data();
    void startup();
    void cleanupTestCase() { loadedShell.reset(); }

private:
    std::unique_ptr<Shell> loadedShell; // both records loaded; rejected files leave it as it is
};

void TstCfgFiles::initTestCase()
{
    rig::setNames();
    // The settings store must be the test's own, never the user's.
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!home.isEmpty());
    QVERIFY2(QSettings().fileName().startsWith(home), qPrintable(QSettings().fileName()));
}

void TstCfgFiles::rejectedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("extendTo"); // > 0: the file grows to this size (zeros, sparse)
    QTest::addColumn<QString>("ending");

    const QByteArray dev = devRecord(7);
    auto flipped = [&](int at) {
        QByteArray b = dev;
        b[at] = char(b[at] ^ 0x10);
        return b;
    };
    auto sealed = [](QByteArray b) {
        seal(b);
        return b;
    };
    QTest::newRow("missing") << "missing.mcd" << QByteArray() << qint64(-1) << notOpened;
    QTest::newRow("folder") << "folder.mcd" << QByteArray() << qint64(-2) << notOpened;
    QTest::newRow("empty") << "e.mcd" << QByteArray() << qint64(0) << damaged;
    QTest::newRow("1 byte") << "1.mcd" << dev.left(1) << qint64(0) << damaged;
    QTest::newRow("7 bytes") << "7.mcd" << dev.left(7) << qint64(0) << damaged;
    QTest::newRow("CRC word changed") << "c0.mcd" << flipped(0) << qint64(0) << damaged;
    QTest::newRow("byte 2 changed") << "c2.mcd" << flipped(2) << qint64(0) << damaged;
    QTest::newRow("kind word changed") << "c4.mcd" << flipped(4) << qint64(0) << damaged;
    QTest::newRow("byte 1500 changed") << "c1500.mcd" << flipped(1500) << qint64(0) << damaged;
    QTest::newRow("last byte changed") << "c3039.mcd" << flipped(3039) << qint64(0) << damaged;
    QTest::newRow("kind 2") << "k2.mcd" << record(DevFileSize, 2, 3) << qint64(0) << foreignKind;
    QTest::newRow("kind -1, 8 bytes") << "km.mcd" << record(8, -1, 3) << qint64(0) << foreignKind;
    QTest::newRow("kind 2, longer than a record") << "k2long.mcd" << record(5000, 2, 3) << qint64(0) << foreignKind;
    QTest::newRow("kind 2, bad CRC") << "k2bad.mcd" << QByteArray(record(DevFileSize, 2, 3)).replace(9, 1, "x")
                                     << qint64(0) << damaged;
    QTest::newRow("controller, 3041 bytes") << "long.mcd" << record(DevFileSize + 1, Dev, 3) << qint64(0) << damaged;
    QTest::newRow("controller, 3039 bytes") << "short.mcd" << record(DevFileSize - 1, Dev, 3) << qint64(0) << damaged;
    QTest::newRow("controller, 2180 bytes") << "d2180.mcd" << record(TermFileSize, Dev, 3) << qint64(0) << damaged;
    QTest::newRow("controller, 8 bytes") << "d8.mcd" << record(8, Dev, 3) << qint64(0) << damaged;
    QTest::newRow("terminal, 2181 bytes") << "long.tcd" << record(TermFileSize + 1, Term, 3) << qint64(0) << damaged;
    QTest::newRow("terminal, 3040 bytes") << "t3040.tcd" << record(DevFileSize, Term, 3) << qint64(0) << damaged;
    // Far longer than any record: the size settles it without the whole file being read.
    QTest::newRow("controller head, 4 GiB") << "huge.mcd" << record(8, Dev, 3) << (qint64(4) << 30) << damaged;
    // Longer than any configuration file could sensibly be, with a CRC that holds over all
    // of it and a foreign kind: reported damaged rather than read on without end.
    QByteArray zeros(int(CfgFileCheck::ReadLimit) + 1, '\0');
    qToLittleEndian<qint32>(2, zeros.data() + 4);
    QTest::newRow("kind 2, beyond the read limit") << "limit.mcd" << sealed(zeros) << qint64(0) << damaged;
}

namespace {
// The bytes the calling thread has read so far (its rchar); -1 where the system does not say.
qint64 threadBytesRead()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
} // namespace

void TstCfgFiles::rejectedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, extendTo);
    QFETCH(QString, ending);
    ScriptedPrompter p;
    if (!loadedShell) {
        loadedShell.reset(new Shell);
        const QString dev = loadedShell->dir.filePath(QStringLiteral("loaded.mcd"));
        const QString term = loadedShell->dir.filePath(QStringLiteral("loaded.tcd"));
        writeFile(dev, devRecord(1));
        writeFile(term, termRecord(1));
        QVERIFY(loadedShell->w->loadCfgFile(dev));
        QVERIFY(loadedShell->w->loadCfgFile(term));
        QVERIFY(p.boxes.isEmpty());
    }
    Shell& s = *loadedShell;
    const QStringList logBefore = rig::logLines(s.w);
    const QStringList devTreeBefore = rig::topTexts(s->deviceTree());

    const QString path = s.dir.filePath(name);
    if (extendTo == -2) {
        QVERIFY(QDir().mkpath(path));
    } else if (extendTo != -1) {
        writeFile(path, bytes);
        if (extendTo > 0)
            QVERIFY(QFile::resize(path, extendTo));
    }

    // What this thread read of files while loading: never beyond what the check needs (the
    // kind's record and a byte, or the read limit), and a buffer of the file's reader.
    const qint64 readBefore = threadBytesRead();
    QVERIFY(!s->loadCfgFile(path));
    const qint64 read = threadBytesRead() - readBefore;
    const qint64 fileSize = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    const int kindSize =
        bytes.size() >= CfgFileCheck::HeadSize ? CfgFileCheck::recordSize(qFromLittleEndian<qint32>(bytes.constData() + 4)) : 0;
    const qint64 needed = kindSize ? kindSize + 1 : CfgFileCheck::ReadLimit + 1;
    QVERIFY2(readBefore >= 0 && read <= qMin(fileSize, needed) + 64 * 1024,
             qPrintable(QStringLiteral("%1 bytes read of a file of %2").arg(read).arg(fileSize)));

    QCOMPARE(p.boxes.size(), 1);
    verifyWarning(p.boxes[0], s.w, message(path, ending));
    QCOMPARE(devMem(s.w), devRecord(1));
    QCOMPARE(termMem(s.w), termRecord(1));
    QCOMPARE(rig::logLines(s.w), logBefore);
    QCOMPARE(rig::topTexts(s->deviceTree()), devTreeBefore);
    QCOMPARE(s->dock(KV612::PanelDev)->windowTitle(), QStringLiteral(" V-612"));
    QVERIFY(recentList().isEmpty());
}

void TstCfgFiles::acceptedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("controller") << "a.mcd" << int(Dev);
    QTest::newRow("terminal") << "a.tcd" << int(Term);
    QTest::newRow("controller record in a .tcd file") << "Terminal.tcd" << int(Dev);
}

// With the other kind of record loaded, a file is placed at once: no question.
void TstCfgFiles::acceptedFiles()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    const int other = 1 - kind;
    ScriptedPrompter p;
    Shell s;
    if (other == Dev)
        place(s.w, Dev, devRecord(5));
    else
        setMem(s.w, Term, termRecord(5));
    const QByteArray otherBefore = mem(s.w, other);

    const QByteArray bytes = kind == Dev ? devRecord(9) : termRecord(9);
    const QString path = s.dir.filePath(name);
    writeFile(path, bytes);
    QVERIFY(s->loadCfgFile(path));

    QVERIFY(p.boxes.isEmpty());
    QCOMPARE(mem(s.w, kind), bytes);
    QCOMPARE(mem(s.w, other), otherBefore);
    const QStringList log = rig::logLines(s.w);
    QCOMPARE(log.value(1), openedLine(kind, path, bytes.size()));
    QCOMPARE(log.value(0), kind == Dev ? QStringLiteral("Загружена конфигурация контроллера V-612")
                                       : QStringLiteral("Загружена конфигурация терминала управления радиостанциями"));
    QVERIFY(s->dock(kind == Dev ? KV612::PanelDev : KV612::PanelRad)->isVisible());
    if (kind == Dev)
        QCOMPARE(s->dock(KV612::PanelDev)->windowTitle(), QStringLiteral(" V-612"));
    else
        QCOMPARE(rig::topTexts(s->terminalTree()).value(0), QStringLiteral("Сеть"));
    QVERIFY(s->actSave->isEnabled() && s->actSaveAs->isEnabled());
    QVERIFY(recentList().isEmpty());
}

void TstCfgFiles::replaceQuestion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("answer"); // -1 = Escape
    QTest::newRow("controller, yes") << int(Dev) << 0;
    QTest::newRow("controller, no") << int(Dev) << 1;
    QTest::newRow("controller, Escape") << int(Dev) << -1;
    QTest::newRow("terminal, yes") << int(Term) << 0;
}

void TstCfgFiles::replaceQuestion()
{
    QFETCH(int, kind);
    QFETCH(int, answer);
    SnoopPrompter p;
    Shell s;
    const QString ext = kind == Dev ? QStringLiteral(".mcd") : QStringLiteral(".tcd");
    const int size = kind == Dev ? DevFileSize : TermFileSize;
    const QString first = s.dir.filePath(QStringLiteral("first") + ext);
    const QString second = s.dir.filePath(QStringLiteral("second") + ext);
    const QByteArray firstBytes = record(size, kind, 1), secondBytes = record(size, kind, 2);
    writeFile(first, firstBytes);
    writeFile(second, secondBytes);
    QVERIFY(s->loadCfgFile(first));

    QString newestAtQuestion;
    p.onAsk = [&] { newestAtQuestion = rig::logLines(s.w).value(0); };
    if (answer >= 0)
        p.answers << answer;
    QCOMPARE(s->loadCfgFile(second), answer == 0);

    QCOMPARE(p.boxes.size(), 1);
    const ScriptedPrompter::Box& box = p.boxes[0];
    QCOMPARE(int(box.icon), int(Prompter::Question));
    QCOMPARE(box.title, s->windowTitle());
    QCOMPARE(box.text, QStringLiteral("Заменить текущую конфигурацию ") +
                           (kind == Dev ? QStringLiteral("контроллера ") : QStringLiteral("терминала ")));
    QCOMPARE(box.buttons, (QStringList{yes, no}));
    QCOMPARE(box.escapeIndex, 1);
    QCOMPARE(newestAtQuestion, openedLine(kind, second, size));

    const QString kept = answer == 0 ? second : first;
    const QString other = answer == 0 ? first : second;
    QCOMPARE(mem(s.w, kind), answer == 0 ? secondBytes : firstBytes);

    // The record's current file followed it: saving writes there without asking a name.
    const QByteArray otherOnDisk = readFile(other);
    s->actSave->trigger();
    QVERIFY(p.dialogs.isEmpty());
    QCOMPARE(readFile(kept), mem(s.w, kind));
    QCOMPARE(readFile(other), otherOnDisk);
}

void TstCfgFiles::save_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("controller") << int(Dev) << devFilter + ";;" << QStringLiteral("Файл контроллера сохранен")
                                << QStringLiteral("Конфигурация контроллера (3040 байт) записана в файл: ");
    QTest::newRow("terminal") << int(Term) << termFilter + ";;" << QStringLiteral("Файл тарминала Ф-457 сохранен")
                              << QStringLiteral("Конфигурация терминала Ф-457 (2180 байт) записана в файл: ");
}

// A record that has no file yet: the name is asked once, the CRC goes into the record and
// the file holds the record byte for byte; later saves go to the same file.
void TstCfgFiles::save()
{
    QFETCH(int, kind);
    QFETCH(QString, filter);
    QFETCH(QString, status);
    QFETCH(QString, logLine);
    ScriptedPrompter p;
    Shell s;
    QByteArray rec = record(kind == Dev ? DevFileSize : TermFileSize, kind, 4);
    rec[0] = char(0xEF); // a stale CRC
    place(s.w, kind, rec);

    s->actSave->trigger(); // cancelled
    QCOMPARE(p.dialogs.size(), 1);
    QVERIFY(p.dialogs[0].save);
    QCOMPARE(p.dialogs[0].caption, QStringLiteral("Сохранить файл"));
    QCOMPARE(p.dialogs[0].dir, QString());
    QCOMPARE(p.dialogs[0].filter, filter);
    QCOMPARE(mem(s.w, kind), rec);

    const QString path = s.dir.filePath(QStringLiteral("saved.cfg"));
    p.files << path;
    s->actSave->trigger();
    QCOMPARE(p.dialogs.size(), 2);
    QVERIFY(p.boxes.isEmpty());
    const QByteArray saved = mem(s.w, kind);
    QCOMPARE(qFromLittleEndian<quint16>(saved.constData()), fileCrc(saved));
    QCOMPARE(saved.mid(2), rec.mid(2));
    QCOMPARE(readFile(path), saved);
    QCOMPARE(s->statusBar()->currentMessage(), status);
    QCOMPARE(rig::logLines(s.w).value(0), logLine + path);
    QCOMPARE(recentList(), QStringList{path});
    QCOMPARE(s->windowFilePath(), path);

    // Changed and saved again: no dialog, the same file, one entry in the list.
    setMem(s.w, kind, mem(s.w, kind).replace(20, 3, "abc"));
    s->actSave->trigger();
    QCOMPARE(p.dialogs.size(), 2);
    QCOMPARE(readFile(path), mem(s.w, kind));
    QCOMPARE(qFromLittleEndian<quint16>(readFile(path).constData()), fileCrc(readFile(path)));
    QCOMPARE(recentList(), QStringList{path});
    QVERIFY(QDir(s.dir.path()).entryList(QDir::Files) == QStringList{QStringLiteral("saved.cfg")});
}

void TstCfgFiles::saveWhichRecord_data()
{
    QTest::addColumn<int>("answer"); // -1 = Escape
    QTest::addColumn<QString>("written");
    QTest::newRow("Контроллера") << 0 << "c.mcd";
    QTest::newRow("Терминала") << 1 << "t.tcd";
    QTest::newRow("Отмена") << 2 << "";
    QTest::newRow("Escape") << -1 << "t.tcd";
}

void TstCfgFiles::saveWhichRecord()
{
    QFETCH(int, answer);
    QFETCH(QString, written);
    ScriptedPrompter p;
    Shell s;
    place(s.w, Dev, devRecord(1));
    setMem(s.w, Term, termRecord(1));
    if (!written.isEmpty())
        p.files << s.dir.filePath(written);

    if (answer >= 0)
        p.answers << answer;
    s->actSave->trigger();
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(int(p.boxes[0].icon), int(Prompter::Question));
    QCOMPARE(p.boxes[0].title, s->windowTitle());
    QCOMPARE(p.boxes[0].text, QStringLiteral("Сохранить конфигурацию ?"));
    QCOMPARE(p.boxes[0].buttons, whichButtons);
    QCOMPARE(p.boxes[0].escapeIndex, 1);
    const bool dev = written == "c.mcd", term = written == "t.tcd";
    QCOMPARE(p.dialogs.size(), written.isEmpty() ? 0 : 1);
    if (!written.isEmpty())
        QCOMPARE(p.dialogs[0].filter, (dev ? devFilter : termFilter) + QStringLiteral(";;"));
    QCOMPARE(readFile(s.dir.filePath(QStringLiteral("c.mcd"))) == devMem(s.w), dev);
    QCOMPARE(readFile(s.dir.filePath(QStringLiteral("t.tcd"))) == termMem(s.w), term);
    QCOMPARE(recentList(), written.isEmpty() ? QStringList() : QStringList{s.dir.filePath(written)});
}

void TstCfgFiles::saveAs_data()
{
    QTest::addColumn<int>("loaded"); // 1 controller, 2 terminal, 3 both
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer"); // -1: none queued (Escape if asked)
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("written"); // Dev, Term, or -1

    QTest::newRow("terminal only") << 2 << "x.tcd" << -1 << "Terminal" << termFilter << false << int(Term);
    QTest::newRow("controller only") << 1 << "x.mcd" << -1 << "V612-1234" << devFilter << false << int(Dev);
    QTest::newRow("both, .mcd") << 3 << "x.mcd" << -1 << "" << bothFilter << false << int(Dev);
    QTest::newRow("both, .tcd") << 3 << "x.tcd" << -1 << "" << bothFilter << false << int(Term);
    QTest::newRow("a.MCD asks, Контроллера") << 3 << "a.MCD" << 0 << "" << bothFilter << true << int(Dev);
    QTest::newRow("a.Tcd asks, Терминала") << 3 << "a.Tcd" << 1 << "" << bothFilter << true << int(Term);
    QTest::newRow("no ending asks, Escape") << 3 << "plain" << -1 << "" << bothFilter << true << int(Term);
    QTest::newRow("a.MCD asks, Отмена") << 3 << "a.MCD" << 2 << "" << bothFilter << true << -1;
    QTest::newRow("controller only, x.mcdx asks") << 1 << "x.mcdx" << 0 << "V612-1234" << devFilter << true << int(Dev);
    // The ending wins even over a record that is not loaded: the empty record is written.
    QTest::newRow("terminal only, .mcd") << 2 << "x.mcd" << -1 << "Terminal" << termFilter << false << int(Dev);
    QTest::newRow("cancelled") << 1 << "" << -1 << "V612-1234" << devFilter << false << -1;
}

void TstCfgFiles::saveAs()
{
    QFETCH(int, loaded);
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QString, start);
    QFETCH(QString, filter);
    QFETCH(bool, asks);
    QFETCH(int, written);
    ScriptedPrompter p;
    Shell s;
    if (loaded & 1)
        place(s.w, Dev, devRecord(2));
    if (loaded & 2)
        setMem(s.w, Term, termRecord(2));
    const QString path = name.isEmpty() ? QString() : s.dir.filePath(name);
    p.files << path;
    if (answer >= 0)
        p.answers << answer;

    s->saveAs();
    QCOMPARE(p.dialogs.size(), 1);
    QVERIFY(p.dialogs[0].save);
    QCOMPARE(p.dialogs[0].caption, saveAsCaption);
    QCOMPARE(p.dialogs[0].caption.left(2), QLatin1String("Co")); // Latin letters
    QCOMPARE(p.dialogs[0].dir, start);
    QCOMPARE(p.dialogs[0].filter, filter);
    QCOMPARE(p.boxes.size(), asks ? 1 : 0);
    if (asks) {
        QCOMPARE(p.boxes[0].text, QStringLiteral("Сохранить конфигурацию ?"));
        QCOMPARE(p.boxes[0].buttons, whichButtons);
        QCOMPARE(p.boxes[0].escapeIndex, 1);
    }

    const QStringList files = QDir(s.dir.path()).entryList(QDir::Files);
    if (written < 0) {
        QVERIFY(files.isEmpty());
        QVERIFY(recentList().isEmpty());
        return;
    }
    QCOMPARE(files, QStringList{name});
    QCOMPARE(readFile(path), mem(s.w, written));
    QCOMPARE(recentList(), QStringList{path});

    if (!(loaded & (written == Dev ? 1 : 2))) {
        // An empty record went out: it does not load again.
        QCOMPARE(qFromLittleEndian<qint32>(readFile(path).constData() + 4), qint32(CfgKindNone));
        QVERIFY(!s->loadCfgFile(path));
        QCOMPARE(p.boxes.size(), 1);
        verifyWarning(p.boxes.last(), s.w, message(path, foreignKind));
    } else if (loaded != 3) {
        // The chosen name is now the record's file.
        setMem(s.w, written, mem(s.w, written).replace(30, 1, "z"));
        s->save();
        QCOMPARE(p.dialogs.size(), 1);
        QCOMPARE(readFile(path), mem(s.w, written));
    }
}

// The folder of the record's file cannot be written: the old file stays as it was, the
// message names the file, the record in memory is unchanged and the file stays current.
void TstCfgFiles::saveIntoReadOnlyFolder()
{
    ScriptedPrompter p;
    Shell s;
    const QString folder = s.dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/old.mcd");
    writeFile(path, devRecord(1));
    QVERIFY(s->loadCfgFile(path));
    QByteArray changed = devMem(s.w).replace(200, 4, "new!");
    changed[0] = 0; // a CRC not yet refreshed
    setMem(s.w, Dev, changed);

    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    {
        AsOrdinaryUser user;
        QVERIFY2(geteuid() != 0, "cannot leave root, and root writes into any folder");
        s->actSave->trigger();
    }
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QCOMPARE(p.boxes.size(), 1);
    verifyWarning(p.boxes[0], s.w, message(path, notOpened));
    QCOMPARE(readFile(path), devRecord(1));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("old.mcd")});
    QCOMPARE(devMem(s.w), changed);
    QVERIFY(recentList().isEmpty());
    QVERIFY(s->statusBar()->currentMessage().isEmpty());

    // Writable again: the same file is tried without asking.
    s->actSave->trigger();
    QVERIFY(p.dialogs.isEmpty());
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(readFile(path), devMem(s.w));
    QCOMPARE(recentList(), QStringList{path});
}

// The disk takes only part of the record: the old file stays whole and no half-written
// file is left behind; the CRC in memory has been refreshed, the list is not touched.
void TstCfgFiles::saveFailsPartWay()
{
    ScriptedPrompter p;
    Shell s;
    const QString path = s.dir.filePath(QStringLiteral("old.tcd"));
    setMem(s.w, Term, termRecord(1));
    p.files << path;
    s->save();
    const QByteArray old = readFile(path);
    QCOMPARE(old, termMem(s.w));
    QSettings().remove(QStringLiteral("recentFileList"));
    s->setWindowFilePath(QString());
    QByteArray changed = termMem(s.w).replace(300, 4, "new!");
    setMem(s.w, Term, changed);

    {
        FileSizeCap cap(1024);
        s->save();
    }
    QCOMPARE(p.boxes.size(), 1);
    verifyWarning(p.boxes[0], s.w, message(path, notWritten));
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.tcd")});
    QCOMPARE(termMem(s.w).mid(2), changed.mid(2));
    QCOMPARE(qFromLittleEndian<quint16>(termMem(s.w).constData()), fileCrc(termMem(s.w)));
    QVERIFY(recentList().isEmpty());
    QVERIFY(s->windowFilePath().isEmpty());
}

// Saving builds the list, newest first, without duplicates, five at most; the menu shows
// it, and a new main window starts with it.
void TstCfgFiles::recentFiles()
{
    ScriptedPrompter p;
    std::unique_ptr<Shell> s(new Shell);
    KV612* w = s->w;
    place(w, Dev, devRecord(1));
    setMem(w, Term, termRecord(1));
    auto saveAs = [&](const QString& name) {
        p.files << s->dir.filePath(name);
        w->actSaveAs->trigger();
    };
    saveAs(QStringLiteral("a.mcd"));
    saveAs(QStringLiteral("b.tcd"));
    saveAs(QStringLiteral("a.mcd"));
    QVERIFY(p.boxes.isEmpty());
    QCOMPARE(recentList(), (QStringList{s->dir.filePath("a.mcd"), s->dir.filePath("b.tcd")}));
    QCOMPARE(w->actRecent[0]->text(), QStringLiteral("&1 a.mcd"));
    QCOMPARE(w->actRecent[0]->data().toString(), s->dir.filePath("a.mcd"));
    QCOMPARE(w->actRecent[1]->text(), QStringLiteral("&2 b.tcd"));
    QVERIFY(w->actRecent[0]->isVisible() && w->actRecent[1]->isVisible() && !w->actRecent[2]->isVisible());
    QVERIFY(w->recentSeparator->isVisible());

    for (int i = 1; i <= 6; ++i)
        saveAs(QStringLiteral("f%1.mcd").arg(i));
    QStringList expected;
    for (int i = 6; i >= 2; --i)
        expected << s->dir.filePath(QStringLiteral("f%1.mcd").arg(i));
    QCOMPARE(recentList(), expected);
    for (int i = 0; i < KV612::MaxRecentFiles; ++i) {
        QCOMPARE(w->actRecent[i]->text(), QStringLiteral("&%1 f%2.mcd").arg(i + 1).arg(6 - i));
        QCOMPARE(w->actRecent[i]->data().toString(), expected[i]);
        QVERIFY(w->actRecent[i]->isVisible());
    }

    // Loading adds nothing, also through the open dialog.
    p.files << s->dir.filePath(QStringLiteral("f1.mcd"));
    p.answers << 0;
    w->actOpen->trigger();
    QCOMPARE(p.dialogs.last().caption, QStringLiteral("Открыть файл"));
    QCOMPARE(p.dialogs.last().dir, QString());
    QCOMPARE(p.dialogs.last().filter, bothFilter + QStringLiteral(";;Все файлы (*.*)"));
    QVERIFY(!p.dialogs.last().save);
    QCOMPARE(p.boxes.size(), 1); // replace the controller record: yes
    QCOMPARE(rig::logLines(w).value(1), openedLine(Dev, s->dir.filePath(QStringLiteral("f1.mcd")), DevFileSize));
    QCOMPARE(recentList(), expected);
    QCOMPARE(w->actRecent[0]->text(), QStringLiteral("&1 f6.mcd"));

    s.reset(new Shell);
    for (int i = 0; i < KV612::MaxRecentFiles; ++i)
        QCOMPARE(s->w->actRecent[i]->data().toString(), expected[i]);
    QVERIFY(s->w->recentSeparator->isVisible());
}

// A recent-file action loads its file; a file that has gone gives the open warning and
// stays in the list.
void TstCfgFiles::recentFileActions()
{
    ScriptedPrompter p;
    Shell s;
    const QString a = s.dir.filePath(QStringLiteral("a.mcd")), b = s.dir.filePath(QStringLiteral("b.tcd"));
    writeFile(a, devRecord(3));
    writeFile(b, termRecord(3));
    QSettings().setValue(QStringLiteral("recentFileList"), QStringList{b, a});
    s->updateRecentFiles();
    QCOMPARE(s->actRecent[0]->text(), QStringLiteral("&1 b.tcd"));
    QCOMPARE(s->actRecent[1]->text(), QStringLiteral("&2 a.mcd"));

    QCOMPARE(s->actRecent[1]->data().toString(), a);
    s->actRecent[1]->trigger();
    QVERIFY(p.boxes.isEmpty());
    QCOMPARE(devMem(s.w), devRecord(3));
    QCOMPARE(recentList(), (QStringList{b, a}));

    QVERIFY(QFile::remove(a));
    s->actRecent[1]->trigger();
    QCOMPARE(p.boxes.size(), 1);
    verifyWarning(p.boxes[0], s.w, message(a, notOpened));
    QCOMPARE(recentList(), (QStringList{b, a}));
    QCOMPARE(devMem(s.w), devRecord(3));
}

void TstCfgFiles::startup_data()
{
    QTest::addColumn<int>("content"); // 0 none, 1 terminal record, 2 damaged, 3 controller record
    QTest::addColumn<bool>("terminalLayout");
    QTest::newRow("no Terminal.tcd") << 0 << false;
    QTest::newRow("terminal record") << 1 << true;
    QTest::newRow("damaged") << 2 << false;
    QTest::newRow("controller record") << 3 << true;
}

void TstCfgFiles::startup()
{
    QFETCH(int, content);
    QFETCH(bool, terminalLayout);
    ScriptedPrompter p;
    const QByteArray bytes = content == 1 ? termRecord(6) : content == 2 ? termRecord(6).left(100) : devRecord(6);
    StartShell s(content ? &bytes : nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    const QString path = QDir::currentPath() + QStringLiteral("/Terminal.tcd");

    const QStringList log = rig::logLines(s.w);
    if (content == 0) {
        QVERIFY(p.boxes.isEmpty());
        QCOMPARE(log.value(0), message(path, notOpened));
    } else if (content == 2) {
        QCOMPARE(p.boxes.size(), 1);
        verifyWarning(p.boxes[0], s.w, message(path, damaged));
    } else {
        QVERIFY(p.boxes.isEmpty());
        QVERIFY(log.contains(openedLine(content == 1 ? Term : Dev, path, bytes.size())));
    }
    QCOMPARE(termMem(s.w) == bytes, content == 1);
    QCOMPARE(devMem(s.w) == bytes, content == 3);

    QCOMPARE(s.w->dock(KV612::PanelTerm)->isVisible(), terminalLayout);
    QCOMPARE(s.w->dock(KV612::PanelDev)->isVisible(), !terminalLayout);
    QCOMPARE(s.w->dock(KV612::PanelLog)->isVisible(), !terminalLayout);
    if (content != 3) // a controller record builds no terminal tree to hide the radio dock with
        QVERIFY(!s.w->dock(KV612::PanelRad)->isVisible());
    if (content == 1)
        QCOMPARE(rig::topTexts(s.w->terminalTree()).value(0), QStringLiteral("Сеть"));
    QCOMPARE(s.w->dock(KV612::PanelDev)->windowTitle(),
             content == 3 ? QStringLiteral(" V-612") : QStringLiteral(" Контроллер"));

    // The panel actions follow the docks.
    const QAction* acts[] = {s.w->actPanelLog, s.w->actPanelDev, s.w->actPanelRad, s.w->actPanelTerm};
    for (int panel = KV612::PanelLog; panel <= KV612::PanelTerm; ++panel)
        QCOMPARE(acts[panel]->statusTip().startsWith(QStringLiteral("Скрыть")),
                 !s.w->dock(panel)->isHidden());
}

KV_QUICK_TEST_MAIN(TstCfgFiles)
#include "tst_cfgfiles.moc"
