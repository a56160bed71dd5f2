// The plug-in system's start and end with the converter and archive
// managers among the process-wide ones (the whole order is checked with the
// output-device plug-ins).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"
#include "media/lyric_searcher.h"
#include "tests/gix/kinds/kind_test_support.h"

namespace {

// Starts the whole plug-in system in a tree of the test's own, loads the plug-ins copied there,
// ends the system again and then judges it by the files in the settings folder. The copies have to
// be in the tree before ZrGixSystemLoadPlugins, and anything asked of a manager has to be asked
// before ZrGixSystemDone, which clears the process-wide manager pointers. After that each test
// takes its own temporary folder back, so that the tree's end deletes that one.
void Collect(const wchar_t* relativePath, void* seen) {
    static_cast<std::vector<std::wstring>*>(seen)->push_back(relativePath);
}

// The list ends at a null pointer. A manager that is not in it, or a null one, gives -1.
int IndexInList(const ZrGixManager* manager) {
    for (int i = 0; ZrGixManagers[i]; ++i) {
        if (ZrGixManagers[i] == manager)
            return i;
    }
    return -1;
}

TEST(PluginSystem, ConverterAndArchiveManagersStartLoadAndKeepTheirCaches) {
    KindTree tree;
    tree.Add(KindTree::TestPlugin(L"gix_test_converter.gix"), L"Converter\\tcv.gix", "");
    tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\tar.gix", "");
    ZrGixSystemInit();
    ASSERT_NE(ZrConverterManager, nullptr);
    ASSERT_NE(ZrArchiveManager, nullptr);
    EXPECT_EQ(IndexInList(ZrConverterManager), 2);
    EXPECT_EQ(IndexInList(ZrArchiveManager), 4);
    EXPECT_STREQ(ZrConverterManager->KindName(), L"Converter");
    EXPECT_STREQ(ZrArchiveManager->KindName(), L"Archive");

    std::vector<std::wstring> seen;
    ZrGixSystemLoadPlugins(Collect, &seen);
    // The paths are expected in the order of the managers, so the converter (place 2) comes before
    // the archive plug-in (place 4).
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"..\\x64\\Converter\\tcv.gix",
                                               L"..\\x64\\UnArc\\tar.gix"}));
    EXPECT_NE(ZrConverterManager->FindForFile(L".tcv"), nullptr);
    EXPECT_NE(ZrArchiveManager->FindForFile(L".tar"), nullptr);
    EXPECT_EQ(ZrArchiveManager->FindForFile(L".tcv"), nullptr);

    ZrGixSystemDone(true);
    tree.UseOwnTempFolder();
    EXPECT_EQ(ZrConverterManager, nullptr);
    EXPECT_EQ(ZrArchiveManager, nullptr);
    // A null first entry means an empty list, as the walk in IndexInList stops there.
    EXPECT_EQ(ZrGixManagers[0], nullptr);
    const std::wstring cache = tree.folders.settings() + L"cache\\";
    const std::wstring converters =
        ReadUtf16(cache + L"x64_cache_gix_converter_{5EAEBADD-4F0F-4058-98AE-EAB3BD32965D}.ini");
    const std::wstring archives =
        ReadUtf16(cache + L"x64_cache_gix_unarc_{1475B7D5-A36D-4F49-B5AE-3041BEFD5AC0}.ini");
    EXPECT_NE(converters.find(L"[..\\x64\\Converter\\tcv.gix]"), std::wstring::npos) << converters;
    EXPECT_NE(archives.find(L"[..\\x64\\UnArc\\tar.gix]"), std::wstring::npos) << archives;
}

// What the end writes into the settings folder's "cache\": the managers'
// cache files and the lyric searcher's index, only when the caches are to be
// written; an index only from a searcher that finished a scan (an earlier
// index file is otherwise left as it is, never emptied); the folder made anew
// when the settings folder went away during the run.
TEST(PluginSystem, TheEndWritesTheCacheFilesAndTheLyricIndexOnlyWhenAsked) {
    // What the index file is after the end: the bytes put there beforehand, a newly written index,
    // or no file at all.
    enum Index {
        Earlier,
        New,
        None
    };
    // The last row has a searcher that finished its scan and still expects the earlier index, so
    // it is the switch given to ZrGixSystemDone that decides.
    const struct {
        const char* name;
        bool writeCaches;
        bool searcher;
        bool settingsDeleted;
        Index index;
    } rows[] = {
        {"caches written, no searcher", true, false, false, Earlier},
        {"caches written, searcher ran", true, true, false, New},
        {"caches written, settings folder deleted", true, false, true, None},
        {"uninstall exit: nothing written", false, true, false, Earlier},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KindTree tree;
        tree.Add(KindTree::TestPlugin(L"gix_test_converter.gix"), L"Converter\\tcv.gix", "");
        const std::wstring lyrics = tree.folders.root() + L"lyrics\\";
        ZrCreateFolders(lyrics.c_str(), true);
        WriteBytes(lyrics + L"song.lrc", "[00:01.00]x\r\n");

        ZrGixSystemInit();
        const std::wstring cache = tree.folders.settings() + L"cache\\";
        const std::wstring lyricIndex =
            cache + L"cache_lyric_{B07798CB-9028-400B-91BB-F22EEB550247}.bin";
        wchar_t text[MAX_PATH];
        EXPECT_EQ(std::wstring(ZrGetLyricIndexPath(text, sizeof(text))), lyricIndex);
        ZrCreateFolders(cache.c_str(), true);
        const std::string earlier = "an earlier run's index";
        WriteBytes(lyricIndex, earlier);
        ZrGixSystemLoadPlugins(nullptr, nullptr);
        wchar_t converterCache[MAX_PATH];
        // Asked for now because ZrConverterManager is null once the system has ended.
        ZrGetGixCacheFilePath(ZrConverterManager, converterCache, sizeof(converterCache), 64);
        if (row.searcher) {
            ZrSetLyricFolder(lyrics.c_str());
            wchar_t found[MAX_PATH] = L"";
            // The scan may not be finished at the first try, so the search is repeated: 200 tries
            // 50 ms apart, about 10 seconds of sleep at most, before the check below fails.
            for (int tries = 0; tries < 200 && !ZrFindLyricFile(found, sizeof(found), L"song.mp3");
                 ++tries)
                Sleep(50);
            EXPECT_EQ(std::wstring(found), lyrics + L"song.lrc");
        }
        // This also removes the cache folder with the earlier index. The converter's cache file is
        // still expected afterwards, so the end has to make the folders again, while with no
        // searcher no index comes back.
        if (row.settingsDeleted)
            ZrDeleteFolderTree(tree.folders.settings().c_str(), true);

        ZrGixSystemDone(row.writeCaches);
        tree.UseOwnTempFolder();
        EXPECT_EQ(FileExists(converterCache), row.writeCaches);
        const std::string index = ReadBytes(lyricIndex);
        switch (row.index) {
        case Earlier: EXPECT_EQ(index, earlier); break;
        case New:
            // The earlier text is itself 22 bytes long and would pass the size check, so the
            // comparison with it is needed too.
            EXPECT_GT(index.size(), 16u);
            EXPECT_NE(index, earlier);
            break;
        case None: EXPECT_FALSE(FileExists(lyricIndex)); break;
        }
        EXPECT_FALSE(FileExists(lyricIndex + L".new")) << "no temporary file is left";
        // The end stops the searcher and forgets its folder.
        EXPECT_EQ(std::wstring(ZrGetLyricFolder(text, sizeof(text))), L"");
    }
}

}  // namespace
