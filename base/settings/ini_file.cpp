/*
 * Holds an INI file in memory as sections of key and value pairs and writes it back. Load and
 * Parse hand a buffer to ParseOwned, which cuts the decoded text into strings in place, so names
 * and pairs as read point into that one block. Edited or added pairs get blocks of their own, and
 * IsShared tells by address which strings may be freed singly. The getters and setters reach a
 * section through FindSection, which uses a hash index once there are many sections. Pointers to
 * sections and pairs last only until their array grows, shrinks or is sorted.
 */
#include "base/settings/ini_file.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text/base64.h"
#include "base/text/text_encoding.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"

namespace {

// Load reads at most this many bytes; a longer file is cut off here without an error.
const DWORD largestFile = 16 * 1024 * 1024;

// The caller releases the copy with free; null means there was no memory.
wchar_t* CopyText(const wchar_t* text) {
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    wchar_t* copy = static_cast<wchar_t*>(malloc(bytes));
    if (copy)
        memcpy(copy, text, bytes);
    return copy;
}

// Only the key of a pair is freed, because the value lies in the same block behind it. Strings
// inside the loaded text are left alone: they go with the text block in Clear.
void FreeSection(ZrIniSection& section) {
    for (int i = 0; i < section.count; ++i) {
        if (!section.IsShared(section.pairs[i].key))
            free(section.pairs[i].key);
    }
    free(section.pairs);
    if (!section.IsShared(section.name))
        free(section.name);
    section = ZrIniSection{};
}

// Room for one more pair; false when none could be had.
bool GrowPairs(ZrIniSection& section) {
    if (section.count < section.capacity)
        return true;
    // Capacity runs 8, 16, 32 and so on. The result of realloc is held apart until it is known to
    // be valid, so a failure leaves the old list in place and still owned.
    int grown = section.capacity ? section.capacity * 2 : 8;
    ZrIniPair* list = static_cast<ZrIniPair*>(realloc(section.pairs, grown * sizeof(ZrIniPair)));
    if (!list)
        return false;
    section.pairs = list;
    section.capacity = grown;
    return true;
}

// StrCmpLogicalW, which compares character by character through the locale,
// after the part both texts share: identical characters compare equal, so
// that part decides nothing unless it ends inside a run of digits (which is
// read as one number); the cut is moved back before such a run, and before
// anything not ASCII that might count as a digit.
int CompareLogically(const wchar_t* a, const wchar_t* b) {
    // For "a10" and "a1b" two characters are the same, and the cut goes back to 1, so that 10 is
    // compared with 1. From the uncut position "0" would meet "b" and the order would come out
    // reversed.
    size_t same = 0;
    while (a[same] && a[same] == b[same])
        ++same;
    while (same > 0 && (a[same - 1] >= 0x80 || (a[same - 1] >= L'0' && a[same - 1] <= L'9')))
        --same;
    return StrCmpLogicalW(a + same, b + same);
}

template <typename T, typename Name>
void SortByName(T* items, int count, Name name) {
    // Stable, so names that compare equal keep their order. Whole structures are moved, so a
    // pointer to an element may refer to another one afterwards.
    std::stable_sort(items, items + count, [&name](const T& a, const T& b) {
        return CompareLogically(name(a), name(b)) < 0;
    });
}

// Sections with no more than this many are found by a look along the list.
constexpr int linearSections = 8;

// The folding has to agree with ZrStrCmpI: two names that compare equal must give the same hash,
// or IndexOf would miss the section.
uint64_t SectionHash(const wchar_t* name) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the A-Z folded name
    for (; *name; ++name) {
        hash ^= static_cast<uint16_t>(ZrCharUpper(*name));
        hash *= 1099511628211ull;
    }
    return hash;
}

// A value holding ';' is written inside double quotes, so that the comment
// rule of the reader does not cut it.
bool NeedsQuotes(const wchar_t* value) {
    return wcschr(value, L';') != nullptr;
}

