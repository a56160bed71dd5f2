// The tag fetch over a plug-in tree of the test's own: the test decoder (which
// writes "Song N" as the title), the test ustar archive plug-in, hand-built
// APE tags, tag files and CUE sheets. The order of the sources shows in which
// value wins: the plug-in's, then the built-in reader's, then the sub-song
// table's, which replaces both.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gix/files/arc_node.h"
#include "base/files/zr_path.h"
#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/player_manager.h"
#include "gix/host/unarc_manager.h"
#include "media/companion_files.h"
#include "media/lyric_document.h"
#include "media/media_info.h"
#include "media/play_list_entry.h"
#include "media/song_list_writer.h"
#include "media/sub_song_table.h"
#include "media/tag_fetch.h"
#include "media/track_info_loader.h"
#include "playback/play_status.h"
#include "tests/tools/tag_dump.h"
#include "tests/gix/kinds/kind_test_support.h"
#include "tests/media/fetch_test_files.h"
#include "tests/media/media_test_files.h"

namespace {

class TagFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring decoder = KindTree::TestPlugin(L"gix_test_decoder.gix");
        // Songs of 10 s; the multi-song kind holds three of them.
        tree.Add(decoder, L"Plugins\\tdec\\tdec.gix", "exts=.mpc/.tdec\nframes=441000");
        tree.Add(decoder, L"Plugins\\multi\\multi.gix", "exts=.tmul\nmulti=.tmul\nsongs=3");
        tree.Add(decoder, L"Plugins\\own\\own.gix", "exts=.wv\nownreader=1");
        tree.Add(decoder, L"Plugins\\bad\\bad.gix", "exts=.tbad\nopenfail=1");
        // Song 1 ends after 0.5 s, song 2 cannot be selected, song 3 loops.
        tree.Add(decoder, L"Plugins\\three\\three.gix",
                 "exts=.tsng\nmulti=.tsng\nsongs=3\nframes=22050\nframes2=44100\nlooplen=30000\n"
                 "skip=2");
        tree.Add(decoder, L"Plugins\\mute\\mute.gix", "exts=.tta\ntags=0");
        // Reads module tags itself and fails on every file.
        tree.Add(decoder, L"Plugins\\module\\module.gix", "exts=.mod\nopenfail=1");
        // A wave file that loops by itself (1 s loop reported), of unknown length.
        tree.Add(decoder, L"Plugins\\quiet\\quiet.gix",
                 "exts=.tqui\nmulti=.tqui\nwav=1\nlooplen=44100\nunknown=1");
        tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\tar\\tar.gix", "exts=.tar");
        ASSERT_TRUE(decoders.Load(nullptr, nullptr, nullptr));
        ASSERT_TRUE(archives.Load(nullptr, nullptr, nullptr));
        ZrDecoderManager = &decoders;
        ZrArchiveManager = &archives;
    }
    void TearDown() override {
        ZrDecoderManager = nullptr;
        ZrPlayerManager = nullptr;
        ZrConverterManager = nullptr;
        ZrArchiveManager = nullptr;
    }

    KindTree tree;
    TestFolder songs;
    ZrDecGixManager decoders;
    ZrArcGixManager archives;
};

