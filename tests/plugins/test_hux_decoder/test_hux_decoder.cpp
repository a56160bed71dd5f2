// A decoder of the older interface for the host tests. Its recipe is the
// text file "<library name>.recipe" beside the library, one "key=value" a line:
//   version (interface version), plugin (plug-in version), reentrancy;
//   exts ('/'-separated, with dots); rate, channels, format, length (ms, -1
//   not given), seek, preferred (bytes per Render), endless, songs (above 0:
//   a multi-song file of that many songs of one second each); config
//   (modal: the settings window closes before hux_Config returns; open: it
//   stays open and closes itself after 200 ms; stuck: it stays open);
//   calllog (a file that gets one line per call the host makes).
// Rendered frames count: the left sample is the frame index divided by 2^20,
// the others hold 0.5. Calls with a null handle are logged with "null".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gix/abi/gix_library_unload.h"
#include "gix/abi/hux_api.h"
#include "tests/plugins/test_recipe.h"

namespace {

// These defaults hold for any key the recipe leaves out, and for all of them when there is no
// recipe file: one second of 16-bit stereo at 44100 Hz.
struct Recipe {
    uint32_t version = HuxInterfaceVersion;
    uint32_t plugin = 1;
    uint32_t reentrancy = 7;
    char exts[256] = ".thx";
    uint32_t rate = 44100;
    uint32_t channels = 2;
    // The magnitude is the bits per sample and a negative sign marks floating point, so -32 is
    // float and -64 is double.
    int32_t format = 16;
    // A recipe's -1 wraps to 4294967295 here, so a song whose length is not given also gets a huge
    // frame count in Open.
    uint32_t length = 1000;
    uint32_t seek = 1;
    uint32_t preferred = 4096;
    uint32_t endless = 0;
    uint32_t songs = 0;
    char config[16] = "modal";
    wchar_t callLog[MAX_PATH] = L"";
};

// Both fields count frames, not bytes or milliseconds. The position must never pass the frame
// count, because Render subtracts the two unsigned values.
struct Song {
    uint64_t position;
    uint64_t frames;
};

Recipe recipe;
HuxModule module;
// Holds at most 15 extensions, since the last slot is kept for the null that ends the list.
const char* extensionList[16];
HMODULE self = nullptr;

// Turns a handle into a number for the log, so that a Close line can be matched with its Opened
// line; null becomes 0.
unsigned long long Id(void* handle) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle));
}

void ReadRecipe() {
    ReadTestRecipe(self, [](const TestRecipeLine& line) {
        line.Number(L"version", &recipe.version);
        line.Number(L"plugin", &recipe.plugin);
        line.Number(L"reentrancy", &recipe.reentrancy);
        line.Text(L"exts", recipe.exts);
        line.Number(L"rate", &recipe.rate);
        line.Number(L"channels", &recipe.channels);
        line.Number(L"format", &recipe.format);
        line.Number(L"length", &recipe.length);
        line.Number(L"seek", &recipe.seek);
        line.Number(L"preferred", &recipe.preferred);
        line.Number(L"endless", &recipe.endless);
        line.Number(L"songs", &recipe.songs);
        line.Text(L"config", recipe.config);
        line.Text(L"calllog", recipe.callLog);
    });
}

// Two channels of format -32 give 2 * 32 / 8 = 8 bytes. The result is 0 when the recipe has no
// channels, which Render must check before dividing.
uint32_t FrameBytes() {
    const int32_t width = recipe.format < 0 ? -recipe.format : recipe.format;
    return recipe.channels * static_cast<uint32_t>(width) / 8;
}

