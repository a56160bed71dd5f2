// The search-path, explorer and WRD-window records, and the settings file paths.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/settings/app_init.h"
#include "base/settings/reg_key.h"
#include "base/settings/settings_paths.h"
#include "base/settings/settings_records.h"
#include "base/text/zr_string.h"

namespace {

// Checks that the option records survive a trip through the registry and that the path functions
// build the expected file names. The fixture clears the stored settings around each test and keeps
// copies of the two global folder buffers, which the path tests overwrite. In the round-trip tests
// one record loads, changes and saves, and a second record then loads, so the values compared came
// from the store and not from memory. LoadSave(true) loads and LoadSave(false) saves.
const wchar_t kDecoplayKey[] = L"SOFTWARE\\Deco\\Decoplay for Windows";

class SettingsRecords : public testing::Test {
protected:
    void SetUp() override {
        ZrAppInit();
        ZrRegKey().DeleteAllSettings();
        // The folders are copied after ZrAppInit, so TearDown puts back what they held once
        // start-up was done.
        wcscpy(savedProgramFolder_, ZrProgramFolder);
        wcscpy(savedSettingsFolder_, ZrSettingsFolder);
    }
    void TearDown() override {
        wcscpy(ZrProgramFolder, savedProgramFolder_);
        wcscpy(ZrSettingsFolder, savedSettingsFolder_);
        // Runs for each test although one alone creates the key: a failed ASSERT there still ends
        // here, and where the key is absent the ignored call just fails. The flag selects the same
        // 32-bit view that the key was created in.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kDecoplayKey, KEY_WOW64_32KEY, 0);
        ZrRegKey().DeleteAllSettings();
        ZrAppDone();
    }
    // A failed ASSERT leaves this helper only; the calling test goes on.
    static void SetText(const wchar_t* subkey, const wchar_t* name, const wchar_t* text) {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(subkey, true));
        key.SetStr(name, text);
    }
    static std::wstring GetText(const wchar_t* subkey, const wchar_t* name) {
        ZrRegKey key;
        // Starts empty, so a key that does not open reads as "". A comparison with "" therefore
        // cannot tell a missing key from an empty value.
        wchar_t text[600] = L"";
        if (key.Open(subkey, false))
            key.GetStr(name, text, sizeof(text));
        return text;
    }
    // GetTempPathW ends its result with a backslash, and this adds one too, so callers append
    // names directly. A folder left from an earlier run is used again.
    static std::wstring TempFolder(const wchar_t* name) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::wstring folder = std::wstring(temp) + name + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder;
    }
    // Makes an empty file. The handle is opened without sharing and closed at once, so that the
    // test can delete the file later.
    static void Touch(const std::wstring& path) {
        CloseHandle(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }

    wchar_t savedProgramFolder_[MAX_PATH];
    wchar_t savedSettingsFolder_[MAX_PATH];
};

TEST_F(SettingsRecords, SearchPathsOfAFirstStart) {
    ZrSearchPathOptions paths;
    paths.LoadSave(true);
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(std::wstring(paths.cdplayer_ini), std::wstring(windows) + L"\\cdplayer.ini");
    EXPECT_STREQ(paths.DpwWRD, L"");  // no viewer installed
    EXPECT_STREQ(paths.Lyric, L"");
    paths.LoadSave(false);
    EXPECT_EQ(GetText(L"SearchPath", L"cdplayer_ini"), paths.cdplayer_ini);
    EXPECT_EQ(GetText(L"SearchPath", L"DpwWRD"), L"");
}

TEST_F(SettingsRecords, TheViewerPathComesFromAnInstalledDecoplay) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDecoplayKey, 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t exeDir[] = L"C:\\Deco\\Decoplay\\";
    // The size is in bytes and includes the NUL: 17 characters and the NUL make 36 bytes.
    RegSetValueExW(key, L"ExeDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(exeDir),
                   sizeof(exeDir));
    RegCloseKey(key);
    wchar_t path[MAX_PATH];
    ZrGetDecoplayWrdPath(path, sizeof(path));
    EXPECT_STREQ(path, L"C:\\Deco\\Decoplay\\DPWWRD.DPX");
    // Ten units are 20 bytes, too few for the 36 stored, and the old text must not remain in the
    // buffer.
    wchar_t small[10] = L"old";
    ZrGetDecoplayWrdPath(small, sizeof(small));  // the value does not fit
    EXPECT_STREQ(small, L"");

    ZrSearchPathOptions paths;
    paths.LoadSave(true);
    EXPECT_STREQ(paths.DpwWRD, L"C:\\Deco\\Decoplay\\DPWWRD.DPX");
    paths.LoadSave(false);
    EXPECT_EQ(GetText(L"SearchPath", L"DpwWRD"), L"C:\\Deco\\Decoplay\\DPWWRD.DPX");
}

