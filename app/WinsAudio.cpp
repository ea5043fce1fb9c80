// The audio and radio-port settings windows.
#include "app/WinId.h"
#include "app/WinTable.h"

void winsAudio(WinTable& t)
{
    t.add({WinId::SideDev, WinId::DevRadio, nullptr, nullptr, nullptr, winCloseRadio});
    t.add({WinId::SideDev, WinId::DevCodecInp, nullptr, nullptr, nullptr, winCloseLink});
    t.add({WinId::SideDev, WinId::DevCodecOutL, nullptr, nullptr, nullptr, winCloseLink});
    t.add({WinId::SideDev, WinId::DevCodecOutH, nullptr, nullptr, nullptr, winCloseLink});
}