// Nothing to write counts as success. The number of bytes is checked as well, since a short write
// must count as a failure.
bool WriteAll(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    return bytes.empty() ||
           (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
            written == bytes.size());
}

// Attributes of the file being replaced that its successor takes over, so that a
// hidden file stays hidden. Read-only is not among them: such a file cannot be
// saved at all.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Save tells the two failures apart: after Refused it tries WriteInPlace, after Failed it gives
// up, because truncating the old file when new content cannot be written would lose it.
enum class Replacement {
    Done,
    Failed,   // the new content could not be written: the old file is left as it was
    Refused,  // no temporary file could be made, or the old file may not be replaced
};

// Writes the bytes to a temporary file in the same folder that then replaces the
// file, so that a write failing part-way (a full disk) leaves the old file whole.
Replacement ReplaceThroughTemporary(const wchar_t* path, const std::string& bytes) {
    // The temporary file shares the folder so that the final move stays on one volume; MoveFileExW
    // is not given the flag that would allow copying to another.
    wchar_t folder[MAX_PATH];
    ZrGetFolder(folder, path, sizeof(folder));
    if (!*folder)
        ZrStrCpy(folder, L".", sizeof(folder));
    wchar_t temporary[MAX_PATH];
    // With 0 as its number, GetTempFileNameW creates the file as well as naming it, so each
    // failing exit after this point has to delete it.
    if (!GetTempFileNameW(folder, L"zri", 0, temporary))
        return Replacement::Refused;
    HANDLE file = CreateFileW(temporary, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(temporary);
        return Replacement::Refused;
    }
    bool complete = WriteAll(file, bytes);
    // The flush comes first in the expression so that it runs even after a failed write. The
    // content should reach the disk before the file takes the place of the old one.
    complete = FlushFileBuffers(file) && complete;
    // Closed before the deletion or the move, as the handle was opened without delete sharing and
    // would block both.
    CloseHandle(file);
    if (!complete) {
        DeleteFileW(temporary);
        return Replacement::Failed;
    }
    // A missing old file gives INVALID_FILE_ATTRIBUTES and has nothing to pass on. If the
    // attributes cannot be set, Refused leads to the in-place save, which leaves them as they are.
    DWORD old = GetFileAttributesW(path);
    if (old != INVALID_FILE_ATTRIBUTES && (old & keptAttributes) &&
        !SetFileAttributesW(temporary, old & keptAttributes)) {
        DeleteFileW(temporary);
        return Replacement::Refused;
    }
    // This fails, for instance, while a reader holds the old file open without delete sharing, as
    // Load does; the result is then Refused, not Failed.
    if (MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Replacement::Done;
    DeleteFileW(temporary);
    return Replacement::Refused;
}

// The plain save: truncates the file and writes it where it is. It works while
// another handle holds the file open with read and write sharing (a reader such
// as Load), and keeps the file's attributes. A write failing part-way leaves the
// file damaged, so it is only the fallback.
bool WriteInPlace(const wchar_t* path, const std::string& bytes) {
    // OPEN_ALWAYS rather than CREATE_ALWAYS: the latter is denied on an existing hidden or system
    // file when those attributes are not passed along.
    HANDLE file =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The file pointer is still at 0 after opening, so SetEndOfFile empties the file before the
    // write.
    bool complete = SetEndOfFile(file) && WriteAll(file, bytes);
    complete = FlushFileBuffers(file) && complete;
    CloseHandle(file);
    return complete;
}

}  // namespace

// Looks along the list and returns the first match. The pointer is into the pairs array, so adding
// a pair or sorting may make it stale.
ZrIniPair* ZrIniSection::FindKey(const wchar_t* key) {
    for (int i = 0; i < count; ++i)
        if (ZrStrCmpI(pairs[i].key, key) == 0)
            return &pairs[i];
    return nullptr;
}