// A record for one fetch, freed with the test's scope.
struct Record {
    Record() : info(new ZrMediaInfo(pool, sizeof(pool))) {}
    ~Record() { info->Release(); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    const std::wstring operator[](const wchar_t* name) const { return info->Lookup(name); }
    char pool[2048];
    ZrMediaInfo* info;
};

// The file of a play item opened through a node; both released by the caller.
bool OpenItem(const std::wstring& container, const std::wstring& member, IGixFile** file,
              IGixFolder** folder) {
    ZrArcNode* node = new ZrArcNode;
    const bool opened = node->OpenMember(container.c_str(), member.c_str()) &&
                        node->OpenFileAndFolder(file, folder, node->GetMemberSize());
    node->Release();
    return opened;
}

TEST_F(TagFetchTest, FileMemberAndSheetTakeTheSourcesInOrder) {
    // The plug-in names the song "Song 1"; the APE tag adds artist and album;
    // the tag file beside the song replaces the album and adds a tag of its own.
    const std::string song =
        ApeSong({{"Title", "Ape Title"}, {"Artist", "Ape Artist"}, {"Album", "Ape Album"}});
    const std::string tagFile = "[song.mpc]\r\nAlbum=Tag Album\r\nMood=calm\r\n";
    songs.Write(L"song.mpc", song);
    songs.Write(L"song.tag", tagFile);
    songs.Write(L"songs.tar", Ustar({{"disc/song.mpc", song}, {"disc/song.tag", tagFile}}));
    songs.Write(L"album.cue", "TITLE \"Sheet Album\"\r\nPERFORMER \"Sheet Artist\"\r\n"
                              "FILE \"song.mpc\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                              "    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n");

    struct Case {
        const wchar_t* container;
        const wchar_t* member;
        const wchar_t* title;
        const wchar_t* artist;
        const wchar_t* album;
        const wchar_t* mood;
    };
    const Case cases[] = {
        {L"song.mpc", L"", L"Song 1", L"Ape Artist", L"Tag Album", L"calm"},
        {L"songs.tar", L"disc/song.mpc", L"Song 1", L"Ape Artist", L"Tag Album", L"calm"},
        // A CUE sheet's own tags (the decoder manager plays sheets itself).
        {L"album.cue", L"", L"Sheet Album", L"Sheet Artist", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.container << ">" << c.member);
        const std::wstring container = songs.Path() + c.container;
        // Through the node, as the play list and the explorer read members.
        ZrArcNode* node = new ZrArcNode;
        ASSERT_TRUE(node->OpenMember(container.c_str(), c.member));
        Record viaNode;
        EXPECT_EQ(node->GetMediaInfo(viaNode.info, ZrTagAll), 1);
        node->Release();
        // And through the opened file.
        Record viaFile;
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        ASSERT_TRUE(OpenItem(container, c.member, &file, &folder));
        EXPECT_EQ(ZrGetMediaInfo(file, folder, viaFile.info, nullptr, true, ZrTagAll), 1);
        file->Release();
        folder->Release();
        for (const Record* record : {&viaNode, &viaFile}) {
            EXPECT_EQ((*record)[L"Title"], c.title);
            EXPECT_EQ((*record)[L"Artist"], c.artist);
            EXPECT_EQ((*record)[L"Album"], c.album);
            EXPECT_EQ((*record)[L"Mood"], c.mood);
        }
    }
}

TEST_F(TagFetchTest, PluginsDecideWhetherTheBuiltinReaderRuns) {
    const std::string tag = ApeTag({{"Title", "Ape Title"}, {"Artist", "Ape Artist"}});
    songs.Write(L"own.wv", "wvpk" + std::string(60, '\0') + tag);
    songs.Write(L"mute.tta", "TTA1" + std::string(60, '\0') + tag);
    songs.Write(L"plain.ape", "MAC " + std::string(60, '\0') + tag);
    songs.Write(L"named.tdec", "TDEC");
    songs.Write(L"named.pls", "[playlist]\r\nFile1=named.tdec::TDEC,0,Listed,1:00\r\n");
    songs.Write(L"none.xyz", "bytes");

    struct Case {
        const wchar_t* name;
        bool usePlugins;
        int result;
        const wchar_t* title;
        const wchar_t* artist;
    };
    const Case cases[] = {
        // The plug-in reads the tags itself and says the built-in reader is not needed.
        {L"own.wv", true, 1, L"Song 1", L""},
        // A plug-in without the tag flag: the built-in reader alone.
        {L"mute.tta", true, 1, L"Ape Title", L"Ape Artist"},
        // No plug-in lists ".ape": no reader is linked to it, nothing is read.
        {L"plain.ape", true, 1, L"", L""},
        // A song list beside the file names song 1 over the plug-in's title.
        {L"named.tdec", true, 1, L"Listed", L""},
        // Without plug-ins: the built-in reader on a clone, no side file.
        {L"own.wv", false, 1, L"Ape Title", L"Ape Artist"},
        {L"named.tdec", false, 1, L"[named.tdec]", L""},
        {L"none.xyz", true, 1, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.usePlugins ? " with" : " without"));
        Record record;
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        ASSERT_TRUE(OpenItem(songs.Path() + c.name, L"", &file, &folder));
        file->Seek(3, 0);
        EXPECT_EQ(ZrGetMediaInfo(file, folder, record.info, nullptr, c.usePlugins, ZrTagAll),
                  c.result);
        if (!c.usePlugins) {
            EXPECT_EQ(file->Seek(0, 1), 3);  // the caller's position stays
        }
        EXPECT_EQ(record[L"Title"], c.title);
        EXPECT_EQ(record[L"Artist"], c.artist);
        file->Release();
        folder->Release();
    }
}

// A file without a buffer of its bytes.
class UnbufferedFile : public TestNamedFile {
public:
    using TestNamedFile::TestNamedFile;
    uint32_t GIX_CALL GetBuffer(const void** out, uint64_t* size) override {
        *out = nullptr;
        *size = 0;
        return 0;
    }
};

// A reader over the file's whole bytes runs after the plug-in and its result
// is the fetch's; on a file that has no buffer it does not run, and what the
// plug-in answered stands.
TEST_F(TagFetchTest, AHeadReaderWithoutTheBytesLeavesThePluginsAnswer) {
    const std::string module = std::string("Module Title") + std::string(1100, '\0');
    struct Case {
        bool buffered;
        int result;
    } const cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffered ? "buffered" : "unbuffered");
        IGixFile* file =
            c.buffered ? new TestNamedFile(module, L"x.mod") : new UnbufferedFile(module, L"x.mod");
        Record record;
        EXPECT_EQ(ZrGetMediaInfo(file, nullptr, record.info, nullptr, true, ZrTagAll), c.result);
        file->Release();
    }
}

