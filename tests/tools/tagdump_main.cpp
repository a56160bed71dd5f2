// tagdump ITEM: the play item's tags as the player reads them, one UTF-8 line
// per tag, then its length and song count. The plug-ins are those of the
// player's tree around the program (none: the built-in readers alone).
// ITEM: a file, "archive>member", "sheet.cue::0003" or "file::0002". Exit
// code 0, 1 when no reader applies to the extension, 2 when the item cannot
// be read.
#include <windows.h>

#include <cstdio>
#include <string>

#include "gix/host/gix_system.h"
#include "tag_dump.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fputs("usage: tagdump FILE|ARCHIVE>MEMBER|FILE::NNNN\n", stderr);
        return 2;
    }
    ZrGixSystemInit();
    ZrGixSystemLoadPlugins(nullptr, nullptr);
    std::string out;
    TagDumpResult result = DumpPlayItem(argv[1], out);
    ZrGixSystemDone(false);
    if (result == TagDumpUnreadable)
        fputs("tagdump: cannot read the file\n", stderr);
    fwrite(out.data(), 1, out.size(), stdout);
    return int(result);
}
