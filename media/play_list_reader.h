// Reads the player's own play lists (ZRM, ANSI; ZRMU, UTF-16) and M3U / M3U8
// lists entry by entry. One thread; the decoded text is held while open.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/play_list_entry.h"

// The root of a path: "X:" for a drive path, "\\server\share" for a UNC path,
// else empty; also empty when it does not fit buffer (bytes). Returns buffer.
wchar_t* ZrGetPathRoot(wchar_t* buffer, const wchar_t* path, int bytes);

class ZrPlayListReader {
public:
    enum Kind {
        KindNone = 0,
        KindZrm = 1,
        KindM3u = 2
    };

    ZrPlayListReader() = default;
    ~ZrPlayListReader();
    ZrPlayListReader(const ZrPlayListReader&) = delete;
    ZrPlayListReader& operator=(const ZrPlayListReader&) = delete;

    // Opens the list and recognises its kind by its first line or, for a
    // plain M3U, by the extension. A list file is read block by block as its
    // entries are asked for, so a list of any length can be read as far as
    // the caller wants (the play list stops at its limit of entries); a list
    // inside an archive is read whole, at most 128 MB. False when the file
    // cannot be read or is no play list.
    bool Open(const ZrFileName& path);
    // The next entry (reset first); false at the end of the list.
    bool ReadNext(ZrPlayListEntry& entry);
    void Close();

    Kind GetKind() const { return kind; }

private:
    enum Encoding {
        Utf16Little,
        Utf16Big,
        Utf8,
        Ansi
    };

    // The next line, terminated inside the text; it stays valid until the
    // next call. Null at the end of the text.
    wchar_t* NextLine();
    // Bytes of the list from where reading stands: from the file, or from a
    // member's bytes. 0 at the end.
    uint32_t ReadBytes(void* buffer, uint32_t count);
    // Appends up to count bytes of the list to bytes; the number appended
    // (fewer only at the end).
    uint32_t AppendBytes(std::string& bytes, uint32_t count);
    // Decides the encoding as the whole text's decoding does (by its mark,
    // else UTF-8 when the whole text is well-formed, else ANSI) and leaves
    // reading after the mark. False when the list cannot be read.
    bool StartText();
    // Decodes the next run of whole lines onto the text, keeping the text
    // from keepFrom on (everything before it goes). False at the end.
    bool DecodeMore(const wchar_t* keepFrom);
    bool ReadZrmEntry(ZrPlayListEntry& entry);
    bool ReadM3uEntry(ZrPlayListEntry& entry);
    void ResolveM3uLine(wchar_t* line, wchar_t* resolved, int bytes, wchar_t* title,
                        int titleBytes) const;

    wchar_t folder[260] = {};  // with its final '\'; empty inside an archive
    wchar_t root[260] = {};
    HANDLE file = INVALID_HANDLE_VALUE;  // a list file, read block by block
    char* memberBytes = nullptr;         // a list inside an archive, read whole (malloc)
    uint32_t memberCount = 0;
    uint32_t memberAt = 0;
    Encoding encoding = Ansi;
    std::string undecoded;      // bytes read and not yet decoded (after the last line break)
    bool endOfBytes = false;    // the bytes ended (the file's end or a zero)
    std::vector<wchar_t> text;  // the decoded text still to read, zero-terminated
    // A line read ahead that starts the next entry: a plain M3U list's first
    // line, or a ZRM entry's first line read with the entry before it.
    wchar_t* pending = nullptr;
    wchar_t* cursor = nullptr;  // where the next line starts; null at the end
    Kind kind = KindNone;
};
