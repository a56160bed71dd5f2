// A first instance of the player that stops answering: it takes the player's
// two names (the mutexes and the main window class), shows its window and then
// sleeps without taking messages, until it is ended.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    HANDLE first = CreateMutexW(nullptr, TRUE, L"Orvane Player");
    HANDLE second = CreateMutexW(nullptr, TRUE, L"Orvane Player64");
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TFrmMIDI";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"TFrmMIDI", L"Orvane Player", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                  200, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    Sleep(120000);
    CloseHandle(second);
    CloseHandle(first);
    return 0;
}
