// The song-list and tag-file maker under the test display, driven as a user
// drives it: its buttons clicked by messages, its real file dialogs answered
// from a helper thread, its message boxes through the message-box seam. The
// songs come from the test decoder configured as a multi-song kind: song 1
// ends after 0.5 s, song 2 cannot be selected, song 3 never ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <dlgs.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/frm_tag.h"
#include "base/files/zr_path.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/gix/kinds/kind_test_support.h"
#include "tests/media/media_test_files.h"
#include "tests/ui/ui_test_support.h"
#include "ui/screenshot.h"

namespace {

// Generous: file dialogs take a while to come up on a loaded machine.
constexpr DWORD DialogWaitMs = 60000;

struct DialogSearch {
    DWORD process;
    HWND found;
};

// A visible file dialog of this process (it has a file-name box), else null.
HWND OwnFileDialog() {
    DialogSearch search = {GetCurrentProcessId(), nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<DialogSearch*>(context);
            wchar_t name[16] = L"";
            GetClassNameW(window, name, 16);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == search->process && lstrcmpW(name, L"#32770") == 0 &&
                IsWindowVisible(window) &&
                (GetDlgItem(window, cmb13) || GetDlgItem(window, edt1))) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Answers the next file dialog from a thread of its own: types the name
// (when one is given) and presses OK, as a user confirms a choice.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(std::wstring name)
        : thread([this, name]() {
              const DWORD start = GetTickCount();
              HWND dialog = nullptr;
              while (!(dialog = OwnFileDialog()) && GetTickCount() - start < DialogWaitMs)
                  Sleep(50);
              if (!dialog)
                  return;
              Sleep(200);  // let it finish laying itself out
              if (!name.empty()) {
                  SetDlgItemTextW(dialog, edt1, name.c_str());
                  if (HWND combo = GetDlgItem(dialog, cmb13))
                      SetWindowTextW(combo, name.c_str());
              }
              PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
              answered = true;
          }) {}
    ~FileDialogAnswer() { Finish(); }
    // The dialog was answered and has gone.
    bool Done() const { return answered && !OwnFileDialog(); }
    bool Finish() {
        if (thread.joinable())
            thread.join();
        return answered;
    }

private:
    std::atomic<bool> answered{false};
    std::thread thread;
};

class TagMakerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        tree.Add(KindTree::TestPlugin(L"gix_test_decoder.gix"), L"Plugins\\three\\three.gix",
                 "exts=.tsng\nmulti=.tsng\nsongs=3\nframes=22050\nframes2=44100\nlooplen=30000\n"
                 "skip=2");
        ASSERT_TRUE(decoders.Load(nullptr, nullptr, nullptr));
        ZrDecoderManager = &decoders;
        ASSERT_TRUE(form.Create());
        form.Show();
        Settle();
    }
    void TearDown() override {
        form.Hide();
        UiTest::TearDown();
        ZrDecoderManager = nullptr;
    }

    TWindow* Control(const wchar_t* name) {
        TWindow* control = form.FindControl(name);
        EXPECT_NE(control, nullptr) << "no control named " << testing::PrintToString(name);
        return control;
    }
    std::wstring Text(const wchar_t* name) { return Control(name)->Text(); }
    void Type(const wchar_t* edit, const wchar_t* text) { Control(edit)->SetText(text); }
    void Click(const wchar_t* button) { PostMessageW(Control(button)->Handle(), BM_CLICK, 0, 0); }

    // Opens the file through the first button and its dialog.
    void OpenSong(const std::wstring& path) {
        FileDialogAnswer answer(path);
        Click(L"Button1");
        ASSERT_TRUE(PumpUntil([&]() { return answer.Done(); }, DialogWaitMs));
        Settle();
    }

    KindTree tree;
    TestFolder songs;
    ZrDecGixManager decoders;
    TFrmTag form;
};

