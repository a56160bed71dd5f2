/*
 * Turns the side files of a song file into ZrSongInfo entries, one per sub-song. ZrSongList parses
 * a .pls or .m3u at once. ZrTagReader prefers a tag file, read as an ini, and falls back to a
 * ZrSongList when the ini has no sections; with an ini, SelectSection picks the song's section and
 * LoadSongInfo builds the entries at the first query. Both readers share the field parsers. Times
 * are in 100-ns units with -1 for none, and sub-song numbers start at 1.
 */
#include "media/sub_song_table.h"

#include <windows.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"

// Empty until the first OpenCdPlayerIni, which then fills in cdplayer.ini in the Windows folder; a
// path put here before that call is used as it is.
wchar_t ZrCdTitleFilePath[260];

namespace {

// A longer file is cut here, not refused. The bound also keeps the sizes within the int and
// uint32_t they are cast to.
constexpr int64_t MaxSideFileBytes = 16 * 1024 * 1024;

// The whole file (at most 16 MiB) followed by four zero bytes (malloc); null
// when it cannot be read.
unsigned char* ReadWholeFile(IGixFile* file, int* count) {
    const void* data = nullptr;
    uint64_t size = 0;
    // A file that already lies in memory is still copied, because the caller frees the result and
    // the four zero bytes need room behind the data.
    if (file->GetBuffer(&data, &size) && data) {
        if (size > uint64_t(MaxSideFileBytes))
            size = MaxSideFileBytes;
        auto* copy = static_cast<unsigned char*>(std::malloc(size_t(size) + 4));
        if (!copy)
            return nullptr;
        std::memcpy(copy, data, size_t(size));
        std::memset(copy + size, 0, 4);
        *count = int(size);
        return copy;
    }
    int64_t total = file->GetSize();
    if (total < 0 || file->Seek(0, GixSeekBegin) != 0)
        return nullptr;
    if (total > MaxSideFileBytes)
        total = MaxSideFileBytes;
    auto* bytes = static_cast<unsigned char*>(std::malloc(size_t(total) + 4));
    if (!bytes)
        return nullptr;
    uint32_t done = total > 0 ? file->Read(bytes, uint32_t(total)) : 0;
    // The zeros go behind the bytes that were really read, so a short read leaves no uninitialized
    // bytes before the end mark.
    std::memset(bytes + done, 0, 4);
    *count = int(done);
    return bytes;
}

// The caller owns the returned file and must release it. A null folder gives null, just like a
// missing file.
IGixFile* OpenSideFile(IGixFolder* folder, const wchar_t* name) {
    IGixFile* file = nullptr;
    if (!folder || !folder->OpenFile(name, &file))
        return nullptr;
    return file;
}

// The song file's name into a 260-character buffer; false when it is longer.
bool GetSongFileName(IGixFile* file, wchar_t* name) {
    if (!file)
        return false;
    // The size is in bytes: 520 are 260 characters of two bytes each.
    uint32_t needed = file->GetFileName(name, 520);
    return needed > 0 && needed <= 519 && *name;
}

bool IsBlank(wchar_t ch) {
    return ch == L' ' || ch == L'\t';
}

// A song number: decimal, or '$' and hexadecimal digits, with blanks around
// it; nothing else may follow. False when malformed.
bool ParseSongNumber(const wchar_t* text, int* number, bool* decimal) {
    // " 12 " gives 12 as decimal and "$1F" gives 31 as not decimal. Callers use that flag to
    // choose the counting base, as hexadecimal numbers count from 0.
    while (IsBlank(*text))
        ++text;
    int base = 10;
    *decimal = true;
    if (*text == L'$') {
        base = 16;
        *decimal = false;
        ++text;
    }
    long long value = 0;
    int digits = 0;
    for (;; ++text, ++digits) {
        int digit;
        if (*text >= L'0' && *text <= L'9')
            digit = *text - L'0';
        else if (base == 16 && *text >= L'a' && *text <= L'f')
            digit = *text - L'a' + 10;
        else if (base == 16 && *text >= L'A' && *text <= L'F')
            digit = *text - L'A' + 10;
        else
            break;
        value = value * base + digit;
        // Tested after each digit, so value cannot overflow however long the text is. The bound of
        // INT_MAX - 1 leaves room for the callers' number + 1.
        if (value > INT_MAX - 1)
            return false;
    }
    while (IsBlank(*text))
        ++text;
    // Without a digit, as in an empty text or a lone '$', there is no number.
    if (digits == 0 || *text)
        return false;
    *number = int(value);
    return true;
}

// Copies a title up to its first ',' that no '\' escapes ('\' takes the next
// character as it is, a TAB becomes a blank), trimmed; returns the text after
// that ',', or null when the title ran to the end.
const wchar_t* ReadEscapedTitle(const wchar_t* text, wchar_t* title, int bytes) {
    int out = 0;
    // Counted in characters, with one kept for the closing NUL.
    int room = bytes / 2 - 1;
    const wchar_t* p = text;
    const wchar_t* rest = nullptr;
    for (; *p; ++p) {
        wchar_t ch = *p;
        // "A\,B,3:20" gives the title "A,B" and returns "3:20". A '\' at the very end of the text
        // has nothing to escape and is kept.
        if (ch == L'\\' && p[1]) {
            ch = *++p;
        } else if (ch == L',') {
            rest = p + 1;
            break;
        }
        if (ch == L'\t')
            ch = L' ';
        // A title that is too long loses its end, but the scan goes on, so the ',' and the fields
        // after it are still found.
        if (out < room)
            title[out++] = ch;
    }
    title[out] = 0;
    ZrStrTrim(title);
    return rest;
}

// The next comma-separated field (trimmed, in place); null past the last.
wchar_t* NextField(wchar_t** cursor) {
    // "3:20,,5" gives "3:20", an empty text, "5" and then null. An empty field thus differs from a
    // missing one, and later fields keep their place.
    if (!*cursor)
        return nullptr;
    wchar_t* field = *cursor;
    wchar_t* comma = ZrStrChr(field, L',');
    if (comma) {
        *comma = 0;
        *cursor = comma + 1;
    } else {
        *cursor = nullptr;
    }
    return ZrStrTrim(field);
}

// A loop field: a loop length, or with a trailing '-' the time the loop
// starts, which becomes the length up to the song's end.
void ReadLoopField(wchar_t* field, int64_t* loopLength, int64_t* loopStart) {
    // "0:30-" sets a loop start of 30 s and leaves the length at -1 until ApplyLoopStart; "0:30"
    // sets a loop length of 30 s and clears the start.
    int length = ZrStrLen(field);
    if (length > 0 && field[length - 1] == L'-') {
        field[length - 1] = 0;
        *loopStart = ZrParseSongTime(field);
        *loopLength = -1;
    } else {
        *loopLength = ZrParseSongTime(field);
        *loopStart = -1;
    }
}

// Must run after the entry's length is known: a length of 200 s and a loop start of 30 s give a
// loop of 170 s. With no length, or a start at or past the end, there is no loop.
void ApplyLoopStart(ZrSongInfo* entry, int64_t loopStart) {
    if (loopStart < 0)
        return;
    entry->loopLength =
        (entry->length >= 0 && loopStart < entry->length) ? entry->length - loopStart : -1;
}

// Title, length, loop, fade and loop count of one sub-song.
void ReadSongFields(ZrSongInfo* entry, const wchar_t* text) {
    // "Intro,1:05,0:20-,5" gives a length of 65 s, a loop of 65 - 20 = 45 s and a fade of 5 s. The
    // loop count is missing there and keeps its value.
    wchar_t title[1024];
    const wchar_t* rest = ReadEscapedTitle(text, title, sizeof(title));
    // An empty title is not stored, so that LoadSongInfo can later see it is absent and make one
    // from the file's title.
    if (*title)
        entry->info->SetValue(L"Title", title);
    wchar_t fields[1024];
    ZrStrCpy(fields, rest ? rest : L"", sizeof(fields));
    // Without a ',' after the title the cursor is null, each NextField below returns null, and the
    // entry's times stay as they were.
    wchar_t* cursor = rest ? fields : nullptr;
    int64_t loopStart = -1;
    if (wchar_t* field = NextField(&cursor))
        entry->length = ZrParseSongTime(field);
    if (wchar_t* field = NextField(&cursor))
        ReadLoopField(field, &entry->loopLength, &loopStart);
    if (wchar_t* field = NextField(&cursor))
        entry->fade = ZrParseSongTime(field);
    if (wchar_t* field = NextField(&cursor))
        entry->loopCount = ZrStrToInt(field, -1);
    ApplyLoopStart(entry, loopStart);
}

// One key of a file's (or a sub-song's) own description; the loop start of a
// "@loop" with a trailing '-' is handed back to be applied afterwards.
void ApplyFileKey(ZrSongInfo* entry, const wchar_t* key, const wchar_t* value, int64_t* loopStart) {
    // A copy, because ReadLoopField cuts the trailing '-' out of the text it is given.
    wchar_t text[2048];
    ZrStrCpy(text, value, sizeof(text));
    ZrStrTrim(text);
    if (ZrStrCmpI(key, L"@length") == 0) {
        entry->length = ZrParseSongTime(text);
    } else if (ZrStrCmpI(key, L"@loop") == 0) {
        // The start cannot be turned into a length yet, as an "@length" key may still follow.
        ReadLoopField(text, &entry->loopLength, loopStart);
    } else if (ZrStrCmpI(key, L"@fadeout") == 0) {
        entry->fade = ZrParseSongTime(text);
    } else if (ZrStrCmpI(key, L"@loopcount") == 0) {
        entry->loopCount = ZrStrToInt(text, -1);
    } else {
        // A key that is none of the four above is a tag and is stored under its own name.
        entry->info->SetValue(key, value);
    }
}

bool ParseHex(const wchar_t* text, uint32_t* value) {
    if (!*text)
        return false;
    uint32_t result = 0;
    for (const wchar_t* p = text; *p; ++p) {
        int digit;
        if (*p >= L'0' && *p <= L'9')
            digit = *p - L'0';
        else if (*p >= L'a' && *p <= L'f')
            digit = *p - L'a' + 10;
        else if (*p >= L'A' && *p <= L'F')
            digit = *p - L'A' + 10;
        else
            return false;
        // A value above 0x0FFFFFFF has no room for another digit in 32 bits. Leading zeros do not
        // count against this, so "000000001" still reads as 1.
        if (result > 0x0FFFFFFF)
            return false;
        result = result * 16 + digit;
    }
    *value = result;
    return true;
}

// Orders songs by rising number. Comparing instead of subtracting avoids an overflow between
// distant numbers.
class ByNumber : public ZrArray::Compare {
public:
    int Cmp(const void* a, const void* b) override {
        int x = static_cast<const ZrSongInfo*>(a)->number;
        int y = static_cast<const ZrSongInfo*>(b)->number;
        return x < y ? -1 : x > y ? 1 : 0;
    }
};

// Compares a plain int with a song's number in the same sense as ByNumber, so that lookups agree
// with the sorted order.
class NumberKey : public ZrArray::Compare {
public:
    int Cmp(const void* key, const void* item) override {
        int x = *static_cast<const int*>(key);
        int y = static_cast<const ZrSongInfo*>(item)->number;
        return x < y ? -1 : x > y ? 1 : 0;
    }
};

// The array holds bare pointers that it owns, so the songs are deleted before the array forgets
// them.
void DeleteSongs(ZrArray& songs) {
    for (int i = 0; i < songs.count; ++i)
        delete static_cast<ZrSongInfo*>(songs.Get(i));
    songs.Clear(0);
}

}  // namespace

