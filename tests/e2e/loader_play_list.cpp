/*
 * Runs the entries through one decoder player at a time, replacing it only when the sample rate or
 * the channel count changes. For each entry a loader yields the decode contexts, the player queues
 * them and selects the song, and a new player is then started. The loaders stay in the object
 * after Play returns, while the player lives only within the call.
 */
#include "tests/e2e/loader_play_list.h"

#include <windows.h>

#include <cstdio>

#include "base/files/zr_path.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "playback/decode_context.h"
#include "playback/gix_player.h"
#include "playback/midi_out_settings.h"
#include "playback/track_loader.h"

namespace {

constexpr int LongestWaitMs = 60000;

template <class Done>
bool WaitFor(Done done) {
    // Counts sleeps rather than measured time, so the real wait can be longer than LongestWaitMs.
    // The condition is asked once more after the last sleep.
    for (int waited = 0; waited < LongestWaitMs; waited += 2) {
        if (done())
            return true;
        Sleep(2);
    }
    return done();
}

// The song an entry names: the sub-song of its path, or 1 (a CUE track's
// range is set on its context).
uint32_t SongNumber(const ZrFileName& entry) {
    if (ZrIsCueFile(entry.GetExt()))
        return 1;
    const int number = entry.GetSubSongNumber();
    return number > 0 ? static_cast<uint32_t>(number) : 1;
}

std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text; ++text)
        narrow += *text < 128 ? static_cast<char>(*text) : '?';
    return narrow;
}

}  // namespace

LoaderPlayList::LoaderPlayList() = default;
LoaderPlayList::~LoaderPlayList() = default;

bool LoaderPlayList::Play(const std::vector<ZrFileName>& entries,
                          std::vector<PlayListEntryResult>* results) {
    // Entries that fail below keep these defaults: not opened, output file 0, no title.
    results->assign(entries.size(), PlayListEntryResult());
    ZrMidiOutSettings ports;
    ZrSeqSettings seq;
    std::unique_ptr<ZrGixPlayer> player;
    int outputFile = 0;
    bool ok = true;

    // Lets the current player run out and releases it. Without a player there is nothing to wait
    // for, which counts as success. If decoding times out, the wait for state 3 is skipped, but
    // the player is still released.
    auto finish = [&]() {
        if (!player)
            return true;
        const bool ended = WaitFor([&] {
            uint32_t left = 0;
            return player->IsDecodeFinished(&left);
        });
        player->endWait = 0;
        const bool stopped = ended && WaitFor([&] { return player->status.state.load() == 3; });
        player.reset();  // the device is released: the output file is complete
        return stopped;
    };

    for (size_t i = 0; i < entries.size(); ++i) {
        const ZrFileName& entry = entries[i];
        // Kept in the member so that the loader outlives the local player, which is given its
        // media info below.
        loaders.push_back(std::make_unique<ZrTrackLoader>());
        ZrTrackLoader* loader = loaders.back().get();
        if (!loader->Open(entry, nullptr, &ports, &seq) || !loader->GetMainContext()) {
            fprintf(stderr, "e2e: %s does not open for a decoder\n", Narrow(entry.full).c_str());
            ok = false;
            continue;
        }
        ZrDecodeContext* main = loader->TakeMainContext();
        ZrDecodeContext* second = loader->TakeSecondContext();
        if (player) {
            // The next song follows without a gap when its format is the same.
            if (!WaitFor([&] {
                    uint32_t left = 0;
                    return player->IsDecodeFinished(&left);
                })) {
                fprintf(stderr, "e2e: the song before %s never finished decoding\n",
                        Narrow(entry.full).c_str());
                // The contexts were taken from the loader and not yet queued, so they are still
                // this function's to delete.
                delete main;
                delete second;
                return false;
            }
            GixSoundInfo playing;
            player->GetSoundInfo(&playing);
            const GixSoundInfo& next = main->GetSoundInfo();
            // Going from 44100 Hz stereo to 48000 Hz stereo ends the player here; a different bit
            // depth alone does not.
            if (playing.sampleRate != next.sampleRate || playing.channels != next.channels) {
                if (!finish())
                    return false;
            }
        }
        // Must be read after finish(), which empties player: a format change then leads to a new
        // player, the next file number and a call to Play, while a running player only gets the
        // next song queued.
        const bool handOver = player != nullptr;
        if (!player) {
            player = std::make_unique<ZrGixPlayer>();
            ++outputFile;
        }
        if (!player->QueueNextSong(main, second) ||
            player->SelectSong(SongNumber(entry), loader->GetMediaInfo()) != SongNumber(entry)) {
            fprintf(stderr, "e2e: %s cannot be selected\n", Narrow(entry.full).c_str());
            ok = false;
            continue;
        }
        if (!handOver && !player->Play(0, 0, 0)) {
            fprintf(stderr, "e2e: %s does not play\n", Narrow(entry.full).c_str());
            return false;
        }
        PlayListEntryResult& result = (*results)[i];
        result.opened = true;
        result.outputFile = outputFile;
        result.title = loader->GetMediaInfo()->Lookup(L"Title");
    }
    // finish() comes first so that the last song is played out even when an earlier entry failed;
    // with ok in front it would be skipped.
    return finish() && ok;
}