// The window as it first shows: every control lies inside its group's frame
// and clear of its neighbours, and every label's text fits its label in the
// label's own font (the status label with the longest text it shows while
// measuring).
TEST_F(TagMakerTest, EveryControlAndTextHasRoomInItsGroup) {
    Control(L"Label3")->SetText(L"曲の長さを調べています...999/999");
    for (const wchar_t* groupName : {L"GroupBox1", L"GroupBox2"}) {
        TWindow* group = Control(groupName);
        const RECT frame = group->ClientRect();
        const std::vector<TWindow*>& inside = group->Controls();
        ASSERT_FALSE(inside.empty()) << "nothing in " << testing::PrintToString(groupName);
        for (size_t i = 0; i < inside.size(); ++i) {
            const std::wstring name = inside[i]->Name();
            const RECT place = inside[i]->BoundsRect();
            EXPECT_TRUE(place.left >= frame.left + 2 && place.right <= frame.right - 2 &&
                        place.top >= frame.top + 12 && place.bottom <= frame.bottom - 2)
                << testing::PrintToString(name) << " leaves its group";
            for (size_t j = i + 1; j < inside.size(); ++j) {
                const RECT other = inside[j]->BoundsRect();
                RECT common = {};
                EXPECT_FALSE(IntersectRect(&common, &place, &other))
                    << testing::PrintToString(name) << " overlaps "
                    << testing::PrintToString(inside[j]->Name());
            }
            if (name.compare(0, 5, L"Label") != 0)
                continue;
            const std::wstring text = inside[i]->Text();
            HWND label = inside[i]->Handle();
            HDC dc = GetDC(label);
            HGDIOBJ before = SelectObject(dc, HGDIOBJ(SendMessageW(label, WM_GETFONT, 0, 0)));
            SIZE extent = {};
            GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
            SelectObject(dc, before);
            ReleaseDC(label, dc);
            EXPECT_LE(extent.cx, place.right - place.left)
                << testing::PrintToString(name) << " cuts off " << testing::PrintToString(text);
        }
    }
}

// Opening: a multi-song file is taken and the start button enabled; any other
// file is refused with the message and leaves nothing opened.
TEST_F(TagMakerTest, OpeningTakesOnlyMultiSongFiles) {
    const std::wstring song = songs.Write(L"game.tsng", "TSNG");
    const std::wstring other = songs.Write(L"notes.txt", "just text");
    EXPECT_FALSE(Control(L"Button2")->Enabled());
    {
        MessageBoxRecorder boxes(IDOK);
        OpenSong(song);
        EXPECT_TRUE(boxes.boxes.empty());
    }
    EXPECT_EQ(Text(L"Label1"), song);
    EXPECT_TRUE(Control(L"Button2")->Enabled());

    MessageBoxRecorder boxes(IDOK);
    OpenSong(other);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, L"エラー");
    EXPECT_EQ(boxes.boxes[0].text,
              L"ファイルのオープンに失敗しました。\nデータが壊れているか、１ファイルに複数曲含む"
              L"データではないのかもしれません。");
    EXPECT_EQ(Text(L"Label1"), L"");
    EXPECT_FALSE(Control(L"Button2")->Enabled());
}

