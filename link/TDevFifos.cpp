/*
 * Allocates every ring up front, so operator[] can dereference without a null check.
 */
#include "TDevFifos.h"

TDevFifos::TDevFifos()
{
    for (int i = 0; i < Count; ++i)
        rings[size_t(i)].reset(new TFifo(i <= Trace ? StreamBytes : ReportBytes));
}

TDevFifos::~TDevFifos()
{
    // Ring 16 is freed first, ring 0 last.
    for (int i = Count - 1; i >= 0; --i)
        rings[size_t(i)].reset();
}
