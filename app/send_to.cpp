/*
 * Builds the command line that hands a path to another program and starts it, opens property
 * sheets, and makes the shell load an icon early. ZrRunSendToProgram takes its parameters from
 * ZrSendToParameters, which reduces the path to an existing file or folder and lets Expand put it
 * into the matching command. ShellExecuteW and ShellExecuteExW are reached through two function
 * pointers, so replacing these redirects the starts and the shell's property sheet; mp3infp.dll is
 * called directly.
 */
#include "app/send_to.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <string>
#include <system_error>

#include "base/files/file_queries.h"
#include "base/settings/app_init.h"

HINSTANCE(*zrShellExecute)
(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
 const wchar_t* folder, int show) = ShellExecuteW;
BOOL (*zrShellExecuteEx)(SHELLEXECUTEINFOW* info) = ShellExecuteExW;

namespace {

const wchar_t Placeholder[] = L"%1";

// Every "%1" replaced by the path, in double quotes unless the command
// already has them around it.
std::wstring Expand(const std::wstring& command, const std::wstring& path) {
    std::wstring out;
    size_t from = 0;
    // The search goes on in the command, not in the output, so a path that itself contains "%1" is
    // not expanded again.
    for (size_t at = command.find(Placeholder); at != std::wstring::npos;
         at = command.find(Placeholder, from)) {
        out.append(command, from, at - from);
        // In /select, "%1" the mark is at 10 with quotes at 9 and 12, so the bare path goes in. A
        // quote on one side alone does not count, and the path gets its own pair.
        const bool quoted =
            at > 0 && command[at - 1] == L'"' && at + 2 < command.size() && command[at + 2] == L'"';
        out += quoted ? path : L"\"" + path + L"\"";
        from = at + 2;
    }
    out.append(command, from, std::wstring::npos);
    return out;
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return L"";
    // "C:\" keeps its backslash.
    return path.substr(0, slash == 2 && path[1] == L':' ? 3 : slash);
}

}  // namespace

ZrSendToProgram ZrExplorerSendTo() {
    wchar_t windows[MAX_PATH] = L"";
    GetWindowsDirectoryW(windows, MAX_PATH);
    ZrSendToProgram record;
    record.name = L"Explorer";
    record.path = std::wstring(windows) + L"\\explorer.exe";
    record.fileCommand = L"/select, \"%1\"";
    // Drops the nine characters up to the opening quote, which leaves the quoted "%1"; a change to
    // the file command must keep this count right.
    record.folderCommand = record.fileCommand.substr(9);
    return record;
}

bool ZrSendToParameters(const ZrSendToProgram& record, const wchar_t* path,
                        std::wstring* parameters) {
    parameters->clear();
    if (!path || !path[0])
        return false;
    wchar_t canonical[MAX_PATH * 2] = L"";
    // PathCanonicalizeW is given no buffer size and works within MAX_PATH, so the length is
    // checked first. The limit counts the whole text, with what follows "::".
    if (wcslen(path) >= MAX_PATH || !PathCanonicalizeW(canonical, path))
        return false;
    std::wstring item = canonical;
    const size_t song = item.find(L"::");
    if (song != std::wstring::npos)
        item.resize(song);
    // A double quote is in no file name: such a text would only end the
    // quotes and add arguments of its own.
    if (item.empty() || item.find(L'"') != std::wstring::npos)
        return false;
    // A record without commands starts its program with no arguments, and whether the path exists
    // is not looked at.
    if (record.fileCommand.empty() && record.folderCommand.empty())
        return true;
    if (ZrFileExists(item.c_str())) {
        if (!record.fileCommand.empty()) {
            *parameters = Expand(record.fileCommand, item);
            return true;
        }
        item = FolderOf(item);
        if (item.empty())
            return false;
    } else if (!ZrFolderExists(item.c_str())) {
        return false;
    }
    if (record.folderCommand.empty())
        return false;
    *parameters = Expand(record.folderCommand, item);
    return true;
}

