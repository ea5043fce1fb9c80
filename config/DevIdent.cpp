/*
 * Gives the attached record the type and versions detached getters report: 5, 1.1.0.
 */
#include "DevIdent.h"
#include <cstring>

void DevIdent::setDefault()
{
    if (!rec)
        return;
    std::memset(rec, 0, sizeof(DevIdentRec));
    rec->type = 5;
    rec->dspVer = 0x10;
    rec->dspMajor = 1;
    rec->mcuVer = 0x10;
    rec->mcuMajor = 1;
}
