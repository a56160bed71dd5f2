// The real Orvanplay.exe's media explorer and play list as other programs
// meet them: messages any program on the desktop can post to their windows,
// and a change on a drive while the explorer shows a folder far down. Each
// case in a Wine prefix of its own (run_in_fresh_prefixes.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program_rig.h"
#include "tests/e2e/player_scenario.h"
#include "tests/tools/player_driver.h"

namespace {

using player_scenario::Quoted;
using namespace program_checks;

// The explorer file list's own message and the folder tree's report of a
// changed drive (what the folder watcher posts).
constexpr UINT ListRequestMessage = WM_APP + 1000;
constexpr UINT FolderReportMessage = WM_APP + 22;

// The picture of a window the scenario shows, kept with the test's artifacts.
void KeepScreenshot(HWND window, const wchar_t* name) {
    const char* folder = std::getenv("ORVAN_ARTIFACTS_DIR");
    const std::string text = folder ? folder : ".";
    const std::wstring artifacts(text.begin(), text.end());
    CreateDirectoryW(artifacts.c_str(), nullptr);
    EXPECT_TRUE(player_driver::SaveScreenshot(window, (artifacts + L"\\" + name).c_str()));
}

// The child windows of a class, in the order the system lists them.
std::vector<HWND> ChildrenOfClass(HWND window, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        std::vector<HWND> found;
    } search = {className, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) {
            auto* search = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (lstrcmpiW(name, search->className) == 0)
                search->found.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A list view's rows as it answers another program; -1 when it does not answer.
int RowCount(HWND list) {
    DWORD_PTR rows = 0;
    if (!SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_BLOCK, 5000, &rows))
        return -1;
    return static_cast<int>(rows);
}

// The first list view of the window that shows rows rows within the time.
HWND ListShowing(HWND window, int rows, DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        for (HWND list : ChildrenOfClass(window, WC_LISTVIEWW))
            if (IsWindowVisible(list) && RowCount(list) == rows)
                return list;
        Pump(100);
    } while (GetTickCount() - start < ms);
    return nullptr;
}

// How many levels below the tree's first node its selected node lies; -1
// when the tree does not answer.
int SelectedDepth(HWND tree) {
    DWORD_PTR node = 0;
    if (!SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_BLOCK, 5000, &node))
        return -1;
    int depth = 0;
    for (DWORD_PTR parent = 0; node; node = parent, ++depth) {
        if (!SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_PARENT, static_cast<LPARAM>(node),
                                 SMTO_BLOCK, 5000, &parent))
            return -1;
    }
    return depth - 1;
}

bool Answers(HWND window, DWORD ms) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, ms, &result) != 0;
}

class ExplorerDoorScenario : public player_scenario::PlayerScenario {
protected:
    // A folder of the test's own holding copies of the named fixtures.
    std::wstring FolderOf(const wchar_t* name, const std::vector<const wchar_t*>& songs) {
        const std::wstring folder = rig.Output() + name;
        CreateDirectoryW(rig.Output().c_str(), nullptr);
        EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        for (const wchar_t* song : songs)
            EXPECT_TRUE(CopyFileW(ProgramRig::Fixture(song).c_str(),
                                  (folder + L"\\" + song).c_str(), FALSE));
        return folder;
    }
};

