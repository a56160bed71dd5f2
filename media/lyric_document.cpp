/*
 * Turns lyric text into an event list, one timed text per event, closed by a cell with time
 * 0xFFFFFFFF. Disk files, archive members and UTF-16 text all end in OpenFromBuffer, which cuts
 * the time tags out of a private copy and builds the lines; the text events of a MIDI song bypass
 * it and become events directly. Header lines set the offset and ratio, which are applied only
 * after the whole text is read, so their place in it does not matter. The ZrIsLyric functions
 * share the reading helpers and the tag parser but keep nothing.
 */
#include "media/lyric_document.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "base/containers/zr_array.h"
#include "base/files/zr_path.h"
#include "base/text/text_buffer.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "media/lyric_searcher.h"
#include "media/timed_text.h"

namespace {

constexpr uint32_t MaxLyricBytes = 0x40000;
constexpr int MaxTagsPerLine = 409;
// One ms short of 24 hours: 24 * 3600 * 1000 - 1. Being far below INT_MAX, no accepted offset can
// be taken for the not-given value.
constexpr int MaxOffset = 86399999;
constexpr double WinAmpRatio = 0.9953125;

bool IsDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

// Up to max digits at text: their value and count.
int ReadDigits(const wchar_t* text, int max, int* value) {
    int count = 0;
    *value = 0;
    while (count < max && IsDigit(text[count]))
        *value = *value * 10 + (text[count++] - L'0');
    return count;
}

// The first MaxLyricBytes of a file of more than 5 bytes (malloc), or null.
unsigned char* ReadLyricHead(const wchar_t* path, uint32_t* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    unsigned char* bytes = nullptr;
    LARGE_INTEGER total;
    if (GetFileSizeEx(file, &total) && total.QuadPart > 5) {
        DWORD wanted = DWORD(total.QuadPart < MaxLyricBytes ? total.QuadPart : MaxLyricBytes);
        bytes = static_cast<unsigned char*>(std::malloc(wanted));
        DWORD done = 0;
        if (bytes && ReadFile(file, bytes, wanted, &done, nullptr) && done > 0) {
            *size = done;
        } else {
            std::free(bytes);
            bytes = nullptr;
        }
    }
    CloseHandle(file);
    return bytes;
}

// The first bytes of an archive member of at least 6 bytes (malloc), or null.
unsigned char* ReadLyricMemberHead(ZrArcNode* node, uint32_t* size) {
    const uint64_t total = node->GetMemberSize();
    if (total < 6)
        return nullptr;
    const uint32_t wanted = uint32_t(total < MaxLyricBytes ? total : MaxLyricBytes);
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(wanted));
    if (!bytes)
        return nullptr;
    *size = node->ReadHead(bytes, wanted);
    if (*size == 0) {
        std::free(bytes);
        return nullptr;
    }
    return bytes;
}

// The last part of a member path ('>' between archives, '/' between folders).
const wchar_t* LastMemberPart(const wchar_t* member) {
    const wchar_t* last = member;
    for (const wchar_t* at = member; *at; ++at) {
        if (*at == L'/' || *at == L'\\' || *at == L'>')
            last = at + 1;
    }
    return last;
}

// The member path with the extension of its last part (and a sub-song
// suffix) replaced by ext; false when it does not fit (never cut, a cut path
// could name another member).
bool ChangeMemberExt(wchar_t* out, int bytes, const wchar_t* member, const wchar_t* ext) {
    const int chars = bytes / int(sizeof(wchar_t));
    int stem = ZrStrLen(member);
    // With ext ".lrc", "cd.1/song.mid::2" gives stem 13 here, then 9 at the dot, so
    // "cd.1/song.lrc". Stopping at the last part keeps the dot of "cd.1" from being taken for an
    // extension.
    if (const wchar_t* subSong = ZrStrStr(member, L"::"))
        stem = int(subSong - member);
    const int lastPart = int(LastMemberPart(member) - member);
    for (int at = stem - 1; at >= lastPart; --at) {
        if (member[at] == L'.') {
            stem = at;
            break;
        }
    }
    const int extChars = ZrStrLen(ext);
    if (stem + extChars + 1 > chars)
        return false;
    wmemcpy(out, member, size_t(stem));
    wmemcpy(out + stem, ext, size_t(extChars) + 1);
    return true;
}

