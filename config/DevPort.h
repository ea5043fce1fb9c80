#pragma once
// The controller's radio port that travels with a port-mode word
// (chgMode, radMode, setRadMode): 0 the first radio port, 1 the second.
enum DevPort : int { DevPort0 = 0, DevPort1 = 1 };
