// zrrungix "<runner path>" "<channel name>" <kind word> <player process id>
// Serves one channel for the player and ends with it: after the idle
// time-out, when the player gives the channel up, or when the player ends.
// "runtime_path": the second argument names the player's 520-byte mapping
// that receives the path of the C run time this build loads.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>

#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "gix/remote/remote_channel.h"
#include "runner/decoder_server.h"
#include "runner/converter_server.h"
#include "runner/device_server.h"
#include "runner/dpx_server.h"
#include "runner/help_server.h"
#include "runner/player_server.h"
#include "runner/unarc_server.h"

namespace {

int WriteRuntimePath(const wchar_t* mappingName) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, mappingName);
    if (!mapping)
        return 2;
    wchar_t* view = static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 520));
    if (view) {
        view[0] = 0;
        HMODULE runtime =
            LoadLibraryExW(L"vcruntime140_1.dll", nullptr,
                           LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (runtime) {
            wchar_t path[MAX_PATH];
            const DWORD length = GetModuleFileNameW(runtime, path, MAX_PATH);
            if (length > 0 && length < MAX_PATH)
                ZrStrCpy(view, path, 520);
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 4) {
        if (arguments)
            LocalFree(arguments);
        return 1;
    }
    const wchar_t* channel = arguments[1];
    const wchar_t* kind = arguments[2];
    const DWORD playerId = static_cast<DWORD>(wcstoul(arguments[3], nullptr, 10));
    if (!wcscmp(kind, L"runtime_path")) {
        const int code = WriteRuntimePath(channel);
        LocalFree(arguments);
        return code;
    }
    ZrAppInit();
    ZrRemoteInRunner();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ZrRemoteServerBase* server = nullptr;
    if (!wcscmp(kind, L"decoder"))
        server = new ZrRunnerDecoderServer;
    else if (!wcscmp(kind, L"player"))
        server = new ZrRunnerPlayerServer;
    else if (!wcscmp(kind, L"device"))
        server = new ZrRunnerDeviceServer;
    else if (!wcscmp(kind, L"converter"))
        server = new ZrRunnerConverterServer;
    else if (!wcscmp(kind, L"unarc"))
        server = new ZrRunnerUnArcServer;
#ifdef _WIN64
    else if (!wcscmp(kind, L"help"))
        server = new ZrRunnerHelpServer;
#endif
    else if (!wcscmp(kind, L"dpx") && ZrRunnerDpxServer::Hosts())
        server = new ZrRunnerDpxServer;
    int code = 1;
    if (server && server->Open(channel, GetCurrentProcessId(), playerId, false)) {
        server->Start(true);
        server->WaitEnd(INFINITE);
        code = 0;
    }
    if (server)
        server->Release();
    LocalFree(arguments);
    CoUninitialize();
    ZrAppDone();
    return code;
}
