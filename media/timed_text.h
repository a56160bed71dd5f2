// One lyric line with the times at which its parts are sung. Only what the
// MIDI event list needs to own a line is here: the lyric document fills it.
#pragma once

#include <cstdint>
#include <cstdlib>

class ZrTimedText {
public:
    struct Part {
        int32_t time;  // ms, -1 = none
        uint32_t offset;
    };
    uint32_t partCount = 0;
    uint32_t length = 0;
    const wchar_t* text = L"";
    Part* parts = nullptr;  // one heap block (malloc) holding the pairs and then the text

    // Frees the block of parts and text; the line is empty afterwards.
    void Free() {
        std::free(parts);
        parts = nullptr;
        text = L"";
        partCount = 0;
        length = 0;
    }
};
