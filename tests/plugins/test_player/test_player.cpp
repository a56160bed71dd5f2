// A configurable player for the host tests. Its recipe is the text file
// "<library name>.recipe" beside the library, one "key=value" a line:
//   interface, version, limit, tags, config (numbers); exts, multi
//   (extension lists); songs; length (ms of each song); openfail (fail
//   Open); selected (what Select answers instead of the song asked for);
//   selectfail (Select answers 0 without its information);
//   tick (ms the clock moves at each GetPosition and at nothing else; 0:
//   the real clock); width, height (the video size Select reports); looplen
//   (ms of the loop Select reports: the plug-in loops the song by itself);
//   log (a file that gets one line per call: "<Call> <arguments> ->
//   <result>", and after an Open "Bytes <size of the file>"); keep (a file
//   that receives the bytes of every file Open is given, the last one
//   staying); keepstore (1: Select keeps the tag store it is given until the
//   next Select or the player goes).
// It "plays" by its clock: the position runs from Play's start at the speed
// set, stops at the song's length (or wraps with SetLoop), holds while
// paused. Its video window is a plain window of the class
// "ZrTestPlayerVideo" whose title is the file's name, made hidden at Open on
// the calling thread.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "gix/abi/gix_library_unload.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_player.h"
#include "gix/abi/gix_tag_info.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/abi/gix_unknown_impl.h"
#include "tests/plugins/test_recipe.h"

namespace {

struct Recipe : TestModuleRecipe {
    Recipe() : TestModuleRecipe(3, 1, 0, L".tply") {}

    wchar_t multi[256] = L"";
    uint32_t songs = 1;
    uint32_t length = 10000;
    uint32_t openFail = 0;
    int64_t selected = -1;
    uint32_t selectFail = 0;
    uint32_t tick = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t loopLength = 0;
    wchar_t log[MAX_PATH] = L"";
    wchar_t keep[MAX_PATH] = L"";
    uint32_t keepStore = 0;
};

Recipe recipe;
GixPlayerModuleInfo moduleInfo;
HMODULE self = nullptr;
const wchar_t WindowClass[] = L"ZrTestPlayerVideo";
ATOM windowClass = 0;

void ReadRecipe() {
    ReadTestRecipe(self, [](const TestRecipeLine& line) {
        recipe.Take(line);
        line.Text(L"multi", recipe.multi);
        line.Number(L"songs", &recipe.songs);
        line.Number(L"length", &recipe.length);
        line.Number(L"openfail", &recipe.openFail);
        line.Number(L"selected", &recipe.selected);
        line.Number(L"selectfail", &recipe.selectFail);
        line.Number(L"tick", &recipe.tick);
        line.Number(L"width", &recipe.width);
        line.Number(L"height", &recipe.height);
        line.Number(L"looplen", &recipe.loopLength);
        line.Text(L"log", recipe.log);
        line.Text(L"keep", recipe.keep);
        line.Number(L"keepstore", &recipe.keepStore);
    });
}

// Copies what Open was given, read from its start, to the keep file.
void Keep(IGixFile* file) {
    if (!recipe.keep[0] || !file)
        return;
    FILE* kept = _wfopen(recipe.keep, L"wb");
    if (!kept)
        return;
    file->Seek(0, GixSeekBegin);
    char buffer[4096];
    for (uint32_t got; (got = file->Read(buffer, sizeof(buffer))) > 0;)
        fwrite(buffer, 1, got, kept);
    fclose(kept);
    file->Seek(0, GixSeekBegin);
}

class TestPlayer : public ZrGixUnknownImpl<IGixPlayer> {
public:
    explicit TestPlayer(const wchar_t* title) {
        window = CreateWindowExW(0, WindowClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                 nullptr, nullptr, self, nullptr);
        QueryPerformanceFrequency(&frequency);
        info.size = sizeof(info);
        info.songCount = recipe.songs;
        info.length = static_cast<uint64_t>(recipe.length) * 10000;
        info.videoWidth = recipe.width;
        info.videoHeight = recipe.height;
        info.loopLength = static_cast<int64_t>(recipe.loopLength) * 10000;
    }

    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** out, IGixTagInfo* tags,
                             uint32_t flags) override {
        if (out)
            *out = nullptr;
        uint32_t result = song <= recipe.songs ? song : 0;
        if (recipe.selected >= 0)
            result = static_cast<uint32_t>(recipe.selected);
        if (recipe.selectFail)
            result = 0;
        if (song <= recipe.songs && !recipe.selectFail) {
            info.song = song;
            if (tags && (flags & GixTagOthers)) {
                wchar_t title[64];
                swprintf(title, 64, L"Song %u", song);
                tags->SetValueWW(L"Title", -1, title, -1);
            }
            if (out)
                *out = &info;
        }
        if (recipe.keepStore) {
            if (tags)
                tags->AddRef();
            if (keptTags)
                keptTags->Release();
            keptTags = tags;
        }
        AppendTestLog(recipe.log, "Select %u -> %u", song, result);
        return result;
    }

