// The settings record against the registry of the test prefix: defaults on an
// empty registry, values of the wrong type or out of range, and a round trip
// of every row.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "base/settings/app_options.h"
#include "base/settings/reg_key.h"
#include "base/text/string_table.h"
#include "resources/string_ids.h"
#include "wrd/wrd_viewer_settings.h"

namespace {

// KeyExists opens this path directly, so it has to be the key under which ZrRegKey keeps the
// settings.
const wchar_t kProgramKey[] = L"Software\\Tesmer's Soft\\ZrMIDI Player";

// Gives each test an empty set of settings and removes what it stored, so no test depends on the
// order in which they run. The application is started first because the tests compare against
// ZrModulePath and ZrProgramFolder, and the string table supplies the default font names. The
// helpers read and write single values through keys of their own, so a test can look at the
// registry between a load and a save.
class SettingsRegistry : public testing::Test {
protected:
    void SetUp() override {
        ZrAppInit();
        ZrStringTableCreate();
        ZrRegKey key;
        key.DeleteAllSettings();
    }
    void TearDown() override {
        ZrRegKey key;
        key.DeleteAllSettings();
        ZrStringTableDestroy();
        ZrAppDone();
    }

    // Uses RegOpenKeyExW, which never creates a key, so looking cannot change the answer. The
    // separator is added only for a named subkey: "Tool" gives the program key followed by
    // "\Tool", and an empty name gives the program key itself.
    static bool KeyExists(const wchar_t* subkey) {
        std::wstring path = std::wstring(kProgramKey) + (*subkey ? L"\\" : L"") + subkey;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // Names of the values of a subkey.
    static std::vector<std::wstring> ValueNames(const wchar_t* subkey) {
        std::vector<std::wstring> names;
        ZrRegKey key;
        // A missing key gives the same empty list as a key without values, so a test that needs
        // the difference asks KeyExists as well.
        if (!key.Open(subkey, false))
            return names;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            // Set again on every pass, because RegEnumValueW takes the buffer's size in this
            // variable and replaces it with the length of the name. That length leaves out the
            // terminator, as the constructor call below expects.
            DWORD length = 256;
            if (RegEnumValueW(key.Handle(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return names;
    }
    static void SetText(const wchar_t* subkey, const wchar_t* name, const wchar_t* text) {
        ZrRegKey key;
        // Opened with true so that the key is created if it is not there, as is the case after
        // DeleteAllSettings. A failed assertion leaves only this helper, not the test that called
        // it.
        ASSERT_TRUE(key.Open(subkey, true));
        key.SetStr(name, text);
    }
    static void SetNumber(const wchar_t* subkey, const wchar_t* name, int value) {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(subkey, true));
        key.SetInt(name, value);
    }
    // Gives -12345 both for a missing key and for a missing value, so a test must not store that
    // number itself.
    static int GetNumber(const wchar_t* subkey, const wchar_t* name) {
        ZrRegKey key;
        return key.Open(subkey, false) ? key.GetInt(name, -12345) : -12345;
    }
    static std::wstring GetText(const wchar_t* subkey, const wchar_t* name) {
        ZrRegKey key;
        // Starts empty, so a missing key reads as an empty text. The size passed to GetStr is in
        // bytes, not characters.
        wchar_t text[1100] = L"";
        if (key.Open(subkey, false))
            key.GetStr(name, text, sizeof(text));
        return text;
    }
    // Passes no buffers and asks only whether the value exists, which separates a value never
    // written from one that happens to equal a default.
    static bool HasValue(const wchar_t* subkey, const wchar_t* name) {
        ZrRegKey key;
        return key.Open(subkey, false) && RegQueryValueExW(key.Handle(), name, nullptr, nullptr,
                                                           nullptr, nullptr) == ERROR_SUCCESS;
    }
};

// One integer field: its value name and where it lives.
struct IntField {
    const wchar_t* name;
    // A pointer to member lets one loop check the same field in any record, as in
    // options.*f.field.
    int32_t ZrOptions::*field;
    int32_t defaultValue;
    int32_t savedValue;  // a value that survives the load limits
};

// Has no value to save, unlike IntField: the round trip stores the opposite of the default.
struct FlagField {
    const wchar_t* name;
    uint8_t ZrOptions::*field;
    uint8_t defaultValue;
};

// The names only label failures; the loops reach the fields through the member pointers. Where the
// default is written as a number, the saved value differs from it, so a field that was not saved
// or loaded cannot pass by keeping its default. The rows also depend on each other: ResumePos
// comes back as 123456 only because ResumeFlag is saved as 3, since a clear flag makes the
// position load as 0.
const IntField kIntFields[] = {
    {L"Movie", &ZrOptions::Movie, -1, 2},
    {L"MovWindowPosLeft", &ZrOptions::MovWindowPosLeft, 0, 11},
    {L"MovWindowPosTop", &ZrOptions::MovWindowPosTop, 0, 12},
    {L"MovSize3", &ZrOptions::MovSize3, 0, 13},
    {L"MovWidth", &ZrOptions::MovWidth, 0, 14},
    {L"FadeIn", &ZrOptions::FadeIn, 5000, 1500},
    {L"FadeOut", &ZrOptions::FadeOut, 5000, 1600},
    {L"FadeOutStart", &ZrOptions::FadeOutStart, 0, 1700},
    {L"Continuous", &ZrOptions::Continuous, 5000, 1800},
    {L"PlayMode", &ZrOptions::PlayMode, 0, 3},
    {L"CalcLength", &ZrOptions::CalcLength, 0, 1},
    {L"GixCfgLeft", &ZrOptions::GixCfgLeft, 0, 21},
    {L"GixCfgTop", &ZrOptions::GixCfgTop, 0, 22},
    {L"GixCfgWidth", &ZrOptions::GixCfgWidth, -1, 500},
    {L"GixCfgHeight", &ZrOptions::GixCfgHeight, -1, 400},
    {L"GixCfgTreeWidth", &ZrOptions::GixCfgTreeWidth, -1, 150},
    {L"GixCfgListHeight", &ZrOptions::GixCfgListHeight, -1, 120},
    {L"ActivePage", &ZrOptions::ActivePage, 0, 2},
    {L"LCDHeightIndex", &ZrOptions::LCDHeightIndex, 8, 5},
    {L"LCDColor", &ZrOptions::LCDColor, 16, 4},
    {L"EchoTime", &ZrOptions::EchoTime, 250, 900},
    {L"EchoIntensity", &ZrOptions::EchoIntensity, 50, 70},
    {L"ResumeFlag", &ZrOptions::ResumeFlag, 0, 3},
    {L"ResumePos", &ZrOptions::ResumePos, 0, 123456},
    {L"PortMode", &ZrOptions::PortMode, 0, 1},
    {L"ReplayGain", &ZrOptions::ReplayGain, 0, 2},
    {L"PitchScaler", &ZrOptions::PitchScaler, 0, 3},
    {L"Process", &ZrOptions::Process, 32, 128},
    {L"Decode", &ZrOptions::Decode, 6, 5},
    {L"MIDI", &ZrOptions::MIDI, 6, 4},
    {L"LCD", &ZrOptions::LCD, 3, 2},
    {L"Preload", &ZrOptions::Preload, 4, 1},
    {L"MMCSSMode", &ZrOptions::MMCSSMode, -1, 2},
    {L"MMCSSPrior", &ZrOptions::MMCSSPrior, 1, 3},
    {L"DefaultLengthMS", &ZrOptions::DefaultLengthMS, 180000, 240000},
    {L"DefaultFadeOut", &ZrOptions::DefaultFadeOut, 5000, 8000},
    {L"DefaultLoopCount", &ZrOptions::DefaultLoopCount, 2, 4},
    {L"LoopFlags", &ZrOptions::LoopFlags, 3, 1},
    {L"SilenceMS", &ZrOptions::SilenceMS, 5000, 7000},
    {L"SilenceDB", &ZrOptions::SilenceDB, -75, -90},
    {L"IgnoreLoopLength", &ZrOptions::IgnoreLoopLength, 2000, 2500},
    {L"IgnoreOutro", &ZrOptions::IgnoreOutro, 1000, 1500},
    {L"MedleyTimeMS", &ZrOptions::MedleyTimeMS, 30000, 45000},
    {L"VolValue", &ZrOptions::VolValue, 100, 80},
    {L"M3USaveFlag", &ZrOptions::M3USaveFlag, 0, 1},
    {L"PreloadBufSizeMS", &ZrOptions::PreloadBufSizeMS, 5000, 3000},
    {L"Color", &ZrOptions::Color, kZrClWindowText, 0x123456},
    {L"BkColor", &ZrOptions::BkColor, -1, 0x654321},
    {L"InfoFontSize", &ZrOptions::InfoFontSize, 9, 11},
    {L"AaInterval", &ZrOptions::AaInterval, 10000, 20000},
    {L"ShowTrackNo", &ZrOptions::ShowTrackNo, -1, 1},
    {L"MxFontSize", &ZrOptions::MxFontSize, 9, 10},
    {L"MxFontColor", &ZrOptions::MxFontColor, kZrClWindowText, 0x010203},
    {L"MxBackColor", &ZrOptions::MxBackColor, kZrClWindow, 0x040506},
    {L"MxSelColor", &ZrOptions::MxSelColor, kZrClWindowText, 0x070809},
    {L"MxSelBkColor", &ZrOptions::MxSelBkColor, kZrClHighlight, 0x0A0B0C},
    {L"FontSize", &ZrOptions::DocFontSize, 9, 12},
    {L"TextColor", &ZrOptions::DocTextColor, kZrClWindowText, 0x111111},
    {L"BackColor", &ZrOptions::DocBackColor, kZrClWindow, 0x222222},
    {L"HttpColor", &ZrOptions::HttpColor, 0xFF0000, 0x333333},
    {L"EmailColor", &ZrOptions::EmailColor, 0xFF0000, 0x444444},
};

// As above, the names are only labels. The last one joins subkey and value, "Enable" under
// "HotKey", to tell it apart in a message.
const FlagField kFlagFields[] = {
    {L"OnDblClickSinglePlay", &ZrOptions::OnDblClickSinglePlay, 1},
    {L"SinglePlay", &ZrOptions::SinglePlay, 0},
    {L"SingleRepeat", &ZrOptions::SingleRepeat, 0},
    {L"Repeat", &ZrOptions::Repeat, 1},
    {L"ShowTaskTray", &ZrOptions::ShowTaskTray, 0},
    {L"MovTopMost", &ZrOptions::MovTopMost, 0},
    {L"CrossFade", &ZrOptions::CrossFade, 0},
    {L"CrossFade2", &ZrOptions::CrossFade2, 0},
    {L"SkipPlayDone", &ZrOptions::SkipPlayDone, 1},
    {L"ConfirmClearPlayList", &ZrOptions::ConfirmClearPlayList, 1},
    {L"DisableRevGixX86", &ZrOptions::DisableRevGixX86, 1},
    {L"DisableRevGixX64", &ZrOptions::DisableRevGixX64, 1},
    {L"IsMinimized", &ZrOptions::IsMinimized, 0},
    {L"IsZoomed", &ZrOptions::IsZoomed, 0},
    {L"FindVisible", &ZrOptions::FindVisible, 1},
    {L"FavVisible", &ZrOptions::FavVisible, 1},
    {L"LCDMinimized", &ZrOptions::LCDMinimized, 0},
    {L"LCDSpectrum", &ZrOptions::LCDSpectrum, 0},
    {L"VolVisible", &ZrOptions::VolVisible, 1},
    {L"LCDVisible", &ZrOptions::LCDVisible, 1},
    {L"ShowWrd", &ZrOptions::ShowWrd, 1},
    {L"PlsFilePathCompact", &ZrOptions::PlsFilePathCompact, 1},
    {L"EchoOnOff", &ZrOptions::EchoOnOff, 0},
    {L"WaveIn", &ZrOptions::WaveIn, 1},
    {L"MidiDeviceClose", &ZrOptions::MidiDeviceClose, 0},
    {L"Scaling", &ZrOptions::Scaling, 0},
    {L"ShowAlbumArt", &ZrOptions::ShowAlbumArt, 1},
    {L"UseExpl", &ZrOptions::UseExpl, 1},
    {L"UseVolCtrl", &ZrOptions::UseVolCtrl, 1},
    {L"HotKey\\Enable", &ZrOptions::HotKeyEnable, 0},
};

TEST_F(SettingsRegistry, AFirstStartYieldsTheDefaultsAndWritesOnlyTheProgramPath) {
    ZrOptions options;
    // This member is a pointer into the same record and holds no flag of its own, so it must lead
    // to this object's field.
    EXPECT_EQ(options.DisableRevGixOwn, &options.DisableRevGixX64);
    EXPECT_EQ(options.MinWindowPosHeight, 0);
    options.LoadView();
    options.LoadMain();
    for (const auto& f : kIntFields) {
        int32_t expected = f.defaultValue;
        EXPECT_EQ(options.*f.field, expected) << f.name;
    }
    for (const auto& f : kFlagFields) {
        EXPECT_EQ(options.*f.field, f.defaultValue) << f.name;
    }
    // These two are not in the tables because they are stored differently: the map mode is saved
    // as text, and PLS2TAG is read but not saved.
    EXPECT_EQ(options.MapMode, 0);
    EXPECT_EQ(options.PLS2TAG, 0);
    EXPECT_STREQ(options.Title, L"");
    EXPECT_STREQ(options.MultiSongExts, L"");
    EXPECT_STREQ(options.InfoFont, ZrLoadStr(IDS_DEFAULT_INFO_FONT));
    EXPECT_STREQ(options.DocFontName, ZrLoadStr(IDS_DEFAULT_DOCUMENT_FONT));
    // The comparisons above would also pass if both sides were empty, for instance without the
    // string table, so the default names must have some text.
    EXPECT_STRNE(options.InfoFont, L"");
    EXPECT_STRNE(options.DocFontName, L"");
    // No Skin2 key and no default picture beside the program's folder.
    EXPECT_EQ(options.Color, kZrClWindowText);
    std::wstring skin = std::wstring(ZrProgramFolder);
    // Goes from the program's folder to its parent. For "C:\A\B\", the search starts at size - 2,
    // the "B", and so passes over the last backslash; it finds the one after "A", and the + 1
    // keeps it, which gives "C:\A\default.jpg".
    skin = skin.substr(0, skin.find_last_of(L'\\', skin.size() - 2) + 1) + L"default.jpg";
    EXPECT_STREQ(options.SkinFileName, skin.c_str());

    // Loading creates these keys even though there is nothing in them to read.
    for (const wchar_t* subkey :
         {L"", L"Document", L"HotKey", L"Effect", L"Priority", L"Advanced", L"Tool"}) {
        EXPECT_TRUE(KeyExists(subkey)) << subkey;
    }
    // Loading must not create this key, because its mere presence changes the defaults for colour
    // and picture on the next start.
    EXPECT_FALSE(KeyExists(L"Skin2"));
    // Advanced is left out of this list, as it holds the one value that loading writes.
    for (const wchar_t* subkey : {L"", L"Document", L"HotKey", L"Effect", L"Priority", L"Tool"}) {
        EXPECT_TRUE(ValueNames(subkey).empty()) << subkey;
    }
    EXPECT_EQ(ValueNames(L"Advanced"), std::vector<std::wstring>{L"Orvanplay"});
    EXPECT_EQ(GetText(L"Advanced", L"Orvanplay"), ZrModulePath);
}

TEST_F(SettingsRegistry, TheDefaultSkinPictureMakesTheTextWhite) {
    ZrOptions options;
    options.LoadView();
    // The first record supplies the path where the picture is looked for. An empty file is enough,
    // since the colour follows from its presence. The program's parent folder has to be writable
    // for this.
    HANDLE picture =
        CreateFileW(options.SkinFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(picture, INVALID_HANDLE_VALUE);
    CloseHandle(picture);
    ZrOptions second;
    second.LoadView();
    // Removed before the checks, so a failure does not leave a picture that would change the
    // defaults seen by other tests.
    DeleteFileW(options.SkinFileName);
    EXPECT_EQ(second.Color, 0xFFFFFF);
    // With a Skin2 key its own values hold.
    SetNumber(L"Skin2", L"InfoFontSize", 14);
    ZrOptions third;
    third.LoadView();
    EXPECT_EQ(third.Color, kZrClWindowText);
    EXPECT_EQ(third.InfoFontSize, 14);
    // Once the key exists, a missing picture name loads as empty and no longer as the path of the
    // default picture.
    EXPECT_STREQ(third.SkinFileName, L"");
}

// A value stored before loading, and what the field holds afterwards.
struct LoadCase {
    // The subkey matters as much as the name: VolValue is stored under both Effect and Advanced,
    // and the two are treated differently.
    const wchar_t* subkey;
    const wchar_t* name;
    const wchar_t* text;  // stored as REG_SZ when set, else as the DWORD below
    int32_t number;
    int32_t ZrOptions::*field;
    int32_t expected;
};

TEST_F(SettingsRegistry, WrongTypesAndOutOfRangeValuesLoadAsDefaultsOrLimits) {
    // A value outside the limits does not simply return to its default. SilenceDB is held between
    // -200 and -50, so -10 loads as -50 and -300 as -200. MedleyTimeMS loads as 10000 for both
    // 5000 and 300001, although its default is 30000. Negative numbers differ by field: VolValue
    // turns -3 into 0, while EchoTime turns -1 into 1000. Map modes are matched by name without
    // regard to case, but the space in "88 Map" makes it unknown, which gives 0.
    const LoadCase cases[] = {
        {L"", L"FadeIn", L"3000", 0, &ZrOptions::FadeIn, 5000},  // text where a number belongs
        {L"", L"FadeOut", nullptr, -5, &ZrOptions::FadeOut, 4000},
        {L"", L"Continuous", nullptr, -1, &ZrOptions::Continuous, 4000},
        {L"", L"LCDHeightIndex", nullptr, 12, &ZrOptions::LCDHeightIndex, 8},
        {L"", L"LCDHeightIndex", nullptr, -1, &ZrOptions::LCDHeightIndex, 8},
        {L"Effect", L"EchoIntensity", nullptr, 200, &ZrOptions::EchoIntensity, 75},
        {L"Effect", L"EchoTime", nullptr, -1, &ZrOptions::EchoTime, 1000},
        {L"Effect", L"ResumePos", nullptr, 1234, &ZrOptions::ResumePos, 0},  // ResumeFlag clear
        {L"Advanced", L"DefaultLoopCount", nullptr, 40, &ZrOptions::DefaultLoopCount, 16},
        {L"Advanced", L"SilenceDB", nullptr, -10, &ZrOptions::SilenceDB, -50},
        {L"Advanced", L"SilenceDB", nullptr, -300, &ZrOptions::SilenceDB, -200},
        {L"Advanced", L"MedleyTimeMS", nullptr, 5000, &ZrOptions::MedleyTimeMS, 10000},
        {L"Advanced", L"MedleyTimeMS", nullptr, 300001, &ZrOptions::MedleyTimeMS, 10000},
        {L"Advanced", L"DefaultLengthMS", nullptr, -1, &ZrOptions::DefaultLengthMS, 1800000},
        {L"Advanced", L"DefaultFadeOut", nullptr, 40000, &ZrOptions::DefaultFadeOut, 30000},
        {L"Advanced", L"SilenceMS", nullptr, 70000, &ZrOptions::SilenceMS, 60000},
        {L"Advanced", L"VolValue", nullptr, 150, &ZrOptions::VolValue, 100},
        {L"Advanced", L"VolValue", nullptr, -3, &ZrOptions::VolValue, 0},
        {L"Effect", L"VolValue", nullptr, 80, &ZrOptions::VolValue,
         100},  // Advanced's default wins
        {L"Effect", L"MapMode", L"fORCE 88mAP", 0, &ZrOptions::MapMode, 7},
        {L"Effect", L"MapMode", L"88map", 0, &ZrOptions::MapMode, 3},
        {L"Effect", L"MapMode", L"88 Map", 0, &ZrOptions::MapMode, 0},
        {L"Priority", L"Process", nullptr, 7, &ZrOptions::Process, 7},  // no limits here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << std::wstring(c.name).c_str());
        // Each row needs an empty registry. The row with VolValue under Effect expects the default
        // of Advanced, and the row before it has just stored -3 there.
        ZrRegKey().DeleteAllSettings();
        if (c.text) {
            SetText(c.subkey, c.name, c.text);
        } else {
            SetNumber(c.subkey, c.name, c.number);
        }
        // A new record for each row, so a field cannot keep what an earlier row loaded.
        ZrOptions options;
        options.LoadView();
        options.LoadMain();
        EXPECT_EQ(options.*c.field, c.expected);
    }
}

TEST_F(SettingsRegistry, FlagsTextsAndTheResumePosition) {
    SetNumber(L"", L"Repeat", 0);
    // Any number other than 0 loads as 1 in a flag, as the 7 here, the 5 in PLS2TAG and the 2 in
    // Enable show.
    SetNumber(L"", L"SinglePlay", 7);
    // The position below is kept only while this flag is set; with the flag clear it would load as
    // 0.
    SetNumber(L"Effect", L"ResumeFlag", 3);
    SetNumber(L"Effect", L"ResumePos", 4321);
    SetNumber(L"Tool", L"PLS2TAG", 5);
    SetNumber(L"HotKey", L"Enable", 2);
    // With the terminator these 62 characters take 126 bytes and load whole. The 64 characters of
    // the next value take 130, and such a text is dropped entirely instead of being cut.
    SetText(L"", L"Title", std::wstring(62, L't').c_str());
    SetText(L"", L"ColWidthL", std::wstring(64, L'c').c_str());
    SetText(L"Document", L"FontName", L"Doc face");
    ZrOptions options;
    options.LoadView();
    options.LoadMain();
    EXPECT_EQ(options.Repeat, 0);
    EXPECT_EQ(options.SinglePlay, 1);
    EXPECT_EQ(options.ResumePos, 4321);
    EXPECT_EQ(options.PLS2TAG, 1);
    EXPECT_EQ(options.HotKeyEnable, 1);
    EXPECT_EQ(std::wstring(options.Title), std::wstring(62, L't'));
    EXPECT_STREQ(options.ColWidthL, L"");  // 64 characters do not fit 128 bytes
    EXPECT_STREQ(options.DocFontName, L"Doc face");
}

TEST_F(SettingsRegistry, SavingAndLoadingRoundTripsEveryRow) {
    ZrOptions saved;
    for (const auto& f : kIntFields)
        saved.*f.field = f.savedValue;
    // Each flag is stored as the opposite of its default, so one that Save or a loader leaves out
    // shows up as a difference.
    for (const auto& f : kFlagFields)
        saved.*f.field = f.defaultValue ? 0 : 1;
    // Set by hand because the tables do not hold it. Mode 8 is stored under the name "Force
    // 88ProMap", which is checked after saving.
    saved.MapMode = 8;
    saved.WindowPosLeft = 100;
    saved.WindowPosTop = 110;
    saved.WindowWidth = 700;
    saved.WindowHeight = 500;
    saved.MinWindowPosLeft = 120;
    saved.MinWindowPosTop = 130;
    saved.MinWindowPosWidth = 300;
    // Given a value other than 0 so that its absence from the registry below shows that Save
    // leaves it out whatever it holds.
    saved.MinWindowPosHeight = 250;
    struct Text {
        const wchar_t* value;
        wchar_t* field;
        wchar_t* loaded;
    };
    // Has to exist before the table, whose rows point into the buffers of both records. It loads
    // nothing until the registry has been checked.
    ZrOptions loaded;
    const Text texts[] = {
        {L"Z:\\lists\\a.zrmu", saved.ListFile_u, loaded.ListFile_u},
        {L"Z:\\music\\song.mpc", saved.FileName, loaded.FileName},
        {L"Z:\\music\\pack.zip", saved.ArchiveFileName, loaded.ArchiveFileName},
        {L"A title", saved.Title, loaded.Title},
        {L".sid;.nsf", saved.MultiSongExts, loaded.MultiSongExts},
        {L"Z:\\dialogs", saved.DialogPath, loaded.DialogPath},
        {L"10,20,30", saved.ColWidthL, loaded.ColWidthL},
        {L"0,2,1", saved.PlsColOrder, loaded.PlsColOrder},
        {L"Info face", saved.InfoFont, loaded.InfoFont},
        {L"Z:\\skins\\blue.jpg", saved.SkinFileName, loaded.SkinFileName},
        {L"Z:\\icons", saved.Icons, loaded.Icons},
        {L"Explorer face", saved.MxFont, loaded.MxFont},
        {L"Z:\\toolbar.bmp", saved.ToolBar, loaded.ToolBar},
        {L"Doc face", saved.DocFontName, loaded.DocFontName},
    };
    for (const auto& t : texts)
        wcscpy(t.field, t.value);
    saved.Save();

    // Both copies of the volume, the map mode by name, and nothing that is only read.
    EXPECT_EQ(GetNumber(L"Effect", L"VolValue"), 80);
    // The copies are read directly because the round trip alone would not notice a missing one:
    // loading goes by the value under Advanced.
    EXPECT_EQ(GetNumber(L"Advanced", L"VolValue"), 80);
    EXPECT_EQ(GetText(L"Effect", L"MapMode"), L"Force 88ProMap");
    // Must be checked before the loaders run below, because loading writes this value. Neither
    // record has loaded anything so far, so the registry holds just what Save wrote.
    EXPECT_FALSE(HasValue(L"Advanced", L"Orvanplay"));
    EXPECT_FALSE(HasValue(L"Tool", L"PLS2TAG"));
    EXPECT_FALSE(HasValue(L"", L"MinWindowPosHeight"));
    // The default is 0, so the record held 1 when it was saved.
    EXPECT_EQ(GetNumber(L"", L"SinglePlay"), 1);

    // Loads into the second record, which still has its defaults, so every match below has come
    // through the registry.
    loaded.LoadView();
    loaded.LoadMain();
    for (const auto& f : kIntFields)
        EXPECT_EQ(loaded.*f.field, f.savedValue) << f.name;
    for (const auto& f : kFlagFields)
        EXPECT_EQ(loaded.*f.field, saved.*f.field) << f.name;
    for (const auto& t : texts)
        EXPECT_STREQ(t.loaded, t.value);
    // The number is back although only the name was stored, so the names have to map both ways.
    EXPECT_EQ(loaded.MapMode, 8);
    EXPECT_EQ(loaded.WindowPosLeft, 100);
    EXPECT_EQ(loaded.WindowPosTop, 110);
    EXPECT_EQ(loaded.WindowWidth, 700);
    EXPECT_EQ(loaded.WindowHeight, 500);
    EXPECT_EQ(loaded.MinWindowPosLeft, 120);
    EXPECT_EQ(loaded.MinWindowPosWidth, 300);
}

TEST_F(SettingsRegistry, AnUnknownMapModeIsSavedAsNormal) {
    SetText(L"Effect", L"MapMode", L"Something else");
    ZrOptions options;
    // LoadMain alone is enough here, as it is the part that reads the map mode.
    options.LoadMain();
    EXPECT_EQ(options.MapMode, 0);
    // Replaces the unknown text in the registry with the name of mode 0, so the stored text does
    // not survive a load and a save.
    options.Save();
    EXPECT_EQ(GetText(L"Effect", L"MapMode"), L"Normal");
    // No name belongs to 42. Save then writes "Normal" and also sets the field to 0, so the record
    // and the registry agree afterwards; a caller must expect Save to change the record.
    options.MapMode = 42;
    options.Save();
    EXPECT_EQ(options.MapMode, 0);
    EXPECT_EQ(GetText(L"Effect", L"MapMode"), L"Normal");
}

}  // namespace
