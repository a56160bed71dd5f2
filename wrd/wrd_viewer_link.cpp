/*
 * Drives the outside viewer through a ZrRemoteDpxClient. Open connects and sends placement, song
 * and show state; Start then makes a 10 ms timer pass on the play position, and Stop slows it to
 * one second, when only the viewer's requests are still polled. The first connected link also
 * lends its client to the free functions through currentClient, which must be cleared before that
 * client is released.
 */
#include "wrd/wrd_viewer_link.h"

#include "base/settings/settings_records.h"
#include "base/shell/monitor_fit.h"
#include "gix/abi/gix_file.h"
#include "gix/remote/remote_dpx_client.h"
#include "playback/play_status.h"
#include "ui/application.h"
#include "ui/form.h"
#include "wrd/wrd_viewer_settings.h"

namespace {

// The client of the first link that connected, for the about box and the
// settings dialog.
ZrRemoteDpxClient* currentClient = nullptr;

// Has the same value as the constant of this name in wrd/wrd_form.cpp, so both ask for one help
// topic.
constexpr int WrdHelpContext = 33;

}  // namespace

void ZrWrdViewerApplySettings(const ZrWrdViewerSettings& settings) {
    if (!currentClient)
        return;
    wchar_t path[MAX_PATH];
    ZrGetDpwWrdPath(path, sizeof(path));
    currentClient->ApplySettings(path, settings);
}

void ZrWrdViewerQueryInfo(wchar_t* text1, int bytes1, wchar_t* text2, int bytes2, wchar_t* text3,
                          int bytes3) {
    // Emptied first, so the early returns below leave empty strings. The sizes are in bytes, and
    // two hold just the closing null.
    for (auto [text, bytes] : {std::pair{text1, bytes1}, {text2, bytes2}, {text3, bytes3}}) {
        if (text && bytes >= 2)
            text[0] = 0;
    }
    ZrRemoteDpxClient* client = currentClient;
    if (client) {
        // Takes a reference of its own, so the Release at the end balances this path as well as
        // the client created below.
        client->AddRefChannel();
    } else {
        wchar_t path[MAX_PATH];
        ZrGetDpwWrdPath(path, sizeof(path));
        if (!path[0])
            return;
        ZrWrdViewerSettings settings;
        settings.Load();
        client = ZrRemoteDpxClient::Create();
        if (!client->Connect(path, settings)) {
            client->Release();
            return;
        }
    }
    client->GetInfoStrings(text1, bytes1, text2, bytes2, text3, bytes3);
    client->Release();
}

ZrWrdViewerLink::ZrWrdViewerLink(TForm* owner) : owner(owner), timer(Tick, this) {}

ZrWrdViewerLink::~ZrWrdViewerLink() {
    if (client) {
        // Other callers would otherwise reach a released client through the shared pointer.
        if (currentClient == client)
            currentClient = nullptr;
        client->SendState(0);
        client->Release();
        client = nullptr;
    }
    timer.Stop();
}

void ZrWrdViewerLink::LoadPlacement() {
    ZrWrdWindowOptions stored;
    stored.LoadSave(true);
    int x = stored.Left, y = stored.Top, w = stored.Width, h = stored.Height;
    ZrFitToMonitor(x, y, w, h);
    left = x;
    top = y;
    width = w < 320 ? 320 : w;
    topMost = stored.TopMost ? 1 : 0;
}

// A connected viewer is asked for its present place; without one the last known values are stored.
// The height is always that of 640:480, so a width of 800 stores 600.
void ZrWrdViewerLink::SavePlacement() {
    if (client)
        client->GetPlacement(&left, &top, &width, &topMost, &secondFlag);
    ZrWrdWindowOptions stored;
    stored.Left = left;
    stored.Top = top;
    stored.Width = width;
    stored.Height = width * 480 / 640;
    stored.TopMost = topMost ? 1 : 0;
    stored.LoadSave(false);
}