// The numbers of the edits as the writer gets them: seconds times 1000 for
// the measuring limit and song length, milliseconds for the fade; a negative
// entry, one that is no number or one whose milliseconds leave 32 bits shows
// "-1" and passes -1.
TEST_F(TagMakerTest, SettingsNumbersReachTheWriter) {
    const struct {
        const wchar_t* edit;
        const wchar_t* typed;
        int32_t ZrSongListWriter::*field;
        int32_t passed;
        const wchar_t* shown;
    } cases[] = {
        {L"Edit1", L"90", &ZrSongListWriter::measureLimit, 90000, L"90"},
        {L"Edit1", L"-3", &ZrSongListWriter::measureLimit, -1, L"-1"},
        {L"Edit1", L"ninety", &ZrSongListWriter::measureLimit, -1, L"-1"},
        {L"Edit2", L"2147483", &ZrSongListWriter::defaultLength, 2147483000, L"2147483"},
        {L"Edit2", L"2147484", &ZrSongListWriter::defaultLength, -1, L"-1"},
        {L"Edit3", L"2147483647", &ZrSongListWriter::defaultFade, 2147483647, L"2147483647"},
        {L"Edit3", L"-7", &ZrSongListWriter::defaultFade, -1, L"-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.edit) + L" " + c.typed));
        Type(c.edit, c.typed);
        ZrSongListWriter writer;
        form.ApplySettings(writer);
        EXPECT_EQ(writer.*c.field, c.passed);
        EXPECT_EQ(Text(c.edit), c.shown);
    }
}

// The whole run: the settings typed into the edits reach the song list and
// the tag file beside the song; a negative fade shows "-1" and writes none.
TEST_F(TagMakerTest, StartWritesTheSongListAndTheTagFile) {
    const std::wstring song = songs.Write(L"game.tsng", "TSNG");
    OpenSong(song);
    Type(L"Edit1", L"2");    // measure 2 s of each song
    Type(L"Edit2", L"200");  // an endless song lasts 200 s
    Type(L"Edit3", L"-7");
    Type(L"Edit4", L"Game");
    Type(L"Edit5", L"Composer");
    Type(L"Edit6", L"Album");
    Type(L"Edit7", L"Chip");
    Type(L"Edit8", L"1987");
    FileDialogAnswer answer(L"");  // the proposed name: the song's, as ".pls"
    Click(L"Button2");
    ASSERT_TRUE(PumpUntil([&]() { return Text(L"Label3") == L"完了"; }, DialogWaitMs));
    EXPECT_TRUE(answer.Finish());
    EXPECT_EQ(Text(L"Edit3"), L"-1");
    EXPECT_EQ(Text(L"Label2"), songs.Path() + L"game.pls");
    EXPECT_TRUE(Control(L"Button1")->Enabled());
    EXPECT_TRUE(Control(L"Button2")->Enabled());
    EXPECT_FALSE(Control(L"Button3")->Enabled());
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(), (ArtifactsFolder() + L"\\tag_maker.png").c_str()));

    // Song 1 lasts 0.5 s and fades by nothing; song 2 cannot be selected;
    // song 3 never ends: the given 200 s and no fade-out.
    EXPECT_EQ(ReadBytes(songs.Path() + L"game.pls"),
              "[playlist]\r\nVersion=2\r\nNumberOfEntries=2\r\n"
              "File1=game.tsng::TSNG,0,Game (  1),0'50,,0\r\n"
              "File2=game.tsng::TSNG,2,Game (  3),3:20\r\n");
    EXPECT_EQ(ReadBytes(songs.Path() + L"game.tag"),
              "[game.tsng]\r\nTitle=Game\r\nArtist=Composer\r\nAlbum=Album\r\nGenre=Chip\r\n"
              "Date=1987\r\n@Song1=Game (  1),0'50,,0\r\n@Song3=Game (  3),3:20\r\n");

    // A tag file that cannot be written (a folder has its name): no "完了".
    songs.Remove(L"game.tag");
    songs.Remove(L"game.pls");  // no question about replacing it
    ASSERT_TRUE(CreateDirectoryW((songs.Path() + L"game.tag").c_str(), nullptr));
    FileDialogAnswer again(L"");
    Click(L"Button2");
    ASSERT_TRUE(PumpUntil([&]() { return again.Done() && !form.Busy(); }, DialogWaitMs));
    EXPECT_EQ(Text(L"Label3"), L"");
    EXPECT_EQ(Text(L"Label2"), L"");
    RemoveDirectoryW((songs.Path() + L"game.tag").c_str());
}

// The song list saved in another folder: the tag file goes beside it, made
// from that list (not from an older list that lies beside the song).
TEST_F(TagMakerTest, TheTagFileComesFromTheListJustWritten) {
    const std::wstring song = songs.Write(L"game.tsng", "TSNG");
    songs.Write(L"game.pls", "[playlist]\r\nNumberOfEntries=1\r\n"
                             "File1=game.tsng::TSNG,1,Old Song,9:59\r\n");
    const std::wstring other = songs.Path() + L"lists\\";
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    OpenSong(song);
    Type(L"Edit1", L"2");
    Type(L"Edit2", L"200");
    Type(L"Edit4", L"Game");
    FileDialogAnswer answer(other + L"game.pls");
    Click(L"Button2");
    ASSERT_TRUE(PumpUntil([&]() { return Text(L"Label3") == L"完了"; }, DialogWaitMs));
    EXPECT_TRUE(answer.Finish());
    EXPECT_EQ(ReadBytes(other + L"game.pls"), "[playlist]\r\nVersion=2\r\nNumberOfEntries=2\r\n"
                                              "File1=game.tsng::TSNG,0,Game (  1),0'50,,0\r\n"
                                              "File2=game.tsng::TSNG,2,Game (  3),3:20\r\n");
    EXPECT_EQ(ReadBytes(other + L"game.tag"),
              "[game.tsng]\r\nTitle=Game\r\n@Song1=Game (  1),0'50,,0\r\n"
              "@Song3=Game (  3),3:20\r\n");
    EXPECT_EQ(GetFileAttributesW((songs.Path() + L"game.tag").c_str()), INVALID_FILE_ATTRIBUTES);
    songs.Remove(L"lists\\game.pls");
    songs.Remove(L"lists\\game.tag");
    RemoveDirectoryW(other.c_str());
}

