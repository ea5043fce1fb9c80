// The window factory: every window the user opens is built here by its identifier, and
// closed here on its reqClose(QString,bool), where what it changed is applied.
#include "app/KV612.h"
#include "app/WInfo.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "link/TDevThread.h"
#include "link/WDevTaskSoft.h"
#include "monitor/WOscilloscope.h"
#include "monitor/WTrace.h"
#include "monitor/WTraceTerm.h"
#include "settings/network/WCodec.h"
#include "settings/network/WDevBoard.h"
#include "settings/network/WMac.h"
#include "settings/network/WPhy.h"
#include "terminal/panels/TMdiPlace.h"
#include "widgets/Prompter.h"
#include "widgets/WSettingsWin.h"
#include "widgets/WStatsWin.h"
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QVariant>
#include <cstring>
#include <limits>

namespace {
// Set on a sub-window that the factory made around a plain widget.
const char* const wrappedProperty = "kvWrapped";

// Connects the window's reqClose to the main window's winClose when it is a W.
template <class W>
bool closesAs(QWidget* window, KV612* mw)
{
    auto* w = qobject_cast<W*>(window);
    if (w)
        QObject::connect(w, &W::reqClose, mw, &KV612::winClose);
    return w != nullptr;
}

// Every window of the table is one of these classes, each with a reqClose(title, saved) of
// its own; the factory test opens each one.
template <class... W>
bool connectClose(QWidget* window, KV612* mw)
{
    return (closesAs<W>(window, mw) || ...);
}
} // namespace

QMdiSubWindow* KV612::findWin(const QString& title) const
{
    const QList<QMdiSubWindow*> subs = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* sub : subs)
        if (sub->windowTitle() == title)
            return sub;
    return nullptr;
}

// The window the factory built: the sub-window itself, or the widget it wraps.
QWidget* KV612::windowIn(QMdiSubWindow* sub)
{
    if (sub->property(wrappedProperty).toBool() && sub->widget())
        return sub->widget();
    return sub;
}

void KV612::winOpen(int id)
{
    QString title;
    for (auto it = winIds.constBegin(); it != winIds.constEnd(); ++it)
        if (it.value() == id) {
            title = it.key();
            break;
        }

    if (QMdiSubWindow* open = findWin(title)) {
        mdiArea->setActiveSubWindow(open);
        return;
    }

    QWidget* w = nullptr;
    switch (WinId::side(id)) {
    case WinId::SideDev: w = winOpenDev(WinId::type(id), WinId::index(id)); break;
    case WinId::SideTerm: w = winOpenTerm(WinId::type(id), WinId::index(id)); break;
    case WinId::SideTsk: w = winOpenTsk(WinId::type(id)); break;
    default: return;
    }
    if (!w)
        return;

    if (!connectClose<WSettingsWin, WStatsWin, WDevTask, WInfo, WOscilloscope, WTrace, WTraceTerm, WCodec, WDevBoard,
                      WMac, WPhy>(w, this))
        qWarning("KV612: %s has no reqClose(QString,bool)", w->metaObject()->className());
    w->setWindowTitle(title);
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w);
    if (sub) {
        mdiArea->addSubWindow(sub);
    } else {
        sub = mdiArea->addSubWindow(w);
        sub->setProperty(wrappedProperty, true);
        sub->setWindowTitle(title);
    }
    sub->show();
    sub->setContentsMargins(0, 0, 0, 0);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->adjustSize();
    placeInSight(sub); // at the size it took
    devThread->reqConn();
}

// Builds and wires the window of a table entry.
QWidget* KV612::openFromTable(int side, int type, int index)
{
    const WinEntry* e = winTable.find(side, type);
    if (!e || !e->open)
        return nullptr;
    QWidget* w = e->open(*this, index);
    if (w && e->wire)
        e->wire(*this, w, index);
    return w;
}

