// MIDI songs of other formats through a converter plug-in (copies of the
// test converter), their companions beside other songs, and the flat file
// that plug-ins receive.
#include <gtest/gtest.h>

#include <string>

#include "base/files/temp_folder.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/host/converter_manager.h"
#include "gix/abi/gix_folder.h"
#include "gix/host/gix_system.h"
#include "gix/files/memory_file.h"
#include "midi/midi_data.h"
#include "midi/midi_sequencer.h"
#include "tests/gix/kinds/kind_test_support.h"
#include "tests/midi/midi_out_recorder.h"

namespace {

// A format-0 song of one quarter-note C at 96 ticks a quarter.
const unsigned char OneNoteSong[] = {'M', 'T', 'h',  'd',  0,   0,   0,    6,    0,    0,  0, 1,
                                     0,   96,  'M',  'T',  'r', 'k', 0,    0,    0,    12, 0, 0x90,
                                     60,  100, 0x60, 0x80, 60,  0,   0x00, 0xFF, 0x2F, 0};

// Adds the comparison's result, 1 for a note-on and 0 for other kinds.
int NoteOns(const ZrMidiData& data) {
    int count = 0;
    for (uint32_t i = 0; i < data.EventCount(); ++i)
        count += data.Events()[i].kind == ZrMidiKindNoteOn;
    return count;
}

// The size is passed in bytes (sizeof), not in characters. The buffer starts zeroed, so a call
// that writes nothing gives an empty name.
std::wstring FileName(IGixFile* file) {
    wchar_t name[260] = {};
    file->GetFileName(name, sizeof(name));
    return name;
}

// Gives each test a plug-in tree with two copies of the test converter and puts a manager loaded
// from it in the global ZrConverterManager, through which the code under test finds its
// converters. The tests add their songs to the same tree.
class ConvertedMidiTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring converter = KindTree::TestPlugin(L"gix_test_converter.gix");
        // The last argument is the copy's settings: the extensions it takes and, as "second", the
        // one it says it makes. The same plug-in can so play converters that differ only in what
        // they declare.
        tree.Add(converter, L"Converter\\rcp.gix", "exts=.rcp\nsecond=.mid");
        // Makes Standard MIDI Files too, but does not say so.
        tree.Add(converter, L"Converter\\quiet.gix", "exts=.r36");
        converters = new ZrCnvGixManager;
        converters->Load(nullptr, nullptr, nullptr);
        // The manager in place before is kept, so that TearDown can put it back for other tests.
        saved = ZrConverterManager;
        ZrConverterManager = converters;
    }
    void TearDown() override {
        // Restored before the delete, so that the global doesn't point to a deleted manager.
        ZrConverterManager = saved;
        delete converters;
    }
    // A file of the tree's root, as a play item opens it, with its folder.
    bool OpenItem(const wchar_t* name, IGixFile** file, IGixFolder** folder) {
        // The node is only needed for opening and is released here, whatever the outcome. On
        // success the caller owns a reference to both the file and the folder and must release
        // them.
        ZrArcNode* node = new ZrArcNode;
        const bool opened = node->Open(tree.Root(name).c_str()) &&
                            node->OpenFileAndFolder(file, folder, node->GetMemberSize());
        node->Release();
        return opened;
    }
    // Folders and files in the temporary work folder.
    static int InWorkFolder() {
        // Counts only the top level and leaves out the folder's standing entries. Callers compare
        // a count from before with one from after, so what else lies there doesn't matter. The
        // pattern is appended directly, so ZrTempFolder has to end in a separator.
        int count = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((std::wstring(ZrTempFolder) + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        // The first entry came with FindFirstFileW, so it is counted before the next one is asked
        // for.
        do {
            const std::wstring name = found.cFileName;
            count += name != L"." && name != L".." && name != L"_readme.txt";
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return count;
    }

    KindTree tree;
    ZrCnvGixManager* converters = nullptr;
    ZrCnvGixManager* saved = nullptr;
};

TEST_F(ConvertedMidiTest, OtherFormatsLoadThroughAConverterThatMakesStandardMidiFiles) {
    const std::string chord = "TCNV\ntitle=Chord\noutput=mid\nnotes=60/64/67\n";
    const struct {
        const wchar_t* name;
        std::string content;
        bool loads;
    } cases[] = {
        {L"song.rcp", chord, true},
        {L"song.r36", chord, false},  // its converter does not declare ".mid"
        {L"song.g36", chord, false},  // no converter takes it
        {L"bad.rcp", "not a song", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        WriteBytes(tree.Root(c.name), c.content);
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        ASSERT_TRUE(OpenItem(c.name, &file, &folder));
        // Taken after the item is opened, so that the comparison below shows only what loading and
        // deleting the song leave behind.
        const int before = InWorkFolder();
        // On the heap, so that the song can be destroyed before the work folder is counted again.
        ZrMidiData* data = new ZrMidiData;
        ZrMidiInfo info;
        EXPECT_EQ(data->Load(file, folder, &info, 0, 5000, 2), c.loads);
        if (c.loads) {
            EXPECT_EQ(NoteOns(*data), 3);
            // One pass of 3 * 500 ms: the fade of 5000 and the loop count of 2 given to Load don't
            // lengthen it.
            EXPECT_EQ(data->length, 1500);  // three quarter notes at 120 beats a minute
            // The data holds the converted file, not the ".rcp" it was given.
            EXPECT_EQ(FileName(data->File()), L"song.mid");
            EXPECT_STREQ(info.Lookup(L"Title"), L"Chord");
        } else {
            // A failed load leaves neither a file nor events behind.
            EXPECT_EQ(data->File(), nullptr);
            EXPECT_EQ(data->EventCount(), 0u);
        }
        delete data;
        // The converter's output folder goes with the song.
        EXPECT_EQ(InWorkFolder(), before);
        file->Release();
        folder->Release();
    }
}

TEST_F(ConvertedMidiTest, CompanionSongsAreLookedForInTheirOrder) {
    // The ".mid" has one note and the ".rcp" written later has three, so the note count tells
    // which companion was taken.
    WriteBytes(tree.Root(L"x.mid"),
               std::string(reinterpret_cast<const char*>(OneNoteSong), sizeof(OneNoteSong)));
    WriteBytes(tree.Root(L"x.sry"), "script");
    WriteBytes(tree.Root(L"y.sry"), "script");
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    ASSERT_TRUE(OpenItem(L"x.sry", &file, &folder));
    // Only the ".mid" is there.
    ZrMidiData* found = ZrFindMidiCompanion(file, folder);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(NoteOns(*found), 1);
    delete found;
    // A ".rcp" comes first.
    WriteBytes(tree.Root(L"x.rcp"), "TCNV\noutput=mid\nnotes=60/64/67\n");
    // The folder was opened before "x.rcp" was written, so this search must see the folder's
    // present content.
    found = ZrFindMidiCompanion(file, folder);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(NoteOns(*found), 3);
    delete found;
    file->Release();
    // None for a song without companions.
    IGixFile* other = nullptr;
    // "y.sry" lies beside the companions of "x.sry" but shares no base name with them, so it must
    // get none.
    ASSERT_EQ(folder->OpenFile(L"y.sry", &other), 1u);
    EXPECT_EQ(ZrFindMidiCompanion(other, folder), nullptr);
    other->Release();
    folder->Release();
}

TEST_F(ConvertedMidiTest, TheFlatFileBearsTheSongsNameAndReachesPluginsThatWantAPath) {
    IGixFile* song = new ZrGixMemoryFile(OneNoteSong, sizeof(OneNoteSong), L"tune.mid");
    ZrMidiData data;
    ASSERT_TRUE(data.Load(song, nullptr, nullptr, 0, 0, 1));
    // Released before the flat file is written: the name and events must come from what the data
    // keeps.
    song->Release();
    IGixFile* flat = nullptr;
    ASSERT_TRUE(data.WriteSmf(&flat, 0, 0, 1, false, false));
    EXPECT_EQ(FileName(flat), L"tune.mid");
    const void* bytes = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(flat->GetBuffer(&bytes, &size), 1u);
    // The file header takes 14 bytes and the track header 8, so more than 22 means that the track
    // has content.
    ASSERT_GT(size, 22u);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), 4), "MThd");
    const wchar_t* path = nullptr;
    ASSERT_EQ(flat->GetRealFileW(&path), 1u);
    // Copied because the path is still needed after the release of the flat file, which owns the
    // pointer and whose release must delete the file on disk.
    const std::wstring real = path;
    EXPECT_TRUE(ZrIsInsideTempFolder(real.c_str()));
    EXPECT_EQ(ReadBytes(real), std::string(static_cast<const char*>(bytes), size));
    flat->Release();
    EXPECT_FALSE(FileExists(real));
}

