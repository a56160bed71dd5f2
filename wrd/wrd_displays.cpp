/*
 * Makes a Neo WRD control for kind 1, a Sherry WRD one otherwise.
 */
#include "wrd/wrd_displays.h"

#include "wrd/neo_wrd.h"
#include "wrd/swrd_display.h"

TZrWRD* ZrNewWrdDisplay(int kind) {
    if (kind == 1)
        return new TZrNWRD();
    return new TZrSWRD();
}
