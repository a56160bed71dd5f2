// What the play controller tells its owner and its displays: the callbacks
// with the song's WRD companions, the attached LCD, the song's lyrics with a
// watch on the lyric file's folder, and the read-only queries.
#include <cstdlib>
#include <cwchar>

#include "base/files/zr_path.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "gix/host/converter_record.h"
#include "gix/host/decoder_record.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/out_device_record.h"
#include "gix/host/player_record.h"
#include "gix/host/unarc_manager.h"
#include "gix/host/unarc_record.h"
#include "media/media_info.h"
#include "media/video_info.h"
#include "midi/lcd_control.h"
#include "midi/midi_data.h"
#include "midi/midi_sequencer.h"
#include "playback/cd_player.h"
#include "playback/cd_toc_cache.h"
#include "playback/decode_context.h"
#include "playback/gix_player.h"
#include "playback/mci_player.h"
#include "playback/media_player.h"
#include "playback/track_loader.h"

namespace {

constexpr int32_t MidiEndPaddingMs = 2000;
// 0x400000 is 4 MiB, the most that GetMusSource reads from one file; a longer text is cut there.
constexpr uint32_t MusSourceLimit = 0x400000;
constexpr int32_t CdAudioFileType = 4105;

// Appends text within a buffer of bytes.
void Append(wchar_t* buffer, int bytes, const wchar_t* text) {
    ZrStrCat(buffer, text, bytes);
}

// Adds one plug-in to the list in buffer. A 32-bit one with a description reads like
// "name.dll(x86) - description"; without a description the text ends after the name. The buffer
// must already hold a terminated string, since its first character decides whether a line break
// goes in front.
void DescribePlugin(wchar_t* buffer, int bytes, ZrGix* record) {
    if (buffer[0])
        Append(buffer, bytes, L"\r\n");
    Append(buffer, bytes, ZrGetFileName(record->GetRelativePath()));
    if (record->GetModuleInfo().Bits() != 64)
        Append(buffer, bytes, L"(x86)");
    const wchar_t* description = record->GetModuleInfo().Description();
    if (description && description[0]) {
        Append(buffer, bytes, L" - ");
        Append(buffer, bytes, description);
    }
}

}  // namespace

// Callbacks.

void ZrMediaPlayer::SetCallbacks(const ZrPlayerCallbacks* table) {
    if (table) {
        callbacks = *table;
    } else {
        // The closing calls go through the old table, so they must come before it is cleared;
        // afterwards the former owner can no longer be reached.
        ZrInvokeCloseWrd(callbacks, ZrWrdSherry);
        ZrInvokeCloseWrd(callbacks, ZrWrdNeo);
        ZrInvokeCloseWrd(callbacks, ZrWrdMimpi);
        callbacks = {};
    }
    // A new table is told about the song that is already open. Only then is external true, which
    // lets the call report the song as started as well.
    AnnounceCompanions(table != nullptr);
}

