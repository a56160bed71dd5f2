/*
 * Keeps a lyric line as one heap block of timed parts followed by its text, and works out from it
 * how much of the line has been sung. Set builds the block; the other methods change times in
 * place or drop a part, but never move the text. Lines are rescaled, split and given a closing
 * time before progress is read, as a part with time -1 stops the interpolation.
 */
#include "media/timed_text.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <cwchar>

bool ZrTimedText::Set(const wchar_t* newText, const ZrTimedPart* given, uint32_t count,
                      int* wordTiming) {
    // The old block goes first, so newText must not point into this line's own text.
    Free();
    if (!newText)
        newText = L"";
    uint32_t n = uint32_t(wcslen(newText));
    uint32_t k = count;
    // For a text of 5 characters and the single part {700, 3}, both extras are added: {700, 0},
    // {700, 3}, {-1, 5}.
    bool leading = count > 0 && given[0].offset != 0;
    bool closing = count == 0 ? n > 0 : given[count - 1].offset < n;
    if (count == 0) {
        // Without any part there is nothing to time; the text alone is kept.
        closing = false;
    }
    k += (leading ? 1 : 0) + (closing ? 1 : 0);
    size_t bytes = size_t(k) * sizeof(ZrTimedPart) + (size_t(n) + 1) * sizeof(wchar_t);
    char* block = static_cast<char*>(malloc(bytes));
    if (!block)
        return false;
    ZrTimedPart* out = reinterpret_cast<ZrTimedPart*>(block);
    wchar_t* textCopy = reinterpret_cast<wchar_t*>(block + size_t(k) * sizeof(ZrTimedPart));
    memcpy(textCopy, newText, (size_t(n) + 1) * sizeof(wchar_t));
    uint32_t i = 0;
    if (leading)
        out[i++] = {given[0].time, 0};
    for (uint32_t j = 0; j < count; ++j)
        out[i++] = given[j];
    if (closing)
        out[i++] = {-1, n};
    // parts is the start of the block even when partCount is 0, and Free releases the text through
    // it.
    parts = out;
    text = textCopy;
    partCount = k;
    length = n;
    // The flag is only ever raised, so one flag can serve many lines. Several times all at offset
    // 0 are repeats of the line, not word timing.
    if (wordTiming && *wordTiming == 0 && count > 1 && given[count - 1].offset != 0)
        *wordTiming = 1;
    return true;
}

int32_t ZrTimedText::FirstTime() const {
    return partCount > 0 ? parts[0].time : -1;
}

void ZrTimedText::Rescale(int32_t offsetMs, double ratio) {
    if (ratio == 0)
        return;
    for (uint32_t i = 0; i < partCount; ++i) {
        if (parts[i].time == -1)
            continue;
        // With ratio 2 and offset 500 a time of 2000 becomes 1500. The limits are applied before
        // the cast, because converting an out-of-range double is undefined, and no result can turn
        // into the -1 mark.
        double scaled = double(parts[i].time) / ratio + offsetMs;
        parts[i].time = scaled < 1 ? 0 : scaled > 2147483647.0 ? 2147483647 : int32_t(scaled);
    }
}

void ZrTimedText::FixLastTime(const ZrTimedText* next, bool wordTiming) {
    if (partCount == 0 || parts[partCount - 1].time != -1)
        return;
    int32_t first = FirstTime();
    if (!wordTiming)
        parts[partCount - 1].time = first;
    else if (next && next->partCount > 0)
        parts[partCount - 1].time = next->FirstTime();
    else
        parts[partCount - 1].time = first + 10000;
}

double ZrTimedText::GetProgress(int32_t t) const {
    if (length == 0)
        return 1;
    if (partCount == 0)
        return 0;
    // The last part already reached; a part without a time (-1) is never reached.
    int last = -1;
    for (uint32_t i = 0; i < partCount; ++i) {
        if (parts[i].time != -1 && parts[i].time <= t)
            last = int(i);
    }
    double from = 0;
    double fromTime = 0;
    double to;
    double toTime;
    if (last < 0) {
        to = parts[0].offset;
        toTime = parts[0].time;
    } else if (uint32_t(last) + 1 >= partCount || parts[last + 1].time == -1) {
        // Without a following time there is nothing to interpolate towards, so progress rests at
        // the reached offset.
        return double(parts[last].offset) / length;
    } else {
        // For length 10 with parts {1000, 0} and {3000, 10}, position 2000 gives offset 5 and
        // progress 0.5.
        from = parts[last].offset;
        fromTime = parts[last].time;
        to = parts[last + 1].offset;
        toTime = parts[last + 1].time;
    }
    // Times that do not increase give the earlier offset, never a division by zero.
    double progress =
        toTime > fromTime ? from + (t - fromTime) * (to - from) / (toTime - fromTime) : from;
    progress /= length;
    return progress < 0 ? 0 : progress > 1 ? 1 : progress;
}

ZrTimedText* ZrTimedText::SplitLastPart() {
    // Parts {1000, 0}, {5000, 0}, {-1, 12} return a new line {5000, 0}, {-1, 12} and leave {1000,
    // 0}, {-1, 12} here. Repeated calls peel off one singing at a time, the last in the list
    // first, until null.
    if (partCount < 3 || parts[partCount - 2].offset != 0)
        return nullptr;
    ZrTimedPart split[2] = {{parts[partCount - 2].time, 0}, parts[partCount - 1]};
    ZrTimedText* line = new (std::nothrow) ZrTimedText;
    if (!line)
        return nullptr;
    if (!line->Set(text, split, 2, nullptr)) {
        delete line;
        return nullptr;
    }
    // This line changes only after the copy succeeded, so a failed allocation leaves it whole. The
    // block keeps its size and the text its place.
    parts[partCount - 2] = parts[partCount - 1];
    --partCount;
    return line;
}