// The explorer file list's own message number posted with made-up lParams to
// the list of the explorer's page and of the detached explorer (F12): the
// player stays up and answers, and the page's list goes on listing what the
// explorer is sent to. The list took any lParam as a listing request and
// crashed the player.
TEST_F(ExplorerDoorScenario, ForgedListingRequestsLeaveBothExplorerListsWorking) {
    const std::wstring two = FolderOf(L"two", {L"s1.mpc", L"s2.mpc"});
    const std::wstring one = FolderOf(L"one", {L"s1.mpc"});
    HWND window = StartPlayer(Quoted(L"/mx:" + two));
    ASSERT_NE(window, nullptr);
    HWND pageList = ListShowing(window, 2, 20000);
    ASSERT_NE(pageList, nullptr) << "the explorer's page did not list the folder";
    const DWORD process = player_driver::ProcessOf(window);
    SetForegroundWindow(window);
    Pump(300);
    ASSERT_TRUE(player_driver::PressKey(0, VK_F12));
    HWND detached = player_driver::WaitForWindow(L"TFrmMIDIExplore", nullptr, 10000);
    ASSERT_NE(detached, nullptr);
    std::vector<HWND> lists = ChildrenOfClass(window, WC_LISTVIEWW);
    for (HWND list : ChildrenOfClass(detached, WC_LISTVIEWW))
        lists.push_back(list);
    for (const LPARAM forged : {LPARAM(0x1234), LPARAM(0x7FFF12345678)})
        for (HWND list : lists)
            ASSERT_TRUE(player_driver::Post(list, ListRequestMessage, 0, forged));
    EXPECT_TRUE(Answers(window, 10000));
    EXPECT_TRUE(Answers(detached, 10000));
    DWORD code = 0;
    EXPECT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
    EXPECT_NE(Answer(L"Version"), L"<no data>");
    // The page's list lists the next folder it is sent to.
    ASSERT_TRUE(player_driver::Execute((L"/mx:" + Quoted(one)).c_str(), 10000));
    const DWORD start = GetTickCount();
    while (RowCount(pageList) != 1 && GetTickCount() - start < 20000)
        Pump(100);
    EXPECT_EQ(RowCount(pageList), 1);
    KeepScreenshot(detached, L"explorer_door_forged_requests_detached.png");
    ASSERT_TRUE(player_driver::Post(detached, WM_CLOSE, 0, 0));
    Pump(500);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    Pump(1000);
    KeepScreenshot(window, L"explorer_door_forged_requests.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// The play list's and its header's messages that carry a pointer, posted
// with made-up ones: the player stays up, keeps its list, and a click still
// picks a row. LVM_GETITEMW crashed it inside the control.
TEST_F(ExplorerDoorScenario, PointerMessagesPostedToThePlayListLeaveItWorking) {
    HWND window = StartPlayer(L"/a /np " + Quoted(ProgramRig::Fixture(L"s1.mpc")) + L" " +
                              Quoted(ProgramRig::Fixture(L"s2.mpc")));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    HWND list = ListShowing(window, 2, 10000);
    ASSERT_NE(list, nullptr);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const DWORD process = player_driver::ProcessOf(window);
    const struct {
        HWND window;
        UINT message;
    } posted[] = {{list, LVM_GETITEMW},     {list, LVM_GETITEMTEXTW}, {list, LVM_SORTITEMS},
                  {list, LVM_GETITEMRECT},  {list, LVM_GETCOLUMNW},   {header, HDM_GETITEMW},
                  {header, HDM_GETITEMRECT}};
    for (const LPARAM pointer : {LPARAM(0x1234), LPARAM(0x7FFF12345678)})
        for (const auto& c : posted)
            ASSERT_TRUE(player_driver::Post(c.window, c.message, 0, pointer));
    EXPECT_TRUE(Answers(window, 10000));
    DWORD code = 0;
    EXPECT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
    EXPECT_EQ(Answer(L"ListCount"), L"2");
    ASSERT_TRUE(player_driver::ClickListRow(window, 1));
    Pump(300);
    EXPECT_EQ(player_driver::SelectedListRows(window), std::vector<int>({1}));
    KeepScreenshot(window, L"explorer_door_play_list_pointers.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// The explorer on a folder 80 levels deep, the watcher's report of a change
// on its drive (sent here, so that its answer is the end of its work): it is
// answered within 2 s, with the folder still selected. A user would want 1 s;
// it takes about a third of a second here, and the bound leaves room for a
// loaded two-core machine. The report froze the window for half a minute:
// each open level was found again from the desktop, binding every level
// above it; and a shown tree opened again from the top down took 3 s.
TEST_F(ExplorerDoorScenario, ADriveReportWithTheExplorer80LevelsDeepIsAnsweredPromptly) {
    constexpr int Depth = 80;
    std::wstring folder = rig.Output() + L"deep";
    CreateDirectoryW(rig.Output().c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (int level = 0; level < Depth; ++level)
        ASSERT_TRUE(CreateDirectoryW((folder += L"\\d").c_str(), nullptr)) << folder.size();
    HWND window = StartPlayer(Quoted(L"/mx:" + folder));
    ASSERT_NE(window, nullptr);
    const std::vector<HWND> trees = ChildrenOfClass(window, WC_TREEVIEWW);
    ASSERT_EQ(trees.size(), 1u);
    HWND tree = trees[0];
    // Desktop, computer, drive, then the folders down to the deepest.
    int depth = -1;
    const DWORD shown = GetTickCount();
    while ((depth = SelectedDepth(tree)) < Depth && GetTickCount() - shown < 30000)
        Pump(200);
    ASSERT_GE(depth, Depth) << "the explorer did not go down to the folder";
    Pump(1000);  // the page's listing of the folder ends
    ASSERT_TRUE(Answers(tree, 10000));
    const DWORD process = player_driver::ProcessOf(window);
    const DWORD start = GetTickCount();
    DWORD_PTR result = 0;
    const bool answered =
        SendMessageTimeoutW(tree, FolderReportMessage, 0, LPARAM(towupper(folder[0])), SMTO_BLOCK,
                            60000, &result) != 0;
    const DWORD took = GetTickCount() - start;
    std::printf("explorer report at %d levels answered in %lu ms\n", Depth, took);
    EXPECT_TRUE(answered);
    EXPECT_LT(took, 2000u);
    EXPECT_EQ(SelectedDepth(tree), depth);
    EXPECT_TRUE(Answers(window, 10000));
    DWORD code = 0;
    EXPECT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
    KeepScreenshot(window, L"explorer_door_deep_folder.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// Asks a window whether it answers (WM_NULL) every tenth of a second from a
// thread of its own, as the system does to tell a hung window, and keeps the
// longest wait for an answer.
class AnswerWatch {
public:
    explicit AnswerWatch(HWND window) : window(window), asking([this] { Ask(); }) {}
    ~AnswerWatch() {
        stop = true;
        asking.join();
    }
    DWORD Longest() const { return longest; }

private:
    void Ask() {
        while (!stop) {
            const DWORD asked = GetTickCount();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result);
            longest = std::max<DWORD>(longest, GetTickCount() - asked);
            Sleep(100);
        }
    }
    HWND window;
    std::atomic<bool> stop{false};
    std::atomic<DWORD> longest{0};
    std::thread asking;
};

// The longest the window kept another program waiting, in ms, while the
// explorer went down to a folder (after asking it with ask, when given): until
// its tree's selection lies depth levels down and a second after, when the
// tree has drawn it.
DWORD LongestWaitGoingDown(HWND window, int depth, const std::function<void()>& ask = {}) {
    AnswerWatch watch(window);
    if (ask)
        ask();
    const DWORD start = GetTickCount();
    DWORD reached = 0;
    while (GetTickCount() - start < 60000) {
        const std::vector<HWND> trees = ChildrenOfClass(window, WC_TREEVIEWW);
        if (!reached && !trees.empty() && SelectedDepth(trees[0]) >= depth)
            reached = GetTickCount();
        if (reached && GetTickCount() - reached > 1000)
            return watch.Longest();
        Pump(50);
    }
    ADD_FAILURE() << "the explorer did not go down " << depth << " levels";
    return watch.Longest();
}

// The tree's selected row is drawn in its area with its icon (asked for
// only when the row is drawn); with button, it shows its expand button.
void ExpectSelectedRowDrawn(HWND window, bool button = false) {
    player_driver::TreeRow row = {};
    ASSERT_TRUE(player_driver::SelectedTreeRow(window, &row));
    EXPECT_GE(row.image, 0) << "no icon";
    if (button) {
        EXPECT_TRUE(row.button);
    }
    // Its button and icon lie left of its text, inside the tree.
    EXPECT_GE(row.text.left, row.indent + GetSystemMetrics(SM_CXSMICON));
    EXPECT_LT(row.text.left, row.client.right);
    EXPECT_GE(row.text.top, 0);
    EXPECT_LE(row.text.bottom, row.client.bottom);
}

// How many levels below the tree's desktop a folder's node lies: the
// computer, the drive, then one level a name.
int DepthOf(const std::wstring& folder) {
    const bool slash = !folder.empty() && folder.back() == L'\\';
    return 2 + int(std::count(folder.begin(), folder.end() - slash, L'\\'));
}

// The explorer on a folder 300 levels deep (622 characters): given with
// "/mx:" while the explorer shows another folder, remembered at the next
// start (the close keeps its first 259 characters), and given with "/mx:" at
// a start. The main window answers within a second throughout, the tree
// shows the folder selected, and a jump from there to a shallow folder shows
// its row with its button and icon. The "/mx:" froze the window for three
// seconds, the start for two (up to eight before the rows' icons were asked
// by type): Wine's parse of the path took half a second, filling the levels
// one more.
TEST_F(ExplorerDoorScenario, TheExplorerGoingDown300LevelsAnswersThroughout) {
    constexpr int Depth = 300;
    CreateDirectoryW(rig.Output().c_str(), nullptr);
    const std::wstring top = rig.Output() + L"deep";
    std::wstring folder = top;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (int level = 0; level < Depth; ++level)
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + (folder += L"\\d")).c_str(), nullptr))
            << folder.size();
    const std::wstring shallow = FolderOf(L"shallow", {L"s1.mpc"});
    ASSERT_TRUE(CreateDirectoryW((shallow + L"\\inner").c_str(), nullptr));
    // The tree of a start's window, shown when it first answers.
    HWND window = nullptr;
    auto start = [&](const std::wstring& arguments) {
        rig.first = rig.Start(arguments);
        ASSERT_NE(rig.first, nullptr);
        window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 30000);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Answers(window, 30000));
    };
    auto goesDown = [&](const char* how, int depth, const std::function<void()>& ask = {}) {
        const DWORD longest = LongestWaitGoingDown(window, depth, ask);
        std::printf("%s: a caller waited %lu ms at most\n", how, longest);
        // 0.2-0.5 s here, 1.5-1.8 s when the way down was one message.
        EXPECT_LT(longest, 1000u) << how;
        ExpectSelectedRowDrawn(window);
    };
    // A jump to the shallow folder: answered at once (within 2 s on a loaded
    // machine), and shown.
    auto jumpUp = [&](const wchar_t* picture) {
        ASSERT_TRUE(player_driver::Execute((L"/mx:" + Quoted(shallow)).c_str(), 10000));
        const DWORD jumped = GetTickCount();
        EXPECT_TRUE(Answers(window, 2000));
        HWND tree = ChildrenOfClass(window, WC_TREEVIEWW).at(0);
        while (SelectedDepth(tree) != DepthOf(shallow) && GetTickCount() - jumped < 10000)
            Pump(100);
        EXPECT_EQ(SelectedDepth(tree), DepthOf(shallow));
        EXPECT_LT(GetTickCount() - jumped, 3000u);
        Pump(500);
        ExpectSelectedRowDrawn(window, true);
        KeepScreenshot(window, picture);
    };

    // "/mx:" on it while the explorer shows another folder (the command is
    // answered once it is done).
    start(Quoted(L"/mx:" + shallow));
    const DWORD shown = GetTickCount();
    for (std::vector<HWND> trees; (trees = ChildrenOfClass(window, WC_TREEVIEWW)).empty() ||
                                  SelectedDepth(trees[0]) != DepthOf(shallow);) {
        ASSERT_LT(GetTickCount() - shown, 20000u) << "the explorer did not show the folder";
        Pump(100);
    }
    Pump(1000);
    goesDown("/mx: on it while the explorer shows another folder", DepthOf(folder), [&] {
        EXPECT_TRUE(player_driver::Execute((L"/mx:" + Quoted(folder)).c_str(), 10000));
    });
    KeepScreenshot(window, L"explorer_door_deep_folder_given.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);

    // The next start goes to what the close kept of it.
    HKEY key = nullptr;
    wchar_t kept[MAX_PATH + 1] = {};
    DWORD bytes = sizeof(kept) - sizeof(wchar_t);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Tesmer's Soft\\ZrMIDI Player\\MediaExplorer", 0,
                            KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegQueryValueExW(key, L"Path", nullptr, nullptr, reinterpret_cast<BYTE*>(kept), &bytes),
        ERROR_SUCCESS);
    RegCloseKey(key);
    const std::wstring remembered = kept;
    ASSERT_EQ(remembered, folder.substr(0, remembered.size()));
    ASSERT_GT(remembered.size(), top.size() + 200);
    start(L"");
    goesDown("a start remembering it", DepthOf(remembered));
    jumpUp(L"explorer_door_deep_jump_remembered.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);

    // A start with "/mx:" on it.
    start(Quoted(L"/mx:" + folder));
    goesDown("a start with /mx: on it", DepthOf(folder));
    KeepScreenshot(window, L"explorer_door_deep_start.png");
    jumpUp(L"explorer_door_deep_jump.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// Folders for the explorer that are no absolute drive or UNC path of a
// folder there, given at a start, by other programs' DDE executes, and as the
// folder the explorer remembers: each is answered within a second, the player
// stays up with its list, and a real folder given next is still shown. A
// folder beginning with "/" crashed the player inside the shell's parse of
// the name, and the songs added in that session were lost.
TEST_F(ExplorerDoorScenario, FoldersThatAreNoFoldersLeaveThePlayerAndItsList) {
    const std::wstring two = FolderOf(L"two", {L"s1.mpc", L"s2.mpc"});
    const std::wstring songs = Quoted(two + L"\\s1.mpc") + L" " + Quoted(two + L"\\s2.mpc");
    std::wstring repeated;
    for (int i = 0; i < 3000; ++i)
        repeated += L"/mx:";
    const std::wstring slashes = L"/mx:/abc";
    HWND window = StartPlayer(L"/a /np " + songs + L" " + slashes);
    ASSERT_NE(window, nullptr);
    const DWORD process = player_driver::ProcessOf(window);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    const std::wstring given[] = {
        slashes,
        L"/mx:/mx:",
        L"/mx:a:b",
        repeated,
        L"/mx:" + std::wstring(L"Z:\\") + std::wstring(12000, L'a'),
        L"/mx:\\\\?\\Z:\\x",
        L"/mx:\\\\.\\Z:",
        L"/mx:Z:/tmp",
        L"/mx:::{00000000-0000-0000-0000-000000000000}",
    };
    for (const std::wstring& folder : given) {
        SCOPED_TRACE(Narrow(folder.substr(0, 40)));
        ASSERT_TRUE(player_driver::Execute(folder.c_str(), 10000));
        EXPECT_TRUE(Answers(window, 1000));
        DWORD code = 0;
        ASSERT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
        EXPECT_EQ(Answer(L"ListCount"), L"2");
    }
    // A folder given next is shown.
    HWND tree = ChildrenOfClass(window, WC_TREEVIEWW).at(0);
    ASSERT_TRUE(player_driver::Execute((L"/mx:" + Quoted(two)).c_str(), 10000));
    const DWORD start = GetTickCount();
    while (SelectedDepth(tree) != DepthOf(two) && GetTickCount() - start < 10000)
        Pump(100);
    EXPECT_EQ(SelectedDepth(tree), DepthOf(two));
    KeepScreenshot(window, L"explorer_door_no_folders.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);

    // The folder the explorer remembers, made "/abc": the next start shows
    // the player with its list.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Tesmer's Soft\\ZrMIDI Player\\MediaExplorer", 0,
                            KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    const wchar_t remembered[] = L"/abc";
    EXPECT_EQ(RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(remembered),
                             sizeof(remembered)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Answers(window, 1000));
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

}  // namespace
