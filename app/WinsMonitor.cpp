// The statistics, trace and oscilloscope windows.
#include "app/KV612.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "link/TDevThread.h"

void winsMonitor(WinTable& t)
{
    t.add({WinId::SideDev, WinId::DevRepPort, nullptr, nullptr, nullptr, winCloseLink});
    t.add({WinId::SideDev, WinId::DevRepNet, nullptr, nullptr, nullptr, winCloseLink});
    t.add({WinId::SideDev, WinId::DevRepNetCh, nullptr, nullptr, nullptr, winCloseLink});
    t.add({WinId::SideDev, WinId::DevTrace, nullptr, nullptr, nullptr, [](KV612& mw, QWidget* w, int, bool) {
               QObject::disconnect(w, SIGNAL(setChs(quint8)), mw.link(), SLOT(traceChs(quint8)));
               QObject::disconnect(mw.link(), SIGNAL(conn(bool)), w, SLOT(setRdy(bool)));
           }});
}
