/*
 * Shows a folder picker and copies the chosen path into the caller's buffer. ZrBrowseForFolder
 * empties the buffer, drops an unsuitable start folder and picks the dialog by Windows version.
 * The lambda given to ZrRunPicker captures locals by reference and sets the result, so it must
 * have finished when ZrRunPicker returns.
 */
#include "base/shell/folder_dialog.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "base/settings/app_init.h"
#include "base/shell/parsable_path.h"
#include "base/shell/picker_thread.h"
#include "base/text/zr_string.h"

namespace {

bool BrowseWithItemDialog(HWND owner, wchar_t* buffer, int bytes, const wchar_t* start) {
    IFileOpenDialog* dialog = nullptr;
    // Needs COM initialised on the thread that runs it. A failure here looks like a cancel to the
    // caller.
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
        return false;
    }
    if (start && *start) {
        PIDLIST_ABSOLUTE list = nullptr;
        SFGAOF attributes = 0;
        // A start folder that cannot be resolved is no error: the dialog opens without it.
        if (SUCCEEDED(SHParseDisplayName(start, nullptr, &list, SFGAO_FOLDER, &attributes)) &&
            list) {
            IShellItem* folder = nullptr;
            if (SUCCEEDED(SHCreateShellItem(nullptr, nullptr, list, &folder))) {
                dialog->SetFolder(folder);
                // The dialog holds its own reference to the folder.
                folder->Release();
            }
            CoTaskMemFree(list);
        }
    }
    // Replaces the dialog's default options instead of adding to them.
    dialog->SetOptions(FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    bool chosen = false;
    // A cancel comes back as an error code, not as S_OK.
    if (dialog->Show(owner) == S_OK) {
        IShellItem* result = nullptr;
        if (SUCCEEDED(dialog->GetResult(&result))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                ZrStrCpy(buffer, path, bytes);
                CoTaskMemFree(path);
                chosen = true;
            }
            result->Release();
        }
    }
    dialog->Release();
    return chosen;
}

// The start folder can be selected only once the dialog's window exists. TRUE marks the parameter
// as a path string, not an item list.
int CALLBACK SelectStart(HWND window, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED) {
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, start);
    }
    return 0;
}

bool BrowseWithOlderDialog(HWND owner, wchar_t* buffer, int bytes, const wchar_t* start) {
    BROWSEINFOW request = {};
    request.hwndOwner = owner;
    request.lpszTitle = L"";
    request.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    if (start && *start) {
        request.lpfn = SelectStart;
        request.lParam = reinterpret_cast<LPARAM>(start);
    }
    LPITEMIDLIST list = SHBrowseForFolderW(&request);
    if (!list) {
        return false;
    }
    wchar_t path[MAX_PATH];
    // For a choice without a path the buffer stays empty, as ZrBrowseForFolder left it.
    if (SHGetPathFromIDListW(list, path)) {
        ZrStrCpy(buffer, path, bytes);
    }
    CoTaskMemFree(list);
    return true;
}

}  // namespace

bool ZrBrowseForFolder(HWND owner, wchar_t* buffer, int bytes, const wchar_t* start) {
    // Fewer than 2 bytes cannot hold even the terminating NUL.
    if (!buffer || bytes < 2) {
        return false;
    }
    buffer[0] = L'\0';
    // The dialogs parse their start folder: a typed one of another form is
    // not given to them (it could crash the shell), they open where they would.
    if (start && !ZrIsShellParsablePath(start))
        start = nullptr;
    bool chosen = false;
    ZrRunPicker(owner, [&] {
        chosen = ZrIsVistaOrLater ? BrowseWithItemDialog(owner, buffer, bytes, start)
                                  : BrowseWithOlderDialog(owner, buffer, bytes, start);
    });
    return chosen;
}
