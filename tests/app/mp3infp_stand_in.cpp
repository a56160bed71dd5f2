// Stands in for the optional tag library mp3infp.dll: its wide property
// sheet call appends "<flag> <path>" (UTF-8) to "<its own path>.log".
#include <windows.h>

#include <string>

namespace {

HMODULE self = nullptr;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) DWORD WINAPI
    mp3infp_ViewPropW(HWND, const wchar_t* path, DWORD flag) {
    wchar_t module[MAX_PATH] = L"";
    GetModuleFileNameW(self, module, MAX_PATH);
    const std::wstring line = std::to_wstring(flag) + L" " + (path ? path : L"") + L"\n";
    char bytes[4096] = "";
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, bytes, sizeof(bytes), nullptr, nullptr);
    HANDLE file =
        CreateFileW((std::wstring(module) + L".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || length <= 1)
        return 0;
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(length - 1), &written, nullptr);
    CloseHandle(file);
    return 1;
}