// Abort during the measurement, by its button or by closing the window: no
// tag file, the status and output emptied, the buttons back.
TEST_F(TagMakerTest, AbortLeavesNoTagFile) {
    const std::wstring song = songs.Write(L"game.tsng", "TSNG");
    OpenSong(song);
    Type(L"Edit1", L"36000");  // song 3 would be measured for ten hours
    const struct {
        const char* how;
        HWND target;
        UINT message;
    } cases[] = {
        {"abort button", Control(L"Button3")->Handle(), BM_CLICK},
        {"window closed", form.Handle(), WM_CLOSE},
    };
    HWND status = Control(L"Label3")->Handle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::atomic<bool> sent{false};
        std::thread user([&]() {
            // Acts once the measurement shows its progress.
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < DialogWaitMs) {
                wchar_t text[64] = L"";
                DWORD_PTR ignored = 0;
                SendMessageTimeoutW(status, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text),
                                    SMTO_ABORTIFHUNG, 1000, &ignored);
                if (wcsncmp(text, L"曲の長さを調べています", 11) == 0) {
                    PostMessageW(c.target, c.message, 0, 0);
                    sent = true;
                    return;
                }
                Sleep(20);
            }
        });
        FileDialogAnswer answer(L"");
        Click(L"Button2");
        const bool ended = PumpUntil([&]() { return sent && !form.Busy(); }, DialogWaitMs * 2);
        user.join();
        ASSERT_TRUE(ended);
        EXPECT_EQ(Text(L"Label2"), L"");
        EXPECT_EQ(Text(L"Label3"), L"");
        EXPECT_EQ(GetFileAttributesW((songs.Path() + L"game.tag").c_str()),
                  INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(Control(L"Button1")->Enabled());
        EXPECT_TRUE(Control(L"Edit1")->Enabled());
        EXPECT_FALSE(Control(L"Button3")->Enabled());
    }
}

// Converting a song list: M3U and PLS lists (any case) are asked about and,
// on yes, written as a tag file beside them; other files ask nothing.
TEST_F(TagMakerTest, ConvertTurnsSongListsIntoTagFiles) {
    const std::string m3u = "game.kss::KSS,0,Opening,1:30,,5\r\ngame.kss::KSS,2,Ending,0:45\r\n";
    struct Case {
        const wchar_t* list;
        const char* bytes;
        int answer;
        bool asked;
        const char* tag;  // null: none written
    } cases[] = {
        {L"game.m3u", m3u.c_str(), IDYES, true,
         "[game.kss]\r\nArtist=Composer\r\n@Song1=Opening,1:30,,5\r\n@Song3=Ending,45\r\n"},
        {L"intro.PLS", "[playlist]\r\nFile1=intro.kss::KSS,0,Intro,0:10\r\n", IDYES, true,
         "[intro.kss]\r\nArtist=Composer\r\n@Song1=Intro,10\r\n"},
        {L"LOUD.M3U", m3u.c_str(), IDNO, true, nullptr},
        {L"notes.txt", m3u.c_str(), IDYES, false, nullptr},
    };
    Type(L"Edit5", L"Composer");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.list));
        const std::wstring list = songs.Write(c.list, c.bytes);
        MessageBoxRecorder boxes(c.answer);
        FileDialogAnswer answer(list);
        Click(L"Button4");
        ASSERT_TRUE(PumpUntil([&]() { return answer.Done(); }, DialogWaitMs));
        Settle();
        const size_t expected = c.asked ? (c.answer == IDYES ? 2u : 1u) : 0u;
        ASSERT_EQ(boxes.boxes.size(), expected);
        if (c.asked) {
            EXPECT_EQ(boxes.boxes[0].text, L"TAG 形式に変換しますか？");
            EXPECT_EQ(boxes.boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
        }
        if (expected == 2) {
            EXPECT_EQ(boxes.boxes[1].text, L"完了");
        }
        wchar_t tag[MAX_PATH];
        const std::wstring tagPath =
            std::wstring(ZrChangeExt(tag, list.c_str(), L".tag", sizeof(tag)));
        if (c.tag) {
            EXPECT_EQ(ReadBytes(tagPath), c.tag);
        } else {
            EXPECT_EQ(GetFileAttributesW(tagPath.c_str()), INVALID_FILE_ATTRIBUTES);
        }
    }
}

}  // namespace
