// The network and hardware settings windows.
#include "app/WinTable.h"

void winsNetwork(WinTable& t)
{
    (void)t;
}
