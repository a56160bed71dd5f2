#include "base/shell/file_dialog.h"

#include <commdlg.h>

#include <cstdlib>
#include <cstring>

#include "base/files/program_library.h"
#include "base/files/zr_file_name.h"
#include "base/files/zr_path.h"
#include "base/shell/picker_thread.h"
#include "base/text/zr_string.h"

namespace {

// The common dialogs' library is loaded at the first dialog shown, not with
// the program: it brings the printer spooler with it, whose start every start
// of the player paid for (some 30 ms under Wine) before its window showed.
using ZrFileNameDialog = BOOL(WINAPI*)(OPENFILENAMEW*);

ZrFileNameDialog CommonDialog(const char* name) {
    static const HMODULE library = ZrLoadSystemLibrary(L"comdlg32.dll");
    return library ? reinterpret_cast<ZrFileNameDialog>(
                         reinterpret_cast<void*>(GetProcAddress(library, name)))
                   : nullptr;
}

// A filter list ends at its first two NULs in a row: after the last pattern,
// or right after a last name that has no pattern (such a name is no pair).
// The pattern after a name, or null when the list ends there.
const wchar_t* PatternAfter(const wchar_t* name) {
    const wchar_t* pattern = name + wcslen(name) + 1;
    return *pattern ? pattern : nullptr;
}

// Length in units of a filter list up to and including its double NUL.
size_t FilterListLength(const wchar_t* list) {
    const wchar_t* p = list;
    while (*p) {
        const wchar_t* pattern = PatternAfter(p);
        if (!pattern) {
            p += wcslen(p) + 1;  // on the second NUL
            break;
        }
        p = pattern + wcslen(pattern) + 1;
    }
    return static_cast<size_t>(p - list) + 1;
}

// A pattern extension with a wildcard (".*" of "*.*") names no extension: a
// saved name keeps what the user typed.
bool IsWildcard(const wchar_t* ext) {
    return ZrStrChr(ext, L'*') || ZrStrChr(ext, L'?');
}

// On a type change and before the save is accepted: the dialog's default
// extension follows the selected filter (none for a pattern list with ';' or
// a wildcard).
UINT_PTR CALLBACK SaveHook(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_NOTIFY) {
        return 0;
    }
    auto* notify = reinterpret_cast<OFNOTIFYW*>(lParam);
    if (notify->hdr.code != CDN_TYPECHANGE && notify->hdr.code != CDN_FILEOK) {
        return 0;
    }
    OPENFILENAMEW* request = notify->lpOFN;
    auto* extension = reinterpret_cast<wchar_t*>(request->lCustData);
    if (extension) {
        const wchar_t* ext = ZrFilterExt(request->lpstrFilter, request->nFilterIndex);
        if (*ext == L'.') {
            ++ext;
        }
        if (ZrStrChr(ext, L';') || IsWildcard(ext)) {
            extension[0] = L'\0';
        } else {
            ZrStrCpy(extension, ext, 64 * sizeof(wchar_t));
        }
        request->lpstrDefExt = extension;
    }
    return 0;  // the dialog's own handling goes on
}

}  // namespace

const wchar_t* ZrFilterPattern(const wchar_t* filters, UINT index) {
    if (!filters || index == 0) {
        return nullptr;
    }
    const wchar_t* p = filters;
    for (UINT i = 1; *p; ++i) {
        const wchar_t* pattern = PatternAfter(p);
        if (!pattern) {
            return nullptr;
        }
        if (i == index) {
            return pattern;
        }
        p = pattern + wcslen(pattern) + 1;
    }
    return nullptr;
}

const wchar_t* ZrFilterExt(const wchar_t* filters, UINT index) {
    const wchar_t* pattern = ZrFilterPattern(filters, index);
    return pattern ? ZrGetExt(pattern) : L"";
}

UINT ZrFindFilterByExt(const wchar_t* filters, const wchar_t* ext) {
    if (!filters || !ext || !*ext) {
        return 0;
    }
    for (UINT i = 1; ZrFilterPattern(filters, i); ++i) {
        if (ZrStrCmpI(ZrFilterExt(filters, i), ext) == 0) {
            return i;
        }
    }
    return 0;
}

ZrFileDialog::ZrFileDialog(HWND ownerWindow)
    : owner(ownerWindow), path{}, title{}, defaultExt{}, filters(nullptr), filterIndex(0) {}

