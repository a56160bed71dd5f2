// The file and folder pickers called from a thread in the multi-threaded
// apartment, as the player's main thread is: each comes up, its owner is
// disabled and still answers meanwhile, and it can be cancelled; an owner
// that goes, or a WM_QUIT, closes it as it would a modal dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/settings/app_init.h"
#include "base/shell/file_dialog.h"
#include "base/shell/folder_dialog.h"

namespace {

constexpr UINT kCount = WM_APP + 1;    // the owner counts it
constexpr UINT kDestroy = WM_APP + 2;  // the owner destroys itself

// Answering kCount with 1 tells a message handled here from the 0 that DefWindowProcW gives for
// unknown ones. kDestroy exists because DestroyWindow works only on the thread that created the
// window, while the test runs on another.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCount) {
        return 1;
    }
    if (message == kDestroy) {
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Creates the owner on the calling thread, which must then answer its messages. The class is
// registered once for the process, on the first call; if that fails, every call returns null.
HWND MakeOwner() {
    static const ATOM registered = [] {
        WNDCLASSW type = {};
        type.lpfnWndProc = OwnerProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"OrvanPickerOwner";
        return RegisterClassW(&type);
    }();
    if (!registered)
        return nullptr;
    return CreateWindowW(L"OrvanPickerOwner", L"Picker owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                         40, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// A visible dialog window of this process owned by owner.
HWND PickerOf(HWND owner) {
    struct Search {
        HWND owner;
        HWND found;
    } search = {owner, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) {
            auto* search = reinterpret_cast<Search*>(context);
            wchar_t name[32] = L"";
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            GetClassNameW(window, name, 32);
            // "#32770" is the system's dialog class. The process and owner checks keep out dialogs
            // of other programs and of other cases. Returning TRUE goes on to the next window, and
            // FALSE below ends the search.
            if (process != GetCurrentProcessId() || wcscmp(name, L"#32770") != 0 ||
                !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != search->owner)
                return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What the thread that plays the player's main thread saw.
struct CallerState {
    // The calling thread writes these fields while the test thread polls them, hence the atomics.
    // confirmed starts as true, so a later false can only come from the picker's own result.
    std::atomic<HWND> owner{nullptr};
    std::atomic<bool> returned{false};
    std::atomic<bool> confirmed{true};
    std::atomic<bool> ownerEnabledAfter{false};
    std::atomic<bool> quitAfter{false};
    std::atomic<bool> apartmentIsMta{false};
};

// How the test thread makes the open picker go away; it also decides whether the owner should
// survive and whether a WM_QUIT should be left over.
enum class Ending {
    CancelButton,
    OwnerDestroyed,
    QuitPosted
};

struct PickerCase {
    const char* what;
    // Clears ZrIsVistaOrLater for the case, which makes the folder picker take its older dialog.
    bool olderFolderDialog;
    Ending ending;
    // Shows the picker with the owner; true when the user confirmed.
    std::function<bool(HWND owner, const std::wstring& folder)> pick;
};

bool PickFolder(HWND owner, const std::wstring& folder) {
    wchar_t buffer[MAX_PATH] = L"";
    return ZrBrowseForFolder(owner, buffer, sizeof(buffer), folder.c_str());
}

// The filter is a name and a pattern, each ended by a null, with one more null closing the list.
// The buffer size is passed in bytes, and a result other than 0 counts as confirmed.
bool PickFile(HWND owner, const std::wstring& folder, bool open) {
    ZrFileDialog dialog(owner);
    dialog.SetFilter(L"Play list\0*.zrmu\0\0");
    dialog.SetDefaultExt(L".zrmu");
    dialog.SetFileName((folder + L"\\list.zrmu").c_str());
    wchar_t buffer[MAX_PATH] = L"";
    return dialog.Execute(open, buffer, sizeof(buffer), open) != 0;
}

TEST(PickerThread, PickersComeUpAndAnswerFromTheMultiThreadedApartment) {
    ZrAppInit();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"orvan_picker_test";
    CreateDirectoryW(folder.c_str(), nullptr);
    const PickerCase cases[] = {
        {"folder, item dialog", false, Ending::CancelButton, PickFolder},
        {"folder, older dialog", true, Ending::CancelButton, PickFolder},
        {"file open", false, Ending::CancelButton,
         [](HWND owner, const std::wstring& at) { return PickFile(owner, at, true); }},
        {"file save", false, Ending::CancelButton,
         [](HWND owner, const std::wstring& at) { return PickFile(owner, at, false); }},
        {"folder, its owner destroyed", false, Ending::OwnerDestroyed, PickFolder},
        {"file open, a WM_QUIT posted", false, Ending::QuitPosted,
         [](HWND owner, const std::wstring& at) { return PickFile(owner, at, true); }},
    };
    // The flag is global to the process and the cases overwrite it, so it is put back after the
    // loop.
    const bool vistaOrLater = ZrIsVistaOrLater;
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZrIsVistaOrLater = !c.olderFolderDialog;
        // Shared with the calling thread, which a picker that never returns
        // would leave behind.
        auto state = std::make_shared<CallerState>();
        // The captures are copies, because a detached thread can outlive this turn of the loop and
        // the locals it uses.
        std::thread caller([state, c, folder] {
            state->apartmentIsMta = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
            HWND owner = MakeOwner();
            // Published before the picker blocks this thread, since the test thread finds the
            // picker through its owner.
            state->owner = owner;
            state->confirmed = c.pick(owner, folder);
            // Read before this thread destroys the owner itself, so a missing window here means
            // that it went while the picker was up.
            state->ownerEnabledAfter = IsWindow(owner) && IsWindowEnabled(owner);
            MSG message;
            // A modal loop that ends on WM_QUIT has to post it again for the loops outside it.
            // This takes the message from the queue and notes whether it was there.
            state->quitAfter = PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
            state->returned = true;
            if (IsWindow(owner))
                DestroyWindow(owner);
            CoUninitialize();
        });
        HWND picker = nullptr;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        for (DWORD start = GetTickCount(); !picker && GetTickCount() - start < 20000; Sleep(50)) {
            if (HWND owner = state->owner)
                picker = PickerOf(owner);
        }
        EXPECT_TRUE(state->apartmentIsMta);
        if (!picker) {
            ADD_FAILURE() << "no picker came up within 20 s";
            // Destroying a std::thread that is still joinable ends the whole program, so a stuck
            // one is let go before the next case.
            caller.detach();  // it may never return
            continue;
        }
        HWND owner = state->owner;
        // As under a modal dialog: the owner takes no input, and its thread
        // answers other threads.
        EXPECT_FALSE(IsWindowEnabled(owner));
        DWORD_PTR answer = 0;
        // A message sent to another thread is answered only when that thread handles messages, so
        // a reply of 1 within 2 s shows that the picker keeps them running.
        EXPECT_TRUE(SendMessageTimeoutW(owner, kCount, 0, 0, SMTO_BLOCK, 2000, &answer));
        EXPECT_EQ(answer, 1u);
        Sleep(300);
        switch (c.ending) {
        case Ending::CancelButton:
            // The same message that a click on Cancel sends. It is posted, so this thread does not
            // wait for the dialog to close.
            PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            break;
        case Ending::OwnerDestroyed: PostMessageW(owner, kDestroy, 0, 0); break;
        case Ending::QuitPosted:
            // Goes to the queue of the thread that owns the window, where the picker's message
            // loop meets it.
            PostThreadMessageW(GetWindowThreadProcessId(owner, nullptr), WM_QUIT, 7, 0);
            break;
        }
        for (DWORD start = GetTickCount(); !state->returned && GetTickCount() - start < 10000;)
            Sleep(50);
        if (!state->returned) {
            ADD_FAILURE() << "the picker did not close within 10 s";
            caller.detach();
            continue;
        }
        // returned is set before the thread's last cleanup, so the join waits for that as well.
        caller.join();
        EXPECT_FALSE(IsWindow(picker));
        EXPECT_FALSE(state->confirmed);
        // The picker must enable its owner again on the way out, unless the owner is gone.
        EXPECT_EQ(state->ownerEnabledAfter.load(), c.ending != Ending::OwnerDestroyed);
        // Checks both ways: a posted WM_QUIT must survive the picker, and the other endings must
        // not leave one behind.
        EXPECT_EQ(state->quitAfter.load(), c.ending == Ending::QuitPosted);
    }
    ZrIsVistaOrLater = vistaOrLater;
    RemoveDirectoryW(folder.c_str());
    ZrAppDone();
}

}  // namespace
