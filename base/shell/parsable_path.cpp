/*
 * Judges a name by its form first and by the file system last. A name that begins with "::{" is
 * decided by its pieces alone, with no lookup on disk. Any other must be a drive or share path
 * without foreign characters before ExistsAt asks for it.
 */
#include "base/shell/parsable_path.h"

#include <windows.h>

#include <cwctype>
#include <string>

namespace {

// The longest name the system's file functions take.
constexpr size_t MostPathUnits = 32767;

// 'H' in the shape stands for one hex digit, other characters for themselves; a piece is exactly
// 40 units long.
bool IsGuidPiece(const wchar_t* at, size_t length) {
    // "::{" 8-4-4-4-12 hex digits "}"
    static const wchar_t shape[] = L"::{HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH}";
    if (length != sizeof(shape) / sizeof(shape[0]) - 1)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (shape[i] == L'H' ? !iswxdigit(at[i]) : at[i] != shape[i])
            return false;
    }
    return true;
}

bool IsNamespaceName(const std::wstring& path) {
    size_t start = 0;
    while (true) {
        const size_t end = path.find(L'\\', start);
        const size_t length = (end == std::wstring::npos ? path.size() : end) - start;
        // A trailing backslash leaves an empty last piece, which fails here.
        if (!IsGuidPiece(path.c_str() + start, length))
            return false;
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

// A character no name of a file, folder, server or share holds.
bool IsForeign(wchar_t c) {
    return c < 32 || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
           c == L'>' || c == L'|';
}

bool ExistsAt(const std::wstring& path) {
    // Past the classic length the query takes the long form of the name.
    std::wstring asked = path;
    // "\\server\share" becomes "\\?\UNC\server\share": substr(1) drops one of the two leading
    // backslashes.
    if (path.size() >= MAX_PATH)
        asked = path[0] == L'\\' ? L"\\\\?\\UNC" + path.substr(1) : L"\\\\?\\" + path;
    // Keeps the system from showing an error box, such as for a drive without a disk. The mode is
    // process-wide, so it is put back at once.
    const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD attributes = GetFileAttributesW(asked.c_str());
    SetErrorMode(before);
    return attributes != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool ZrIsShellParsablePath(const wchar_t* text) {
    if (!text || !text[0])
        return false;
    const std::wstring path = text;
    // Leaves room for the long form, which adds at most 6 units, and the NUL.
    if (path.size() > MostPathUnits - 8)
        return false;
    if (path.compare(0, 3, L"::{") == 0)
        return IsNamespaceName(path);
    size_t rest = 0;  // where the names below the drive or share begin
    // iswalpha also accepts letters beyond ASCII, which name no drive.
    if (path.size() >= 3 && iswalpha(path[0]) && path[0] < 0x80 && path[1] == L':' &&
        path[2] == L'\\') {
        rest = 3;
    } else if (path.size() >= 5 && path[0] == L'\\' && path[1] == L'\\') {
        // "\\server\share": not the device forms "\\?\" and "\\.\".
        const size_t share = path.find(L'\\', 2);
        // Refuses "\\.\" here; "\\?\" gets past and fails in the loop below, because '?' is
        // foreign.
        if (share == std::wstring::npos || share == 2 || share + 1 >= path.size() ||
            path[share + 1] == L'\\' || path.compare(2, share - 2, L".") == 0)
            return false;
        rest = 2;
    } else {
        return false;
    }
    // The drive's own colon lies before rest, so a later colon is refused. One trailing backslash
    // is accepted.
    for (size_t i = rest; i < path.size(); ++i) {
        if (IsForeign(path[i]) || (path[i] == L'\\' && i + 1 < path.size() && path[i + 1] == L'\\'))
            return false;
    }
    return ExistsAt(path);
}
