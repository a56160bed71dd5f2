// The extension questions put to the process-wide decoder, player and
// converter managers, over copies of the test decoder, player and converter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gix/host/config_store.h"
#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/player_manager.h"
#include "media/file_types.h"
#include "tests/gix/host/host_test_support.h"

namespace {

// Copies the test plug-in library to folder\name with its recipe.
void AddPlugin(const char* library, const std::wstring& folder, const wchar_t* name,
               const std::string& recipe) {
    const char* plugins = std::getenv("ORVAN_TEST_PLUGINS");
    ASSERT_NE(plugins, nullptr);
    const std::wstring source = std::wstring(plugins, plugins + strlen(plugins)) + L"\\" +
                                std::wstring(library, library + strlen(library));
    ZrCreateFolders(folder.c_str(), true);
    const std::wstring target = folder + L"\\" + name;
    ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
    WriteBytes(target + L".recipe", recipe);
}

TEST(PluginExts, ManagersAnswer) {
    // Before the plug-in system starts nothing is supported.
    EXPECT_FALSE(ZrIsSupportedExt(L".mid"));
    EXPECT_FALSE(ZrIsMultiSongFile(L".nsf"));
    EXPECT_FALSE(ZrIsMidiExt(L".tcvm"));

    HostFolders folders;
    AddPlugin("gix_test_decoder.gix", folders.program() + L"Plugins", L"chip.gix",
              "exts=.tnsf/.tone/.tgone/.tboth\nmulti=.tnsf/.tgone\n");
    AddPlugin("gix_test_player.gix", folders.program() + L"Player", L"synth.gix",
              "exts=.tply/.tplm/.tboth/.tnsf\nmulti=.tplm/.tboth\n");
    AddPlugin("gix_test_converter.gix", folders.program() + L"Converter", L"rcp.gix",
              "exts=.tcvm/.tcvw/.tcvx\nsecond=.mid\n");
    AddPlugin("gix_test_converter.gix", folders.program() + L"Converter", L"wav.gix",
              "exts=.tcvv\nsecond=.wav\n");
    ZrDecGixManager manager;
    ASSERT_TRUE(manager.Load(nullptr, nullptr, nullptr));
    manager.GetAt(0)->SetDisableExts(ZrGixHostSection, L"DisableExts", L".tgone");
    ZrDecoderManager = &manager;
    ZrPlyGixManager players;
    ASSERT_TRUE(players.Load(nullptr, nullptr, nullptr));
    ZrPlayerManager = &players;
    ZrCnvGixManager converters;
    ASSERT_TRUE(converters.Load(nullptr, nullptr, nullptr));
    ZrGix* toMidi = converters.FindForFile(L".tcvx");
    ASSERT_NE(toMidi, nullptr);
    toMidi->SetDisableExts(ZrGixHostSection, L"DisableExts", L".tcvx");
    ZrConverterManager = &converters;
    struct Case {
        const wchar_t* ext;
        bool supported;
        bool multiSong;
        bool midi;
    };
    const Case cases[] = {
        {L".tnsf", true, true, false},
        {L".TNSF::0003", true, true, false},
        {L".tone", true, false, false},
        // Disabled by the user: neither played nor multi-song.
        {L".tgone", false, false, false},
        // Played by the program itself, without a plug-in.
        {L".mid", true, false, true},
        {L".RMI", true, false, true},
        {L".cue", true, false, false},
        {L".cda", true, false, false},
        {L".mp3", false, false, false},
        // Played by a player plug-in only.
        {L".tply", true, false, false},
        {L".tplm", true, true, false},
        // A decoder plays it: the decoder's list decides.
        {L".tboth", true, false, false},
        {L".tnsf::0002", true, true, false},
        // Converted into a Standard MIDI File, or into a WAV file.
        {L".tcvm", true, false, true},
        {L".TCVW", true, false, true},
        {L".tcvv", true, false, false},
        // Disabled by the user: the converter no longer takes it.
        {L".tcvx", false, false, false},
        {L"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZrIsSupportedExt(c.ext), c.supported) << c.ext;
        EXPECT_EQ(ZrIsMultiSongFile(c.ext), c.multiSong) << c.ext;
        EXPECT_EQ(ZrIsMidiExt(c.ext), c.midi) << c.ext;
    }
    ZrDecoderManager = nullptr;
    ZrPlayerManager = nullptr;
    ZrConverterManager = nullptr;
}

}  // namespace
