// The main window in this process over zrmpc and zrwavout in a scratch
// program folder: its settings setters and the switch to another output
// device while a song plays.
#include <shlobj.h>

#include <cstring>

#include "tests/app/key_guard_hooks.h"
#include "tests/app/main_form_support.h"

namespace {

DWORD keyClock = 0;
DWORD KeyClock() {
    return keyClock;
}

TEST_F(MainForm, SettersDeviceSwitchHotKeysAndDroppedFiles) {
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    // The echo's time and strength are clamped to 1000 ms and 75 %.
    form->SetEcho(true, 5000, 90);
    bool on = false;
    int32_t time = 0;
    int32_t strength = 0;
    form->GetEcho(&on, &time, &strength);
    EXPECT_TRUE(on);
    EXPECT_EQ(time, 1000);
    EXPECT_EQ(strength, 75);
    form->SetAlbumArtInterval(700000);
    EXPECT_EQ(form->Options().AaInterval, 600000);
    form->SetDisableX86Twins(false);
    EXPECT_FALSE(ZrGixManagers[0]->HidesTwins());

    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc";
    form->ProcessCommandLine((L"\"" + song + L"\"").c_str());
    ASSERT_TRUE(
        PumpUntil([&] { return form->PlayState() == 1 && form->PlayPosition() > 1500; }, 10000));
    // The second device of the same plug-in: same requested rate, so the song
    // stops and plays on from its position on the new device.
    const uint32_t before = form->PlayPosition();
    form->ChangeWaveDevice(1, 0);
    ASSERT_TRUE(PumpUntil([&] { return FileExists(Output() + L"zrwavout-2.wav"); }, 10000));
    EXPECT_EQ(form->PlayState(), 1);
    EXPECT_GE(form->PlayPosition() + 200, before);
    EXPECT_LT(form->PlayPosition(), before + 3000);

    // Hot keys: a second one within 50 ms of the last is ignored. (Hot keys
    // are registered only when the settings enable them; their message is
    // handled either way.) The guard's clock is the test's: on a loaded
    // machine more than 50 ms may pass between two messages sent at once.
    keyClock = 100000;
    zrKeyGuardTicks = KeyClock;
    SendMessageW(form->Handle(), WM_HOTKEY, 1, 0);
    keyClock += 49;
    SendMessageW(form->Handle(), WM_HOTKEY, 1, 0);
    EXPECT_EQ(form->PlayState(), 2) << "the second pause key came too soon and was ignored";
    keyClock += 1;
    SendMessageW(form->Handle(), WM_HOTKEY, 1, 0);
    zrKeyGuardTicks = GetTickCount;
    EXPECT_EQ(form->PlayState(), 1);

    // Files dropped on the window (within this process: Wine does not pass a
    // drop between processes): two songs join the list and the first plays.
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    SendMessageW(form->Handle(), WM_DROPFILES,
                 WPARAM(DropOf({fixtures + L"s1.mpc", fixtures + L"s2.mpc"})), 0);
    EXPECT_EQ(form->ListCount(), 2);
    EXPECT_EQ(form->CurrentItem(), fixtures + L"s1.mpc");
    EXPECT_EQ(form->PlayState(), 1);
    form->PrepareClose();
    delete form;
}

}  // namespace
