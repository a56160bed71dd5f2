// The runner's WRD viewer host (32-bit build; the 64-bit build takes the
// kind only with ORVAN_TEST_DPX_HOST=1, as a test's stand-in host): loads
// the viewer library the player names, passes it the settings, the song
// served by the player, the state, the placement and the icon, and shares
// the play position and the viewer's requests through the channel.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/remote/remote_channel.h"
#include "runner/dpx_viewer_api.h"

class ZrRunnerDpxServer : public ZrRemoteServerBase {
public:
    ZrRunnerDpxServer();
    // Whether this build hosts the viewer.
    static bool Hosts();

protected:
    ~ZrRunnerDpxServer() override;
    void Dispatch() override;
    void OnStop() override;

private:
    bool Connect();
    bool LoadLibraryAt(const wchar_t* path);
    void Unload();
    bool OpenSong();
    void CloseSong();
    static uint32_t __cdecl GetPosition(void* context);
    static void __cdecl LeaveRequest(void* context, uint32_t code);

    HMODULE library = nullptr;
    wchar_t libraryPath[MAX_PATH] = {};
    ZrDpxViewerCalls calls = {};
    ZrDpxViewerHost host = {};
    bool connected = false;
    IGixFile* songFile = nullptr;
    IGixFolder* songFolder = nullptr;
};
