#pragma once
#include <windows.h>

// Moves and narrows a saved window rectangle so that at least 200 x 200
// pixels of it lie in the work area of the monitor nearest to (left, top);
// 0, 0, 640, 480 when no monitor is found.
void ZrFitToMonitor(int& left, int& top, int& width, int& height);
// The same against a given work area.
void ZrFitToWorkArea(const RECT& workArea, int& left, int& top, int& width, int& height);
