/*
 * Parses a CUE sheet into sheet tags and a list of audio tracks with start and end positions. Open
 * reads it line by line, and a target pointer sends each tag to the sheet, to the current track or
 * nowhere. Later passes remove unusable tracks, take each end from the following start, copy sheet
 * tags into the tracks and sort them by number. The ends depend on the order in the sheet, so
 * sorting comes last. The sheet owns its tracks, and Clear deletes them.
 */
#include "media/cue_sheet.h"

#include <unordered_set>

#include "base/files/zr_path.h"
#include "base/text/text_buffer.h"
#include "base/text/zr_string.h"

namespace {

// Tests for the space alone, which is enough because Open turns tabs into blanks before any line
// is split.
bool IsBlank(wchar_t ch) {
    return ch == L' ';
}

// Splits text into its first word and the rest, both in place. A word that
// begins with '"' runs to the next '"'. The rest loses a leading '"' and,
// when the text ends with one, its last '"'.
void SplitWord(wchar_t* text, wchar_t** word, wchar_t** rest) {
    while (IsBlank(*text))
        ++text;
    wchar_t* end;
    if (*text == L'"') {
        ++text;
        while (IsBlank(*text))
            ++text;
        *word = text;
        // For "My Disc.wav" WAVE, quotes included, the word is My Disc.wav and the rest is WAVE.
        // Without a closing quote the search gives null, handled below.
        end = ZrStrChr(text, L'"');
    } else {
        *word = text;
        end = text;
        while (*end && !IsBlank(*end))
            ++end;
    }
    if (!end) {
        *rest = text + ZrStrLen(text);  // an open quote takes the whole line
        return;
    }
    // Steps over the separator but not over the terminator: a word that ends the text leaves an
    // empty rest, not a pointer past the string.
    wchar_t* after = *end ? end + 1 : end;
    *end = 0;
    while (IsBlank(*after))
        ++after;
    if (*after == L'"') {
        ++after;
        while (IsBlank(*after))
            ++after;
        // Measured after the leading quote is gone, so a rest that is a single quote has length 0
        // and the index below is not taken.
        int length = ZrStrLen(after);
        if (length > 0 && after[length - 1] == L'"')
            after[length - 1] = 0;
    }
    *rest = after;
}

// TITLE and PERFORMER values: without a leading quote and without the last quote.
void UnquoteValue(wchar_t* text) {
    wchar_t* start = text;
    while (IsBlank(*start))
        ++start;
    if (*start == L'"')
        ++start;
    // Only the outermost quotes go: "Say "Hi"" becomes Say "Hi". The search begins after the
    // leading quote, so that one is not found twice.
    wchar_t* last = ZrStrRChr(start, L'"');
    if (last) {
        for (wchar_t* p = last; *p; ++p)
            p[0] = p[1];
    }
    if (start != text) {
        int length = ZrStrLen(start);
        // Runs up to and including length so that the terminator moves too. Copying upward is
        // right for this overlap, as start lies behind text.
        for (int i = 0; i <= length; ++i)
            text[i] = start[i];
    }
    ZrStrTrim(text);
}

// Gives the tag name for a REM key in any case, or null for a key that Open then skips. A name
// added here reaches the tracks only if it is also in the shared list in Open.
const wchar_t* RemTagName(const wchar_t* key) {
    static const wchar_t* const names[][2] = {
        {L"DATE", L"Date"},
        {L"GENRE", L"Genre"},
        {L"COMMENT", L"Comment"},
        {L"DISCID", L"DiscId"},
        {L"REPLAYGAIN_TRACK_GAIN", L"Replaygain_Track_Gain"},
        {L"REPLAYGAIN_TRACK_PEAK", L"Replaygain_Track_Peak"},
        {L"REPLAYGAIN_ALBUM_GAIN", L"Replaygain_Album_Gain"},
        {L"REPLAYGAIN_ALBUM_PEAK", L"Replaygain_Album_Peak"},
    };
    for (const auto& row : names) {
        if (ZrStrCmpI(key, row[0]) == 0)
            return row[1];
    }
    return nullptr;
}

// "mm:ss:ff" with minutes >= 0, seconds 0..59 and frames 0..74.
bool ParseCueTime(const wchar_t* text, int* minutes, int* seconds, int* frames) {
    // Tokenizing needs writable text, and the argument is const.
    wchar_t copy[64];
    ZrStrCpy(copy, text, sizeof(copy));
    wchar_t* rest = nullptr;
    wchar_t* first = ZrStrTok(copy, L":", &rest);
    if (!first || !rest)
        return false;
    wchar_t* second = ZrStrTok(rest, L":", &rest);
    if (!second || !rest)
        return false;
    *minutes = ZrStrToInt(first, -1);
    *seconds = ZrStrToInt(second, -1);
    *frames = ZrStrToInt(rest, -1);
    // 03:25:40 passes, 03:60:00 and 03:25:75 do not, and minutes have no upper limit. The outputs
    // are written even when this is false, so use them only after true.
    return *minutes >= 0 && *seconds >= 0 && *seconds < 60 && *frames >= 0 && *frames < 75;
}

// Ignores case. Callers include the blank in the keyword, so a line TITLES does not count as
// TITLE.
bool BeginsWith(const wchar_t* line, const wchar_t* keyword) {
    return ZrStrNCmpI(line, keyword, ZrStrLen(keyword)) == 0;
}

// Orders tracks for ZrArray::Sort; the elements it compares are the ZrCueTrack pointers.
class ByTrackNumber : public ZrArray::Compare {
public:
    int Cmp(const void* a, const void* b) override {
        int x = static_cast<const ZrCueTrack*>(a)->trackNumber;
        int y = static_cast<const ZrCueTrack*>(b)->trackNumber;
        return x < y ? -1 : x > y ? 1 : 0;
    }
};

}  // namespace

