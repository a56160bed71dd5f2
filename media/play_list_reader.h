// Reads the player's own play lists (ZRM, ANSI; ZRMU, UTF-16) and M3U / M3U8
// lists entry by entry. One thread; the decoded text is held while open.
#pragma once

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

    // Reads the list (at most 128 MB) and recognises its kind by its first
    // line or, for a plain M3U, by the extension. False when the file cannot
    // be read or is no play list.
    bool Open(const ZrFileName& path);
    // The next entry (reset first); false at the end of the list.
    bool ReadNext(ZrPlayListEntry& entry);
    void Close();

    Kind GetKind() const { return kind; }

private:
    wchar_t* NextLine();
    bool ReadZrmEntry(ZrPlayListEntry& entry);
    bool ReadM3uEntry(ZrPlayListEntry& entry);
    void ResolveM3uLine(wchar_t* line, wchar_t* resolved, int bytes, wchar_t* title,
                        int titleBytes) const;

    wchar_t folder[260] = {};  // with its final '\'; empty inside an archive
    wchar_t root[260] = {};
    void* bytes = nullptr;         // the file's bytes (the text may lie inside)
    wchar_t* allocated = nullptr;  // the text when decoding made a copy
    wchar_t* pending = nullptr;    // a plain M3U list's first line, an entry
    wchar_t* cursor = nullptr;     // where the next line starts; null at the end
    Kind kind = KindNone;
};
