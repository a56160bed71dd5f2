#include "media/companion_files.h"

#include <windows.h>

#include "base/files/file_queries.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "media/file_types.h"
#include "media/lyric_document.h"
#include "media/lyric_searcher.h"
#include "media/play_list_entry.h"

namespace {

bool Exists(const wchar_t* songPath, const wchar_t* ext) {
    wchar_t path[MAX_PATH];
    ZrChangeExt(path, songPath, ext, sizeof(path));
    return ZrFileExists(path);
}

bool IsLyricTxt(const wchar_t* songPath) {
    wchar_t path[MAX_PATH];
    ZrChangeExt(path, songPath, L".txt", sizeof(path));
    return ZrFileExists(path) && ZrIsLyricFile(path);
}

}  // namespace

uint32_t ZrFindCompanionFiles(const wchar_t* songPath, bool all) {
    if (!songPath || !*songPath)
        return 0;
    const wchar_t* ext = ZrGetExt(songPath);
    if (ZrIsPlayListExt(ext) || ZrIsCueFile(ext))
        return 0;
    if (ZrStrChr(songPath, L'>'))
        return 0;

    uint32_t flags = 0;
    if (all) {
        if (Exists(songPath, L".nbf"))
            flags |= ZrCompanionNeoWrd;
        if (Exists(songPath, L".sry"))
            flags |= ZrCompanionSherryWrd;
        if (Exists(songPath, L".wrd") || Exists(songPath, L".dv") || Exists(songPath, L".dvs"))
            flags |= ZrCompanionMimpiWrd;
        if (Exists(songPath, L".kra"))
            return flags | ZrCompanionKra;
        if (Exists(songPath, L".lrc"))
            return flags | ZrCompanionLrc;
        if (IsLyricTxt(songPath))
            flags |= ZrCompanionTxt;
    } else {
        static const struct {
            const wchar_t* ext;
            uint32_t flag;
        } order[] = {{L".nbf", ZrCompanionNeoWrd},   {L".sry", ZrCompanionSherryWrd},
                     {L".wrd", ZrCompanionMimpiWrd}, {L".dv", ZrCompanionMimpiWrd},
                     {L".dvs", ZrCompanionMimpiWrd}, {L".kra", ZrCompanionKra},
                     {L".lrc", ZrCompanionLrc}};
        for (const auto& row : order) {
            if (Exists(songPath, row.ext))
                return row.flag;
        }
        if (IsLyricTxt(songPath))
            flags |= ZrCompanionTxt;
    }
    if (!(flags & ZrCompanionLyrics)) {
        wchar_t found[MAX_PATH];
        if (ZrFindLyricFile(found, sizeof(found), ZrGetFileName(songPath))) {
            const wchar_t* foundExt = ZrGetExt(found);
            if (ZrStrCmpI(foundExt, L".txt") == 0)
                flags |= ZrCompanionTxt;
            else if (ZrStrCmpI(foundExt, L".lrc") == 0)
                flags |= ZrCompanionLrc;
            else
                flags |= ZrCompanionKra;
        }
    }
    return flags;
}
