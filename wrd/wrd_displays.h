// The display control of each WRD kind that a TWRDForm shows.
#pragma once

#include "wrd/zr_wrd.h"

// A new display of the kind (0 Sherry WRD, 1 Neo WRD); its window is not made yet.
TZrWRD* ZrNewWrdDisplay(int kind);
