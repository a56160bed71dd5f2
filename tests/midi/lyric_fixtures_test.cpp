// Songs with words made by abc2midi (tests/fixtures/make_lyric_fixtures.sh):
// lyric events become timed text cells and the lyric document's lines;
// karaoke text events are not lyrics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/lyric_document.h"
#include "media/timed_text.h"
#include "midi/midi_data.h"
#include "midi/midi_memory_file.h"

namespace {

// Looks in the fixtures folder under ORVAN_BINARY_DIR, or under the current directory when that
// variable is unset. A file that can't be opened gives an empty vector, which the test reports as
// a missing fixture.
std::vector<uint8_t> ReadFixture(const wchar_t* name) {
    const wchar_t* dir = _wgetenv(L"ORVAN_BINARY_DIR");
    std::wstring path = std::wstring(dir ? dir : L".") + L"\\fixtures\\" + name;
    std::vector<uint8_t> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

struct Words {
    std::vector<uint32_t> times;
    std::vector<std::wstring> texts;
};

// Fills two parallel lists, so that times[i] belongs to texts[i]. The texts are copied into
// strings of their own and don't point into the song's payloads.
Words TextCells(const ZrMidiData& data) {
    Words words;
    for (uint32_t i = 0; i < data.EventCount(); ++i) {
        const ZrMidiEvent& e = data.Events()[i];
        if (e.kind == ZrMidiKindText) {
            words.times.push_back(e.time);
            words.texts.push_back(e.payload.text);
        }
    }
    return words;
}

// 480 ticks per quarter note at 120 per minute: the words at ticks 1, 481, ...
const std::vector<uint32_t> kTimes = {1, 501, 1001, 1501, 2001, 3001};

// At 500 ms a quarter, tick 481 is 481 * 500 / 480 = 501.04 ms, kept as 501. The last word, at
// tick 2881, comes to 3001 the same way, since the word before it lasts two quarters.
TEST(MidiLyrics, LyricEventsBecomeTimedWords) {
    struct Case {
        const wchar_t* file;
        bool lyrics;
        const wchar_t* firstWord;
    } cases[] = {
        {L"karaoke.mid", false, nullptr},
        {L"lyrics.mid", true, L"/Twin"},
        {L"lyrics_utf8.mid", true, L"\x6B4C"},  // UTF-8 after the marker
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = ReadFixture(c.file);
        ASSERT_FALSE(bytes.empty()) << "missing fixture";
        IGixFile* file = ZrMidiMemoryFile::Create(bytes, c.file);
        ZrMidiData data;
        ZrMidiInfo info;
        ASSERT_TRUE(data.Load(file, nullptr, &info, 0, 0, 1));
        // The song is read on after this reference is dropped, so the checks below also rely on
        // the data not needing the caller's reference.
        file->Release();
        EXPECT_EQ(info.hasLyrics, c.lyrics ? 1 : 0);
        // abc2midi writes the title at tick 1: it is no song text.
        EXPECT_STREQ(info.Lookup(L"Title"), L"");
        Words words = TextCells(data);
        // The karaoke song must leave here: its word list is empty, and the checks below index
        // into it.
        if (!c.lyrics) {
            EXPECT_TRUE(words.texts.empty());
            continue;
        }
        EXPECT_EQ(words.times, kTimes);
        ASSERT_EQ(words.texts.size(), 6u);
        EXPECT_EQ(words.texts[0], c.firstWord);
        // The leading space stays part of the word, as does the slash in "/Twin".
        EXPECT_EQ(words.texts[4], L" star,");

        ZrLyric lyric;
        lyric.OpenFromMidiLyrics(data.Events(), data.EventCount());
        ASSERT_EQ(lyric.eventCount, 6);
        for (int i = 0; i < lyric.eventCount; ++i) {
            // Each text cell becomes one line of the document, with the same time and text and in
            // the same order.
            const ZrMidiEvent& line = lyric.events[i];
            EXPECT_EQ(line.kind, ZrMidiKindTimedText);
            EXPECT_EQ(line.time, kTimes[size_t(i)]);
            EXPECT_EQ(std::wstring(line.payload.line->Text()), words.texts[size_t(i)]);
        }
    }
}

}  // namespace