class ByFirstTime : public ZrArray::Compare {
public:
    int Cmp(const void* a, const void* b) override {
        int32_t x = static_cast<const ZrTimedText*>(a)->FirstTime();
        int32_t y = static_cast<const ZrTimedText*>(b)->FirstTime();
        return x < y ? -1 : x > y ? 1 : 0;
    }
};

void DeleteLines(ZrArray& lines) {
    for (int i = 0; i < lines.count; ++i) {
        auto* line = static_cast<ZrTimedText*>(lines.Get(i));
        line->Free();
        delete line;
    }
    lines.Clear(0);
}

}  // namespace

// Reads the tag from left to right and writes the outputs only on success. "[01:23.45]" gives
// 60000 + 23000 + 450 = 83450 ms and length 10.
bool ZrParseLyricTimeTag(const wchar_t* text, int32_t* time, int* length) {
    if (text[0] != L'[')
        return false;
    const wchar_t* p = text + 1;
    int minutes, seconds, fraction = 0, hundredths = 0;
    int digits = ReadDigits(p, 3, &minutes);
    if (digits == 0 || p[digits] != L':')
        return false;
    p += digits + 1;
    int secondDigits = ReadDigits(p, 2, &seconds);
    if (secondDigits == 0)
        return false;
    p += secondDigits;
    int fractionMs = 0;
    if (*p == L'.') {
        ++p;
        // One-digit seconds allow a fifth fraction digit. A dot without digits is accepted as
        // zero; "0129" gives 129 * 1000 / 10000 = 12 ms.
        int fractionDigits = ReadDigits(p, secondDigits == 1 ? 5 : 4, &fraction);
        p += fractionDigits;
        // The fraction in whole ms, truncated.
        int scale = 1;
        for (int i = 0; i < fractionDigits; ++i)
            scale *= 10;
        fractionMs = int(int64_t(fraction) * 1000 / scale);
    }
    // A second colon adds hundredths, on top of a fraction if there is one: "[1:02:50]" is 62500
    // ms. Unlike the dot, it needs at least one digit.
    if (*p == L':') {
        ++p;
        int centiDigits = ReadDigits(p, 3, &hundredths);
        if (centiDigits == 0)
            return false;
        if (centiDigits == 3)
            hundredths /= 10;  // only the first two digits count
        p += centiDigits;
    }
    if (*p != L']' || seconds >= 60)
        return false;
    *time = minutes * 60000 + seconds * 1000 + fractionMs + hundredths * 10;
    *length = int(p + 1 - text);
    return true;
}

ZrLyric::~ZrLyric() {
    Clear();
}

// Opening a text, file, member or song begins here. keywordsMet must go back to 0, or the headers
// of the next text would be ignored as repeats.
void ZrLyric::Clear() {
    ZrMidiFreeEvents(events);
    events = nullptr;
    eventCount = 0;
    wordTiming = 0;
    offset = INT_MAX;
    timeType = TimeTypeNone;
    timeRatio = 0;
    keywordsMet = 0;
    fileName.Set(nullptr, nullptr);
}

// An explicit ratio wins over the time type. The result is above 0, as TimeOf divides by it.
double ZrLyric::Ratio() const {
    if (timeRatio > 0)
        return timeRatio;
    return timeType == TimeTypeWinAmp ? WinAmpRatio : 1.0;
}