// Matches the owner's WRD displays to the three companion flags. Kinds without a companion are
// closed first, then the found ones are opened. Without a flag, an open callback or a loader, all
// three kinds are closed and the end padding goes back to 0.
void ZrMediaPlayer::AnnounceCompanions(bool external) {
    if ((sherryWrd || neoWrd || mimpiWrd) && callbacks.OnOpenWrd && loader) {
        ZrMidiData* midi = GetMidiData();
        ZrMidiData* companion = nullptr;
        if (!midi) {
            // The player may have no MIDI data of its own while a WRD companion exists. A MIDI
            // companion found beside the file then supplies the length and the tempo map. It
            // belongs to this call and is deleted below.
            companion = ZrFindMidiCompanion(loader->GetFile(), loader->GetFolder());
            midi = companion;
        }
        // The padding is the end of the MIDI data plus 2000: a length of 180000 gives 182000. With
        // no MIDI data it is 0.
        if (player)
            player->SetEndPadding(midi ? midi->length + MidiEndPaddingMs : 0);
        // The array is indexed by kind, so its order must agree with the values of ZrWrdSherry,
        // ZrWrdNeo and ZrWrdMimpi. The order array below only sets the sequence of the calls.
        const uint8_t found[3] = {sherryWrd, neoWrd, mimpiWrd};
        static const int32_t order[3] = {ZrWrdMimpi, ZrWrdSherry, ZrWrdNeo};
        for (int32_t kind : order) {
            if (!found[kind])
                ZrInvokeCloseWrd(callbacks, kind);
        }
        // MIDI data that has a file of its own hands that one over; otherwise the loader's file
        // serves as both the song and the MIDI file.
        IGixFile* midiFile = midi && midi->File() ? midi->File() : loader->GetFile();
        const ZrTempoMap* tempo = midi ? &midi->Parser() : nullptr;
        for (int32_t kind : order) {
            if (found[kind])
                ZrInvokeOpenWrd(callbacks, loader->GetFile(), midiFile, loader->GetFolder(), tempo,
                                kind);
        }
        // midiFile and tempo may point into the companion, so it has to live until the last open
        // call has returned.
        delete companion;
        if (external && player && GetState() != 3)
            ZrInvokeSongStarted(callbacks, status);
        return;
    }
    if (player)
        player->SetEndPadding(0);
    ZrInvokeCloseWrd(callbacks, ZrWrdSherry);
    ZrInvokeCloseWrd(callbacks, ZrWrdNeo);
    ZrInvokeCloseWrd(callbacks, ZrWrdMimpi);
}

// The LCD.

void ZrMediaPlayer::SetLCD(TZrLCD* control) {
    // Setting the same LCD again must not reset it or restart its song.
    if (control == lcd)
        return;
    // The old LCD's thread is reset while lcd still points to it, before the new one takes its
    // place.
    if (lcd)
        lcd->Thread()->Reset();
    lcd = control;
    // An LCD attached in the middle of a song gets the status at once, but with an empty title and
    // path and no announcement.
    if (lcd && IsOpen())
        lcd->Thread()->StartSong(status, L"", L"", 0);
}

void ZrMediaPlayer::StartLcdSong(bool announce) {
    // The waiting mark is cleared even without an LCD, so ShowHeardSong does not try the same song
    // again.
    lcdSongWaiting = 0;
    if (!lcd)
        return;
    const wchar_t* title = GetTitle();
    lcd->Thread()->StartSong(status, title, path.full ? path.full : L"", announce ? 1 : 0);
}

void ZrMediaPlayer::ShowHeardSong() {
    // The switch is put off while status reports a pending boundary. A missing status does not
    // hold it back; BindWaitingSong then skips the LCD part.
    if (!lcdSongWaiting || (status && status->boundaryPending != 0))
        return;
    BindWaitingSong(true);
}

// Moves the displays on to the waiting song. The order matters: drawing stops, the decoder player
// binds the song, its lyrics are loaded into status, and only then does the LCD start with that
// status. The decoder stays null for other kinds of player, whose binding steps are skipped.
void ZrMediaPlayer::BindWaitingSong(bool announce) {
    lcdSongWaiting = 0;
    ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player);
    if (lcd && status) {
        // The LCD lets go of the song before while it waits.
        lcd->Thread()->PauseDrawing();
        if (decoder)
            decoder->BindHeardSong();
        LoadLyrics(loader ? loader->GetArcNode() : nullptr);
        StartLcdSong(announce);
        lcd->Thread()->ResumeDrawing();
    } else if (decoder) {
        // Without an LCD or a status there is nothing to redraw, but the decoder player must still
        // move on to the song.
        decoder->BindHeardSong();
    }
    // The heard songs are dropped only after BindHeardSong has run, on either path.
    if (decoder)
        decoder->DropHeardSongs();
    heardLyrics.Clear();
}

// Lyrics.

void ZrMediaPlayer::CloseLyricWatch() {
    if (lyricWatch != INVALID_HANDLE_VALUE) {
        FindCloseChangeNotification(lyricWatch);
        lyricWatch = INVALID_HANDLE_VALUE;
    }
}

