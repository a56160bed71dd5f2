/*
 * Starts and ends the process-wide services by reference count and records the folders and system
 * facts that other code reads. The first ZrAppInit creates the lock, starts the random generator
 * and fills the globals; the last ZrAppDone runs the registered exit functions and then takes
 * these services down. Calls in between only change the count. The exit list is a fixed array
 * continued by a heap block, with exitCount counting both.
 */
#include "base/settings/app_init.h"

#include <shlobj.h>

#include <cstdlib>

#include "base/files/zr_path.h"
#include "base/settings/product_names.h"
#include "base/text/zr_string.h"
#include "base/threads/zr_random.h"

HMODULE ZrModuleHandle;
wchar_t ZrWindowsFolder[MAX_PATH];
wchar_t ZrSystemFolder[MAX_PATH];
wchar_t ZrModulePath[MAX_PATH];
wchar_t ZrProgramFolder[MAX_PATH];
wchar_t ZrSettingsFolder[MAX_PATH];
bool ZrIsVistaOrLater;

namespace {

typedef void (*ExitFunction)();
const int fixedExitFunctions = 8;

int references;
CRITICAL_SECTION exitLock;
// The first 8 functions need no memory, so registering them cannot fail once start-up has run.
ExitFunction fixedList[fixedExitFunctions];
ExitFunction* heapList;
int exitCount;

bool CheckVistaOrLater() {
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = 6;
    DWORDLONG condition = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    // Only the major version is compared; Vista is 6.0, so 6 or more passes.
    return VerifyVersionInfoW(&version, VER_MAJORVERSION, condition) != FALSE;
}

}  // namespace

bool ZrBuildSettingsFolder(wchar_t* buffer, const wchar_t* appData, int bytes) {
    const wchar_t* const relative = ZR_PRODUCT_NAME L"\\";
    const wchar_t* const below = ZR_MAKER_NAME L"\\" ZR_PRODUCT_NAME L"\\";
    int length = appData ? ZrStrLen(appData) : 0;
    bool separator = length > 0 && appData[length - 1] != L'\\';
    // A folder that would have to be cut (no longer ending in '\', maybe
    // mid-name) counts as no application-data folder at all.
    if (length == 0 || (length + separator + ZrStrLen(below) + 1) * 2 > bytes) {
        ZrStrCpy(buffer, relative, bytes);
        return false;
    }
    ZrStrCpy(buffer, appData, bytes);
    if (separator)
        ZrStrCat(buffer, L"\\", bytes);
    ZrStrCat(buffer, below, bytes);
    return true;
}

int ZrAppInit() {
    if (++references != 1)
        return references;
    InitializeCriticalSection(&exitLock);
    ZrInitCharTables();
    ZrRandomInit();
    ZrModuleHandle = GetModuleHandleW(nullptr);
    if (!GetWindowsDirectoryW(ZrWindowsFolder, MAX_PATH))
        ZrWindowsFolder[0] = 0;
    if (!GetSystemDirectoryW(ZrSystemFolder, MAX_PATH))
        ZrSystemFolder[0] = 0;
    DWORD length = GetModuleFileNameW(nullptr, ZrModulePath, MAX_PATH);
    // A path that is too long returns MAX_PATH and may lack a terminator on older systems, so one
    // is put in the last unit; a failure leaves the text empty.
    if (length == 0 || length >= MAX_PATH)
        ZrModulePath[length ? MAX_PATH - 1 : 0] = 0;
    ZrGetFolder(ZrProgramFolder, ZrModulePath, sizeof(ZrProgramFolder));
    wchar_t appData[MAX_PATH];
    if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE))
        appData[0] = 0;
    ZrBuildSettingsFolder(ZrSettingsFolder, appData, sizeof(ZrSettingsFolder));
    ZrIsVistaOrLater = CheckVistaOrLater();
    return references;
}

bool ZrAppAtExit(void (*function)()) {
    // Must come before the lock is entered, because the lock exists only while a reference is
    // held.
    if (references <= 0)
        return false;  // before start-up, or after the last ZrAppDone: nothing would call it
    bool added = true;
    EnterCriticalSection(&exitLock);
    if (exitCount < fixedExitFunctions) {
        fixedList[exitCount++] = function;
    } else {
        int heapCount = exitCount - fixedExitFunctions;
        // The ninth function finds heapCount 0, and realloc of null then allocates the first slot.
        // A failed realloc leaves the old block valid, so the functions already registered are
        // kept.
        ExitFunction* grown =
            static_cast<ExitFunction*>(realloc(heapList, (heapCount + 1) * sizeof(ExitFunction)));
        if (grown) {
            heapList = grown;
            heapList[heapCount] = function;
            ++exitCount;
        } else {
            added = false;
        }
    }
    LeaveCriticalSection(&exitLock);
    return added;
}

int ZrAppDone() {
    if (references <= 0) {
        references = 0;
        return 0;
    }
    if (--references != 0)
        return references;
    // The count is already 0 here, so an exit function that calls ZrAppAtExit gets false and the
    // list cannot change during the walk. Index 9 is read from heapList[1].
    for (int i = exitCount - 1; i >= 0; --i) {
        ExitFunction function =
            i < fixedExitFunctions ? fixedList[i] : heapList[i - fixedExitFunctions];
        if (function)
            function();
    }
    free(heapList);
    heapList = nullptr;
    // Reset together with heapList so that a later ZrAppInit starts with an empty list.
    exitCount = 0;
    // Only after the exit functions, which may still use the random generator.
    ZrRandomDone();
    DeleteCriticalSection(&exitLock);
    return 0;
}
