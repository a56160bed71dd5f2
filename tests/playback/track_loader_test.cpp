// The track loader over copies of the test decoder and the test converter:
// which file an item plays, what it keeps beside it, and what it gives up.
#include <gtest/gtest.h>

#include <string>

#include "base/files/zr_path.h"
#include "gix/files/arc_node.h"
#include "gix/host/converter_manager.h"
#include "gix/host/converter_record.h"
#include "gix/host/decoder_manager.h"
#include "gix/abi/gix_folder.h"
#include "gix/host/gix_system.h"
#include "media/media_info.h"
#include "playback/decode_context.h"
#include "playback/midi_out_settings.h"
#include "playback/track_loader.h"
#include "tests/gix/kinds/kind_test_support.h"

namespace {

// A format-0 song of one quarter-note C at 96 ticks a quarter.
const unsigned char OneNoteSong[] = {'M', 'T', 'h',  'd',  0,   0,   0,    6,    0,    0,  0, 1,
                                     0,   96,  'M',  'T',  'r', 'k', 0,    0,    0,    12, 0, 0x90,
                                     60,  100, 0x60, 0x80, 60,  0,   0x00, 0xFF, 0x2F, 0};

// Gives an empty string for a null file, so files that may be absent can be compared like the
// others.
std::wstring FileName(IGixFile* file) {
    wchar_t name[260] = {};
    if (file)
        file->GetFileName(name, sizeof(name));
    return name;
}

// Gives each test a tree with its own plug-ins and songs. The loader is handed no managers, so the
// fixture puts its own into the global pointers and restores the previous ones afterwards.
class TrackLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring decoder = KindTree::TestPlugin(L"gix_test_decoder.gix");
        const std::wstring converter = KindTree::TestPlugin(L"gix_test_converter.gix");
        // The same two plug-in binaries are copied under many names; the text beside each copy
        // sets the extensions it takes and whether it fails. All copies have to be in place before
        // the managers load.
        tree.Add(decoder, L"Plugins\\tdx.gix", "exts=.tdx");
        tree.Add(decoder, L"Plugins\\wav.gix", "exts=.wav\nwav=1");
        tree.Add(decoder, L"Plugins\\mididec.gix", "exts=.mid");
        tree.Add(decoder, L"Plugins\\zmddec.gix", "exts=.zmd");
        // Claims its extension but fails on opening, which differs from an extension that no
        // decoder takes: refused.bad fails as an item, odd.zzz opens without a context.
        tree.Add(decoder, L"Plugins\\refuses.gix", "exts=.bad\nopenfail=1");
        tree.Add(decoder, L"Plugins\\cda.gix", "exts=.cda\nopenfail=1");
        tree.Add(converter, L"Converter\\tcv.gix", "exts=.tcv");
        tree.Add(converter, L"Converter\\zmd.gix", "exts=.zmd/.tcm\nsecond=.mid");
        tree.Add(converter, L"Converter\\fails.gix", "exts=.tcf\nconvertfail=1");
        decoders = new ZrDecGixManager;
        decoders->Load(nullptr, nullptr, nullptr);
        converters = new ZrCnvGixManager;
        converters->Load(nullptr, nullptr, nullptr);
        savedDecoders = ZrDecoderManager;
        savedConverters = ZrConverterManager;
        ZrDecoderManager = decoders;
        ZrConverterManager = converters;

