#pragma once
#include <windows.h>

// Brings a saved window rectangle onto the work area of the monitor nearest
// to (left, top): a window that shows less than 200 pixels across or down,
// or whose top is above the area, comes wholly onto it at the edge it went
// off by (narrowed to the area where it is larger, its top edge inside);
// one that shows enough stays as it is, at least 200 x 200. 0, 0, 640, 480
// when no monitor is found.
void ZrFitToMonitor(int& left, int& top, int& width, int& height);
// The same against a given work area.
void ZrFitToWorkArea(const RECT& workArea, int& left, int& top, int& width, int& height);
