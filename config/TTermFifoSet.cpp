/*
 * Creates the rings in index order, 16384 bytes each, and destroys them in reverse.
 */
#include "TTermFifoSet.h"

TTermFifoSet::TTermFifoSet()
{
    for (int i = 0; i < Count; ++i) {
        rings[size_t(i)].reset(new TFifo(1024));
        rings[size_t(i)]->Resize(RingBytes);
    }
}

TTermFifoSet::~TTermFifoSet()
{
    for (int i = Count - 1; i >= 0; --i)
        rings[size_t(i)].reset();
}
