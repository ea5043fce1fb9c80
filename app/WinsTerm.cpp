// The terminal's channel, audio and statistics windows.
#include "app/WinId.h"
#include "app/WinTable.h"
#include "app/KV612.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include "terminal/engine/windows/WTermNetCfg.h"
#include "terminal/engine/windows/WTermNetReport.h"

void winsTerm(WinTable& t)
{
    t.add({WinId::SideTerm, WinId::TermNetCfg, "WTermNetCfg",
           [](KV612& mw, int index) -> QWidget* {
               // Checked before the index reaches the net array: 0 to 7 open a window, 8 or -1
               // returns null.
               if (index < 0 || index > 7)
                   return nullptr;
               return new WTermNetCfg(&mw, &mw.termRecord()->net[index], index, mw.serviceLevel());
           },
           nullptr, winCloseTermNet});
    // There is one input block for the whole terminal, so the index is ignored; winCloseAudInp
    // applies the result.
    t.add({WinId::SideTerm, WinId::TermAudInp, "WAudInp",
           [](KV612& mw, int) -> QWidget* { return new WAudInp(&mw, &mw.termRecord()->audInp, mw.serviceLevel()); },
           nullptr, winCloseAudInp});
    t.add({WinId::SideTerm, WinId::TermAudOut, "WAudOut",
           [](KV612& mw, int index) -> QWidget* {
               if (index < 0 || index > 7)
                   return nullptr;
               // The window gets the block of its channel but not the channel number; the close
               // handler receives the index separately.
               return new WAudOut(&mw, &mw.termRecord()->audOut[index], mw.serviceLevel());
           },
           nullptr, winCloseAudOut});
    t.add({WinId::SideTerm, WinId::TermReport, "WTermNetReport",
           [](KV612& mw, int index) -> QWidget* {
               // One report window reads two FIFOs of the same channel, one for the network and
               // one for the audio statistics.
               TTermFifoSet* f = mw.termFifoSet();
               return new WTermNetReport(&mw, f->at(TTermFifoSet::netRep(index)), f->at(TTermFifoSet::audRep(index)),
                                         index, mw.serviceLevel());
           },
           [](KV612& mw, QWidget* window, int) {
               // The network report first, so each tick shows it before the audio report.
               auto* w = static_cast<WTermNetReport*>(window);
               // One signal drives both engines, so a reset or a request covers both halves of the
               // report. Qt activates the slots of a signal in the order they were connected, so
               // swapping these lines would swap the engines' turns.
               QObject::connect(w, &WTermNetReport::rstReport, mw.netEngine(), &TThreadNet::rstRep);
               QObject::connect(w, &WTermNetReport::rstReport, mw.audEngine(), &TThreadAud::rstRep);
               QObject::connect(w, &WTermNetReport::reqReport, mw.netEngine(), &TThreadNet::reqRep);
               QObject::connect(w, &WTermNetReport::reqReport, mw.audEngine(), &TThreadAud::reqRep);
           },
           nullptr});
}
