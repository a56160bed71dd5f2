// The main window in this process over zrmpc and zrwavout in a scratch
// program folder: its settings setters and the switch to another output
// device while a song plays.
#include <shlobj.h>

#include <atomic>
#include <cstring>

#include "app/play_control.h"
#include "base/settings/reg_key.h"
#include "tests/app/key_guard_hooks.h"
#include "tests/app/main_form_support.h"
#include "tests/settings/config/cfg_dlg_driver.h"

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
    // Help requests of windows that outlive the close no longer reach it.
    EXPECT_FALSE(Application.OnHelp);
    delete form;
}

// Numbers posted as drops that are no drop of this process (any program
// can post WM_DROPFILES): nothing is read, added or freed, and the player
// goes on. The system's reading took them as pointers (a page fault, or
// memory of the program taken as the names of dropped files).
TEST_F(MainForm, PostedDropsThatAreNoDropAddNothing) {
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    // A page holding what a drop holds, a heap block of the program that is
    // none, numbers.
    char* page =
        static_cast<char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(page, nullptr);
    DROPFILES head = {};
    head.pFiles = sizeof(DROPFILES);
    head.fWide = TRUE;
    memcpy(page, &head, sizeof(head));
    memcpy(page + sizeof(head), L"Z:\\\0\0", 10);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 64);
    memset(block, 0, 64);
    for (WPARAM number : {WPARAM(page), WPARAM(page + 8), WPARAM(block), WPARAM(0x10), WPARAM(-1),
                          WPARAM(0x7FFF12345678)})
        PostMessageW(form->Handle(), WM_DROPFILES, number, 0);
    Settle(200);
    EXPECT_EQ(form->ListCount(), 0);
    // The program's block is still its own.
    EXPECT_EQ(GlobalSize(block), SIZE_T(64));
    GlobalFree(block);
    VirtualFree(page, 0, MEM_RELEASE);
    form->PrepareClose();
    delete form;
}

// A command line of a thousand "/pause" (each a toggle of the song) keeps
// the window answering other programs between two switches: a WM_NULL sent
// meanwhile is answered within a second. The chain held the window for
// the whole of it (22 s in the player).
TEST_F(MainForm, AThousandPauseSwitchesLeaveTheWindowAnswering) {
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc";
    form->ProcessCommandLine((L"\"" + song + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return form->PlayState() == 1; }, 10000));
    std::wstring chain;
    for (int n = 0; n < 1000; ++n)
        chain += L"/pause ";
    // Another thread asks, again and again, until the chain has ended.
    struct Probe {
        HWND window;
        std::atomic<bool> done{false};
        std::atomic<DWORD> longest{0};
        std::atomic<int> answered{0};
    } probe;
    probe.window = form->Handle();
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* data) -> DWORD {
            auto* probe = static_cast<Probe*>(data);
            while (!probe->done) {
                const DWORD start = GetTickCount();
                DWORD_PTR result = 0;
                SendMessageTimeoutW(probe->window, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result);
                const DWORD took = GetTickCount() - start;
                if (!probe->done) {
                    ++probe->answered;
                    if (took > probe->longest)
                        probe->longest = took;
                }
                Sleep(20);
            }
            return 0;
        },
        &probe, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    Sleep(100);
    const DWORD start = GetTickCount();
    form->ProcessCommandLine(chain.c_str());
    const DWORD took = GetTickCount() - start;
    probe.done = true;
    Application.ProcessMessages();
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    EXPECT_LT(probe.longest.load(), DWORD(1000)) << "the chain took " << took << " ms";
    EXPECT_GE(probe.answered.load(), 1);
    // An even number of toggles: the song plays.
    EXPECT_EQ(form->PlayState(), 1);
    form->ProcessCommandLine(L"/stop");
    form->PrepareClose();
    delete form;
}

// The medley time set in the settings dialog while a medley plays is the one
// its next song plays by: a song of 2:30 under a medley time of five minutes
// starts from its beginning (under a shorter time anywhere in its first four
// fifths). The dialog's OK stored the time after the window had handed its
// settings to the song-to-song logic, which went on with the old time.
class MainFormMedley : public MainForm, public CfgDlgDriver {};

TEST_F(MainFormMedley, TheMedleyTimeAppliedInTheSettingsIsTheOneTheNextSongPlaysBy) {
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetInt(L"PlayMode", ZrPlayModeMedley);
        key.SetInt(L"MedleyTimeMS", 30000);
    }
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    // Two songs, so that neither plays alone (one song of a command line does).
    const std::wstring song = L"\"" + Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc\"";
    form->ProcessCommandLine((L"/a /play " + song + L" " + song).c_str());
    ASSERT_TRUE(
        PumpUntil([&] { return form->PlayState() == 1 && form->PlayPosition() > 1500; }, 10000));

    form->ShowSettingsDialog(ZrCfgPageEffect);
    ASSERT_NE(TCfgDlg::Current(), nullptr);
    Type(L"eMedley", L"300");
    Click(L"btnOK");
    ASSERT_TRUE(PumpUntil([] { return TCfgDlg::Current() == nullptr; }, 5000));
    EXPECT_EQ(form->Options().MedleyTimeMS, 300000);

    form->ProcessCommandLine(L"/next");
    EXPECT_TRUE(
        PumpUntil([&] { return form->PlayState() == 1 && form->PlayPosition() < 1400; }, 10000))
        << "the next song started at " << form->PlayPosition() << " ms";
    form->ProcessCommandLine(L"/stop");
    form->PrepareClose();
    delete form;
}

}  // namespace
