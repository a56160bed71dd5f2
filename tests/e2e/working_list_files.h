// The player's working list and its state file, written from outside as the
// player writes them at its close: for scenarios and benches that start the
// player on a list of a given length.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace working_list_files {

inline std::wstring CacheFolder(const std::wstring& settingsFolder) {
    return settingsFolder + L"cache\\";
}

inline std::wstring WorkingList(const std::wstring& settingsFolder) {
    return CacheFolder(settingsFolder) + L"default.zrmu";
}

inline std::wstring State(const std::wstring& settingsFolder) {
    return CacheFolder(settingsFolder) + L"playdone_{D2767777-CBEA-4F0F-B5AE-545CDF483881}.bin";
}

// An unnamed list of count entries "C:\<100 d>\song<n>.mpc" (songs that need
// not exist) and its state: no list file, no time, no played marks. The
// cache folder must exist. False when a file could not be written whole.
inline bool Write(const std::wstring& settingsFolder, uint32_t count) {
    HANDLE file = CreateFileW(WorkingList(settingsFolder).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring folder(100, L'd');
    const std::wstring tail =
        L"\r\n1:\r\n2:\r\n3:\r\n4:-1\r\n5:\r\n6:0\r\n7:0\r\n8:0\r\n9:0\r\nA:0\r\n@\r\n";
    std::wstring text = L"\xFEFFZrMIDI Player Play List\r\n";
    bool whole = true;
    auto flush = [&] {
        const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        DWORD written = 0;
        whole = whole && WriteFile(file, text.data(), bytes, &written, nullptr) && written == bytes;
        text.clear();
    };
    for (uint32_t i = 0; i < count; ++i) {
        text += L"0:C:\\" + folder + L"\\song" + std::to_wstring(i) + L".mpc" + tail;
        if (text.size() > (1u << 20))
            flush();
    }
    flush();
    CloseHandle(file);
    // Name length, time (8 bytes), modified flag, the count of words of
    // marks and the words: one bit an entry and a word more.
    std::string state(4 + 8 + 1, '\0');
    const uint32_t words = count / 32 + 1;
    state.append(reinterpret_cast<const char*>(&words), 4);
    state.append(size_t(words) * 4, '\0');
    file = CreateFileW(State(settingsFolder).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    whole = whole && WriteFile(file, state.data(), DWORD(state.size()), &written, nullptr) &&
            written == state.size();
    CloseHandle(file);
    return whole;
}

// A state file no player could have written: a name length past any.
inline bool Damage(const std::wstring& settingsFolder) {
    HANDLE file = CreateFileW(State(settingsFolder).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const char bytes[] = "\xFF\xFF\xFF\xFFgarbage";
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes, sizeof(bytes) - 1, &written, nullptr) &&
                       written == sizeof(bytes) - 1;
    CloseHandle(file);
    return whole;
}

}  // namespace working_list_files
