// A program that stands in for the outside programs the player starts: it
// appends its command line (UTF-8, one line) to "<its own path>.log" and ends.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring log = std::wstring(self) + L".log";
    const wchar_t* line = GetCommandLineW();
    char bytes[8192] = "";
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof(bytes) - 2, nullptr, nullptr);
    if (length <= 0)
        return 1;
    bytes[length - 1] = '\n';
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
    return 0;
}
