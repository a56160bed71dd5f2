/*
 * Drives a viewer library in a separate runner process through a data area that both sides share.
 * Values go to fixed offsets in that area before the command that uses them is sent, so the order
 * of writes and calls matters. Connect starts the runner and so provides the data pointer that the
 * other methods depend on. OpenSong starts servers in this process from which the runner reads the
 * song, and they stay after CloseSong. Settings files with unsuitable paths are replaced by
 * copies, which stay with the client even while it is pooled.
 */
#include "gix/remote/remote_dpx_client.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/files/bitmap_file_image.h"
#include "gix/files/cloneable_file.h"
#include "gix/remote/dpx_runner_seam.h"
#include "gix/files/local_file.h"
#include "gix/remote/remote_file.h"
#include "gix/remote/remote_pool.h"

// Read by Connect when it starts a runner; a change has no effect on one that already runs.
uint32_t ZrDpxRunnerBits = 32;

namespace {

// memcpy makes the write valid at an offset of any alignment. No range is checked: the caller
// keeps the offset plus the value's size inside the area.
template <class T>
void Put(unsigned char* data, uint32_t at, T value) {
    memcpy(data + at, &value, sizeof(value));
}

template <class T>
T Get(const unsigned char* data, uint32_t at) {
    T value;
    memcpy(&value, data + at, sizeof(value));
    return value;
}

// A path field of the settings record, terminated within its 520 bytes.
void SettingsPath(const ZrWrdViewerSettings& settings, int index, wchar_t* path) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(&settings);
    memcpy(path, at + ZrDpxSettingsPathAt[index], ZrDpxPathBytes);
    // Overwrites the last of the 260 letters, so a path that fills the whole field loses its final
    // letter instead of running on.
    path[ZrDpxPathBytes / 2 - 1] = 0;
}

}  // namespace

ZrRemoteDpxClient::ZrRemoteDpxClient() : ZrRemoteClientBase(ZrChannelDataDpx, ZrChannelKindDpx) {}

// The song is closed while its servers still run, because the viewer may read from them until
// then. The copies go after the exit signal, and the channel itself closes last.
ZrRemoteDpxClient::~ZrRemoteDpxClient() {
    Call(ZrDpxCloseSong, 0, 0, 0);
    SignalExit();
    DropServers();
    for (int i = 0; i < 3; ++i)
        DropCopy(i);
    Close();
}

ZrRemoteDpxClient* ZrRemoteDpxClient::Create() {
    // The cast relies on the pool handing out clients of the requested kind. A pooled client keeps
    // its cached placement and its settings copies, as ReturnToPool clears neither.
    if (ZrRemoteClientBase* pooled = ZrRemotePoolTake(ZrChannelKindDpx))
        return static_cast<ZrRemoteDpxClient*>(pooled);
    return new ZrRemoteDpxClient;
}

wchar_t* ZrRemoteDpxClient::GetDescription(wchar_t* buffer, int bytes) {
    ZrStrCpy(buffer, L"RemoteDpxServer\r\n", bytes);
    if (data) {
        wchar_t path[MAX_PATH];
        if (ZrCopyPeerText(path, sizeof(path),
                           reinterpret_cast<const wchar_t*>(data + ZrDpxLibraryAt), ZrDpxPathBytes))
            ZrStrCat(buffer, path, bytes);
    }
    return buffer;
}

// Each server is told to exit before its reference is dropped. Clearing the pointers makes a
// second call harmless, as when the destructor runs after ReturnToPool.
void ZrRemoteDpxClient::DropServers() {
    for (ZrRemoteFileServer** server : {&fileServer, &folderServer}) {
        if (*server) {
            (*server)->SignalExit();
            (*server)->Release();
            *server = nullptr;
        }
    }
}

