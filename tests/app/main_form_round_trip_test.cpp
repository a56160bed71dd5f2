// The main window in this process, closed and made again as the player's
// next start makes it: what the user chose in its menus is shown at the next
// start (the checked items, the play list view) and reaches the parts of the
// engine it drives (the play controller's sequencer settings, the settings
// the MIDI decoder plug-ins are given, the song-to-song logic); the play list
// remembered inside an archive is found again.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/frm_midi_menus.h"
#include "app/play_list.h"
#include "app/play_list_files.h"
#include "app/play_list_view.h"
#include "base/settings/reg_key.h"
#include "base/settings/settings_paths.h"
#include "gix/host/decoder_manager.h"
#include "tests/app/main_form_support.h"
#include "tests/base/shell/message_box_recorder.h"

namespace {

std::string Ascii(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

int StoredInt(const wchar_t* name, const wchar_t* subkey = L"") {
    ZrRegKey key;
    if (!key.Open(subkey, false))
        return -12345;
    return key.GetInt(name, -12345);
}

std::wstring StoredText(const wchar_t* subkey, const wchar_t* name) {
    ZrRegKey key;
    wchar_t text[260] = {};
    if (key.Open(subkey, false))
        key.GetStr(name, text, sizeof(text));
    return text;
}

// A ustar archive of one file.
std::string TarOf(const std::string& name, const std::string& data) {
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    auto octal = [&](size_t at, size_t width, unsigned long long value) {
        char text[24];
        snprintf(text, sizeof(text), "%0*llo", int(width - 1), value);
        header.replace(at, width - 1, text);
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, data.size());
    octal(136, 12, 0);
    header[156] = '0';
    header.replace(257, 6, std::string("ustar\0", 6));
    header.replace(263, 2, "00");
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : header)
        sum += c;
    octal(148, 7, sum);
    std::string archive = header + data;
    archive.resize((archive.size() + 511) / 512 * 512 + 1024, '\0');
    return archive;
}

class MainFormRoundTrip : public MainForm {
protected:
    // A start of the main window: made, shown, its deferred start-up run.
    static TFrmMIDI* StartForm() {
        auto* form = new TFrmMIDI();
        form->ShowMain();
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000);
        Settle(200);
        return form;
    }
    // The normal close's saving, then the window goes.
    static void CloseForm(TFrmMIDI* form) {
        form->PrepareClose();
        delete form;
    }
    // The command of the item, as the menu sends it once it has opened.
    static void Command(TFrmMIDI* form, const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        ASSERT_NE(item, nullptr) << Ascii(name);
        SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
        Settle();
    }
    static void Open(TFrmMIDI* form, const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        ASSERT_NE(item, nullptr) << Ascii(name);
        SendMessageW(form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item->Handle()), 0);
    }
    static bool Checked(TFrmMIDI* form, const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        return item && item->Checked();
    }
    static TZrPlayListView* View(TFrmMIDI* form) {
        return dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    }
};

