// What tagdump prints for a file: its tags read by the built-in readers into
// a media information record, as the player reads them for the extension.
// Shared by the tagdump program, the media tests and the benchmark.
#pragma once

#include <string>

enum TagDumpResult {
    TagDumpDone = 0,
    TagDumpNoReader = 1,
    TagDumpUnreadable = 2
};

// Reads path and appends one UTF-8 line per tag to out: well-known tags in
// table order, then the other tags in arrival order, then
// "Picture=<type> <MIME> <bytes>" per picture. CR and LF in values appear as
// the two characters \r and \n.
TagDumpResult DumpTags(const wchar_t* path, std::string& out);
// The same for bytes already in memory under a file name.
TagDumpResult DumpTagBytes(const void* data, size_t size, const wchar_t* name, std::string& out);
