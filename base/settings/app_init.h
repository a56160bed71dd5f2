#pragma once
#include <windows.h>

// Process-wide values set by the first ZrAppInit and read directly elsewhere.
extern HMODULE ZrModuleHandle;
extern wchar_t ZrWindowsFolder[MAX_PATH];
extern wchar_t ZrSystemFolder[MAX_PATH];
extern wchar_t ZrModulePath[MAX_PATH];
extern wchar_t ZrProgramFolder[MAX_PATH];  // with its trailing '\'
extern wchar_t
    ZrSettingsFolder[MAX_PATH];  // %APPDATA%\Tesmer's Soft\Orvane Player\ (not created here)
extern bool ZrIsVistaOrLater;

// Reference-counted start-up of the process (program entry, main form and
// plug-in system each hold one reference); only the first call does the work.
// Runs on the main thread. Returns the new count.
int ZrAppInit();
// Registers a function that the last ZrAppDone calls, the last registered
// first. False when it was not registered: before start-up (no ZrAppInit
// reference is held) or when the list cannot grow.
bool ZrAppAtExit(void (*function)());
// Drops a reference; the last one runs the exit functions and frees the
// locks. A count below 0 is set back to 0. Returns the new count.
int ZrAppDone();

// The settings folder below an application-data folder: appData, '\' when
// missing, "Tesmer's Soft\Orvane Player\"; true. The relative "Orvane Player\"
// and false when appData is null, empty or so long that the folder would have
// to be cut to fit bytes.
bool ZrBuildSettingsFolder(wchar_t* buffer, const wchar_t* appData, int bytes);
