#pragma once

// The open and save file dialog that the player's windows share: it remembers
// the last path and file type and keeps a saved file's extension in step with
// the chosen type.

#include <windows.h>

class ZrFileDialog {
public:
    explicit ZrFileDialog(HWND owner);
    ~ZrFileDialog();
    ZrFileDialog(const ZrFileDialog&) = delete;
    ZrFileDialog& operator=(const ZrFileDialog&) = delete;

    // A list of pairs of NUL-terminated texts (a display name and its pattern,
    // such as "*.zrmu") ended by one more NUL; the dialog keeps a copy.
    void SetFilter(const wchar_t* list);
    void SetTitle(const wchar_t* text);
    // The folder part opens the dialog, the name part pre-fills the name box.
    void SetFileName(const wchar_t* path);
    // With its leading '.', such as ".zrmu".
    void SetDefaultExt(const wchar_t* text);

    // Shows the open dialog (open true; with multi a multiple selection, see
    // ZrFileNameList::AddMultiSelect) or the save dialog; the chosen path goes
    // into buffer (bytes in size). Non-zero when the user confirmed; 0 when
    // cancelled or without a filter list. Remembers the chosen file type; a
    // confirmed save also becomes the current path. The dialog runs on a
    // thread of its own (base/shell/picker_thread.h), so that it works from
    // the main thread in the multi-threaded apartment.
    int Execute(bool open, wchar_t* buffer, int bytes, bool multi);

    // Step of a confirmed save: the chosen path in buffer against the filter
    // index that the user left selected. A path whose extension differs from
    // the selected pattern's keeps it when another filter has that extension
    // (which becomes the remembered type); otherwise the pattern's extension is
    // appended (bounded by bytes), unless it is a wildcard such as the ".*" of
    // "*.*": then the typed name stays as it is.
    void ApplySaveType(wchar_t* buffer, int bytes);

    HWND owner;
    wchar_t path[260];
    wchar_t title[256];
    wchar_t defaultExt[64];
    wchar_t* filters;  // owned; null when none
    UINT filterIndex;  // 1-based remembered file type; 0 before the first use
};

// Rules on filter lists (pairs of name and pattern, ended by an empty name).
// The pattern of pair index (counting from 1), or null when there is none.
const wchar_t* ZrFilterPattern(const wchar_t* filters, UINT index);
// The extension of a pattern with its '.': the text from its last '.' after
// its last '\' ("*.zrmu" gives ".zrmu"); empty when there is none or no pair.
const wchar_t* ZrFilterExt(const wchar_t* filters, UINT index);
// The first pair (from 1) whose pattern's extension equals ext ignoring A-Z
// case; 0 when none does or ext is empty.
UINT ZrFindFilterByExt(const wchar_t* filters, const wchar_t* ext);
