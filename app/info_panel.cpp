/*
 * Builds the info row texts from tag and format values, and works out which display heights exist
 * and which one a given height belongs to. The text functions keep no state and can be called in
 * any order. ZrDisplayHeights is different: Compute must fill its table before Clamp or Snap give
 * useful results, and again whenever the row or tool bar height changes.
 */
#include "app/info_panel.h"

#include <cwchar>
#include <cwctype>

#include "media/media_info.h"

namespace {

bool IsNumber(const std::wstring& text) {
    if (text.empty())
        return false;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return true;
}

// 0x3000 is the full-width space of East Asian text.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == 0x3000;
}

// The first "disc" + blanks + digits that end the text or are followed by a
// blank; false when there is none or it ends at character 64 or later.
bool FindDiscPart(const std::wstring& text, size_t* start, size_t* end) {
    // In "Best disc 2 Live" the match runs from 5 to 11, the end being one past the digit. "disc2"
    // matches too, as blanks are optional, while "disc 1a" is passed over and the search goes on.
    for (size_t at = 0; at + 4 <= text.size(); ++at) {
        if (towlower(text[at]) != L'd' || towlower(text[at + 1]) != L'i' ||
            towlower(text[at + 2]) != L's' || towlower(text[at + 3]) != L'c')
            continue;
        size_t n = at + 4;
        while (n < text.size() && IsBlank(text[n]))
            ++n;
        const size_t digits = n;
        while (n < text.size() && text[n] >= L'0' && text[n] <= L'9')
            ++n;
        if (n == digits || (n < text.size() && !IsBlank(text[n])))
            continue;
        if (n >= 64)
            return false;
        *start = at;
        *end = n;
        return true;
    }
    return false;
}

// The order is the priority: ZrChooseInfoTags stops after five hits, so moving an entry can change
// which rows appear. The strings are passed to Lookup as they stand.
const wchar_t* const InfoTags[] = {
    L"Artist",     L"Lyricist",   L"Composer",
    L"Arranger",   L"Performer",  L"Copyright",
    L"Dumper",     L"MIDIFormat", L"MIDITrack",
    L"MIDIModule", L"MIDIPort",   L"Album",
    L"Game",       L"Memo1",      L"Memo2",
    L"Memo3",      L"Machine",    L"Emulator",
    L"Date",       L"Genre",      L"Refferenced File",
    L"DiscId",     L"Comment",    L"Description",
};

}  // namespace

std::wstring ZrFormatAlbumLine(const std::wstring& album, const std::wstring& trackNumber,
                               const std::wstring& trackTotal, const std::wstring& discNumber,
                               const std::wstring& discTotal, int32_t showTrackNo) {
    std::wstring text = album;
    // With the low byte clear the album text goes back untouched, whatever the second byte says.
    if ((showTrackNo & 0xFF) == 0)
        return text;
    if (!discNumber.empty()) {
        const std::wstring total = IsNumber(discTotal) ? discTotal : L"";
        const bool hideSmallTotal = (showTrackNo & 0xFF00) != 0;
        // With showTrackNo 0x0101 and a total of 1 the disc part is skipped, and a "disc 1"
        // already in the album text stays.
        if (!(hideSmallTotal && !total.empty() && _wtoi(total.c_str()) < 2)) {
            std::wstring disc = L"Disc " + discNumber;
            if (!total.empty())
                disc += L"/" + total;
            size_t start = 0;
            size_t end = 0;
            // Album "Best disc 1" with disc 2 of 3 and track 4 of 12 becomes "Best Disc 2/3 Track
            // 4/12".
            if (FindDiscPart(text, &start, &end))
                text.replace(start, end - start, disc);
            else
                text += L" " + disc;
        }
    }
    if (!trackNumber.empty() || !trackTotal.empty()) {
        if (!text.empty())
            text += L" ";
        text += L"Track ";
        text += trackNumber.empty() ? std::wstring(trackTotal.size(), L'?') : trackNumber;
        if (!trackTotal.empty())
            text += L"/" + trackTotal;
    }
    return text;
}

std::vector<std::wstring> ZrChooseInfoTags(ZrMediaInfo* info) {
    std::vector<std::wstring> tags;
    if (!info)
        return tags;
    for (const wchar_t* tag : InfoTags) {
        // The first character is read at once, so Lookup must return a string, not null, for a tag
        // without a value.
        bool has = info->Lookup(tag)[0] != 0;
        if (!has && wcscmp(tag, L"Artist") == 0)
            has = info->Lookup(L"AlbumArtist")[0] || info->Lookup(L"OriginalArtist")[0];
        if (has)
            tags.push_back(tag);
        if (tags.size() == 5)
            break;
    }
    return tags;
}

std::wstring ZrSongLengthText(int64_t ms) {
    if (ms <= 0)
        return L"??:??";
    wchar_t text[48];
    // Minutes do not roll over into hours. 65250 ms gives 1 minute, 65 % 60 = 5 seconds and 250
    // ms: "1:05.250".
    swprintf(text, 48, L"%d:%02d.%03d", static_cast<int>(ms / 60000),
             static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return text;
}

std::wstring ZrSoundFormatText(uint32_t rate, int32_t sampleFormat, uint32_t channels) {
    wchar_t text[96];
    std::wstring result = L", ";
    if (rate == 0) {
        result += L"????Hz";
    } else {
        swprintf(text, 96, L"%uHz", rate);
        result += text;
    }
    result += L", ";
    if (sampleFormat > 0)
        swprintf(text, 96, L"%dbit", sampleFormat);
    else if (sampleFormat < 0)
        swprintf(text, 96, L"%lldbit(float)", -static_cast<long long>(sampleFormat));
    else
        swprintf(text, 96, L"??bit");
    result += text;
    result += L", ";
    if (channels == 0)
        result += L"?channels";
    else if (channels == 1)
        result += L"mono";
    else if (channels == 2)
        result += L"stereo";
    else {
        swprintf(text, 96, L"%uchannels", channels);
        result += text;
    }
    return result;
}

void ZrDisplayHeights::Compute(int rowHeight, int toolBarHeight) {
    h[0] = 0;
    // The top of row k + 1 is where row k ends. Rows of 16 pixels give h[1] = 35, h[2] = 52 and so
    // on to h[7] = 137; h[8] = 154 follows the same step.
    for (int k = 1; k <= 7; ++k)
        h[k] = RowTop(rowHeight, k + 1);
    h[8] = 9 * rowHeight + 10;
    h[9] = toolBarHeight - 4;
}

int ZrDisplayHeights::Clamp(int height, int* index) const {
    if (height < h[1])
        height = 0;
    if (height > h[8])
        height = h[8];
    int k = 0;
    // The loop runs upward, so the last hit is the largest. With 16-pixel rows, 40 stays 40 with
    // index 1, while 20 has already become 0 with index 0.
    for (int n = 1; n <= 8; ++n) {
        if (height > 0 && h[n] <= height)
            k = n;
    }
    *index = k;
    return height;
}

int ZrDisplayHeights::Snap(int height) const {
    // Compares with the midpoint of each neighbouring pair, which needs ascending heights. Between
    // 35 and 52 it is 43, so 42 snaps to 35 and 43 to 52. The result is never the hidden or the
    // tool bar height.
    for (int k = 1; k < 8; ++k) {
        if (height < (h[k] + h[k + 1]) / 2)
            return h[k];
    }
    return h[8];
}
