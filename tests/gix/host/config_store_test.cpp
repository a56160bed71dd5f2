// The per-plug-in settings store.
#include "gix/host/config_store.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/gix/host/host_test_support.h"

namespace {

// Exercises ZrGixConfig against real files in a scratch settings folder, which HostFolders sets up
// and removes again. Two live objects of one identity see each other's values at once; after a
// Save and the last Release, a new object has to get them back from the .ini file. Each test
// declares HostFolders first, so that the folders outlast the stores that use them.
constexpr GUID PluginId = {
    0x56E62A9F, 0x019C, 0x4C54, {0x89, 0xFD, 0x9C, 0x1F, 0x03, 0x0F, 0xDF, 0x5F}};
// Relative to the settings folder. It must spell the same GUID as PluginId, because the tests open
// the saved file by this name.
const wchar_t PluginIdFile[] = L"config\\0001\\{56E62A9F-019C-4C54-89FD-9C1F030FDF5F}.ini";

TEST(ZrGixConfig, StoresOfOnePluginShareValuesAndWriteOneUtf16FileNamedByGuid) {
    HostFolders folders;
    ZrGixConfig* first = new ZrGixConfig(&PluginId, L"Plugins\\a.gix");
    // Another path with the same GUID: the GUID alone decides which values are shared.
    ZrGixConfig* second = new ZrGixConfig(&PluginId, L"Plugins\\other-name.gix");
    // Through raw slots, as a plug-in calls them: SetInt (3), GetInt (4).
    CallSlot<uint32_t, const wchar_t*, const wchar_t*, int64_t>(first, 3, L"Main", L"Depth",
                                                                -9000000000LL);
    // The value needs more than 32 bits, so a slot that narrowed it would show here; the default 7
    // would mean the stores are separate.
    EXPECT_EQ((CallSlot<int64_t, const wchar_t*, const wchar_t*, int64_t>(second, 4, L"Main",
                                                                          L"Depth", 7)),
              -9000000000LL);
    // The change came in through the first object, so the unsaved state is shared as well.
    EXPECT_TRUE(second->IsDirty());

    second->SetStr(L"%%Orvanplay%%", L"Old", L"1");
    ASSERT_TRUE(first->Save());
    EXPECT_FALSE(first->IsDirty());
    const std::wstring text = ReadUtf16(folders.settings() + PluginIdFile);
    EXPECT_NE(text.find(L"Depth=-9000000000"), std::wstring::npos) << text;
    // The section set as %%Orvanplay%% stands in the file with single percent signs and in
    // capitals.
    EXPECT_NE(text.find(L"[%ORVANPLAY%]"), std::wstring::npos);
    EXPECT_NE(text.find(L"LastUpdateGix=" + folders.program() + L"Plugins\\a.gix"),
              std::wstring::npos)
        << text;
    EXPECT_EQ(text.find(L"%%Orvanplay%%"), std::wstring::npos);
    first->Release();
    second->Release();
}

TEST(ZrGixConfig, AStoreWithoutGuidIsNamedByItsPathAndPathsThatMapAlikeKeepTheirOwnFiles) {
    HostFolders folders;
    ZrGixConfig* dotted = new ZrGixConfig(nullptr, L"..\\x64\\Plugins\\a.b\\c.gix");
    ZrGixConfig* nested = new ZrGixConfig(nullptr, L"..\\x64\\Plugins\\a\\b\\c.gix");
    wchar_t path[MAX_PATH];
    // The size is passed in bytes, not characters.
    dotted->GetFilePath(path, sizeof(path));
    // Dots and backslashes both become '_': "..\" gives "___", and a.b\c and a\b\c both give
    // a_b_c. The store made second must therefore get another name.
    EXPECT_EQ(std::wstring(path),
              folders.settings() + L"config\\0001\\___x64_Plugins_a_b_c_gix.ini");
    nested->GetFilePath(path, sizeof(path));
    EXPECT_NE(std::wstring(path),
              folders.settings() + L"config\\0001\\___x64_Plugins_a_b_c_gix.ini");

    dotted->SetInt(L"S", L"Who", 1);
    nested->SetInt(L"S", L"Who", 2);
    EXPECT_TRUE(dotted->Save());
    EXPECT_TRUE(nested->Save());
    dotted->Release();
    nested->Release();

    // A later run that meets the second plug-in first still keeps them apart.
    nested = new ZrGixConfig(nullptr, L"..\\x64\\Plugins\\a\\b\\c.gix");
    dotted = new ZrGixConfig(nullptr, L"..\\x64\\Plugins\\A.B\\C.GIX");  // case folded
    // Different numbers under the same key reveal a swap of the two files as well as a shared one.
    EXPECT_EQ(nested->GetInt(L"S", L"Who", 0), 2);
    EXPECT_EQ(dotted->GetInt(L"S", L"Who", 0), 1);
    nested->Release();
    dotted->Release();
}

TEST(ZrGixConfig, ValuesOfEveryKindSurviveSaveAndLoad) {
    HostFolders folders;
    // Text that a reader taking ';' for the start of a comment would cut short.
    const std::wstring semicolons = L"a;b ; c;;";
    const std::wstring longValue(8000, L'x');
    const unsigned char blob[5] = {0, 1, 2, 0xFE, 0xFF};

    ZrGixConfig* store = new ZrGixConfig(&PluginId, L"p.gix");
    store->SetFloat(L"S", L"Tenth", 0.1);
    store->SetFloat(L"S", L"Third", 1.0 / 3.0);
    store->SetStr(L"S", L"Semi", semicolons.c_str());
    store->SetStr(L"S", L"Long", (longValue + L"\u00e9\u3042").c_str());
    store->SetBin(L"S", L"Blob", blob, sizeof(blob));
    ASSERT_TRUE(store->Save());
    store->Release();

    const std::wstring text = ReadUtf16(folders.settings() + PluginIdFile);
    // Written with the fewest digits that read back as the same double, not as
    // 0.10000000000000001.
    EXPECT_NE(text.find(L"Tenth=0.1\r\n"), std::wstring::npos) << text.substr(0, 200);
    EXPECT_NE(text.find(L"Third=0.3333333333333333\r\n"), std::wstring::npos);

    store = new ZrGixConfig(&PluginId, L"p.gix");
    EXPECT_DOUBLE_EQ(store->GetFloat(L"S", L"Third", 0), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(store->GetFloat(L"S", L"Missing", 2.5), 2.5);
    wchar_t buffer[9000];
    // The result is the size in bytes with the terminator: 9 characters give (9 + 1) * 2 = 20.
    EXPECT_EQ(store->GetStr(L"S", L"Semi", buffer, sizeof(buffer), L""),
              (semicolons.size() + 1) * 2);
    EXPECT_EQ(std::wstring(buffer), semicolons);
    EXPECT_EQ(store->GetStr(L"S", L"Long", buffer, sizeof(buffer), L""), (8002 + 1) * 2u);
    EXPECT_EQ(std::wstring(buffer), longValue + L"\u00e9\u3042");
    // Cut to the buffer, with the whole size returned.
    EXPECT_EQ(store->GetStr(L"S", L"Semi", buffer, 6, L""), (semicolons.size() + 1) * 2);
    // 6 bytes hold three wide characters: two of the text and the terminator.
    EXPECT_EQ(std::wstring(buffer), L"a;");

    unsigned char out[6];
    memset(out, 0x55, sizeof(out));
    EXPECT_EQ(store->GetBin(L"S", L"Blob", out, sizeof(out)), 5u);
    EXPECT_EQ(memcmp(out, blob, 5), 0);
    // The buffer is one byte longer than the blob, and the rest of it is zeroed rather than left
    // at 0x55.
    EXPECT_EQ(out[5], 0);
    memset(out, 0x55, sizeof(out));
    EXPECT_EQ(store->GetBin(L"S", L"Blob", out, 4), 5u);  // one byte short: all zero
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
    // The byte past the size passed in stays untouched.
    EXPECT_EQ(out[4], 0x55);
    store->Release();
}

TEST(ZrGixConfig, UnsavedChangesAreDroppedWithTheLastUserAndAnEmptyStoreDeletesTheFile) {
    HostFolders folders;
    ZrGixConfig* store = new ZrGixConfig(&PluginId, L"p.gix");
    store->SetInt(L"S", L"Kept", 1);
    ASSERT_TRUE(store->Save());
    store->SetInt(L"S", L"Kept", 2);
    // This was the only user, so the unsaved 2 goes with it and the next store reads 1 from the
    // file.
    store->Release();

    store = new ZrGixConfig(&PluginId, L"p.gix");
    EXPECT_EQ(store->GetInt(L"S", L"Kept", 0), 1);
    store->DeleteSection(L"S");
    // The host's own section has to go too before the store counts as empty.
    store->DeleteSection(ZrGixHostSection);
    ASSERT_TRUE(store->Save());
    EXPECT_FALSE(FileExists(folders.settings() + PluginIdFile));

    store->SetInt(L"S", L"Kept", 3);
    // The target comes first: S is copied to T.
    store->CopySection(L"T", L"S");
    EXPECT_EQ(store->GetInt(L"T", L"Kept", 0), 3);
    ASSERT_TRUE(store->Save());
    store->DeleteFile();
    EXPECT_FALSE(FileExists(folders.settings() + PluginIdFile));
    // DeleteFile drops the values in memory along with the file.
    EXPECT_EQ(store->GetInt(L"T", L"Kept", 0), 0);
    store->Release();
}

TEST(ZrGixConfig, ACorruptOrUnreadableFileGivesDefaultsAndSaysSo) {
    HostFolders folders;
    // WriteBytes creates no folders, so the store's folder has to exist beforehand.
    ZrCreateFolders((folders.settings() + L"config\\0001").c_str(), true);
    const std::wstring file = folders.settings() + PluginIdFile;
    WriteBytes(file, std::string("\xFF\xFE[\0\0\0=\xD8\0\0=;;\n\x01\x02", 18));
    ZrGixConfig* store = new ZrGixConfig(&PluginId, L"p.gix");
    EXPECT_EQ(store->GetInt(L"S", L"K", 42), 42);
    wchar_t text[8];
    EXPECT_EQ(store->GetStr(L"S", L"K", text, sizeof(text), L"d"), 4u);
    EXPECT_STREQ(text, L"d");
    store->Release();

    // Share mode 0 makes every other open of the file fail until this handle is closed.
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    store = new ZrGixConfig(&PluginId, L"p.gix");
    EXPECT_TRUE(store->LoadFailed());
    store->SetInt(L"S", L"K", 1);
    EXPECT_FALSE(store->Save());
    // Closed before the test ends, since HostFolders could not delete a file still held open this
    // way.
    CloseHandle(held);
    store->Release();
}

}  // namespace
