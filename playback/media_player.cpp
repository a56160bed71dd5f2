// Opening a play item into the right player, and the pool of finishing
// players that fade out while the next song starts.
#include "playback/media_player.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/out_device_record.h"
#include "gix/host/player_manager.h"
#include "media/companion_files.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "midi/lcd_control.h"
#include "midi/midi_sequencer.h"
#include "playback/cd_player.h"
#include "playback/cd_track_number.h"
#include "playback/decode_context.h"
#include "playback/gix_player.h"
#include "playback/mci_player.h"
#include "playback/track_loader.h"

namespace {

// Shared by every controller: the settings dialog's "open the devices
// exclusively" lets no idle sequencer hold the MIDI ports.
bool releaseSequencer = false;

// Every controller alive, so that setting the flag lets go of the sequencer
// each one keeps. Main thread only, as the controllers are.
std::vector<ZrMediaPlayer*>& Controllers() {
    static std::vector<ZrMediaPlayer*> controllers;
    return controllers;
}

bool IsCdItem(const wchar_t* text) {
    return text && ZrStrStrI(text, L"::AudioCD::") != nullptr;
}

// The extension of the combined text: the member's for an archive member.
const wchar_t* ItemExt(const ZrFileName& item) {
    return item.member && item.member[0] ? item.GetMemberExt() : item.GetExt();
}

bool IsMidExt(const wchar_t* ext) {
    wchar_t plain[16];
    int length = 0;
    while (ext[length] && length < 15 && !(ext[length] == L':' && ext[length + 1] == L':')) {
        plain[length] = ext[length];
        ++length;
    }
    plain[length] = 0;
    return ZrStrCmpI(plain, L".mid") == 0;
}

// A CUE sheet, a CD track (as ".cda"), or an extension a decoder plug-in
// takes (MIDI extensions as ".mid").
bool IsDecoderPlayable(const ZrFileName& item) {
    const wchar_t* ext = ItemExt(item);
    if (ZrIsCueFile(ext))
        return true;
    if (!ZrDecoderManager)
        return false;
    if (IsCdItem(item.full))
        return ZrCDTrackNumber(item.full) >= 0 && ZrDecoderManager->FindForFile(L".cda");
    return ZrDecoderManager->FindForFile(ZrIsMidiExt(ext) ? L".mid" : ext) != nullptr;
}

}  // namespace

ZrMediaPlayer::ZrMediaPlayer() : emptyInfo(new ZrMediaInfo(emptyPool, sizeof(emptyPool))) {
    Controllers().push_back(this);
}

ZrMediaPlayer::~ZrMediaPlayer() {
    std::vector<ZrMediaPlayer*>& controllers = Controllers();
    controllers.erase(std::remove(controllers.begin(), controllers.end(), this), controllers.end());
    Close(true);
    CloseLyricWatch();
    lyrics.Clear();
    emptyInfo->Release();
}

void ZrMediaPlayer::SetReleaseSequencer(bool flag) {
    releaseSequencer = flag;
    if (!flag)
        return;
    for (ZrMediaPlayer* controller : Controllers())
        controller->ReleaseKeptSequencer();
}

void ZrMediaPlayer::ReleaseKeptSequencer() {
    if (!keptSequencer)
        return;
    // The song it plays goes on; only the pool lets go of older players.
    if (keptSequencer == player) {
        ClearFinishing();
        return;
    }
    for (int i = 0; i < finishingCount; ++i) {
        if (finishing[i] == keptSequencer) {
            RemoveFinishing(i);
            break;
        }
    }
    // Deleting it closes its thread and with it the MIDI ports.
    delete keptSequencer;
    keptSequencer = nullptr;
}

