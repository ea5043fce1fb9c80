#pragma once
// Access level: 0 the default-building pass, 1 user mode, 2..10 service levels.
typedef int SrvLevel;
