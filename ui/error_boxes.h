#pragma once

// An error box of the program: caption "Fatal Error" when fatal, else
// "Error", error icon, OK; the cursor is the default one around it.
void ZrErrorBox(const wchar_t* text, bool fatal);
// The error box saying that a file cannot be found (IDS_FILE_NOT_FOUND
// formatted with the path).
void ZrFileNotFoundBox(const wchar_t* path);
