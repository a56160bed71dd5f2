// The column widths and the column order of a report-style list view as
// texts of comma-separated numbers, as the settings keep them: the widths in
// column order, the order as the view's column order array.
#pragma once

#include <windows.h>

// Applies the texts (each read up to its first 255 characters): a width that
// does not parse or is negative leaves its column; when no width above 0 was
// set, or the text is empty, every column fits its header. The order applies
// only as n distinct indexes 0..n - 1 for n columns (an empty text gives the
// natural order); views of more than 32 columns keep theirs.
void ZrApplyListColumns(HWND view, const wchar_t* widths, const wchar_t* order);
// Reads the texts for at most 32 columns; each capacity is a buffer size in
// bytes, the text cut to capacity / 2 - 1 characters.
void ZrReadListColumns(HWND view, wchar_t* widths, int widthsCapacity, wchar_t* order,
                       int orderCapacity);