// Integer formats scale to the positive maximum and cut off the fraction: 0.5 becomes 16383 in 16
// bits. The copies go through memcpy because the target need not be aligned.
void WriteSample(unsigned char* at, double value) {
    switch (recipe.format) {
    case -64: memcpy(at, &value, 8); break;
    case -32: {
        const float f = static_cast<float>(value);
        memcpy(at, &f, 4);
        break;
    }
    case 16: {
        const int16_t s = static_cast<int16_t>(value * 32767.0);
        memcpy(at, &s, 2);
        break;
    }
    case 24: {
        // Three bytes, lowest first: 0.5 becomes 4194303, stored as FF FF 3F.
        const int32_t s = static_cast<int32_t>(value * 8388607.0);
        at[0] = static_cast<unsigned char>(s);
        at[1] = static_cast<unsigned char>(s >> 8);
        at[2] = static_cast<unsigned char>(s >> 16);
        break;
    }
    case 32: {
        const int32_t s = static_cast<int32_t>(value * 2147483647.0);
        memcpy(at, &s, 4);
        break;
    }
    // Unsigned samples centred on 128, so 0.5 becomes 191.
    default: at[0] = static_cast<unsigned char>(128 + value * 127.0);
    }
}

void HUX_CALL Init() {
    AppendTestLog(recipe.callLog, "Init");
}

void HUX_CALL Deinit() {
    AppendTestLog(recipe.callLog, "Deinit");
}

// Logs the rate and format the host passed in before overwriting them with the recipe's. The path
// is only logged, never opened. The returned Song belongs to the host until it calls Close.
void* HUX_CALL Open(const char* path, HuxSoundInfo* info) {
    AppendTestLog(recipe.callLog, "Open %s %u %d", path, info->sampleRate, info->sampleFormat);
    // Widened before multiplying, as 1000 ms * 44100 already comes near the 32-bit limit and
    // longer songs would overflow it.
    Song* song = new Song{0, static_cast<uint64_t>(recipe.length) * recipe.rate / 1000};
    info->sampleRate = recipe.rate;
    info->channels = recipe.channels;
    info->sampleFormat = recipe.format;
    info->length = recipe.length;
    info->canSeek = recipe.seek;
    info->preferredBytes = recipe.preferred;
    info->endless = recipe.endless;
    // The length covers all songs together while the handle plays just one: with songs=3 and a
    // rate of 44100, the host is told 3000 ms but Render ends after 44100 frames.
    if (recipe.songs) {
        info->multiSong = 1;
        info->length = recipe.songs * 1000;
        song->frames = recipe.rate;
    }
    AppendTestLog(recipe.callLog, "Opened %llu", Id(song));
    return song;
}

void HUX_CALL Close(void* handle) {
    AppendTestLog(recipe.callLog, "Close %llu", Id(handle));
    delete static_cast<Song*>(handle);
}

// Writes whole frames only and returns the bytes written: 10 bytes at 4 per frame yield 8. At the
// song's end it returns 0. Only calls with a null handle are logged.
uint32_t HUX_CALL Render(void* handle, void* buffer, uint32_t bytes) {
    if (!handle) {
        AppendTestLog(recipe.callLog, "Render null %u", bytes);
        return 0;
    }
    Song* song = static_cast<Song*>(handle);
    const uint32_t frameBytes = FrameBytes();
    if (frameBytes == 0)
        return 0;
    uint64_t count = bytes / frameBytes;
    if (count > song->frames - song->position)
        count = song->frames - song->position;
    const int width = (recipe.format < 0 ? -recipe.format : recipe.format) / 8;
    unsigned char* at = static_cast<unsigned char*>(buffer);
    for (uint64_t f = 0; f < count; ++f) {
        // The left value comes from the absolute frame index, so it shows where a seek landed:
        // frame 524288 gives 0.5. In 16 bits about 32 neighbouring frames share one value; the
        // float format separates them.
        for (uint32_t c = 0; c < recipe.channels; ++c, at += width)
            WriteSample(at, c == 0 ? static_cast<double>(song->position + f) / 1048576.0 : 0.5);
    }
    song->position += count;
    return static_cast<uint32_t>(count * frameBytes);
}

