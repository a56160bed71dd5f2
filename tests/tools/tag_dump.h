// What tagdump prints for a play item (a file, "archive>member", a CUE track
// "sheet.cue::0003" or a song "file::0002" of a multi-song file): its tags as
// the player reads them, from the plug-ins the process-wide managers hold,
// the built-in reader of the extension and the sub-song table beside the
// file. An extension nothing in the program plays is read by its built-in
// reader alone. Shared by the tagdump program, the media tests and the
// benchmark.
#pragma once

#include <string>

enum TagDumpResult {
    TagDumpDone = 0,
    TagDumpNoReader = 1,
    TagDumpUnreadable = 2
};

// Reads the item and appends one UTF-8 line per tag to out: well-known tags
// in table order, then the other tags in arrival order, then
// "Picture=<type> <MIME> <bytes>" per picture. CR and LF in values appear as
// the two characters \r and \n.
TagDumpResult DumpTags(const wchar_t* path, std::string& out);
// The same followed by "Length=<ms>" (the song's length as its sub-song table
// or the decoder gives it, the CUE track's range; -1 unknown) and
// "Songs=<n>" (the songs the file holds as the play list lists them).
TagDumpResult DumpPlayItem(const wchar_t* path, std::string& out);
// The same for bytes already in memory under a file name.
TagDumpResult DumpTagBytes(const void* data, size_t size, const wchar_t* name, std::string& out);
// A play list (ZRM, M3U, M3U8), CUE sheet or song list (".pls") at path (a
// file or "archive>member") read through the player's readers: one UTF-8
// line per entry, "<n> <path> <title> <length ms>" (n from 1, the path as
// "container>member" inside an archive, a song-list entry as "file::NNNN",
// the length -1 when unknown), then "Entries=<n>". TagDumpNoReader when the
// file is no list.
TagDumpResult DumpList(const wchar_t* path, std::string& out);