        Write(L"a.tdx", "x");
        Write(L"b.tdx", "x");
        Write(L"odd.zzz", "x");
        Write(L"refused.bad", "x");
        Write(L"disc\\t1.tdx", "x");
        Write(L"disc\\sub\\t3.tdx", "x");
        // Numbers 1, 3 and 5 leave a gap at 4, and track 5 names a file that does not exist,
        // giving two different ways for a track to fail.
        Write(L"disc\\album.cue", "FILE \"t1.tdx\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                  "FILE \"sub\\t3.tdx\" WAVE\n  TRACK 03 AUDIO\n"
                                  "    INDEX 01 00:10:00\n"
                                  "FILE \"gone.tdx\" WAVE\n  TRACK 05 AUDIO\n"
                                  "    INDEX 01 00:00:00\n");
        Write(L"wave.tcv", "TCNV\ntitle=Counter\noutput=wav\nframes=100\n");
        Write(L"broken.tcf", "TCNV\noutput=wav\nframes=100\n");
        // Names no notes, so the conversion yields a silent song and the loader falls back to the
        // file itself.
        Write(L"quiet.tcm", "TCNV\noutput=mid\n");
        Write(L"song.zmd", "TCNV\noutput=mid\nnotes=60/64/67\n");
        // Has an extension the converter claims but not the TCNV start of the other inputs, so it
        // stays unconverted.
        Write(L"raw.zmd", "not for the converter");
        Write(L"tune.mid",
              std::string(reinterpret_cast<const char*>(OneNoteSong), sizeof(OneNoteSong)));
    }
    void TearDown() override {
        // The globals are put back before the managers are deleted, so they never point at a
        // deleted one.
        ZrDecoderManager = savedDecoders;
        ZrConverterManager = savedConverters;
        delete converters;
        delete decoders;
    }

    // Creates the folders above the file first, because names such as disc\sub\t3.tdx reach into
    // folders that may not exist yet.
    void Write(const wchar_t* name, const std::string& bytes) {
        const std::wstring path = tree.Root(name);
        ZrCreateFolders(path.substr(0, path.rfind(L'\\')).c_str(), true);
        WriteBytes(path, bytes);
    }

    KindTree tree;
    // The fixture owns these two and deletes them in TearDown; the saved pointers below are only
    // put back.
    ZrDecGixManager* decoders = nullptr;
    ZrCnvGixManager* converters = nullptr;
    ZrDecGixManager* savedDecoders = nullptr;
    ZrCnvGixManager* savedConverters = nullptr;
};