    uint32_t GIX_CALL Play(uint32_t startMs, uint32_t visible) override {
        AppendTestLog(recipe.log, "Play %u %u -> 1", startMs, visible);
        position = startMs;
        state = GixPlayerPlaying;
        QueryPerformanceCounter(&last);
        return 1;
    }
    uint32_t GIX_CALL Pause() override {
        Advance();
        const uint32_t result = state == GixPlayerPlaying ? 1 : 0;
        if (result)
            state = GixPlayerPaused;
        AppendTestLog(recipe.log, "Pause -> %u", result);
        return result;
    }
    uint32_t GIX_CALL Resume() override {
        Advance();
        if (state == GixPlayerPaused)
            state = GixPlayerPlaying;
        AppendTestLog(recipe.log, "Resume -> 1");
        return 1;
    }
    uint32_t GIX_CALL Stop() override {
        state = 0;
        position = 0;
        AppendTestLog(recipe.log, "Stop -> 1");
        return 1;
    }
    uint32_t GIX_CALL GetPosition() override {
        Advance(true);
        return static_cast<uint32_t>(position);
    }
    uint32_t GIX_CALL GetState() override {
        Advance();
        return state;
    }
    uint32_t GIX_CALL SetSpeed(uint32_t percent) override {
        Advance();
        speed = percent;
        AppendTestLog(recipe.log, "SetSpeed %u -> 1", percent);
        return 1;
    }
    uint32_t GIX_CALL SetVolume(uint32_t percent) override {
        AppendTestLog(recipe.log, "SetVolume %u -> 1", percent);
        return 1;
    }
    uint32_t GIX_CALL SetVisible(uint32_t visible) override {
        AppendTestLog(recipe.log, "SetVisible %u -> 1", visible);
        return 1;
    }
    uint32_t GIX_CALL GetWindowRect(int32_t* left, int32_t* top, int32_t* width,
                                    int32_t* height) override {
        RECT rect = {};
        if (!window || !::GetWindowRect(window, &rect))
            return 0;
        *left = rect.left;
        *top = rect.top;
        *width = rect.right - rect.left;
        *height = rect.bottom - rect.top;
        return 1;
    }
    uint32_t GIX_CALL SetWindowRect(int32_t left, int32_t top, int32_t width,
                                    int32_t height) override {
        const BOOL moved = window && SetWindowPos(window, nullptr, left, top, width, height,
                                                  SWP_NOZORDER | SWP_NOACTIVATE);
        AppendTestLog(recipe.log, "SetWindowRect %d %d %d %d -> %d", left, top, width, height,
                      moved ? 1 : 0);
        return moved ? 1 : 0;
    }
    uint32_t GIX_CALL ShowWindow(uint32_t show) override {
        if (window)
            ::ShowWindow(window, show ? SW_SHOWNOACTIVATE : SW_HIDE);
        AppendTestLog(recipe.log, "ShowWindow %u -> 1", show);
        return 1;
    }
    uint32_t GIX_CALL SetLoop(uint32_t on) override {
        Advance();
        loop = on != 0;
        AppendTestLog(recipe.log, "SetLoop %u -> 1", on);
        return 1;
    }
    uint64_t GIX_CALL UpdateConfig(void*) override {
        AppendTestLog(recipe.log, "UpdateConfig -> 0");
        return 0;
    }

protected:
    ~TestPlayer() override {
        if (keptTags)
            keptTags->Release();
        if (window)
            DestroyWindow(window);
        AppendTestLog(recipe.log, "Release");
    }

private:
    IGixTagInfo* keptTags = nullptr;