bool ZrMediaPlayer::Open(const ZrFileName& item, ZrArcNode* node, bool crossFade,
                         uint8_t* handOver) {
    if (handOver)
        *handOver = 0;
    if (!ZrIsSupportedExt(item.GetExt()) && !ZrIsSupportedExt(item.GetMemberExt()) &&
        !IsCdItem(item.full))
        return false;
    // An open from a callback or a display while another open or a change of
    // the finishing pool runs: the players and loaders are the outer one's.
    if (busy != 0)
        return false;
    const bool opened = CoreOpen(item, node, crossFade, handOver);
    if (player && status)
        player->analyser.SetEnabled(analyserOn != 0);
    if (finishingCount > 0)
        finishing[0]->FadeOut(crossFadeOverlap < 1 ? 0 : crossFadeOverlap, crossFadeOut);
    if (!opened) {
        Close(false);
        return false;
    }
    return true;
}

ZrArcNode* ZrMediaPlayer::ReusableNode(const ZrFileName& item) const {
    if (!loader || !loader->GetArcNode() || !ZrIsArchivePath(item.GetExt()))
        return nullptr;
    return ZrStrCmpI(item.container, loader->GetPath().container) == 0 ? loader->GetArcNode()
                                                                       : nullptr;
}

bool ZrMediaPlayer::SameFormat(ZrDecodeContext* context) {
    GixSoundInfo playing = {};
    static_cast<ZrGixPlayer*>(player)->GetSoundInfo(&playing);
    const GixSoundInfo& next = context->GetSoundInfo();
    return playing.sampleRate == next.sampleRate &&
           (next.sampleKind == GixSamplePcm || playing.channels == next.channels);
}

bool ZrMediaPlayer::TryHandOver(ZrTrackLoader* next, ZrDecodeContext** main,
                                ZrDecodeContext** second) {
    ZrGixPlayer* running = dynamic_cast<ZrGixPlayer*>(player);
    if (!running)
        return false;
    // A CUE track whose loader brought no decoder plays on the running
    // player's context, moved to the track's range.
    const bool reuse = !*main && next->GetCueTrack() && running->MainContext();
    ZrDecodeContext* candidate = reuse ? running->MainContext() : *main;
    if (!candidate || GetState() != 1 || !SameFormat(candidate))
        return false;
    // The running player takes the next song only once its decoding reached
    // the end. Queueing earlier is refused and deletes what was handed in,
    // which for a reused context is the one the player still decodes from.
    if (!running->CanQueueNextSong())
        return false;
    if (reuse) {
        candidate->SetRange(next->GetCueTrack());
        candidate->Seek(0, false);
        *main = candidate;
    }
    // The song before is still heard: the player keeps it, and the LCD goes
    // on showing it, until the next song is heard (BindWaitingSong).
    if (!running->QueueNextSong(*main, *second)) {
        // Refused after all: the player deleted what it was given.
        *main = nullptr;
        *second = nullptr;
        return false;
    }
    ResetSongState(true);
    return true;
}