TEST_F(TrackLoaderTest, OpensEachKindOfItem) {
    struct Case {
        const wchar_t* item;  // in the tree's root, or absolute
        // The decoder set for port 0, or empty for none. It matters for MIDI, whether the item is
        // a MIDI file or was converted to one.
        const wchar_t* portA;
        bool opens;
        const wchar_t* file;         // the name of what is played
        const wchar_t* unconverted;  // the name the archive node opened
        bool context;
        bool converter;
        const wchar_t* second;  // the unconverted song kept beside
    };
    // song.zmd shows the fullest result: the converter makes song.mid, port A's decoder gives the
    // main context for it, and the decoder for .zmd opens the original as the second context. Rows
    // that open without a context still have a file and a folder for another player.
    const Case cases[] = {
        {L"a.tdx", L"", true, L"a.tdx", L"a.tdx", true, false, nullptr},
        {L"missing.tdx", L"", false, nullptr, nullptr, false, false, nullptr},
        // No decoder takes it: the player of another kind opens it itself.
        {L"odd.zzz", L"", true, L"odd.zzz", L"odd.zzz", false, false, nullptr},
        {L"refused.bad", L"", false, nullptr, nullptr, false, false, nullptr},
        {L"disc\\album.cue::1", L"", true, L"t1.tdx", L"album.cue", true, false, nullptr},
        {L"disc\\album.cue::3", L"", true, L"t3.tdx", L"album.cue", true, false, nullptr},
        {L"disc\\album.cue::4", L"", false, nullptr, nullptr, false, false, nullptr},
        {L"disc\\album.cue::5", L"", false, nullptr, nullptr, false, false, nullptr},
        {L"wave.tcv", L"", true, L"wave.wav", L"wave.tcv", true, true, nullptr},
        // A failed or silent conversion plays the file unconverted.
        {L"broken.tcf", L"", true, L"broken.tcf", L"broken.tcf", false, false, nullptr},
        {L"quiet.tcm", L"", true, L"quiet.tcm", L"quiet.tcm", false, false, nullptr},
        {L"song.zmd", L"..\\x64\\Plugins\\mididec.gix", true, L"song.mid", L"song.zmd", true, true,
         L"song.zmd"},
        // Left unconverted, it goes to the decoder chosen for its extension
        // whatever port A names.
        {L"raw.zmd", L"", true, L"raw.zmd", L"raw.zmd", true, false, nullptr},
        {L"raw.zmd", L"..\\x64\\Plugins\\mididec.gix", true, L"raw.zmd", L"raw.zmd", true, false,
         nullptr},
        // Port A's decoder plays it; without one the sequencer does.
        {L"tune.mid", L"..\\x64\\Plugins\\mididec.gix", true, L"tune.mid", L"tune.mid", true, false,
         nullptr},
        {L"tune.mid", L"..\\x64\\Plugins\\refuses.gix", true, L"tune.mid", L"tune.mid", false,
         false, nullptr},
        // A CD's whole disc opens for the CD player when its decoder fails;
        // one track does not.
        {L"E:\\::AudioCD::####", L"", true, L"Track00.cda", L"Track00.cda", false, false, nullptr},
        {L"E:\\::AudioCD::03", L"", false, nullptr, nullptr, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << std::string(c.item, c.item + wcslen(c.item)));
        // A colon as the second character marks an absolute path such as the CD items; the others
        // are placed under the tree's root.
        const std::wstring path = c.item[1] == L':' ? std::wstring(c.item) : tree.Root(c.item);
        // The loader is given the addresses of both settings, so they are declared before it and
        // outlive it.
        ZrMidiOutSettings ports;
        ports.SetPort(0, c.portA);
        ZrSeqSettings seq;
        ZrTrackLoader loader;
        ASSERT_EQ(loader.Open(ZrFileName(path.c_str()), nullptr, &ports, &seq), c.opens);
        if (!c.opens) {
            // A failed open has to leave the loader as empty as a new one, even where the item was
            // found and only its decoder refused.
            EXPECT_EQ(loader.GetFile(), nullptr);
            EXPECT_EQ(loader.GetArcNode(), nullptr);
            EXPECT_EQ(loader.GetMainContext(), nullptr);
            EXPECT_STREQ(loader.GetPath().full, L"");
            continue;
        }
        EXPECT_STREQ(loader.GetPath().full, path.c_str());
        EXPECT_EQ(FileName(loader.GetFile()), c.file);
        // For a CUE track this is the sheet and not the sound file, since the sheet is what the
        // path names.
        EXPECT_EQ(FileName(loader.GetUnconvertedFile()), c.unconverted);
        EXPECT_NE(loader.GetFolder(), nullptr);
        EXPECT_EQ(loader.GetMainContext() != nullptr, c.context);
        EXPECT_EQ(loader.GetConverter() != nullptr, c.converter);
        // A row without a second song expects the empty name that FileName gives for null.
        EXPECT_EQ(FileName(loader.GetSecondFile()), c.second ? c.second : L"");
        EXPECT_EQ(loader.GetSecondContext() != nullptr, c.second != nullptr);
    }
}

TEST_F(TrackLoaderTest, CueTrackKeepsItsRangeAndTheSheet) {
    ZrTrackLoader loader;
    ASSERT_TRUE(loader.Open(ZrFileName(tree.Root(L"disc\\album.cue::3").c_str()), nullptr, nullptr,
                            nullptr));
    ASSERT_NE(loader.GetCueTrack(), nullptr);
    // Tracks are found by their number, not by their place: number 3 is the second of the three in
    // the sheet.
    EXPECT_EQ(loader.GetCueTrack()->trackNumber, 3);
    EXPECT_EQ(loader.GetCueSheet().GetTrackCount(), 3);
    // The track starts 10 s into its file.
    ZrDecodeContext* context = loader.GetMainContext();
    ASSERT_NE(context, nullptr);
    // In units of 100 ns: INDEX 00:10:00 is 10 s, and 10 * 10000000 = 100000000. It counts from
    // the start of t3.tdx, not of the album.
    EXPECT_EQ(context->GetRangeStart(), 100000000u);
    // The folder is the track's: its files open by their own names.
    IGixFile* neighbour = nullptr;
    // t3.tdx lies in disc\sub, so its bare name opens only if the folder is that one and not the
    // sheet's. The call hands out a reference that has to be released.
    EXPECT_EQ(loader.GetFolder()->OpenFile(L"t3.tdx", &neighbour), 1u);
    if (neighbour)
        neighbour->Release();
}