// The zero timeout makes this a poll that returns at once. The watch covers the folder, so a write
// to another file in it counts as a change too. The handle stays signalled until LoadLyrics arms
// it again.
bool ZrMediaPlayer::IsLyricFileChanged() const {
    return lyricWatch != INVALID_HANDLE_VALUE &&
           WaitForSingleObject(lyricWatch, 0) == WAIT_OBJECT_0;
}

void ZrMediaPlayer::ReloadLyrics() {
    LoadLyrics(loader ? loader->GetArcNode() : nullptr);
}

// Finds the lyrics of the current song and publishes them in status. A lyric file comes first, the
// "Lyrics3 Tag" text second. Repeated calls are cheap: once a lookup is done, the method returns
// early until the folder watch reports a change.
void ZrMediaPlayer::LoadLyrics(ZrArcNode* node) {
    if (!player)
        return;
    if (IsLyricFileChanged()) {
        // Arms the watch for the next change; without this the handle would stay signalled and
        // each call would load the lyrics again.
        FindNextChangeNotification(lyricWatch);
        lyricsLookedUp = 0;
    } else if (lyricsLookedUp) {
        return;
    }
    // Lyrics taken from the tag are kept as they are, so a change in the folder does not replace
    // them while this flag is set.
    if (lyricsFromTag)
        return;
    lyrics.Clear();
    bool fromTag = false;
    if (lyrics.OpenForSong(path, node)) {
        lyricsLookedUp = 1;
    } else {
        const wchar_t* text = CurrentInfo()->Lookup(L"Lyrics3 Tag");
        // The conditional applies to the whole chain: the flag becomes 1 only if the tag has text
        // and OpenFromText accepts it.
        lyricsFromTag = text && text[0] && lyrics.OpenFromText(text) ? 1 : 0;
        // Set even when nothing was found, so that a song without lyrics is not searched for again
        // on each call.
        lyricsLookedUp = 1;
        fromTag = lyricsFromTag != 0;
    }
    // Only a lyric file lying directly in a folder is watched, not one inside an archive. A watch
    // that is already open is kept, so its handle is not overwritten and lost.
    if (!fromTag && lyrics.fileName.full && lyrics.fileName.full[0] &&
        lyricWatch == INVALID_HANDLE_VALUE &&
        !ZrIsArchivePath(ZrGetExt(lyrics.fileName.container))) {
        wchar_t folder[MAX_PATH];
        ZrGetFolder(folder, lyrics.fileName.container, sizeof(folder));
        ZrRemoveBackslash(folder);
        const HANDLE watch =
            FindFirstChangeNotificationW(folder, FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
        // On failure lyricWatch keeps INVALID_HANDLE_VALUE, which the other methods read as no
        // watch; the lyrics then simply do not reload by themselves.
        if (watch != INVALID_HANDLE_VALUE && watch != nullptr)
            lyricWatch = watch;
    }
    if (status) {
        lyrics.OpenFromMidiLyrics(status->events, static_cast<uint32_t>(status->eventCount));
        // Pointer and count change under one hold of the lock, so a reader that takes the same
        // lock cannot pair the new pointer with the old count.
        EnterCriticalSection(&status->lock);
        status->lyricEvents = lyrics.events;
        status->lyricCount = lyrics.eventCount;
        LeaveCriticalSection(&status->lock);
    }
}

ZrFileName ZrMediaPlayer::GetLyricFile() const {
    return lyrics.fileName;
}

// Returns -1 for lyrics from the tag, 1 for .txt, 2 for .lrc, 3 for .kra and 0 for none of these.
// For a container "songs.zip" with the member "a.lrc" the member decides, giving 2.
int ZrMediaPlayer::GetLyricKind() const {
    if (lyricsFromTag)
        return -1;
    // A lyric file inside an archive is known by its member's extension.
    const ZrFileName& file = lyrics.fileName;
    const wchar_t* ext = file.member && file.member[0] ? file.GetMemberExt()
                         : file.container              ? file.GetExt()
                                                       : L"";
    if (ZrStrCmpI(ext, L".txt") == 0)
        return 1;
    if (ZrStrCmpI(ext, L".lrc") == 0)
        return 2;
    if (ZrStrCmpI(ext, L".kra") == 0)
        return 3;
    // Reached when the extension is none of the three: a tag with text still gives -1, even though
    // the lyrics in use were not taken from it.
    const wchar_t* tag = CurrentInfo()->Lookup(L"Lyrics3 Tag");
    return tag && tag[0] ? -1 : 0;
}

bool ZrMediaPlayer::HasKaraokeTiming() const {
    return lyrics.wordTiming != 0;
}

bool ZrMediaPlayer::HasLyrics() const {
    return lyrics.eventCount > 0;
}

// Queries.

ZrMediaInfo* ZrMediaPlayer::CurrentInfo() const {
    // With no loader the callers get emptyInfo, so they can look up tags without checking whether
    // an item is open.
    return loader ? loader->GetMediaInfo() : emptyInfo;
}

ZrMediaInfo* ZrMediaPlayer::GetMediaInfo() const {
    return CurrentInfo();
}

const wchar_t* ZrMediaPlayer::GetTitle() {
    if (!loader)
        return L"";
    ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player);
    // One file or disc can hold several songs here, so the sub-song table's title is preferred. If
    // the entry is missing or its title is empty, the title of the whole item is used.
    if ((decoder && decoder->IsMultiSong()) || (status && status->fileType == CdAudioFileType)) {
        if (ZrSongInfo* entry = subSongs.GetSongInfo(static_cast<int>(currentSong))) {
            const wchar_t* title = entry->info ? entry->info->Lookup(L"Title") : nullptr;
            if (title && title[0])
                return title;
        }
    }
    const wchar_t* title = loader->GetMediaInfo()->Lookup(L"Title");
    return title ? title : L"";
}