TEST_F(SettingsRecords, ExplorerWidthsHaveALowerLimitAndRowsRoundTrip) {
    ZrExplorerOptions first;
    first.LoadSave(true);
    EXPECT_EQ(first.Width, 213);
    EXPECT_EQ(first.WinWidth, 600);
    EXPECT_EQ(first.SearchMultiSong, 1);
    // Width 10 comes back as 30, the lower limit, while 500 in Width2 passes unchanged.
    first.Width = 10;
    first.Width2 = 500;
    first.Sort = 3;
    first.DirWatch = 0;
    wcscpy(first.Path, L"Z:\\music");
    wcscpy(first.MxColOrder, L"2,1,0");
    first.LoadSave(false);
    ZrExplorerOptions second;
    second.LoadSave(true);
    EXPECT_EQ(second.Width, 30);
    EXPECT_EQ(second.Width2, 500);
    EXPECT_EQ(second.Sort, 3);
    EXPECT_EQ(second.DirWatch, 0);
    EXPECT_STREQ(second.Path, L"Z:\\music");
    EXPECT_STREQ(second.MxColOrder, L"2,1,0");
}

TEST_F(SettingsRecords, WrdWindowPlaceRoundTrips) {
    ZrWrdWindowOptions first;
    first.LoadSave(true);
    EXPECT_EQ(first.Width, 640);
    EXPECT_EQ(first.Height, 480);
    // A negative position must keep its sign in the store; a monitor left of the primary one has
    // such coordinates.
    first.Left = -20;
    first.TopMost = 1;
    first.LoadSave(false);
    ZrWrdWindowOptions second;
    second.LoadSave(true);
    EXPECT_EQ(second.Left, -20);
    EXPECT_EQ(second.TopMost, 1);
}

TEST_F(SettingsRecords, SettingsFilePaths) {
    struct SkinCase {
        const wchar_t* programFolder;
        const wchar_t* picture;
    };
    // The picture lies one folder above the program folder: "C:\Player\bin\" loses "bin\". A drive
    // root has no parent and is used itself.
    const SkinCase skins[] = {
        {L"C:\\Player\\bin\\", L"C:\\Player\\default.jpg"},
        {L"C:\\", L"C:\\default.jpg"},
    };
    for (const auto& s : skins) {
        wcscpy(ZrProgramFolder, s.programFolder);
        wchar_t picture[MAX_PATH];
        ZrGetDefaultSkinImage(picture, sizeof(picture));
        EXPECT_STREQ(picture, s.picture);
    }
    wcscpy(ZrSettingsFolder, L"C:\\Settings\\");
    wchar_t list[MAX_PATH], marks[MAX_PATH];
    ZrGetDefaultPlaylistFiles(list, sizeof(list), marks);
    EXPECT_STREQ(list, L"C:\\Settings\\cache\\default.zrmu");
    EXPECT_STREQ(marks,
                 L"C:\\Settings\\cache\\playdone_{D2767777-CBEA-4F0F-B5AE-545CDF483881}.bin");
}

TEST_F(SettingsRecords, FavouritesFallBackToTheOlderValues) {
    std::wstring folder = TempFolder(L"orvan_favorites_test");
    wcscpy(ZrSettingsFolder, folder.c_str());
    std::wstring cached = folder + L"cache\\favorite_{654459DA-6703-4844-88FE-DC735EB7E766}.txt";
    std::wstring older = folder + L"older.txt";
    wchar_t path[MAX_PATH];

    // No cache file and no SearchPath key: the cache path.
    ZrGetFavoritesFile(path, sizeof(path), true);
    EXPECT_EQ(path, cached);
    // "Favorite_u" names an existing file.
    Touch(older);
    SetText(L"SearchPath", L"Favorite_u", older.c_str());
    // Both values are set, so the result shows that "Favorite_u" goes first while its file exists.
    SetText(L"SearchPath", L"Favorite", L"C:\\ansi.txt");
    ZrGetFavoritesFile(path, sizeof(path), true);
    EXPECT_EQ(path, older);
    // ... or names nothing: "Favorite" whatever it holds.
    DeleteFileW(older.c_str());
    ZrGetFavoritesFile(path, sizeof(path), true);
    EXPECT_STREQ(path, L"C:\\ansi.txt");
    // Without falling back, and once the cache file exists, the cache path.
    ZrGetFavoritesFile(path, sizeof(path), false);
    EXPECT_EQ(path, cached);
    // CreateFileW makes no folders, so the cache folder has to exist before Touch.
    CreateDirectoryW((folder + L"cache").c_str(), nullptr);
    Touch(cached);
    ZrGetFavoritesFile(path, sizeof(path), true);
    EXPECT_EQ(path, cached);
    // RemoveDirectoryW takes empty folders only, hence the order from the inside out.
    DeleteFileW(cached.c_str());
    RemoveDirectoryW((folder + L"cache").c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
