// A program whose imports of the multimedia library and of two functions
// that no library has are delayed, as the player's system libraries are:
//   delayed_import_probe system   exits 0 when the multimedia library was
//                                 not loaded before its first call and came
//                                 from the system folder then
//   delayed_import_probe library  calls a function of a library that is missing
//   delayed_import_probe function calls a function that a system library lacks
// The last two end with the delayed import helper's box and its exit code.
#include <windows.h>
#include <mmsystem.h>

#include <cwchar>

extern "C" int WINAPI ZrNoSuchFunction();
extern "C" int WINAPI ZrNoSuchAvrtFunction();

namespace {

int SystemLibraryAtFirstCall() {
    if (GetModuleHandleW(L"winmm.dll"))
        return 2;  // loaded with the program
    timeGetTime();
    HMODULE library = GetModuleHandleW(L"winmm.dll");
    if (!library)
        return 3;
    wchar_t path[MAX_PATH] = L"";
    wchar_t expected[MAX_PATH] = L"";
    GetModuleFileNameW(library, path, MAX_PATH);
    GetSystemDirectoryW(expected, MAX_PATH);
    wcscat(expected, L"\\winmm.dll");
    return _wcsicmp(path, expected) == 0 ? 0 : 4;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 1;
    if (wcscmp(argv[1], L"system") == 0)
        return SystemLibraryAtFirstCall();
    if (wcscmp(argv[1], L"library") == 0)
        return ZrNoSuchFunction();
    if (wcscmp(argv[1], L"function") == 0)
        return ZrNoSuchAvrtFunction();
    return 1;
}
