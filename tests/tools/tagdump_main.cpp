// tagdump FILE: the file's tags as the player's built-in readers read them,
// one UTF-8 line per tag. Exit code 0, 1 when no reader applies to the
// extension, 2 when the file cannot be read.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tag_dump.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fputs("usage: tagdump FILE\n", stderr);
        return 2;
    }
    std::string out;
    TagDumpResult result = DumpTags(argv[1], out);
    if (result == TagDumpUnreadable)
        fputs("tagdump: cannot read the file\n", stderr);
    fwrite(out.data(), 1, out.size(), stdout);
    return int(result);
}
