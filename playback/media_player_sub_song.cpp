// Selecting the sub-song of the open item with its tags, play length, loop
// and ReplayGain factors; and opening the next item ahead of time so that
// the running decoder player can take it over without a gap.
#include <cmath>
#include <cwchar>
#include <string>

#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "media/cue_sheet.h"
#include "media/media_info.h"
#include "media/tag_fetch.h"
#include "playback/cd_player.h"
#include "playback/decode_context.h"
#include "playback/gix_player.h"
#include "playback/media_player.h"
#include "playback/track_loader.h"

namespace {

constexpr double MaxReplayGain = 16.0;

// The decimal number at the start of a text (blanks, a sign, digits and a
// fraction); 0 when the text does not begin with one. Only these characters
// reach the C library, which would also read "nan", "inf" and hexadecimal.
double LeadingDecimal(const wchar_t* text) {
    while (*text == L' ' || *text == L'\t')
        ++text;
    const wchar_t* end = text;
    if (*end == L'+' || *end == L'-')
        ++end;
    const wchar_t* digits = end;
    while (*end >= L'0' && *end <= L'9')
        ++end;
    bool anyDigit = end != digits;
    if (*end == L'.') {
        const wchar_t* fraction = ++end;
        while (*end >= L'0' && *end <= L'9')
            ++end;
        anyDigit = anyDigit || end != fraction;
    }
    if (!anyDigit)
        return 0.0;
    const std::wstring number(text, end);
    return wcstod(number.c_str(), nullptr);
}

// The linear factor of a ReplayGain tag: the decimal number at the start of
// its text in dB, at most 16 (which also holds back an infinite one); 0 for
// an empty or missing tag.
double GainFactor(const wchar_t* text) {
    if (!text || !text[0])
        return 0.0;
    const double factor = std::pow(10.0, LeadingDecimal(text) / 20.0);
    return factor > MaxReplayGain ? MaxReplayGain : factor;
}

// A decimal integer tag; fallback when missing or malformed.
int64_t IntegerTag(const wchar_t* text, int64_t fallback) {
    if (!text || !text[0])
        return fallback;
    wchar_t* end = nullptr;
    const long long value = wcstoll(text, &end, 10);
    return end == text ? fallback : static_cast<int64_t>(value);
}

}  // namespace

uint32_t ZrMediaPlayer::SelectSubSong(uint32_t n) {
    if (n == currentSong)
        return n;
    if (n > songCount || !loader)
        return 0;
    emptyInfo->Clear();
    currentSong = 0;
    const bool ownSong = n == static_cast<uint32_t>(loader->songNumber);
    if (!ownSong && !loader->GetConverter())
        loader->GetMediaInfo()->Clear();

    subSongs.Open(loader->GetUnconvertedFile(), loader->GetFolder());
    ZrSongInfo* entry = subSongs.GetSongInfo(static_cast<int>(n));

    if (!player)
        return 0;
    if (ZrCDPlayer* cd = dynamic_cast<ZrCDPlayer*>(player)) {
        currentSong = 1;
        uint32_t lengths[ZrCDPlayer::MaxTracks + 1] = {};
        cd->GetTrackLengths(lengths, ZrCDPlayer::MaxTracks + 1);
        // The length of what plays: a track number past the disc's last
        // track plays the whole disc.
        playLength = lengths[cd->GetTrack()];
    } else {
        if (subSongs.HasSongList() && !entry)
            return 0;
        ZrMediaInfo* tags = !ownSong && !loader->GetCueTrack() ? loader->GetMediaInfo() : nullptr;
        const uint32_t selected = player->SelectSong(n, tags);
        currentSong = selected;
        if (selected != n) {
            currentSong = 0;
            return 0;
        }
    }

    ZrMediaInfo* info = loader->GetMediaInfo();
    if (loader->GetCueTrack()) {
        if (loader->GetCueTrack()->info)
            info->Merge(*loader->GetCueTrack()->info, true);
    } else {
        // The player wrote the song's own tags while selecting it; the file's
        // tag reader adds what it left out (it reads a clone, so the decoder's
        // position stays) and the sub-song table is merged below.
        ZrGetMediaInfo(loader->GetUnconvertedFile(), loader->GetFolder(), info, nullptr, false,
                       ZrTagAll);
    }
    if (entry && entry->info)
        info->Merge(*entry->info, true);
    info->SetValue(L"Filepath", path.full ? path.full : L"");

    ReadReplayGain();
    if (!dynamic_cast<ZrCDPlayer*>(player))
        TakeTiming(entry);
    WriteBitrate();
    return currentSong;
}

