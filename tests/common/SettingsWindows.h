#pragma once
// The settings windows the main window's trees open, and one of them saved as it opened:
// opened through the window factory, its "Сохранить" clicked, then waited for until it
// has closed.
#include "app/KV612.h"
#include "app/WinId.h"
#include <QCoreApplication>
#include <algorithm>
#include <iterator>
#include <QElapsedTimer>
#include <QMap>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QString>

namespace winsave {

// Every settings window of one side (WinId::SideDev or SideTerm) the trees hold now:
// identifier and title.
inline QMap<int, QString> windows(const KV612& w, int side)
{
    static const int dev[] = {WinId::DevArp,       WinId::DevNetCh,     WinId::DevMux,     WinId::DevMac,
                              WinId::DevPhy,       WinId::DevCodec,     WinId::DevRadio,   WinId::DevCodecInp,
                              WinId::DevCodecOutL, WinId::DevCodecOutH, WinId::DevEncoder, WinId::DevEncoderBack,
                              WinId::DevDecoder,   WinId::DevRecorder};
    static const int term[] = {WinId::TermNetCfg, WinId::TermAudOut, WinId::TermAudInp};
    QMap<int, QString> ids;
    for (auto it = w.windowIds().constBegin(); it != w.windowIds().constEnd(); ++it) {
        if (WinId::side(it.value()) != side || ids.contains(it.value()))
            continue;
        const int type = WinId::type(it.value());
        bool settings = false;
        if (side == WinId::SideDev)
            settings = std::find(std::begin(dev), std::end(dev), type) != std::end(dev);
        else if (side == WinId::SideTerm)
            settings = std::find(std::begin(term), std::end(term), type) != std::end(term);
        if (settings)
            ids.insert(it.value(), it.key());
    }
    return ids;
}

// Opens window `id`, saves it unchanged and waits up to `ms` for it to close. Empty on
// success, else what went wrong.
inline QString saveUnchanged(KV612& w, int id, const QString& title, int ms = 20000)
{
    w.winOpen(id);
    QMdiSubWindow* sub = w.findWin(title);
    if (!sub)
        return title + QStringLiteral(": did not open");
    QPushButton* save = nullptr;
    for (QPushButton* b : sub->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("Сохранить"))
            save = b;
    if (!save)
        return title + QStringLiteral(": no save button");
    save->click();
    QElapsedTimer clock;
    clock.start();
    while (w.findWin(title)) {
        if (clock.elapsed() > ms)
            return title + QStringLiteral(": still open after saving");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return QString();
}

} // namespace winsave
