#pragma once
// The panels load the program's images by path; the images live in a static
// library, so the first user registers them.
#include <QtGlobal>

inline void kvPanelImages()
{
    static bool done = false;
    if (!done) {
        done = true;
        Q_INIT_RESOURCE(images);
    }
}
