// The rules of the file dialog as plain functions, and the real save dialog
// driven under the test display.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>
#include <objbase.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <thread>

#include "base/shell/file_dialog.h"
#include "base/files/zr_file_name.h"
#include "tests/base/guarded_memory.h"

namespace {

// Checks how filter lists are read, how a saved name gets its extension and how a multiple
// selection is split, all without a window, and then runs the real save dialog with a second
// thread acting as the user. A filter list holds pairs of name and pattern, each text ended by a
// NUL, up to an empty name. Filters count from 1, and a search that finds none gives 0. The plain
// cases and the shown dialog use this same list, so the naming rules tested directly on
// ApplySaveType are seen again through Execute.
const wchar_t kFilters[] =
    L"Play list\0*.zrmu\0M3U8 list\0*.m3u8\0All files\0*.*\0Mixed\0*.zrm;*\0\0";

TEST(FileDialogFilters, PatternsAndExtensions) {
    EXPECT_STREQ(ZrFilterPattern(kFilters, 1), L"*.zrmu");
    EXPECT_STREQ(ZrFilterPattern(kFilters, 4), L"*.zrm;*");
    // Numbers outside 1 to 4 have no pattern and give null, whereas ZrFilterExt below gives an
    // empty string.
    EXPECT_EQ(ZrFilterPattern(kFilters, 0), nullptr);
    EXPECT_EQ(ZrFilterPattern(kFilters, 5), nullptr);
    EXPECT_STREQ(ZrFilterExt(kFilters, 2), L".m3u8");
    EXPECT_STREQ(ZrFilterExt(kFilters, 5), L"");
    // Letter case does not matter in the search.
    EXPECT_EQ(ZrFindFilterByExt(kFilters, L".M3U8"), 2u);
    EXPECT_EQ(ZrFindFilterByExt(kFilters, L".txt"), 0u);
    // An empty extension matches no filter, not even "*.*".
    EXPECT_EQ(ZrFindFilterByExt(kFilters, L""), 0u);
}

TEST(FileDialogFilters, SetFilterKeepsACopyUpToTheEmptyName) {
    wchar_t list[] = L"A\0*.a\0B\0*.b\0\0garbage";
    ZrFileDialog dialog(nullptr);
    dialog.SetFilter(list);
    // Changes the source after the call; the dialog must still show "A", which proves that it
    // holds its own copy.
    list[0] = L'X';
    ASSERT_NE(dialog.filters, nullptr);
    EXPECT_STREQ(dialog.filters, L"A");
    EXPECT_STREQ(ZrFilterPattern(dialog.filters, 2), L"*.b");
    EXPECT_EQ(ZrFilterPattern(dialog.filters, 3), nullptr);
}

TEST(FileDialogFilters, ANameWithoutPatternEndsTheList) {
    // The name B has no pattern: its NUL and the next one end the list, and
    // what follows belongs to no list.
    const wchar_t list[] = L"A\0*.a\0B\0\0C\0*.c\0\0";
    EXPECT_STREQ(ZrFilterPattern(list, 1), L"*.a");
    EXPECT_EQ(ZrFilterPattern(list, 2), nullptr);
    EXPECT_EQ(ZrFilterPattern(list, 3), nullptr);
    EXPECT_EQ(ZrFindFilterByExt(list, L".c"), 0u);
    ZrFileDialog dialog(nullptr);
    dialog.SetFilter(list);
    ASSERT_NE(dialog.filters, nullptr);
    EXPECT_EQ(ZrFilterPattern(dialog.filters, 3), nullptr);

    // Nothing is read past the double NUL.
    GuardedMemory memory;
    ASSERT_TRUE(memory.Ready());
    // The count includes the NUL that the compiler adds to a literal: "A", "*.a" and "B" with
    // their NULs take 8 units, and the added one makes 9.
    const struct {
        const wchar_t* list;
        size_t units;  // with the final NUL
    } lists[] = {{L"A\0*.a\0B\0", 9}, {L"B\0", 3}, {L"A\0*.a\0", 7}};
    for (const auto& c : lists) {
        auto* placed = static_cast<const wchar_t*>(memory.Place(c.list, c.units * 2));
        EXPECT_EQ(ZrFilterPattern(placed, 2), nullptr);
        EXPECT_EQ(ZrFindFilterByExt(placed, L".b"), 0u);
        dialog.SetFilter(placed);
        ASSERT_NE(dialog.filters, nullptr);
        // Compares memory and not strings, because a string comparison would stop at the first NUL
        // inside the list.
        EXPECT_EQ(std::wmemcmp(dialog.filters, placed, c.units), 0);
    }
}

// One call of ApplySaveType: the chosen name and the selected filter go in, the path and the
// remembered filter are expected back.
struct SaveCase {
    const wchar_t* chosen;
    UINT selected;
    const wchar_t* path;
    UINT remembered;
};

// An extension that belongs to a filter wins over the selected type: "list.m3u8" under filter 1
// stays as typed and the index moves to 2. An unknown one counts as part of the name, so
// "list.txt" becomes "list.txt.zrmu". The dot in the folder "x.y" is not taken for an extension.
TEST(FileDialogFilters, ASavedNameFollowsTheChosenType) {
    const SaveCase cases[] = {
        {L"C:\\x\\list", 1, L"C:\\x\\list.zrmu", 1},
        {L"C:\\x\\list.ZRMU", 1, L"C:\\x\\list.ZRMU", 1},
        {L"C:\\x\\list.m3u8", 1, L"C:\\x\\list.m3u8", 2},     // another filter has it
        {L"C:\\x\\list.txt", 1, L"C:\\x\\list.txt.zrmu", 1},  // no filter has it
        {L"C:\\x.y\\list", 2, L"C:\\x.y\\list.m3u8", 2},
        {L"C:\\x\\list", 9, L"C:\\x\\list", 9},  // no such pair: nothing added
        // A wildcard pattern adds nothing: "list.txt.*" would be no valid name.
        {L"C:\\x\\list.txt", 3, L"C:\\x\\list.txt", 3},
        {L"C:\\x\\list", 3, L"C:\\x\\list", 3},
        {L"C:\\x\\list.m3u8", 3, L"C:\\x\\list.m3u8", 2},
        {L"C:\\x\\list.txt", 4, L"C:\\x\\list.txt", 4},  // "*.zrm;*"
    };
    for (const auto& c : cases) {
        ZrFileDialog dialog(nullptr);
        dialog.SetFilter(kFilters);
        dialog.filterIndex = c.selected;
        wchar_t buffer[260];
        wcscpy(buffer, c.chosen);
        dialog.ApplySaveType(buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.path) << c.chosen;
        EXPECT_EQ(dialog.filterIndex, c.remembered) << c.chosen;
    }
    // The appended extension is bounded by the buffer.
    ZrFileDialog dialog(nullptr);
    dialog.SetFilter(kFilters);
    dialog.filterIndex = 1;
    // Room for 8 units: "abcd", then ".zr" and the NUL, so "mu" is cut off.
    wchar_t small[8] = L"abcd";
    dialog.ApplySaveType(small, sizeof(small));
    EXPECT_STREQ(small, L"abcd.zr");
}

TEST(FileDialogFilters, SettersAreBounded) {
    ZrFileDialog dialog(nullptr);
    // Longer than all three limits; the wcslen checks also show that the cut texts still end in a
    // NUL.
    std::wstring longText(400, L'a');
    dialog.SetTitle(longText.c_str());
    dialog.SetDefaultExt(longText.c_str());
    dialog.SetFileName(longText.c_str());
    EXPECT_EQ(wcslen(dialog.title), 255u);
    EXPECT_EQ(wcslen(dialog.defaultExt), 63u);
    EXPECT_EQ(wcslen(dialog.path), 259u);
}

TEST(FileDialogFilters, NoFilterListShowsNothing) {
    ZrFileDialog dialog(nullptr);
    wchar_t buffer[260] = L"keep";
    EXPECT_EQ(dialog.Execute(false, buffer, sizeof(buffer), false), 0);
    // A list that starts with the empty name has no pairs and is treated like no list. No driver
    // thread runs in this test, so a dialog that did open would wait for a user.
    dialog.SetFilter(L"\0");
    EXPECT_EQ(dialog.Execute(true, buffer, sizeof(buffer), false), 0);
}

TEST(FileDialogMultiSelect, NamesBecomePathsInTheFolder) {
    ZrFileNameList list;
    // A multiple selection is the folder followed by the names, each with its NUL, and one more
    // NUL at the end. The literal supplies that last one.
    list.AddMultiSelect(L"C:\\x\0a.mp3\0b.mp3\0");
    // The root already ends in a backslash, so no second one is put in.
    list.AddMultiSelect(L"C:\\\0c.mp3\0");
    // A single text is already a full path and is taken whole.
    list.AddMultiSelect(L"C:\\y\\single.mp3\0");
    list.AddMultiSelect(L"");
    ASSERT_EQ(list.items.count, 4);
    EXPECT_STREQ(list.Get(0)->full, L"C:\\x\\a.mp3");
    EXPECT_STREQ(list.Get(1)->full, L"C:\\x\\b.mp3");
    EXPECT_STREQ(list.Get(2)->full, L"C:\\c.mp3");
    EXPECT_STREQ(list.Get(3)->full, L"C:\\y\\single.mp3");

    // At most 259 characters a path.
    std::wstring folder = L"C:\\" + std::wstring(250, L'f');
    std::wstring result = folder + L'\0' + L"long-name.mp3" + L'\0' + L"b" + L'\0' + L'\0';
    ZrFileNameList cut;
    cut.AddMultiSelect(result.c_str());
    ASSERT_EQ(cut.items.count, 2);
    EXPECT_EQ(wcslen(cut.Get(0)->full), 259u);
}

// Drives a real save dialog: waits for it, picks a file type (from 1; 0 leaves
// it), types a name and presses a button.
class SaveDialogDriver {
public:
    // The thread starts here and copies only the pointers, so the caption and name must outlive
    // it.
    SaveDialogDriver(const wchar_t* caption, UINT type, const wchar_t* name, int button)
        : thread_([=, this] { found_ = Drive(caption, type, name, button); }) {}
    // Destroying a std::thread that is still joinable ends the program, so a test that never asked
    // found() is joined here.
    ~SaveDialogDriver() {
        if (thread_.joinable())
            thread_.join();
    }
    // Joining first makes the result final and the read free of a race with the thread. It blocks
    // until Drive returns.
    bool found() {
        if (thread_.joinable())
            thread_.join();
        return found_;
    }

private:
    static bool Drive(const wchar_t* caption, UINT type, const wchar_t* name, int button) {
        // 200 tries with 50 ms between them: about ten seconds for the dialog to appear.
        for (int i = 0; i < 200; ++i) {
            HWND dialog = FindWindowW(L"#32770", caption);
            DWORD process = 0;
            if (dialog)
                GetWindowThreadProcessId(dialog, &process);
            // The caption alone could match a window of another process, so the owner is compared
            // too.
            if (dialog && process == GetCurrentProcessId() && IsWindowVisible(dialog)) {
                Sleep(100);
                if (HWND types = GetDlgItem(dialog, cmb1); types && type) {
                    // The list box counts from 0 and the types from 1. CB_SETCURSEL sends no
                    // notice to the parent, so the dialog would not learn of the pick without the
                    // messages below.
                    SendMessageW(types, CB_SETCURSEL, type - 1, 0);
                    // As a user's pick ends: Wine's dialog acts on the first,
                    // others on the second; a second notice changes nothing.
                    for (WORD notice : {WORD(CBN_SELENDOK), WORD(CBN_SELCHANGE)})
                        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, notice),
                                     reinterpret_cast<LPARAM>(types));
                }
                // Typed after the type is picked, so that the dialog's reaction to a new type
                // cannot alter the typed name.
                if (name) {
                    SetDlgItemTextW(dialog, edt1, name);  // the file name box
                    // Some dialog styles have a combo box here in place of the edit box; whichever
                    // exists gets the text.
                    if (HWND combo = GetDlgItem(dialog, cmb13))
                        SetWindowTextW(combo, name);
                }
                // Posted and not sent, so this thread does not wait while the dialog handles the
                // button and closes.
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
                // Means that the dialog was found and the button message posted, not that the
                // dialog accepted the name.
                return true;
            }
            Sleep(50);
        }
        return false;
    }

    // Has to stay before thread_: members are initialised in this order, so the false is in place
    // before the thread can write its result.
    bool found_ = false;
    std::thread thread_;
};