bool ZrMediaPlayer::CoreOpen(const ZrFileName& item, ZrArcNode* node, bool crossFade,
                             uint8_t* handOver) {
    if (busy != 0)
        return false;
    if (preOpened && !preOpened->GetPath().IsEqual(item)) {
        delete preOpened;
        preOpened = nullptr;
    }
    if (!handOver && crossFade)
        crossFade = CanKeepPlaying(item, nullptr);

    ZrTrackLoader* next = preOpened;
    preOpened = nullptr;
    if (!next) {
        if (!node)
            node = ReusableNode(item);
        // The current loader may hold the only reference to the node that
        // the new loader reuses; closing the current song must not free it.
        if (node)
            node->AddRef();
        next = new ZrTrackLoader;
        if (!handOver && !crossFade)
            CloseCurrent();
        const bool loaded = next->Open(item, node, &midiOut, &seqSettings);
        if (node)
            node->Release();
        if (!loaded) {
            delete next;
            return false;
        }
    }

    ++busy;
    trackGain = 1.0;
    albumGain = 1.0;

    ZrDecodeContext* main = next->TakeMainContext();
    ZrDecodeContext* second = next->TakeSecondContext();

    bool handedOver = false;
    if (handOver) {
        *handOver = 0;
        handedOver = TryHandOver(next, &main, &second);
        if (handedOver) {
            *handOver = 1;
            songCount = main->GetSongCount();
        } else {
            crossFade = true;
        }
    }

    if (!handedOver) {
        if (CanKeepPlaying(item, main) && player && player->GetState() == 1 && crossFade) {
            AddFinishing(player, loader);
            player = nullptr;
            loader = nullptr;
            ResetSongState();
            PruneFinishing();
        } else {
            CloseCurrent();
        }
        if (!CreatePlayer(next->GetFile(), next->GetFolder(), main, second)) {
            delete next;
            Close(false);
            --busy;
            return false;
        }
    }

    if (player->GetState() != 1) {
        player->SetSpeed(speed);
        player->SetVolume(volume);
        player->SetPriority(playerPriority);
    }
    status = &player->status;
    path = item;
    player->SetLinkedPlayer(finishingCount > 0 ? finishing[0] : nullptr);

    notMidi = 1;
    if (player == keptSequencer)
        notMidi = 0;
    else if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player))
        notMidi = decoder->MainContext() && decoder->MainContext()->GetMidiData() ? 0 : 1;
    else if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player))
        notMidi = plugin->GetMidiData() ? 0 : 1;

    if (loader != next)
        delete loader;
    loader = next;

    uint32_t n = ItemSongNumber(loader);
    if (n == 0)
        n = 1;
    bool result = false;
    if (SelectSubSong(n) != n) {
        Close(false);
    } else {
        FindCompanions();
        AnnounceCompanions(false);
        if (handedOver) {
            ApplyReplayGain();
            ClearFinishing();
        }
        // The song before still sounds: the displays turn to this one, and
        // its lyrics are looked up, when it is heard.
        if (handedOver)
            lcdSongWaiting = 1;
        if (lcd) {
            lcd->Thread()->PauseDrawing();
            if (handedOver)
                ZrInvokeSongStarted(callbacks, status);
            else
                LoadLyrics(loader->GetArcNode());
            lcd->Thread()->ResumeDrawing();
        }
        ShowHeardSong();
        result = true;
    }
    --busy;
    return result;
}