// Returns the position reached, which can differ from the one asked for: in a 1000 ms song at
// 44100 Hz, 1500 is held to 1000, and 1 becomes frame 44, which converts back to 0. The recipe's
// seek value is not consulted here.
uint32_t HUX_CALL SetPosition(void* handle, uint32_t milliseconds) {
    AppendTestLog(recipe.callLog, "SetPosition %s %u", handle ? "song" : "null", milliseconds);
    if (!handle)
        return 0;
    Song* song = static_cast<Song*>(handle);
    // For a multi-song file any argument rewinds to the start of the one-second song and is
    // returned unchanged.
    if (recipe.songs) {
        song->position = 0;
        return milliseconds;
    }
    if (recipe.rate == 0)
        return 0;
    song->position = static_cast<uint64_t>(milliseconds) * recipe.rate / 1000;
    if (song->position > song->frames)
        song->position = song->frames;
    return static_cast<uint32_t>(song->position * 1000 / recipe.rate);
}

// strtok cuts recipe.exts in place and the list points into it, so the recipe must be read before
// this runs and its text left alone afterwards.
void FillModule() {
    int count = 0;
    for (char* at = strtok(recipe.exts, "/"); at && count < 15; at = strtok(nullptr, "/"))
        extensionList[count++] = at;
    extensionList[count] = nullptr;
    module.interfaceVersion = recipe.version;
    module.pluginVersion = recipe.plugin;
    module.credits = "Orvanplay tests";
    module.description = "Older test decoder";
    module.extensions = extensionList;
    module.reentrancy = recipe.reentrancy;
    module.Init = Init;
    module.Deinit = Deinit;
    module.Open = Open;
    module.Close = Close;
    module.Render = Render;
    module.SetPosition = SetPosition;
}

const wchar_t SettingsTitle[] = L"hux test settings";

// A window timer repeats until killed, so it is stopped before the window goes.
void CALLBACK CloseSettings(HWND window, UINT, UINT_PTR timer, DWORD) {
    KillTimer(window, timer);
    DestroyWindow(window);
}

}  // namespace

// The order matters: ReadRecipe finds its file through self, and FillModule copies what ReadRecipe
// stored.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        ReadRecipe();
        FillModule();
    }
    if (reason == DLL_PROCESS_DETACH)
        ZrReleaseRuntimeOnUnload(reserved);
    return TRUE;
}

// Hands out the same static structure on each call; it is valid only while the library stays
// loaded.
extern "C" const HuxModule* HUX_CALL hux_GetTestModule() {
    return &module;
}

extern "C" intptr_t HUX_CALL hux_Config(void* reserved1, void* reserved2, intptr_t reserved3) {
    AppendTestLog(recipe.callLog, "Config %llu %llu %lld", Id(reserved1), Id(reserved2),
                  static_cast<long long>(reserved3));
    // Created without WS_VISIBLE, so it never appears on screen, though it can still be found by
    // its title.
    HWND window = CreateWindowExW(0, L"STATIC", SettingsTitle, WS_OVERLAPPED, 0, 0, 100, 100,
                                  nullptr, nullptr, self, nullptr);
    // The timer of "open" fires only if the calling thread dispatches messages after this returns.
    // Any value other than "modal" and "open" leaves the window standing.
    if (!strcmp(recipe.config, "modal"))
        DestroyWindow(window);
    else if (!strcmp(recipe.config, "open"))
        SetTimer(window, 1, 200, CloseSettings);
    return 0;
}

// The title is what follows the last backslash, or the whole path if there is none. One tag goes
// through the narrow setter and the other through the wide one.
extern "C" uint32_t HUX_CALL hux_GetTestTagInfo(const char* path, IHuxTagInfo* tags) {
    AppendTestLog(recipe.callLog, "Tags %s", path);
    const char* name = strrchr(path, '\\');
    tags->SetValueA("Title", name ? name + 1 : path);
    tags->SetValueW("Artist", L"Older plug-in");
    return 1;
}