TEST_F(TrackLoaderTest, ConvertedSongKeepsTheConverterTagsAndOutputUntilClosed) {
    ZrTrackLoader loader;
    ASSERT_TRUE(loader.Open(ZrFileName(tree.Root(L"wave.tcv").c_str()), nullptr, nullptr, nullptr));
    EXPECT_STREQ(loader.GetMediaInfo()->Lookup(L"Title"), L"Counter");
    ASSERT_NE(loader.GetConverter(), nullptr);
    // Copied now because Close drops the converter, and the path is needed afterwards to see that
    // the folder is gone.
    const std::wstring output = loader.GetConverter()->GetOutputFolder();
    EXPECT_TRUE(FileExists(output + L"wave.wav"));
    // The controller takes the context; the loader forgets it.
    ZrDecodeContext* context = loader.TakeMainContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(loader.GetMainContext(), nullptr);
    EXPECT_EQ(context->SelectSong(1, nullptr), 1u);
    // Deleted before Close, because the context plays wave.wav from the output folder that Close
    // removes.
    delete context;
    loader.Close();
    EXPECT_FALSE(FileExists(output));
    EXPECT_EQ(loader.GetConverter(), nullptr);
    // The media info can still be asked after Close, and a missing tag reads as an empty string,
    // not as null.
    EXPECT_STREQ(loader.GetMediaInfo()->Lookup(L"Title"), L"");
    EXPECT_STREQ(loader.GetPath().full, L"");
}

TEST_F(TrackLoaderTest, GivenNodeSelectsTheItem) {
    // The test holds the first reference itself, and the count is checked against it at the end.
    ZrArcNode* node = new ZrArcNode;
    ASSERT_TRUE(node->Open(tree.Root(L"a.tdx").c_str()));
    {
        ZrTrackLoader loader;
        // The node was opened on a.tdx but the path asks for b.tdx: the path chooses the file, and
        // the node gives access to its neighbours.
        ASSERT_TRUE(loader.Open(ZrFileName(tree.Root(L"b.tdx").c_str()), node, nullptr, nullptr));
        EXPECT_EQ(loader.GetArcNode(), node);
        EXPECT_EQ(FileName(loader.GetFile()), L"b.tdx");
        // A member the node does not hold fails and takes no reference.
        ZrTrackLoader other;
        EXPECT_FALSE(
            other.Open(ZrFileName(tree.Root(L"none.tdx").c_str()), node, nullptr, nullptr));
        EXPECT_EQ(other.GetArcNode(), nullptr);
    }
    // The loaders' references are gone: this is the last one.
    EXPECT_EQ(node->Release(), 0);
}

// Goes by the name alone, as none of these files exist. Case does not matter, a sheet counts with
// or without a track number, and an extension that only a converter takes does not count.
TEST_F(TrackLoaderTest, DecodableNames) {
    const struct {
        const wchar_t* name;
        bool decodable;
    } cases[] = {
        {L"x.tdx", true}, {L"x.TDX", true},  {L"x.cue", true},  {L"x.cue::2", true},
        {L"x.mid", true}, {L"x.zzz", false}, {L"x.tcv", false}, {L"noext", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrTrackLoader::IsDecodable(c.name), c.decodable)
            << std::string(c.name, c.name + wcslen(c.name));
}

}  // namespace
