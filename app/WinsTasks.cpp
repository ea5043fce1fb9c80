// The device task windows and the about box.
#include "app/KV612.h"
#include "app/WInfo.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "link/WDevTaskCfg.h"
#include "link/WDevTaskSoft.h"

void winsTasks(WinTable& t)
{
    t.add({WinId::SideDev, WinId::DevWriteType, "WDevTaskLoad",
           [](KV612& mw, int) -> QWidget* {
               auto* w = new WDevTaskLoad(&mw);
               // Begin() gets the link and the record before the window is returned, which is why
               // wire stays null.
               w->Begin(&mw, mw.link(), mw.devRecord());
               return w;
           },
           nullptr,
           [](KV612& mw, QWidget*, int, bool saved) {
               // A window closing with saved false leaves the status text as it was.
               if (saved)
                   mw.showStatus(QStringLiteral("Записана конфигурация"));
           }});
    t.add({WinId::SideDev, WinId::DevBoardType, "WDevTaskBrd",
           [](KV612& mw, int) -> QWidget* {
               auto* w = new WDevTaskBrd(&mw);
               // A reference and not a copy, so Begin() gets the block inside the record, and
               // sizeof gives the full size of BoardCfg.
               BoardCfg& board = mw.devRecord()->board;
               w->Begin(&mw, mw.link(), board, int(sizeof board));
               return w;
           },
           nullptr,
           [](KV612& mw, QWidget*, int, bool saved) {
               if (saved)
                   mw.showStatus(QStringLiteral("Загружено ID контроллера"));
           }});
    t.add({WinId::SideTsk, WinId::TskReadType, "WDevTaskRead",
           [](KV612& mw, int) -> QWidget* {
               auto* w = new WDevTaskRead(&mw);
               // Reading uses devReadRecord(), while the write task takes devRecord(). The close
               // function below passes on either value of saved, unlike the other tasks, which act
               // only on true.
               w->Begin(&mw, mw.link(), mw.devReadRecord());
               return w;
           },
           nullptr, [](KV612& mw, QWidget*, int, bool saved) { mw.closeWinTskRd(saved); }});
    // Without a written return type the lambda takes that of openWinTskDsp(), which must be
    // exactly a QWidget pointer to fit WinEntry::open. The MCU entry below depends on
    // openWinTskMcu() in the same way.
    t.add({WinId::SideTsk, WinId::TskDspType, "WDevTaskDsp",
           [](KV612& mw, int) { return mw.openWinTskDsp(); }, nullptr,
           [](KV612& mw, QWidget*, int, bool saved) {
               if (saved)
                   mw.showStatus(QStringLiteral("Загружено ПО DSP процессора"));
           }});
    t.add({WinId::SideTsk, WinId::TskMcuType, "WDevTaskMcu",
           [](KV612& mw, int) { return mw.openWinTskMcu(); }, nullptr,
           [](KV612& mw, QWidget*, int, bool saved) {
               if (saved)
                   mw.showStatus(QStringLiteral("Загружено ПО MCU процессора"));
           }});
    // The arguments are major, minor and build, shown as 1.1.0.
    t.add({WinId::SideTsk, WinId::TskAboutType, "WInfo",
           [](KV612& mw, int) -> QWidget* { return new WInfo(&mw, 1, 1, 0); }, nullptr, nullptr});
}
