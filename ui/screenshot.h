#pragma once
#include <windows.h>

#include "ui/bitmap.h"

// Copies what a window shows, frame included, into a 32-bit bitmap of its
// size: a copy of the window's context when it is shown, else (or when that
// fails) PrintWindow, which draws only what the window prints itself.
// False for a window without area or when neither copy works.
bool ZrCaptureWindow(HWND window, TBitmap* into);
// Writes the capture of a window as a PNG file through the libpng binding.
// False when the capture, the encoding or the file fails (no file is left
// behind then).
bool ZrSaveWindowPng(HWND window, const wchar_t* path);
// Copies a rectangle of the screen (in screen coordinates) into a 32-bit
// bitmap of its size: what the user sees there, windows of every process
// and pop-up menus included. False for an empty rectangle or a failed copy.
bool ZrCaptureScreen(const RECT& area, TBitmap* into);
// Writes a bitmap as a PNG file; false when the encoding or the file fails
// (no file is left behind then).
bool ZrSaveBitmapPng(TBitmap& picture, const wchar_t* path);