bool ZrRemoteDpxClient::ReturnToPool() {
    Call(ZrDpxCloseSong, 0, 0, 0);
    DropServers();
    // The idle command goes out before the client is in the pool, where
    // another thread may take it at once.
    Call(ZrRemoteIdleCommand, 0, 0, 0);
    ZrRemotePoolPut(this);
    return false;
}

bool ZrRemoteDpxClient::RunnerRuns() const {
    // A wait of zero milliseconds just polls the process handle: a timeout means the process has
    // not ended. A failed wait counts as not running.
    return data && peerProcess && WaitForSingleObject(peerProcess, 0) == WAIT_TIMEOUT;
}

void ZrRemoteDpxClient::DropCopy(int index) {
    free(copyPaths[index]);
    copyPaths[index] = nullptr;
    if (copies[index])
        copies[index]->Release();
    copies[index] = nullptr;
}

// Works in two passes: the first brings the copies into line with the paths in the settings, the
// second writes the record and puts the copies' paths over the originals. It needs an open
// channel, as it writes through data unchecked.
void ZrRemoteDpxClient::UpdateSettingsCopy(const ZrWrdViewerSettings& settings) {
    wchar_t path[ZrDpxPathBytes / 2];
    for (int i = 0; i < 3; ++i) {
        SettingsPath(settings, i, path);
        if (copies[i] && ZrStrCmpI(copyPaths[i], path) != 0)
            DropCopy(i);
        // A copy still held here was made for this same path and is reused, so later changes to
        // the original file's contents are not picked up.
        if (copies[i] || !path[0] || !ZrIsNotAnsiSafe(path))
            continue;
        // The viewer opens its files by ANSI path: it gets a copy whose path is ANSI-safe.
        ZrGixLocalFile* local = new ZrGixLocalFile;
        if (local->Open(path)) {
            ZrGixCloneableFile* copy = new ZrGixCloneableFile(nullptr, local, nullptr);
            const char* ansi = nullptr;
            if (copy->GetRealFileA(&ansi) && ansi && ansi[0]) {
                copies[i] = copy;
                copyPaths[i] = _wcsdup(path);
            } else {
                copy->Release();
            }
        }
        local->Release();
        // Without its path a copy could not be compared on the next update, so if _wcsdup fails
        // the copy goes too.
        if (copies[i] && !copyPaths[i])
            DropCopy(i);
    }
    unsigned char* block = data + ZrDpxSettingsAt;
    // The record has to fit the 1844 bytes that end the area (5798 + 1844 = 7642). It is copied
    // before the loop below, which would otherwise have its paths overwritten.
    memcpy(block, &settings, sizeof(settings));
    for (int i = 0; i < 3; ++i) {
        const char* ansi = nullptr;
        if (copies[i] && copies[i]->GetRealFileA(&ansi) && ansi)
            ZrAnsiToWide(reinterpret_cast<wchar_t*>(block + ZrDpxSettingsPathAt[i]), ansi,
                         ZrDpxPathBytes);
    }
}

uint64_t ZrRemoteDpxClient::Connect(const wchar_t* library, const ZrWrdViewerSettings& settings) {
    if (!library)
        return 0;
    // A runner that still runs is reused with its channel. If it has ended, the stale channel is
    // closed before a new runner starts.
    if (!RunnerRuns()) {
        if (header)
            Close();
        if (!StartRunner(L"dpx", ZrDpxRunnerBits))
            return 0;
        ZrMakeChannelName(reinterpret_cast<wchar_t*>(data + ZrDpxFileChannelAt),
                          ZrChannelNameBytes);
        ZrMakeChannelName(reinterpret_cast<wchar_t*>(data + ZrDpxFolderChannelAt),
                          ZrChannelNameBytes);
    }
    Put<uint32_t>(data, ZrDpxPositionAt, 0);
    UpdateSettingsCopy(settings);
    ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrDpxLibraryAt), library, ZrDpxPathBytes);
    return Call(ZrDpxConnect, 0, 0, 0) ? Answer() : 0;
}