// One row per value set from a menu: before the close the user's choice,
// after the next start the window's item and the engine's state.
TEST_F(MainFormRoundTrip, MenuChoicesReachTheWindowAndTheEngineAtTheNextStart) {
    TFrmMIDI* form = StartForm();
    ZrMediaPlayer* controller = form->PlayController();
    // The MIDI menu: map mode "88Map" (its fourth item) and the second port mode.
    Open(form, L"miMid");
    Command(form, L"mapMode3");
    Command(form, L"miPM1");
    EXPECT_EQ(controller->GetSeqSettings().mapMode, 3);
    // The play list menu: lengths in the background for every entry.
    Command(form, L"N66");
    // The column menu: the kind column hidden, the paths shown whole.
    TMenuItem* columns = form->FindMenuItem(L"piPlsCol");
    ASSERT_NE(columns, nullptr);
    Open(form, L"piPlsCol");
    ASSERT_EQ(columns->Count(), 9u);
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(columns->Items(3)->Command(), 0), 0);
    Open(form, L"piPlsCol");
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(columns->Items(6)->Command(), 0), 0);
    Settle();
    ASSERT_EQ(View(form)->ColumnWidth(3), 0);
    ASSERT_FALSE(View(form)->compactPaths);
    // The video menu: audio only.
    Open(form, L"miMov");
    Command(form, L"mvAudOnly");
    CloseForm(form);

    EXPECT_EQ(StoredText(L"Effect", L"MapMode"), L"88Map");
    EXPECT_EQ(StoredInt(L"PortMode", L"Effect"), 1);
    EXPECT_EQ(StoredInt(L"CalcLength"), 2);
    EXPECT_EQ(StoredInt(L"PlsFilePathCompact"), 0);
    EXPECT_EQ(StoredInt(L"Movie"), 0);

    form = StartForm();
    controller = form->PlayController();
    struct Row {
        const char* what;
        bool shown;
        bool applied;
    };
    Open(form, L"miMid");
    Open(form, L"miMov");
    SendMessageW(form->Handle(), WM_INITMENUPOPUP,
                 reinterpret_cast<WPARAM>(form->Menus().pmPls.Handle()), 0);
    Open(form, L"piPlsCol");
    TMenuItem* shownColumns = form->FindMenuItem(L"piPlsCol");
    const Row rows[] = {
        {"map mode (MapMode)", Checked(form, L"mapMode3"),
         controller->GetSeqSettings().mapMode == 3 && ZrDecoderManager &&
             ZrDecoderManager->GetSeqSettings().mapMode == 3},
        {"port mode (PortMode)", Checked(form, L"miPM1"),
         controller->GetSeqSettings().portMode == 1 && ZrDecoderManager &&
             ZrDecoderManager->GetSeqSettings().portMode == 1},
        {"background lengths (CalcLength)", Checked(form, L"N66"), form->BackgroundCalcMode() == 2},
        {"hidden column (ColWidthL)", !shownColumns->Items(3)->Checked(),
         View(form)->ColumnWidth(3) == 0 && View(form)->ColumnWidth(0) > 0},
        {"whole paths (PlsFilePathCompact)", !shownColumns->Items(6)->Checked(),
         !View(form)->compactPaths},
        {"audio only (Movie)", Checked(form, L"mvAudOnly"), form->Options().Movie == 0},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(row.shown) << row.what << " not shown";
        EXPECT_TRUE(row.applied) << row.what << " not applied";
    }
    // The checked map mode chosen again leaves it as it is; another one
    // reaches both.
    Open(form, L"miMid");
    Command(form, L"mapMode5");
    EXPECT_EQ(controller->GetSeqSettings().mapMode, 5);
    EXPECT_EQ(ZrDecoderManager->GetSeqSettings().mapMode, 5);
    CloseForm(form);
    EXPECT_EQ(StoredText(L"Effect", L"MapMode"), L"8850Map");
}

// A song opened from the list after one that played alone is not alone:
// the next toggle of a play switch must not make it so, and the song runs
// on into the list; the close keeps it so.
TEST_F(MainFormRoundTrip, ASongOpenedFromTheListAfterOnePlayedAloneRunsOnIntoTheList) {
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetInt(L"SinglePlay", 1);  // the last run ended with a song played alone
        key.SetInt(L"Repeat", 0);
    }
    TFrmMIDI* form = StartForm();
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    SendMessageW(form->Handle(), WM_DROPFILES,
                 WPARAM(DropOf({fixtures + L"s1.mpc", fixtures + L"s2.mpc"})), 0);
    ASSERT_TRUE(PumpUntil([&] { return form->PlayState() == 1; }, 10000));
    EXPECT_NE(form->CurrentItem().find(L"s1.mpc"), std::wstring::npos);
    // Repeat on and off again: the play switches are handed over anew.
    Command(form, L"miAllRep");
    Command(form, L"miAllRep");
    EXPECT_TRUE(
        PumpUntil([&] { return form->CurrentItem().find(L"s2.mpc") != std::wstring::npos; }, 20000))
        << "the list stopped after its first song";
    Command(form, L"miStop");
    CloseForm(form);
    EXPECT_EQ(StoredInt(L"SinglePlay"), 0);
}

// The remembered play list is a member of an archive ("lists.tar>a.m3u8"):
// the next start finds it again.
TEST_F(MainFormRoundTrip, ARememberedPlayListInsideAnArchiveIsFoundAgain) {
    Copy(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix",
         folders->program() + L"UnArc\\test\\", L"gix_test_unarc.gix");
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    const std::wstring archive = Output() + L"lists.tar";
    WriteBytes(archive,
               TarOf("a.m3u8", Ascii(fixtures) + "s1.mpc\r\n" + Ascii(fixtures) + "s2.mpc\r\n"));
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetStr(L"ListFile_u", (archive + L">a.m3u8").c_str());
    }
    TFrmMIDI* form = StartForm();
    EXPECT_TRUE(PumpUntil([&] { return form->ListCount() == 2; }, 10000))
        << "entries: " << form->ListCount();
    EXPECT_EQ(form->ListFileName(), archive + L">a.m3u8");
    CloseForm(form);
}

