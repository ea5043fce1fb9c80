#pragma once
// The images live in a static library; the first user registers them once.
#include <QtGlobal>

inline void kvInitImages()
{
    static bool done = false;
    if (!done) {
        done = true;
        Q_INIT_RESOURCE(images);
    }
}