void ZrMediaPlayer::ReadReplayGain() {
    const ZrMediaInfo* info = loader->GetMediaInfo();
    albumGain = GainFactor(info->Lookup(L"Replaygain_Album_Gain"));
    trackGain = GainFactor(info->Lookup(L"Replaygain_Track_Gain"));
    if (albumGain == 0.0 && trackGain == 0.0) {
        albumGain = 1.0;
        trackGain = 1.0;
    } else if (albumGain == 0.0) {
        albumGain = trackGain;
    } else if (trackGain == 0.0) {
        trackGain = albumGain;
    }
}

void ZrMediaPlayer::TakeTiming(const ZrSongInfo* entry) {
    int64_t length = -1;
    int64_t loopLength = -1;
    int64_t fade = -1;
    int32_t loopCount = 0;
    if (entry) {
        length = entry->length;
        loopLength = entry->loopLength;
        fade = entry->fade;
        loopCount = entry->loopCount;
    }
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player)) {
        if (ZrDecodeContext* context = decoder->MainContext()) {
            const int64_t start = IntegerTag(loader->GetMediaInfo()->Lookup(L"loopstart"), -1);
            if (start < 0) {
                context->SetLoopFrames(0, 0);
            } else {
                int64_t span = IntegerTag(loader->GetMediaInfo()->Lookup(L"looplength"), -1);
                if (span < 0)
                    span = -1;
                context->SetLoopFrames(start, span);
            }
        }
    }
    const int32_t ms = player->SetTiming(length, loopLength, fade, loopCount);
    playLength = ms < 0 ? 0 : static_cast<uint32_t>(ms);
}

void ZrMediaPlayer::WriteBitrate() {
    ZrMediaInfo* info = loader->GetMediaInfo();
    const wchar_t* known = info->Lookup(L"Bitrate");
    if ((known && known[0]) || playLength < 1)
        return;
    int64_t bitrate = 0;
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player)) {
        if (decoder->MainContext())
            bitrate = decoder->MainContext()->GetAverageBitRate();
    }
    if (bitrate == 0 && loader->GetFile()) {
        const int64_t size = loader->GetFile()->GetSize();
        bitrate = size > 0 ? size * 8000 / static_cast<int64_t>(playLength) : 0;
    }
    if (static_cast<uint32_t>(bitrate) == 0xFFFFFFFFu)
        return;
    wchar_t text[32];
    if (bitrate >= 10000)
        swprintf(text, 32, L"(%dkbps)", static_cast<int>(bitrate / 1000));
    else
        swprintf(text, 32, L"(%dbps)", static_cast<int>(bitrate));
    info->SetValue(L"Bitrate", text);
}

void ZrMediaPlayer::SyncSubSong() {
    ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player);
    if (decoder && decoder->MainContext())
        currentSong = decoder->MainContext()->GetCurrentSong();
}

// The pre-opened next item.

bool ZrMediaPlayer::PreOpenNext(const ZrFileName& next) {
    if (preOpened)
        preOpened->Close();
    else
        preOpened = new ZrTrackLoader;
    if (dynamic_cast<ZrGixPlayer*>(player)) {
        ZrArcNode* node = ReusableNode(next);
        if (preOpened->Open(next, node, &midiOut, &seqSettings)) {
            uint32_t n = ItemSongNumber(preOpened);
            if (n == 0)
                n = 1;
            ZrDecodeContext* context = preOpened->GetMainContext();
            if (!context)
                return true;
            ZrMediaInfo* tags = preOpened->GetCueTrack() ? nullptr : preOpened->GetMediaInfo();
            if (context->SelectSong(n, tags) == n) {
                context->SetRange(preOpened->GetCueTrack());
                preOpened->songNumber = static_cast<int32_t>(n);
                context->Seek(0, false);
                return true;
            }
        }
    }
    delete preOpened;
    preOpened = nullptr;
    return false;
}

bool ZrMediaPlayer::IsPreOpened(const ZrFileName& next) const {
    return preOpened && preOpened->GetPath().IsEqual(next);
}

ZrFileName ZrMediaPlayer::GetPreOpenedPath() const {
    return preOpened ? preOpened->GetPath() : ZrFileName();
}

void ZrMediaPlayer::DropPreOpened() {
    delete preOpened;
    preOpened = nullptr;
}

bool ZrMediaPlayer::CanPlayGapless() {
    if (!preOpened)
        return false;
    if (!preOpened->GetMainContext())
        return preOpened->GetCueTrack() != nullptr;
    if (!dynamic_cast<ZrGixPlayer*>(player))
        return false;
    PruneFinishing();
    if (GetState() != 1)
        return false;
    return SameFormat(preOpened->GetMainContext());
}

ZrArcNode* ZrMediaPlayer::GetCurrentFolder() const {
    return loader ? loader->GetArcNode() : nullptr;
}
