/*
 * Keeps a ring of window levels and their running sum, so closing a window costs one subtraction
 * and one addition.
 */
#include "terminal/engine/TRms.h"
#include <cmath>

TRms::TRms(int window, int windows, QObject* parent)
    : QObject(parent)
{
    Setup(window, windows);
}

void TRms::Reset()
{
    count = 0;
    idx = 0;
    sumSq = 0.0;
    ringSum = 0.0;
    ring.fill(0.0);
}

void TRms::Setup(int window, int windows)
{
    n = window < 1 ? 1 : window;
    ring.resize(windows < 1 ? 1 : windows);
    Reset();
}

void TRms::Add(double x)
{
    if (count < n) {
        ++count;
        sumSq += x * x;
        return;
    }
    double* r = ring.data();
    ringSum -= r[idx];
    r[idx] = std::sqrt(sumSq / count);
    count = 0;
    sumSq = 0.0;
    ringSum += r[idx];
    if (++idx == ring.size())
        idx = 0;
    // Divides by the whole ring even before it has filled.
    emit Calc(ringSum / ring.size());
}