// Controller windows (side 0), on the blocks of devCfg and the rings of devFifos.
QWidget* KV612::winOpenDev(int type, int index)
{
    return openFromTable(WinId::SideDev, type, index);
}

// Terminal windows (side 1) on the blocks of termCfg and the rings of termFifos.
QWidget* KV612::winOpenTerm(int type, int index)
{
    return openFromTable(WinId::SideTerm, type, index);
}

// The read and software tasks and the about box (side 2).
QWidget* KV612::winOpenTsk(int type)
{
    return openFromTable(WinId::SideTsk, type, 0);
}

// The DSP and MCU software tasks read their file and build their task window here.
namespace {
// Asks for a software file and reads it whole. A file that cannot be opened or
// read whole, or that is longer than `limit` bytes (no limit when negative),
// gets its warning box; the result is then false and nothing is queued.
bool readSoftware(QWidget* parent, const QString& filter, qint64 limit, const QString& tooLong, QByteArray* image)
{
    const QString name = Prompter::get()->openFile(parent, QStringLiteral("Открыть файл"), QString(), filter);
    if (name.isEmpty())
        return false;
    const QString title = parent->windowTitle();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompter::get()->warning(parent, title, QStringLiteral("Файл ") + name + QStringLiteral(" не удалось открыть."));
        return false;
    }
    const qint64 size = file.size();
    if (limit >= 0 && size > limit) {
        Prompter::get()->warning(parent, title, QStringLiteral("Файл ") + name + tooLong);
        return false;
    }
    // A request carries its length as an int.
    if (size < 0 || size > qint64(std::numeric_limits<int>::max() / 2)) {
        Prompter::get()->warning(parent, title, QStringLiteral("Файл ") + name + QStringLiteral(" не удалось прочитать."));
        return false;
    }
    *image = file.read(size);
    file.close();
    if (image->size() != size) {
        image->clear();
        Prompter::get()->warning(parent, title, QStringLiteral("Файл ") + name + QStringLiteral(" не удалось прочитать."));
        return false;
    }
    return true;
}
} // namespace

// A connected controller gets the DSP software in its flash; one that is not
// connected is loaded in its boot mode. An image longer than the flash's DSP
// area would run over the board block and the configuration: it is refused
// before anything is queued.
QWidget* KV612::openWinTskDsp()
{
    QByteArray image;
    if (!readSoftware(this, QStringLiteral("ПО DSP контроллера (*.rom);;Все файлы (*.*)"), DspAreaSize,
                      QStringLiteral(" слишком велик: область ПО DSP вмещает ") + QString::number(DspAreaSize) +
                          QStringLiteral(" байт."),
                      &image))
        return nullptr;
    const auto* bytes = reinterpret_cast<const quint8*>(image.constData());
    if (devConnected) {
        auto* t = new WDevTaskDsp(this);
        t->Begin(this, devThread, bytes, image.size());
        return t;
    }
    auto* t = new WDevTaskBoot(this);
    t->Begin(this, devThread, bytes, image.size());
    return t;
}

// The MCU software goes only to a connected controller; without one nothing
// opens and nothing is said.
QWidget* KV612::openWinTskMcu()
{
    QByteArray image;
    if (!readSoftware(this, QStringLiteral("ПО MCU контроллера (*.bin);;Все файлы (*.*)"), -1, QString(), &image))
        return nullptr;
    if (!devConnected)
        return nullptr;
    auto* t = new WDevTaskMcu(this);
    t->Begin(this, devThread, reinterpret_cast<const quint8*>(image.constData()), image.size());
    return t;
}

void KV612::winClose(QString title, bool saved)
{
    QMdiSubWindow* sub = findWin(title);
    if (!sub)
        return;
    const auto it = winIds.constFind(title);
    if (it == winIds.constEnd())
        return;
    const int id = it.value();
    QWidget* w = windowIn(sub);
    disconnect(w, nullptr, this, nullptr);
    switch (WinId::side(id)) {
    case WinId::SideTerm: winCloseTerm(w, WinId::type(id), WinId::index(id), saved); break;
    case WinId::SideDev: winCloseDev(w, WinId::type(id), WinId::index(id), saved); break;
    case WinId::SideTsk: winCloseTsk(w, WinId::type(id), saved); break;
    default: break;
    }
    sub->close();
}

