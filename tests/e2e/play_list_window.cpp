/*
 * Plays a play list from a message loop on one thread and records each song start. PlayAll opens
 * the first entry, then pumps messages; the monitor timer ticks the control, and the control calls
 * back into the view for the next entry and posts or sends its advance message. The window
 * procedure hands that message back to the control or holds it for PlayAll to deliver. The counter
 * of posted messages ties these together: playback counts as ended only once it is back at zero.
 */
#include "tests/e2e/play_list_window.h"

#include <cstdio>

#include "media/media_info.h"
#include "playback/device_record.h"

namespace {

constexpr UINT AdvanceMessage = WM_APP + 101;  // 0x8065

// A null from the controller becomes an empty string, since std::wstring can't be built from a
// null pointer.
std::wstring Text(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace

PlayListWindow::PlayListWindow(const ZrDeviceRecord& device)
    : control(&controller, this), monitor(MonitorTick, this) {
    window = ZrCreateHiddenWindow(WindowProc);
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    controller.SetDeviceRecord(device);
    controller.SetLCD(&lcd);
    callbacks.userData = this;
    callbacks.OnSongStarted = SongStarted;
    controller.SetCallbacks(&callbacks);
}

// The timer and callbacks go first, so that closing calls neither into this object. The LCD is
// detached because, declared after the controller, it is destroyed before it.
PlayListWindow::~PlayListWindow() {
    monitor.Stop();
    controller.SetCallbacks(nullptr);
    controller.Close(true);
    controller.SetLCD(nullptr);
    if (window)
        ZrDestroyHiddenWindow(window);
}

bool PlayListWindow::PlayAll(DWORD timeoutMs) {
    played.assign(entries.size(), false);
    if (!window || entries.empty())
        return false;
    ZrFileName first;
    FirstEntry(&first);
    if (!control.OpenEntry(first, true, true, false))
        return false;
    const DWORD start = GetTickCount();
    bool stopped = false;
    while (!stopped && GetTickCount() - start < timeoutMs) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // A held song end still counts as posted, so the list can't pass for finished while one
        // waits here.
        while (heldSongEnds > 0 && !holdSongEnd()) {
            --heldSongEnds;
            --posted;
            control.OnAdvance(ZrAdvanceSongEnded);
        }
        if (onTurn)
            onTurn();
        stopped =
            monitor.interval == 0 && posted == 0 && !control.IsBusy() && controller.GetState() == 3;
        // Waits 5 ms at most, so onTurn keeps running when no message arrives.
        if (!stopped)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    if (!stopped)
        fprintf(stderr, "e2e: the play list did not end within %lu ms (state %d)\n",
                static_cast<unsigned long>(timeoutMs), controller.GetState());
    monitor.Stop();
    controller.Close(false);
    return stopped;
}

// With entries A, B, A and entry 2 handed out last, A gives 2; after entry 1 it gives 0.
int PlayListWindow::IndexOf(const ZrFileName& item) const {
    if (handedOut >= 0 && static_cast<size_t>(handedOut) < entries.size() &&
        entries[static_cast<size_t>(handedOut)].IsEqual(item))
        return handedOut;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].IsEqual(item))
            return static_cast<int>(i);
    }
    return -1;
}

bool PlayListWindow::Hand(int entry, ZrFileName* out) {
    handedOut = entry;
    if (onChosen)
        onChosen(entry);
    *out = entries[static_cast<size_t>(entry)];
    return true;
}

// Starts at 0 while current is -1 and does not wrap: past the last entry it returns false.
bool PlayListWindow::NextEntry(ZrFileName* out) {
    for (size_t i = static_cast<size_t>(current + 1); i < entries.size(); ++i) {
        if (!control.settings.skipPlayDone || !played[i])
            return Hand(static_cast<int>(i), out);
    }
    return false;
}

bool PlayListWindow::NextEntryAfter(const ZrFileName& item, ZrFileName* out) {
    const int index = IndexOf(item);
    if (index < 0)
        return false;
    // NextEntry searches from current, so current is borrowed: for an item at index 1 the search
    // starts at 2. It is then restored, as looking ahead must not change the current entry.
    const int saved = current;
    current = index;
    const bool found = NextEntry(out);
    current = saved;
    return found;
}

bool PlayListWindow::FirstEntry(ZrFileName* out) {
    return !entries.empty() && Hand(0, out);
}

void PlayListWindow::MarkPlayed(const ZrFileName& item) {
    const int i = IndexOf(item);
    if (i >= 0)
        played[static_cast<size_t>(i)] = true;
}

void PlayListWindow::SetCurrentEntry(const ZrFileName* item) {
    current = item ? IndexOf(*item) : -1;
    if (item)
        opened.push_back(current);
}

void PlayListWindow::PostAdvance(int reason) {
    // A failed post is not counted; no message would ever bring the count down, and PlayAll would
    // run to its timeout.
    if (PostMessageW(window, AdvanceMessage, 0, reason))
        ++posted;
}

void PlayListWindow::SendAdvance(int reason) {
    // On the window's own thread SendMessage calls the window procedure
    // directly (InSendMessage does not tell it from a posted message).
    ++sending;
    SendMessageW(window, AdvanceMessage, 0, reason);
    --sending;
}

LRESULT CALLBACK PlayListWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    auto* self = reinterpret_cast<PlayListWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == AdvanceMessage && self) {
        // A sent advance is never held and leaves the count alone, because only PostAdvance raised
        // it.
        if (!self->sending && lParam == ZrAdvanceSongEnded && self->holdSongEnd &&
            self->holdSongEnd()) {
            ++self->heldSongEnds;
            return 0;
        }
        if (!self->sending)
            --self->posted;
        self->control.OnAdvance(static_cast<int>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PlayListWindow::MonitorTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    static_cast<PlayListWindow*>(owner)->control.PlayMonitorTick();
}

void PlayListWindow::SongStarted(ZrPlayStatus*, void* owner) {
    auto* self = static_cast<PlayListWindow*>(owner);
    SongStart start;
    start.entry = self->IndexOf(self->controller.path);
    start.title = Text(self->controller.GetTitle());
    start.artist = Text(self->controller.GetArtist());
    start.filePath = Text(self->controller.GetMediaInfo()->Lookup(L"Filepath"));
    start.lengthMs = self->controller.GetLength();
    // Runs before the copy is stored, so what onStarted fills in is kept; the pointer is valid
    // only during the call.
    if (self->onStarted)
        self->onStarted(&start);
    self->starts.push_back(start);
}
