/*
 * Finds the title texts of FMP and PMD songs in a buffer holding the file's head and stores them
 * as ANSI tag values. Each reader checks the offsets it reads against count, cuts out the raw
 * bytes and passes them through ZrConvertPc98Text. The FMP reader then expands tabs and splits its
 * single comment into lines, one per tag, while the PMD reader looks up a separate string per tag
 * through an address table. No state is kept between calls, and both readers return 1 even when
 * the data is not recognised.
 */
#include "media/pc98_song_heads.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "media/file_bytes.h"

namespace {

// Replacements of the trail bytes 0xE3..0xFC: half-width katakana with the
// voiced or semi-voiced mark.
const unsigned char kVoiced[][2] = {
    {0xB3, 0xDE}, {0xB6, 0xDE}, {0xB7, 0xDE}, {0xB8, 0xDE}, {0xB9, 0xDE}, {0xBA, 0xDE},
    {0xBB, 0xDE}, {0xBC, 0xDE}, {0xBD, 0xDE}, {0xBE, 0xDE}, {0xBF, 0xDE}, {0xC0, 0xDE},
    {0xC1, 0xDE}, {0xC2, 0xDE}, {0xC3, 0xDE}, {0xC4, 0xDE}, {0xCA, 0xDE}, {0xCA, 0xDF},
    {0xCB, 0xDE}, {0xCB, 0xDF}, {0xCC, 0xDE}, {0xCC, 0xDF}, {0xCD, 0xDE}, {0xCD, 0xDF},
    {0xCE, 0xDE}, {0xCE, 0xDF},
};

// The tests run in rising order, and 0x9E, 0xDE and 0xDF must be caught before the ranges around
// them. Trail 0x40 gives 0x21, 0x80 gives 0x60, 0x9F gives 0xA1, and 0x7F gives nothing. The
// caller admits only 0x40 to 0xFC, which keeps the index into kVoiced within its 26 rows.
void AppendPc98(std::string& out, unsigned char trail) {
    if (trail <= 0x7E) {
        out += char(trail - 0x1F);
    } else if (trail == 0x7F) {
    } else if (trail <= 0x9D) {
        out += char(trail - 0x20);
    } else if (trail == 0x9E || trail == 0xDE || trail == 0xDF) {
        out += "\x81\x45";
    } else if (trail <= 0xDD) {
        out += char(trail + 2);
    } else if (trail <= 0xE2) {
        static const char kSingle[] = {char(0xDC), char(0xB6), char(0xB9)};
        out += kSingle[trail - 0xE0];
    } else {
        out += char(kVoiced[trail - 0xE3][0]);
        out += char(kVoiced[trail - 0xE3][1]);
    }
}

// The songs' texts are Shift-JIS whatever the code page.
bool IsShiftJisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Both bytes of a character are taken together, so a trail byte of 0x85 is never read as a lead. A
// lead byte at the very end is copied alone.
std::string ConvertCharacters(const unsigned char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (!IsShiftJisLead(c) || i + 1 >= length) {
            out += char(c);
            continue;
        }
        const unsigned char trail = text[++i];
        if (c == 0x85 && trail >= 0x40 && trail <= 0xFC) {
            AppendPc98(out, trail);
        } else {
            out += char(c);
            out += char(trail);
        }
    }
    return out;
}

// ESC [ runs through the first letter, or to the end of the text when none follows. ESC ! and ESC
// ) take three bytes, ESC = four, others two; an ESC in last place is dropped.
std::string RemoveEscapes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t length = text.size();
    for (size_t i = 0; i < length;) {
        if (text[i] != '\x1B') {
            out += text[i++];
            continue;
        }
        if (i + 1 >= length)
            break;
        const char kind = text[i + 1];
        if (kind == '[') {
            size_t at = i + 2;
            while (at < length) {
                const unsigned char c = static_cast<unsigned char>(text[at]);
                if (IsShiftJisLead(c)) {
                    // The trail byte may have the code of a letter and would end the sequence
                    // early. The step can leave at one past length, which the outer loop's
                    // condition tolerates.
                    at += 2;
                    continue;
                }
                ++at;
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                    break;
            }
            i = at;
        } else {
            i += kind == '!' || kind == ')' ? 3 : kind == '=' ? 4 : 2;
        }
    }
    return out;
}

// Columns count bytes, so a two-byte character fills two. In "ab", TAB, "c" the tab becomes six
// blanks; a tab already at column 8 becomes eight.
std::string ExpandTabs(const std::string& text) {
    std::string out;
    size_t column = 0;
    for (char c : text) {
        if (c == '\t') {
            do {
                out += ' ';
                ++column;
            } while (column % 8);
            continue;
        }
        out += c;
        column = c == '\r' || c == '\n' ? 0 : column + 1;
    }
    return out;
}

void SetAnsi(IGixTagInfo* store, const wchar_t* tag, const std::string& text) {
    store->SetValueWA(tag, -1, text.c_str(), int32_t(text.size()));
}

}  // namespace

