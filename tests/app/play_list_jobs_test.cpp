// The play list's modal jobs on the progress window, run as the main window
// runs them (the window shown modally, the job inside its loop): the lengths
// of the entries, of the selected rows, cancel, and the removal of entries
// whose files are gone. Songs come from the test decoder (10 s each) and
// the test tar plug-in. Also the lengths found in the background, by mode.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/play_list.h"
#include "app/play_list_form.h"
#include "app/play_list_length.h"
#include "base/text/text_encoding.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"
#include "tests/gix/kinds/kind_test_support.h"
#include "tests/media/fetch_test_files.h"
#include "tests/media/media_test_files.h"
#include "tests/ui/ui_test_support.h"

namespace {

// What the job's window showed, read while its modal loop runs.
struct Seen {
    bool visible = false;
    std::wstring caption, item, count, button;
};

class PlayListJobs : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        tree.Add(KindTree::TestPlugin(L"gix_test_decoder.gix"), L"Plugins\\tdec\\tdec.gix",
                 "exts=.tdec\nframes=441000");
        tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\tar\\tar.gix", "exts=.tar");
        ASSERT_TRUE(decoders.Load(nullptr, nullptr, nullptr));
        ASSERT_TRUE(archives.Load(nullptr, nullptr, nullptr));
        ZrDecoderManager = &decoders;
        ZrArchiveManager = &archives;
        font.SetName(L"Tahoma");
    }
    void TearDown() override {
        UiTest::TearDown();
        ZrDecoderManager = nullptr;
        ZrArchiveManager = nullptr;
    }

    // A list of the paths as given.
    void Fill(const std::vector<std::wstring>& paths) {
        std::wstring text;
        for (const std::wstring& path : paths)
            text += path + L"\r\n";
        char* utf8 = nullptr;
        ZrWideToUtf8Alloc(text.c_str(), &utf8, -1);
        const std::wstring source = songs.Write(L"source.m3u8", std::string("\xEF\xBB\xBF") + utf8);
        free(utf8);
        ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
        ASSERT_EQ(list.Count(), int(paths.size()));
        for (int index = 0; index < list.Count(); ++index)
            list.Get(index)->path.FromFullName(paths[size_t(index)].c_str());
    }
    std::vector<int> Lengths() const {
        std::vector<int> lengths;
        for (int index = 0; index < list.Count(); ++index)
            lengths.push_back(list.Get(index)->length);
        return lengths;
    }
    std::vector<std::wstring> Paths() const {
        std::vector<std::wstring> paths;
        for (int index = 0; index < list.Count(); ++index)
            paths.push_back(list.Get(index)->path.full);
        return paths;
    }

    // Runs the job as the main window does; *seen gets what the window last
    // showed while it was up. act runs at the first look (inside the job).
    int Run(int kind, const std::vector<int>& rows, bool all, Seen* seen,
            void (*act)(HWND job) = nullptr) {
        TPlayListForm job;
        EXPECT_TRUE(job.Create(&font));
        job.SetJob(&list, kind, rows, all);
        running = &job;
        current = seen;
        action = act;
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, Look);
        const int result = job.ShowModal();
        KillTimer(nullptr, timer);
        current = nullptr;
        running = nullptr;
        return result;
    }
    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
        if (!running || !current || !IsWindowVisible(running->Handle()))
            return;
        current->visible = true;
        current->caption = running->Caption();
        current->item = running->FindControl(L"lbCal")->Text();
        current->count = running->FindControl(L"lbCnt")->Text();
        current->button = running->FindControl(L"btnCancel")->Text();
        if (action) {
            auto* once = action;
            action = nullptr;
            once(running->FindControl(L"btnCancel")->Handle());
        }
    }
    static inline TPlayListForm* running = nullptr;
    static inline Seen* current = nullptr;
    static inline void (*action)(HWND cancel) = nullptr;

    KindTree tree;
    TestFolder songs;
    ZrDecGixManager decoders;
    ZrArcGixManager archives;
    TFont font;
    ZrPlayList list;
};