// The stored files a start reads and a close writes, when the start could
// not read them (another program held them without sharing, a file over the
// size the reader takes) or read only part of them (one malformed entry): a
// start and a quit leave them byte for byte as they were, unless the user
// changed what they hold; where the user would face an empty list, a box
// names the file. A held working list was written over empty at the close,
// and so was a held or oversized favourites file; one malformed entry of a
// list dropped every entry after it.
TEST_F(MainFormRoundTrip, StoredFilesAStartCouldNotReadAreKeptUnlessChanged) {
    ZrCreateFolders((std::wstring(ZrSettingsFolder) + L"cache").c_str(), true);
    const std::wstring working = ZrWorkingListPath();
    const std::wstring state = ZrListStatePath();
    wchar_t favouritesPath[MAX_PATH] = L"";
    ZrGetFavoritesFile(favouritesPath, sizeof(favouritesPath), false);
    const std::wstring favourites = favouritesPath;
    const std::wstring named = Output() + L"mine.zrmu";
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc";
    // Three songs (that need not exist) kept as the close keeps them.
    const auto keepList = [&] {
        std::string paths = "\xEF\xBB\xBF";
        for (int n = 0; n < 3; ++n)
            paths += "C:\\songs\\" + std::to_string(n) + ".mpc\r\n";
        WriteBytes(Output() + L"three.m3u8", paths);
        ZrPlayList list;
        ASSERT_TRUE(list.LoadList(ZrFileName((Output() + L"three.m3u8").c_str()), false));
        list.listFileName.clear();
        ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));
    };
    // Favourites in UTF-16, one folder a line, past the given size.
    const auto writeFavourites = [&](size_t bytes) {
        std::wstring text = L"\xFEFF";
        for (int n = 0; text.size() * 2 < bytes; ++n)
            text += L"C:\\favourites\\folder" + std::to_wstring(n) + L"\r\n";
        WriteBytes(favourites, std::string(reinterpret_cast<const char*>(text.data()),
                                           text.size() * sizeof(wchar_t)));
    };
    // A list of its own with a malformed entry between two good ones each side.
    const auto writeNamed = [&] {
        std::wstring text = L"\xFEFFZrMIDI Player Play List\r\n";
        for (int n = 0; n < 4; ++n) {
            if (n == 2)
                text += L"1:member-without-archive\r\n2:bad\r\n@\r\n";
            text += L"0:C:\\songs\\" + std::to_wstring(n) + L".mpc\r\n1:\r\n2:\r\n@\r\n";
        }
        WriteBytes(named, std::string(reinterpret_cast<const char*>(text.data()),
                                      text.size() * sizeof(wchar_t)));
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetStr(L"ListFile_u", named.c_str());
    };
    // The working list of a list file beside a state that cannot be read:
    // the list is the file's, unchanged.
    const auto keepNamedList = [&] {
        ZrPlayList list;
        WriteBytes(Output() + L"two.m3u8", "\xEF\xBB\xBF"
                                           "C:\\songs\\0.mpc\r\nC:\\songs\\1.mpc\r\n");
        ASSERT_TRUE(list.LoadList(ZrFileName((Output() + L"two.m3u8").c_str()), false));
        ASSERT_TRUE(list.SaveList(named.c_str(), 0));
        ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));
        WriteBytes(state, "\xFF\xFF\xFF\xFFgarbage");
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetStr(L"ListFile_u", named.c_str());
    };
    enum Opens {
        NoWindow,
        Favourites
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::wstring file;  // the file that must stay as it was
        bool held;          // held without sharing while the player starts
        Opens opens;
        bool told;     // a box names the file
        int listed;    // entries after the start
        bool changed;  // the user adds a song after the start
    } cases[] = {
        {"a held working list", keepList, working, true, NoWindow, true, 0, false},
        {"a held working list the user then changed", keepList, working, true, NoWindow, true, 0,
         true},
        {"held favourites", [&] { writeFavourites(200); }, favourites, true, Favourites, true, 0,
         false},
        {"favourites over the size read", [&] { writeFavourites(0x400000 + 2); }, favourites, false,
         Favourites, true, 0, false},
        {"a list file with a malformed entry", writeNamed, named, false, NoWindow, false, 4, false},
        {"a list file's working list beside a damaged state", keepNamedList, named, false, NoWindow,
         false, 2, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (const std::wstring& file : {working, state, favourites, named})
            DeleteFileW(file.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
        test.prepare();
        const std::string bytes = ReadBytes(test.file);
        const std::string stateBytes = ReadBytes(state);
        ASSERT_FALSE(bytes.empty());
        HANDLE held = INVALID_HANDLE_VALUE;
        if (test.held) {
            held =
                CreateFileW(test.file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        MessageBoxRecorder boxes(IDOK);
        TFrmMIDI* form = StartForm();
        if (test.opens == Favourites) {
            form->ShowExplorerViews(Output().c_str());
            form->ShowFavoritesWindow();
            Settle();
        }
        EXPECT_EQ(form->ListCount(), test.listed);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);  // the other program is done before the quit
        const bool told =
            boxes.boxes.size() == 1 && boxes.boxes[0].text.find(test.file) != std::wstring::npos;
        EXPECT_EQ(told, test.told) << boxes.boxes.size();
        if (test.changed) {
            form->ProcessCommandLine((L"/a \"" + song + L"\"").c_str());
            Settle();
        }
        EXPECT_EQ(form->ListCount(), test.listed + (test.changed ? 1 : 0));
        // A quit asks nothing of a list nobody changed, and keeps the file.
        boxes.boxes.clear();
        EXPECT_TRUE(form->OnCloseQuery());
        EXPECT_TRUE(boxes.boxes.empty());
        CloseForm(form);
        if (!test.changed) {
            EXPECT_TRUE(ReadBytes(test.file) == bytes) << "the file was written over";
            if (test.file == working) {
                EXPECT_TRUE(ReadBytes(state) == stateBytes) << "the state was written over";
            }
            continue;
        }
        ZrPlayList kept;
        ASSERT_TRUE(kept.LoadList(ZrFileName(working.c_str()), false));
        ASSERT_EQ(kept.Count(), 1);
        EXPECT_EQ(std::wstring(kept.Get(0)->path.full), song);
    }
}

// Stored places far off every screen (the lowest and the highest numbers a
// place can hold) and at its edge (-1): the window opens on the screen in
// normal and in mini mode, the whole of it from a place far off (it came
// back at the screen's edge with all but 200 pixels still off it), stays
// there when it switches to the other mode and back, and the places the
// close stores bring the next start there too. The mini
// window opened 1,080 pixels left of a 1280-pixel screen, and the close
// stored that place for every later start.
TEST_F(MainFormRoundTrip, AStoredPlaceOffEveryScreenOpensOnTheScreen) {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The pixels of the window that may lie off the work area (of what fits).
    int offBy = 0;
    const auto onScreen = [&](TFrmMIDI* form) -> ::testing::AssertionResult {
        const RECT place = form->BoundsRect();
        RECT shown = {};
        IntersectRect(&shown, &place, &work);
        const int wide = std::min<int>(place.right - place.left, work.right - work.left) - offBy;
        const int high = std::min<int>(place.bottom - place.top, work.bottom - work.top) - offBy;
        if (shown.right - shown.left >= wide && shown.bottom - shown.top >= high &&
            place.top >= work.top)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "at " << place.left << "," << place.top << ", " << place.right - place.left
               << " x " << place.bottom - place.top;
    };
    const auto all = [](DWORD value) {
        std::vector<std::pair<const wchar_t*, int>> places;
        for (const wchar_t* name : {L"WindowPosLeft", L"WindowPosTop", L"MinWindowPosLeft",
                                    L"MinWindowPosTop", L"MinWindowPosWidth"})
            places.push_back({name, int(value)});
        return places;
    };
    // A mini window stored as wide as the screen with all but 200 pixels of
    // it left of the screen: the mini window is narrower than that.
    const int screenWidth = work.right - work.left;
    const std::vector<std::pair<const wchar_t*, int>> wide = {
        {L"MinWindowPosLeft", work.left + 200 - screenWidth},
        {L"MinWindowPosTop", work.top},
        {L"MinWindowPosWidth", screenWidth}};
    const struct {
        const char* name;
        std::vector<std::pair<const wchar_t*, int>> places;
        int mini;
        int offBy;
    } cases[] = {
        {"the lowest, normal", all(0x80000000u), 0, 0},
        {"the lowest, mini", all(0x80000000u), 1, 0},
        {"-1, normal", all(0xFFFFFFFFu), 0, 1},
        {"-1, mini", all(0xFFFFFFFFu), 1, 1},
        {"the highest, normal", all(0x7FFFFFFFu), 0, 0},
        {"the highest, mini", all(0x7FFFFFFFu), 1, 0},
        {"a mini place wider than a mini window", wide, 1, 0},
    };
    for (const auto& test : cases) {
        const int mini = test.mini;
        offBy = test.offBy;
        {
            SCOPED_TRACE(test.name);
            RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
            {
                ZrRegKey key;
                ASSERT_TRUE(key.Open(L"", true));
                for (const auto& place : test.places)
                    key.SetInt(place.first, place.second);
                key.SetInt(L"IsMinimized", mini);
            }
            TFrmMIDI* form = StartForm();
            EXPECT_EQ(form->Options().IsMinimized, mini);
            EXPECT_TRUE(onScreen(form)) << "at the start";
            form->SwitchMiniMode(!mini);
            Settle(100);
            EXPECT_TRUE(onScreen(form)) << "in the other mode";
            form->SwitchMiniMode(mini != 0);
            Settle(100);
            EXPECT_TRUE(onScreen(form)) << "back";
            CloseForm(form);
            form = StartForm();
            EXPECT_TRUE(onScreen(form)) << "at the next start";
            CloseForm(form);
        }
    }
}

}  // namespace