// Reads "[[h:]m:]s['hundredths]" and answers -1 for anything malformed. "1:02:03'50" is (1 x 60 +
// 2) x 60 + 3 = 3723 s plus 0.50 s, or 37235000000 units.
int64_t ZrParseSongTime(const wchar_t* source) {
    if (!source)
        return -1;
    wchar_t text[2048];
    ZrStrCpy(text, source, sizeof(text));
    ZrStrTrim(text);
    if (!*text)
        return -1;
    double hundredths = 0;
    // The part after the apostrophe counts hundredths and is not a decimal fraction: "3'5" is 3.05
    // s, not 3.5 s. An apostrophe with nothing behind it makes the time invalid.
    if (wchar_t* apostrophe = ZrStrChr(text, L'\'')) {
        *apostrophe = 0;
        wchar_t* end = nullptr;
        const wchar_t* part = apostrophe + 1;
        if (!*part)
            return -1;
        hundredths = wcstod(part, &end);
        if (*end || hundredths < 0)
            return -1;
    }
    wchar_t* parts[3];
    int count = 0;
    wchar_t* rest = text;
    // Stops after three parts; text left in rest then means there was one ':' too many.
    while (rest && count < 3) {
        wchar_t* next = nullptr;
        parts[count++] = ZrStrTok(rest, L":", &next);
        if (!parts[count - 1])
            parts[count - 1] = rest;  // an empty part
        rest = next;
    }
    if (rest)
        return -1;  // more than two ':'
    double seconds = 0;
    for (int i = 0; i < count; ++i) {
        wchar_t* part = parts[i];
        if (!*part)
            return -1;
        wchar_t* end = nullptr;
        double value;
        // Hours and minutes must be plain digits; the last part, the seconds, may have a fraction
        // such as "3.5" but no sign.
        if (i < count - 1) {
            for (const wchar_t* p = part; *p; ++p) {
                if (*p < L'0' || *p > L'9')
                    return -1;
            }
            value = wcstod(part, &end);
        } else {
            if (!((*part >= L'0' && *part <= L'9') || *part == L'.'))
                return -1;
            value = wcstod(part, &end);
            if (*end)
                return -1;
        }
        seconds = seconds * 60 + value;
    }
    double ms = (seconds + hundredths * 0.01) * 1000.0;
    // 9.2e14 ms are 9.2e18 units, just under the largest int64_t, so the rounding below cannot
    // overflow.
    if (ms < 0 || ms > 9.2e14)
        return -1;
    // Decimal fractions are inexact in binary: round to the 100-ns unit.
    return std::llround(ms * 10000.0);
}

