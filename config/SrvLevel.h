#pragma once
// Access level: 0 the default-building pass, 1 user mode, 2..10 service levels.
#include <initializer_list>

typedef int SrvLevel;

// Levels 9 and 10 skip the checks of the controller before a job (identity, type).
constexpr bool srvSkipsChecks(SrvLevel level)
{
    return level == 9 || level == 10;
}

// Whether `level` is one of `levels`.
constexpr bool srvLevelIn(SrvLevel level, std::initializer_list<int> levels)
{
    for (int l : levels)
        if (l == level)
            return true;
    return false;
}
