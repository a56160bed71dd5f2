// The plug-in choice snapshot over a playing song of the test decoder with
// zrwavout as its device: which changes of the enable states ask for the
// song to be reopened, report its output plug-in disabled, or move the main
// window to the first MIDI template.
#include <gtest/gtest.h>

#include <string>

#include "playback/media_player.h"
#include "settings/config/plugin_choice.h"
#include "tests/playback/controller_rig.h"

namespace {

// Each case plays a.cnt afresh, takes the snapshot with all three plug-ins enabled, then disables
// at most one and has Compare judge the difference.
TEST(PluginChoice, EnableChangesAskForAReopenOnlyWhenTheSongsPlugInsChange) {
    ControllerRig rig;
    // The two decoders claim different extensions, so a.cnt goes to the first and the second stays
    // loaded but not playing.
    rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=3000");
    rig.AddDecoder(L"other.gix", "exts=.oth\nformat=-64\nrate=8000\nframes=3000");
    rig.Start();
    ZrGix* playingPlugin = ZrDecoderManager->FindForFile(L".cnt");
    ZrGix* otherPlugin = ZrDecoderManager->FindForFile(L".oth");
    ZrGix* devicePlugin = ZrDeviceManager->GetAt(0);
    ASSERT_NE(playingPlugin, nullptr);
    ASSERT_NE(otherPlugin, nullptr);
    // Kept in named strings because the case table stores bare c_str() pointers into them.
    const std::wstring playingPath = playingPlugin->GetRelativePath();
    const std::wstring otherPath = otherPlugin->GetRelativePath();

    struct Case {
        const char* what;
        ZrGix* disabled;  // null: nothing changes
        const wchar_t* portA;
        bool restart;
        bool outputDisabled;
        bool firstTemplate;
    };
    // The three results are independent: disabling the playing decoder while port A names it gives
    // both a restart and the first template, while disabling the output plug-in sets only its own
    // flag.
    const Case cases[] = {
        {"nothing changed", nullptr, L"", false, false, false},
        {"the playing decoder disabled", playingPlugin, L"", true, false, false},
        {"another decoder disabled", otherPlugin, L"", false, false, false},
        {"the output plug-in disabled", devicePlugin, L"", false, true, false},
        {"port A's plug-in disabled, not playing", otherPlugin, otherPath.c_str(), false, false,
         true},
        {"port A names the playing plug-in", playingPlugin, playingPath.c_str(), true, false, true},
        {"port A's plug-in still enabled", nullptr, otherPath.c_str(), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plug-in objects outlive a case, so a flag cleared by the previous one would
        // otherwise still be off when this case opens its song.
        for (ZrGix* plugin : {playingPlugin, otherPlugin, devicePlugin})
            plugin->Enabled = 1;
        ZrMediaPlayer controller;
        controller.SetDeviceRecord(rig.record);
        ASSERT_TRUE(controller.Open(rig.Song(L"a.cnt"), nullptr, false, nullptr));
        ASSERT_TRUE(controller.Play(0, false, -1));
        ZrPluginChoice choice(controller);
        EXPECT_EQ(choice.Extension(), L".cnt");
        // Must come after the snapshot is built, or there would be no change to find.
        if (c.disabled)
            c.disabled->Enabled = 0;
        // Starts as the opposite of the expected value, so a Compare that leaves it unwritten
        // fails the check.
        bool outputDisabled = !c.outputDisabled;
        bool firstTemplate = false;
        EXPECT_EQ(choice.Compare(&outputDisabled, c.portA, [&] { firstTemplate = true; }),
                  c.restart);
        EXPECT_EQ(outputDisabled, c.outputDisabled);
        EXPECT_EQ(firstTemplate, c.firstTemplate);
        controller.Close(true);
    }
    for (ZrGix* plugin : {playingPlugin, otherPlugin, devicePlugin})
        plugin->Enabled = 1;
}

}  // namespace
