// The records' files: loading and checking *.mcd and *.tcd files, saving them, the
// recent-file list in the file menu, dropping a record and the start-up load.
#include "app/CDevTree.h"
#include "config/CfgFileCheck.h"
#include "app/KV612.h"
#include "terminal/panels/WTerm.h"
#include "widgets/Prompter.h"
#include "config/TCrc16.h"
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <cstring>
#include <memory>

namespace {
const QString recentKey = QStringLiteral("recentFileList");
const QString devFilter = QStringLiteral("файл контроллера (*.mcd)");
const QString termFilter = QStringLiteral("файл терминала (*.tcd)");
const QString devKindName = QStringLiteral("контроллера") + QStringLiteral(" ");
const QString termKindName = QStringLiteral("терминала") + QStringLiteral(" ");
const QString notOpened = QStringLiteral(" не удалось открыть.");

QString fileText(const QString& name, const QString& ending)
{
    return QStringLiteral("Файл ") + name + ending;
}

// Kept apart because saveRecord() words its warning differently for a file that did not open and
// one that did not take the bytes.
enum class WriteResult { Written, NotOpened, NotWritten };

// Opens the file, stores the file CRC into the record (u16 at offset 0, over bytes 2 to
// the end) and writes the record. The bytes go to a temporary file beside the target,
// which replaces the target only once all of them are on disk: a failure anywhere leaves
// the old file whole. The record is left untouched when the file does not open.
// Unbuffered, so that write() reports what reached the file: Qt 5's QSaveFile does not
// notice a short write that happens while commit() flushes its buffer (a full disk, a file
// size limit) and would put the truncated file in place.
WriteResult writeRecord(const QString& name, char* record, int size, const TCrc16& crc)
{
    QSaveFile out(name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return WriteResult::NotOpened;
    // The sum skips the first two bytes because it is stored there itself. The low byte goes
    // first: a sum of 0x1234 is stored as 0x34, 0x12. The record in memory keeps the new sum even
    // if the write then fails.
    const quint16 sum = crc.Calc(record + 2, size - 2);
    record[0] = char(sum & 0xFF);
    record[1] = char(sum >> 8);
    if (out.write(record, size) != size || !out.flush()) {
        out.cancelWriting();
        return WriteResult::NotWritten;
    }
    return out.commit() ? WriteResult::Written : WriteResult::NotWritten;
}
} // namespace

// Returns true only when the file's record has taken the place of the current one. The whole file
// is read and judged first, so an unreadable, unknown or damaged file, or a "no" to the question,
// leaves the current record and its file name as they were.
bool KV612::loadCfgFile(const QString& path)
{
    // Each early return deletes the file object; a successful load hands it over to devCfgFile or
    // termCfgFile.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        Prompter::get()->warning(this, windowTitle(), fileText(path, notOpened));
        return false;
    }
    CfgFileCheck check(*crc);
    char chunk[16 * 1024];
    for (;;) {
        const qint64 got = file->read(chunk, sizeof chunk);
        // The end of the file gives 0 and a read error gives -1. Both end the loop, and verdict()
        // then judges the bytes fed so far. The checker can also end the reading early by
        // returning false.
        if (got <= 0 || !check.feed(chunk, got))
            break;
    }
    file->close();

    switch (check.verdict()) {
    case CfgFileCheck::Good:
        break;
    case CfgFileCheck::UnknownKind:
        Prompter::get()->warning(this, windowTitle(),
                                 fileText(path, QStringLiteral(" не соответствует поддерживаемым типам устройств.")));
        return false;
    case CfgFileCheck::Damaged:
        Prompter::get()->warning(this, windowTitle(), fileText(path, QStringLiteral(" поврежден.")));
        return false;
    }

    const bool dev = check.kind() == CfgKindDev;
    const QString kindName = dev ? devKindName : termKindName;
    emit mes(QStringLiteral("Открыт файл ") + kindName + QStringLiteral(": ") + path + QStringLiteral(" (") +
             QString::number(check.size()) + QStringLiteral(" байт)"));

    // Only a record of the file's own kind is in the way: opening a controller file never asks
    // about a loaded terminal record, and the two can be loaded side by side.
    const bool loaded = dev ? devCfg.kind == CfgKindDev : termCfg.kind == CfgKindTerm;
    if (loaded) {
        if (!Prompter::get()->yesNo(this, windowTitle(), QStringLiteral("Заменить текущую конфигурацию ") + kindName))
            return false;
        // The old record is dropped through the same path as the menu command. For the terminal
        // this also clears newDevicesDue, so that no device choice still waiting for the old
        // record is left for the loaded one.
        if (dev)
            shutCfgDev();
        else
            shutCfgTerm();
    }

    if (dev) {
        delete devCfgFile;
        // The object is closed by now and serves as the holder of the name: a later save takes
        // fileName() from it and opens its own file.
        devCfgFile = file.release();
        // The record is overwritten in place, so pointers into it, such as the one the constructor
        // gives to devIdent, stay valid.
        std::memcpy(&devCfg, check.record(), DevFileSize);
        treeDev(true);
    } else {
        delete termCfgFile;
        termCfgFile = file.release();
        std::memcpy(&termCfg, check.record(), TermFileSize);
        treeTerm(true);
    }
    return true;
}