bool ZrRunSendToProgram(const ZrSendToProgram& record, const wchar_t* path) {
    std::wstring parameters;
    if (record.path.empty() || !ZrFileExists(record.path.c_str()) ||
        !ZrSendToParameters(record, path, &parameters))
        return false;
    // ShellExecuteW reports success as a value above 32; the HINSTANCE is no real module handle.
    return reinterpret_cast<INT_PTR>(zrShellExecute(nullptr, L"open", record.path.c_str(),
                                                    parameters.c_str(), nullptr, SW_SHOWNORMAL)) >
           32;
}

HINSTANCE ZrShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file,
                      const wchar_t* parameters, int show) {
    return zrShellExecute(owner, verb, file, parameters, nullptr, show);
}

void ZrShowFileProperties(HWND owner, const wchar_t* path) {
    if (!path || !path[0])
        return;
    std::wstring item = path;
    ULONG mask = SEE_MASK_INVOKEIDLIST | SEE_MASK_FLAG_NO_UI;
    const size_t cd = item.find(L"::AudioCD::");
    if (cd != std::wstring::npos) {
        // The track number follows the 11 characters of the mark, and the drive letter is the
        // first character of the path: track 5 on drive D becomes D:\Track05.cda. With no number
        // _wtoi gives 0, and the text is cut at the mark instead.
        const int track = _wtoi(item.c_str() + cd + 11);
        if (track >= 1) {
            wchar_t cda[32];
            swprintf(cda, 32, L"%c:\\Track%02d.cda", item[0], track);
            item = cda;
        } else {
            item.resize(cd);
        }
    }
    std::wstring file = item;
    const size_t song = file.find(L"::");
    if (song != std::wstring::npos && song > 0)
        file.resize(song);
    if (!file.empty() && ZrFileExists(file.c_str())) {
        // The optional tag library is taken from the program's folder only.
        const std::wstring library = std::wstring(ZrProgramFolder) + L"mp3infp.dll";
        if (HMODULE module =
                ZrFileExists(library.c_str())
                    ? LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                    : nullptr) {
            typedef DWORD(WINAPI * ViewW)(HWND, const wchar_t*, DWORD);
            typedef DWORD(WINAPI * ViewA)(HWND, const char*, DWORD);
            auto wide = reinterpret_cast<ViewW>(
                reinterpret_cast<void*>(GetProcAddress(module, "mp3infp_ViewPropW")));
            auto ansi = reinterpret_cast<ViewA>(
                reinterpret_cast<void*>(GetProcAddress(module, "mp3infp_ViewProp")));
            if (wide) {
                wide(owner, file.c_str(), 1);
            } else if (ansi) {
                char ansiPath[MAX_PATH * 2] = "";
                WideCharToMultiByte(CP_ACP, 0, file.c_str(), -1, ansiPath, sizeof(ansiPath),
                                    nullptr, nullptr);
                ansi(owner, ansiPath, 1);
            }
            FreeLibrary(module);
            // When the library has neither export, the shell's sheet is shown instead.
            if (wide || ansi)
                return;
        }
        item = file;
    } else if (item.compare(0, 2, L"::") == 0) {
        mask = SEE_MASK_FLAG_NO_UI;
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.hwnd = owner;
    info.lpVerb = L"properties";
    info.lpFile = item.c_str();
    info.nShow = SW_SHOWNORMAL;
    zrShellExecuteEx(&info);
}

ZrShellIconWarmUp::ZrShellIconWarmUp() {
    try {
        worker = std::thread([] {
            const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            SHFILEINFOW info = {};
            // The icon is not kept: the query is made for what the shell loads with it. The handle
            // belongs to the caller and is destroyed here.
            if (SHGetFileInfoW(ZrExplorerSendTo().path.c_str(), 0, &info, sizeof(info),
                               SHGFI_ICON | SHGFI_SMALLICON) &&
                info.hIcon)
                DestroyIcon(info.hIcon);
            // Balances a successful CoInitializeEx only; after a failed one there is nothing to
            // undo.
            if (SUCCEEDED(com))
                CoUninitialize();
        });
    } catch (const std::system_error&) {
        // No thread: the tool bar builds the cache itself.
    }
}
