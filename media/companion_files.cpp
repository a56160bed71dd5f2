#include "media/companion_files.h"

#include <windows.h>

#include "base/files/file_queries.h"
#include "base/files/folder_names.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "media/file_types.h"
#include "media/lyric_document.h"
#include "media/lyric_searcher.h"
#include "media/play_list_entry.h"

namespace {

// Whether a file on disk exists: in the listing of its folder when one is given.
bool FileExists(const wchar_t* path, const ZrFolderNames* listed) {
    return listed ? listed->Has(path) : ZrFileExists(path);
}

// Whether the song's companion with ext exists: a member of the node's
// archive folder with a node, else a file on disk.
bool Exists(const wchar_t* songPath, ZrArcNode* node, const ZrFolderNames* listed,
            const wchar_t* ext) {
    wchar_t path[MAX_PATH];
    ZrChangeExt(path, songPath, ext, sizeof(path));
    return node ? node->HasMember(path) : FileExists(path, listed);
}

// A ".txt" beside the song that holds lyrics. With a node the text member is
// selected to be read, then the song's member again.
bool IsLyricTxt(const wchar_t* songPath, ZrArcNode* node, const ZrFolderNames* listed) {
    wchar_t path[MAX_PATH];
    ZrChangeExt(path, songPath, L".txt", sizeof(path));
    if (!node)
        return FileExists(path, listed) && ZrIsLyricFile(path);
    if (!node->HasMember(path) || !node->SelectMember(path))
        return false;
    const bool lyric = ZrIsLyricStream(node);
    node->SelectMember(songPath);
    return lyric;
}

}  // namespace

uint32_t ZrFindCompanionFiles(const wchar_t* songPath, ZrArcNode* node, bool all,
                              const ZrFolderNames* listed) {
    if (!songPath || !*songPath)
        return 0;
    if (node || (listed && (!listed->IsComplete() || !listed->Holds(songPath))))
        listed = nullptr;
    const wchar_t* ext = ZrGetExt(songPath);
    if (ZrIsPlayListExt(ext) || ZrIsCueFile(ext))
        return 0;
    // An archive path names a member that only a node can reach.
    if (!node && ZrStrChr(songPath, L'>'))
        return 0;

    uint32_t flags = 0;
    if (all) {
        if (Exists(songPath, node, listed, L".nbf"))
            flags |= ZrCompanionNeoWrd;
        if (Exists(songPath, node, listed, L".sry"))
            flags |= ZrCompanionSherryWrd;
        if (Exists(songPath, node, listed, L".wrd") || Exists(songPath, node, listed, L".dv") ||
            Exists(songPath, node, listed, L".dvs"))
            flags |= ZrCompanionMimpiWrd;
        if (Exists(songPath, node, listed, L".kra"))
            return flags | ZrCompanionKra;
        if (Exists(songPath, node, listed, L".lrc"))
            return flags | ZrCompanionLrc;
        if (IsLyricTxt(songPath, node, listed))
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
            if (Exists(songPath, node, listed, row.ext))
                return row.flag;
        }
        if (IsLyricTxt(songPath, node, listed))
            flags |= ZrCompanionTxt;
    }
    if (!(flags & ZrCompanionLyrics)) {
        wchar_t found[MAX_PATH];
        const wchar_t* name = node ? ZrGetMemberName(songPath) : ZrGetFileName(songPath);
        if (ZrFindLyricFile(found, sizeof(found), name)) {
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
