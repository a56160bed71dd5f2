// The extension questions put to the process-wide decoder and player
// managers, over copies of the test decoder and the test player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gix/config_store.h"
#include "gix/decoder_manager.h"
#include "gix/gix_system.h"
#include "gix/player_manager.h"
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

    HostFolders folders;
    AddPlugin("gix_test_decoder.gix", folders.program() + L"Plugins", L"chip.gix",
              "exts=.tnsf/.tone/.tgone/.tboth\nmulti=.tnsf/.tgone\n");
    AddPlugin("gix_test_player.gix", folders.program() + L"Player", L"synth.gix",
              "exts=.tply/.tplm/.tboth/.tnsf\nmulti=.tplm/.tboth\n");
    ZrDecGixManager manager;
    ASSERT_TRUE(manager.Load(nullptr, nullptr, nullptr));
    manager.GetAt(0)->SetDisableExts(ZrGixHostSection, L"DisableExts", L".tgone");
    ZrDecoderManager = &manager;
    ZrPlyGixManager players;
    ASSERT_TRUE(players.Load(nullptr, nullptr, nullptr));
    ZrPlayerManager = &players;
    struct Case {
        const wchar_t* ext;
        bool supported;
        bool multiSong;
    };
    const Case cases[] = {
        {L".tnsf", true, true},
        {L".TNSF::0003", true, true},
        {L".tone", true, false},
        // Disabled by the user: neither played nor multi-song.
        {L".tgone", false, false},
        // Played by the program itself, without a plug-in.
        {L".mid", true, false},
        {L".cue", true, false},
        {L".cda", true, false},
        {L".mp3", false, false},
        // Played by a player plug-in only.
        {L".tply", true, false},
        {L".tplm", true, true},
        // A decoder plays it: the decoder's list decides.
        {L".tboth", true, false},
        {L".tnsf::0002", true, true},
        {L"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZrIsSupportedExt(c.ext), c.supported) << c.ext;
        EXPECT_EQ(ZrIsMultiSongFile(c.ext), c.multiSong) << c.ext;
    }
    ZrDecoderManager = nullptr;
    ZrPlayerManager = nullptr;
}

}  // namespace
