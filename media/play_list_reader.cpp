#include "media/play_list_reader.h"

#include <windows.h>
#include <shlwapi.h>

#include <climits>
#include <cstdlib>

#include "base/files/zr_path.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "media/file_types.h"

namespace {

constexpr uint32_t MaxListBytes = 0x8000000;
const wchar_t ZrmHeader[] = L"ZrMIDI Player Play List";

// The first MaxListBytes of a file on disk, followed by four zero bytes
// (malloc); null when it cannot be read.
void* ReadListFile(const wchar_t* path, int* count) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size;
    void* data = nullptr;
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0) {
        DWORD wanted = DWORD(size.QuadPart < MaxListBytes ? size.QuadPart : MaxListBytes);
        data = std::malloc(size_t(wanted) + 4);
        DWORD done = 0;
        if (data && ReadFile(file, data, wanted, &done, nullptr)) {
            static_cast<char*>(data)[done] = 0;
            static_cast<char*>(data)[done + 1] = 0;
            static_cast<char*>(data)[done + 2] = 0;
            static_cast<char*>(data)[done + 3] = 0;
            *count = int(done);
        } else {
            std::free(data);
            data = nullptr;
        }
    }
    CloseHandle(file);
    return data;
}

// The first MaxListBytes of a member inside an archive, as ReadListFile.
void* ReadListMember(const wchar_t* container, const wchar_t* member, int* count) {
    ZrGixSource source;
    if (!source.Open(container, member))
        return nullptr;
    const uint64_t size = source.GetSize();
    const uint32_t wanted = uint32_t(size < MaxListBytes ? size : MaxListBytes);
    char* data = static_cast<char*>(std::malloc(size_t(wanted) + 4));
    if (!data)
        return nullptr;
    const uint32_t done = wanted ? source.ReadHead(data, wanted) : 0;
    data[done] = data[done + 1] = data[done + 2] = data[done + 3] = 0;
    *count = int(done);
    return data;
}

// "scheme://..." with a scheme of two or more letters (one letter is a drive).
bool IsUrl(const wchar_t* line) {
    int length = 0;
    while ((line[length] >= L'a' && line[length] <= L'z') ||
           (line[length] >= L'A' && line[length] <= L'Z') ||
           (length > 0 && ((line[length] >= L'0' && line[length] <= L'9') || line[length] == L'+' ||
                           line[length] == L'-' || line[length] == L'.')))
        ++length;
    return length >= 2 && ZrStrNCmp(line + length, L"://", 3) == 0;
}

bool IsAbsoluteListPath(const wchar_t* path) {
    return (path[0] && path[1] == L':' && path[2] == L'\\') ||
           (path[0] == L'\\' && path[1] == L'\\');
}

bool IsBlank(wchar_t ch) {
    return ch == L' ';
}

// The sub-song number after "::" in its TYPE,number form: '$' hexadecimal or
// decimal, blanks around it allowed. False when it is malformed.
bool ParseSubSongNumber(const wchar_t* text, const wchar_t* end, int* number, bool* decimal) {
    while (text < end && IsBlank(*text))
        ++text;
    while (end > text && IsBlank(end[-1]))
        --end;
    *decimal = true;
    int base = 10;
    if (text < end && *text == L'$') {
        base = 16;
        *decimal = false;
        ++text;
    }
    if (text == end)
        return false;
    long long value = 0;
    for (; text < end; ++text) {
        int digit;
        if (*text >= L'0' && *text <= L'9')
            digit = *text - L'0';
        else if (base == 16 && *text >= L'a' && *text <= L'f')
            digit = *text - L'a' + 10;
        else if (base == 16 && *text >= L'A' && *text <= L'F')
            digit = *text - L'A' + 10;
        else
            return false;
        value = value * base + digit;
        if (value > INT_MAX)
            return false;
    }
    *number = int(value);
    return true;
}

}  // namespace

