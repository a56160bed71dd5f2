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

#include "gix/arc_node.h"
#include "gix/decoder_manager.h"
#include "gix/gix_system.h"
#include "gix/unarc_manager.h"
#include "media/media_info.h"
#include "media/sub_song_table.h"
#include "media/tag_fetch.h"
#include "media/track_info_loader.h"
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
        tree.Add(decoder, L"Plugins\\mute\\mute.gix", "exts=.tta\ntags=0");
        tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\tar\\tar.gix", "exts=.tar");
        ASSERT_TRUE(decoders.Load(nullptr, nullptr, nullptr));
        ASSERT_TRUE(archives.Load(nullptr, nullptr, nullptr));
        ZrDecoderManager = &decoders;
        ZrArchiveManager = &archives;
    }
    void TearDown() override {
        ZrDecoderManager = nullptr;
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

}  // namespace
