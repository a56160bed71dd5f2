/*
 * Hosts a viewer library loaded from a path the player gives, and passes the player's commands on
 * to it. Dispatch ignores everything but a connect until Connect has loaded the library through
 * LoadLibraryAt and the viewer has accepted the connection. Larger arguments and results travel
 * through the shared data block, where the viewer's callbacks in the host table also read the
 * position and leave requests. Unload takes things down in reverse order: song, connection,
 * library.
 */
#include "runner/dpx_server.h"

#include <shlwapi.h>

#include <cstring>

#include "base/text/zr_string.h"
#include "base/threads/scope_guards.h"
#include "gix/remote/remote_dpx_client.h"
#include "runner/served_objects.h"

namespace {

// Exchanging 0 for 0 never alters the word; the call is made for the value it returns.
uint32_t LoadWord(const unsigned char* at) {
    // The player writes these words at any time: one aligned read each.
    return static_cast<uint32_t>(InterlockedCompareExchange(
        reinterpret_cast<volatile LONG*>(const_cast<unsigned char*>(at)), 0, 0));
}

}  // namespace

// The callbacks are static, so context carries this object to them. Connect hands the viewer a
// pointer to host itself, which therefore has to stay valid while connected.
ZrRunnerDpxServer::ZrRunnerDpxServer() : ZrRemoteServerBase(ZrChannelDataDpx, ZrChannelKindDpx) {
    host.context = this;
    host.GetPosition = &GetPosition;
    host.LeaveRequest = &LeaveRequest;
}

ZrRunnerDpxServer::~ZrRunnerDpxServer() {
    Unload();
}

// With _WIN64 the variable must be exactly 1: a value of 10 has length 2 and does not count.
bool ZrRunnerDpxServer::Hosts() {
#ifdef _WIN64
    wchar_t value[4];
    return GetEnvironmentVariableW(L"ORVAN_TEST_DPX_HOST", value, 4) == 1 && value[0] == L'1';
#else
    return true;
#endif
}

// The destructor unloads as well; that second call finds nothing connected or loaded.
void ZrRunnerDpxServer::OnStop() {
    Unload();
}

uint32_t ZrRunnerDpxServer::GetPosition(void* context) {
    ZrRunnerDpxServer* self = static_cast<ZrRunnerDpxServer*>(context);
    return self->data ? LoadWord(self->data + ZrDpxPositionAt) : 0;
}

// The exchange replaces a code that is still there, so only the latest request is kept.
void ZrRunnerDpxServer::LeaveRequest(void* context, uint32_t code) {
    ZrRunnerDpxServer* self = static_cast<ZrRunnerDpxServer*>(context);
    if (self->data)
        InterlockedExchange(reinterpret_cast<volatile LONG*>(self->data + ZrDpxRequestAt),
                            static_cast<LONG>(code));
}

// The viewer is told before the file and folder are released, as it may still be using them. With
// neither held, the viewer is not called.
void ZrRunnerDpxServer::CloseSong() {
    if (connected && calls.CloseSong && (songFile || songFolder))
        calls.CloseSong();
    if (songFile)
        songFile->Release();
    if (songFolder)
        songFolder->Release();
    songFile = nullptr;
    songFolder = nullptr;
}

// The table is cleared along with the library because its entries point into that library's code.
void ZrRunnerDpxServer::Unload() {
    CloseSong();
    if (connected && calls.Disconnect)
        calls.Disconnect();
    connected = false;
    memset(&calls, 0, sizeof(calls));
    if (library)
        FreeLibrary(library);
    library = nullptr;
    libraryPath[0] = 0;
}

// The same path again keeps the loaded library and its connection. Another path unloads the old
// one first, so a failure here leaves no library at all.
bool ZrRunnerDpxServer::LoadLibraryAt(const wchar_t* path) {
    if (library && ZrStrCmpI(path, libraryPath) == 0)
        return true;
    Unload();
    // A full path only: never a library found by name on the search path.
    if (!path[0] || PathIsRelativeW(path))
        return false;
    {
        ZrErrorModeGuard quiet;
        // With this flag the library's own dependencies are looked for in its folder, which needs
        // the full path checked above.
        library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (!library)
        return false;
    auto get = reinterpret_cast<ZrDpxGetViewerProc>(
        reinterpret_cast<void*>(GetProcAddress(library, ZrDpxGetViewerName)));
    ZrDpxViewerCalls table = {};
    table.size = sizeof(table);
    // The viewer must leave size as it was set and fill in every entry, so Dispatch can call them
    // without testing each one.
    if (!get || !get(&table) || table.size != sizeof(table) || !table.Connect || !table.OpenSong ||
        !table.CloseSong || !table.SetIcon || !table.SetState || !table.GetPlacement ||
        !table.SetPlacement || !table.ApplySettings || !table.Disconnect) {
        FreeLibrary(library);
        library = nullptr;
        return false;
    }
    calls = table;
    ZrStrCpy(libraryPath, path, sizeof(libraryPath));
    return true;
}

bool ZrRunnerDpxServer::Connect() {
    wchar_t path[MAX_PATH];
    if (!ZrCopyPeerText(path, sizeof(path), reinterpret_cast<const wchar_t*>(data + ZrDpxLibraryAt),
                        ZrDpxPathBytes) ||
        !LoadLibraryAt(path))
        return false;
    // Reached when the same library was kept; a change of library has already disconnected in
    // Unload.
    if (connected) {
        CloseSong();
        calls.Disconnect();
        connected = false;
    }
    // A private copy: the player can change the block while the viewer reads it.
    ZrWrdViewerSettings settings;
    memcpy(&settings, data + ZrDpxSettingsAt, sizeof(settings));
    // Zeroed, so a viewer that writes nothing gives empty texts. The last letter is forced to zero
    // after the call, so the player finds an end even in a full buffer.
    wchar_t text2[ZrDpxText2Bytes / 2] = {};
    wchar_t text3[ZrDpxText3Bytes / 2] = {};
    connected = calls.Connect(&host, &settings, text2, sizeof(text2), text3, sizeof(text3)) != 0;
    text2[ZrDpxText2Bytes / 2 - 1] = 0;
    text3[ZrDpxText3Bytes / 2 - 1] = 0;
    memcpy(data + ZrDpxText2At, text2, sizeof(text2));
    memcpy(data + ZrDpxText3At, text3, sizeof(text3));
    // The first information text: the library as it was loaded.
    wchar_t loaded[MAX_PATH];
    // A length of MAX_PATH means the path was cut off; the player's own text then stays in the
    // field.
    const DWORD length = GetModuleFileNameW(library, loaded, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrDpxLibraryAt), loaded, ZrDpxPathBytes);
    return connected;
}

