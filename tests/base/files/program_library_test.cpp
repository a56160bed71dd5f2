/*
 * Checks that both loaders find a real system library and return null for a missing, empty, null
 * or non-absolute argument, with each successful load released through FreeLibrary.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/files/program_library.h"

namespace {

std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

std::wstring SystemFolder() {
    wchar_t path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

}  // namespace

TEST(SystemLibrary, LoadsFromTheSystemFolderOnly) {
    HMODULE avrt = ZrLoadSystemLibrary(L"avrt.dll");
    ASSERT_NE(avrt, nullptr);
    std::wstring path = ModulePath(avrt);
    std::wstring folder = SystemFolder();
    // Only the first folder.size() characters are compared, so the module's path may go on with
    // the file name. Case is ignored because Windows may report the same folder in different case.
    EXPECT_EQ(_wcsnicmp(path.c_str(), folder.c_str(), folder.size()), 0) << "loaded from elsewhere";
    FreeLibrary(avrt);

    EXPECT_EQ(ZrLoadSystemLibrary(L"no-such-library-here.dll"), nullptr);
    EXPECT_EQ(ZrLoadSystemLibrary(L""), nullptr);
    EXPECT_EQ(ZrLoadSystemLibrary(nullptr), nullptr);
}

TEST(FolderLibrary, LoadsByFullPathAndRefusesAFolderThatIsNotOne) {
    const std::wstring folder = SystemFolder();
    struct Case {
        std::wstring folder;
        bool loads;
    };
    // The first two rows differ only in the trailing backslash, so the folder has to load written
    // either way.
    const Case cases[] = {
        {folder, true},         {folder + L"\\", true}, {L"", false},
        {L"system32", false},  // relative: it would go through the search path
        {L"\\system32", false},
    };
    for (const Case& c : cases) {
        HMODULE avrt = ZrLoadFolderLibrary(c.folder.c_str(), L"avrt.dll");
        EXPECT_EQ(avrt != nullptr, c.loads) << std::string(c.folder.begin(), c.folder.end());
        if (avrt)
            FreeLibrary(avrt);
    }
    EXPECT_EQ(ZrLoadFolderLibrary(nullptr, L"avrt.dll"), nullptr);
}
