// midiflat IN OUT LOOPS FADE FLAGS MAP: loads a MIDI song as the player does
// and writes the flat format-0 Standard MIDI File that plug-ins receive.
// FLAGS: 0 no fade and no extra pass, 1 the fade in the file, 2 an extra
// pass. Exit 0, or 2 with a message.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "midi/midi_data.h"
#include "midi/midi_memory_file.h"

namespace {

int Fail(const wchar_t* message, const wchar_t* path) {
    std::fwprintf(stderr, L"midiflat: %ls %ls\n", message, path);
    return 2;
}

bool ReadWhole(const wchar_t* path, std::vector<uint8_t>& bytes) {
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < 0x7FFFFFFF;
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() || (ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    CloseHandle(h);
    return ok;
}

bool WriteWhole(const wchar_t* path, const void* data, uint64_t size) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(h, data, DWORD(size), &written, nullptr) && written == size;
    CloseHandle(h);
    return ok;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 7)
        return Fail(L"usage:", L"midiflat IN OUT LOOPS FADE FLAGS MAP");
    std::vector<uint8_t> bytes;
    if (!ReadWhole(argv[1], bytes))
        return Fail(L"cannot read", argv[1]);
    int loops = _wtoi(argv[3]);
    int fade = _wtoi(argv[4]);
    int flags = _wtoi(argv[5]);
    int map = _wtoi(argv[6]);
    IGixFile* file = ZrMidiMemoryFile::Create(std::move(bytes), L"song.mid");
    ZrMidiData data;
    bool loaded = data.Load(file, nullptr, nullptr, 0, fade, loops);
    file->Release();
    if (!loaded)
        return Fail(L"not a MIDI song:", argv[1]);
    IGixFile* flat = nullptr;
    if (!data.WriteSmf(&flat, map, fade, loops, flags == 1, flags == 2))
        return Fail(L"nothing written for", argv[1]);
    const void* out = nullptr;
    uint64_t size = 0;
    bool ok = flat->GetBuffer(&out, &size) && WriteWhole(argv[2], out, size);
    flat->Release();
    LocalFree(argv);
    return ok ? 0 : Fail(L"cannot write", argv[2]);
}