void KV612::closeFromTable(QWidget* window, int side, int type, int index, bool saved)
{
    const WinEntry* e = winTable.find(side, type);
    if (e && e->close)
        e->close(*this, window, index, saved);
}

void KV612::winCloseDev(QWidget* window, int type, int index, bool saved)
{
    closeFromTable(window, WinId::SideDev, type, index, saved);
}

void KV612::winCloseTerm(QWidget* window, int type, int index, bool saved)
{
    closeFromTable(window, WinId::SideTerm, type, index, saved);
}

void KV612::winCloseTsk(QWidget* window, int type, bool saved)
{
    closeFromTable(window, WinId::SideTsk, type, 0, saved);
}

void WinTable::add(const WinEntry& entry)
{
    for (WinEntry& e : list)
        if (e.side == entry.side && e.type == entry.type) {
            e = entry;
            return;
        }
    list.append(entry);
}

const WinEntry* WinTable::find(int side, int type) const
{
    for (const WinEntry& e : list)
        if (e.side == side && e.type == type)
            return &e;
    return nullptr;
}

void winCloseLink(KV612& mw, QWidget* window, int, bool)
{
    QObject::disconnect(window, nullptr, mw.link(), nullptr);
    QObject::disconnect(mw.link(), nullptr, window, nullptr);
}

void winCloseRadio(KV612& mw, QWidget*, int index, bool saved)
{
    if (saved)
        mw.loadRadMode(index);
}

void winCloseTermNet(KV612& mw, QWidget*, int index, bool saved)
{
    if (!saved || index < 0 || index > 7)
        return;
    const quint8 c = quint8(index);
    const TermFile* t = mw.termRecord();
    emit mw.setNetCfg(c, t->net[c]);
    emit mw.setTermCh(c, (t->net[c].flags & 1) != 0);
}

void winCloseAudInp(KV612& mw, QWidget*, int, bool saved)
{
    if (!saved)
        return;
    mw.keepAudDevice(KV612::MicDevice);
    emit mw.setAudInpCfg(mw.termRecord()->audInp);
}

void winCloseAudOut(KV612& mw, QWidget*, int index, bool saved)
{
    if (!saved || index < 0 || index > 7)
        return;
    mw.keepAudDevice(index);
    emit mw.setAudOutCfg(quint8(index), mw.termRecord()->audOut[index]);
}

void KV612::closeWin(const QString& title)
{
    QMdiSubWindow* sub = findWin(title);
    if (!sub || !winIds.contains(title))
        return;
    disconnect(windowIn(sub), nullptr, this, nullptr);
    sub->close();
}

void KV612::radMode(DevPort port, quint16 mode)
{
    if (port != DevPort0 && port != DevPort1)
        return;
    portMode[port] = mode;
    emit setRadMode(port, mode);
}

void KV612::loadRadMode(int port)
{
    quint16 mode;
    std::memcpy(&mode, devCfg.radioPort[port & 1], sizeof mode);
    portMode[port & 1] = mode;
}

// The read task closed: a successful read replaces the edited controller record, after
// asking when one is loaded.
void KV612::closeWinTskRd(bool saved)
{
    if (!saved)
        return;
    showStatus(QStringLiteral("Прочитана конфигурация"));
    if (devCfg.kind == CfgKindDev) {
        if (!Prompter::get()->yesNo(this, windowTitle(), QStringLiteral("Заменить текущую конфигурацию контроллера")))
            return;
        shutCfgDev();
    }
    std::memcpy(&devCfg, &devRead, sizeof devCfg);
    devCfg.kind = CfgKindDev;
    treeDev(true);
}