wchar_t* ZrGetPathRoot(wchar_t* buffer, const wchar_t* path, int bytes) {
    if (bytes >= 2)
        buffer[0] = 0;
    if (!path)
        return buffer;
    int length = 0;
    if (path[0] && path[1] == L':') {
        length = 2;
    } else if (path[0] == L'\\' && path[1] == L'\\') {
        const wchar_t* server = ZrStrChr(path + 2, L'\\');
        if (!server)
            return buffer;
        const wchar_t* share = ZrStrChr(server + 1, L'\\');
        length = share ? int(share - path) : ZrStrLen(path);
    }
    if (length == 0 || (length + 1) * 2 > bytes)
        return buffer;
    ZrStrCpy(buffer, path, (length + 1) * 2);
    return buffer;
}

ZrPlayListReader::~ZrPlayListReader() {
    Close();
}

void ZrPlayListReader::Close() {
    std::free(allocated);
    std::free(bytes);
    allocated = nullptr;
    bytes = nullptr;
    pending = nullptr;
    cursor = nullptr;
    folder[0] = 0;
    root[0] = 0;
    kind = KindNone;
}

wchar_t* ZrPlayListReader::NextLine() {
    if (!cursor)
        return nullptr;
    wchar_t* p = cursor;
    while (*p == L'\r' || *p == L'\n')
        ++p;
    if (!*p) {
        cursor = nullptr;
        return nullptr;
    }
    wchar_t* line = p;
    while (*p && *p != L'\r' && *p != L'\n')
        ++p;
    if (*p) {
        *p++ = 0;
        cursor = p;
    } else {
        cursor = p;  // the next call finds the end
    }
    return line;
}

bool ZrPlayListReader::Open(const ZrFileName& path) {
    Close();
    int count = 0;
    bytes = *path.member ? ReadListMember(path.container, path.member, &count)
                         : ReadListFile(path.container, &count);
    if (!bytes)
        return false;
    wchar_t* text = nullptr;
    if (!ZrDecodeText(bytes, &text, &allocated, count) || !text) {
        Close();
        return false;
    }
    cursor = text;
    wchar_t* first = NextLine();
    if (!first) {
        Close();
        return false;
    }
    // A plain M3U list keeps its first line as an entry: look at a copy.
    wchar_t trimmed[64];
    ZrStrCpy(trimmed, first, sizeof(trimmed));
    ZrStrTrim(trimmed);
    if (ZrStrLen(first) < 60 && ZrStrCmp(trimmed, ZrmHeader) == 0) {
        kind = KindZrm;
    } else if (ZrStrLen(first) < 60 && ZrStrCmp(trimmed, L"#EXTM3U") == 0) {
        kind = KindM3u;
    } else if (ZrIsM3uExt(ZrGetExt(path.container)) || ZrIsM3uExt(path.GetMemberExt())) {
        kind = KindM3u;
        if (*first != L'#')
            pending = first;
    } else {
        Close();
        return false;
    }
    // Entries of a list inside an archive stay as written.
    if (!ZrIsArchivePath(ZrGetExt(path.container))) {
        ZrGetFolder(folder, path.container, sizeof(folder));
        ZrGetPathRoot(root, path.container, sizeof(root));
    }
    return true;
}

bool ZrPlayListReader::ReadNext(ZrPlayListEntry& entry) {
    entry.Reset();
    if (!cursor && !pending)
        return false;
    if (kind == KindZrm)
        return ReadZrmEntry(entry);
    if (kind == KindM3u)
        return ReadM3uEntry(entry);
    return false;
}