// Which entries each length job measures: unknown lengths only, every entry,
// or the selected rows (always measured again); a song that cannot be
// opened stays unknown; an archive's member is measured through the archive.
TEST_F(PlayListJobs, LengthJobsMeasureTheirEntries) {
    const std::wstring a = songs.Write(L"a.tdec", "x");
    const std::wstring b = songs.Write(L"b.tdec", "x");
    const std::wstring tar = songs.Write(L"songs.tar", Ustar({{"c.tdec", "x"}}));
    const std::wstring gone = songs.Path() + L"gone.tdec";
    struct Case {
        int kind;
        bool all;
        std::vector<int> rows;
        std::vector<int> lengths;
    } cases[] = {
        {TPlayListForm::JobLengths, false, {}, {10000, 5000, 10000, -1}},
        {TPlayListForm::JobLengths, true, {}, {10000, 10000, 10000, -1}},
        {TPlayListForm::JobSelectedLengths, false, {1, 3}, {-1, 10000, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " all " << c.all);
        Fill({a, b, tar + L">c.tdec", gone});
        list.Get(1)->length = 5000;
        Seen seen;
        EXPECT_EQ(Run(c.kind, c.rows, c.all, &seen), mrOk);
        EXPECT_EQ(Lengths(), c.lengths);
        EXPECT_TRUE(seen.visible);
        EXPECT_EQ(seen.caption, L"曲の長さを計算しています...");
        EXPECT_EQ(seen.button, L"完了");
    }
}

// Cancel during the length job ends it at its next step; the rest stays
// unknown. The window then shows that the job ended before it closes.
TEST_F(PlayListJobs, CancelLeavesTheRemainingLengthsUnknown) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(songs.Write(L"song" + std::to_wstring(i) + L".tdec", "x"));
    Fill(paths);
    Seen seen;
    const int result = Run(TPlayListForm::JobLengths, {}, false, &seen,
                           [](HWND cancel) { PostMessageW(cancel, BM_CLICK, 0, 0); });
    EXPECT_EQ(result, mrCancel);
    const std::vector<int> lengths = Lengths();
    EXPECT_NE(std::count(lengths.begin(), lengths.end(), -1), 0);
    EXPECT_EQ(seen.button, L"完了");
}

// The missing-file job removes entries whose container is no file: deleted
// files, CD tracks (their container names a drive), members of deleted
// archives; members of existing archives and sub-songs of existing files stay.
TEST_F(PlayListJobs, MissingFileJobRemovesEntriesWhoseFilesAreGone) {
    const std::wstring song = songs.Write(L"here.tdec", "x");
    const std::wstring tar = songs.Write(L"songs.tar", Ustar({{"a/b.tdec", "x"}}));
    Fill({song, songs.Path() + L"gone.tdec", L"D:\\::AudioCD::0002", tar + L">a/b.tdec",
          songs.Path() + L"gone.tar>c.tdec", song + L"::0002"});
    ASSERT_TRUE(list.SetPlaying(list.Get(3)->path));
    Seen seen;
    EXPECT_EQ(Run(TPlayListForm::JobMissingFiles, {}, false, &seen), mrOk);
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{song, tar + L">a/b.tdec", song + L"::0002"}));
    EXPECT_EQ(list.Playing(), 1) << "the playing row stays on its entry";
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.item, L"3曲削除しました");
    EXPECT_EQ(seen.count, L"   3/   3");
    EXPECT_EQ(seen.button, L"完了");
}

// The background lengths: mode 1 looks at the rows shown (and one more),
// mode 2 at every row; each entry once, a known length left alone, a song
// that cannot be opened left unknown; then it says it is done.
TEST_F(PlayListJobs, BackgroundLengthsByMode) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 10; ++i)
        paths.push_back(songs.Path() + L"song" + std::to_wstring(i) + L".tdec");
    struct Case {
        int mode;
        std::vector<int> lengths;
        std::vector<int> found;  // the rows told, in order
        int probed;              // entries looked at
    } cases[] = {
        {1, {-1, -1, 10000, 10000, 5000, 10000, -1, -1, -1, -1}, {2, 3, 5}, 4},
        {2,
         {10000, 10000, 10000, 10000, 5000, 10000, -1, 10000, 10000, 10000},
         {2, 3, 5, 0, 1, 7, 8, 9},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        for (size_t i = 0; i < paths.size(); ++i) {
            if (i != 6)
                songs.Write(paths[i].substr(songs.Path().size()), "x");
        }
        Fill(paths);
        list.Get(4)->length = 5000;
        ZrPlayListLengthProbe probe(list, [](int* first, int* count) {
            *first = 2;  // rows 2..4 shown
            *count = 3;
        });
        std::vector<int> found;
        bool done = false;
        probe.OnFound = [&](int row) { found.push_back(row); };
        probe.OnDone = [&]() { done = true; };
        probe.SetMode(c.mode);
        ASSERT_TRUE(PumpUntil([&]() { return done; }, 60000));
        probe.SetMode(0);
        EXPECT_EQ(Lengths(), c.lengths);
        EXPECT_EQ(found, c.found);
        int probed = 0;
        for (int index = 0; index < list.Count(); ++index)
            probed += list.Get(index)->lengthProbed ? 1 : 0;
        EXPECT_EQ(probed, c.probed);
    }
}

}  // namespace