// info is given pool, a buffer inside the song itself, to work with, so it must not be used once
// the song is gone.
ZrSongInfo::ZrSongInfo() : info(new ZrMediaInfo(pool, sizeof(pool))) {}

ZrSongInfo::~ZrSongInfo() {
    info->Release();
}

ZrSongList::~ZrSongList() {
    Clear();
}

void ZrSongList::Clear() {
    DeleteSongs(songs);
    fileName[0] = 0;
    highest = 0;
}

// Number 0 asks for the first entry numbered below 2, any other number for an exact match. The
// list stays in file order, so among equal numbers the first entry wins.
ZrSongInfo* ZrSongList::FindSong(int number) const {
    for (int i = 0; i < songs.count; ++i) {
        ZrSongInfo* song = Get(i);
        if (number == 0 ? song->number < 2 : song->number == number)
            return song;
    }
    return nullptr;
}

bool ZrSongList::Read(IGixFile* file, IGixFolder* folder) {
    // Cleared first, so that a failure further down does not leave the songs of an earlier file
    // behind.
    Clear();
    wchar_t name[260];
    if (!GetSongFileName(file, name))
        return false;
    wchar_t listName[260];
    ZrChangeExt(listName, name, L".pls", sizeof(listName));
    bool pls = true;
    IGixFile* list = nullptr;
    if (ZrStrCmpI(listName, name) == 0) {
        list = file;
        // When the song file is itself the .pls, the extra reference balances the Release below,
        // and the caller's file stays open.
        list->AddRef();
    } else if (!(list = OpenSideFile(folder, listName))) {
        ZrChangeExt(listName, name, L".m3u", sizeof(listName));
        list = OpenSideFile(folder, listName);
        pls = false;
    }
    if (!list)
        return false;
    int count = 0;
    unsigned char* bytes = ReadWholeFile(list, &count);
    list->Release();
    if (!bytes)
        return false;
    wchar_t* text = nullptr;
    wchar_t* allocated = nullptr;
    if (!ZrDecodeText(bytes, &text, &allocated, count) || !text) {
        std::free(bytes);
        return false;
    }

    wchar_t* cursor = text;
    while (wchar_t* current = ZrCutLine(cursor)) {

        // A line without "::" names no sub-song; section heads and keys like "Version=2" are
        // passed over this way.
        wchar_t* mark = ZrStrStr(current, L"::");
        if (!mark)
            continue;
        *mark = 0;
        wchar_t* filePart = current;
        wchar_t* fields = mark + 2;
        if (pls) {
            // A .pls line has its key in front, as in "File1=tune.nsf::NSF,5,Title,1:05", while an
            // .m3u line starts with the file name.
            wchar_t* equals = ZrStrChr(filePart, L'=');
            if (!equals)
                continue;
            filePart = ZrStrTrimLeft(equals + 1);
            // A value the ini writer put in quotes (it holds a ';') loses them.
            ZrStrTrimRight(fields);
            const int last = ZrStrLen(fields) - 1;
            // The split at "::" put the opening quote into filePart and the closing one at the end
            // of fields, so both sides are checked and the pair is removed together.
            if (*filePart == L'"' && last >= 0 && fields[last] == L'"') {
                ++filePart;
                fields[last] = 0;
            }
        }
        ZrStrTrim(filePart);
        wchar_t* cursor = fields;
        wchar_t* type = NextField(&cursor);
        wchar_t* numberText = NextField(&cursor);
        int number;
        bool decimal;
        if (!numberText || !ParseSongNumber(numberText, &number, &decimal))
            continue;
        // Brings the number to a count from 1. A decimal 5 stays 5 for an NSF file and becomes 6
        // for other types, "$05" becomes 6 for any type, and an NSF 0 is taken as 1.
        if (!decimal || ZrStrCmpI(type, L"nsf") != 0 || number == 0)
            ++number;
        auto* song = new ZrSongInfo;
        ZrStrCpy(song->fileName, ZrGetFileName(filePart), sizeof(song->fileName));
        song->number = number;
        if (cursor)
            ReadSongFields(song, cursor);
        // A length of 0 marks a song to leave out. It is dropped before it can reach the list or
        // raise highest.
        if (song->length == 0) {
            delete song;
            continue;
        }
        song->info->TrimValues();
        songs.Add(song);
        if (number > highest)
            highest = number;
    }
    std::free(allocated);
    std::free(bytes);
    // A list without one usable entry counts as no list, and fileName stays empty.
    if (songs.count == 0)
        return false;
    ZrStrCpy(fileName, name, sizeof(fileName));
    return true;
}

