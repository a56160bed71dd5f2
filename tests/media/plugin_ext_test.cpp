// The extension questions put to the process-wide decoder manager, over a
// copy of the test decoder that lists one multi-song extension.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gix/config_store.h"
#include "gix/decoder_manager.h"
#include "gix/gix_system.h"
#include "media/file_types.h"
#include "tests/gix/host/host_test_support.h"

namespace {

TEST(PluginExts, DecoderManagerAnswers) {
    // Before the plug-in system starts nothing is supported.
    EXPECT_FALSE(ZrIsSupportedExt(L".mid"));
    EXPECT_FALSE(ZrIsMultiSongFile(L".nsf"));

    HostFolders folders;
    const char* plugins = std::getenv("ORVAN_TEST_PLUGINS");
    ASSERT_NE(plugins, nullptr);
    const std::wstring source =
        std::wstring(plugins, plugins + strlen(plugins)) + L"\\gix_test_decoder.gix";
    const std::wstring target = folders.program() + L"Plugins\\chip.gix";
    ZrCreateFolders((folders.program() + L"Plugins").c_str(), true);
    ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
    WriteBytes(target + L".recipe", "exts=.tnsf/.tone/.tgone\nmulti=.tnsf/.tgone\n");

    ZrDecGixManager manager;
    ASSERT_TRUE(manager.Load(nullptr, nullptr, nullptr));
    manager.GetAt(0)->SetDisableExts(ZrGixHostSection, L"DisableExts", L".tgone");
    ZrDecoderManager = &manager;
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
        {L"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZrIsSupportedExt(c.ext), c.supported) << c.ext;
        EXPECT_EQ(ZrIsMultiSongFile(c.ext), c.multiSong) << c.ext;
    }
    ZrDecoderManager = nullptr;
}

}  // namespace