bool ZrPlayListReader::ReadZrmEntry(ZrPlayListEntry& entry) {
    wchar_t* line;
    // Comments and empty lines are skipped everywhere.
    auto next = [&]() -> wchar_t* {
        wchar_t* l;
        while ((l = NextLine()) && *l == L';') {
        }
        return l;
    };
    line = next();
    if (!line)
        return false;
    if (ZrStrLen(line) < 2 || !IsAbsoluteListPath(line + 2)) {
        cursor = nullptr;
        return false;
    }
    const wchar_t* container = line + 2;
    const wchar_t* member = L"";
    const wchar_t* title = L"";
    const wchar_t* artist = L"";
    bool ended = false;
    for (int index = 1; index <= 10; ++index) {
        line = next();
        if (!line) {
            ended = true;  // cut short by the end of the text: still an entry
            break;
        }
        if (ZrStrLen(line) < 2) {
            ended = true;  // the separator came early
            break;
        }
        const wchar_t* value = line + 2;
        switch (index) {
        case 1: member = value; break;
        case 2: title = value; break;
        case 3: artist = value; break;
        case 4: {
            int ms = ZrStrToInt(value, -1);
            entry.length = ms < 0 ? -1 : ms;
            break;
        }
        case 5: entry.module = ZrMidiModuleFromShortName(value); break;
        case 6:
            if (ZrStrToInt(value, 0))
                entry.companions |= ZrCompanionMimpiWrd;
            break;
        case 7:
            if (ZrStrToInt(value, 0))
                entry.companions |= ZrCompanionSherryWrd;
            break;
        case 8:
            switch (ZrStrToInt(value, 0)) {
            case 1: entry.companions |= ZrCompanionTxt; break;
            case 2: entry.companions |= ZrCompanionLrc; break;
            case 3: entry.companions |= ZrCompanionKra; break;
            default: break;
            }
            break;
        case 9:
            if (ZrStrToInt(value, 0))
                entry.companions |= ZrCompanionNeoWrd;
            break;
        case 10: entry.played = ZrStrToInt(value, 0) != 0; break;
        }
    }
    while (!ended && (line = NextLine()) && ZrStrLen(line) >= 2) {
    }
    entry.path.Set(container, member);
    entry.SetText(title, artist);
    return true;
}

bool ZrPlayListReader::ReadM3uEntry(ZrPlayListEntry& entry) {
    // The "#EXTINF:" values, copied: the line they came from stays in the text.
    int length = -1;
    wchar_t infoTitle[1024] = {};
    wchar_t infoArtist[1024] = {};
    for (;;) {
        wchar_t* line = pending;
        pending = nullptr;
        if (!line)
            line = NextLine();
        if (!line)
            return false;
        if (ZrStrNCmp(line, L"#EXTINF:", 8) == 0) {
            wchar_t* info = line + 8;
            wchar_t* rest = nullptr;
            ZrStrTok(info, L",", &rest);
            int seconds = ZrStrToInt(info, -1);
            // A length beyond what milliseconds hold in 32 bits counts as unknown.
            length = (seconds < 0 || seconds > INT_MAX / 1000) ? -1 : seconds * 1000;
            infoTitle[0] = 0;
            infoArtist[0] = 0;
            if (rest) {
                // The list writer joins artist and title with " - "; a '-' inside
                // a name ("Jay-Z", "Jean-Michel") does not split it.
                wchar_t* dash = ZrStrStr(rest, L" - ");
                if (dash) {
                    *dash = 0;
                    ZrStrCpy(infoArtist, rest, sizeof(infoArtist));
                    ZrStrCpy(infoTitle, dash + 3, sizeof(infoTitle));
                } else {
                    ZrStrCpy(infoTitle, rest, sizeof(infoTitle));
                }
                ZrStrTrim(infoArtist);
                ZrStrTrim(infoTitle);
            }
            continue;
        }
        if (*line == L'#')
            continue;
        ZrStrTrim(line);
        if (!*line)
            continue;
        wchar_t resolved[260];
        wchar_t subTitle[1024];
        ResolveM3uLine(line, resolved, sizeof(resolved), subTitle, sizeof(subTitle));
        // A member of an archive is written as the command line and DDE name
        // it ("songs.tar>dir/a.mpc"): no file name holds a '>'. Its folders
        // keep their '/'.
        wchar_t* arrow = IsUrl(resolved) ? nullptr : ZrStrChr(resolved, L'>');
        if (arrow) {
            *arrow = 0;
            entry.path.Set(resolved, ZrBackslashToSlash(arrow + 1));
        } else {
            entry.path.SetPath(resolved);
        }
        entry.length = length;
        entry.SetText(*infoTitle ? infoTitle : subTitle, infoArtist);
        return true;
    }
}