ZrTagReader::~ZrTagReader() {
    Clear();
}

// Clearing StateLoaded together with the songs makes the next query build them again for the
// section then selected.
void ZrTagReader::DropSongs() {
    DeleteSongs(songs);
    state &= ~StateLoaded;
}

void ZrTagReader::Clear() {
    DropSongs();
    songList.Clear();
    ini.Clear();
    sectionName[0] = 0;
    sectionIndex = -1;
    explicitList = 0;
    state = 0;
    cdPlayerMode = 0;
}

bool ZrTagReader::SelectSection(const wchar_t* source) {
    wchar_t name[260];
    ZrStrCpy(name, source, sizeof(name));
    // "tune.nsf::3" selects the section of tune.nsf, which describes the whole file.
    if (wchar_t* mark = ZrStrStr(name, L"::"))
        *mark = 0;
    DropSongs();
    sectionIndex = -1;
    sectionName[0] = 0;
    uint32_t id = 0;
    // Disc ids are compared as numbers, so letter case and leading zeros in a section's name do
    // not matter.
    bool byId = cdPlayerMode && ParseHex(name, &id) && id != 0;
    // Blanks around a name do not count: the song lists' readers trim the
    // names they give the tag file's sections.
    ZrStrTrim(name);
    for (int i = 0; i < ini.GetSectionCount(); ++i) {
        const wchar_t* section = ini.GetSection(i)->name;
        uint32_t sectionId = 0;
        wchar_t trimmed[260];
        ZrStrCpy(trimmed, section, sizeof(trimmed));
        ZrStrTrim(trimmed);
        bool match = byId ? (ParseHex(section, &sectionId) && sectionId == id)
                          : ZrStrCmpI(trimmed, name) == 0;
        if (match) {
            sectionIndex = i;
            ZrStrCpy(sectionName, section, sizeof(sectionName));
            return true;
        }
    }
    // "[name]" without keys leaves no section, yet its songs' sections
    // ("[name::2]") still describe them.
    const int length = ZrStrLen(name);
    // The "::" must follow the name directly: for "a.nsf" the section "a.nsf::2" counts. An empty
    // name is kept out, as it would match the start of any section.
    for (int i = 0; !cdPlayerMode && length > 0 && i < ini.GetSectionCount(); ++i) {
        const wchar_t* section = ini.GetSection(i)->name;
        if (ZrStrNCmpI(section, name, length) == 0 && ZrStrNCmp(section + length, L"::", 2) == 0) {
            // LoadSongInfo takes -1 as nothing selected, so NoKeysSection has to differ from -1
            // and from the index of a real section.
            sectionIndex = NoKeysSection;
            ZrStrCpy(sectionName, name, sizeof(sectionName));
            return true;
        }
    }
    return false;
}

