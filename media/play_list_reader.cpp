#include "media/play_list_reader.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/files/zr_path.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "media/file_types.h"

namespace {

constexpr uint32_t MaxListBytes = 0x8000000;
const wchar_t ZrmHeader[] = L"ZrMIDI Player Play List";

// A list file is decoded in runs of whole lines of about this many bytes.
constexpr uint32_t BlockBytes = 4 << 20;

// The first MaxListBytes of a member inside an archive, followed by four
// zero bytes (malloc); null when it cannot be read.
char* ReadListMember(const wchar_t* container, const wchar_t* member, uint32_t* count) {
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
    *count = done;
    return data;
}

// Where the text of bytes ends: its first zero (a zero unit in UTF-16).
size_t TextEnd(const std::string& bytes, size_t from, bool utf16) {
    if (!utf16) {
        const size_t zero = bytes.find('\0', from);
        return zero == std::string::npos ? bytes.size() : zero;
    }
    for (size_t at = from; at + 1 < bytes.size(); at += 2) {
        if (bytes[at] == 0 && bytes[at + 1] == 0)
            return at;
    }
    return bytes.size();
}

// The end of the last whole line of bytes[0, end): after its last line feed
// (a whole unit in UTF-16); 0 when there is none. No multi-byte character of
// UTF-8 or of an ANSI code page holds the byte 0x0A.
size_t AfterLastLineFeed(const std::string& bytes, size_t end, bool utf16, bool bigEndian) {
    if (!utf16) {
        const size_t feed = end ? bytes.rfind('\n', end - 1) : std::string::npos;
        return feed == std::string::npos ? 0 : feed + 1;
    }
    for (size_t at = end & ~size_t(1); at >= 2; at -= 2) {
        const unsigned char low = static_cast<unsigned char>(bytes[at - 2 + (bigEndian ? 1 : 0)]);
        const unsigned char high = static_cast<unsigned char>(bytes[at - 2 + (bigEndian ? 0 : 1)]);
        if (low == 0x0A && high == 0)
            return at;
    }
    return 0;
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

// The field a line of a ZRM entry names by its first character: 0 to 9, and
// 10 for "A"; -1 for any other.
int ZrmFieldOf(const wchar_t* line) {
    if (line[0] >= L'0' && line[0] <= L'9')
        return line[0] - L'0';
    if (line[0] == L'A' || line[0] == L'a')
        return 10;
    return -1;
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
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    std::free(memberBytes);
    memberBytes = nullptr;
    memberCount = 0;
    memberAt = 0;
    undecoded.clear();
    undecoded.shrink_to_fit();
    endOfBytes = false;
    text.clear();
    text.shrink_to_fit();
    pending = nullptr;
    cursor = nullptr;
    folder[0] = 0;
    root[0] = 0;
    kind = KindNone;
}

uint32_t ZrPlayListReader::ReadBytes(void* buffer, uint32_t count) {
    if (memberBytes) {
        const uint32_t taken = count < memberCount - memberAt ? count : memberCount - memberAt;
        std::memcpy(buffer, memberBytes + memberAt, taken);
        memberAt += taken;
        return taken;
    }
    DWORD done = 0;
    if (file == INVALID_HANDLE_VALUE || !ReadFile(file, buffer, count, &done, nullptr))
        return 0;
    return done;
}

uint32_t ZrPlayListReader::AppendBytes(std::string& bytes, uint32_t count) {
    // In pieces: a short list costs no block of memory.
    char piece[64 * 1024];
    uint32_t total = 0;
    while (total < count) {
        const uint32_t wanted = std::min<uint32_t>(sizeof(piece), count - total);
        const uint32_t got = ReadBytes(piece, wanted);
        bytes.append(piece, got);
        total += got;
        if (got < wanted)
            break;
    }
    return total;
}

bool ZrPlayListReader::StartText() {
    unsigned char mark[3] = {};
    const uint32_t head = ReadBytes(mark, 3);
    uint32_t skip = 0;
    if (head >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        encoding = Utf8;
        skip = 3;
    } else if (head >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        encoding = Utf16Little;
        skip = 2;
    } else if (head >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
        encoding = Utf16Big;
        skip = 2;
    } else {
        // UTF-8 when the whole text (up to a zero) is well-formed: one pass
        // over it in runs of whole lines, which never cut a character.
        encoding = Utf8;
        std::string bytes(reinterpret_cast<char*>(mark), head);
        bool ended = head < 3;
        while (encoding == Utf8) {
            const size_t end = TextEnd(bytes, 0, false);
            if (end < bytes.size()) {
                bytes.resize(end);
                ended = true;
            }
            if (!ended && bytes.size() >= MaxListBytes &&
                !AfterLastLineFeed(bytes, bytes.size(), false, false)) {
                bytes.resize(MaxListBytes);  // as the decoding ends there
                ended = true;
            }
            const size_t whole = ended ? bytes.size() : AfterLastLineFeed(bytes, end, false, false);
            if (!ZrIsUtf8(bytes.data(), int(whole)))
                encoding = Ansi;
            bytes.erase(0, whole);
            if (ended)
                break;
            ended = AppendBytes(bytes, BlockBytes) == 0;
        }
        // Back to the start.
        if (memberBytes) {
            memberAt = 0;
        } else {
            LARGE_INTEGER start = {};
            if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
                return false;
        }
        return true;
    }
    undecoded.assign(reinterpret_cast<char*>(mark) + skip, head - skip);
    return true;
}

bool ZrPlayListReader::DecodeMore(const wchar_t* keepFrom) {
    const bool utf16 = encoding == Utf16Little || encoding == Utf16Big;
    // Whole lines: at least a block, then on to the next line feed.
    size_t whole = 0;
    while (!endOfBytes) {
        const size_t end = TextEnd(undecoded, 0, utf16);
        if (end < undecoded.size()) {
            undecoded.resize(end);
            endOfBytes = true;
            break;
        }
        if (undecoded.size() >= BlockBytes) {
            whole = AfterLastLineFeed(undecoded, undecoded.size(), utf16, encoding == Utf16Big);
            if (whole)
                break;
            // A run this long without a line break is no list's: the text
            // ends there, as it did when a list was read whole up to it.
            if (undecoded.size() >= MaxListBytes) {
                undecoded.resize(MaxListBytes);
                endOfBytes = true;
                break;
            }
        }
        if (AppendBytes(undecoded, BlockBytes) == 0)
            endOfBytes = true;
    }
    if (endOfBytes)
        whole = utf16 ? undecoded.size() & ~size_t(1) : undecoded.size();
    if (whole == 0 && endOfBytes && undecoded.empty())
        return false;
    // What is left of the text moves to the front; the new lines follow it.
    std::vector<wchar_t> next;
    const size_t kept = keepFrom ? size_t(text.data() + text.size() - 1 - keepFrom) : 0;
    if (kept)
        next.assign(keepFrom, keepFrom + kept);
    if (utf16) {
        const size_t units = whole / 2;
        const size_t at = next.size();
        next.resize(at + units);
        std::memcpy(next.data() + at, undecoded.data(), units * 2);
        if (encoding == Utf16Big) {
            for (size_t n = at; n < next.size(); ++n)
                next[n] = wchar_t(((next[n] & 0xFF) << 8) | ((next[n] >> 8) & 0xFF));
        }
    } else {
        wchar_t* decoded = nullptr;
        const int units = encoding == Utf8
                              ? ZrUtf8ToWideAlloc(undecoded.data(), &decoded, int(whole))
                              : ZrAnsiToWideAlloc(undecoded.data(), &decoded, int(whole));
        if (units < 0)
            return false;
        next.insert(next.end(), decoded, decoded + units);
        std::free(decoded);
    }
    undecoded.erase(0, whole);
    if (endOfBytes)
        undecoded.clear();
    next.push_back(0);
    text.swap(next);
    cursor = text.data();
    return true;
}

wchar_t* ZrPlayListReader::NextLine() {
    if (!cursor)
        return nullptr;
    for (;;) {
        wchar_t* p = cursor;
        while (*p == L'\r' || *p == L'\n')
            ++p;
        wchar_t* line = p;
        while (*p && *p != L'\r' && *p != L'\n')
            ++p;
        // The line may go on in bytes not yet decoded.
        if (!*p && (!endOfBytes || !undecoded.empty())) {
            if (DecodeMore(line))
                continue;
        }
        if (!*line) {
            cursor = nullptr;
            return nullptr;
        }
        if (*p) {
            *p++ = 0;
            cursor = p;
        } else {
            cursor = p;  // the next call finds the end
        }
        return line;
    }
}

bool ZrPlayListReader::Open(const ZrFileName& path) {
    Close();
    if (*path.member) {
        memberBytes = ReadListMember(path.container, path.member, &memberCount);
        if (!memberBytes)
            return false;
    } else {
        file = CreateFileW(path.container, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
    }
    text.assign(1, 0);
    cursor = text.data();
    if (!StartText()) {
        Close();
        return false;
    }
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
    // Comments and empty lines are skipped everywhere; a line kept back for
    // the next entry comes first.
    auto next = [&]() -> wchar_t* {
        if (wchar_t* kept = std::exchange(pending, nullptr))
            return kept;
        wchar_t* l;
        while ((l = NextLine()) && *l == L';') {
        }
        return l;
    };
    // Passes over the rest of a malformed entry: up to and including its
    // separator line, or up to the next entry's first line when the
    // separator is missing. The line after it, or null at the end.
    auto passOver = [&]() -> wchar_t* {
        wchar_t* l;
        while ((l = next()) && ZrStrLen(l) >= 2 && ZrmFieldOf(l) != 0) {
        }
        return l && ZrStrLen(l) < 2 ? next() : l;
    };
    for (wchar_t* line = next(); line;) {
        // An entry whose first line holds no absolute path is passed over,
        // and the entries after it are read.
        if (ZrStrLen(line) < 2 || ZrmFieldOf(line) != 0 || !IsAbsoluteListPath(line + 2)) {
            line = ZrStrLen(line) < 2 ? next() : passOver();
            continue;
        }
        // Copied: a later line may come from the next run of the file.
        const std::wstring container = line + 2;
        std::wstring member;
        std::wstring title;
        std::wstring artist;
        int32_t length = -1;
        int32_t module = 255;
        uint32_t companions = 0;
        bool played = false;
        bool ended = false;
        bool malformed = false;
        for (int index = 1; index <= 10; ++index) {
            line = next();
            // Cut short by the end of the text, or the separator came early:
            // still an entry.
            if (!line || ZrStrLen(line) < 2) {
                ended = true;
                break;
            }
            const int field = ZrmFieldOf(line);
            if (field == 0) {
                // The next entry begins: this one lacks its separator.
                pending = line;
                ended = true;
                break;
            }
            if (field != index) {
                // A line missing or out of its place: the values would land in
                // other fields (a length as the title, a title as the member).
                malformed = true;
                break;
            }
            const wchar_t* value = line + 2;
            switch (index) {
            case 1: member = value; break;
            case 2: title = value; break;
            case 3: artist = value; break;
            case 4: {
                int ms = ZrStrToInt(value, -1);
                length = ms < 0 ? -1 : ms;
                break;
            }
            case 5: module = ZrMidiModuleFromShortName(value); break;
            case 6:
                if (ZrStrToInt(value, 0))
                    companions |= ZrCompanionMimpiWrd;
                break;
            case 7:
                if (ZrStrToInt(value, 0))
                    companions |= ZrCompanionSherryWrd;
                break;
            case 8:
                switch (ZrStrToInt(value, 0)) {
                case 1: companions |= ZrCompanionTxt; break;
                case 2: companions |= ZrCompanionLrc; break;
                case 3: companions |= ZrCompanionKra; break;
                default: break;
                }
                break;
            case 9:
                if (ZrStrToInt(value, 0))
                    companions |= ZrCompanionNeoWrd;
                break;
            case 10: played = ZrStrToInt(value, 0) != 0; break;
            }
        }
        if (malformed) {
            line = passOver();
            continue;
        }
        // Lines after the last field are passed over with the separator.
        if (!ended) {
            line = passOver();
            if (line)
                pending = line;
        }
        entry.path.Set(container.c_str(), member.c_str());
        entry.SetText(title.c_str(), artist.c_str());
        entry.length = length;
        entry.module = module;
        entry.companions = companions;
        entry.played = played;
        return true;
    }
    return false;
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