void ZrPlayListReader::ResolveM3uLine(wchar_t* line, wchar_t* resolved, int bytes, wchar_t* title,
                                      int titleBytes) const {
    title[0] = 0;
    resolved[0] = 0;
    // A "file:" URI is a local path; other URLs are kept as written (opening
    // them is the stream code's).
    wchar_t local[MAX_PATH];
    DWORD localLength = MAX_PATH;
    if (ZrStrNCmpI(line, L"file:", 5) == 0) {
        if (FAILED(PathCreateFromUrlW(line, local, &localLength, 0)))
            return;
        line = local;
    } else if (IsUrl(line)) {
        if (ZrStrLen(line) < bytes / 2)
            ZrStrCpy(resolved, line, bytes);
        return;
    }
    ZrSlashToBackslash(line);
    // A CD track ("E:\::AudioCD::0005") is a path of its own, not a sub-song.
    bool cdTrack = ZrStrStrI(line, L"::AudioCD::") != nullptr;
    wchar_t* subSong = cdTrack ? nullptr : ZrStrStr(line, L"::");
    if (subSong) {
        *subSong = 0;
        subSong += 2;
    }

    wchar_t path[MAX_PATH];
    if (line[0] == L'\\' && line[1] != L'\\' && *root) {
        wchar_t combined[MAX_PATH];
        if (!PathCombineW(combined, root, line) || !PathCanonicalizeW(path, combined))
            return;
    } else if (PathIsRelativeW(line) && *folder) {
        wchar_t combined[MAX_PATH];
        if (!PathCombineW(combined, folder, line) || !PathCanonicalizeW(path, combined))
            return;
    } else if (ZrStrLen(line) < MAX_PATH) {
        ZrStrCpy(path, line, sizeof(path));
    } else {
        return;
    }
    if (cdTrack) {
        ZrStrCpy(resolved, path, bytes);
        return;
    }
    if (!subSong) {
        ZrStrCpy(resolved, path, bytes);
        return;
    }

    int number = 0;
    wchar_t* comma = ZrStrChr(subSong, L',');
    if (comma) {
        *comma = 0;
        const wchar_t* type = subSong;
        const wchar_t* numberText = comma + 1;
        const wchar_t* numberEnd = ZrStrChr(numberText, L',');
        const wchar_t* titleText = nullptr;
        if (numberEnd) {
            titleText = numberEnd + 1;
        } else {
            numberEnd = numberText + ZrStrLen(numberText);
        }
        bool decimal = true;
        if (!ParseSubSongNumber(numberText, numberEnd, &number, &decimal))
            return;
        wchar_t typeText[64];
        ZrStrCpy(typeText, type, sizeof(typeText));
        ZrStrTrim(typeText);
        if (!(decimal && ZrStrCmpI(typeText, L"nsf") == 0))
            ++number;
        if (titleText) {
            // The title runs to the next ',' that no '\' escapes.
            int out = 0;
            int room = titleBytes / 2 - 1;
            for (const wchar_t* p = titleText; *p && out < room; ++p) {
                if (*p == L'\\' && p[1] == L',') {
                    title[out++] = L',';
                    ++p;
                    continue;
                }
                if (*p == L',')
                    break;
                title[out++] = *p;
            }
            title[out] = 0;
            ZrStrTrim(title);
        }
    } else {
        number = ZrStrToInt(subSong, 0);
    }
    if (number > 0)
        ZrSPrintf(resolved, bytes, L"%s::%04d", path, number);
}
