// One line of lyrics with the times at which its parts are sung: pairs of
// (time, character offset) in offset order, the first at offset 0. The pairs
// and the text share one heap block.
#pragma once

#include <cstdint>
#include <cstdlib>

struct ZrTimedPart {
    int32_t time;     // ms, -1 none
    uint32_t offset;  // characters from the line's start
};

class ZrTimedText {
public:
    using Part = ZrTimedPart;

    // An empty line: the shared empty text, no parts.
    ZrTimedText() = default;

    // Builds the line from text and count given parts (offsets ascending):
    // a first part at offset 0 takes the first given time, a closing part
    // {-1, length} follows a last part that ends before the text does. When
    // wordTiming is given, it becomes 1 for a line with more than one part
    // whose last given offset is not 0. False when memory ran out (the line
    // is then empty).
    bool Set(const wchar_t* text, const ZrTimedPart* parts, uint32_t count, int* wordTiming);
    // The first part's time, -1 without parts.
    int32_t FirstTime() const;
    // Every time but -1 becomes time / ratio + offset, and 0 below 1.
    void Rescale(int32_t offsetMs, double ratio);
    // A last time of -1 becomes the line's first time (without word timing),
    // else the next line's first time, or the first time + 10000 ms.
    void FixLastTime(const ZrTimedText* next, bool wordTiming);
    // The sung fraction 0..1 of the line at position ms.
    double GetProgress(int32_t positionMs) const;
    // Splits off a repeated singing of the same text (see the .cpp); a new
    // line the caller owns, or null.
    ZrTimedText* SplitLastPart();
    // Frees the text and the parts; the line is empty afterwards. Inline, so
    // owners of lines (the MIDI event list) need no more than this header.
    void Free() {
        std::free(parts);
        parts = nullptr;
        text = L"";
        partCount = 0;
        length = 0;
    }

    uint32_t PartCount() const { return partCount; }
    uint32_t Length() const { return length; }
    const wchar_t* Text() const { return text; }
    const ZrTimedPart* Parts() const { return parts; }

    // The fields as the MIDI event list and the lyric document fill them.
    uint32_t partCount = 0;
    uint32_t length = 0;
    const wchar_t* text = L"";
    ZrTimedPart* parts = nullptr;
};