// With offset -2000 and ratio 1, a tag of 5000 gives 3000, and one of 1000 gives 0, since times
// before the start are raised to it.
int32_t ZrLyric::TimeOf(int32_t tagMs) const {
    if (tagMs == -1)
        return -1;
    double time = (offset == INT_MAX ? 0 : offset) + tagMs / Ratio();
    return time < 0 ? 0 : int32_t(time);
}

// Takes "@Offset = 500" apart as keyword, blanks, '=' and value; the case of the keyword does not
// matter. Gets only lines without a time tag.
void ZrLyric::ReadHeaderLine(const wchar_t* line) {
    if (*line != L'@')
        return;
    static const wchar_t* const keywords[] = {L"TimeRatio", L"TimeType", L"Offset"};
    for (int k = 0; k < 3; ++k) {
        int length = ZrStrLen(keywords[k]);
        if (ZrStrNCmpI(line + 1, keywords[k], length) != 0)
            continue;
        const wchar_t* p = line + 1 + length;
        while (*p == L' ' || *p == L'\t')
            ++p;
        if (*p != L'=')
            return;
        wchar_t value[256];
        ZrStrCpy(value, p + 1, sizeof(value));
        ZrStrTabsToBlanks(value);
        ZrStrTrim(value);
        const unsigned bit = 1u << k;
        if (keywordsMet & bit)
            return;
        keywordsMet |= bit;
        if (k == 0) {
            double ratio = ZrStrToDouble(value, 0);
            // 0 means not given, so only a positive ratio is stored; any other value leaves the
            // time type in charge.
            if (ratio > 0)
                timeRatio = ratio;
        } else if (k == 1) {
            if (ZrStrCmpI(value, L"WinAmp") == 0)
                timeType = TimeTypeWinAmp;
            else if (ZrStrCmpI(value, L"Normal") == 0)
                timeType = TimeTypeNormal;
        } else {
            long long ms = ZrStrToInt64(value, LLONG_MIN);
            // LLONG_MIN, the fallback passed above, fails this range check, so offset then keeps
            // its value.
            if (ms >= -MaxOffset && ms <= MaxOffset)
                offset = int32_t(ms);
        }
        return;
    }
}

bool ZrLyric::OpenFromText(const wchar_t* text) {
    Clear();
    if (!text)
        return false;
    return OpenFromBuffer(reinterpret_cast<const unsigned char*>(text),
                          (unsigned long)(ZrStrLen(text) * sizeof(wchar_t)), 0);
}