// The old song is closed even when the new one then fails to open.
bool ZrRunnerDpxServer::OpenSong() {
    CloseSong();
    if (!connected)
        return false;
    wchar_t path[MAX_PATH];
    wchar_t fileName[ZrChannelNameLetters + 1];
    wchar_t folderName[ZrChannelNameLetters + 1];
    if (!ZrCopyPeerText(path, sizeof(path), reinterpret_cast<const wchar_t*>(data + ZrDpxSongAt),
                        ZrDpxPathBytes) ||
        !ZrCopyPeerChannelName(fileName, data + ZrDpxFileChannelAt))
        return false;
    // The folder is optional, unlike the file: an unusable name becomes an empty one and the open
    // goes on.
    if (!ZrCopyPeerChannelName(folderName, data + ZrDpxFolderChannelAt))
        folderName[0] = 0;
    if (!ZrAttachServedFileAndFolder(fileName, folderName, requestingId, servingId, &songFile,
                                     &songFolder))
        return false;
    if (calls.OpenSong(path, songFile, songFolder))
        return true;
    CloseSong();
    return false;
}

void ZrRunnerDpxServer::Dispatch() {
    const int32_t command = header->command;
    const uint64_t argument = header->argument1;
    header->argument3 = 0;
    if (command != ZrDpxConnect && !connected)
        return;
    switch (command) {
    case ZrDpxConnect: header->argument3 = Connect() ? 1 : 0; break;
    case ZrDpxOpenSong: header->argument3 = OpenSong() ? 1 : 0; break;
    case ZrDpxCloseSong: CloseSong(); break;
    case ZrDpxSetIcon: {
        // Copied first, so the viewer does not read pixels the player may be changing.
        unsigned char colour[ZrDpxIconBytes];
        unsigned char mask[ZrDpxIconBytes];
        memcpy(colour, data + ZrDpxIconColourAt, sizeof(colour));
        memcpy(mask, data + ZrDpxIconMaskAt, sizeof(mask));
        calls.SetIcon(colour, mask, ZrDpxIconBytes);
        break;
    }
    // Only the low byte is passed on: 0x102 arrives as 2.
    case ZrDpxSendState: calls.SetState(static_cast<uint8_t>(argument)); break;
    // The zeros are what the player gets for a value the viewer does not fill in. In the block x
    // is at offset 0, y at 4 and width at 8, as ZrDpxSetPlacement reads them back.
    case ZrDpxGetPlacement: {
        int32_t x = 0, y = 0, width = 0;
        uint8_t flag1 = 0, flag2 = 0;
        calls.GetPlacement(&x, &y, &width, &flag1, &flag2);
        memcpy(data + ZrDpxPlacementAt, &x, 4);
        memcpy(data + ZrDpxPlacementAt + 4, &y, 4);
        memcpy(data + ZrDpxPlacementAt + 8, &width, 4);
        data[ZrDpxFlagsAt] = flag1;
        data[ZrDpxFlagsAt + 1] = flag2;
        break;
    }
    case ZrDpxSetPlacement: {
        int32_t x, y, width;
        memcpy(&x, data + ZrDpxPlacementAt, 4);
        memcpy(&y, data + ZrDpxPlacementAt + 4, 4);
        memcpy(&width, data + ZrDpxPlacementAt + 8, 4);
        calls.SetPlacement(x, y, width, data[ZrDpxFlagsAt], data[ZrDpxFlagsAt + 1]);
        break;
    }
    case ZrDpxApplySettings: {
        ZrWrdViewerSettings settings;
        memcpy(&settings, data + ZrDpxSettingsAt, sizeof(settings));
        calls.ApplySettings(&settings);
        break;
    }
    default: break;
    }
}