// Needs a client. The timer may still be running; OnTick stops it when it finds none.
void ZrWrdViewerLink::DropClient() {
    if (currentClient == client)
        currentClient = nullptr;
    client->Release();
    client = nullptr;
}

bool ZrWrdViewerLink::Connect() {
    Stop();
    if (client) {
        if (currentClient == client)
            currentClient = nullptr;
        // Read before the old client goes, so that Open can give the new viewer the same place.
        client->GetPlacement(&left, &top, &width, &topMost, &secondFlag);
        client->Release();
        client = nullptr;
        timer.Stop();
    }
    wchar_t path[MAX_PATH];
    ZrGetDpwWrdPath(path, sizeof(path));
    if (!path[0])
        return false;
    ZrWrdViewerSettings settings;
    settings.Load();
    ZrRemoteDpxClient* made = ZrRemoteDpxClient::Create();
    if (!made->Connect(path, settings)) {
        made->Release();
        return false;
    }
    client = made;
    if (!currentClient)
        currentClient = client;
    if (HICON icon = icons ? ImageList_GetIcon(icons, 3, ILD_NORMAL) : nullptr) {
        client->SetIcon(icon);
        // ImageList_GetIcon makes a new icon, which belongs to this code.
        DestroyIcon(icon);
    }
    return true;
}

bool ZrWrdViewerLink::Open(IGixFile* song, IGixFile* midi, IGixFolder* folder) {
    if (!Connect())
        return false;
    wchar_t name[260] = {};
    if (song)
        song->GetFileName(name, sizeof(name));
    client->SetPlacement(left, top, width, topMost, secondFlag);
    if (!client->OpenSong(name, midi, folder)) {
        DropClient();
        return false;
    }
    client->SendState(showState);
    return true;
}

void ZrWrdViewerLink::Start(ZrPlayStatus* playing) {
    if (!client) {
        timer.Stop();
        running = 0;
        return;
    }
    // Takes a request left from before playback without acting on it.
    client->TakeRequest();
    status = playing;
    timer.Start(10);
    client->SendState(showState);
    running = 1;
}

void ZrWrdViewerLink::Stop() {
    // A connected viewer can still ask for settings or help while nothing plays, so polling goes
    // on slowly. The status pointer is dropped and not read again until Start.
    if (client)
        timer.Start(1000);
    else
        timer.Stop();
    running = 0;
    status = nullptr;
}

// Without a client the call has no effect, and showState keeps the value that Open and Start send.
void ZrWrdViewerLink::SetState(uint8_t state) {
    if (!client)
        return;
    showState = state;
    client->SendState(state);
}

void ZrWrdViewerLink::Tick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    static_cast<ZrWrdViewerLink*>(owner)->OnTick();
}

void ZrWrdViewerLink::OnTick() {
    if (!client) {
        timer.Stop();
        return;
    }
    // During a gapless switch the position belongs to the next song.
    if (running && status && status->boundaryPending.load() == 0)
        client->SetPosition(status->position.load());
    const uint32_t request = client->TakeRequest();
    if (request == 0)
        return;
    if (owner && owner->Handle()) {
        HWND foreground = GetForegroundWindow();
        const DWORD foregroundThread =
            foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
        const DWORD thisThread = GetCurrentThreadId();
        // Windows limits which threads may bring a window to the front. Sharing the foreground
        // thread's input for the moment of the call gets round this; it is detached again only if
        // attaching worked.
        const bool attach = foregroundThread && foregroundThread != thisThread &&
                            AttachThreadInput(thisThread, foregroundThread, TRUE);
        SetForegroundWindow(owner->Handle());
        if (attach)
            AttachThreadInput(thisThread, foregroundThread, FALSE);
    }
    // Other nonzero requests do no more than bring the owner forward.
    if (request == ZrWrdViewerRequestSettings && OnShowSettings)
        OnShowSettings();
    else if (request == ZrWrdViewerRequestHelp)
        Application.HelpContext(WrdHelpContext);
}