bool ZrTagReader::Open(IGixFile* file, IGixFolder* folder) {
    Clear();
    wchar_t name[260];
    if (!GetSongFileName(file, name))
        return false;
    wchar_t tagName[260];
    ZrChangeExt(tagName, name, L".tag", sizeof(tagName));
    IGixFile* tag = OpenSideFile(folder, tagName);
    // A tag file named after the song goes before the one shared by the folder.
    if (!tag)
        tag = OpenSideFile(folder, L"taginfo.tag");
    if (tag) {
        int count = 0;
        unsigned char* bytes = ReadWholeFile(tag, &count);
        tag->Release();
        if (bytes) {
            ini.Parse(bytes, count);
            std::free(bytes);
        }
    }
    if (ini.GetSectionCount() > 0) {
        state = StateOpened;
        // The result does not matter here: with sections present the tag file is in use even if
        // none fits this song, and the song list beside it is not read.
        SelectSection(name);
        return true;
    }
    ini.Clear();
    if (!songList.Read(file, folder))
        return false;
    state = StateOpened;
    return true;
}

bool ZrTagReader::OpenCdPlayerIni(uint32_t discId) {
    Clear();
    if (!*ZrCdTitleFilePath) {
        ZrCombinePath(ZrCdTitleFilePath, ZrWindowsFolder, L"cdplayer.ini",
                      sizeof(ZrCdTitleFilePath));
    }
    if (!ini.Load(ZrCdTitleFilePath))
        return false;
    state = StateOpened;
    // Has to be set after Clear, which resets it, and before SelectSection, which then compares
    // the section names as hexadecimal ids.
    cdPlayerMode = 1;
    wchar_t id[16];
    ZrSPrintf(id, sizeof(id), L"%08x", discId);
    if (!SelectSection(id)) {
        Clear();
        return false;
    }
    return true;
}