const wchar_t* ZrMediaPlayer::GetArtist() const {
    if (!loader)
        return L"";
    const wchar_t* artist = loader->GetMediaInfo()->GetDisplayArtist();
    return artist ? artist : L"";
}

// 255 is the answer while there is no player.
int32_t ZrMediaPlayer::GetFileTypeCode() const {
    return player ? player->status.fileType : 255;
}

// Fills out and returns true for a decoder or MCI plug-in player. For any other player it returns
// false, with everything but size zeroed.
bool ZrMediaPlayer::GetSoundInfo(GixSoundInfo* out) const {
    memset(out, 0, sizeof(*out));
    out->size = sizeof(*out);
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player)) {
        decoder->GetSoundInfo(out);
        // Set again because the decoder was handed the whole structure and may have changed the
        // field.
        out->size = sizeof(*out);
        return true;
    }
    if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player)) {
        // The plug-in fills a local structure and only the sample rate and channel count are taken
        // over; the other fields of out stay zero.
        GixSoundInfo sound = {};
        plugin->GetSoundInfo(&sound);
        out->sampleRate = sound.sampleRate;
        out->channels = sound.channels;
        return true;
    }
    return false;
}

// The sequencer is asked first, then the decoder's main context, then the MCI plug-in. The result
// still belongs to whichever of them supplied it, so callers must not delete it; null means there
// is no MIDI data.
ZrMidiData* ZrMediaPlayer::GetMidiData() const {
    if (IsSequencerPlaying())
        return keptSequencer->Data();
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player))
        return decoder->MainContext() ? decoder->MainContext()->GetMidiData() : nullptr;
    if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player))
        return plugin->GetMidiData();
    return nullptr;
}

const ZrMidiInfo* ZrMediaPlayer::GetMidiInfo() const {
    if (IsSequencerPlaying())
        return &keptSequencer->Info();
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player)) {
        ZrDecodeContext* context = decoder->MainContext();
        // The context's info is returned by reference and so cannot be null; the check on the MIDI
        // data is what keeps info for a song without any from being handed out.
        if (context && context->GetMidiData())
            return &context->GetMidiInfo();
    }
    if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player))
        return plugin->GetMidiInfo();
    return nullptr;
}