TEST_F(TagFetchTest, SourcesByExtension) {
    ZrGix* plugin = nullptr;
    struct Case {
        const wchar_t* extension;
        const wchar_t* row;  // the row's extension, null for none
        bool plugin;
    };
    const Case cases[] = {
        {L".mpc", L".mpc", true},
        {L".MPC::0002", L".mpc", true},
        // Listed by a plug-in without the tag flag: its row, no plug-in.
        {L".tta", L".tta", false},
        {L".tdec", nullptr, true},
        // The decoder manager plays these itself; ".mid" never asks a plug-in.
        {L".mid", L".mid", false},
        {L".cue", L".cue", false},
        {L".cda", L".cda", false},
        // A row exists, but nothing in the program plays the extension.
        {L".mp3", nullptr, false},
        {L"", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extension);
        const ZrBuiltinTagReader* row = ZrFindBuiltinTagReader(c.extension, &plugin);
        if (c.row) {
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(row->extension, c.row);
        } else {
            EXPECT_EQ(row, nullptr);
        }
        EXPECT_EQ(plugin != nullptr, c.plugin);
    }
}

TEST_F(TagFetchTest, NamesTooLongAndUnopenableMembers) {
    Record record;
    const std::wstring longName(300, L'a');
    IGixFile* file = new TestNamedFile("data", longName + L".ape");
    EXPECT_EQ(ZrGetMediaInfo(file, nullptr, record.info, nullptr, true, ZrTagAll), 0);
    EXPECT_EQ(record[L"Title"], L"");
    file->Release();

    songs.Write(L"a.mpc", "MPCK");
    ZrArcNode* node = new ZrArcNode;
    ASSERT_TRUE(node->Open(songs.Path().c_str()));
    // A folder with nothing selected: nothing to read, the record cleared.
    record.info->SetValue(L"Title", L"old");
    EXPECT_EQ(node->GetMediaInfo(record.info, ZrTagAll), 1);
    EXPECT_EQ(record[L"Title"], L"");
    node->Release();
}

// A file name of 259 characters needs 520 bytes with its terminator and is
// taken, by the fetch and by the track loader; one more is refused.
TEST_F(TagFetchTest, TheLongestNameThatFitsIsTaken) {
    const struct {
        size_t length;  // with the extension
        bool taken;
    } cases[] = {{258, true}, {259, true}, {260, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " characters");
        const std::wstring name = std::wstring(c.length - 5, L'n') + L".tdec";
        Record record;
        IGixFile* file = new TestNamedFile("data", name);
        EXPECT_EQ(ZrGetMediaInfo(file, nullptr, record.info, nullptr, true, ZrTagAll) != 0,
                  c.taken);
        EXPECT_EQ(record[L"Title"], c.taken ? L"Song 1" : L"");
        ZrTrackInfoLoader loader;
        EXPECT_EQ(loader.OpenFile(file, nullptr), c.taken ? 1 : 0);
        file->Release();
    }
}

