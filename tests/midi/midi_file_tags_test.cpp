// The built-in ".mid" tag reader: which heads it accepts, and which opening
// texts become Title and Copyright.
#include <gtest/gtest.h>

#include <string>

#include "media/builtin_tag_readers.h"
#include "midi/midi_file_tags.h"
#include "midi/midi_info.h"
#include "midi/midi_memory_file.h"
#include "smf_builder.h"

namespace {

TrackBuilder Named(const std::string& name, const std::string& copyright) {
    TrackBuilder t;
    t.Meta(0, 0x03, name).Meta(0, 0x02, copyright).Event(0, {0x90, 60, 100}).End(10);
    return t;
}

// Takes the bytes by value, so the caller's song stays intact and calls can nest to change two
// bytes. Offset 9 is the low byte of the format, 10 and 11 hold the track count, 12 and 13 the
// division. A division of 480 is 0x01E0, so both its bytes must be cleared to get 0.
Bytes WithHeaderField(Bytes smf, size_t offset, uint8_t value) {
    smf[offset] = value;
    return smf;
}

struct TagCase {
    const char* what;
    Bytes bytes;
    int result;
    const wchar_t* title;
    const wchar_t* copyright;
};

TEST(MidiFileTags, HeadsAndOpeningTexts) {
    Bytes plain = Smf(1, 480, {Named("Song", "(C) Me")});
    TrackBuilder textOnly;
    textOnly.Meta(0, 0x01, "  First text\t").Meta(0, 0x01, "Second").End();
    TrackBuilder emptyName;
    emptyName.Meta(0, 0x03, "").Meta(0, 0x01, "From text").End();
    TrackBuilder late;  // a text after the first non-zero delta is not read
    late.Event(0, {0xC0, 1}).Meta(5, 0x03, "Late").End();
    TrackBuilder running;  // running status and SysEx at tick 0 are stepped over
    // Raw adds delta 0 and two data bytes without a status, so they reuse 0x90. A reader that lost
    // its place there would miss the name that follows.
    running.Event(0, {0x90, 60, 100}).Raw({0, 62, 100}).SysEx(0, {0x41, 0xF7});
    running.Meta(0, 0x03, "After").End();
    TrackBuilder utf8;
    // The marker has to come before the name: it makes 0xE6 0x9B 0xB2 decode as UTF-8, 0x6000 +
    // 0x6C0 + 0x32 = U+66F2.
    utf8.Meta(0, 0x06, "UTF-8 on").Meta(0, 0x03, "\xE6\x9B\xB2").End();
    Bytes mids = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'M', 'I', 'D', 'S'};
    // 48 bytes agree with the RIFF size field: 40, plus the 8 bytes it does not count.
    mids.resize(48);
    Bytes damaged = plain;  // "MTrk" 3 bytes later than the header says
    // Offset 14 is the end of the header chunk, 8 bytes of tag and length plus 6 of data.
    damaged.insert(damaged.begin() + 14, {0, 0, 0});
    Bytes unknown(plain.begin(), plain.begin() + 14);  // a chunk that holds a track
    // If the reader took the track inside the unknown chunk, the title would be Inner instead of
    // Song.
    Bytes inner = Chunk("XTRA", Chunk("MTrk", Named("Inner", "").data));
    unknown.insert(unknown.end(), inner.begin(), inner.end());
    unknown.insert(unknown.end(), plain.begin() + 14, plain.end());
    TagCase cases[] = {
        {"plain", plain, 1, L"Song", L"(C) Me"},
        {"RMID", Rmid(plain), 1, L"Song", L"(C) Me"},
        {"MacBinary", MacBinary(plain), 1, L"Song", L"(C) Me"},
        {"first text when no name", Smf(0, 96, {textOnly}), 1, L"First text", L""},
        {"empty name skipped", Smf(0, 96, {emptyName}), 1, L"From text", L""},
        {"only tick 0", Smf(0, 96, {late}), 1, L"", L""},
        {"running status", Smf(0, 96, {running}), 1, L"After", L""},
        {"UTF-8 marker", Smf(0, 96, {utf8}), 1, L"\x66F2", L""},
        {"MTrk searched", damaged, 1, L"Song", L"(C) Me"},
        {"unknown chunk passed", unknown, 1, L"Song", L"(C) Me"},
        {"RMID with its LIST chunk first", RmidListFirst(plain), 1, L"Song", L"(C) Me"},
        {"format 3", WithHeaderField(plain, 9, 3), 0, L"", L""},
        {"no tracks", WithHeaderField(WithHeaderField(plain, 10, 0), 11, 0), 0, L"", L""},
        {"division 0", WithHeaderField(WithHeaderField(plain, 12, 0), 13, 0), 0, L"", L""},
        {"RIFF MIDS", mids, 0, L"", L""},
        {"RCP", Bytes{'R', 'C', 'M', '-', 'P', 'C', '9', '8', 0, 0, 0, 0, 0, 0}, 0, L"", L""},
        {"too short", Bytes(plain.begin(), plain.begin() + 11), 0, L"", L""},
        {"header cut", Bytes(plain.begin(), plain.begin() + 13), 0, L"", L""},
        {"no header", Bytes(200, 7), 0, L"", L""},
    };
    for (const TagCase& c : cases) {
        IGixFile* file = ZrMidiMemoryFile::Create(c.bytes, L"song.mid");
        // A fresh info for each case, so a title from an earlier file cannot show up in a refused
        // one.
        ZrMidiInfo info;
        EXPECT_EQ(ZrReadMidiFileTags(file, &info, ZrTagAll), c.result) << c.what;
        EXPECT_STREQ(info.Lookup(L"Title"), c.title) << c.what;
        EXPECT_STREQ(info.Lookup(L"Copyright"), c.copyright) << c.what;
        file->Release();
    }
}

