/*
 * Turns the tags, lengths and entries of media files and play lists into UTF-8 text, one line for
 * each tag or entry. A path is split into container, member and sub-song number, opened through
 * OpenedItem, and read by ReadItem into a Record, which AppendRecord then prints. DumpTags and
 * DumpPlayItem share that path; DumpTagBytes runs a built-in reader over memory instead, and
 * DumpList walks a sheet or list without reading each entry's file tags itself. Text is appended
 * to out only once reading has succeeded, so a failed call leaves out as it was.
 */
#include "tag_dump.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

#include "base/files/zr_file_name.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/files/memory_file.h"
#include "media/builtin_tag_readers.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "media/play_list_reader.h"
#include "media/sub_song_table.h"
#include "media/tag_fetch.h"
#include "media/track_info_loader.h"
#include "playback/decode_context.h"

namespace {

// Line breaks become the two-character marks \r and \n, which keeps a value of several lines on
// one output line.
void AppendUtf8(std::string& out, const wchar_t* text) {
    std::wstring escaped;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\r')
            escaped += L"\\r";
        else if (*p == L'\n')
            escaped += L"\\n";
        else
            escaped += *p;
    }
    // A zero length makes WideCharToMultiByte fail, so empty text returns before the measuring
    // call.
    if (escaped.empty())
        return;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, escaped.c_str(), int(escaped.size()), nullptr, 0,
                                    nullptr, nullptr);
    std::string utf8(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, escaped.c_str(), int(escaped.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    out += utf8;
}

void AppendLine(std::string& out, const wchar_t* name, const wchar_t* value) {
    AppendUtf8(out, name);
    out += '=';
    AppendUtf8(out, value);
    out += '\n';
}

// Accepts "Picture" alone or followed by digits only: "Picture2" matches, "PictureType" does not.
bool IsPictureTag(const wchar_t* name) {
    if (wcsncmp(name, L"Picture", 7) != 0)
        return false;
    for (const wchar_t* p = name + 7; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return false;
    }
    return true;
}

// The text after key up to the line's end in a picture tag's value.
std::wstring PictureField(const wchar_t* value, const wchar_t* key) {
    // The first match wins, and "Type=" also occurs inside "MIME Type=", so the plain type is
    // found only when it stands first in the value.
    const wchar_t* start = wcsstr(value, key);
    if (!start)
        return L"";
    start += wcslen(key);
    const wchar_t* end = wcschr(start, L'\r');
    return end ? std::wstring(start, end) : std::wstring(start);
}

// Prints in a fixed order: known tags that have a value, then the other tags, then the pictures.
// Pictures are left out of the second pass because the third sums each one up as type, MIME type
// and byte size, for example "Picture=3 image/png 5120".
void AppendRecord(ZrMediaInfo* info, std::string& out) {
    for (int n = 0; n < ZrKnownTagCount; ++n) {
        const wchar_t* known = ZrMediaInfo::GetKnownName(n);
        const wchar_t* value = info->Lookup(known);
        if (value[0])
            AppendLine(out, known, value);
    }
    for (int n = 0; n < info->GetOtherCount(); ++n) {
        const wchar_t* tag = info->GetOtherTag(n);
        // An other tag is stored as its name, a terminating null and then its value, so the value
        // starts one past the name's end.
        if (!IsPictureTag(tag))
            AppendLine(out, tag, tag + wcslen(tag) + 1);
    }
    for (int n = 0; n < info->GetPictureCount(); ++n) {
        wchar_t tagName[32];
        // The first picture has no number and the next ones count from 2, so n = 1 looks up
        // "Picture2".
        if (n == 0)
            wcscpy(tagName, L"Picture");
        else
            swprintf(tagName, 32, L"Picture%d", n + 1);
        const wchar_t* value = info->Lookup(tagName);
        IGixFile* picture = nullptr;
        info->GetPicture(n, &picture);
        std::wstring line = PictureField(value, L"Type=") + L" " +
                            PictureField(value, L"MIME Type=") + L" " +
                            std::to_wstring(picture ? picture->GetSize() : 0);
        // GetPicture hands over a reference, which is given back here; a picture that could not be
        // had is printed with size 0.
        if (picture)
            picture->Release();
        AppendLine(out, L"Picture", line.c_str());
    }
}

// A record over a pool of the caller's frame.
struct Record {
    // info works on the pool inside this same object, so the record must not be copied, and info
    // must not be used after the record's scope ends.
    Record() : info(new ZrMediaInfo(pool, sizeof(pool))) {}
    ~Record() { info->Release(); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    char pool[2048];
    ZrMediaInfo* info;
};

// The opened file and folder of a play item, released with the scope.
struct OpenedItem {
    ~OpenedItem() {
        if (file)
            file->Release();
        if (folder)
            folder->Release();
        // The node is created with the object and needs no null check, unlike file and folder,
        // which stay null when Open stops early.
        node->Release();
    }
    bool Open(const ZrFileName& name) {
        return node->OpenMember(name.container, name.member) &&
               node->OpenFileAndFolder(&file, &folder, node->GetMemberSize());
    }
    ZrArcNode* node = new ZrArcNode;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
};

// Times count in units of 100 ns, 10000 to the millisecond: 15000000 gives 1500. The largest value
// stands for an unknown length and becomes -1.
int64_t Milliseconds(uint64_t time) {
    return time == UINT64_MAX ? -1 : int64_t(time / 10000);
}

// The length in ms of song as the decoder plug-in for the file reports it, -1
// when no decoder opens it or the length is unknown.
int64_t DecodedLength(IGixFile* file, IGixFolder* folder, uint32_t song) {
    ZrDecodeContext context;
    // SelectSong returns the song it really selected; any other number than the one asked for
    // counts as a failure, so another song's length is never reported.
    if (!context.OpenByExt(file, folder, nullptr, nullptr) ||
        context.SelectSong(song, nullptr) != song)
        return -1;
    return Milliseconds(context.GetSoundInfo().length);
}

// Track number of the sheet: its tags as the player shows a CUE track (the
// track's, over them the sheet's sub-song table entry), and its length.
TagDumpResult ReadCueTrack(OpenedItem& item, int number, ZrMediaInfo* info, int64_t* lengthMs) {
    ZrCueSheet sheet;
    ZrCueTrack* track = sheet.Open(item.file) ? sheet.FindTrack(number) : nullptr;
    if (!track)
        return TagDumpUnreadable;
    // The order matters: the table's entry is merged after the track's own tags so that it lies
    // over them.
    info->Merge(*track->info, true);
    ZrTagReader table;
    if (table.Open(item.file, item.folder)) {
        if (ZrSongInfo* entry = table.GetSongInfo(number))
            info->Merge(*entry->info, true);
    }
    info->TrimValues();
    const int64_t start = track->GetStartTime();
    const int64_t end = track->GetEndTime();
    // A negative end means the sheet does not give one. With start 600000000 and end 1800000000
    // the length is 120000 ms; an end at or before the start gives 0.
    if (end >= 0) {
        *lengthMs = end > start ? (end - start) / 10000 : 0;
        return TagDumpDone;
    }
    // The last track of its file runs to the file's end.
    wchar_t folderPart[MAX_PATH];
    ZrGetMemberFolder(folderPart, track->filePath, sizeof(folderPart));
    IGixFolder* trackFolder = nullptr;
    if (folderPart[0]) {
        if (!item.folder || !item.folder->OpenFolder(folderPart, &trackFolder))
            trackFolder = nullptr;
    } else if (item.folder) {
        // The extra reference makes this case equal to an opened folder, so the single Release
        // below fits both.
        trackFolder = item.folder;
        trackFolder->AddRef();
    }
    IGixFile* trackFile = nullptr;
    if (trackFolder && trackFolder->OpenFile(ZrGetMemberName(track->filePath), &trackFile) &&
        trackFile) {
        const int64_t whole = DecodedLength(trackFile, trackFolder, 1);
        // A file of 240000 ms with the track starting at 1800000000 leaves 60000 ms. When the file
        // cannot be opened or measured, *lengthMs keeps the caller's value and the tags still
        // count as read.
        if (whole >= 0)
            *lengthMs = whole > start / 10000 ? whole - start / 10000 : 0;
        trackFile->Release();
    }
    if (trackFolder)
        trackFolder->Release();
    return TagDumpDone;
}

// Reads a play item into info; songs and lengthMs when asked for.
TagDumpResult ReadItem(const wchar_t* path, ZrMediaInfo* info, int* songs, int64_t* lengthMs) {
    ZrFileName name;
    if (!name.FromFullName(path))
        return TagDumpUnreadable;
    OpenedItem item;
    if (!item.Open(name))
        return TagDumpUnreadable;
    wchar_t fileName[MAX_PATH];
    // The returned size is compared with the buffer's size in bytes; a name that needs more is
    // refused instead of being used cut short.
    if (item.file->GetFileName(fileName, sizeof(fileName)) > sizeof(fileName))
        return TagDumpUnreadable;
    const wchar_t* extension = ZrGetExt(fileName);
    const int number = name.GetSubSongNumber();
    if (songs)
        *songs = 1;
    if (lengthMs)
        *lengthMs = -1;

    // Number 0 means the path names no sub-song, so a sheet given as a whole goes on to the
    // general reading below.
    if (ZrIsCueFile(extension) && number > 0) {
        int64_t length = -1;
        const TagDumpResult read = ReadCueTrack(item, number, info, &length);
        if (lengthMs)
            *lengthMs = length;
        return read;
    }

    ZrGix* plugin = nullptr;
    const ZrBuiltinTagReader* row = ZrFindBuiltinTagReader(extension, &plugin);
    if (row || plugin || ZrIsSupportedExt(extension)) {
        // The play list's view of the file: its songs through the plug-in
        // that plays it, each song's tags from the same opening.
        ZrTrackInfoLoader loader;
        // The loader is opened only for a song count or a numbered song, and must be open before
        // GetSongTags. DumpTags on a plain file skips it.
        if (songs || number > 0) {
            const int count = loader.Open(item.node);
            if (songs)
                *songs = count;
        }
        if (number > 0) {
            if (!loader.GetSongTags(number, info, ZrTagAll))
                return TagDumpUnreadable;
        } else if (!item.node->GetMediaInfo(info, ZrTagAll)) {
            return TagDumpUnreadable;
        }
    } else {
        // Nothing in the program plays the extension: its built-in reader
        // alone, as a player with a plug-in for it would read the file.
        row = ZrFindBuiltinTagRow(extension);
        if (!row)
            return TagDumpNoReader;
        ZrRunBuiltinTagReader(*row, item.file, info, ZrTagAll);
        info->TrimValues();
        if (!info->Lookup(L"Title")[0])
            info->SetTitleFromFileName(fileName);
    }
    if (lengthMs) {
        // Without a sub-song number the length is that of song 1. The decoder's answer comes
        // first, and a table entry with a known length then replaces it.
        const uint32_t song = number > 0 ? uint32_t(number) : 1;
        *lengthMs = DecodedLength(item.file, item.folder, song);
        ZrTagReader table;
        ZrSongInfo* entry =
            table.Open(item.file, item.folder) ? table.GetSongInfo(int(song)) : nullptr;
        if (entry && entry->length >= 0)
            *lengthMs = entry->length / 10000;
    }
    return TagDumpDone;
}

}  // namespace

TagDumpResult DumpTagBytes(const void* data, size_t size, const wchar_t* name, std::string& out) {
    // The name serves for its extension, which picks the reader, and for the title when the tags
    // have none; the content comes from data alone.
    const ZrBuiltinTagReader* row = ZrFindBuiltinTagRow(ZrGetExt(name));
    if (!row)
        return TagDumpNoReader;
    ZrGixMemoryFile* file = new ZrGixMemoryFile(data, size, name);
    Record record;
    ZrRunBuiltinTagReader(*row, file, record.info, ZrTagAll);
    record.info->TrimValues();
    if (!record.info->Lookup(L"Title")[0])
        record.info->SetTitleFromFileName(name);
    AppendRecord(record.info, out);
    file->Release();
    return TagDumpDone;
}

TagDumpResult DumpTags(const wchar_t* path, std::string& out) {
    Record record;
    // The null pointers tell ReadItem to leave out the song count and the length, so no decoder is
    // opened just to measure the file.
    const TagDumpResult result = ReadItem(path, record.info, nullptr, nullptr);
    if (result == TagDumpDone)
        AppendRecord(record.info, out);
    return result;
}

TagDumpResult DumpPlayItem(const wchar_t* path, std::string& out) {
    Record record;
    int songs = 1;
    int64_t lengthMs = -1;
    const TagDumpResult result = ReadItem(path, record.info, &songs, &lengthMs);
    if (result != TagDumpDone)
        return result;
    AppendRecord(record.info, out);
    // An unknown length is written as -1.
    out += "Length=" + std::to_string(lengthMs) + "\n";
    out += "Songs=" + std::to_string(songs) + "\n";
    return result;
}

namespace {

void AppendEntry(std::string& out, int number, const wchar_t* path, const wchar_t* title,
                 int64_t lengthMs) {
    out += std::to_string(number) + ' ';
    AppendUtf8(out, path);
    out += ' ';
    AppendUtf8(out, title);
    out += ' ' + std::to_string(lengthMs) + '\n';
}

}  // namespace

TagDumpResult DumpList(const wchar_t* path, std::string& out) {
    ZrFileName name;
    OpenedItem item;
    if (!path || !name.FromFullName(path) || !item.Open(name))
        return TagDumpUnreadable;
    // Inside a container the member's extension decides the kind of list, not the container's.
    const wchar_t* extension = *name.member ? name.GetMemberExt() : name.GetExt();
    int count = 0;
    if (ZrIsCueFile(extension)) {
        ZrCueSheet sheet;
        if (!sheet.Open(item.file))
            return TagDumpNoReader;
        for (int i = 0; i < sheet.GetTrackCount(); ++i) {
            const ZrCueTrack* track = sheet.GetTrack(i);
            const int64_t end = track->GetEndTime();
            // Lengths come from the sheet alone, so a track without an end is written as -1, where
            // DumpPlayItem would measure the audio file.
            AppendEntry(out, ++count, track->filePath, track->info->Lookup(L"Title"),
                        end < 0 ? -1 : (end - track->GetStartTime()) / 10000);
        }
    } else if (ZrStrCmpI(extension, L".pls") == 0) {
        ZrSongList list;
        if (!list.Read(item.file, item.folder))
            return TagDumpNoReader;
        for (int i = 0; i < list.GetCount(); ++i) {
            const ZrSongInfo* song = list.Get(i);
            wchar_t songPath[300];
            // The number is padded to four digits, so song 3 of a file is written as its name
            // followed by "::0003".
            ZrSPrintf(songPath, sizeof(songPath), L"%s::%04d", song->fileName, song->number);
            AppendEntry(out, ++count, songPath, song->info->Lookup(L"Title"),
                        song->length < 0 ? -1 : song->length / 10000);
        }
    } else {
        ZrPlayListReader reader;
        if (!reader.Open(name))
            return TagDumpNoReader;
        ZrPlayListEntry entry;
        // The reader's length is written as it stands, without the division by 10000 used for
        // sheets and song lists.
        while (reader.ReadNext(entry))
            AppendEntry(out, ++count, entry.path.full, entry.title, entry.length);
    }
    // An empty list that opened still succeeds and gives "Entries=0".
    out += "Entries=" + std::to_string(count) + "\n";
    return TagDumpDone;
}