bool ZrMediaPlayer::IsMultiSong() const {
    ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player);
    return decoder && decoder->IsMultiSong();
}

// A decoder player can have several plug-ins, counted from 0 until null comes back. An MCI plug-in
// player has just the one at index 0.
ZrGix* ZrMediaPlayer::GetPlayingGix(int index) const {
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player))
        return decoder->GetDecoderGix(index);
    if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player))
        return index == 0 ? plugin->GetRecord() : nullptr;
    return nullptr;
}

ZrCnvGix* ZrMediaPlayer::GetConverterGix() const {
    if (!loader || !loader->GetConverter())
        return nullptr;
    return static_cast<ZrCnvGix*>(loader->GetConverter()->GetRecord());
}

ZrDevGix* ZrMediaPlayer::GetOutputDeviceGix() const {
    if (!dynamic_cast<ZrGixPlayer*>(player) || !ZrDeviceManager)
        return nullptr;
    return ZrDeviceManager->FindByPath(device.pluginPath);
}

// Returns the plug-in for the outer archive. If list is given, it receives a null-terminated array
// of the further plug-ins for archives nested inside, without repeats and without the first one.
// The array comes from realloc, so the caller frees it with free; it stays null when there is
// nothing to add.
ZrArcGix* ZrMediaPlayer::GetArchiveGixes(ZrArcGix*** list) const {
    if (list)
        *list = nullptr;
    const wchar_t* ext = path.container ? ZrGetExt(path.container) : L"";
    if (!ext[0] || !ZrArchiveManager)
        return nullptr;
    ZrArcGix* first = ZrArchiveManager->FindForFile(ext);
    if (!list || !first)
        return first;
    // A copy is needed because the loop cuts the text at each '>' by writing a zero over it.
    wchar_t member[520];
    ZrStrCpy(member, path.member ? path.member : L"", sizeof(member));
    int count = 0;
    // Only parts followed by '>' are archives. For the member "a.zip>b.lzh>c.mid" the loop looks
    // up .zip and .lzh and stops at "c.mid". An archive type without a plug-in ends the walk as
    // well.
    for (wchar_t* part = member;;) {
        wchar_t* mark = wcschr(part, L'>');
        if (!mark)
            break;
        *mark = 0;
        ZrArcGix* record = ZrArchiveManager->FindForFile(ZrGetExt(part));
        if (!record)
            break;
        bool known = record == first;
        for (int i = 0; i < count && !known; ++i)
            known = (*list)[i] == record;
        if (!known) {
            // Room for the new record and the closing null: the first one added needs 2 slots, the
            // second 3. If realloc fails, the old array is still valid and is left in *list.
            ZrArcGix** grown = static_cast<ZrArcGix**>(
                realloc(*list, sizeof(ZrArcGix*) * static_cast<size_t>(count + 2)));
            if (!grown)
                break;
            *list = grown;
            (*list)[count++] = record;
            (*list)[count] = nullptr;
        }
        part = mark + 1;
    }
    return first;
}

void ZrMediaPlayer::GetPlayerDescription(wchar_t* buffer, int bytes) const {
    // The terminator alone takes two bytes, so a smaller buffer cannot be written to at all.
    if (bytes < 2)
        return;
    buffer[0] = 0;
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player)) {
        // The first null record ends the loop, so the plug-ins are listed in index order, one per
        // line.
        for (int i = 0; ZrDecGix* record = decoder->GetDecoderGix(i); ++i)
            DescribePlugin(buffer, bytes, record);
    } else if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player)) {
        if (plugin->GetRecord())
            DescribePlugin(buffer, bytes, plugin->GetRecord());
    } else if (IsSequencerPlaying() && midiOut.PlayerChoice() == 0) {
        Append(buffer, bytes, L"midiOut MIDI Player - ");
        Append(buffer, bytes, midiOut.TemplateName);
    } else if (dynamic_cast<ZrCDPlayer*>(player)) {
        Append(buffer, bytes, L"MCI CD Player");
    }
}

