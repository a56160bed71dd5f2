#include "midi/midi_info.h"

#include <cstring>

uint32_t ZrMidiTagStore::SetValueWW(const wchar_t* name, int32_t nameBytes, const wchar_t* value,
                                    int32_t valueBytes) {
    if (!name)
        return 0;
    std::wstring key =
        nameBytes < 0 ? std::wstring(name) : std::wstring(name, size_t(nameBytes) / 2);
    std::wstring text;
    if (value)
        text = valueBytes < 0 ? std::wstring(value) : std::wstring(value, size_t(valueBytes) / 2);
    for (auto& tag : tags) {
        if (tag.first == key) {
            tag.second = text;
            return 1;
        }
    }
    tags.emplace_back(std::move(key), std::move(text));
    return 1;
}

const wchar_t* ZrMidiTagStore::GetValue(const wchar_t* name) const {
    if (name) {
        for (const auto& tag : tags)
            if (tag.first == name)
                return tag.second.c_str();
    }
    return L"";
}

void ZrMidiTagStore::Clear() {
    tags.clear();
}

void ZrMidiTagStore::CopyTo(ZrMidiTagStore* other) const {
    if (!other || other == this)
        return;
    for (const auto& tag : tags)
        other->SetValueWW(tag.first.c_str(), -1, tag.second.c_str(), -1);
}

void ZrMidiInfo::ResetMidiFields() {
    timeBase = 0;
    length = 0;
    endTime = 0;
    loopTime = -1;
    trackCount = 0;
    format = 255;
    macBinary = damaged = hasLyrics = xf = 0;
    std::memset(portFlags, 0, sizeof(portFlags));
    portFlags[0] = 1;
}

void ZrMidiInfo::Clear() {
    ResetMidiFields();
    ZrMidiTagStore::Clear();
}