TEST(MidiFileTags, FlagsChooseTheTagsAndTheTableRowRunsTheReader) {
    Bytes song = Smf(0, 96, {Named("Song", "(C) Me")});
    struct FlagCase {
        ZrTagFlags flags;
        const wchar_t* title;
        const wchar_t* copyright;
    } cases[] = {{ZrTagTitle, L"Song", L""}, {ZrTagCopyright, L"", L"(C) Me"}, {0, L"", L""}};
    // Even flags of 0 return 1: the result says the file was accepted, not that a tag was stored.
    for (const FlagCase& c : cases) {
        IGixFile* file = ZrMidiMemoryFile::Create(song, L"song.mid");
        ZrMidiInfo info;
        EXPECT_EQ(ZrReadMidiFileTags(file, &info, c.flags), 1);
        EXPECT_STREQ(info.Lookup(L"Title"), c.title) << c.flags;
        EXPECT_STREQ(info.Lookup(L"Copyright"), c.copyright) << c.flags;
        file->Release();
    }
    // A text beyond the first 4096 bytes is not read.
    TrackBuilder padded;
    // The filler alone passes 4096 bytes, and both events have delta 0, so it is the byte limit
    // and not the tick rule that keeps the name out.
    std::string filler(5000, 'x');
    padded.Meta(0, 0x7F, filler).Meta(0, 0x03, "Far").End();
    IGixFile* distant = ZrMidiMemoryFile::Create(Smf(0, 96, {padded}), L"far.mid");
    ZrMidiInfo distantInfo;
    EXPECT_EQ(ZrReadMidiFileTags(distant, &distantInfo, ZrTagAll), 1);
    EXPECT_STREQ(distantInfo.Lookup(L"Title"), L"");
    distant->Release();

    const ZrBuiltinTagReader* row = ZrFindBuiltinTagRow(L".MID");
    ASSERT_NE(row, nullptr);
    IGixFile* file = ZrMidiMemoryFile::Create(song, L"song.mid");
    // Offset 20 lies in the length field of the MTrk chunk that starts at 14, so a read from there
    // would not meet MThd.
    file->Seek(20, 0);  // the row reads from the file's start
    ZrMidiInfo info;
    EXPECT_EQ(ZrRunBuiltinTagReader(*row, file, &info, ZrTagAll), 1);
    EXPECT_STREQ(info.Lookup(L"Title"), L"Song");
    file->Release();
}

}  // namespace