TEST_F(ConvertedMidiTest, WaveCuesPlayOnlyFilesOfTheSongsFolder) {
    tree.Add(KindTree::TestPlugin(L"gix_test_converter.gix"), L"Converter\\mus.gix",
             "exts=.mus\nsecond=.mid");
    // SetUp loaded the manager before this converter was in the tree, so it has to load again to
    // find it.
    converters->Load(nullptr, nullptr, nullptr);
    ZrCreateFolders(tree.Root(L"songs").c_str(), true);
    WriteBytes(tree.Root(L"songs\\drum.wav"), "RIFF");
    WriteBytes(tree.Root(L"up.wav"), "RIFF");
    WriteBytes(tree.Root(L"songs\\song.mus"), "TCNV\noutput=mid\nnotes=60\n"
                                              "cues=drum|..\\up|\\x|a/b|c:x|NUL.wav|CON|COM1\n");
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    ASSERT_TRUE(OpenItem(L"songs\\song.mus", &file, &folder));
    MidiOutRecorder recorder({L"Dev0"});
    ZrMidiOutSettings out;
    out.SetPort(0, L"Dev0");
    out.Reset = 0;
    out.midiOutReset = 0;
    ZrSeqSettings seq;
    {
        // The inner scope destroys the sequencer before its file and folder are released and
        // before the recorder's list is read.
        ZrMidiSequencer sequencer;
        sequencer.ApplySettings(&seq, &out);
        ASSERT_EQ(sequencer.Open(file, folder), 1);
        ASSERT_TRUE(sequencer.Play(0, 0, 0));
        // Waits at most 2000 * 10 ms = 20 seconds, and the check after the loop fails if the state
        // wasn't reached by then.
        for (int i = 0; i < 2000 && sequencer.GetState() != 3; ++i)
            Sleep(10);
        EXPECT_EQ(sequencer.GetState(), 3);
    }
    file->Release();
    folder->Release();
    std::vector<std::wstring> played;
    for (const std::wstring& sound : recorder.sounds)
        if (sound != L"(purge)")
            played.push_back(sound);
    ASSERT_EQ(played.size(), 1u);
    // Compared without regard to case, as Windows paths are.
    EXPECT_EQ(ZrStrCmpI(played[0].c_str(), tree.Root(L"songs\\drum.wav").c_str()), 0)
        << std::string(played[0].begin(), played[0].end());
}

}  // namespace