    // Moves the position on by the clock while playing; the virtual clock
    // moves only when the position is asked for.
    void Advance(bool positionAsked = false) {
        double elapsed;
        if (recipe.tick) {
            if (state != GixPlayerPlaying || !positionAsked)
                return;
            elapsed = recipe.tick;
        } else {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            elapsed = static_cast<double>(now.QuadPart - last.QuadPart) * 1000.0 /
                      static_cast<double>(frequency.QuadPart);
            last = now;  // a pause's time never counts
            if (state != GixPlayerPlaying)
                return;
        }
        position += elapsed * speed / 100.0;
        if (position >= recipe.length) {
            if (loop && recipe.length) {
                while (position >= recipe.length)
                    position -= recipe.length;
            } else {
                position = recipe.length;
                state = 0;
            }
        }
    }

    HWND window = nullptr;
    GixSoundInfo info = {};
    double position = 0.0;
    uint32_t state = 0;
    uint32_t speed = 100;
    bool loop = false;
    LARGE_INTEGER last = {};
    LARGE_INTEGER frequency = {};
};

class TestModule : public ZrGixUnknownImpl<IGixPlayerModule> {
public:
    uint32_t GIX_CALL GetModuleInfo(const GixPlayerModuleInfo** out) override {
        if (!out)
            return 0;
        *out = &moduleInfo;
        return 1;
    }

    uint32_t GIX_CALL Open(const GixOpenRequest* request, IGixFile* file, IGixFolder*,
                           IGixPlayer** out) override {
        if (!out)
            return 0;
        *out = nullptr;
        wchar_t name[MAX_PATH] = L"";
        if (file)
            file->GetFileName(name, sizeof(name));
        const uint32_t result = !file || recipe.openFail ? 0 : recipe.songs;
        char narrow[MAX_PATH];
        WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow, MAX_PATH, nullptr, nullptr);
        AppendTestLog(recipe.log, "Open %s request=%u -> %u", narrow, request ? request->size : 0u,
                      result);
        if (file)
            AppendTestLog(recipe.log, "Bytes %lld", static_cast<long long>(file->GetSize()));
        Keep(file);
        if (!result)
            return 0;
        const wchar_t* title = wcsrchr(name, L'\\');
        *out = new TestPlayer(title ? title + 1 : name);
        return result;
    }

    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator*) override { return 1; }

    int32_t GIX_CALL ApplyConfig(const wchar_t*, const wchar_t*, int64_t, double,
                                 const wchar_t*) override {
        return 1;
    }
};

LRESULT CALLBACK VideoWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

void FillModuleInfo() {
    moduleInfo.size = sizeof(moduleInfo);
    moduleInfo.interfaceVersion = recipe.interfaceVersion;
    moduleInfo.pluginVersion = recipe.version;
    moduleInfo.instanceLimit = recipe.limit;
    moduleInfo.description = L"Test player";
    moduleInfo.credits = L"Orvanplay tests";
    moduleInfo.extensions = recipe.exts;
    moduleInfo.multiSongExtensions = recipe.multi;
    moduleInfo.tagFlags = recipe.tags;
    moduleInfo.hasConfig = recipe.hasConfig;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        ReadRecipe();
        FillModuleInfo();
        AppendTestLog(recipe.log, "Load");
    } else if (reason == DLL_PROCESS_DETACH && windowClass) {
        UnregisterClassW(WindowClass, self);
    }
    if (reason == DLL_PROCESS_DETACH)
        ZrReleaseRuntimeOnUnload(reserved);
    return TRUE;
}

extern "C" HRESULT GIX_CALL gix_CreateInstance(const GUID* iid, void** out, IGixUnkProvider*) {
    if (!out)
        return GixInvalidArg;
    *out = nullptr;
    if (!iid || !GixIsEqualId(*iid, IID_IGixPlayerModule))
        return GixNoInterface;
    if (!windowClass) {
        WNDCLASSW window = {};
        window.lpfnWndProc = VideoWindowProc;
        window.hInstance = self;
        window.lpszClassName = WindowClass;
        windowClass = RegisterClassW(&window);
    }
    *out = static_cast<IGixPlayerModule*>(new TestModule);
    return GixOk;
}
