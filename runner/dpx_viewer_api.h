// What the runner's WRD viewer host calls in a viewer library. The other
// party's viewer the player is made for is not described to this program,
// so the host speaks this interface of its own: a viewer library exports
// ZrDpxGetViewer, which fills a table of its calls. Texts are UTF-16, the
// settings block is the 1844-byte viewer settings record, icon images are
// bitmap file images of at most 2048 bytes (an empty one is all zeros).
#pragma once

#include <cstdint>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"

// What the host offers the viewer.
struct ZrDpxViewerHost {
    void* context;
    // The play position in milliseconds, as the player last wrote it.
    uint32_t(__cdecl* GetPosition)(void* context);
    // Leaves a request for the player (2 help, 3 settings); 0 clears it.
    void(__cdecl* LeaveRequest)(void* context, uint32_t code);
};

struct ZrDpxViewerCalls {
    uint32_t size;  // sizeof(ZrDpxViewerCalls)
    // Non-zero when ready; the viewer's two information texts are written.
    int32_t(__cdecl* Connect)(const ZrDpxViewerHost* host, const void* settings, wchar_t* text2,
                              int bytes2, wchar_t* text3, int bytes3);
    // Non-zero when the viewer shows the song; file and folder stay valid
    // until CloseSong.
    int32_t(__cdecl* OpenSong)(const wchar_t* path, IGixFile* file, IGixFolder* folder);
    void(__cdecl* CloseSong)();
    void(__cdecl* SetIcon)(const void* colour, const void* mask, int bytes);
    void(__cdecl* SetState)(uint8_t state);
    void(__cdecl* GetPlacement)(int32_t* x, int32_t* y, int32_t* width, uint8_t* flag1,
                                uint8_t* flag2);
    void(__cdecl* SetPlacement)(int32_t x, int32_t y, int32_t width, uint8_t flag1, uint8_t flag2);
    void(__cdecl* ApplySettings)(const void* settings);
    void(__cdecl* Disconnect)();
};

// The export: fills calls; non-zero on success.
using ZrDpxGetViewerProc = int32_t(__cdecl*)(ZrDpxViewerCalls* calls);
inline constexpr char ZrDpxGetViewerName[] = "ZrDpxGetViewer";