// lengths must have room for n entries. If the player is not a CD player or the table of contents
// cannot be read, count and all n lengths are set to 0, so the caller never sees half-filled
// values.
bool ZrMediaPlayer::GetCdToc(int* count, uint32_t* lengths, int n) const {
    if (dynamic_cast<ZrCDPlayer*>(player)) {
        int32_t tracks = 0;
        uint32_t discId = 0;
        if (ZrCDGetToc(path.container, &tracks, &discId, lengths, n)) {
            *count = tracks;
            return true;
        }
    }
    *count = 0;
    for (int i = 0; i < n; ++i)
        lengths[i] = 0;
    return false;
}

void ZrMediaPlayer::ReadVideoInfo(wchar_t* codec, int bytes, wchar_t* format) const {
    if (!loader || !loader->GetFile())
        return;
    // Reading goes through a clone so that the position of the playing file does not move. Clone
    // reports failure with 0, and the clone must be released after use.
    IGixFile* clone = nullptr;
    if (loader->GetFile()->Clone(&clone) == 0 || !clone)
        return;
    ZrGetVideoInfo(clone, codec, bytes, format);
    clone->Release();
}

// Returns the text of a .mus file in memory the caller takes over, or null when the open file is
// of another type or cannot be read as text.
wchar_t* ZrMediaPlayer::GetMusSource() const {
    if (!loader || !loader->GetFile())
        return nullptr;
    IGixFile* clone = nullptr;
    if (loader->GetFile()->Clone(&clone) == 0 || !clone)
        return nullptr;
    wchar_t name[260] = {};
    clone->GetFileName(name, sizeof(name));
    wchar_t* result = nullptr;
    if (ZrStrCmpI(ZrGetExt(name), L".mus") == 0) {
        const int64_t size = clone->GetSize();
        // An unknown, negative size becomes 0 before the cast, which would otherwise turn it into
        // a huge count.
        const uint32_t want =
            size < 0 ? 0 : static_cast<uint32_t>(size > MusSourceLimit ? MusSourceLimit : size);
        // Two zero bytes end the text whatever its encoding; the size is kept even.
        char* bytes = static_cast<char*>(calloc(want + 4, 1));
        if (bytes) {
            clone->Seek(0, 0);
            const uint32_t got = clone->Read(bytes, want);
            wchar_t* text = nullptr;
            wchar_t* allocated = nullptr;
            // An odd count is rounded up to take in one of the zero bytes: 5 bytes read are passed
            // as 6, and 6 stay 6. The 4 spare bytes from calloc leave zeros behind the text in
            // both cases.
            if (ZrDecodeText(bytes, &text, &allocated, static_cast<int>((got + 1) & ~1u))) {
                if (allocated) {
                    result = allocated;
                } else if (text) {
                    // Text that comes without an allocation of its own may lie inside bytes, which
                    // is freed below, so the caller gets a copy.
                    result = static_cast<wchar_t*>(malloc((wcslen(text) + 1) * sizeof(wchar_t)));
                    if (result)
                        wcscpy(result, text);
                }
            }
            free(bytes);
        }
    }
    clone->Release();
    return result;
}

void ZrMediaPlayer::GetVideoSize(int32_t* width, int32_t* height) const {
    if (player) {
        player->GetVideoSize(width, height);
        return;
    }
    *width = 0;
    *height = 0;
}

void ZrMediaPlayer::GetMovieWindowRect(int* left, int* top, int* width, int* height) const {
    ZrGetMovieWindowRect(left, top, width, height);
}

void ZrMediaPlayer::SetMovieWindowRect(int left, int top, int width, int height) {
    ZrSetMovieWindowRect(left, top, width, height);
}

void ZrMediaPlayer::SetVideoWindowSize(int width, int height) {
    // Only an MCI plug-in player takes a window size; with any other player, or none, the call
    // does nothing.
    if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player))
        plugin->SetVideoWindowSize(width, height);
}

void ZrMediaPlayer::ShowVideoWindow(bool show) {
    if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player))
        plugin->ShowVideoWindow(show);
}
