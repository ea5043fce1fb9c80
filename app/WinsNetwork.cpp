// The network and hardware settings windows.
#include "app/KV612.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "settings/network/WCodec.h"
#include "settings/network/WDevBoard.h"
#include "settings/network/WDevNetNt.h"
#include "settings/network/WDevNetNtArp.h"
#include "settings/network/WDevNetNtMux.h"
#include "settings/network/WMac.h"
#include "settings/network/WPhy.h"

// All entries leave wire and close null: what a window needs is passed to its constructor, and the
// table applies no result when it closes.
void winsNetwork(WinTable& t)
{
    t.add({WinId::SideDev, WinId::DevArp, "WDevNetNtArp",
           [](KV612& mw, int) -> QWidget* {
               return new WDevNetNtArp(&mw, &mw.devRecord()->arp, mw.serviceLevel());
           },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevNetCh, "WDevNetNt",
           [](KV612& mw, int index) -> QWidget* {
               if (index >= NetChCount)
                   return nullptr;
               // Channel 3, for example, gets the address of netCh[3] and the number 3 itself,
               // narrowed to 8 bits.
               return new WDevNetNt(&mw, &mw.devRecord()->netCh[index], quint8(index), mw.serviceLevel());
           },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevMux, "WDevNetNtMux",
           [](KV612& mw, int) -> QWidget* {
               // Takes the address of the first channel's record and no index, unlike the entry
               // above, which picks one record by channel.
               return new WDevNetNtMux(&mw, &mw.devRecord()->netCh[0], mw.serviceLevel());
           },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevMac, "WMac",
           [](KV612& mw, int) -> QWidget* {
               // Built without the main window as an argument, so it is not parented to it here.
               // The last argument is the connection state at opening; the table wires no later
               // updates.
               return new WMac(mw.link(), mw.ident(), &mw.devRecord()->mac, mw.serviceLevel(), mw.connected());
           },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevPhy, "WPhy",
           [](KV612& mw, int) -> QWidget* {
               return new WPhy(mw.link(), mw.ident(), &mw.devRecord()->phy, mw.serviceLevel(), mw.connected());
           },
           nullptr, nullptr});
    // Needs neither the link nor the connection state, only its record block and the service
    // level.
    t.add({WinId::SideDev, WinId::DevCodec, "WCodec",
           [](KV612& mw, int) -> QWidget* { return new WCodec(&mw.devRecord()->codecInit, mw.serviceLevel()); },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevInfo, "WDevBoard",
           [](KV612& mw, int) -> QWidget* {
               // This is the same board block that winsTasks() hands to the WDevTaskBrd task.
               return new WDevBoard(&mw, mw.ident(), &mw.devRecord()->board, mw.serviceLevel());
           },
           nullptr, nullptr});
}
