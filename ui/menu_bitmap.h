#pragma once
#include <windows.h>
#include <commctrl.h>

// A menu item's picture made of an image of an image list: a 32-bit bitmap
// with premultiplied alpha, as menus draw one over their own background.
// The caller owns the bitmap (DeleteObject); null when it cannot be made.
HBITMAP ZrMenuBitmapOfImage(HIMAGELIST images, int index);