// Cuts, tags, sorts and rescales in that order. Only the old events are dropped here: offset,
// ratio, wordTiming and keywordsMet carry over, so a caller that wants a fresh start calls Clear
// first. The input bytes stay unchanged and remain the caller's.
bool ZrLyric::OpenFromBuffer(const unsigned char* bytes, unsigned long size, int decode) {
    ZrMidiFreeEvents(events);
    events = nullptr;
    eventCount = 0;
    // A copy with a terminator: decoding works in place.
    auto* copy = static_cast<unsigned char*>(std::malloc(size_t(size) + 4));
    if (!copy)
        return false;
    if (size)
        std::memcpy(copy, bytes, size);
    // Four zero bytes end UTF-16 text even at an odd size: the first completes the half character,
    // the next two terminate.
    std::memset(copy + size, 0, 4);
    wchar_t* text = reinterpret_cast<wchar_t*>(copy);
    wchar_t* allocated = nullptr;
    if (decode && (!ZrDecodeText(copy, &text, &allocated, int(size)) || !text)) {
        std::free(copy);
        return false;
    }

    ZrArray lines;
    ZrTimedPart parts[MaxTagsPerLine];
    wchar_t* cursor = text;
    while (wchar_t* current = ZrCutLine(cursor)) {

        // Each tag found is cut out and the search starts again from the
        // line's beginning; a '[' that begins no tag is stepped over.
        int count = 0;
        int from = 0;
        bool tagged = false;
        for (wchar_t* open = ZrStrChr(current + from, L'['); open;
             open = ZrStrChr(current + from, L'[')) {
            int32_t time;
            int length;
            if (!ZrParseLyricTimeTag(open, &time, &length)) {
                from = int(open - current) + 1;
                continue;
            }
            tagged = true;
            // Positions count characters of the text with earlier tags already gone:
            // "[0:10]Hel[0:11]lo" leaves "Hello" with the parts {10000, 0} and {11000, 3}.
            int position = int(open - current);
            // Tags beyond the last one a line can hold are cut out unused.
            if (count < MaxTagsPerLine)
                parts[count++] = {time, uint32_t(position)};
            std::memmove(open, open + length, (ZrStrLen(open + length) + 1) * sizeof(wchar_t));
            // Back to the start, as a cut can join up a new tag: "[[0:01]0:02]" becomes "[0:02]",
            // which begins before the place of the cut.
            from = 0;
        }
        if (!tagged) {
            ReadHeaderLine(current);
            continue;
        }
        auto* timed = new ZrTimedText;
        if (!timed->Set(current, parts, uint32_t(count), &wordTiming)) {
            delete timed;
            continue;
        }
        lines.Add(timed);
    }
    // From here on no line may point into the text.
    std::free(allocated);
    std::free(copy);

    // wordTiming belongs to the whole text: once Set has raised it for one line, no line is split.
    if (!wordTiming) {
        // Several times for one text: one line per time.
        for (int i = lines.count - 1; i >= 0; --i) {
            auto* timed = static_cast<ZrTimedText*>(lines.Get(i));
            while (ZrTimedText* split = timed->SplitLastPart())
                lines.Add(split);
        }
    }
    if (lines.count == 0)
        return false;
    ByFirstTime order;
    // Split lines were appended at the end and a file need not be in time order, so sorting comes
    // after both.
    lines.Sort(order, true);

    // The end cell is written at index lines.count, so the block must hold one cell more than the
    // count passed.
    events = ZrMidiAllocEvents(uint32_t(lines.count));
    if (!events) {
        DeleteLines(lines);
        return false;
    }
    double ratio = Ratio();
    int32_t shift = offset == INT_MAX ? 0 : offset;
    // Runs backwards, so that line i + 1 already has its rescaled time when FixLastTime gets it.
    for (int i = lines.count - 1; i >= 0; --i) {
        auto* timed = static_cast<ZrTimedText*>(lines.Get(i));
        timed->Rescale(shift, ratio);
        timed->FixLastTime(static_cast<ZrTimedText*>(lines.Get(i + 1)), wordTiming != 0);
        events[i].time = uint32_t(timed->FirstTime());
        events[i].SetTimedText(timed);
    }
    events[lines.count].time = 0xFFFFFFFF;
    eventCount = lines.count;
    lines.Clear(0);  // the events own the lines now
    return true;
}

bool ZrLyric::OpenFromFile(const wchar_t* path) {
    Clear();
    uint32_t size = 0;
    unsigned char* bytes = path ? ReadLyricHead(path, &size) : nullptr;
    if (!bytes)
        return false;
    bool opened = OpenFromBuffer(bytes, size, 1);
    std::free(bytes);
    if (opened)
        fileName.SetPath(path);
    return opened;
}

bool ZrLyric::OpenFromNode(ZrArcNode* node) {
    Clear();
    uint32_t size = 0;
    unsigned char* bytes = node ? ReadLyricMemberHead(node, &size) : nullptr;
    if (!bytes)
        return false;
    bool opened = OpenFromBuffer(bytes, size, 1);
    std::free(bytes);
    if (opened) {
        wchar_t full[2 * MAX_PATH];
        fileName.FromFullName(node->GetFullPath(full, sizeof(full)));
    }
    return opened;
}