// Handles three cases: a pair still inside the loaded text, a pair with its own block, and a new
// key. An empty key or a section without a name is ignored, and a null value is stored as an empty
// one. When memory runs out, the section's pairs stay as they were.
void ZrIniSection::Set(const wchar_t* key, const wchar_t* value) {
    if (!key || !*key || !name || !*name)
        return;
    if (!value)
        value = L"";
    size_t keyUnits = wcslen(key) + 1;
    size_t valueUnits = wcslen(value) + 1;
    ZrIniPair* pair = FindKey(key);
    // Room is judged by the present value: "abc" takes 4 units, so "xy" with 3 fits and "abcd"
    // with 5 does not. After "xy" is stored the room counts as 3, so going back to "abc" needs a
    // separate block.
    if (pair && IsShared(pair->key)) {
        // A pair as read: a value that fits takes the old one's place in the
        // text, a longer one moves the pair to a block of its own.
        if (wcslen(pair->value) + 1 >= valueUnits) {
            memmove(pair->value, value, valueUnits * sizeof(wchar_t));
            return;
        }
        // The stored key is copied, not the caller's, so its spelling survives an update in
        // different case.
        keyUnits = wcslen(pair->key) + 1;
        wchar_t* block = static_cast<wchar_t*>(malloc((keyUnits + valueUnits) * sizeof(wchar_t)));
        if (!block)
            return;
        memcpy(block, pair->key, keyUnits * sizeof(wchar_t));
        memcpy(block + keyUnits, value, valueUnits * sizeof(wchar_t));
        // The old strings are not freed, since they are part of the text block.
        pair->key = block;
        pair->value = block + keyUnits;
        return;
    }
    if (pair) {
        keyUnits = wcslen(pair->key) + 1;
        if (wcslen(pair->value) + 1 < valueUnits) {
            wchar_t* block = static_cast<wchar_t*>(
                realloc(pair->key, (keyUnits + valueUnits) * sizeof(wchar_t)));
            if (!block)
                return;
            // realloc may have moved the block, so both pointers are set anew; the value's place
            // follows from the length of the key.
            pair->key = block;
            pair->value = block + keyUnits;
        }
        // Reached with or without a new block. A shorter value leaves the block at its size.
        memmove(pair->value, value, valueUnits * sizeof(wchar_t));
        return;
    }
    if (!GrowPairs(*this))
        return;
    wchar_t* block = static_cast<wchar_t*>(malloc((keyUnits + valueUnits) * sizeof(wchar_t)));
    if (!block)
        return;
    memcpy(block, key, keyUnits * sizeof(wchar_t));
    memcpy(block + keyUnits, value, valueUnits * sizeof(wchar_t));
    pairs[count].key = block;
    pairs[count].value = block + keyUnits;
    // Counted last, so that a failed allocation does not leave a half-filled pair in the list.
    ++count;
}

void ZrIniSection::Sort() {
    SortByName(pairs, count, [](const ZrIniPair& pair) { return pair.key; });
}

ZrIniFile::ZrIniFile() : sections(nullptr), count(0), capacity(0) {}

ZrIniFile::~ZrIniFile() {
    Clear();
}

// Returns the object to its empty state, ready for another load. lastFound needs no reset, as
// FindSection checks it against count and the name before use. Clearing text matters for later
// AddSection calls, which take the shared range from it.
void ZrIniFile::Clear() {
    for (int i = 0; i < count; ++i)
        FreeSection(sections[i]);
    free(sections);
    sections = nullptr;
    count = 0;
    capacity = 0;
    sectionAt.clear();
    indexed = false;
    free(textBlock);
    textBlock = nullptr;
    text = nullptr;
    textUnits = 0;
}