// What tagdump prints for each kind of play item: the same sources in the
// same order, the length from the sub-song table over the decoder's, a CUE
// track's from its range.
TEST_F(TagFetchTest, PlayItemsAsTagdumpPrintsThem) {
    const std::string song = ApeSong({{"Title", "Ape Title"}, {"Artist", "Ape Artist"}});
    const std::string tagFile = "[song.mpc]\r\nAlbum=Tag Album\r\n@length=1:00\r\n";
    songs.Write(L"song.mpc", song);
    songs.Write(L"song.tag", tagFile);
    songs.Write(L"songs.tar", Ustar({{"disc/song.mpc", song}, {"disc/song.tag", tagFile}}));
    songs.Write(L"bare.mpc", song);
    songs.Write(L"album.cue", "TITLE \"Sheet Album\"\r\nPERFORMER \"Sheet Artist\"\r\n"
                              "FILE \"song.mpc\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                              "    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                              "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n"
                              "    PERFORMER \"Track Artist\"\r\n    INDEX 01 00:00:15\r\n");
    songs.Write(L"multi.tmul", "TMUL");
    songs.Write(L"multi.pls", "[playlist]\r\nFile1=multi.tmul::TMUL,1,Second,0:30\r\n");
    songs.Write(L"old.mp3", "ID3");

    struct Case {
        std::wstring item;
        TagDumpResult result;
        const char* dump;
    };
    const std::wstring at = songs.Path();
    const Case cases[] = {
        {at + L"song.mpc", TagDumpDone,
         "Title=Song 1\nArtist=Ape Artist\nAlbum=Tag Album\nLength=60000\nSongs=1\n"},
        {at + L"songs.tar>disc/song.mpc", TagDumpDone,
         "Title=Song 1\nArtist=Ape Artist\nAlbum=Tag Album\nLength=60000\nSongs=1\n"},
        // Without a tag file the decoder's length.
        {at + L"bare.mpc", TagDumpDone, "Title=Song 1\nArtist=Ape Artist\nLength=10000\nSongs=1\n"},
        // A CUE track: the track's tags over the sheet's; its range.
        {at + L"album.cue::0001", TagDumpDone,
         "Title=One\nArtist=Sheet Artist\nAlbum=Sheet Album\nTrackNumber=1\nTrackTotal=2\n"
         "Refferenced File=song.mpc>00:00:00\nLength=200\nSongs=1\n"},
        // The last track runs to the end of the decoded file.
        {at + L"album.cue::0002", TagDumpDone,
         "Title=Two\nArtist=Track Artist\nAlbum=Sheet Album\nTrackNumber=2\nTrackTotal=2\n"
         "Refferenced File=song.mpc>00:00:15\nLength=9800\nSongs=1\n"},
        {at + L"album.cue::0003", TagDumpUnreadable, ""},
        {at + L"multi.tmul::0002", TagDumpDone, "Title=Second\nLength=30000\nSongs=3\n"},
        // The song list names song 2 only.
        {at + L"multi.tmul::0003", TagDumpUnreadable, ""},
        // Nothing plays ".mp3" here: its built-in reader alone.
        {at + L"old.mp3", TagDumpDone, "Title=[old.mp3]\nLength=-1\nSongs=1\n"},
        {at + L"none.mpc", TagDumpUnreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item);
        std::string out;
        EXPECT_EQ(DumpPlayItem(c.item.c_str(), out), c.result);
        EXPECT_EQ(out, c.dump);
    }
}

// Players and converters are tag sources too, asked after the decoders: a
// player's title comes before the built-in reader's tags, a converter's tags
// stand alone.
TEST_F(TagFetchTest, PlayersAndConvertersReadTags) {
    tree.Add(KindTree::TestPlugin(L"gix_test_player.gix"), L"Player\\synth\\synth.gix",
             "exts=.ape/.tply/.tdec");
    tree.Add(KindTree::TestPlugin(L"gix_test_converter.gix"), L"Converter\\cnv\\cnv.gix",
             "exts=.tcv\nsecond=.wav");
    ZrPlyGixManager players;
    ASSERT_TRUE(players.Load(nullptr, nullptr, nullptr));
    ZrCnvGixManager converters;
    ASSERT_TRUE(converters.Load(nullptr, nullptr, nullptr));
    ZrPlayerManager = &players;
    ZrConverterManager = &converters;
    songs.Write(L"x.ape", "MAC " + std::string(60, '\0') +
                              ApeTag({{"Title", "Ape Title"}, {"Artist", "Ape Artist"}}));
    songs.Write(L"y.tcv", "TCNV\ntitle=Conv Title\nartist=Conv Artist\n");
    songs.Write(L"z.tdec", "TDEC");

    struct Case {
        const wchar_t* name;
        ZrGixManager* kind;  // whose plug-in reads the tags
        const wchar_t* title;
        const wchar_t* artist;
    };
    const Case cases[] = {
        {L"x.ape", &players, L"Song 1", L"Ape Artist"},
        {L"y.tcv", &converters, L"Conv Title", L"Conv Artist"},
        // A decoder and a player list it: the decoder reads the tags.
        {L"z.tdec", &decoders, L"Song 1", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        ZrGix* plugin = nullptr;
        ZrFindBuiltinTagReader(ZrGetExt(c.name), &plugin);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->GetManager(), c.kind);
        ZrArcNode* node = new ZrArcNode;
        ASSERT_TRUE(node->Open((songs.Path() + c.name).c_str()));
        Record record;
        EXPECT_EQ(node->GetMediaInfo(record.info, ZrTagAll), 1);
        node->Release();
        EXPECT_EQ(record[L"Title"], c.title);
        EXPECT_EQ(record[L"Artist"], c.artist);
    }
}