// One run of the shown dialog. The result is compared only as zero or nonzero, and a null file
// stands for a cancelled dialog, whose path must stay unchanged.
struct DialogCase {
    const wchar_t* typed;
    UINT chosenType;  // picked in the dialog; 0: the one it opens with
    int button;
    int result;
    const wchar_t* file;  // in the folder
    UINT remembered;
};

TEST(FileDialogShown, SaveDialogKeepsTheExtensionInStep) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"orvan_dialog_test\\";
    CreateDirectoryW(folder.c_str(), nullptr);

    const DialogCase cases[] = {
        {L"list", 0, IDOK, 1, L"list.zrmu", 1},
        {L"list.m3u8", 0, IDOK, 1, L"list.m3u8", 2},
        {L"other", 0, IDCANCEL, 0, nullptr, 1},
        {L"list", 2, IDOK, 1, L"list.m3u8", 2},
        // "*.*" chosen: the typed name stays as it is.
        {L"list.txt", 3, IDOK, 1, L"list.txt", 3},
        {L"list", 3, IDOK, 1, L"list", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed " << std::wstring(c.typed).c_str());
        ZrFileDialog dialog(nullptr);
        dialog.SetFilter(kFilters);
        dialog.SetTitle(L"Orvan save test");
        dialog.SetDefaultExt(L".zrmu");
        // A full path, so the typed bare names are expected in this folder.
        dialog.SetFileName((folder + L"start").c_str());
        dialog.filterIndex = 1;
        wchar_t buffer[MAX_PATH];
        int result;
        {
            // The driver has to start before Execute, which blocks until the dialog closes. The
            // inner block joins it before the next case opens a dialog with the same caption.
            SaveDialogDriver driver(L"Orvan save test", c.chosenType, c.typed, c.button);
            result = dialog.Execute(false, buffer, sizeof(buffer), false);
            EXPECT_TRUE(driver.found());
        }
        EXPECT_EQ(result != 0, c.result != 0);
        EXPECT_EQ(dialog.filterIndex, c.remembered);
        if (c.file) {
            EXPECT_STREQ(buffer, (folder + c.file).c_str());
            EXPECT_STREQ(dialog.path, (folder + c.file).c_str());
        } else {
            // After a cancel the dialog still holds the path set before it was shown.
            EXPECT_STREQ(dialog.path, (folder + L"start").c_str());
        }
    }
    // Works only on an empty folder: the dialog returns a name and the test writes no file under
    // it.
    RemoveDirectoryW(folder.c_str());
    CoUninitialize();
}

}  // namespace
