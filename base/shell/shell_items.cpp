/*
 * Builds and joins item-ID lists, and asks the shell for an item's name, icon index and order.
 * Joining measures its inputs with ItemBytes, which walks them by ZrPidlNext, then copies the
 * items without their end marks and lets Terminate write a single new one. New blocks are
 * therefore two bytes larger than the items they hold.
 */
#include "base/shell/shell_items.h"

#include <cstring>

#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"

namespace {

// Bytes of a list's items, without the terminator.
size_t ItemBytes(LPCITEMIDLIST list) {
    size_t bytes = 0;
    // A null list and a bare terminator both give 0; items of 20 and 30 bytes give 50.
    for (LPCITEMIDLIST item = list; item && item->mkid.cb; item = ZrPidlNext(item)) {
        bytes += item->mkid.cb;
    }
    return bytes;
}

LPITEMIDLIST Terminate(void* block, size_t at) {
    memset(static_cast<BYTE*>(block) + at, 0, sizeof(USHORT));
    return static_cast<LPITEMIDLIST>(block);
}

}  // namespace

void ZrShellGetDisplayName(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, wchar_t* buffer,
                           int bytes) {
    if (!buffer || bytes < 2) {
        return;
    }
    // Emptied first, so that a failed call or an unknown answer type leaves an empty text behind.
    buffer[0] = L'\0';
    STRRET answer = {};
    if (!folder || FAILED(folder->GetDisplayNameOf(item, flags, &answer))) {
        return;
    }
    switch (answer.uType) {
    case STRRET_WSTR:
        if (answer.pOleStr) {
            ZrStrCpy(buffer, answer.pOleStr, bytes);
            // The shell allocated this string for its caller, so it is freed once copied.
            CoTaskMemFree(answer.pOleStr);
        }
        break;
    case STRRET_OFFSET:
        // The offset counts from the start of the item itself, where the name lies as ANSI text.
        ZrAnsiToWide(buffer, reinterpret_cast<const char*>(item) + answer.uOffset, bytes);
        break;
    case STRRET_CSTR: ZrAnsiToWide(buffer, answer.cStr, bytes); break;
    default: break;
    }
}

int ZrShellGetIconIndex(LPCITEMIDLIST list, UINT flags) {
    if (!list) {
        return -1;
    }
    SHFILEINFOW info = {};
    SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof(info), flags | SHGFI_PIDL);
    return info.iIcon;
}

LPITEMIDLIST ZrPidlCopyFirst(LPCITEMIDLIST list) {
    if (!list) {
        return nullptr;
    }
    // The size counts its own field, so these bytes are the whole item; for an empty list it is 0
    // and the copy is a terminator alone.
    size_t bytes = list->mkid.cb;
    void* copy = CoTaskMemAlloc(bytes + sizeof(USHORT));
    if (!copy) {
        return nullptr;
    }
    memcpy(copy, list, bytes);
    return Terminate(copy, bytes);
}

LPITEMIDLIST ZrPidlConcat(LPCITEMIDLIST a, LPCITEMIDLIST b) {
    size_t first = ItemBytes(a), second = ItemBytes(b);
    void* list = CoTaskMemAlloc(first + second + sizeof(USHORT));
    if (!list) {
        return nullptr;
    }
    if (first)
        memcpy(list, a, first);
    if (second)
        memcpy(static_cast<BYTE*>(list) + first, b, second);
    return Terminate(list, first + second);
}

LPITEMIDLIST ZrPidlPrepend(LPCITEMIDLIST prefix, LPITEMIDLIST list) {
    if (!list) {
        return ZrPidlConcat(prefix, nullptr);
    }
    size_t front = ItemBytes(prefix), own = ItemBytes(list);
    void* grown = CoTaskMemRealloc(list, front + own + sizeof(USHORT));
    if (!grown) {
        // A failed reallocation leaves the old block allocated; the caller has given it up, so it
        // is freed here.
        CoTaskMemFree(list);
        return nullptr;
    }
    BYTE* bytes = static_cast<BYTE*>(grown);
    // The items move up before the prefix overwrites their old place, and the two ranges may
    // overlap: with 20 bytes in front and 50 of its own, bytes 0 to 49 go to 20 to 69.
    memmove(bytes + front, bytes, own);
    if (front)
        memcpy(bytes, prefix, front);
    return Terminate(grown, front + own);
}

int ZrShellCompareIds(IShellFolder* folder, LPCITEMIDLIST a, LPCITEMIDLIST b) {
    if (!folder || a == b) {
        return 0;
    }
    if (!a) {
        return -1;
    }
    if (!b) {
        return 1;
    }
    HRESULT result = folder->CompareIDs(0, a, b);
    if (FAILED(result)) {
        return -1;
    }
    // The order is a signed 16-bit number in the low half of the result: 0xFFFF has to become -1,
    // not 65535.
    return static_cast<short>(HRESULT_CODE(result));
}

LPITEMIDLIST ZrPidlNext(LPCITEMIDLIST item) {
    if (!item || item->mkid.cb == 0) {
        return nullptr;
    }
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(reinterpret_cast<const BYTE*>(item)) +
                                          item->mkid.cb);
}

bool ZrShellHidesSystemFiles() {
    SHELLFLAGSTATE state = {};
    SHGetSettings(&state, SSF_SHOWSYSFILES);
    return !state.fShowSysFiles;
}