std::string ZrConvertPc98Text(const char* text, size_t length) {
    // Characters are converted first because 0x85 0x7A turns into '[': an escape sequence written
    // with that bracket is then still recognised.
    return RemoveEscapes(ConvertCharacters(reinterpret_cast<const unsigned char*>(text), length));
}

int ZrReadFmpHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string comment;
    if (count >= 2) {
        const uint32_t base = ZrLittle16(bytes);
        // At least one byte must follow the four-byte mark, so room is never 0 and room - 1 cannot
        // wrap. The mark's fourth byte is not compared.
        if (uint64_t(count) > uint64_t(base) + 4 && memcmp(bytes + base, "FMC", 3) == 0) {
            const uint32_t room = count - base - 4 < 8192 ? count - base - 4 : 8192;
            const char* start = reinterpret_cast<const char*>(bytes + base + 4);
            // The last byte of room is neither searched nor copied, so an unterminated comment
            // gives at most 8191 bytes.
            const void* end = memchr(start, 0, room - 1);
            comment.assign(start, end ? static_cast<const char*>(end) - start : room - 1);
        }
    }
    // Tabs are expanded last, so removed escapes take up no columns and the 80-byte limit below
    // counts the blanks.
    comment = ExpandTabs(ZrConvertPc98Text(comment.data(), comment.size()));

    static const wchar_t* const kTags[] = {L"Title", L"Artist", L"Arranger"};
    constexpr size_t kLineBytes = 80;
    size_t at = 0;
    for (const wchar_t* tag : kTags) {
        // Tags beyond the end of the comment are not set at all, whereas a blank line inside it
        // sets an empty value.
        if (at >= comment.size())
            break;
        size_t end = at;
        while (end < comment.size() && comment[end] != '\r' && comment[end] != '\n') {
            // A long line goes on in the next one, never between the two
            // bytes of a character.
            size_t width = IsShiftJisLead(static_cast<unsigned char>(comment[end])) ? 2 : 1;
            if (width > comment.size() - end)
                width = comment.size() - end;
            // With 79 bytes taken, a two-byte character no longer fits and opens the next tag's
            // line.
            if (end - at + width > kLineBytes)
                break;
            end += width;
        }
        SetAnsi(store, tag, comment.substr(at, end - at));
        at = end;
        // CR, LF and CR LF each count as one line end.
        if (at < comment.size() && comment[at] == '\r')
            ++at;
        if (at < comment.size() && comment[at] == '\n' && (at == end || comment[end] == '\r'))
            ++at;
    }
    return 1;
}

int ZrReadPmdHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    static const wchar_t* const kTags[] = {L"Title", L"Artist", L"Arranger",
                                           L"Memo1", L"Memo2",  L"Memo3"};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Every address in the song counts from byte 1, where its part table begins.
    uint32_t base = 0;
    unsigned char version = 0;
    bool valid = count >= 27 && bytes[1] == 0x1A && bytes[2] == 0;
    if (valid) {
        base = ZrLittle16(bytes + 25);
        // The version byte and the table's address lie below base.
        valid = base >= 3 && base <= count;
    }
    if (valid) {
        version = bytes[base - 1];
        // Only '@' does without the 0xFE at base, so base may equal count for that version alone.
        valid = version == '@' || (version > '@' && base < count && bytes[base] == 0xFE);
    }
    const uint32_t table = valid ? 1 + uint32_t(ZrLittle16(bytes + base - 3)) : 0;
    for (int i = 0; i < 6; ++i) {
        std::string text;
        // The title sits in slot 2 for '@', slot 3 from 'B' and slot 4 from 'H'. For 'H', i = 0
        // gives 0 + 2 + 1 + 1 = 4, read at table + 6.
        const int wanted = i + 2 + (version >= 'B' ? 1 : 0) + (version >= 'H' ? 1 : 0);
        // Walks from the first slot because a zero address, one outside the file or a text
        // starting with '/' ends the table; slots after it are not used.
        for (int k = 1; valid && k <= wanted; ++k) {
            const uint64_t slot = uint64_t(table) + 2 * uint64_t(k - 1);
            if (slot + 2 > count)
                break;
            const uint32_t entry = ZrLittle16(bytes + slot);
            const uint32_t at = 1 + entry;
            if (entry == 0 || at >= count || bytes[at] == '/')
                break;
            if (k < wanted)
                continue;
            const uint32_t room = count - at < 65536 ? count - at : 65536;
            const void* end = memchr(bytes + at, 0, room);
            size_t length = end ? static_cast<const unsigned char*>(end) - (bytes + at) : room;
            if (!end && count - at <= 65536)
                length = count - at - 1;  // without the file's last byte
            text = ZrConvertPc98Text(reinterpret_cast<const char*>(bytes + at), length);
        }
        SetAnsi(store, kTags[i], text);
    }
    return 1;
}
