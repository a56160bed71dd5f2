// A tag store that records every value it receives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gix/host/tag_info_base.h"

// Stores each name and value pair in arrival order, while a call with both null only raises a
// counter. The last pair is also kept as the raw pointers received, so a test can tell text passed
// straight through from text copied first.
class RecordingTags : public ZrGixTagInfo {
public:
    int32_t GIX_CALL ReadStandardTag(IGixFile*, IGixFolder*, uint32_t, uint32_t) override {
        return -1;
    }
    uint32_t GIX_CALL GetValue(const wchar_t*, wchar_t*, uint32_t) override { return 0; }
    uint32_t GIX_CALL SetOverwrite(uint32_t) override { return 0; }
    uint32_t GIX_CALL AddPicture(uint32_t, const wchar_t*, const wchar_t*, const wchar_t*, int32_t,
                                 int32_t, const void* data, uint32_t bytes) override {
        picture.assign(static_cast<const char*>(data), bytes);
        return 1;
    }
    uint32_t SetValue(const wchar_t* name, const wchar_t* value) override {
        if (!name && !value) {
            ++readByPlugin;
            return 1;
        }
        values.emplace_back(name, value);
        lastName = name;
        lastValue = value;
        return 1;
    }

    std::vector<std::pair<std::wstring, std::wstring>> values;
    // For comparing addresses only: the store does not own this text, which may be gone after the
    // call.
    const wchar_t* lastName = nullptr;
    const wchar_t* lastValue = nullptr;
    int readByPlugin = 0;
    std::string picture;
};
