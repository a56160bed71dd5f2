// A bitmap written out as the bytes of a ".bmp" file, as the WRD viewer
// client hands the program's icon to the 32-bit viewer.
#pragma once

#include <windows.h>

#include <vector>

// The file image of bitmap: file header, information header, colour table
// (2, 16 or 256 entries for 1, up to 4 and up to 8 bits per pixel; none
// above 8, where the pixels hold their colours) and every line's bits.
// False, with image emptied, when the bitmap cannot be read.
bool ZrBitmapFileImage(HBITMAP bitmap, std::vector<unsigned char>* image);