uint32_t ZrMediaPlayer::ItemSongNumber(const ZrTrackLoader* item) const {
    const wchar_t* text;
    if (item->GetCueTrack())
        text = item->GetCueTrack()->filePath;
    else if (item->GetPath().member && item->GetPath().member[0] &&
             ZrIsArchivePath(item->GetPath().GetExt()))
        text = item->GetPath().member;
    else
        text = item->GetPath().container;
    const wchar_t* dot = wcsrchr(text, L'.');
    const int n = ZrGetSubSongNumber(dot ? dot : text);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

bool ZrMediaPlayer::DeviceAllowsOverlap() const {
    if (!ZrDeviceManager)
        return false;
    ZrDevGix* record = ZrDeviceManager->FindByPath(device.pluginPath);
    return record && record->GetModuleInfo().InstanceLimit() == 0 &&
           (record->GetModuleInfo().TagFlags() & 8) == 0;
}

bool ZrMediaPlayer::CanKeepPlaying(const ZrFileName& item, ZrDecodeContext* context) {
    if (!player || !player->IsVolumeChangeable())
        return false;
    if (dynamic_cast<ZrGixPlayer*>(player) && !DeviceAllowsOverlap())
        return false;
    if (context && (context->GetSoundInfo().sampleKind != GixSamplePcm || !DeviceAllowsOverlap()))
        return false;

    const wchar_t* ext = ItemExt(item);
    const int choice = midiOut.PlayerChoice();
    if (IsDecoderPlayable(item)) {
        if (!IsMidExt(ext))
            return true;
        if (choice == 1)
            return DeviceAllowsOverlap();
    } else {
        if (!ZrIsMidiExt(ext))
            return true;
        if (choice == 1)
            return DeviceAllowsOverlap();
    }
    if (choice == 2)
        return true;
    if (player == keptSequencer)
        return false;
    return !releaseSequencer;
}

bool ZrMediaPlayer::CreatePlayer(IGixFile* file, IGixFolder* folder, ZrDecodeContext* main,
                                 ZrDecodeContext* second) {
    auto dropContexts = [&main, &second]() {
        if (second != main)
            delete second;
        delete main;
        main = nullptr;
        second = nullptr;
    };
    wchar_t name[260] = {};
    if (file)
        file->GetFileName(name, sizeof(name));
    songCount = 0;
    currentSong = 0;
    const wchar_t* ext = ZrGetExt(name);
    const bool midi = ZrIsMidiExt(ext);
    ZrDecGix* decoder =
        ZrDecoderManager ? ZrDecoderManager->FindForFile(midi ? L".mid" : ext) : nullptr;
    ZrPlyGix* plugin =
        ZrPlayerManager ? ZrPlayerManager->FindForFile(midi ? L".mid" : ext) : nullptr;

    ZrPlayer* chosen = nullptr;
    bool forMidi = false;
    if (ZrIsCdaExt(ext)) {
        const int track = ZrCDTrackNumber(name);
        if (main || (decoder && track > 0))
            chosen = new ZrGixPlayer;
        else if (!plugin || track < 1)
            chosen = new ZrCDPlayer;
        else
            chosen = new ZrMciPlayer;
    } else if (!midi && main && decoder) {
        chosen = new ZrGixPlayer;
    } else if (!midi && plugin) {
        chosen = new ZrMciPlayer;
    } else if (ZrIsCueFile(ext)) {
        chosen = new ZrGixPlayer;
    } else if (midi && midiOut.PlayerChoice() == 1 && decoder && main) {
        // A song the decoder plug-in refused was read for the sequencer: it
        // plays there.
        chosen = new ZrGixPlayer;
    } else if (midi && midiOut.PlayerChoice() == 2 && plugin) {
        chosen = new ZrMciPlayer;
        forMidi = true;
    } else if (midi) {
        if (keptSequencer) {
            for (int i = 0; i < finishingCount; ++i) {
                if (finishing[i] == keptSequencer) {
                    RemoveFinishing(i);
                    break;
                }
            }
        } else {
            keptSequencer = new ZrMidiSequencer;
        }
        chosen = keptSequencer;
        keptSequencer->ApplySettings(&seqSettings, &midiOut);
    }

    if (releaseSequencer && keptSequencer) {
        // Removing it from the pool closes its song (the kept sequencer is
        // closed, never deleted there); it is deleted here only when it is not
        // the chosen player.
        for (int i = 0; i < finishingCount; ++i) {
            if (finishing[i] == keptSequencer) {
                RemoveFinishing(i);
                break;
            }
        }
        if (chosen != keptSequencer) {
            delete keptSequencer;
            keptSequencer = nullptr;
        }
    }

    if (!chosen) {
        dropContexts();
        return false;
    }

    ZrGixPlayer* decoderPlayer = dynamic_cast<ZrGixPlayer*>(chosen);
    if (!decoderPlayer) {
        dropContexts();
        chosen->SetLoop(loop != 0);
        int count;
        ZrMciPlayer* pluginPlayer = dynamic_cast<ZrMciPlayer*>(chosen);
        if (forMidi && pluginPlayer)
            count = pluginPlayer->OpenMidi(file, folder, &seqSettings, &midiOut);
        else
            count = chosen->Open(file, folder);
        if (count <= 0) {
            if (chosen == keptSequencer)
                keptSequencer->CloseSong();
            else
                delete chosen;
            return false;
        }
        songCount = static_cast<uint32_t>(count);
        player = chosen;
        return true;
    }
    if (!main) {
        dropContexts();
        delete chosen;
        return false;
    }
    decoderPlayer->SetLoop(loop != 0);
    if (!decoderPlayer->QueueNextSong(main, second)) {
        delete chosen;
        return false;
    }
    songCount = main->GetSongCount();
    player = chosen;
    return true;
}

void ZrMediaPlayer::DisposePlayer(ZrPlayer* old) {
    if (!old)
        return;
    if (old == keptSequencer)
        keptSequencer->CloseSong();
    else
        delete old;
}

void ZrMediaPlayer::AddFinishing(ZrPlayer* finished, ZrTrackLoader* finishedLoader) {
    if (finishingCount == MaxFinishing)
        RemoveFinishing(MaxFinishing - 1);
    for (int i = finishingCount; i > 0; --i) {
        finishing[i] = finishing[i - 1];
        finishingLoaders[i] = finishingLoaders[i - 1];
    }
    finishing[0] = finished;
    finishingLoaders[0] = finishedLoader;
    ++finishingCount;
}

void ZrMediaPlayer::RemoveFinishing(int index) {
    if (index < 0 || index >= finishingCount)
        return;
    ++busy;
    ZrPlayer* newer = index == 0 ? player : finishing[index - 1];
    if (newer)
        newer->SetLinkedPlayer(nullptr);
    DisposePlayer(finishing[index]);
    delete finishingLoaders[index];
    for (int i = index; i + 1 < finishingCount; ++i) {
        finishing[i] = finishing[i + 1];
        finishingLoaders[i] = finishingLoaders[i + 1];
    }
    --finishingCount;
    finishing[finishingCount] = nullptr;
    finishingLoaders[finishingCount] = nullptr;
    // The player that now follows the gap waits for the next older one.
    if (index < finishingCount && newer)
        newer->SetLinkedPlayer(finishing[index]);
    --busy;
}

void ZrMediaPlayer::ClearFinishing() {
    while (finishingCount > 0)
        RemoveFinishing(finishingCount - 1);
}

void ZrMediaPlayer::PruneFinishing() {
    for (int i = finishingCount - 1; i >= 0; --i) {
        const int state = finishing[i]->GetState();
        if (state == 0 || state == 3)
            RemoveFinishing(i);
    }
}

void ZrMediaPlayer::CloseCurrent() {
    if (player || finishingCount > 0) {
        ResetSongState();
        DisposeCurrent();
        ClearFinishing();
    }
    delete loader;
    loader = nullptr;
}

void ZrMediaPlayer::ResetSongState(bool handOver) {
    if (handOver) {
        // The LCD and the status block still follow these lines.
        if (lyrics.events) {
            heardLyrics.Clear();
            heardLyrics.events = lyrics.events;
            heardLyrics.eventCount = lyrics.eventCount;
            lyrics.events = nullptr;
            lyrics.eventCount = 0;
        }
    } else {
        if (lcd)
            lcd->Thread()->Reset();
        heardLyrics.Clear();
    }
    ZrInvokeStopping(callbacks);
    subSongs.Clear();
    if (status) {
        if (!handOver) {
            EnterCriticalSection(&status->lock);
            status->lyricEvents = nullptr;
            status->lyricCount = 0;
            LeaveCriticalSection(&status->lock);
        }
        status = nullptr;
    }
    songCount = 0;
    currentSong = 0;
    CloseLyricWatch();
    lyrics.Clear();
    sherryWrd = 0;
    neoWrd = 0;
    mimpiWrd = 0;
    lyricsLookedUp = 0;
    lyricsFromTag = 0;
    lcdSongWaiting = 0;
    path = L"";
    if (loader)
        loader->GetMediaInfo()->Clear();
}

void ZrMediaPlayer::Reopen() {
    const ZrFileName again(path);
    ZrArcNode* node = loader ? loader->GetArcNode() : nullptr;
    if (node)
        node->AddRef();
    Close(false);
    CoreOpen(again, node, false, nullptr);
    if (node)
        node->Release();
}

void ZrMediaPlayer::FindCompanions() {
    sherryWrd = 0;
    neoWrd = 0;
    mimpiWrd = 0;
    if (!loader)
        return;
    // The companions are the members beside the song in the loader's node:
    // looked up by the member name, or by the file name on disk.
    const ZrFileName& path = loader->GetPath();
    ZrArcNode* node = loader->GetArcNode();
    const wchar_t* song = path.member && path.member[0] ? path.member
                          : node                        ? ZrGetFileName(path.container)
                                                        : path.container;
    const uint32_t flags = ZrFindCompanionFiles(song, node, true);
    sherryWrd = (flags & 2) ? 1 : 0;
    neoWrd = (flags & 4) ? 1 : 0;
    mimpiWrd = (flags & 1) ? 1 : 0;
    if (status)
        status->hasWrdCompanion = (sherryWrd || neoWrd || mimpiWrd) ? 1 : 0;
}