// The songs of a multi-song file through one opening of its plug-in.
TEST_F(TagFetchTest, TrackInfoLoaderGivesEachSong) {
    songs.Write(L"multi.tmul", "TMUL");
    songs.Write(L"multi.pls", "[playlist]\r\nFile1=multi.tmul::TMUL,0,First,0:10\r\n"
                              "File2=multi.tmul::TMUL,1,,0:20\r\n");
    songs.Write(L"song.mpc", ApeSong({{"Title", "Ape Title"}, {"Artist", "Ape Artist"}}));
    songs.Write(L"bad.tbad", "bytes");
    songs.Write(L"other.xyz", "bytes");

    struct Song {
        int number;
        int result;
        const wchar_t* title;
        const wchar_t* artist;
    };
    struct Case {
        const wchar_t* file;
        int count;
        std::initializer_list<Song> songs;
    };
    const Case cases[] = {
        // The song list's title over the plug-in's; song 3 is not listed.
        {L"multi.tmul", 3, {{1, 1, L"First", L""}, {2, 1, L"Song 2", L""}, {3, 0, L"", L""}}},
        // The built-in reader adds what the plug-in did not write.
        {L"song.mpc", 1, {{1, 1, L"Song 1", L"Ape Artist"}}},
        // Nothing plays the extension: nothing opened, no song.
        {L"other.xyz", 1, {{1, 0, L"", L""}}},
        // The plug-in cannot open the file.
        {L"bad.tbad", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file);
        ZrArcNode* node = new ZrArcNode;
        ASSERT_TRUE(node->Open((songs.Path() + c.file).c_str()));
        ZrTrackInfoLoader loader;
        EXPECT_EQ(loader.Open(node), c.count);
        node->Release();
        // Any order of songs; each selected anew.
        for (int pass = 0; pass < 2; ++pass) {
            for (const Song& song : c.songs) {
                SCOPED_TRACE(testing::Message() << "song " << song.number);
                Record record;
                EXPECT_EQ(loader.GetSongTags(song.number, record.info, ZrTagAll), song.result);
                if (song.result) {
                    EXPECT_EQ(record[L"Title"], song.title);
                    EXPECT_EQ(record[L"Artist"], song.artist);
                }
            }
        }
    }
}

