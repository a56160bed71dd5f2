// A plug-in library that the host unloads and loads again (idle plug-ins
// leave the keep-loaded set) leaves nothing behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/gix/host/process_resources.h"

namespace {

std::wstring FromEnvironment(const char* name, const wchar_t* file) {
    const char* value = std::getenv(name);
    if (!value)
        return L"";
    return std::wstring(value, value + strlen(value)) + file;
}

TEST(LibraryReload, APluginLoadedAgainAndAgainKeepsItsMemory) {
    const struct {
        const char* name;
        std::wstring path;
    } libraries[] = {
        {"zrmpc", FromEnvironment("ORVAN_ZRMPC", L"")},
        {"zrwavout", FromEnvironment("ORVAN_ZRWAVOUT", L"")},
        {"test decoder", FromEnvironment("ORVAN_TEST_PLUGINS", L"\\gix_test_decoder.gix")},
    };
    constexpr int Rounds = 40;
    for (const auto& library : libraries) {
        SCOPED_TRACE(library.name);
        ASSERT_FALSE(library.path.empty());
        // The first round makes what the process keeps (the loader's own
        // records of the library).
        HMODULE module = LoadLibraryW(library.path.c_str());
        ASSERT_NE(module, nullptr);
        FreeLibrary(module);
        const ProcessResources before = ProcessResources::Take();
        for (int round = 0; round < Rounds; ++round) {
            module = LoadLibraryW(library.path.c_str());
            ASSERT_NE(module, nullptr);
            FreeLibrary(module);
        }
        const ProcessResources after = ProcessResources::Take();
        // 73 KB a round were left behind before (2.9 MB for all); allow the heap
        // a little.
        EXPECT_LE(after.committedBytes, before.committedBytes + 1024 * 1024)
            << before.Text() << " -> " << after.Text();
        EXPECT_LE(after.handles, before.handles);
    }
}

}  // namespace
