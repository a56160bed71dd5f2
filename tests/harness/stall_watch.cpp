// Linked into every GoogleTest program: a test that runs past its limit (a
// modal box nobody answers, a song that never ends, a thread waited on for
// ever) ends the program at once with its name and, on Windows, the windows
// this process has up, instead of holding the run until CTest's time-out
// with nothing said. The limit in seconds comes from ORVAN_TEST_STALL_SECONDS
// (none: no watch).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

#ifdef _WIN32
std::string Narrow(const wchar_t* text) {
    std::string out;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
        out.resize(size - 1);
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    }
    return out;
}

// Class and text of a window, read without sending it a message: its thread
// may be the one that hangs.
std::string Describe(HWND window) {
    wchar_t className[64] = L"";
    wchar_t text[256] = L"";
    GetClassNameW(window, className, 64);
    InternalGetWindowText(window, text, 256);
    return Narrow(className) + " \"" + Narrow(text) + "\"";
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    wchar_t text[2] = L"";
    if (IsWindowVisible(child) && InternalGetWindowText(child, text, 2) > 0)
        std::fprintf(stderr, "      %s\n", Describe(child).c_str());
    return TRUE;
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window))
        return TRUE;
    std::fprintf(stderr, "    %s\n", Describe(window).c_str());
    EnumChildWindows(window, PrintChild, 0);
    return TRUE;
}
#endif

// What the watching thread reads: never destroyed, as the thread outlives
// every static object (GoogleTest deletes its listeners at exit). The thread
// only sleeps and reads these words, so that it opens no handle and takes no
// lock while a test counts its process's resources.
struct Watched {
    int limit = 0;
    std::atomic<bool> running{false};
    std::atomic<int64_t> startedMs{0};
    char name[512] = "";
};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Watch(Watched* watched) {
    for (;;) {
#ifdef _WIN32
        Sleep(1000);
#else
        std::this_thread::sleep_for(std::chrono::seconds(1));
#endif
        if (watched->running && NowMs() - watched->startedMs >= watched->limit * 1000LL)
            break;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "[  STALLED ] %s still runs after %d s; the program ends here.\n",
                 watched->name, watched->limit);
#ifdef _WIN32
    std::fprintf(stderr, "  Windows this process shows:\n");
    EnumWindows(PrintWindow, 0);
#endif
    std::fflush(stderr);
    std::_Exit(1);
}

class StallWatch : public testing::EmptyTestEventListener {
public:
    explicit StallWatch(int seconds) : watched(new Watched) {
        watched->limit = seconds;
        std::thread(Watch, watched).detach();
    }

private:
    void OnTestStart(const testing::TestInfo& test) override {
        watched->running = false;
        std::snprintf(watched->name, sizeof(watched->name), "%s.%s", test.test_suite_name(),
                      test.name());
        watched->startedMs = NowMs();
        watched->running = true;
    }
    void OnTestEnd(const testing::TestInfo&) override { watched->running = false; }

    Watched* watched;
};

// Registered before main() runs.
[[maybe_unused]] const bool registered = [] {
    const char* value = std::getenv("ORVAN_TEST_STALL_SECONDS");
    const int seconds = value ? std::atoi(value) : 0;
    if (seconds > 0)
        testing::UnitTest::GetInstance()->listeners().Append(new StallWatch(seconds));
    return true;
}();

}  // namespace