void KV612::saveCfgDev()
{
    // The byte count in the log text is written out, not taken from DevFileSize, so the two have
    // to be changed together.
    saveRecord(devCfgFile, reinterpret_cast<char*>(&devCfg), DevFileSize, devFilter,
               QStringLiteral("Файл контроллера") + QStringLiteral(" ") + QStringLiteral("сохранен"),
               QStringLiteral("Конфигурация контроллера") + QStringLiteral(" ") + QStringLiteral("(") +
                   QStringLiteral("3040") + QStringLiteral(" байт)"));
}

void KV612::saveCfgTerm()
{
    saveRecord(termCfgFile, reinterpret_cast<char*>(&termCfg), TermFileSize, termFilter,
               QStringLiteral("Файл тарминала") + QStringLiteral(" Ф-457 ") + QStringLiteral("сохранен"),
               QStringLiteral("Конфигурация терминала") + QStringLiteral(" Ф-457 ") + QStringLiteral("(") +
                   QStringLiteral("2180") + QStringLiteral(" байт)"));
}

// Writes one record to its current file, asking for a name when it has none. A failed save
// keeps the chosen file as current, so the next save retries it without asking.
void KV612::saveRecord(QFile*& file, char* record, int size, const QString& filter,
                       const QString& statusText, const QString& logHead)
{
    // The pointer is a reference to devCfgFile or termCfgFile, so the object made here becomes the
    // window's current file and is owned by it. A cancelled dialog gives an empty name and leaves
    // the pointer null, and the next save asks again.
    if (!file) {
        const QString name = Prompter::get()->saveFile(this, QStringLiteral("Сохранить файл"), QString(),
                                                       filter + QStringLiteral(";;"));
        if (name.isEmpty())
            return;
        file = new QFile(name);
    }
    const QString name = file->fileName();
    switch (writeRecord(name, record, size, *crc)) {
    case WriteResult::NotOpened:
        Prompter::get()->warning(this, windowTitle(), fileText(name, notOpened));
        return;
    case WriteResult::NotWritten:
        Prompter::get()->warning(this, windowTitle(), fileText(name, QStringLiteral(" не удалось записать.")));
        return;
    case WriteResult::Written:
        break;
    }
    // Reached only after a successful write, so a failed save does not enter the recent list.
    addRecentFile(name);
    showStatus(statusText);
    emit mes(logHead + QStringLiteral(" записана в файл: ") + name);
}

// Which record, when both are loaded: "Контроллера" 0, "Терминала" 1 (also Escape), "Отмена" 2.
static int askWhichRecord(KV612* w)
{
    return Prompter::get()->ask(w, Prompter::Question, w->windowTitle(), QStringLiteral("Сохранить конфигурацию ?"),
                                {QStringLiteral("Контроллера"), QStringLiteral("Терминала"), QStringLiteral("Отмена")},
                                1);
}

void KV612::save()
{
    const bool dev = devCfg.kind == CfgKindDev;
    const bool term = termCfg.kind == CfgKindTerm;
    // With both records loaded the user picks one, and the answer 2 saves nothing. With neither
    // loaded the whole call does nothing.
    if (dev && term) {
        const int answer = askWhichRecord(this);
        if (answer == 0)
            saveCfgDev();
        else if (answer == 1)
            saveCfgTerm();
    } else if (dev) {
        saveCfgDev();
    } else if (term) {
        saveCfgTerm();
    }
}

void KV612::saveAs()
{
    const bool dev = devCfg.kind == CfgKindDev;
    const bool term = termCfg.kind == CfgKindTerm;
    QString start, filter;
    // With both loaded no name is proposed, since the kind is not known until the user has typed
    // an ending.
    if (dev && term) {
        filter = devFilter + QStringLiteral(";;") + termFilter;
    } else if (dev) {
        // A board serial of 17 proposes "V612-17".
        start = QStringLiteral("V612") + QStringLiteral("-") + QString::number(devFileBoardSerial(&devCfg));
        filter = devFilter;
    } else if (term) {
        start = QStringLiteral("Terminal");
        filter = termFilter;
    } else {
        return;
    }
    // The caption's first two letters are the Latin C and o.
    const QString name = Prompter::get()->saveFile(this, QStringLiteral("Coхранить файл"), start, filter);
    if (name.isEmpty())
        return;

    int which = 0; // 0 the controller record, 1 the terminal record
    // The ending of the name decides, not the filter picked in the dialog. The match is exact:
    // "a.mcd" is a controller file, while "a.MCD" or a name without an ending leads to the
    // question.
    if (name.endsWith(QStringLiteral(".mcd"), Qt::CaseSensitive))
        which = 0;
    else if (name.endsWith(QStringLiteral(".tcd"), Qt::CaseSensitive))
        which = 1;
    else
        which = askWhichRecord(this);

    // The new file is set before the save, so saveRecord() finds a name and does not ask again. A
    // cancelled question (2) matches neither branch and leaves both current files alone.
    if (which == 0) {
        delete devCfgFile;
        devCfgFile = new QFile(name);
        saveCfgDev();
    } else if (which == 1) {
        delete termCfgFile;
        termCfgFile = new QFile(name);
        saveCfgTerm();
    }
}

