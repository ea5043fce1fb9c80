#pragma once
// Where a window opens in an MDI area: wholly within what the area shows (clear of the
// docks around it, which lie outside it), at its own size, over as little of the other
// windows as may be, the highest such place first, then the leftmost. A window taller
// or wider than the area goes where most of it shows: its top at the area's top (the
// title bar in sight), its right edge at the area's right edge (the close button in
// sight), room kept for the scroll bar its overhang brings. Called once the window has
// the size it opens at; a window of a hidden area, or maximised, is left to the area.
class QMdiSubWindow;

void placeInSight(QMdiSubWindow* window);
