// The terminal's channel, audio and statistics windows.
#include "app/WinId.h"
#include "app/WinTable.h"

void winsTerm(WinTable& t)
{
    t.add({WinId::SideTerm, WinId::TermNetCfg, nullptr, nullptr, nullptr, winCloseTermNet});
    t.add({WinId::SideTerm, WinId::TermAudInp, nullptr, nullptr, nullptr, winCloseAudInp});
    t.add({WinId::SideTerm, WinId::TermAudOut, nullptr, nullptr, nullptr, winCloseAudOut});
}