// The servers must be running and their channel names published before the command goes out, since
// the runner needs them to read the song.
bool ZrRemoteDpxClient::OpenSong(const wchar_t* path, IGixFile* file, IGixFolder* folder) {
    if (!data || !path || !file)
        return false;
    // Another song on this client: the first song's servers go, so the
    // viewer never reads the old song under the new name.
    if (fileServer)
        DropServers();
    // Fresh names: those of a song served before may still be closing.
    wchar_t fileName[ZrChannelNameLetters + 1];
    wchar_t folderName[ZrChannelNameLetters + 1];
    ZrMakeChannelName(fileName, sizeof(fileName));
    ZrMakeChannelName(folderName, sizeof(folderName));
    fileServer = new ZrRemoteFileServer;
    // The player serves, the runner (the serving side of this channel) requests.
    if (!fileServer->Serve(file, nullptr, fileName, requestingId, servingId, true)) {
        // Clearing the pointer keeps the rule that a non-null fileServer is one that serves.
        fileServer->Release();
        fileServer = nullptr;
        return false;
    }
    ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrDpxFileChannelAt), fileName, ZrChannelNameBytes);
    // An empty folder name remains if there is no folder or if serving it fails; the song is then
    // opened without one.
    memset(data + ZrDpxFolderChannelAt, 0, ZrChannelNameBytes);
    if (folder) {
        folderServer = new ZrRemoteFileServer;
        if (folderServer->Serve(nullptr, folder, folderName, requestingId, servingId, true)) {
            ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrDpxFolderChannelAt), folderName,
                     ZrChannelNameBytes);
        } else {
            folderServer->Release();
            folderServer = nullptr;
        }
    }
    ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrDpxSongAt), path, ZrDpxPathBytes);
    if (!Call(ZrDpxOpenSong, 0, 0, 0))
        return false;
    if (Answer() != 0)
        return true;
    CloseSong();
    return false;
}

void ZrRemoteDpxClient::CloseSong() {
    Call(ZrDpxCloseSong, 0, 0, 0);
    if (!data)
        return;
    // Two bytes are one wide terminator, enough to make the song path read as empty.
    memset(data + ZrDpxSongAt, 0, 2);
    Put<uint32_t>(data, ZrDpxPositionAt, 0);
}

// The result tells whether the call went through; the viewer's answer is not read.
bool ZrRemoteDpxClient::SendState(uint8_t state) {
    return Call(ZrDpxSendState, state, 0, 0);
}

// No command is sent: the runner finds the new value in the shared area when it next looks.
void ZrRemoteDpxClient::SetPosition(uint32_t ms) {
    if (data)
        Put<uint32_t>(data, ZrDpxPositionAt, ms);
}

uint32_t ZrRemoteDpxClient::TakeRequest() {
    if (!data)
        return 0;
    // One exchange: a request the viewer leaves meanwhile is never lost.
    volatile LONG* request = reinterpret_cast<volatile LONG*>(data + ZrDpxRequestAt);
    return static_cast<uint32_t>(InterlockedExchange(request, 0));
}

void ZrRemoteDpxClient::GetInfoStrings(wchar_t* text1, int bytes1, wchar_t* text2, int bytes2,
                                       wchar_t* text3, int bytes3) {
    const struct {
        wchar_t* buffer;
        int bytes;
        uint32_t at;
        int fieldBytes;
    } texts[3] = {{text1, bytes1, ZrDpxLibraryAt, ZrDpxPathBytes},
                  {text2, bytes2, ZrDpxText2At, ZrDpxText2Bytes},
                  {text3, bytes3, ZrDpxText3At, ZrDpxText3Bytes}};
    for (const auto& text : texts) {
        // A buffer too small for even a terminator is left untouched; the others are emptied
        // first, so they stay empty if the field cannot be read.
        if (!text.buffer || text.bytes < 2)
            continue;
        text.buffer[0] = 0;
        if (!data)
            continue;
        // Copied whole into a private buffer first, then cut to the caller's size.
        wchar_t field[ZrDpxPathBytes / 2];
        if (ZrCopyPeerText(field, sizeof(field), reinterpret_cast<const wchar_t*>(data + text.at),
                           text.fieldBytes))
            ZrStrCpy(text.buffer, field, text.bytes);
    }
}

