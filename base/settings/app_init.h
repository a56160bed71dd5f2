#pragma once
#include <windows.h>

// The process start-up. Threads and order:
// - ZrAppInit and ZrAppDone run on the main thread only (the reference count is
//   a plain integer). Three owners hold a reference: the program entry, the
//   main form and the plug-in system's start-up, taken in that order and given
//   back in the reverse order.
// - The values below are written only by the first ZrAppInit; any thread may
//   read them afterwards until the last ZrAppDone (threads started later see
//   them through their start).
// - ZrAppAtExit may run on any thread between the first ZrAppInit and the last
//   ZrAppDone. The exit functions run on the main thread inside the last
//   ZrAppDone, the last registered first.
// - The plug-in system's start-up, after its ZrAppInit, sets the temporary
//   folder (ZrInitTempFolder), takes a thread-pool reference
//   (ZrThreadPoolAddRef) and then creates the string table
//   (ZrStringTableCreate); its shut-down destroys the string table, releases
//   the thread pool and then drops its ZrAppInit reference. So the random
//   generator and the values below outlive every pooled thread and ZrLoadStr.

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
