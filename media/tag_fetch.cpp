/*
 * Fills one media record from several sources in turn, chosen by the file's extension. The lookup
 * asks the decoder, player and converter managers for a built-in reader row and a plug-in. The
 * fetch then runs the plug-in, the built-in reader and the first song of the side file on the same
 * record, and trims the values and fills in a missing title last. Archive members with a known
 * reader take the same route once their node has opened them.
 */
#include "media/tag_fetch.h"

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/player_manager.h"
#include "media/file_types.h"
#include "media/sub_song_table.h"

namespace {

// The longest file name the fetch takes, in bytes with its terminator.
constexpr uint32_t NameBytes = 520;

// A returned size of 0 counts as failure and one above NameBytes as too long for the buffer. The
// early terminator keeps name a valid string even when the call writes nothing.
bool TakeFileName(IGixFile* file, wchar_t* name) {
    name[0] = 0;
    const uint32_t needed = file->GetFileName(name, NameBytes);
    return needed > 0 && needed <= NameBytes;
}

uint32_t ReadThroughPlugin(ZrGix* plugin, IGixFile* file, IGixFolder* folder, ZrMediaInfo* info,
                           ZrTagFlags flags) {
    ZrGixManager* manager = plugin->GetManager();
    // The manager decides which cast is valid. The null test matters because a global manager
    // pointer can be null too, and a plug-in without a manager must not match it.
    if (manager && manager == ZrDecoderManager)
        return static_cast<ZrDecGix*>(plugin)->ReadTags(file, folder, info, flags);
    if (manager && manager == ZrPlayerManager)
        return static_cast<ZrPlyGix*>(plugin)->ReadTags(file, folder, info, flags);
    if (manager && manager == ZrConverterManager)
        return static_cast<ZrCnvGix*>(plugin)->ReadTags(file, folder, info, flags);
    return 1;
}

// Song 1 of the sub-song table beside the file: its values replace the
// record's, its other tags are stored over what is there.
void MergeFirstSong(ZrTagReader& table, IGixFile* file, IGixFolder* folder, ZrMediaInfo* info) {
    if (!table.Open(file, folder))
        return;
    if (ZrSongInfo* song = table.GetSongInfo(1))
        info->Merge(*song->info, true);
}

// The last part of a member path: nested archives are separated by '>',
// folders inside an archive by '/'.
const wchar_t* LastMemberPart(const wchar_t* member) {
    // For "a.zip>music/b.mid" the result points at "b.mid" inside the same buffer, so it lives
    // only as long as member does. A path without separators comes back whole.
    const wchar_t* last = member;
    for (const wchar_t* at = member; *at; ++at) {
        if (*at == L'/' || *at == L'\\' || *at == L'>')
            last = at + 1;
    }
    return last;
}

void FinishRecord(ZrMediaInfo* info, const wchar_t* name) {
    // Trimming goes first so that the title is tested in its trimmed form.
    info->TrimValues();
    if (!info->Lookup(L"Title")[0])
        info->SetTitleFromFileName(name);
}

}  // namespace

const ZrBuiltinTagReader* ZrFindBuiltinTagReader(const wchar_t* extension, ZrGix** plugin) {
    if (plugin)
        *plugin = nullptr;
    const bool midi = extension && ZrStrCmpI(extension, L".mid") == 0;
    ZrGix* found = nullptr;
    // With a null ask the managers are asked for the row alone and found stays null. The search
    // then passes through all three managers, except for ".mid", where the first decoder or player
    // row ends it.
    ZrGix** ask = plugin && !midi ? &found : nullptr;

    const ZrBuiltinTagReader* decoderRow =
        ZrDecoderManager ? ZrDecoderManager->FindTagSource(extension, ask) : nullptr;
    if ((midi && decoderRow) || found) {
        if (plugin)
            *plugin = found;
        return decoderRow;
    }
    const ZrBuiltinTagReader* playerRow =
        ZrPlayerManager ? ZrPlayerManager->FindTagSource(extension, ask) : nullptr;
    if ((midi && playerRow) || found) {
        if (plugin)
            *plugin = found;
        return playerRow;
    }
    const ZrBuiltinTagReader* converterRow =
        ZrConverterManager ? ZrConverterManager->FindTagSource(extension, ask) : nullptr;
    // Here found is a converter's plug-in or null, and the row may still come from a decoder or
    // player that offered no plug-in.
    if (plugin)
        *plugin = found;
    if (decoderRow)
        return decoderRow;
    return playerRow ? playerRow : converterRow;
}

int ZrGetMediaInfo(IGixFile* file, IGixFolder* folder, ZrMediaInfo* info, ZrTagReader* table,
                   bool usePlugins, ZrTagFlags flags) {
    if (!file || !info)
        return 0;
    wchar_t name[NameBytes / sizeof(wchar_t)];
    if (!TakeFileName(file, name))
        return 0;
    const wchar_t* extension = ZrGetExt(name);
    ZrGix* plugin = nullptr;
    const ZrBuiltinTagReader* row =
        ZrFindBuiltinTagReader(extension, usePlugins ? &plugin : nullptr);
    // A supported extension with neither row nor plug-in goes on, because the side file and the
    // title fallback can still fill the record.
    if (!row && !plugin && !ZrIsSupportedExt(extension))
        return 1;

    int result = 1;
    if (!usePlugins) {
        if (row && info->BuiltinReaderWanted()) {
            IGixFile* clone = nullptr;
            if (!file->Clone(&clone) || !clone)
                return 1;
            result = ZrRunBuiltinTagReader(*row, clone, info, flags, result);
            clone->Release();
        }
        FinishRecord(info, name);
        return result;
    }

    if (plugin) {
        // The plug-in starts at the beginning, wherever earlier reads left the file.
        file->Seek(0, 0);
        result = int(ReadThroughPlugin(plugin, file, folder, info, flags));
    }
    // A plug-in that wrote the tags itself may have said that the built-in
    // reader is not needed.
    if (row && info->BuiltinReaderWanted())
        result = ZrRunBuiltinTagReader(*row, file, info, flags, result);
    // A table passed in stays open on this file after the call, so the caller can ask it for
    // further songs. The local one is gone when its block ends.
    if (table) {
        MergeFirstSong(*table, file, folder, info);
    } else {
        ZrTagReader own;
        MergeFirstSong(own, file, folder, info);
    }
    FinishRecord(info, name);
    return result;
}

int ZrArcNode::GetMediaInfo(ZrMediaInfo* info, uint32_t flags) {
    info->Clear();
    wchar_t member[1024];
    GetMemberPath(member, sizeof(member));
    if (!member[0])
        return 1;
    const wchar_t* name = LastMemberPart(member);
    ZrGix* plugin = nullptr;
    // This lookup only chooses the branch below, since ZrGetMediaInfo repeats it for the opened
    // file.
    const ZrBuiltinTagReader* row = ZrFindBuiltinTagReader(ZrGetExt(name), &plugin);
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    if (!OpenFileAndFolder(&file, &folder, GetMemberSize()))
        return 0;
    int result = 1;
    if (row || plugin) {
        result = ZrGetMediaInfo(file, folder, info, nullptr, true, flags);
    } else {
        // ZrGetMediaInfo could return before the side file and title steps for such an extension,
        // so they are run directly here.
        ZrTagReader table;
        MergeFirstSong(table, file, folder, info);
        FinishRecord(info, name);
    }
    file->Release();
    if (folder)
        folder->Release();
    return result;
}