void KV612::open()
{
    const QString path = Prompter::get()->openFile(
        this, QStringLiteral("Открыть файл"), QString(),
        devFilter + QStringLiteral(";;") + termFilter + QStringLiteral(";;") + QStringLiteral("Все файлы (*.*)"));
    if (!path.isEmpty())
        loadCfgFile(path);
}

void KV612::openRecentFile()
{
    // sender() is the menu action that was triggered; in a direct call it is null and nothing
    // happens. The path comes from the action's data, where updateRecentFiles() put it.
    if (auto* action = qobject_cast<QAction*>(sender())) {
        const QString path = action->data().toString();
        if (!path.isEmpty())
            loadCfgFile(path);
    }
}

// Looks for the record in the working directory and picks one of two panel layouts. A missing file
// is only logged, while one that fails to load has already shown its warning; both end in the
// layout without a terminal. The docks must exist before this runs, so the constructor calls it
// last.
void KV612::loadStartup()
{
    const QString path = QDir::currentPath() + QStringLiteral("/Terminal.tcd");
    if (!QFile::exists(path)) {
        emit mes(fileText(path, notOpened));
    } else if (loadCfgFile(path)) {
        devDock->hide();
        logDock->hide();
        termDock->show();
        treeTerm(false);
        for (int panel : {PanelDev, PanelRad, PanelTerm, PanelLog})
            visibilityPanels(panel);
        return;
    }
    devDock->show();
    radDock->hide();
    termDock->hide();
    for (int panel : {PanelDev, PanelRad, PanelTerm, PanelLog})
        visibilityPanels(panel);
}

// Also works with no record loaded: the file name is forgotten and the tree emptied all the same.
void KV612::shutCfgDev()
{
    if (devCfg.kind == CfgKindDev) {
        devFileClear(&devCfg);
    }
    delete devCfgFile;
    // A null pointer is what makes the next save ask for a name.
    devCfgFile = nullptr;
    // Passes on the dock's present state. isHidden() is true only for a dock hidden itself,
    // whereas isVisible() would also be false while the main window is not yet shown.
    treeDevEmpty(!devDock->isHidden());
    // Saving stays possible as long as the other record is loaded.
    if (termCfg.kind != CfgKindTerm) {
        actSave->setEnabled(false);
        actSaveAs->setEnabled(false);
    }
}

void KV612::shutCfgTerm()
{
    // Cleared first, so that a device list arriving later finds nothing due for the record being
    // dropped.
    newDevicesDue = 0;
    if (termCfg.kind == CfgKindTerm) {
        termFileClear(&termCfg);
    }
    delete termCfgFile;
    termCfgFile = nullptr;
    treeTermEmpty(!radDock->isHidden());
    if (devCfg.kind != CfgKindDev) {
        actSave->setEnabled(false);
        actSaveAs->setEnabled(false);
    }
}

void KV612::treeTermEmpty(bool visible)
{
    clrTree(termTree);
    radDock->setVisible(visible);
}

QString KV612::strippedName(const QString& fullPath)
{
    return QFileInfo(fullPath).fileName();
}

void KV612::updateRecentFiles()
{
    QSettings settings;
    const QStringList files = settings.value(recentKey).toStringList();
    // The stored list may be longer than the menu or empty: 7 entries fill the 5 actions, and none
    // hides them all together with the separator.
    const int n = qMin(files.size(), int(MaxRecentFiles));
    for (int i = 0; i < n; ++i) {
        // For i = 0 and "/a/b.tcd" the text is "&1 b.tcd", with the digit as the shortcut key.
        // Both arguments go into one arg() call, so a "%1" within a file name is not replaced.
        actRecent[i]->setText(QStringLiteral("&%1 %2").arg(QString::number(i + 1), strippedName(files[i])));
        actRecent[i]->setData(files[i]);
        actRecent[i]->setVisible(true);
    }
    for (int i = n; i < MaxRecentFiles; ++i)
        actRecent[i]->setVisible(false);
    recentSeparator->setVisible(n > 0);
}

void KV612::addRecentFile(const QString& path)
{
    setWindowFilePath(path);
    QSettings settings;
    QStringList files = settings.value(recentKey).toStringList();
    // Removing before prepending moves a known path to the top instead of listing it twice: saving
    // C with A, B, C stored gives C, A, B. Paths are compared as plain text.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > MaxRecentFiles)
        files.removeLast();
    settings.setValue(recentKey, files);
    // It reads the list through a QSettings of its own, which sees the value just set, since
    // objects for the same settings in one process share their data.
    updateRecentFiles();
}
