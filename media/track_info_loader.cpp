/*
 * Opens a song file once and then delivers the tags of its sub-songs by number. Opening settles on
 * a decoder or player plug-in, a built-in reader row or both, opens a wrapper that reports the
 * song count, and creates the side-file table last. Reading a song selects it in the wrapper, then
 * adds the built-in reader's tags and the table's entry to the same record. A loader serves one
 * file, and its references are held until it is destroyed.
 */
#include "media/track_info_loader.h"

#include "base/files/zr_path.h"
#include "gix/files/arc_node.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/player_manager.h"
#include "media/file_types.h"
#include "media/sub_song_table.h"
#include "media/tag_fetch.h"

namespace {

constexpr uint32_t NameBytes = 520;

// The last part of a member path ('>' between archives, '/' between folders).
const wchar_t* LastMemberPart(const wchar_t* member) {
    // The extension must come from the innermost file: "set.zip>a/b.mid" gives "b.mid", not a name
    // that starts with the archive.
    const wchar_t* last = member;
    for (const wchar_t* at = member; *at; ++at) {
        if (*at == L'/' || *at == L'\\' || *at == L'>')
            last = at + 1;
    }
    return last;
}

}  // namespace

// The wrappers are released before the file and folder they were opened with.
ZrTrackInfoLoader::~ZrTrackInfoLoader() {
    delete table;
    if (decoderWrapper)
        decoderWrapper->Release();
    if (playerWrapper)
        playerWrapper->Release();
    if (file)
        file->Release();
    if (folder)
        folder->Release();
}

int ZrTrackInfoLoader::Open(ZrArcNode* node) {
    if (!node)
        return 0;
    wchar_t member[1024];
    node->GetMemberPath(member, sizeof(member));
    // Returning 1 here or for an unsupported extension means nothing was opened, and GetSongTags
    // then answers 0 for every song.
    if (!member[0])
        return 1;
    const wchar_t* extension = ZrGetExt(LastMemberPart(member));
    if (!ZrIsSupportedExt(extension))
        return 1;
    // Only the row is asked for. When one is found, OpenFile skips its own search for a
    // tag-reading plug-in and picks the plug-in by FindForFile.
    builtinRow = ZrFindBuiltinTagReader(extension, nullptr);
    IGixFile* opened = nullptr;
    IGixFolder* openedFolder = nullptr;
    if (!node->OpenFileAndFolder(&opened, &openedFolder, node->GetMemberSize()))
        return 0;
    const int result = OpenFile(opened, openedFolder);
    // OpenFile took its own references if it kept the file, so the ones from the node are given
    // back whatever the result.
    opened->Release();
    if (openedFolder)
        openedFolder->Release();
    return result;
}

int ZrTrackInfoLoader::OpenFile(IGixFile* songFile, IGixFolder* songFolder) {
    // A second file is refused, even after an earlier attempt failed once the file had been
    // stored.
    if (!songFile || file)
        return 0;
    wchar_t name[NameBytes / sizeof(wchar_t)];
    name[0] = 0;
    const uint32_t needed = songFile->GetFileName(name, NameBytes);
    if (needed == 0 || needed > NameBytes)
        return 0;
    file = songFile;
    file->AddRef();
    folder = songFolder;
    if (folder)
        folder->AddRef();
    const wchar_t* extension = ZrGetExt(name);
    if (!ZrIsSupportedExt(extension))
        return 1;

    ZrDecGix* decoder = nullptr;
    ZrPlyGix* player = nullptr;
    bool chosen = false;
    if (!builtinRow) {
        ZrGix* reader = nullptr;
        builtinRow = ZrFindBuiltinTagReader(extension, &reader);
        // The plug-in that reads the tags is preferred for opening the songs too. The manager
        // tells which cast is valid.
        if (reader && reader->GetManager() == ZrDecoderManager) {
            decoder = static_cast<ZrDecGix*>(reader);
            chosen = true;
        } else if (reader && reader->GetManager() == ZrPlayerManager) {
            player = static_cast<ZrPlyGix*>(reader);
            chosen = true;
        } else if (reader && !builtinRow) {
            return 1;  // a converter reads the tags; it is not used here
        }
    }
    if (!chosen) {
        // A player is asked before a decoder here, the reverse of the order in the tag reader
        // lookup.
        player = ZrPlayerManager ? ZrPlayerManager->FindForFile(extension) : nullptr;
        if (!player)
            decoder = ZrDecoderManager ? ZrDecoderManager->FindForFile(extension) : nullptr;
        // A built-in row alone is enough to go on; no wrapper is made then and the file counts as
        // one song.
        if (!player && !decoder && !builtinRow)
            return 1;
    }

    if (decoder || player) {
        uint32_t songs = 0;
        if (decoder) {
            decoderWrapper = decoder->CreateWrapper();
            if (!decoderWrapper)
                return 1;
            songs = decoderWrapper->Open(nullptr, file, folder);
            // A count of 0 means the plug-in could not open the file. The pointer is cleared so
            // that the destructor does not release the wrapper again.
            if (!songs) {
                decoderWrapper->Release();
                decoderWrapper = nullptr;
                return 0;
            }
        } else {
            playerWrapper = player->CreateWrapper();
            if (!playerWrapper)
                return 1;
            songs = playerWrapper->Open(nullptr, file, folder);
            if (!songs) {
                playerWrapper->Release();
                playerWrapper = nullptr;
                return 0;
            }
        }
        // A count beyond what a signed number holds is no count.
        songCount = songs > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(songs);
    }
    // GetSongTags refuses to work without a table, so creating it last marks the opening as
    // complete. A missing side file is no error, and the result of Open is therefore not checked.
    table = new ZrTagReader;
    table->Open(file, folder);
    return decoderWrapper || playerWrapper ? songCount : 1;
}

int ZrTrackInfoLoader::GetSongTags(int song, ZrMediaInfo* info, ZrTagFlags flags) {
    if (!file || !table || !info || song < 1)
        return 0;
    if (decoderWrapper || playerWrapper) {
        IGixDecoder* decoder = decoderWrapper ? decoderWrapper->GetDecoder() : nullptr;
        IGixPlayer* player = playerWrapper ? playerWrapper->GetPlayer() : nullptr;
        const uint32_t number = uint32_t(song);
        // Select writes the tags it has into info and returns the number it selected. Any other
        // number, or a wrapper without a decoder or player, ends the call with 0.
        const uint32_t selected = decoder  ? decoder->Select(number, nullptr, info, flags)
                                  : player ? player->Select(number, nullptr, info, flags)
                                           : 0;
        if (selected != number)
            return 0;
    }
    ZrSongInfo* entry = table->GetSongInfo(song);
    // With a list naming songs 1 and 3, song 2 is rejected even though the plug-in could select
    // it. By then info may already hold what Select wrote.
    if (!entry && table->HasSongList())
        return 0;
    int result = 1;
    if (builtinRow && info->BuiltinReaderWanted())
        result = ZrRunBuiltinTagReader(*builtinRow, file, info, flags, result);
    // The side file's entry is merged after the plug-in and the built-in reader, so that its
    // values win.
    if (entry)
        info->Merge(*entry->info, true);
    info->TrimValues();
    wchar_t name[NameBytes / sizeof(wchar_t)];
    name[0] = 0;
    const uint32_t needed = file->GetFileName(name, NameBytes);
    if (!info->Lookup(L"Title")[0] && needed > 0 && needed < NameBytes)
        info->SetTitleFromFileName(name);
    return result;
}