ZrCueTrack::ZrCueTrack() : info(new ZrMediaInfo(pool, sizeof(pool))) {}

ZrCueTrack::~ZrCueTrack() {
    info->Release();
}

// Counts in units of 100 ns. Whole seconds come from startMs and the fraction from the frames,
// which avoids the rounding in the milliseconds: 01:02:37 has startMs 62493 and gives 624933333,
// not 624930000.
int64_t ZrCueTrack::GetStartTime() const {
    return int64_t((startFrames / 75.0 + double(startMs / 1000)) * 10000000.0);
}

int64_t ZrCueTrack::GetEndTime() const {
    // This value marks a track without a known end, reported as -1.
    if (endMs == 0xFFFFFFFF)
        return -1;
    return int64_t((endFrames / 75.0 + double(endMs / 1000)) * 10000000.0);
}

ZrCueSheet::ZrCueSheet() : info(new ZrMediaInfo(pool, sizeof(pool))) {}

ZrCueSheet::~ZrCueSheet() {
    Clear();
    info->Release();
}

// Empties the sheet for reuse but keeps the info object. Track pointers obtained earlier, also
// from FindTrack, are dangling afterwards.
void ZrCueSheet::Clear() {
    info->Clear();
    for (int i = 0; i < tracks.count; ++i)
        delete GetTrack(i);
    tracks.Clear(0);
}

// After Open the numbers are unique, so the first match is the only one.
ZrCueTrack* ZrCueSheet::FindTrack(int number) const {
    for (int i = 0; i < tracks.count; ++i) {
        if (GetTrack(i)->trackNumber == number)
            return GetTrack(i);
    }
    return nullptr;
}

