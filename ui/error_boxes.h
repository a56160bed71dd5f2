#pragma once

#include <string>

// An error box of the program: caption "Fatal Error" when fatal, else
// "Error", error icon, OK; the cursor is the default one around it.
void ZrErrorBox(const wchar_t* text, bool fatal);
// The error box saying that a file cannot be found (IDS_FILE_NOT_FOUND
// formatted with the path as ZrNameForBox shows it).
void ZrFileNotFoundBox(const wchar_t* path);
// A file's name as a box shows it: in lines of at most 64 characters (each
// ended after a '\', '/' or '>' in its second half where there is one), and
// a name of more than ten such lines with its middle left out ("…" on a line
// of its own), so that the box fits the screen: the system draws a name
// without spaces as one line, however long.
std::wstring ZrNameForBox(const wchar_t* name);
