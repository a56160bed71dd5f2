#pragma once
#include <windows.h>

// Shortens a path text in place by exactly one character: the folders after
// the first '\' are eaten from the left behind "..." (a "\\server" stays);
// false when it cannot be shortened any more.
bool ZrCompactStep(wchar_t* text);
// Shortens text until its extent in the device context's font is at most
// width pixels, or no step is left; returns text.
wchar_t* ZrCompactForDC(wchar_t* text, HDC dc, int width);
// With a list view: until LVM_GETSTRINGWIDTHW is at most width - 16; without
// one: until the text has at most width characters. Returns text. measure is
// a memory device context the caller keeps for measuring (the view's font is
// selected into it for the call and taken out again); without one a device
// context is made for the call.
wchar_t* ZrCompactForListView(wchar_t* text, HWND listView, int width, HDC measure = nullptr);