void ZrRemoteDpxClient::GetPlacement(int32_t* x, int32_t* y, int32_t* width, uint8_t* flag1,
                                     uint8_t* flag2) {
    // The cache changes only if the call succeeds. Otherwise the caller gets the last known
    // values, at first a width of 640 and zeros.
    if (data && Call(ZrDpxGetPlacement, 0, 0, 0)) {
        cachedX = Get<int32_t>(data, ZrDpxPlacementAt);
        cachedY = Get<int32_t>(data, ZrDpxPlacementAt + 4);
        cachedWidth = Get<int32_t>(data, ZrDpxPlacementAt + 8);
        cachedFlag1 = data[ZrDpxFlagsAt];
        cachedFlag2 = data[ZrDpxFlagsAt + 1];
    }
    if (x)
        *x = cachedX;
    if (y)
        *y = cachedY;
    if (width)
        *width = cachedWidth;
    if (flag1)
        *flag1 = cachedFlag1;
    if (flag2)
        *flag2 = cachedFlag2;
}

void ZrRemoteDpxClient::SetPlacement(int32_t x, int32_t y, int32_t width, uint8_t flag1,
                                     uint8_t flag2) {
    // The cache is filled even without a channel, so GetPlacement can return these values, but
    // Connect does not send them on later.
    cachedX = x;
    cachedY = y;
    cachedWidth = width;
    cachedFlag1 = flag1;
    cachedFlag2 = flag2;
    if (!data)
        return;
    Put<int32_t>(data, ZrDpxPlacementAt, x);
    Put<int32_t>(data, ZrDpxPlacementAt + 4, y);
    Put<int32_t>(data, ZrDpxPlacementAt + 8, width);
    data[ZrDpxFlagsAt] = flag1;
    data[ZrDpxFlagsAt + 1] = flag2;
    Call(ZrDpxSetPlacement, 0, 0, 0);
}

void ZrRemoteDpxClient::SetIcon(HICON icon) {
    if (!data || !icon)
        return;
    ICONINFO info = {};
    // GetIconInfo creates new bitmaps that belong to the caller, hence the DeleteObject calls
    // below. The icon itself is left alone.
    if (!GetIconInfo(icon, &info))
        return;
    const struct {
        HBITMAP bitmap;
        uint32_t at;
    } parts[2] = {{info.hbmColor, ZrDpxIconColourAt}, {info.hbmMask, ZrDpxIconMaskAt}};
    for (const auto& part : parts) {
        std::vector<unsigned char> image;
        unsigned char* area = data + part.at;
        // The two areas and the settings lie back to back (1702 + 2048 = 3750, 3750 + 2048 =
        // 5798), so a larger image would overwrite its neighbour. An image of 1078 bytes is
        // followed by 970 zeros, which wipes what a larger earlier icon left.
        if (part.bitmap && ZrBitmapFileImage(part.bitmap, &image) && !image.empty() &&
            image.size() <= ZrDpxIconBytes) {
            memcpy(area, image.data(), image.size());
            memset(area + image.size(), 0, ZrDpxIconBytes - image.size());
        } else {
            memset(area, 0, ZrDpxIconBytes);
        }
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    Call(ZrDpxSetIcon, 0, 0, 0);
}

// Writes the same fields as Connect, but neither starts a runner nor resets the play position.
void ZrRemoteDpxClient::ApplySettings(const wchar_t* library, const ZrWrdViewerSettings& settings) {
    if (!data || !library)
        return;
    UpdateSettingsCopy(settings);
    ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrDpxLibraryAt), library, ZrDpxPathBytes);
    Call(ZrDpxApplySettings, 0, 0, 0);
}
