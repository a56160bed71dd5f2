/*
 * Splits and joins path texts without touching the disk. The getters search backwards for the last
 * separator and return a pointer into the caller's text, so a result lives only as long as that
 * text. Functions that fill a buffer go through CopyPrefix or the ZrStr functions, which count the
 * terminator in the given size. The remaining ones edit a text in place.
 */
#include "base/files/zr_path.h"

#include <windows.h>

#include "base/text/zr_string.h"

namespace {

const wchar_t kEmpty[1] = {0};
const char kEmptyA[1] = {0};

}  // namespace

const wchar_t* ZrGetExt(const wchar_t* path) {
    if (!path)
        return kEmpty;
    const wchar_t* dot = ZrStrRChr(path, L'.');
    const wchar_t* slash = ZrStrRChr(path, L'\\');
    // A dot before the last '\' belongs to a folder: "C:\a.b\song" has no extension.
    return dot && dot > slash ? dot : kEmpty;
}

const char* ZrGetExtA(const char* path) {
    if (!path)
        return kEmptyA;
    const char* dot = ZrStrRChrA(path, '.');
    const char* slash = ZrStrRChrA(path, '\\');
    return dot && dot > slash ? dot : kEmptyA;
}

const wchar_t* ZrGetFileName(const wchar_t* path) {
    if (!path)
        return kEmpty;
    const wchar_t* slash = ZrStrRChr(path, L'\\');
    return slash ? slash + 1 : path;
}

const char* ZrGetFileNameA(const char* path) {
    if (!path)
        return kEmptyA;
    const char* slash = ZrStrRChrA(path, '\\');
    return slash ? slash + 1 : path;
}

namespace {

// dst = the first count units of text, or empty when they and a terminator do
// not fit (whole) / cut like ZrStrCpy (!whole).
wchar_t* CopyPrefix(wchar_t* dst, const wchar_t* text, int count, int bytes, bool whole) {
    // With 8 bytes there are 4 units, 3 of them for text. A prefix of 6 then gives the empty text
    // when whole is set, else its first 3 units.
    int units = bytes / 2;
    if (units < 1)
        return dst;
    if (count > units - 1)
        count = whole ? 0 : units - 1;
    for (int i = 0; i < count; ++i)
        dst[i] = text[i];
    dst[count] = 0;
    return dst;
}

}  // namespace

wchar_t* ZrGetFolder(wchar_t* dst, const wchar_t* path, int bytes) {
    const wchar_t* slash = path ? ZrStrRChr(path, L'\\') : nullptr;
    // A cut folder path would name a different folder, so this asks for all or nothing. A null
    // path gives count 0 and is never read.
    return CopyPrefix(dst, path, slash ? int(slash - path) + 1 : 0, bytes, true);
}

const wchar_t* ZrGetMemberName(const wchar_t* path) {
    if (!path)
        return kEmpty;
    const wchar_t* arrow = ZrStrRChr(path, L'>');
    const wchar_t* member = arrow ? arrow + 1 : path;
    const wchar_t* slash = ZrStrRChr(member, L'/');
    return slash ? slash + 1 : member;
}

wchar_t* ZrGetMemberFolder(wchar_t* dst, const wchar_t* path, int bytes) {
    int count = 0;
    if (path) {
        const wchar_t* arrow = ZrStrRChr(path, L'>');
        const wchar_t* slash = ZrStrRChr(arrow ? arrow + 1 : path, L'/');
        // "a.zip>x/y.mp3" gives "a.zip>x/", and "a.zip>y.mp3" gives "a.zip>".
        const wchar_t* end = slash ? slash : arrow;
        count = end ? int(end - path) + 1 : 0;
    }
    return CopyPrefix(dst, path, count, bytes, false);
}

wchar_t* ZrChangeExt(wchar_t* dst, const wchar_t* path, const wchar_t* ext, int bytes) {
    if (bytes < 2)
        return dst;
    if (!ext)
        ext = L"";
    if (!path)
        return ZrStrCpy(dst, ext, bytes);
    const wchar_t* oldExt = ZrGetExt(path);
    // The test looks at the text and not the pointer, because an empty result points to the shared
    // text outside path, where the subtraction would mean nothing.
    int stem = *oldExt ? int(oldExt - path) : ZrStrLen(path);
    CopyPrefix(dst, path, stem, bytes, false);
    return ZrStrCat(dst, ext, bytes);
}

// The buffer must hold two units beyond the text: the '\' and the new terminator.
wchar_t* ZrAddBackslash(wchar_t* text) {
    int length = ZrStrLen(text);
    if (length == 0 || text[length - 1] != L'\\') {
        text[length] = L'\\';
        text[length + 1] = 0;
    }
    return text;
}

wchar_t* ZrCombinePath(wchar_t* dst, const wchar_t* folder, const wchar_t* name, int bytes) {
    if (bytes < 2)
        return dst;
    ZrStrCpy(dst, folder ? folder : L"", bytes);
    // Measured on dst and not on folder, since the copy may have been cut.
    int length = ZrStrLen(dst);
    if (length == 0 || dst[length - 1] != L'\\')
        ZrStrCat(dst, L"\\", bytes);
    return ZrStrCat(dst, name ? name : L"", bytes);
}

bool ZrFolderHasRoomForFile(const wchar_t* folder) {
    int length = ZrStrLen(folder ? folder : L"");
    if (length == 0 || folder[length - 1] != L'\\')
        ++length;
    // One more unit stands for the shortest file name. A folder of 257 characters without '\'
    // gives 258 + 1 = 259 and passes; one of 258 gives 260 and does not.
    return length + 1 < MAX_PATH;
}

wchar_t* ZrRemoveBackslash(wchar_t* text) {
    if (!text)
        return text;
    int length = ZrStrLen(text);
    // "C:\" has 3 units and stays, since "C:" alone means the current folder of that drive;
    // "C:\a\" becomes "C:\a".
    if (length >= 4 && text[length - 1] == L'\\')
        text[length - 1] = 0;
    return text;
}

namespace {

wchar_t* ReplaceUnit(wchar_t* text, wchar_t from, wchar_t to) {
    for (wchar_t* p = text; *p; ++p) {
        if (*p == from)
            *p = to;
    }
    return text;
}

}  // namespace

wchar_t* ZrSlashToBackslash(wchar_t* text) {
    return ReplaceUnit(text, L'/', L'\\');
}
wchar_t* ZrBackslashToSlash(wchar_t* text) {
    return ReplaceUnit(text, L'\\', L'/');
}

int ZrGetSubSongNumber(const wchar_t* path) {
    const wchar_t* mark = path ? ZrStrStr(path, L"::") : nullptr;
    if (!mark)
        return 0;
    int number = ZrStrToInt(mark + 2, 0);
    return number > 0 ? number : 0;
}
