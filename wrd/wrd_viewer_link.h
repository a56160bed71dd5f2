// The main window's link to the outside MIMPI WRD viewer ("DPWWRD.DPX", a
// 32-bit library that the runner hosts in its own process, where it opens its
// own window): it connects the viewer when a song with such a companion
// opens, hands it the song, feeds it the play position, shows or hides it,
// keeps its window's place in the "WRD" record and answers the viewer's
// requests for help and for the settings page. Main thread only (the timer
// ticks through the main thread's message loop).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>

#include "base/threads/window_timer.h"

struct IGixFile;
struct IGixFolder;
class TForm;
class ZrPlayStatus;
class ZrRemoteDpxClient;
struct ZrWrdViewerSettings;

// The viewer's requests to the player.
enum : uint32_t {
    ZrWrdViewerRequestHelp = 2,
    ZrWrdViewerRequestSettings = 3,
};

class ZrWrdViewerLink {
public:
    // owner: the main form, brought to the front when the viewer asks for
    // something.
    explicit ZrWrdViewerLink(TForm* owner);
    ~ZrWrdViewerLink();
    ZrWrdViewerLink(const ZrWrdViewerLink&) = delete;
    ZrWrdViewerLink& operator=(const ZrWrdViewerLink&) = delete;

    // As the WRD displays' operations of the same names: always open, and
    // closing does nothing.
    bool IsOpen() { return true; }
    void Close() {}

    void LoadPlacement();
    void SavePlacement();
    // Connects the viewer (anew) and opens the song in it; false when the
    // viewer path is empty, the runner or the viewer refuses, or the song
    // cannot be opened (nothing is connected then).
    bool Open(IGixFile* song, IGixFile* midi, IGixFolder* folder);
    // Feeds the status block's position every 10 ms.
    void Start(ZrPlayStatus* status);
    // Requests are still answered, once a second.
    void Stop();
    // 1 shows the viewer's window, 0 hides it.
    void SetState(uint8_t state);

    bool Connected() const { return client != nullptr; }
    bool Running() const { return running; }

    // The main window's row icons, whose entry 3 the viewer's window shows
    // (the caller keeps the list).
    HIMAGELIST icons = nullptr;
    // The viewer asked for the settings dialog's WRD page (its help goes to
    // Application.HelpContext).
    std::function<void()> OnShowSettings;

private:
    static void Tick(void* owner, UINT, ZrWindowTimer*, DWORD);
    void OnTick();
    bool Connect();
    void DropClient();

    TForm* owner;
    ZrRemoteDpxClient* client = nullptr;
    ZrWindowTimer timer;
    ZrPlayStatus* status = nullptr;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 640;
    uint8_t topMost = 0;
    uint8_t secondFlag = 0;
    uint8_t showState = 1;
    uint8_t running = 0;
};

// The viewer's three information texts for the about box, from the connected
// viewer or from one connected for this call; empty when there is none.
void ZrWrdViewerQueryInfo(wchar_t* text1, int bytes1, wchar_t* text2, int bytes2, wchar_t* text3,
                          int bytes3);
// Hands the settings to the connected viewer, when there is one.
void ZrWrdViewerApplySettings(const ZrWrdViewerSettings& settings);
