#include "midi/midi_file_tags.h"

#include <cstdlib>
#include <cstring>

#include "midi/midi_event.h"
#include "midi/smf_chunks.h"

namespace {

constexpr uint32_t ZrMidiTagHeadBytes = 4096;

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t Be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// The opening texts of the first track.
struct SongTexts {
    wchar_t* sequenceName = nullptr;
    wchar_t* text = nullptr;
    wchar_t* copyright = nullptr;
    // Owns the three strings, so the struct is passed by reference; a copy would free them twice.
    ~SongTexts() {
        std::free(sequenceName);
        std::free(text);
        std::free(copyright);
    }
};

// Takes a text when the slot is still free and the text is not empty.
void Take(wchar_t** slot, const uint8_t* bytes, uint32_t length, bool utf8) {
    if (*slot)
        return;
    wchar_t* converted = ZrMidiSongTextToWide(bytes, length, utf8);
    // A text of blanks alone is empty after trimming. Dropping it leaves the slot free for a later
    // text.
    if (converted && !converted[0]) {
        std::free(converted);
        converted = nullptr;
    }
    *slot = converted;
}

// Reads the events at tick 0 of the track bytes [p, end): stops at the first
// non-zero delta, the end of the track, or anything it cannot read.
void ReadOpeningEvents(const uint8_t* p, const uint8_t* end, SongTexts& texts) {
    // Set by a marker event and applied only to the texts after it; earlier ones are read in the
    // ANSI code page.
    bool utf8 = false;
    uint8_t running = 0;
    while (p < end) {
        uint32_t delta = 0;
        uint32_t used = ZrMidiReadVarLenBounded(p, &delta, uint32_t(end - p));
        if (!used || delta != 0)
            return;
        p += used;
        if (p >= end)
            return;
        uint8_t status = *p;
        if (status < 0x80) {
            // A data byte in the status position repeats the last channel status, and p stays on
            // it. In 90 3C 40 00 3E 40 the second note has no status byte of its own.
            if (!running)
                return;
            status = running;
        } else {
            ++p;
        }
        if (status == 0xFF) {
            if (p >= end)
                return;
            uint8_t type = *p++;
            uint32_t length = 0;
            used = ZrMidiReadVarLenBounded(p, &length, uint32_t(end - p));
            // used never exceeds the bytes left, so the subtraction cannot wrap. A text that runs
            // past the end is not taken in part.
            if (!used || length > uint32_t(end - p) - used)
                return;
            p += used;
            const uint8_t* body = p;
            p += length;
            switch (type) {
            case 0x2F: return;
            case 0x06:
                if (length > 6 && !std::memcmp(body, "UTF-8", 5))
                    utf8 = true;
                break;
            case 0x03: Take(&texts.sequenceName, body, length, utf8); break;
            case 0x01: Take(&texts.text, body, length, utf8); break;
            case 0x02: Take(&texts.copyright, body, length, utf8); break;
            default: break;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            used = ZrMidiReadVarLenBounded(p, &length, uint32_t(end - p));
            if (!used || length > uint32_t(end - p) - used)
                return;
            p += used + length;
        } else if (status >= 0xF0) {
            return;
        } else {
            running = status;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte: 0xC5 & 0xE0
            // is 0xC0, while 0x95 gives 0x80 and so two.
            uint32_t dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (dataBytes > uint32_t(end - p))
                return;
            p += dataBytes;
        }
    }
}

}  // namespace

int ZrReadMidiFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    if (!file || !store)
        return 0;
    uint8_t head[ZrMidiTagHeadBytes];
    uint32_t size = file->Read(head, sizeof(head));
    // Twelve bytes are the least that the RIFF type check at offset 8 needs.
    if (size < 12 || size > sizeof(head) || !std::memcmp(head, "RCM-", 4) ||
        !std::memcmp(head, "COME", 4))
        return 0;
    if (!std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "MIDS", 4))
        return 0;
    bool macBinary = false;
    int64_t found = ZrSmfFindHeader(head, size, &macBinary);
    if (found < 0)
        return 0;
    uint32_t header = uint32_t(found);
    // The format, track count and division must lie inside the bytes read.
    if (size - header < 14)
        return 0;
    const uint8_t* h = head + header;
    if (Be16(h + 8) > 2 || Be16(h + 10) == 0 || Be16(h + 12) == 0)
        return 0;
    // The first "MTrk" at or after the end of the header chunk.
    uint64_t pos = uint64_t(header) + 8 + Be32(h + 4);
    bool searched = false;
    // pos is 64 bits wide, so a huge declared header length lands beyond the head instead of
    // wrapping back into it. A header at 0 with length 6 gives 14.
    if (pos < size)
        pos = ZrSmfFindTrack(head, size, uint32_t(pos), &searched);
    SongTexts texts;
    // Without a track in the head the texts stay empty, yet the result is still 1 because the
    // header was valid.
    if (pos + 8 <= size) {
        const uint8_t* track = head + pos + 8;
        uint32_t available = size - uint32_t(pos) - 8;
        uint32_t declared = Be32(head + pos + 4);
        // The declared length is cut to what was read: a track at 14 in a full head has 4096 - 14
        // - 8 = 4074 bytes available, even if it declares 20000.
        ReadOpeningEvents(track, track + (declared < available ? declared : available), texts);
    }
    const wchar_t* title = texts.sequenceName ? texts.sequenceName : texts.text;
    if ((flags & ZrTagTitle) && title)
        store->SetValueWW(L"Title", -1, title, -1);
    if ((flags & ZrTagCopyright) && texts.copyright)
        store->SetValueWW(L"Copyright", -1, texts.copyright, -1);
    return 1;
}
