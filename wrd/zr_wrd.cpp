/*
 * Creates the display's 640 by 480 child window in its own window class, with a black background.
 */
#include "wrd/zr_wrd.h"

bool TZrWRD::Create(TWindow* parent) {
    TWindowArgs args;
    args.parent = parent;
    args.name = L"Display";
    args.width = 640;
    args.height = 480;
    return CreateOwnClass(L"TZrWRD", args, WS_CLIPSIBLINGS, 0, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                          static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
