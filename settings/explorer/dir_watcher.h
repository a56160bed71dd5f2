// The folder watcher of the media explorer: a thread that watches every fixed
// drive for folders being created, deleted or renamed and posts the drive's
// letter to the folder tree, which rebuilds that drive's branch. Changes
// inside the temporary folder (where the player unpacks and converts) are
// ignored. Reports are coalesced: a drive is reported after a quiet spell of
// about 500 ms, and while changes go on reports follow at most about every
// 5 seconds.
//
// Main thread: construct, Start, destroy. The thread touches only its own
// fields and talks to the window only through PostMessageW (wParam 0, lParam
// the upper-case drive letter).
#pragma once
#include <windows.h>

#include "base/threads/zr_thread.h"

// The drives, the change notifications, the waits and the clock the watcher
// uses; tests replace them, the defaults are the real calls.
struct ZrDirWatchApi {
    DWORD(WINAPI* getLogicalDrives)();
    UINT(WINAPI* getDriveType)(const wchar_t* root);
    DWORD(WINAPI* getTempPath)(DWORD size, wchar_t* buffer);
    HANDLE(WINAPI* findFirst)(const wchar_t* path, BOOL subtree, DWORD filter);
    BOOL(WINAPI* findNext)(HANDLE handle);
    BOOL(WINAPI* findClose)(HANDLE handle);
    DWORD(WINAPI* waitMultiple)(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds);
    DWORD(WINAPI* waitSingle)(HANDLE handle, DWORD milliseconds);
    DWORD(WINAPI* tickCount)();
    BOOL(WINAPI* post)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
extern ZrDirWatchApi ZrDirWatchCalls;

// The quiet spell after a change: how long to wait for a further change when
// the last report was sinceReport ms ago, and whether a further change keeps
// the spell going (else the drive is reported at once).
DWORD ZrDirWatchSpellTimeout(DWORD sinceReport);
bool ZrDirWatchSpellGoesOn(DWORD sinceReport);

class ZrDirWatcher : public ZrThread {
public:
    // Reports go to window as message. The owner calls Start.
    ZrDirWatcher(HWND window, UINT message);
    // Wakes the thread and waits for its end.
    ~ZrDirWatcher() override;

    void ThreadProc() override;

    // The drives watched once the thread runs; for tests.
    int WatchedCount() const { return count; }

private:
    bool OpenWatches();
    void CloseWatches();

    HANDLE handles[26] = {};
    wchar_t letters[26] = {};
    HANDLE tempHandle = INVALID_HANDLE_VALUE;
    HANDLE stopEvent = nullptr;
    int count = 0;
    int tempDrive = -1;
    HWND window;
    UINT message;
};
