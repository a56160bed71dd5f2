// Media information of a MIDI song: the tags plus the MIDI facts that the
// player, the LCD and the information panel show.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The tag container that the MIDI song information keeps its tags in. A
// small store of name and value pairs; the media information record of the
// tag readers takes its place once that exists.
class ZrMidiTagStore {
public:
    virtual ~ZrMidiTagStore() = default;
    // Stores a tag; lengths in bytes, -1 for zero-terminated texts. A null
    // name is the host's sign that the built-in reader need not run: ignored.
    uint32_t SetValueWW(const wchar_t* name, int32_t nameBytes, const wchar_t* value,
                        int32_t valueBytes);
    // The value of a tag, an empty text when absent.
    const wchar_t* GetValue(const wchar_t* name) const;
    virtual void Clear();
    void CopyTo(ZrMidiTagStore* other) const;
    size_t TagCount() const { return tags.size(); }
    const std::pair<std::wstring, std::wstring>& TagAt(size_t index) const { return tags[index]; }

private:
    std::vector<std::pair<std::wstring, std::wstring>> tags;
};

class ZrMidiInfo : public ZrMidiTagStore {
public:
    ZrMidiInfo() { ResetMidiFields(); }
    void Clear() override;

    int32_t timeBase;
    int32_t length;    // ms of the last played event
    int32_t endTime;   // ms of the last cell
    int32_t loopTime;  // ms, -1 when there is no loop point
    int32_t trackCount;
    int32_t format;  // 0, 1, 2, 7 (RIFF MIDS stream), 255 none
    uint8_t macBinary;
    uint8_t damaged;
    uint8_t hasLyrics;
    uint8_t xf;
    // Per port A..H: 0 not used, 1 used by note-on events, 0xFF only by other events.
    uint8_t portFlags[8];

private:
    void ResetMidiFields();
};