// The old content is dropped before the file is opened, so a false result leaves the object empty.
// An empty file is no failure: it gives true and no sections.
bool ZrIniFile::Load(const wchar_t* path) {
    Clear();
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool read = GetFileSizeEx(file, &size) != FALSE;
    DWORD wanted = size.QuadPart > LONGLONG(largestFile) ? largestFile : DWORD(size.QuadPart);
    // Two spare zero bytes keep every decoding inside the buffer.
    char* bytes = read ? static_cast<char*>(malloc(size_t(wanted) + 2)) : nullptr;
    DWORD got = 0;
    // got, not wanted, sets the end of the text, as the file may have become shorter since its
    // size was read.
    read = bytes && ReadFile(file, bytes, wanted, &got, nullptr);
    CloseHandle(file);
    if (!read) {
        free(bytes);
        return false;
    }
    bytes[got] = 0;
    bytes[got + 1] = 0;
    ParseOwned(bytes, int(got));
    return true;
}

// Works on a copy because parsing writes into the text; the caller keeps its bytes. Zero or
// negative counts simply leave the object empty.
void ZrIniFile::Parse(void* bytes, int byteCount) {
    Clear();
    if (byteCount <= 0)
        return;
    char* copy = static_cast<char*>(malloc(size_t(byteCount) + 2));
    if (!copy)
        return;
    memcpy(copy, bytes, size_t(byteCount));
    copy[byteCount] = 0;
    copy[byteCount + 1] = 0;
    ParseOwned(copy, byteCount);
}

// Takes over bytes, which must come from malloc: it is either freed here or kept as textBlock
// until Clear.
void ZrIniFile::ParseOwned(char* bytes, int byteCount) {
    Clear();
    wchar_t* decoded = nullptr;
    wchar_t* allocation = nullptr;
    if (byteCount <= 0 || !ZrDecodeText(bytes, &decoded, &allocation, byteCount) || !decoded) {
        free(allocation);
        free(bytes);
        return;
    }
    // The text stays while the file does: names and pairs point into it.
    if (allocation) {
        free(bytes);
        textBlock = allocation;
    } else {
        textBlock = bytes;
    }
    text = decoded;
    // Counts the final zero too; AddSection derives from it the address range that IsShared tests.
    textUnits = wcslen(decoded) + 1;
    wchar_t* current = nullptr;
    bool inSection = false;
    int currentAt = -1;  // the current section's position once a key made it
    wchar_t* rest = text;
    while (rest) {
        wchar_t* line = ZrStrTok(rest, L"\r\n", &rest);
        if (!line)
            break;
        if (!*line)
            continue;
        // Tabs become spaces throughout, inside values as well, so that the skipping of blanks
        // before a value needs to look for spaces alone.
        for (wchar_t* p = line; *p; ++p)
            if (*p == L'\t')
                *p = L' ';
        ZrStrTrim(line);
        size_t length = wcslen(line);
        if (length >= 2 && line[0] == L'[' && line[length - 1] == L']') {
            line[length - 1] = 0;
            current = ZrStrTrim(line + 1);
            // After "[]" the following pairs are skipped until a header with a name appears.
            inSection = *current != 0;
            // The section is looked up or made when its first key arrives, so a header without
            // keys adds nothing. A repeated header continues the earlier section.
            currentAt = -1;
            continue;
        }
        if (!inSection)
            continue;
        wchar_t* equals = wcschr(line, L'=');
        wchar_t* semicolon = wcschr(line, L';');
        // A semicolon ahead of the equals sign makes the line a comment: "; a=b" is skipped.
        if (!equals || (semicolon && semicolon < equals))
            continue;
        *equals = 0;
        ZrStrTrimRight(line);
        if (!*line)
            continue;
        wchar_t* value = equals + 1;
        while (*value == L' ')
            ++value;
        size_t valueLength = wcslen(value);
        // Quotes are removed only around a value containing a semicolon: "a;b" in quotes is read
        // as a;b, while "ab" keeps its quotes. Otherwise the value ends at the first semicolon.
        if (valueLength >= 2 && value[0] == L'"' && value[valueLength - 1] == L'"' &&
            wcschr(value + 1, L';')) {
            value[valueLength - 1] = 0;
            ++value;
        } else if ((semicolon = wcschr(value, L';'))) {
            *semicolon = 0;
        }
        if (currentAt < 0) {
            ZrIniSection* section = FindSection(current, false);
            if (!section)
                section = AddSection(current, true);
            if (!section)
                continue;
            // A position stays correct when the section array moves, which a pointer would not.
            currentAt = static_cast<int>(section - sections);
        }
        ZrIniSection& section = sections[currentAt];
        // A repeated key keeps its first place in the list but takes the last value.
        if (section.FindKey(line)) {
            section.Set(line, value);
        } else if (GrowPairs(section)) {
            // No copying: both strings were ended with zeros inside the text and stay there until
            // Set moves the pair.
            section.pairs[section.count].key = line;
            section.pairs[section.count].value = value;
            ++section.count;
        }
    }
}

