/*
 * Runs one thread that waits on a change notification per fixed drive and posts a drive's letter
 * once its changes settle. OpenWatches fills handles and letters side by side, ThreadProc waits on
 * those handles together with stopEvent, and the two spell functions decide from the time since
 * the last report how long a change is held back. A second watch on the temporary folder tells its
 * changes from others on the same drive.
 */
#include "settings/explorer/dir_watcher.h"

#include <cwctype>

#include "base/files/zr_path.h"

ZrDirWatchApi ZrDirWatchCalls = {
    GetLogicalDrives,
    GetDriveTypeW,
    GetTempPathW,
    FindFirstChangeNotificationW,
    FindNextChangeNotification,
    FindCloseChangeNotification,
    WaitForMultipleObjects,
    WaitForSingleObject,
    GetTickCount,
    PostMessageW,
};

namespace {

// Reports of one drive are at least this far apart while changes go on.
constexpr DWORD ReportSpacing = 5000;
// The quiet time after a change when the last report is long past.
constexpr DWORD QuietTime = 500;

}  // namespace

// 1200 ms after a report the wait is the remaining 3800 ms; from 5000 ms on it is 500 ms.
DWORD ZrDirWatchSpellTimeout(DWORD sinceReport) {
    return sinceReport < ReportSpacing ? ReportSpacing - sinceReport : QuietTime;
}

bool ZrDirWatchSpellGoesOn(DWORD sinceReport) {
    return sinceReport <= ReportSpacing;
}

ZrDirWatcher::ZrDirWatcher(HWND window, UINT message) : window(window), message(message) {
    // Manual reset: once set it stays signalled, so it ends whichever of the thread's two waits
    // comes next.
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetPriority(0);
}

ZrDirWatcher::~ZrDirWatcher() {
    Terminate();
    if (stopEvent)
        SetEvent(stopEvent);
    // The thread waits on stopEvent, so it must have ended before the handle is closed.
    Wait(INFINITE);
    if (stopEvent)
        CloseHandle(stopEvent);
}

bool ZrDirWatcher::OpenWatches() {
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD drives = ZrDirWatchCalls.getLogicalDrives();
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD tempLength = ZrDirWatchCalls.getTempPath(MAX_PATH, temp);
    // Zero means failure, a larger value the size needed; the path left empty then matches no
    // drive letter.
    if (tempLength == 0 || tempLength >= MAX_PATH)
        temp[0] = 0;
    ZrRemoveBackslash(temp);
    const wchar_t tempLetter = wchar_t(towupper(temp[0]));
    for (int bit = 0; bit < 26; ++bit) {
        if (!(drives & (1u << bit)))
            continue;
        const wchar_t root[4] = {wchar_t(L'A' + bit), L':', L'\\', 0};
        if (ZrDirWatchCalls.getDriveType(root) != DRIVE_FIXED)
            continue;
        // Folder names only, in the whole tree: a file created or written does not signal.
        HANDLE handle = ZrDirWatchCalls.findFirst(root, TRUE, FILE_NOTIFY_CHANGE_DIR_NAME);
        if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
            continue;
        if (tempDrive < 0 && root[0] == tempLetter)
            tempDrive = count;
        handles[count] = handle;
        letters[count] = root[0];
        ++count;
    }
    if (count > 0 && temp[0]) {
        HANDLE handle = ZrDirWatchCalls.findFirst(temp, TRUE, FILE_NOTIFY_CHANGE_DIR_NAME);
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            tempHandle = handle;
    }
    if (tempHandle == INVALID_HANDLE_VALUE)
        tempDrive = -1;
    SetErrorMode(oldMode);
    return tempHandle != INVALID_HANDLE_VALUE;
}

void ZrDirWatcher::CloseWatches() {
    for (int i = 0; i < count; ++i)
        ZrDirWatchCalls.findClose(handles[i]);
    if (tempHandle != INVALID_HANDLE_VALUE)
        ZrDirWatchCalls.findClose(tempHandle);
    tempHandle = INVALID_HANDLE_VALUE;
    count = 0;
    tempDrive = -1;
}

void ZrDirWatcher::ThreadProc() {
    if (!stopEvent || !OpenWatches()) {
        CloseWatches();
        return;
    }
    HANDLE waits[27];
    waits[0] = stopEvent;
    for (int i = 0; i < count; ++i)
        waits[i + 1] = handles[i];
    DWORD lastReport = 0;
    while (!terminated) {
        const DWORD result = ZrDirWatchCalls.waitMultiple(DWORD(count + 1), waits, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0 || result == WAIT_FAILED ||
            result > WAIT_OBJECT_0 + DWORD(count))
            break;
        // Slot 0 is the stop event, so WAIT_OBJECT_0 + 3 means handles[2].
        const int drive = int(result - WAIT_OBJECT_0) - 1;
        // Re-armed at once: the handle would otherwise stay signalled and the next wait return for
        // the same change.
        ZrDirWatchCalls.findNext(handles[drive]);
        // A change in the temporary folder signals its drive as well; the zero timeout only polls
        // for that.
        if (drive == tempDrive && ZrDirWatchCalls.waitSingle(tempHandle, 0) == WAIT_OBJECT_0) {
            ZrDirWatchCalls.findNext(tempHandle);
            continue;
        }
        // The quiet spell: further changes of the drive keep it going until
        // the report is due.
        const HANDLE spell[2] = {stopEvent, handles[drive]};
        while (!terminated) {
            // The unsigned difference stays right when the tick count wraps; lastReport is shared
            // by all drives.
            const DWORD timeout = ZrDirWatchSpellTimeout(ZrDirWatchCalls.tickCount() - lastReport);
            const DWORD woke = ZrDirWatchCalls.waitMultiple(2, spell, FALSE, timeout);
            // A timeout means the drive went quiet and is reported; a stop is caught by the test
            // after the loop.
            if (woke != WAIT_OBJECT_0 + 1)
                break;
            ZrDirWatchCalls.findNext(handles[drive]);
            if (drive == tempDrive && ZrDirWatchCalls.waitSingle(tempHandle, 0) == WAIT_OBJECT_0)
                ZrDirWatchCalls.findNext(tempHandle);
            if (!ZrDirWatchSpellGoesOn(ZrDirWatchCalls.tickCount() - lastReport))
                break;
        }
        if (terminated)
            break;
        ZrDirWatchCalls.post(window, message, 0, LPARAM(letters[drive]));
        lastReport = ZrDirWatchCalls.tickCount();
    }
    CloseWatches();
}
