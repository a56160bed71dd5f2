// The environment every other test relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

// A std::string must not be built from the null that getenv returns for an unset variable. Unset
// and empty look the same to the callers.
std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool FolderExists(const std::string& path) {
#ifdef _WIN32
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

TEST(Harness, SourceAndBuildFoldersAreReachable) {
    for (const char* name : {"ORVAN_SOURCE_DIR", "ORVAN_BINARY_DIR"}) {
        std::string path = EnvOrEmpty(name);
        // Stops the test here, since an empty path would only make the folder check below fail
        // with less to tell.
        ASSERT_FALSE(path.empty()) << name;
        EXPECT_TRUE(FolderExists(path)) << name << " = " << path;
    }
    // Looks for a known subfolder, so that a variable naming some other existing folder is noticed
    // too.
    EXPECT_TRUE(FolderExists(EnvOrEmpty("ORVAN_SOURCE_DIR") + "/tests/harness"));
}

#ifdef _WIN32
TEST(Harness, RunsUnderWineWithTheRequestedCodePage) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    // Wine's ntdll exports this function and the one of Windows does not, which tells the two
    // apart.
    EXPECT_NE(GetProcAddress(ntdll, "wine_get_version"), nullptr) << "not running under Wine";
    std::string expected = EnvOrEmpty("ORVAN_EXPECT_ACP");
    if (!expected.empty()) {
        // Compared only when a code page was requested. Text that is not a number makes stoul
        // throw, which fails the test.
        EXPECT_EQ(GetACP(), static_cast<UINT>(std::stoul(expected)));
    }
}

TEST(Harness, HasADisplay) {
    // The window is created without WS_VISIBLE, so it never appears, yet creating it still needs a
    // working display.
    HWND window = CreateWindowExW(0, L"STATIC", L"harness", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr) << "no window could be created (no X display?)";
    DestroyWindow(window);
}

TEST(Harness, IsA64BitProcess) {
    EXPECT_EQ(sizeof(void*), 8u);
}
#endif

}  // namespace