// The tag tool's export over a three-song file: song 1 ends after 0.5 s, song
// 2 cannot be selected, song 3 loops by itself and so runs into the limit.
// The PLS it writes, and the tag file made from that list, read back to the
// same songs; an export that does not measure reads back too.
TEST_F(TagFetchTest, SongListWriterRoundTrips) {
    songs.Write(L"three.tsng", "TSNG");
    const std::wstring song = songs.Path() + L"three.tsng";
    const std::wstring pls = songs.Path() + L"three.pls";
    const std::wstring tag = songs.Path() + L"three.tag";
    ZrSongListWriter writer;
    ASSERT_TRUE(writer.Open(song.c_str()));
    EXPECT_EQ(writer.GetSongCount(), 3u);
    EXPECT_EQ(writer.GetFirstSongInfo().sampleRate, 44100u);
    // Not multi-song: refused.
    songs.Write(L"song.ape", "MAC ");
    ZrSongListWriter single;
    EXPECT_FALSE(single.Open((songs.Path() + L"song.ape").c_str()));

    writer.measureLimit = 2000;
    wcscpy(writer.texts.Title, L"Game, \"Best\"");
    wcscpy(writer.texts.Artist, L"Composer");
    std::vector<std::pair<int, int>> calls;
    auto progress = [](int percent, int number, int, void* user) {
        static_cast<std::vector<std::pair<int, int>>*>(user)->push_back({number, percent});
        return 0;
    };
    ASSERT_TRUE(writer.ExportPls(pls.c_str(), progress, &calls));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().first, 1);
    EXPECT_EQ(calls.back().first, 3);
    for (const auto& call : calls)
        EXPECT_TRUE(call.second >= 0 && call.second <= 100) << call.second;

    struct Expected {
        int number;
        const wchar_t* title;
        int64_t length;
        int64_t fade;
    };
    auto readBack = [&](std::initializer_list<Expected> expected) {
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        ASSERT_TRUE(OpenItem(song, L"", &file, &folder));
        ZrTagReader table;
        ASSERT_TRUE(table.Open(file, folder));
        EXPECT_TRUE(table.HasSongList());
        EXPECT_EQ(table.GetSongInfo(2), nullptr);  // skipped, and no shift after it
        for (const Expected& e : expected) {
            SCOPED_TRACE(testing::Message() << "song " << e.number);
            ZrSongInfo* entry = table.GetSongInfo(e.number);
            ASSERT_NE(entry, nullptr);
            EXPECT_STREQ(entry->info->Lookup(L"Title"), e.title);
            EXPECT_EQ(entry->length, e.length);
            EXPECT_EQ(entry->fade, e.fade);
        }
        file->Release();
        folder->Release();
    };
    const std::initializer_list<Expected> measured = {
        {1, L"Game, \"Best\" (  1)", 5000000, 0},
        // Endless: no length, the default fade.
        {3, L"Game, \"Best\" (  3)", -1, 50000000},
    };
    readBack(measured);

    // The tag file made from that list, read without the list.
    ASSERT_TRUE(writer.WriteTagFile(song.c_str(), tag.c_str()));
    songs.Remove(L"three.pls");
    readBack(measured);
    {
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        ASSERT_TRUE(OpenItem(song, L"", &file, &folder));
        ZrTagReader table;
        ASSERT_TRUE(table.Open(file, folder));
        // The writer's texts land in the file's section; the song's own title stays.
        EXPECT_STREQ(table.GetSongInfo(1)->info->Lookup(L"Artist"), L"Composer");
        EXPECT_STREQ(table.GetSongInfo(1)->info->Lookup(L"Title"), L"Game, \"Best\" (  1)");
        file->Release();
        folder->Release();
    }
    songs.Remove(L"three.tag");

    // "Do not measure": no length is known, yet every song reads back, and no
    // entry of the earlier export stays behind.
    writer.measureLimit = -1;
    ASSERT_TRUE(writer.ExportPls(pls.c_str(), nullptr, nullptr));
    readBack({{1, L"Game, \"Best\" (  1)", -1, 0}, {3, L"Game, \"Best\" (  3)", -1, 0}});
    const std::string text = ReadBytes(pls);
    EXPECT_EQ(text.find("File3"), std::string::npos) << text;

    // A callback that stops the export: false, nothing more measured.
    writer.measureLimit = 2000;
    int seen = 0;
    auto stop = [](int, int, int, void* user) {
        ++*static_cast<int*>(user);
        return 1;
    };
    EXPECT_FALSE(writer.ExportPls(pls.c_str(), stop, &seen));
    EXPECT_EQ(seen, 1);

    // A song that loops by itself and goes silent after 1 s (8000 Hz mono:
    // a square wave, then 2 s of zeros) with silence ending songs after 1 s:
    // its measured length is the sound part alone.
    std::string wave(size_t(8000 * 3 * 2), '\0');
    for (size_t frame = 0; frame < 8000; ++frame)
        wave[frame * 2 + 1] = frame % 2 ? '\x20' : '\xE0';
    const auto little = [](uint32_t n) {
        return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    };
    const std::string format = little(16) + std::string("\x01\0\x01\0", 4) + little(8000) +
                               little(16000) + std::string("\x02\0\x10\0", 4);
    songs.Write(L"quiet.tqui", "RIFF" + little(uint32_t(36 + wave.size())) + "WAVEfmt " + format +
                                   "data" + little(uint32_t(wave.size())) + wave);
    struct SilenceAfterOneSecond {
        SilenceAfterOneSecond() {
            ZrGetPlayLimits(&saved);
            ZrPlayLimits quick = saved;
            quick.SilenceMS = 1000;
            ZrSetPlayLimits(quick);
        }
        ~SilenceAfterOneSecond() { ZrSetPlayLimits(saved); }
        ZrPlayLimits saved;
    } limits;
    ZrSongListWriter quiet;
    ASSERT_TRUE(quiet.Open((songs.Path() + L"quiet.tqui").c_str()));
    quiet.measureLimit = 5000;
    ASSERT_TRUE(quiet.ExportPls((songs.Path() + L"quiet.pls").c_str(), nullptr, nullptr));
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    ASSERT_TRUE(OpenItem(songs.Path() + L"quiet.tqui", L"", &file, &folder));
    ZrTagReader table;
    ASSERT_TRUE(table.Open(file, folder));
    ASSERT_NE(table.GetSongInfo(1), nullptr);
    EXPECT_EQ(table.GetSongInfo(1)->length, 10000000);
    file->Release();
    folder->Release();
}