bool ZrCueSheet::Open(IGixFile* file) {
    Clear();
    const void* data = nullptr;
    uint64_t size = 0;
    if (!file || !file->GetBuffer(&data, &size))
        return false;
    ZrTextBuffer text(file, ZrTextBuffer::kDetect);

    // Tags go to the sheet until the first TRACK line, even past a FILE line. A null target drops
    // them.
    ZrMediaInfo* target = info;
    ZrCueTrack* current = nullptr;
    std::unordered_set<int> audioNumbers;
    wchar_t filePath[260] = {};
    wchar_t line[2048];
    while (text.ReadLine(line, sizeof(line))) {
        ZrStrTabsToBlanks(line);
        ZrStrTrim(line);
        if (!*line)
            continue;
        wchar_t* word;
        wchar_t* rest;
        if (BeginsWith(line, L"REM ")) {
            if (!target)
                continue;
            SplitWord(line + 4, &word, &rest);
            const wchar_t* name = RemTagName(word);
            if (!name || !*rest)
                continue;
            if (ZrStrLen(rest) > 1023)
                rest[1023] = 0;
            target->SetValue(name, rest);
        } else if (BeginsWith(line, L"TITLE ") || BeginsWith(line, L"PERFORMER ")) {
            if (!target)
                continue;
            bool title = BeginsWith(line, L"TITLE ");
            wchar_t* value = line + (title ? 6 : 10);
            UnquoteValue(value);
            target->SetValue(title ? L"Title" : L"Artist", value);
        } else if (BeginsWith(line, L"FILE ")) {
            SplitWord(line + 5, &word, &rest);
            ZrStrCpy(filePath, word, sizeof(filePath));
            // Applies only after a track has begun; the first FILE line leaves the sheet as
            // target.
            if (current) {
                current = nullptr;
                target = nullptr;  // tags between FILE and the next TRACK are dropped
            }
        } else if (BeginsWith(line, L"TRACK ")) {
            // Cleared before the checks, so that the TITLE and INDEX lines of a refused TRACK do
            // not change the track before it.
            current = nullptr;
            target = nullptr;
            SplitWord(line + 6, &word, &rest);
            int number = ZrStrToInt(word, 0);
            if (!*filePath || number <= 0 || tracks.count >= ZrMaxCueTracks)
                continue;
            wchar_t* type;
            SplitWord(rest, &type, &rest);
            auto* track = new ZrCueTrack;
            ZrStrCpy(track->filePath, filePath, sizeof(track->filePath));
            track->trackNumber = number;
            track->audio = ZrStrCmpI(type, L"AUDIO") == 0 ? 1 : 0;
            // The first audio track keeps a number; a later one is marked as non-audio and removed
            // below. A data track does not claim its number.
            if (track->audio && !audioNumbers.insert(number).second)
                track->audio = 0;
            wchar_t numberText[16];
            ZrSPrintf(numberText, sizeof(numberText), L"%d", number);
            track->info->SetValue(L"TrackNumber", numberText);
            tracks.Add(track);
            current = track;
            target = track->info;
        } else if (BeginsWith(line, L"INDEX ") && current) {
            SplitWord(line + 6, &word, &rest);
            int index = ZrStrToInt(word, -1);
            wchar_t* time;
            SplitWord(rest, &time, &rest);
            int minutes, seconds, frames;
            // Only INDEX 01 sets the start, so the pregap at INDEX 00 is passed over.
            if (index != 1 || !ParseCueTime(time, &minutes, &seconds, &frames))
                continue;
            current->startFrames = frames;
            // 75 frames make a second: 03:25:40 gives 180000 + 25000 + 533 = 205533. The frames
            // are also kept apart for exact times.
            current->startMs =
                uint32_t(minutes) * 60000 + uint32_t(seconds) * 1000 + uint32_t(frames) * 1000 / 75;
        }
    }

    // Data tracks and repeated numbers go first: a kept track ends where the
    // next kept one of the same file starts, and runs to the end of its file
    // when that start is not after its own (a track without INDEX 01).
    for (int i = tracks.count - 1; i >= 0; --i) {
        // Walking from the end keeps the indexes still to be visited valid after RemoveAt.
        ZrCueTrack* track = GetTrack(i);
        if (!track->audio) {
            tracks.RemoveAt(i);
            delete track;
        }
    }
    for (int i = 0; i + 1 < tracks.count; ++i) {
        ZrCueTrack* track = GetTrack(i);
        const ZrCueTrack* next = GetTrack(i + 1);
        if (ZrStrCmpI(track->filePath, next->filePath) == 0 &&
            next->GetStartTime() > track->GetStartTime()) {
            track->endFrames = next->startFrames;
            track->endMs = next->startMs;
        }
    }

    static const wchar_t* const shared[] = {
        L"Date",
        L"Genre",
        L"Comment",
        L"DiscId",
        L"Replaygain_Track_Gain",
        L"Replaygain_Track_Peak",
        L"Replaygain_Album_Gain",
        L"Replaygain_Album_Peak",
    };
    wchar_t total[16];
    // Counted after the removal, so TrackTotal covers the kept tracks only.
    ZrSPrintf(total, sizeof(total), L"%d", tracks.count);
    for (int i = 0; i < tracks.count; ++i) {
        ZrCueTrack* track = GetTrack(i);
        wchar_t referenced[300];
        // A start of 205533 ms and 40 frames in disc.wav gives disc.wav>03:25:40; the last field
        // is frames, not hundredths.
        ZrSPrintf(referenced, sizeof(referenced), L"%s>%02d:%02d:%02d",
                  ZrGetFileName(track->filePath), int(track->startMs / 60000),
                  int(track->startMs / 1000 % 60), track->startFrames);
        track->info->SetValue(L"Refferenced File", referenced);
        const wchar_t* artist = info->Lookup(L"Artist");
        if (*artist)
            track->info->SetValue(L"Artist", artist);
        // The sheet's Title names the whole disc, so it becomes the Album of each track.
        const wchar_t* album = info->Lookup(L"Title");
        if (*album)
            track->info->SetValue(L"Album", album);
        for (const wchar_t* name : shared) {
            const wchar_t* value = info->Lookup(name);
            if (*value)
                track->info->SetValue(name, value);
        }
        track->info->SetValue(L"TrackTotal", total);
    }
    ByTrackNumber order;
    tracks.Sort(order, true);
    return tracks.count > 0;
}
