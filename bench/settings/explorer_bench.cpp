// The media explorer's file list over a folder of 10,000 play lists: the time
// from the request to the first row and to the last, and the longest time
// the main thread served no message meanwhile (a 1 ms timer measures the
// gaps between its ticks, which the listing's pump serves).
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "settings/explorer/file_view.h"
#include "ui/application.h"
#include "ui/form.h"

namespace {

constexpr int FileCount = 10000;

double lastTick = 0;
double longestGap = 0;
double firstRow = 0;
double start = 0;
TZrFileView* watched = nullptr;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = NowMs();
    if (lastTick > 0 && now - lastTick > longestGap)
        longestGap = now - lastTick;
    lastTick = now;
    if (firstRow == 0 && watched && watched->ItemCount() > 0)
        firstRow = now - start;
}

}  // namespace

int main() {
    Application.Initialize();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"OrvanExplorerBench" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < FileCount; ++i) {
        const std::wstring path = folder + L"\\list" + std::to_wstring(i) + L".m3u";
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    TForm form;
    TFormArgs formArgs;
    formArgs.className = L"TFrmExplorerBench";
    form.Create(formArgs);
    TZrFileView view;
    TWindowArgs args;
    args.parent = &form;
    args.align = alClient;
    view.Create(args);
    watched = &view;

    ZrFVRequest* request = new ZrFVRequest;
    SHParseDisplayName(folder.c_str(), nullptr, &request->itemIds, 0, nullptr);
    SHGetDesktopFolder(&request->folder);
    IShellFolder* bound = nullptr;
    if (SUCCEEDED(request->folder->BindToObject(request->itemIds, nullptr, IID_IShellFolder,
                                                reinterpret_cast<void**>(&bound)))) {
        request->folder->Release();
        request->folder = bound;
    }
    request->folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS,
                                 &request->enumerator);
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
    start = NowMs();
    lastTick = start;
    SendMessageW(view.Handle(), ZrMsgListRequest, 0, LPARAM(request));
    const double last = NowMs() - start;
    KillTimer(nullptr, timer);

    std::printf("explorer_folder_rows: %d rows\n", view.ItemCount());
    std::printf("explorer_folder_first_row: %.1f ms\n", firstRow);
    std::printf("explorer_folder_last_row: %.1f ms\n", last);
    std::printf("explorer_folder_longest_stall: %.1f ms\n", longestGap);

    for (int i = 0; i < FileCount; ++i)
        DeleteFileW((folder + L"\\list" + std::to_wstring(i) + L".m3u").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