// A lyric file beside the song inside its archive, found through the song's
// node; the lyric's name is its archive path and member.
TEST_F(TagFetchTest, LyricsBesideTheSongInItsArchive) {
    songs.Write(L"songs.tar", Ustar({{"disc/song.mpc", "MPCK"},
                                     {"disc/song.lrc", "[00:01.00]first\r\n[00:02.50]second\r\n"},
                                     {"disc/other.mpc", "MPCK"},
                                     {"disc/other.txt", "no time tags here\r\n"},
                                     {"disc/tiny.mpc", "MPCK"},
                                     {"disc/tiny.kra", "[0:1]"}}));
    const std::wstring tar = songs.Path() + L"songs.tar";
    struct Case {
        const wchar_t* member;
        bool found;
        const wchar_t* lyricMember;
        int lines;
    };
    const Case cases[] = {
        {L"disc/song.mpc", true, L"disc/song.lrc", 2},
        {L"disc/song.mpc::0002", true, L"disc/song.lrc", 2},
        // A text without time tags is no lyric file.
        {L"disc/other.mpc", false, L"", 0},
        // Five bytes are too few for a lyric file.
        {L"disc/tiny.mpc", false, L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.member);
        ZrArcNode* node = new ZrArcNode;
        ASSERT_TRUE(node->OpenMember(tar.c_str(), c.member));
        ZrLyric lyric;
        EXPECT_FALSE(lyric.OpenForSong(ZrFileName(tar.c_str(), c.member)));  // no node
        EXPECT_EQ(lyric.OpenForSong(ZrFileName(tar.c_str(), c.member), node), c.found);
        if (c.found) {
            EXPECT_EQ(lyric.eventCount, c.lines);
            EXPECT_STREQ(lyric.fileName.container, tar.c_str());
            EXPECT_STREQ(lyric.fileName.member, c.lyricMember);
            EXPECT_TRUE(ZrIsLyricStream(node));  // the node stays on the lyric file
        }
        node->Release();
    }
}

// Companions beside a song inside its archive, found through the song's node,
// which stays on the song; a text beside it counts only when it holds lyrics.
TEST_F(TagFetchTest, CompanionsBesideTheSongInItsArchive) {
    songs.Write(L"wrd.tar", Ustar({{"disc/song.mid", "MThd"},
                                   {"disc/song.sry", "x"},
                                   {"disc/song.wrd", "x"},
                                   {"disc/song.txt", "[00:01.00]lyric\r\n"},
                                   {"disc/plain.mid", "MThd"},
                                   {"disc/plain.txt", "no time tags here\r\n"},
                                   {"disc/karaoke.mid", "MThd"},
                                   {"disc/karaoke.nbf", "x"},
                                   {"disc/karaoke.kra", "[00:01.00]x\r\n"}}));
    const std::wstring tar = songs.Path() + L"wrd.tar";
    const struct {
        const wchar_t* member;
        bool all;
        uint32_t flags;
    } cases[] = {
        {L"disc/song.mid", true, ZrCompanionSherryWrd | ZrCompanionMimpiWrd | ZrCompanionTxt},
        {L"disc/song.mid", false, ZrCompanionSherryWrd},
        {L"disc/plain.mid", true, 0},
        {L"disc/karaoke.mid", true, ZrCompanionNeoWrd | ZrCompanionKra},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.member << (c.all ? " all" : " first"));
        ZrArcNode* node = new ZrArcNode;
        ASSERT_TRUE(node->OpenMember(tar.c_str(), c.member));
        EXPECT_EQ(ZrFindCompanionFiles(c.member, node, c.all), c.flags);
        wchar_t selected[MAX_PATH];
        EXPECT_STREQ(node->GetMemberPath(selected, sizeof(selected)), c.member);
        // Without the node the member names no file.
        EXPECT_EQ(ZrFindCompanionFiles((tar + L">" + c.member).c_str(), nullptr, c.all), 0u);
        node->Release();
    }
}

// The tagdump program (its standard output only; exit code into *code).
std::string RunProgram(const std::wstring& commandLine, DWORD* code) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    *code = DWORD(-1);
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine;
    std::string output;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &process)) {
        CloseHandle(writeEnd);
        writeEnd = nullptr;
        char chunk[512];
        DWORD got;
        while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got)
            output.append(chunk, got);
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    if (writeEnd)
        CloseHandle(writeEnd);
    CloseHandle(readEnd);
    std::string lines;
    for (char ch : output) {
        if (ch != '\r')
            lines += ch;
    }
    return lines;
}

