// A WRD viewer for the channel tests: it shows nothing and writes one UTF-8
// line for each call into the file that ORVAN_TEST_DPX_LOG names:
//   connect <font 1>|<font 2>|<font 3> (and the first bytes of each font file)
//   open <path> <size> <first bytes> folder=<name>, close, disconnect
//   icon colour=<image size> mask=<image size> (0 for an area of zeros)
//   state <n> position <ms>, placement <x> <y> <width> <flag 1> <flag 2>
//   apply <font 1>|<font 2>|<font 3>
// A settings record whose Windows font is "refuse" is refused; a song whose
// bytes begin with "REFUSE" is refused; a state with a high nibble leaves that
// nibble as the request for the player.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/dpx_viewer_api.h"
#include "wrd/wrd_viewer_settings.h"

namespace {

const ZrDpxViewerHost* host = nullptr;
int32_t placement[3] = {100, 200, 640};
uint8_t flags[2] = {1, 0};

std::string Utf8(const wchar_t* text) {
    char buffer[2048];
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof(buffer), nullptr, nullptr);
    return bytes > 0 ? std::string(buffer, bytes - 1) : std::string();
}

void Log(const std::string& line) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ORVAN_TEST_DPX_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    if (FILE* file = _wfopen(path, L"ab")) {
        fputs(line.c_str(), file);
        fputc('\n', file);
        fclose(file);
    }
}

// The first bytes of a file the viewer opens by its ANSI path, as the
// other party's viewer does.
std::string Head(const wchar_t* path) {
    char ansi[MAX_PATH];
    if (!WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof(ansi), nullptr, nullptr))
        return "?";
    FILE* file = fopen(ansi, "rb");
    if (!file)
        return "-";
    char head[16] = {};
    const size_t got = fread(head, 1, sizeof(head) - 1, file);
    fclose(file);
    return std::string(head, got);
}

std::string Fonts(const void* block) {
    ZrWrdViewerSettings settings;
    memcpy(&settings, block, sizeof(settings));
    const wchar_t* fonts[3] = {settings.FontX2Font01, settings.FontX2Font02, settings.FontX2Font03};
    std::string text;
    for (int i = 0; i < 3; ++i) {
        wchar_t path[260];
        memcpy(path, fonts[i], sizeof(path));
        path[259] = 0;
        text += (i ? "|" : "") + Utf8(path);
        if (path[0])
            text += "=" + Head(path);
    }
    return text;
}

uint32_t ImageSize(const void* image) {
    uint32_t size;
    memcpy(&size, static_cast<const char*>(image) + 2, 4);
    return size;
}

int32_t __cdecl Connect(const ZrDpxViewerHost* viewerHost, const void* settings, wchar_t* text2,
                        int bytes2, wchar_t* text3, int bytes3) {
    host = viewerHost;
    ZrWrdViewerSettings copy;
    memcpy(&copy, settings, sizeof(copy));
    Log("connect " + Fonts(settings));
    if (wcscmp(copy.WindowsFont, L"refuse") == 0)
        return 0;
    wcsncpy(text2, L"Test WRD viewer", bytes2 / 2 - 1);
    text2[bytes2 / 2 - 1] = 0;
    wcsncpy(text3, L"for the channel tests", bytes3 / 2 - 1);
    text3[bytes3 / 2 - 1] = 0;
    return 1;
}

int32_t __cdecl OpenSong(const wchar_t* path, IGixFile* file, IGixFolder* folder) {
    std::string bytes;
    char buffer[4096];
    file->Seek(0, GixSeekBegin);
    for (uint32_t got; (got = file->Read(buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, got);
    wchar_t name[260] = L"";
    if (folder)
        folder->GetName(name, sizeof(name));
    Log("open " + Utf8(path) + " " + std::to_string(bytes.size()) + " " + bytes.substr(0, 12) +
        " folder=" + Utf8(name));
    return bytes.compare(0, 6, "REFUSE") == 0 ? 0 : 1;
}

void __cdecl CloseSong() {
    Log("close");
}

void __cdecl SetIcon(const void* colour, const void* mask, int) {
    Log("icon colour=" + std::to_string(ImageSize(colour)) +
        " mask=" + std::to_string(ImageSize(mask)));
}

void __cdecl SetState(uint8_t state) {
    Log("state " + std::to_string(state) + " position " +
        std::to_string(host->GetPosition(host->context)));
    if (state >> 4)
        host->LeaveRequest(host->context, state >> 4);
}

void __cdecl GetPlacement(int32_t* x, int32_t* y, int32_t* width, uint8_t* flag1, uint8_t* flag2) {
    *x = placement[0];
    *y = placement[1];
    *width = placement[2];
    *flag1 = flags[0];
    *flag2 = flags[1];
}

void __cdecl SetPlacement(int32_t x, int32_t y, int32_t width, uint8_t flag1, uint8_t flag2) {
    placement[0] = x;
    placement[1] = y;
    placement[2] = width;
    flags[0] = flag1;
    flags[1] = flag2;
    Log("placement " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
        " " + std::to_string(flag1) + " " + std::to_string(flag2));
}

void __cdecl ApplySettings(const void* settings) {
    Log("apply " + Fonts(settings));
}

void __cdecl Disconnect() {
    Log("disconnect");
    host = nullptr;
}

}  // namespace

extern "C" int32_t __cdecl ZrDpxGetViewer(ZrDpxViewerCalls* calls) {
    if (!calls || calls->size != sizeof(ZrDpxViewerCalls))
        return 0;
    calls->Connect = &Connect;
    calls->OpenSong = &OpenSong;
    calls->CloseSong = &CloseSong;
    calls->SetIcon = &SetIcon;
    calls->SetState = &SetState;
    calls->GetPlacement = &GetPlacement;
    calls->SetPlacement = &SetPlacement;
    calls->ApplySettings = &ApplySettings;
    calls->Disconnect = &Disconnect;
    return 1;
}
