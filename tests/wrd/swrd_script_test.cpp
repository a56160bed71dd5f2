// Reading Sherry WRD scripts: the header check, due times on the script's
// clock and on a song's tempo map, the picture files a script may open, and
// Open's refusals.
#include <gtest/gtest.h>

#include "midi/tempo_map.h"
#include "swrd_test_support.h"

namespace {

// A refused header gives the single value 0xDEAD, so a test that expects an empty list cannot pass
// because the header was bad.
std::vector<uint32_t> DueTimes(const Bytes& script, ZrTempoMap* map = nullptr) {
    ZrSwrdHeader header;
    if (!ZrSwrdReadHeader(script.data(), uint32_t(script.size()), &header))
        return {0xDEAD};
    return ZrSwrdDueTimes(script.data(), uint32_t(script.size()), header, map);
}

TEST(SwrdScript, HeaderChecks) {
    // 31 bytes: 12 of signature, 4 of version, header records up to byte 25, then two event
    // records of three bytes each. The cases below cut or alter it at these offsets.
    const Bytes good = SwrdBuilder().Record(10, {0x20}).data;
    auto with = [&](size_t at, uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    Bytes headerRunsOut = SwrdBuilder().data;
    // 20 bytes are the 16 fixed ones and the whole four-byte 0x21 record, so the data stops
    // between two records, before any end record.
    headerRunsOut.resize(20);  // inside the header section
    Bytes endsAtEnd(good.begin(), good.begin() + 16);
    SwrdBuilder::Number(endsAtEnd, 1);
    endsAtEnd.push_back(0);  // the header's end record is the file's last byte
    Bytes badNumber(good.begin(), good.begin() + 16);
    // Each 0x81 says that another byte follows. The closing 0x00 is there, so the number is
    // refused for its length and not because the file ran out.
    badNumber.insert(badNumber.end(), {0x81, 0x81, 0x81, 0x81, 0x00});
    struct Case {
        const char* name;
        Bytes script;
        bool ok;
    } cases[] = {
        {"good", good, true},
        {"shorter than 16 bytes", Bytes(good.begin(), good.begin() + 15), false},
        {"signature", with(0, 's'), false},
        {"no zero after the signature", with(11, 1), false},
        {"header without end", headerRunsOut, false},
        {"header ends at the end of the file", endsAtEnd, false},
        {"fourth number byte continues", badNumber, false},
    };
    for (const Case& c : cases) {
        ZrSwrdHeader header;
        EXPECT_EQ(ZrSwrdReadHeader(c.script.data(), uint32_t(c.script.size()), &header), c.ok)
            << c.name;
    }
}

TEST(SwrdScript, TimeBaseAndModeDefaults) {
    struct Case {
        uint32_t version;
        int16_t timeBase;
        uint8_t timeMode;
        int32_t wantBase;
        uint32_t wantMode;
    } cases[] = {
        {2, 0, 1, 1000, 1}, {2, 0, 0, 48, 0},    {1, 0, 1, 48, 0},  // version 1 has no mode
        {2, 96, 0, 96, 0},  {2, 500, 7, 500, 7},
    };
    for (const Case& c : cases) {
        // The builder writes the mode record for version 1 too, so that case shows the mode byte 1
        // being ignored, not absent.
        const Bytes script = SwrdBuilder(c.version, c.timeBase, c.timeMode).data;
        ZrSwrdHeader header;
        ASSERT_TRUE(ZrSwrdReadHeader(script.data(), uint32_t(script.size()), &header));
        EXPECT_EQ(header.timeBase, c.wantBase) << c.version << " " << c.timeBase;
        EXPECT_EQ(header.timeMode, c.wantMode) << c.version << " " << c.timeBase;
    }
}

TEST(SwrdScript, DueTimesOnTheScriptsClock) {
    // Records before the first 0x01 (and its own delta) count nothing.
    SwrdBuilder early(2, 1000, 1, false);
    // The deltas 500, 700 and 900 leave the clock at its start, and a time of 0 is reported as 1.
    // Each of the four records still gets its entry.
    early.Record(500, {0x20}).Record(700, {0x21}).Record(900, {0x01}).Record(0, {0x00});
    EXPECT_EQ(DueTimes(early.data), (std::vector<uint32_t>{1, 1, 1, 1}));

    SwrdBuilder script;
    // The empty record gets no entry, but its delta counts: 1500 + 3 + 2 = 1505. The leading 1 in
    // the expected list is the builder's own 0x01 record.
    script.Record(1500, {0x20}).Record(3, {}).Record(2, {0x20}).Record(0, {0x00});
    script.Record(5, {0x20});  // after the end record
    EXPECT_EQ(DueTimes(script.data), (std::vector<uint32_t>{1, 1500, 1505, 1505}));

    SwrdBuilder slow(2, 3, 1);  // three units a second
    // One unit is 333 ms and three are 1000. Adding up steps rounded down would give 333 + 666 =
    // 999, so the fraction must not be lost between records.
    slow.Record(1, {0x20}).Record(2, {0x20});
    EXPECT_EQ(DueTimes(slow.data), (std::vector<uint32_t>{1, 333, 1000}));

    SwrdBuilder negative(2, -10, 1);
    // A negative time base must not produce a negative or wrapped time; the record stays at the
    // lowest value, 1.
    negative.Record(5, {0x20});
    EXPECT_EQ(DueTimes(negative.data), (std::vector<uint32_t>{1, 1}));

    Bytes onlyEmpty = SwrdBuilder(2, 1000, 1, false).Record(5, {}).data;
    EXPECT_TRUE(DueTimes(onlyEmpty).empty());
    Bytes badNumber = SwrdBuilder().Record(5, {0x20}).data;
    // A delta whose fourth byte still continues empties the whole list, including the records
    // before it that were read well.
    badNumber.insert(badNumber.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_TRUE(DueTimes(badNumber).empty());
    // After the end record nothing is read.
    Bytes afterEnd = script.data;
    afterEnd.insert(afterEnd.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(DueTimes(afterEnd).size(), 4u);
}

TEST(SwrdScript, DueTimesOnTheSongsTempoMap) {
    ZrTempoMap map;
    map.timeBase = 96;
    // 96 ticks last 500 ms up to tick 192 and 250 ms after it.
    map.AddTempo(500000, 0);
    map.AddTempo(250000, 192);
    map.Finish();
    // Time base 48: a unit is two ticks.
    SwrdBuilder script(2, 48, 0);
    // The records lie at ticks 96, 288 and 288. Tick 288 is 1000 ms for the first 192 ticks plus
    // 250 ms for the other 96, so 1250.
    script.Record(48, {0x20}).Record(96, {0x20}).Record(0, {0x20});
    EXPECT_EQ(DueTimes(script.data, &map), (std::vector<uint32_t>{1, 500, 1250, 1250}));
    // Mode 0 counts in the song's ticks, so without a map there are no times to give.
    EXPECT_TRUE(DueTimes(script.data, nullptr).empty());
}

// Picture names reach the folder only as plain names of files in it.
TEST(SwrdScript, PictureFilesStayInTheSongsFolder) {
    // Builds a 0x27 record: the command byte, two 16-bit operands, then the name without a
    // terminating zero.
    auto picture = [](const char* name) {
        Bytes body = Cat({{0x27}, U16({1, 2})});
        body.insert(body.end(), name, name + strlen(name));
        return body;
    };
    SwrdBuilder script;
    // Beside paths, drives and shares the list has device names (CON, nul.png) and names ending in
    // a dot or space, which Windows would strip and so open b.png. A.PNG and the second
    // missing.png repeat names already asked for.
    for (const char* name :
         {"a.png", "A.PNG", "b.png", "..\\b.png", "../b.png", "C:\\b.png", "C:b.png",
          "\\\\server\\share\\b.png", "//server/share/b.png", "sub\\b.png", "CON", "nul.png",
          "b.png.", "b.png ", "x>y.png", "missing.png", "missing.png"})
        script.Record(1, picture(name));
    // The four bytes are used up by the two numbers, which leaves no name at all.
    Bytes shortName = {0x27, 1, 0, 2, 0};  // four operand bytes
    script.Record(1, shortName);
    Bytes longName = Cat({{0x27}, U16({1, 2})});
    longName.resize(1 + 524, 'c');  // 524 operand bytes
    script.Record(1, longName);
    // The folder does hold after.png, so only the end record keeps it from being asked for.
    script.Record(1, {0x00}).Record(1, picture("after.png"));

    MemoryFolder* folder = new MemoryFolder;
    folder->Add(L"a.png", {1});
    folder->Add(L"b.png", {2});
    folder->Add(L"after.png", {3});
    ZrSwrdHeader header;
    ASSERT_TRUE(ZrSwrdReadHeader(script.data.data(), uint32_t(script.data.size()), &header));
    {
        ZrSwrdPictureList list;
        list.Fill(script.data.data(), uint32_t(script.data.size()), header.eventStart, folder);
        // Names are asked for in script order and once each, whatever their case; a name that was
        // not found is not tried again.
        EXPECT_EQ(folder->asked, (std::vector<std::wstring>{L"a.png", L"b.png", L"missing.png"}));
        ASSERT_EQ(list.Entries().size(), 2u);
        EXPECT_NE(list.Find(L"B.png"), nullptr);
        EXPECT_EQ(list.Find(L"c.png"), nullptr);
        // The list keeps both pictures open for as long as it lives; the end of the block must
        // release them.
        EXPECT_EQ(folder->liveFiles, 2);
    }
    EXPECT_EQ(folder->liveFiles, 0);
    // The folder goes last, because each file counts itself down in a counter that belongs to the
    // folder.
    folder->Release();
}

TEST(SwrdScript, OpenFindsTheCompanionAndRefusesWhatItCannotShow) {
    const Bytes good = SwrdBuilder().Record(10, {0x20}).data;
    Bytes tempoMode = SwrdBuilder(2, 48, 0).Record(10, {0x20}).data;
    // The companion is the song's name with its extension replaced by .sry. The nameless song has
    // a file called just .sry in its folder, which must not be taken for its companion.
    struct Case {
        const char* name;
        const wchar_t* midiName;
        const wchar_t* fileName;
        Bytes data;
        bool withMap;
        bool ok;
    } cases[] = {
        {"companion", L"song.mid", L"song.sry", good, false, true},
        {"other extension", L"song.rmi", L"SONG.SRY", good, false, true},
        {"no companion", L"song.mid", L"other.sry", good, false, false},
        {"nameless song", L"", L".sry", good, false, false},
        {"damaged", L"song.mid", L"song.sry", Bytes(good.begin(), good.begin() + 20), false, false},
        {"tempo mode without a map", L"song.mid", L"song.sry", tempoMode, false, false},
        {"tempo mode with a map", L"song.mid", L"song.sry", tempoMode, true, true},
    };
    // No tempo is added: having a map is enough for a mode 0 script to open.
    ZrTempoMap map;
    map.timeBase = 96;
    map.Finish();
    for (const Case& c : cases) {
        MemoryFolder* folder = new MemoryFolder;
        folder->Add(c.fileName, c.data);
        IGixFile* midi = NamedFile(c.midiName);
        ZrSwrdScript script;
        EXPECT_EQ(script.Open(midi, folder, c.withMap ? &map : nullptr), c.ok) << c.name;
        EXPECT_EQ(script.IsOpen(), c.ok) << c.name;
        // An open script holds one reference to the folder beside the test's own; a refused one
        // must have given it back.
        EXPECT_EQ(folder->References(), c.ok ? 2u : 1u) << c.name;
        if (c.ok) {
            // The path is made from the song's name, so it reads song.sry even where the folder
            // stores SONG.SRY.
            EXPECT_STREQ(script.Path(), L"song.sry") << c.name;
            EXPECT_EQ(script.Size(), c.data.size());
            // The script's bytes are followed by ZrSwrdScriptPadding more, and the last of them is
            // checked to be zero.
            EXPECT_EQ(script.Bytes()[script.Size() + ZrSwrdScriptPadding - 1], 0);
        }
        // Close also runs after a refused Open and must then change nothing.
        script.Close();
        EXPECT_EQ(folder->References(), 1u) << c.name;
        EXPECT_STREQ(script.Path(), L"");
        midi->Release();
        folder->Release();
    }
}

// Holds one byte but reports a size equal to the limit, so the limit itself is already too large.
// Any attempt to read is counted.
class HugeFile : public ZrGixMemoryFile {
public:
    HugeFile() : ZrGixMemoryFile(&byte, 1, L"song.sry") {}
    int64_t GIX_CALL GetSize() override { return ZrSwrdMaxScriptBytes; }
    uint32_t GIX_CALL Read(void*, uint32_t) override {
        ++reads;
        return 0;
    }
    int reads = 0;

private:
    // Static, because the base class receives its address before this object's own members are
    // constructed.
    static inline const uint8_t byte = 0;
};

class HugeFolder : public MemoryFolder {
public:
    uint32_t GIX_CALL OpenFile(const wchar_t*, IGixFile** out) override {
        // The caller gets a reference of its own. The folder's stays, so the read count can still
        // be checked after Open has let go of the file.
        file->AddRef();
        *out = file;
        return 1;
    }
    HugeFile* file = new HugeFile;
};

// A file of 32 MiB and one byte is refused before anything is read.
TEST(SwrdScript, OpenRefusesScriptsOf32MiBAndMore) {
    HugeFolder* folder = new HugeFolder;
    IGixFile* midi = NamedFile(L"song.mid");
    ZrSwrdScript script;
    EXPECT_FALSE(script.Open(midi, folder, nullptr));
    EXPECT_EQ(folder->file->reads, 0);
    // Nothing in HugeFolder releases its file, so the test does, and only after looking at the
    // count.
    folder->file->Release();
    midi->Release();
    folder->Release();
}

}  // namespace