// A CUE sheet over a Musepack file, read by the tagdump program placed in a
// player's tree with zrmpc as its only plug-in: each track's tags and range.
TEST(Tagdump, CueTracksOverMusepack) {
    KindTree tree;
    const std::wstring tools = EnvironmentFolder("ORVAN_BINARY_DIR") + L"\\..\\tools\\";
    const std::wstring program = tree.folders.program() + L"tagdump.exe";
    ASSERT_TRUE(CopyFileW((tools + L"tagdump.exe").c_str(), program.c_str(), FALSE));
    tree.Add(EnvironmentFolder("ORVAN_DIST_DIR") + L"\\Plugins\\zrmpc\\zrmpc.gix",
             L"Plugins\\zrmpc\\zrmpc.gix", "");
    TestFolder songs;
    const std::wstring mpc =
        EnvironmentFolder("ORVAN_BINARY_DIR") + L"\\..\\zrmpc\\fixtures\\sine44_stereo.mpc";
    ASSERT_TRUE(CopyFileW(mpc.c_str(), (songs.Path() + L"sine.mpc").c_str(), FALSE));
    songs.Write(L"album.cue", "TITLE \"Sheet Album\"\r\nPERFORMER \"Sheet Artist\"\r\n"
                              "FILE \"sine.mpc\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                              "    TITLE \"Low\"\r\n    INDEX 01 00:00:00\r\n"
                              "  TRACK 02 AUDIO\r\n    TITLE \"High\"\r\n"
                              "    INDEX 01 00:00:30\r\n");
    struct Case {
        const wchar_t* item;
        DWORD code;
        const char* dump;
    };
    // 44177 samples at 44100 Hz: 1001 ms; track 2 starts at 400 ms.
    const Case cases[] = {
        {L"album.cue::0001", 0,
         "Title=Low\nArtist=Sheet Artist\nAlbum=Sheet Album\nTrackNumber=1\nTrackTotal=2\n"
         "Refferenced File=sine.mpc>00:00:00\nLength=400\nSongs=1\n"},
        {L"album.cue::0002", 0,
         "Title=High\nArtist=Sheet Artist\nAlbum=Sheet Album\nTrackNumber=2\nTrackTotal=2\n"
         "Refferenced File=sine.mpc>00:00:30\nLength=601\nSongs=1\n"},
        {L"album.cue::0003", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item);
        DWORD code = 0;
        const std::string out =
            RunProgram(L"\"" + program + L"\" \"" + songs.Path() + c.item + L"\"", &code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(out, c.dump);
    }
    // The Musepack file itself: zrmpc's tags, its length, one song.
    DWORD code = 0;
    const std::string out =
        RunProgram(L"\"" + program + L"\" \"" + songs.Path() + L"sine.mpc\"", &code);
    EXPECT_EQ(code, 0u);
    for (const char* line :
         {"Title=Two Sines\n", "Artist=Orvan Test\n", "Length=1001\n", "Songs=1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
}

}  // namespace

namespace {

// listdump over each kind of list: a play list inside an archive (its entries
// as written, a URL kept), a CUE sheet and a song list on disk, a file that is
// no list and a missing one; the program answers with the same exit codes.
TEST_F(TagFetchTest, ListdumpReadsEachKindOfList) {
    songs.Write(
        L"lists.tar",
        Ustar({{"lists/a.m3u8", "#EXTM3U\n#EXTINF:5,A - One\nsong.mpc\nhttp://host/b.mp3\n"}}));
    songs.Write(L"album.cue", "FILE \"song.mpc\" WAVE\r\nTRACK 01 AUDIO\r\nTITLE One\r\n"
                              "INDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nTITLE Two\r\n"
                              "INDEX 01 01:00:00\r\n");
    songs.Write(L"game.pls", "[playlist]\r\nFile1=game.nsf::NSF,1,Intro,1:30\r\n"
                             "File2=game.nsf::NSF,2,Outro\r\n");
    songs.Write(L"song.mp3", "ID3");
    const struct {
        const wchar_t* item;
        TagDumpResult result;
        const char* dump;
    } cases[] = {
        {L"lists.tar>lists/a.m3u8", TagDumpDone,
         "1 song.mpc One 5000\n2 http://host/b.mp3  -1\nEntries=2\n"},
        {L"album.cue", TagDumpDone, "1 song.mpc One 60000\n2 song.mpc Two -1\nEntries=2\n"},
        {L"game.pls", TagDumpDone,
         "1 game.nsf::0001 Intro 90000\n2 game.nsf::0002 Outro -1\nEntries=2\n"},
        {L"song.mp3", TagDumpNoReader, ""},
        {L"missing.m3u", TagDumpUnreadable, ""},
    };
    const std::wstring program =
        EnvironmentFolder("ORVAN_BINARY_DIR") + L"\\..\\tools\\listdump.exe";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item);
        const std::wstring path = songs.Path() + c.item;
        std::string out;
        EXPECT_EQ(DumpList(path.c_str(), out), c.result);
        EXPECT_EQ(out, c.dump);
        if (wcschr(c.item, L'>'))
            continue;  // the program finds no archive plug-in beside it
        DWORD code = 0;
        EXPECT_EQ(RunProgram(L"\"" + program + L"\" \"" + path + L"\"", &code), c.dump);
        EXPECT_EQ(code, DWORD(c.result));
    }
}

}  // namespace
