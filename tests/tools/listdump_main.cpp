// listdump LIST: the entries of a play list (ZRM, M3U, M3U8), CUE sheet or
// song list (".pls") as the player's readers give them, one UTF-8 line per
// entry, "<n> <path> <title> <length ms>", then "Entries=<n>". The plug-ins
// are those of the player's tree around the program (archives need them).
// LIST: a file or "archive>member". Exit code 0 read, 1 not a list, 2 the
// file cannot be read.
#include <windows.h>

#include <cstdio>
#include <string>

#include "gix/host/gix_system.h"
#include "tag_dump.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fputs("usage: listdump LIST|ARCHIVE>MEMBER\n", stderr);
        return 2;
    }
    ZrGixSystemInit();
    ZrGixSystemLoadPlugins(nullptr, nullptr);
    std::string out;
    const TagDumpResult result = DumpList(argv[1], out);
    ZrGixSystemDone(false);
    if (result == TagDumpUnreadable)
        fputs("listdump: cannot read the file\n", stderr);
    else if (result == TagDumpNoReader)
        fputs("listdump: not a play list, CUE sheet or song list\n", stderr);
    fwrite(out.data(), 1, out.size(), stdout);
    return int(result);
}