// Without sections the file is deleted, and a file that did not exist counts as success. Sorting
// reorders the object itself, not just the output.
bool ZrIniFile::Save(const wchar_t* path, bool unicode, bool sort, bool quoteSemicolons) {
    if (!path || !*path)
        return false;
    if (count == 0) {
        if (DeleteFileW(path))
            return true;
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (sort)
        Sort();
    // One name, key or value that ANSI cannot hold switches the whole file to UTF-16, even if ANSI
    // was asked for.
    if (!unicode) {
        for (int i = 0; i < count && !unicode; ++i) {
            ZrIniSection& section = sections[i];
            if (!section.name || !*section.name)
                continue;
            unicode = ZrIsNotAnsiSafe(section.name);
            for (int k = 0; k < section.count && !unicode; ++k)
                unicode = ZrIsNotAnsiSafe(section.pairs[k].key) ||
                          ZrIsNotAnsiSafe(section.pairs[k].value);
        }
    }
    std::wstring text;
    for (int i = 0; i < count; ++i) {
        ZrIniSection& section = sections[i];
        if (!section.name || !*section.name)
            continue;
        text += L"[";
        text += section.name;
        text += L"]\r\n";
        for (int k = 0; k < section.count; ++k) {
            text += section.pairs[k].key;
            text += L"=";
            // The value a;b is written as key="a;b", from which ParseOwned takes the quotes off
            // again. Without them it would read back as a.
            if (quoteSemicolons && NeedsQuotes(section.pairs[k].value)) {
                text += L"\"";
                text += section.pairs[k].value;
                text += L"\"";
            } else {
                text += section.pairs[k].value;
            }
            text += L"\r\n";
        }
    }
    std::string bytes;
    if (unicode) {
        // The bytes FF FE mark UTF-16 little-endian, the layout wchar_t text has in memory on
        // Windows.
        bytes.assign("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    } else if (!text.empty()) {
        char* ansi = nullptr;
        int length = ZrWideToAnsiAlloc(text.c_str(), &ansi, -1);
        if (length < 0 || !ansi)
            return false;
        bytes.assign(ansi, size_t(length));
        free(ansi);
    }
    switch (ReplaceThroughTemporary(path, bytes)) {
    case Replacement::Done: return true;
    case Replacement::Failed: return false;
    case Replacement::Refused: break;
    }
    return WriteInPlace(path, bytes);
}

ZrIniSection* ZrIniFile::GetSection(int index) {
    return index >= 0 && index < count ? &sections[index] : nullptr;
}

// A null name is treated as an empty one. With create set, a new section gets its own copy of the
// name; null then means that memory ran out.
ZrIniSection* ZrIniFile::FindSection(const wchar_t* name, bool create) {
    if (!name)
        name = L"";
    // Readers ask for several keys of one section in a row: the section
    // found last is compared first, which spares building its key.
    if (lastFound >= 0 && lastFound < count && ZrStrCmpI(sections[lastFound].name, name) == 0)
        return &sections[lastFound];
    const int at = IndexOf(name);
    if (at >= 0) {
        lastFound = at;
        return &sections[lastFound];
    }
    return create ? AddSection(name, false) : nullptr;
}

// Returns the position or -1. Different names may share a hash, so each candidate is confirmed by
// comparing the names.
int ZrIniFile::IndexOf(const wchar_t* name) const {
    if (!indexed) {
        for (int i = 0; i < count; ++i) {
            if (ZrStrCmpI(sections[i].name, name) == 0)
                return i;
        }
        return -1;
    }
    auto range = sectionAt.equal_range(SectionHash(name));
    for (auto at = range.first; at != range.second; ++at) {
        if (ZrStrCmpI(sections[at->second].name, name) == 0)
            return at->second;
    }
    return -1;
}

// Does not look for an existing section of that name; both callers have done so. With shared set,
// name must lie in the loaded text and is used without copying.
ZrIniSection* ZrIniFile::AddSection(const wchar_t* name, bool shared) {
    if (count == capacity) {
        int grown = capacity < 4 ? 4 : capacity * 2;
        ZrIniSection* list =
            static_cast<ZrIniSection*>(realloc(sections, grown * sizeof(ZrIniSection)));
        if (!list)
            return nullptr;
        memset(list + capacity, 0, (grown - capacity) * sizeof(ZrIniSection));
        sections = list;
        capacity = grown;
    }
    ZrIniSection& section = sections[count];
    section = ZrIniSection{};
    section.shared = text;
    section.sharedEnd = text ? text + textUnits : nullptr;
    section.name = shared ? const_cast<wchar_t*>(name) : CopyText(name);
    // count is still unchanged, so the slot is simply used again by the next call.
    if (!section.name)
        return nullptr;
    lastFound = count;
    ++count;
    // The ninth section is the first to exceed the limit and builds the index. From then on
    // entries are added singly, and the index stays in use until Clear, even if sections are
    // deleted.
    if (indexed)
        sectionAt.emplace(SectionHash(name), lastFound);
    else if (count > linearSections)
        IndexSections();
    return &sections[lastFound];
}

// The result points into the stored pair, so it holds only until that value changes or its section
// goes.
const wchar_t* ZrIniFile::FindValue(const wchar_t* section, const wchar_t* key) {
    ZrIniSection* found = FindSection(section, false);
    if (!found || !key)
        return nullptr;
    ZrIniPair* pair = found->FindKey(key);
    return pair ? pair->value : nullptr;
}

int ZrIniFile::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
    const wchar_t* value = FindValue(section, key);
    return value ? ZrStrToInt(value, defaultValue) : defaultValue;
}

long long ZrIniFile::GetInt64(const wchar_t* section, const wchar_t* key, long long defaultValue) {
    const wchar_t* value = FindValue(section, key);
    return value ? ZrStrToInt64(value, defaultValue) : defaultValue;
}

// The return value is the size in bytes of the full value with its final zero, 8 for "abc",
// whatever fits the buffer. A result above bytes thus shows that the buffer was too small.
int ZrIniFile::GetStr(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                      wchar_t* buffer, int bytes) {
    const wchar_t* value = FindValue(section, key);
    if (!value)
        value = defaultValue ? defaultValue : L"";
    ZrStrCpy(buffer, value, bytes);
    return int((wcslen(value) + 1) * sizeof(wchar_t));
}

// Both outputs are cleared first, so a missing key gives 0, a null pointer and size 0.
int ZrIniFile::GetBinary(const wchar_t* section, const wchar_t* key, unsigned char** data,
                         int* size) {
    *data = nullptr;
    *size = 0;
    const wchar_t* value = FindValue(section, key);
    if (!value)
        return 0;
    return ZrBase64Decode(value, data, size);
}

void ZrIniFile::SetInt(const wchar_t* section, const wchar_t* key, int value) {
    // The longest text, "-2147483648", needs 12 units with its final zero.
    wchar_t text[16];
    ZrSPrintf(text, sizeof(text), L"%d", value);
    SetStr(section, key, text);
}

void ZrIniFile::SetInt64(const wchar_t* section, const wchar_t* key, long long value) {
    // The lowest 64-bit number takes 20 characters, 21 units with the final zero.
    wchar_t text[32];
    ZrSPrintf(text, sizeof(text), L"%lld", value);
    SetStr(section, key, text);
}

void ZrIniFile::SetStr(const wchar_t* section, const wchar_t* key, const wchar_t* text) {
    if (ZrIniSection* found = FindSection(section, true))
        found->Set(key, text);
}

// Stored as Base64. Padding signs at its end survive a reload, since a line is split at its first
// equals sign only.
void ZrIniFile::SetBinary(const wchar_t* section, const wchar_t* key, const void* data, int size) {
    wchar_t* text = nullptr;
    ZrBase64Encode(data, size, &text);
    SetStr(section, key, text ? text : L"");
    free(text);
}

void ZrIniFile::DeleteSection(const wchar_t* name) {
    if (!name)
        name = L"";
    const int i = IndexOf(name);
    if (i < 0)
        return;
    // The index entry goes before the section is freed, because name may be the section's own
    // string. The position picks the right entry among equal hashes.
    if (indexed) {
        auto range = sectionAt.equal_range(SectionHash(name));
        for (auto at = range.first; at != range.second; ++at) {
            if (at->second == i) {
                sectionAt.erase(at);
                break;
            }
        }
    }
    FreeSection(sections[i]);
    memmove(&sections[i], &sections[i + 1], (count - i - 1) * sizeof(ZrIniSection));
    --count;
    // The freed slot still holds a copy of the last section's pointers; zeroing it leaves them
    // with one owner.
    memset(&sections[count], 0, sizeof(ZrIniSection));
    // Positions behind the gap move down by one: after deleting 2, entry 3 becomes 2 and entry 4
    // becomes 3.
    for (auto& entry : sectionAt) {
        if (entry.second > i)
            --entry.second;
    }
}

void ZrIniFile::IndexSections() {
    sectionAt.clear();
    sectionAt.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        sectionAt.emplace(SectionHash(sections[i].name), i);
    indexed = true;
}

// Replaces the target instead of merging into it. The target is deleted even if the source turns
// out to be missing.
void ZrIniFile::CopySection(const wchar_t* target, const wchar_t* source) {
    DeleteSection(target);
    ZrIniSection* from = FindSection(source, false);
    if (!from)
        return;
    // Copy the pairs first: creating the target may move the section array.
    int pairCount = from->count;
    // At least one element is requested, as malloc may answer a size of 0 with null, which would
    // look like a failure.
    ZrIniPair* copies =
        static_cast<ZrIniPair*>(malloc((pairCount ? pairCount : 1) * sizeof(ZrIniPair)));
    if (!copies)
        return;
    for (int i = 0; i < pairCount; ++i) {
        copies[i].key = CopyText(from->pairs[i].key);
        copies[i].value = CopyText(from->pairs[i].value);
    }
    // from is not used beyond this point. An empty source still creates an empty target.
    if (ZrIniSection* to = FindSection(target, true))
        for (int i = 0; i < pairCount; ++i)
            if (copies[i].key && copies[i].value)
                to->Set(copies[i].key, copies[i].value);
    for (int i = 0; i < pairCount; ++i) {
        free(copies[i].key);
        free(copies[i].value);
    }
    free(copies);
}

void ZrIniFile::Sort() {
    SortByName(sections, count, [](const ZrIniSection& section) { return section.name; });
    // Sorting changed the positions the index stores, so it is rebuilt before the next lookup.
    if (indexed)
        IndexSections();
    for (int i = 0; i < count; ++i)
        sections[i].Sort();
}

// Moves pairs only, so the section index stays valid.
void ZrIniFile::SortSection(ZrIniSection* section) {
    if (section)
        section->Sort();
}
