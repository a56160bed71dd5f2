/*
 * Turns a mapped address, a file path or a loaded module into a path with a drive letter. The
 * system names the file behind a mapping by its device path, so the drives are searched for the
 * one whose device begins that path. ZrGetRealFileName maps a file just to ask this question, and
 * ZrGetModulePath asks it of the module's own image; each has a fallback when no drive matches.
 */
#include "base/files/mapped_file_name.h"

#include "base/files/program_library.h"
#include "base/text/zr_string.h"

namespace {

constexpr int kPathUnits = 260;

typedef DWORD(WINAPI* GetMappedFileNameProc)(HANDLE process, LPVOID address, LPWSTR name,
                                             DWORD units);

}  // namespace

bool ZrDevicePathToDrivePath(const wchar_t* devicePath, const wchar_t* driveStrings,
                             ZrQueryDosDeviceProc queryDosDevice, wchar_t* realPath) {
    for (const wchar_t* drive = driveStrings; *drive; drive += ZrStrLen(drive) + 1) {
        // QueryDosDevice takes the drive without its backslash.
        wchar_t name[3] = {drive[0], L':', 0};
        wchar_t device[kPathUnits] = {};
        if (!queryDosDevice(name, device, kPathUnits))
            continue;
        device[kPathUnits - 1] = 0;
        int length = ZrStrLen(device);
        if (length == 0 || ZrStrNCmpI(devicePath, device, length) != 0)
            continue;
        ZrStrCpy(realPath, name, kPathUnits * 2);
        // If D: stands for \Device\HarddiskVolume2, then \Device\HarddiskVolume2\a\b.dll becomes
        // D:\a\b.dll.
        ZrStrCat(realPath, devicePath + length, kPathUnits * 2);
        return true;
    }
    return false;
}

bool ZrGetMappedFileName(const void* address, wchar_t* buffer, int bytes) {
    if (bytes >= 2)
        buffer[0] = 0;
    HMODULE psapi = ZrLoadSystemLibrary(L"psapi.dll");
    if (!psapi)
        return false;
    auto getMappedFileName = reinterpret_cast<GetMappedFileNameProc>(
        reinterpret_cast<void*>(GetProcAddress(psapi, "GetMappedFileNameW")));
    bool found = false;
    wchar_t mapped[kPathUnits] = {};
    wchar_t drives[kPathUnits] = {};
    wchar_t realPath[kPathUnits] = {};
    if (getMappedFileName && getMappedFileName(GetCurrentProcess(), const_cast<void*>(address),
                                               mapped, kPathUnits) > 0) {
        mapped[kPathUnits - 1] = 0;
        DWORD length = GetLogicalDriveStringsW(kPathUnits - 1, drives);
        // A larger value is the size the list would need, not a length written to drives.
        if (length > 0 && length < kPathUnits - 1) {
            drives[length] = 0;
            found = ZrDevicePathToDrivePath(mapped, drives, QueryDosDeviceW, realPath);
        }
    }
    if (found && bytes > 3)
        ZrStrCpy(buffer, realPath, bytes);
    FreeLibrary(psapi);
    return found;
}

void ZrGetRealFileName(wchar_t* buffer, const wchar_t* path, int bytes) {
    if (bytes < 2)
        return;
    buffer[0] = 0;
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size = {};
        // An empty file cannot be mapped, so it keeps the path it was given.
        if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
            // One byte is enough, because only the name behind the view is wanted.
            HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 1, nullptr);
            if (mapping) {
                void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 1);
                if (view) {
                    ZrGetMappedFileName(view, buffer, bytes);
                    UnmapViewOfFile(view);
                }
                CloseHandle(mapping);
            }
        }
        CloseHandle(file);
    }
    // Covers every failure above: buffer was emptied first and is filled only when a drive was
    // found.
    if (!buffer[0])
        ZrStrCpy(buffer, path, bytes);
}

void ZrGetModulePath(HMODULE module, wchar_t* buffer, int bytes) {
    // A module handle is the address its image is mapped at, so it can be queried like any view.
    if (ZrGetMappedFileName(module, buffer, bytes))
        return;
    if (bytes >= 2) {
        DWORD units = DWORD(bytes / 2);
        DWORD length = GetModuleFileNameW(module, buffer, units);
        // A cut name returns units itself, so the terminator goes into the last unit; a failure
        // returns 0 and leaves an empty string.
        buffer[length < units ? length : units - 1] = 0;
    }
}
