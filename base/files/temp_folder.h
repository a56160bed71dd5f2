#pragma once
#include <windows.h>

// The program's temporary work folder, %TEMP%\<name>\, with a "_readme.txt"
// telling the user what it is. Set by ZrInitTempFolder; created on first use
// by ZrMakeTempName; removed at shut-down by ZrDeleteTempFolder.
extern wchar_t ZrTempFolder[MAX_PATH];
extern wchar_t ZrTempReadmePath[MAX_PATH];
extern wchar_t ZrTempProductName[128];

// Sets the folder values; creates nothing. False, leaving the folder values
// empty (so nothing is made or deleted), when the system's temporary folder
// cannot be had or the folder and its readme's path would not fit 259
// characters.
bool ZrInitTempFolder(const wchar_t* folderName, const wchar_t* productName);
const wchar_t* ZrGetTempFolder();
// A path <temp folder><8 letters A-Z><suffix> that does not exist yet (up to
// 32 tries; the folder and its readme are created on first use); the empty
// string when none is found, it does not fit or there is no folder. The
// caller creates the file.
wchar_t* ZrMakeTempName(wchar_t* buffer, const wchar_t* suffix, int bytes);
// Marks the folder in use by this process until ZrDeleteTempFolder. When no
// other process has it in use, what is in it was left by a run that ended
// without its shut-down (killed or crashed) and is removed now, through the
// link-aware removal walk. False when another process uses the folder or
// there is none.
bool ZrClaimTempFolder();
// Deletes the readme and the folder with everything left in it (the
// link-aware removal walk), and ends this process's claim on it.
void ZrDeleteTempFolder();
// Deletes a file, but only one that lies inside the temporary work folder
// once both paths are made absolute and canonical ("..\" cannot leave it).
bool ZrDeleteTempFile(const wchar_t* path);
// True when path, made absolute and canonical, lies strictly inside the
// temporary work folder.
bool ZrIsInsideTempFolder(const wchar_t* path);
