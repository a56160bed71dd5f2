#pragma once

// Helpers for the shell namespace that the media explorer's folder tree uses.
// Item-ID lists are a sequence of items, each starting with its 16-bit size
// that counts itself, ended by an item of size 0; new lists come from the COM
// task allocator and the caller frees them with CoTaskMemFree.

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

// The display name of item in folder as text (empty on any failure).
void ZrShellGetDisplayName(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, wchar_t* buffer,
                           int bytes);
// The system image list's icon index of an absolute list (the caller's SHGFI_*
// flags, SHGFI_PIDL added); -1 for a null list.
int ZrShellGetIconIndex(LPCITEMIDLIST list, UINT flags);
// A new list of the first item alone; null for null.
LPITEMIDLIST ZrPidlCopyFirst(LPCITEMIDLIST list);
// A new list of the items of a followed by those of b; a null list is empty.
LPITEMIDLIST ZrPidlConcat(LPCITEMIDLIST a, LPCITEMIDLIST b);
// list reallocated with the items of prefix in front; the old pointer must not
// be used afterwards (also when null comes back). A null list gives a new list
// of the prefix's items.
LPITEMIDLIST ZrPidlPrepend(LPCITEMIDLIST prefix, LPITEMIDLIST list);
// Order of two items in folder: 0 without a folder or for the same pointer, -1
// when a is null or the folder fails, 1 when b is null, else the folder's
// answer as negative, 0 or positive.
int ZrShellCompareIds(IShellFolder* folder, LPCITEMIDLIST a, LPCITEMIDLIST b);
// The item after item; null when item is the terminator.
LPITEMIDLIST ZrPidlNext(LPCITEMIDLIST item);
// True when the shell hides protected system files.
bool ZrShellHidesSystemFiles();
