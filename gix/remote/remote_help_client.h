// The player's help: the compiled help file beside the program is shown by
// the help viewer of a 64-bit runner, which the player asks for a page over
// a channel of its own. One client per process keeps that channel while its
// runner lives.
#pragma once

#include <cstdint>

#include "gix/remote/remote_channel.h"

// Commands of the help channel; none carries arguments.
enum : int32_t {
    ZrHelpShow = 0,   // show the address in the data area
    ZrHelpReady = 1,  // get ready: a non-zero answer when the viewer is
    ZrHelpClose = 2,  // close the viewer
};

class ZrRemoteHelpClient : public ZrRemoteClientBase {
public:
    ZrRemoteHelpClient();
    // Closes the viewer, then the channel, which lets the runner end.
    ~ZrRemoteHelpClient() override;

    wchar_t* GetDescription(wchar_t* buffer, int bytes) override;
    // Never pooled: deleted at its last release.
    bool ReturnToPool() override { return true; }
};

// A help request of the main window: command ZrHelpContextCommand shows the
// page of context; the first request starts the viewer's runner, later ones
// reuse it while it lives. Nothing is shown or reported when the runner
// cannot start or its viewer does not get ready.
void ZrShowHelp(uint16_t command, int64_t context);
// At the plug-in system's end: closes the viewer and forgets the client.
void ZrReleaseHelpClient();
// The runner of the current client, 0 when there is none (for tests).
DWORD ZrHelpRunnerId();