ZrFileDialog::~ZrFileDialog() {
    free(filters);
}

void ZrFileDialog::SetFilter(const wchar_t* list) {
    free(filters);
    filters = nullptr;
    if (!list) {
        return;
    }
    size_t length = FilterListLength(list);
    filters = static_cast<wchar_t*>(malloc(length * sizeof(wchar_t)));
    if (filters) {
        memcpy(filters, list, length * sizeof(wchar_t));
    }
}

void ZrFileDialog::SetTitle(const wchar_t* text) {
    ZrStrCpy(title, text, sizeof(title));
}

void ZrFileDialog::SetFileName(const wchar_t* text) {
    ZrStrCpy(path, text, sizeof(path));
}

void ZrFileDialog::SetDefaultExt(const wchar_t* text) {
    ZrStrCpy(defaultExt, text, sizeof(defaultExt));
}

void ZrFileDialog::ApplySaveType(wchar_t* buffer, int bytes) {
    const wchar_t* chosen = ZrGetExt(buffer);
    const wchar_t* selected = ZrFilterExt(filters, filterIndex);
    if (ZrStrCmpI(chosen, selected) == 0) {
        return;
    }
    UINT other = ZrFindFilterByExt(filters, chosen);
    if (other) {
        filterIndex = other;
    } else if (!IsWildcard(selected)) {
        // Appending a wildcard would make an invalid name ("list.txt.*").
        ZrStrCat(buffer, selected, bytes);
    }
}

int ZrFileDialog::Execute(bool open, wchar_t* buffer, int bytes, bool multi) {
    if (!filters || !*filters || !buffer || bytes < 2) {
        return 0;
    }
    buffer[0] = L'\0';
    ZrStrCpy(buffer, ZrGetFileName(path), bytes);
    wchar_t folder[260];
    ZrGetFolder(folder, path, sizeof(folder));
    wchar_t extension[64];
    ZrStrCpy(extension, defaultExt[0] == L'.' ? defaultExt + 1 : L"", sizeof(extension));

    OPENFILENAMEW request = {};
    request.lStructSize = sizeof(request);
    request.hwndOwner = owner;
    request.lpstrFilter = filters;
    request.nFilterIndex = filterIndex;
    request.lpstrFile = buffer;
    request.nMaxFile = static_cast<DWORD>(bytes / 2);
    request.lpstrInitialDir = folder[0] ? folder : nullptr;
    request.lpstrTitle = title[0] ? title : nullptr;
    request.lpstrDefExt = extension[0] ? extension : nullptr;
    request.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ENABLEHOOK |
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.lpfnHook = SaveHook;

    if (open) {
        if (multi) {
            request.Flags |= OFN_ALLOWMULTISELECT;
        }
        const ZrFileNameDialog openDialog = CommonDialog("GetOpenFileNameW");
        BOOL result = FALSE;
        if (openDialog)
            ZrRunPicker(owner, [&] { result = openDialog(&request); });
        if (!result) {
            return 0;
        }
        filterIndex = request.nFilterIndex;
        return result;
    }

    request.lCustData = reinterpret_cast<LPARAM>(extension);
    if (UINT match = ZrFindFilterByExt(filters, ZrGetExt(path))) {
        request.nFilterIndex = match;
    }
    const ZrFileNameDialog saveDialog = CommonDialog("GetSaveFileNameW");
    BOOL result = FALSE;
    if (saveDialog)
        ZrRunPicker(owner, [&] { result = saveDialog(&request); });
    if (!result) {
        return 0;
    }
    filterIndex = request.nFilterIndex;
    ApplySaveType(buffer, bytes);
    ZrStrCpy(path, buffer, sizeof(path));
    return result;
}

// Part of the file dialog's contract: the text that a multiple-selection open
// dialog returns.
void ZrFileNameList::AddMultiSelect(const wchar_t* result) {
    if (!result || !*result) {
        return;
    }
    const wchar_t* name = result + wcslen(result) + 1;
    if (!*name) {
        AddPath(result);
        return;
    }
    for (; *name; name += wcslen(name) + 1) {
        wchar_t file[260];
        ZrCombinePath(file, result, name, sizeof(file));
        AddPath(file);
    }
}
