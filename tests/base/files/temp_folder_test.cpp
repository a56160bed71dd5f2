/*
 * Exercises the temporary folder through its whole life: naming it, creating it with the first
 * temporary name, deleting single files in it, and removing it with what it holds. The fixture
 * starts the application and the string table, then names a folder; the tests share that state
 * through globals such as ZrTempFolder and ZrTempReadmePath. Two tests call ZrInitTempFolder again
 * with other names, so TearDown deletes whichever folder was named last. Files planted outside the
 * folder act as witnesses that deletion stays inside it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "base/text/string_table.h"
#include "resources/string_ids.h"
#include "tests/base/files/plant_link.h"
#include "tests/base/threads/random_seed.h"

namespace {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrAppInit();
        ZrStringTableCreate();
        // The process id keeps test programs that run at the same time out of each other's folder.
        name = L"OrvanTest" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(ZrInitTempFolder(name.c_str(), L"Orvane Player"));
    }
    // Undoes SetUp in reverse order, so the folder is deleted while the string table and the
    // application state still exist.
    void TearDown() override {
        ZrDeleteTempFolder();
        ZrStringTableDestroy();
        ZrAppDone();
    }
    static bool Exists(const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Leaves an empty file, cutting an existing one to nothing. The parent folder has to exist
    // already. The handle is closed at once because it shares nothing and would block a later open
    // or delete.
    static void Touch(const std::wstring& path) {
        CloseHandle(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    std::wstring name;
};

TEST_F(TempFolderTest, FolderValues) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name + L"\\";
    EXPECT_EQ(std::wstring(ZrGetTempFolder()), folder);
    EXPECT_EQ(std::wstring(ZrTempReadmePath), folder + L"_readme.txt");
    EXPECT_STREQ(ZrTempProductName, L"Orvane Player");
    // Naming the folder must not create it; that waits for the first ZrMakeTempName.
    EXPECT_FALSE(Exists(folder));
}

TEST_F(TempFolderTest, MakeTempNameCreatesTheFolderAndItsReadme) {
    wchar_t path[MAX_PATH];
    ZrMakeTempName(path, L".tmp", sizeof(path));
    std::wstring folder = ZrTempFolder;
    std::wstring made = path;
    // The 12 characters are eight random letters plus the four of ".tmp".
    ASSERT_EQ(made.size(), folder.size() + 12) << made;
    EXPECT_EQ(made.substr(0, folder.size()), folder);
    for (size_t i = folder.size(); i < folder.size() + 8; ++i)
        EXPECT_TRUE(made[i] >= L'A' && made[i] <= L'Z') << made;
    EXPECT_EQ(made.substr(made.size() - 4), L".tmp");
    EXPECT_FALSE(Exists(made));

    HANDLE readme = CreateFileW(ZrTempReadmePath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(readme, INVALID_HANDLE_VALUE);
    std::vector<char> bytes(65536);
    DWORD got = 0;
    ReadFile(readme, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(readme);
    ASSERT_GE(got, 2u);
    EXPECT_EQ((unsigned char)bytes[0], 0xFF);
    EXPECT_EQ((unsigned char)bytes[1], 0xFE);
    // The two bytes checked above are the UTF-16 byte order mark. They are skipped, and the rest
    // is halved because a wchar_t takes two bytes here: 102 bytes read would give 50 characters.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (got - 2) / 2);
    const wchar_t* expected = ZrLoadStr(IDS_TEMP_FOLDER_README);
    // Without a minimum length, a string that failed to load and an empty readme would match each
    // other and pass.
    EXPECT_GT(wcslen(expected), 20u);
    EXPECT_EQ(text, expected);

    wchar_t second[MAX_PATH];
    ZrMakeTempName(second, nullptr, sizeof(second));
    EXPECT_EQ(wcslen(second), folder.size() + 8);
    EXPECT_STRNE(second, path);
}

TEST_F(TempFolderTest, MakeTempNameGivesEmptyWhenItDoesNotFitOrEveryTryExists) {
    wchar_t path[MAX_PATH];
    // The size argument counts bytes: folder, eight letters, four for ".tmp" and the terminator,
    // times two. Taking off 2 bytes leaves the buffer one character short, which must give an
    // empty name and not a cut one.
    int exact = int((wcslen(ZrTempFolder) + 8 + 4 + 1) * sizeof(wchar_t));
    EXPECT_STREQ(ZrMakeTempName(path, L".tmp", exact - 2), L"");
    EXPECT_NE(ZrMakeTempName(path, L".tmp", exact)[0], 0);

    // Occupy the 32 names that a known seed will draw.
    ZrRandomSeed(12345);
    std::wstring folder = ZrTempFolder;
    // The draws must match those of ZrMakeTempName, eight letters per name in the same order, or
    // other names would be occupied. Touch can write here because the successful call above has
    // already created the folder.
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::wstring candidate = folder;
        for (int i = 0; i < 8; ++i)
            candidate += wchar_t(ZrRandomRange('A', 'Z'));
        Touch(candidate + L".x");
    }
    ZrRandomSeed(12345);
    EXPECT_STREQ(ZrMakeTempName(path, L".x", sizeof(path)), L"");
    // The failed call used up the 32 occupied names, so this one goes on from the generator's next
    // state and finds a free name.
    EXPECT_NE(ZrMakeTempName(path, L".x", sizeof(path))[0], 0);
}

TEST_F(TempFolderTest, DeleteTempFileOnlyInsideTheFolder) {
    wchar_t path[MAX_PATH];
    ZrMakeTempName(path, L".tmp", sizeof(path));
    Touch(path);
    std::wstring folder = ZrTempFolder;
    // A file next to the temporary folder that "..\" would reach.
    std::wstring outside = folder.substr(0, folder.size() - 1) + L"_outside.txt";
    Touch(outside);
    // For a folder ending in "T7\", the first three entries all lead to the neighbour
    // "T7_outside.txt": by one step up, by two steps up from "sub", and directly. The third also
    // shows that sharing the folder's name as a prefix is not enough. The folder itself, its "."
    // form and an empty path are refused too.
    std::wstring escapes[] = {
        folder + L"..\\" + name + L"_outside.txt",
        folder + L"sub\\..\\..\\" + name + L"_outside.txt",
        folder.substr(0, folder.size() - 1) + L"_outside.txt",
        folder,
        folder + L".",
        L"",
    };
    for (const auto& escape : escapes) {
        EXPECT_FALSE(ZrDeleteTempFile(escape.c_str())) << escape;
        EXPECT_TRUE(Exists(outside));
    }
    EXPECT_FALSE(ZrDeleteTempFile(nullptr));
    DeleteFileW(outside.c_str());

    std::wstring lower = path;
    for (auto& ch : lower)
        if (ch >= L'A' && ch <= L'Z')
            ch = wchar_t(ch + 32);
    // The path differs from the one handed out only in the case of its letters, and it must still
    // count as inside the folder.
    EXPECT_TRUE(ZrDeleteTempFile(lower.c_str()));
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(ZrDeleteTempFile(path));
}

TEST_F(TempFolderTest, DeleteTempFolderRemovesEverythingLeft) {
    wchar_t path[MAX_PATH];
    ZrMakeTempName(path, L"", sizeof(path));
    CreateDirectoryW(path, nullptr);
    // A file inside a subfolder makes the removal go down a level, since Windows removes only
    // empty directories.
    Touch(std::wstring(path) + L"\\inner.bin");
    ZrMakeTempName(path, L".tmp", sizeof(path));
    Touch(path);
    ZrDeleteTempFolder();
    EXPECT_FALSE(Exists(ZrTempFolder));
}

// A run's leftovers are removed at start-up (when no other process uses the
// folder) and at shut-down; links among them, to a folder and to a file
// outside, are never followed: their targets stay.
TEST_F(TempFolderTest, RemovalsNeverFollowLinksOutOfTheFolder) {
    // The fixture's folder is given up first, because the next ZrInitTempFolder replaces the name
    // by which it could be deleted.
    ZrDeleteTempFolder();
    ASSERT_TRUE(ZrInitTempFolder((name + L"_links").c_str(), L"Orvane Player"));
    const std::wstring work = ZrTempFolder;
    const std::wstring victim = work.substr(0, work.size() - 1) + L"_victim";
    // Both ways of removal run through the same checks. The second one returns nothing, so the
    // comma expression supplies the true that the table's signature needs.
    const struct {
        const char* when;
        bool (*remove)();
    } removals[] = {
        {"start-up", [] { return ZrClaimTempFolder(); }},
        {"shut-down", [] { return ZrDeleteTempFolder(), true; }},
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.when);
        ASSERT_TRUE(CreateDirectoryW(victim.c_str(), nullptr));
        Touch(victim + L"\\song.mpc");
        Touch(victim + L"\\single.mpc");
        wchar_t path[MAX_PATH];
        ZrMakeTempName(path, L"", sizeof(path));
        const std::wstring leftover = path;
        CreateDirectoryW(leftover.c_str(), nullptr);
        Touch(leftover + L"\\part.bin");
        const bool linked = PlantLink(leftover + L"\\album", victim, true) &&
                            PlantLink(work + L"single.mpc", victim + L"\\single.mpc", false);
        EXPECT_TRUE(removal.remove());
        EXPECT_FALSE(Exists(leftover + L"\\part.bin"));
        EXPECT_TRUE(Exists(victim + L"\\song.mpc"));
        EXPECT_TRUE(Exists(victim + L"\\single.mpc"));
        // This also ends the claim taken in the start-up round; otherwise the claim after the loop
        // would be refused.
        ZrDeleteTempFolder();
        RemovePlantedTree(work);
        RemovePlantedTree(victim);
        // Skipping leaves the test at once, so it comes after the planted trees are gone.
        if (!linked)
            GTEST_SKIP() << "no links can be made here";
    }
    // While the folder is claimed, a later start-up removes nothing.
    EXPECT_TRUE(ZrClaimTempFolder());
    wchar_t path[MAX_PATH];
    Touch(ZrMakeTempName(path, L".tmp", sizeof(path)));
    EXPECT_FALSE(ZrClaimTempFolder());
    EXPECT_TRUE(Exists(path));
    ZrDeleteTempFolder();
    EXPECT_FALSE(Exists(work));
}

// Sets an environment variable for its lifetime, then puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name(name) {
        wchar_t old[32768];
        DWORD length = GetEnvironmentVariableW(name, old, 32768);
        // The call returns 0 when there is no value to read and the needed size when the buffer is
        // too small. Only a length between the two means that old holds the text.
        had = length > 0 && length < 32768;
        if (had)
            saved = old;
        SetEnvironmentVariableW(name, value.c_str());
    }
    // A null value removes the variable, which is how one that had no value before is restored.
    ~ScopedVariable() { SetEnvironmentVariableW(name, had ? saved.c_str() : nullptr); }

private:
    // Only the pointer is kept, so the name has to outlive the object; the callers pass literals.
    const wchar_t* name;
    std::wstring saved;
    bool had = false;
};

TEST_F(TempFolderTest, ARelativeOrCutFolderIsRefusedAndNothingIsDeleted) {
    // A work folder of that name in the current folder, which a relative
    // temporary folder would use and delete at shut-down.
    wchar_t scratch[MAX_PATH], previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    GetTempPathW(MAX_PATH, scratch);
    std::wstring current = std::wstring(scratch) + name + L"_current";
    ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
    CreateDirectoryW(name.c_str(), nullptr);
    Touch(name + L"\\keep.txt");

    std::wstring temp = scratch;
    // 259 is MAX_PATH without the terminator, and the 1 is the backslash after the name. With a
    // temporary path of 30 characters the name may have 217: 30 + 217 + 1 + 11 = 259.
    const size_t longestName = 259 - temp.size() - 1 - wcslen(L"_readme.txt");
    const struct {
        std::wstring tempVariable;  // empty: left as it is
        std::wstring folderName;
        bool accepted;
    } cases[] = {
        {L"C:\\" + std::wstring(300, L't'), name, false},   // %TEMP% too long
        {L"", std::wstring(longestName + 1, L'n'), false},  // the readme's path would be cut
        {L"", std::wstring(longestName, L'n'), true},
        {L"", name, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "name of " << c.folderName.size());
        bool accepted;
        {
            // Both variables are set because GetTempPathW looks at TMP before TEMP. The inner
            // block puts them back before the checks run.
            ScopedVariable tmp(L"TMP", c.tempVariable.empty() ? temp : c.tempVariable);
            ScopedVariable tempVariable(L"TEMP", c.tempVariable.empty() ? temp : c.tempVariable);
            accepted = ZrInitTempFolder(c.folderName.c_str(), L"Orvane Player");
        }
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_STREQ(ZrTempProductName, L"Orvane Player");
        if (c.accepted) {
            EXPECT_EQ(std::wstring(ZrTempFolder), temp + c.folderName + L"\\");
            EXPECT_EQ(wcslen(ZrTempReadmePath), temp.size() + c.folderName.size() + 12);
            continue;
        }
        EXPECT_STREQ(ZrGetTempFolder(), L"");
        EXPECT_STREQ(ZrTempReadmePath, L"");
        // The buffer starts non-empty, so a path returned untouched would not pass as the empty
        // result.
        wchar_t path[MAX_PATH] = L"#";
        EXPECT_STREQ(ZrMakeTempName(path, L".tmp", sizeof(path)), L"");
        ZrDeleteTempFolder();
        EXPECT_TRUE(Exists(name + L"\\keep.txt"));
    }

    // Windows will not remove a process's current directory, so the test leaves it first. Then the
    // file, the inner and the outer folder go in that order, as each must be empty.
    SetCurrentDirectoryW(previous);
    DeleteFileW((current + L"\\" + name + L"\\keep.txt").c_str());
    RemoveDirectoryW((current + L"\\" + name).c_str());
    RemoveDirectoryW(current.c_str());
}

}  // namespace
