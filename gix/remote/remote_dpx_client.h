// The WRD viewer client: the 32-bit runner loads the external 32-bit WRD
// viewer library (kind word "dpx"), and this client drives it: the library's
// path and the viewer's settings, the song (its file and folder served to
// the runner), the show or pause state, the play position, the window's
// placement and the program's icon; it picks up the requests the viewer
// leaves for the player and reads the viewer's three information texts.
//
// Data area (7642 bytes): library path at 0 (520 bytes, read back as the
// first information text); song path at 520 (520); channel names of the
// served song file at 1040 and folder at 1168 (128 each); the second and
// third information texts at 1296 (128) and 1424 (256); the play position
// at 1680 (u32 ms); the viewer's request at 1684 (u32, 0 none); placement x,
// y, width at 1688, 1692, 1696 (i32) and two flags at 1700, 1701; the icon's
// colour and mask bitmap file images at 1702 and 3750 (2048 each); the
// viewer settings at 5798 (1844).
#pragma once

#include <windows.h>

#include <cstdint>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/remote/remote_channel.h"
#include "wrd/wrd_viewer_settings.h"

class ZrRemoteFileServer;

enum : int32_t {
    ZrDpxConnect = 0,
    ZrDpxOpenSong = 1,
    ZrDpxCloseSong = 2,
    ZrDpxSetIcon = 3,
    ZrDpxSendState = 4,
    ZrDpxGetPlacement = 5,
    ZrDpxSetPlacement = 6,
    ZrDpxApplySettings = 7,
};

enum : uint32_t {
    ZrDpxLibraryAt = 0,
    ZrDpxSongAt = 520,
    ZrDpxFileChannelAt = 1040,
    ZrDpxFolderChannelAt = 1168,
    ZrDpxText2At = 1296,
    ZrDpxText3At = 1424,
    ZrDpxPositionAt = 1680,
    ZrDpxRequestAt = 1684,
    ZrDpxPlacementAt = 1688,
    ZrDpxFlagsAt = 1700,
    ZrDpxIconColourAt = 1702,
    ZrDpxIconMaskAt = 3750,
    ZrDpxSettingsAt = 5798,
    ZrDpxPathBytes = 520,
    ZrDpxText2Bytes = 128,
    ZrDpxText3Bytes = 256,
    ZrDpxIconBytes = 2048,
};

// The settings record's three file paths: block offsets 256, 776 and 1296.
inline constexpr uint32_t ZrDpxSettingsPathAt[3] = {256, 776, 1296};

class ZrRemoteDpxClient : public ZrRemoteClientBase {
public:
    // A pooled client of the viewer's kind, else a new one (nothing connected).
    static ZrRemoteDpxClient* Create();

    // Loads the library with the settings in the runner (started, or reused
    // while it runs); the viewer's answer, 0 when the runner cannot start.
    uint64_t Connect(const wchar_t* library, const ZrWrdViewerSettings& settings);
    // Serves the song's file and folder and opens the song; a song the viewer
    // refuses is closed again at once.
    bool OpenSong(const wchar_t* path, IGixFile* file, IGixFolder* folder);
    void CloseSong();
    bool SendState(uint8_t state);
    void SetPosition(uint32_t ms);
    // The request the viewer left (2 help, 3 settings), once; 0 when none.
    uint32_t TakeRequest();
    // The library path and the viewer's two texts; all empty without a channel.
    void GetInfoStrings(wchar_t* text1, int bytes1, wchar_t* text2, int bytes2, wchar_t* text3,
                        int bytes3);
    // Asks the viewer with an open channel; always answers from the cache.
    void GetPlacement(int32_t* x, int32_t* y, int32_t* width, uint8_t* flag1, uint8_t* flag2);
    void SetPlacement(int32_t x, int32_t y, int32_t width, uint8_t flag1, uint8_t flag2);
    // The icon's colour and mask bitmaps as file images; one larger than its
    // area goes as zeros.
    void SetIcon(HICON icon);
    void ApplySettings(const wchar_t* library, const ZrWrdViewerSettings& settings);

    wchar_t* GetDescription(wchar_t* buffer, int bytes) override;
    // Closes the song, drops the song's servers, pools the client with its runner.
    bool ReturnToPool() override;

    ZrRemoteDpxClient();
    ~ZrRemoteDpxClient() override;

private:
    bool RunnerRuns() const;
    void UpdateSettingsCopy(const ZrWrdViewerSettings& settings);
    void DropServers();
    void DropCopy(int index);

    ZrRemoteFileServer* fileServer = nullptr;
    ZrRemoteFileServer* folderServer = nullptr;
    // ANSI-safe copies of the settings' files whose paths are not, and the
    // paths they were made for.
    IGixFile* copies[3] = {};
    wchar_t* copyPaths[3] = {};
    int32_t cachedX = 0;
    int32_t cachedY = 0;
    int32_t cachedWidth = 640;
    uint8_t cachedFlag1 = 0;
    uint8_t cachedFlag2 = 0;
};
