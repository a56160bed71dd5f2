#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>

// One key=value pair; key and value share one heap block (key, terminator,
// value, terminator) and value points into it, or, as read from a file, both
// point into the file's text, which the ini file keeps.
struct ZrIniPair {
    wchar_t* key;
    wchar_t* value;
};

class ZrIniSection {
public:
    // The pair of that key (A-Z folded), or null.
    ZrIniPair* FindKey(const wchar_t* key);
    // Nothing for an empty key or an unnamed section; replaces the value of
    // an existing key in place, else appends a pair.
    void Set(const wchar_t* key, const wchar_t* value);
    void Sort();
    // Whether the text lies in the file's text that the section's name and
    // pairs may point into (such texts are not freed on their own).
    bool IsShared(const wchar_t* text) const { return text >= shared && text < sharedEnd; }

    wchar_t* name;
    ZrIniPair* pairs;
    int count;
    int capacity;
    const wchar_t* shared;
    const wchar_t* sharedEnd;
};

// The program's ini file: read whole into memory (ANSI, UTF-8 or UTF-16),
// queried and changed through typed getters and setters, written back in one
// piece by Save (ANSI, or UTF-16LE with a byte-order mark).
//
// A ';' starts a comment anywhere in a line, except that a value written as
// "..." (the line's last character being the closing '"') that contains a ';'
// is taken without its quotes; Save writes every value that contains a ';'
// that way, unless asked not to for a file that other programs read (a song
// list), where quotes would be read as part of the value. Windows' own
// profile functions read such values alike.
class ZrIniFile {
public:
    ZrIniFile();
    ~ZrIniFile();
    ZrIniFile(const ZrIniFile&) = delete;
    ZrIniFile& operator=(const ZrIniFile&) = delete;

    void Clear();
    // Reads at most the first 16 MiB. False, leaving the object empty, when the
    // file cannot be opened or read.
    bool Load(const wchar_t* path);
    // Clears and parses count bytes (the buffer is left as it was).
    void Parse(void* bytes, int count);
    // Writes the file through a temporary file in the same folder that then
    // replaces it, so a failure part-way leaves the old file; the file's
    // hidden and system attributes carry over. When the replace is refused (the
    // file is held open without delete sharing, e.g. by a reader as Load opens
    // it), the file is truncated and written in place instead. No sections:
    // the file is deleted. UTF-16 when unicode is set or some text is not
    // ANSI-safe; sorted first when sort is set. Values holding ';' are
    // quoted unless quoteSemicolons is false. True when the file holds the
    // new content (or, without sections, no longer exists).
    bool Save(const wchar_t* path, bool unicode, bool sort, bool quoteSemicolons = true);

    ZrIniSection* GetSection(int index);
    ZrIniSection* FindSection(const wchar_t* name, bool create);
    int GetSectionCount() const { return count; }

    int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue);
    long long GetInt64(const wchar_t* section, const wchar_t* key, long long defaultValue);
    // Copies the value (or the default) bounded by bytes; returns the byte
    // size of the whole text with its terminator, which may exceed bytes.
    int GetStr(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
               wchar_t* buffer, int bytes);
    // A new buffer (free it with free) with the Base64-decoded value; null and
    // 0 when missing. Returns the byte count, negative when not decodable.
    int GetBinary(const wchar_t* section, const wchar_t* key, unsigned char** data, int* size);

    void SetInt(const wchar_t* section, const wchar_t* key, int value);
    void SetInt64(const wchar_t* section, const wchar_t* key, long long value);
    void SetStr(const wchar_t* section, const wchar_t* key, const wchar_t* text);
    void SetBinary(const wchar_t* section, const wchar_t* key, const void* data, int size);

    void DeleteSection(const wchar_t* name);
    // Deletes target, then copies every pair of source into a new target.
    void CopySection(const wchar_t* target, const wchar_t* source);
    // Sections, and each section's keys, in StrCmpLogicalW order; a merge
    // sort, so names that compare equal keep their order.
    void Sort();
    void SortSection(ZrIniSection* section);

private:
    const wchar_t* FindValue(const wchar_t* section, const wchar_t* key);
    void IndexSections();
    // Parses the bytes and keeps them (malloc, two zero bytes after count):
    // the names and pairs read point into their text.
    void ParseOwned(char* bytes, int count);
    // The position of the section of that name (A-Z folded), or -1.
    int IndexOf(const wchar_t* name) const;
    // A new section; a shared name (in the kept text) is taken as it is.
    ZrIniSection* AddSection(const wchar_t* name, bool shared);

    // Each section's position by a hash of its name upper-cased A-Z; built
    // once there are more sections than a look along the list takes well.
    std::unordered_multimap<uint64_t, int> sectionAt;
    bool indexed = false;

    // The text read (its pairs point into it), and the block that holds it.
    wchar_t* text = nullptr;
    size_t textUnits = 0;
    void* textBlock = nullptr;

    ZrIniSection* sections;
    int count;
    int capacity;
    // The section FindSection found or made last; checked by its name
    // before use, so a list changed since needs no care.
    int lastFound = -1;
};
