#pragma once
// The sound thread publishes no device list while one of these lives (unless made with
// false), and answers the requests made meanwhile when it ends or is released.
#include "terminal/engine/TAudDevices.h"

struct ListsHeld {
    explicit ListsHeld(bool on = true) : held(on)
    {
        if (held)
            TAudDevices::holdLists(true);
    }
    ~ListsHeld() { release(); }
    ListsHeld(const ListsHeld&) = delete;
    ListsHeld& operator=(const ListsHeld&) = delete;
    void release()
    {
        if (held)
            TAudDevices::holdLists(false);
        held = false;
    }
    bool held;
};