// Tries the places in order and goes on when a file exists but has no time tags, such as a plain
// .txt. The song must not be this object's own fileName, which Clear resets before it is read.
bool ZrLyric::OpenForSong(const ZrFileName& song, ZrArcNode* node) {
    Clear();
    static const wchar_t* const extensions[] = {L".kra", L".lrc", L".txt"};
    if (*song.member) {
        // Without a node the search ends here; the lyric folder is not asked.
        if (!node)
            return false;
        // The lyric file beside the song inside its archive.
        wchar_t member[ZrArcNode::MaxMemberChars + 1];
        for (const wchar_t* ext : extensions) {
            if (ChangeMemberExt(member, sizeof(member), song.member, ext) &&
                node->SelectMember(member) && OpenFromNode(node))
                return true;
        }
    } else {
        wchar_t path[MAX_PATH];
        for (const wchar_t* ext : extensions) {
            ZrChangeExt(path, song.container, ext, sizeof(path));
            if (OpenFromFile(path))
                return true;
        }
    }
    const wchar_t* name =
        *song.member ? LastMemberPart(song.member) : ZrGetFileName(song.container);
    wchar_t found[MAX_PATH];
    if (ZrFindLyricFile(found, sizeof(found), name))
        return OpenFromFile(found);
    return false;
}

// Counts the text events first to size the block, then fills it. Times and order are taken as they
// come: no offset, ratio or sorting is applied here.
void ZrLyric::OpenFromMidiLyrics(const ZrMidiEvent* midiEvents, uint32_t count) {
    if (eventCount > 0 || !midiEvents)
        return;
    uint32_t texts = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (midiEvents[i].kind == ZrMidiKindText)
            ++texts;
    }
    if (texts == 0)
        return;
    ZrMidiEvent* list = ZrMidiAllocEvents(texts);
    if (!list)
        return;
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count && filled < texts; ++i) {
        const ZrMidiEvent& event = midiEvents[i];
        if (event.kind != ZrMidiKindText || !event.payload.text)
            continue;
        wchar_t text[1024];
        ZrStrCpy(text, event.payload.text, sizeof(text));
        // The part's position is the end of the text, not its start as with a leading tag in a
        // file.
        ZrTimedPart part = {int32_t(event.time), uint32_t(ZrStrLen(text))};
        auto* timed = new ZrTimedText;
        if (!timed->Set(text, &part, 1, nullptr)) {
            delete timed;
            continue;
        }
        list[filled].time = uint32_t(timed->FirstTime());
        list[filled].SetTimedText(timed);
        ++filled;
    }
    // Events with a null text, or one that Set refuses, were counted but not filled, so the end
    // cell goes at filled, not at texts.
    list[filled].time = 0xFFFFFFFF;
    events = list;
    eventCount = int32_t(filled);
}

// One valid tag is enough. Nothing is cut here, so searching on from open + 1 suffices.
bool ZrIsLyricBuffer(const void* bytes, uint32_t size) {
    if (!bytes || size == 0)
        return false;
    ZrTextBuffer text(bytes, int(size), ZrTextBuffer::kDetect);
    wchar_t line[2048];
    for (int n = 0; n < 64 && text.ReadLine(line, sizeof(line)); ++n) {
        for (wchar_t* open = ZrStrChr(line, L'['); open; open = ZrStrChr(open + 1, L'[')) {
            int32_t time;
            int length;
            if (ZrParseLyricTimeTag(open, &time, &length))
                return true;
        }
    }
    return false;
}

bool ZrIsLyricFile(const wchar_t* path) {
    uint32_t size = 0;
    unsigned char* bytes = path ? ReadLyricHead(path, &size) : nullptr;
    if (!bytes)
        return false;
    bool lyric = ZrIsLyricBuffer(bytes, size);
    std::free(bytes);
    return lyric;
}

bool ZrIsLyricStream(ZrArcNode* node) {
    uint32_t size = 0;
    unsigned char* bytes = node ? ReadLyricMemberHead(node, &size) : nullptr;
    if (!bytes)
        return false;
    bool lyric = ZrIsLyricBuffer(bytes, size);
    std::free(bytes);
    return lyric;
}
