// Linked into every GoogleTest program: a test that runs past its limit (a
// modal box nobody answers, a song that never ends, a thread waited on for
// ever) ends the program at once with its name and, on Windows, the windows
// this process has up and what the test's thread was doing, instead of
// holding the run until CTest's time-out with nothing said. The limit in
// seconds comes from ORVAN_TEST_STALL_SECONDS (none: no watch).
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

// The test's (main) thread, the top of its stack and the program's image,
// all taken at start-up on that thread: the stall report then needs no
// lookup, as the thread it looks at may hold any lock.
struct MainThread {
    HANDLE thread = nullptr;
    uintptr_t stackBase = 0;
    uintptr_t imageStart = 0;
    uintptr_t imageEnd = 0;
    uintptr_t linkedBase = 0;  // where the linker placed the image
    char path[MAX_PATH] = "";
};

MainThread TakeMainThread() {
    MainThread main;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main.thread,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
    // The committed part of a stack reaches from its lowest used page to
    // its top: the region around a local of this frame ends at the top.
    MEMORY_BASIC_INFORMATION stack = {};
    if (VirtualQuery(&stack, &stack, sizeof(stack)))
        main.stackBase = reinterpret_cast<uintptr_t>(stack.BaseAddress) + stack.RegionSize;
    auto* image = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    main.imageStart = reinterpret_cast<uintptr_t>(image);
    main.imageEnd = main.imageStart + nt->OptionalHeader.SizeOfImage;
    main.linkedBase = static_cast<uintptr_t>(nt->OptionalHeader.ImageBase);
    GetModuleFileNameA(nullptr, main.path, MAX_PATH);
    return main;
}

// One look at the main thread: where it stands and the words of its stack
// that point into the program's code, innermost first (return addresses,
// with some stale ones between them), as addresses of the linked image.
struct StackSample {
    uintptr_t pc = 0;
    uintptr_t found[48] = {};
    int count = 0;
};

bool SampleMainThread(const MainThread& main, StackSample* sample) {
    if (!main.thread || SuspendThread(main.thread) == static_cast<DWORD>(-1))
        return false;
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    const bool read = GetThreadContext(main.thread, &context) != FALSE;
    if (read) {
#if defined(_M_X64) || defined(__x86_64__)
        sample->pc = static_cast<uintptr_t>(context.Rip);
        uintptr_t word = static_cast<uintptr_t>(context.Rsp);
#else
        sample->pc = static_cast<uintptr_t>(context.Eip);
        uintptr_t word = static_cast<uintptr_t>(context.Esp);
#endif
        for (; word + sizeof(uintptr_t) <= main.stackBase && sample->count < 48;
             word += sizeof(uintptr_t)) {
            const uintptr_t value = *reinterpret_cast<const uintptr_t*>(word);
            if (value > main.imageStart && value < main.imageEnd)
                sample->found[sample->count++] = value - main.imageStart + main.linkedBase;
        }
    }
    ResumeThread(main.thread);
    return read;
}

void PrintMainThread(const MainThread& main) {
    for (int look = 0; look < 2; ++look) {
        if (look)
            Sleep(500);
        StackSample sample;
        if (!SampleMainThread(main, &sample)) {
            std::fprintf(stderr, "  The test's thread could not be read.\n");
            return;
        }
        std::fprintf(stderr,
                     "  The test's thread (look %d) stands at %p; addresses into %s on its "
                     "stack (addr2line -f -C -i -e <program> ...):\n   ",
                     look + 1, reinterpret_cast<void*>(sample.pc), main.path);
        for (int i = 0; i < sample.count; ++i)
            std::fprintf(stderr, " %#llx", static_cast<unsigned long long>(sample.found[i]));
        std::fprintf(stderr, "\n");
    }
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
#ifdef _WIN32
    MainThread main;
#endif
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
    PrintMainThread(watched->main);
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
#ifdef _WIN32
        watched->main = TakeMainThread();
#endif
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
    void OnTestEnd(const testing::TestInfo&) override {
        watched->running = false;
    }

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