void ZrTagReader::LoadSongInfo() {
    // Runs once per selected section. With no section selected StateLoaded stays off, and
    // GetSongInfo turns to songList instead.
    if ((state & StateLoaded) || !(state & StateOpened) || sectionIndex == -1)
        return;
    state |= StateLoaded;
    ZrIniSection empty = {};
    // A name without keys gets an empty section, so that the file's own entry is still made and
    // the "name::n" sections are still read.
    ZrIniSection* section = sectionIndex == NoKeysSection ? &empty : ini.GetSection(sectionIndex);
    if (!section)
        return;

    auto* own = new ZrSongInfo;
    ZrStrCpy(own->fileName, sectionName, sizeof(own->fileName));
    int64_t ownLoopStart = -1;
    for (int i = 0; i < section->count; ++i) {
        const wchar_t* key = section->pairs[i].key;
        const wchar_t* value = section->pairs[i].value;
        int number = 0;
        bool decimal = true;
        if (cdPlayerMode) {
            if (ParseSongNumber(key, &number, &decimal) && decimal) {
                auto* song = new ZrSongInfo;
                ZrStrCpy(song->fileName, sectionName, sizeof(song->fileName));
                // Tracks count from 0 in this file, so key "0" describes song 1.
                song->number = number + 1;
                song->info->SetValue(L"Title", value);
                songs.Add(song);
                explicitList = 1;
                continue;
            }
        } else if (ZrStrNCmpI(key, L"@Song", 5) == 0) {
            if (!ParseSongNumber(key + 5, &number, &decimal))
                continue;
            auto* song = new ZrSongInfo;
            ZrStrCpy(song->fileName, sectionName, sizeof(song->fileName));
            // "@Song3" is song 3, "@Song$03" is song 4 and "@Song0" is song 1. The file's type
            // plays no part here, unlike in a song list.
            song->number = (!decimal || number == 0) ? number + 1 : number;
            ReadSongFields(song, value);
            songs.Add(song);
            explicitList = 1;
            continue;
        }
        ApplyFileKey(own, key, value, &ownLoopStart);
    }
    ApplyLoopStart(own, ownLoopStart);
    if (cdPlayerMode) {
        // On a disc the section's title names the album. Stored as Album, it reaches the tracks
        // through CopyTo below, while each track keeps its own title.
        if (!*own->info->Lookup(L"Album") && *own->info->Lookup(L"Title"))
            own->info->SetValue(L"Album", own->info->Lookup(L"Title"));
        uint32_t id = 0;
        if (ParseHex(sectionName, &id) && id != 0) {
            wchar_t text[16];
            ZrSPrintf(text, sizeof(text), L"%08X", id);
            // Overwriting is on just for this tag, so that the id from the section's name replaces
            // a DiscId key in the section.
            own->info->SetOverwrite(1);
            own->info->SetValue(L"DiscId", text);
            own->info->SetOverwrite(0);
        }
    }
    // The file's own entry sits behind the "@Song" entries. Songs added later go after it, so the
    // index stays right for the loop below.
    int ownIndex = songs.count;
    songs.Add(own);

    // Sections "name::n" describe sub-song n further.
    int nameLength = ZrStrLen(sectionName);
    for (int s = 0; s < ini.GetSectionCount(); ++s) {
        if (s == sectionIndex)
            continue;
        ZrIniSection* sub = ini.GetSection(s);
        if (ZrStrNCmpI(sub->name, sectionName, nameLength) != 0)
            continue;
        const wchar_t* suffix = sub->name + nameLength;
        if (!ZrStrStr(suffix, L"::"))
            continue;
        int number = ZrGetSubSongNumber(suffix);
        if (number == 0)
            continue;
        ZrSongInfo* target = nullptr;
        for (int i = 0; i < songs.count && !target; ++i) {
            auto* song = static_cast<ZrSongInfo*>(songs.Get(i));
            if (i == ownIndex || song->number != number || !*song->fileName)
                continue;
            int length = ZrStrLen(song->fileName);
            if (ZrStrNCmpI(sub->name, song->fileName, length) == 0 &&
                ZrStrNCmp(sub->name + length, L"::", 2) == 0)
                target = song;
        }
        bool created = false;
        if (!target) {
            // Once "@Song" keys or disc tracks list the songs, a section for a number not among
            // them adds nothing. Without such a list, "name::2" creates song 2 itself.
            if (explicitList)
                continue;
            target = new ZrSongInfo;
            target->number = number;
            created = true;
        }
        int64_t loopStart = -1;
        // What the section says replaces what the "@Song" line gave the song, so overwriting is on
        // while its keys are applied.
        target->info->SetOverwrite(1);
        for (int i = 0; i < sub->count; ++i) {
            if (ZrStrNCmpI(sub->pairs[i].key, L"@Song", 5) == 0)
                continue;
            ApplyFileKey(target, sub->pairs[i].key, sub->pairs[i].value, &loopStart);
        }
        target->info->SetOverwrite(0);
        ApplyLoopStart(target, loopStart);
        if (created) {
            // As in a song list, a length of 0 leaves the song out. That applies to songs created
            // here; one from an "@Song" line is already in the array.
            if (target->length == 0) {
                delete target;
            } else {
                songs.Add(target);
            }
        }
    }

    const wchar_t* ownTitle = own->info->Lookup(L"Title");
    for (int i = 0; i < songs.count; ++i) {
        auto* song = static_cast<ZrSongInfo*>(songs.Get(i));
        if (song != own) {
            // Must come before CopyTo, which would otherwise fill in the file's bare title. For
            // song 2 of "Tune" this gives "Tune (  2)".
            if (!*song->info->Lookup(L"Title")) {
                wchar_t title[1100];
                ZrSPrintf(title, sizeof(title), L"%s (%3d)", ownTitle, song->number);
                song->info->SetValue(L"Title", title);
            }
            // The file's tags fill in what the song does not say itself; a
            // song's own tag (from the section that describes that song) is
            // never replaced by the file's, or that section could never give
            // a song an artist of its own.
            own->info->CopyTo(song->info);
            // A missing length or fade is taken from the file's entry; the loop length and loop
            // count are not.
            if (song->length == -1)
                song->length = own->length;
            if (song->fade == -1)
                song->fade = own->fade;
        }
        song->info->TrimValues();
    }
    ByNumber order;
    // GetSongInfo looks songs up by number, so the order is set once all of them are added.
    songs.Sort(order, true);
}

ZrSongInfo* ZrTagReader::GetSongInfo(int number) {
    LoadSongInfo();
    if (cdPlayerMode || (state & StateLoaded)) {
        NumberKey key;
        auto* song = static_cast<ZrSongInfo*>(songs.Find(&number, key));
        // A file without a list has one song described by the file's own entry, so a query for
        // song 1 falls back to number 0. With a list, a missing song 1 stays null.
        if (!song && number == 1 && !explicitList) {
            int own = 0;
            song = static_cast<ZrSongInfo*>(songs.Find(&own, key));
        }
        // The entry still belongs to this reader and is deleted by the next SelectSection, Open or
        // Clear.
        return song;
    }
    return songList.FindSong(number);
}

bool ZrTagReader::HasSongList() {
    // explicitList is set while the section is loaded, so loading has to come first. Songs known
    // just from "name::n" sections do not count as a list.
    LoadSongInfo();
    return songList.GetCount() > 0 || explicitList != 0;
}
