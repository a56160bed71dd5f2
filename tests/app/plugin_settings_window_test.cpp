// The plug-in settings window as the real main window opens it: from the
// tools menu, from the settings dialog's button and at a plug-in's section,
// over a scratch program folder with a test decoder and zrwavout.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "app/frm_midi.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "tests/app/main_window_owner.h"
#include "tests/app/scratch_main_window.h"
#include "tests/harness/scoped_seam.h"
#include "base/shell/message_box.h"
#include "ui/bitmap.h"
#include "ui/screenshot.h"

namespace {

class PluginSettingsFromTheMainWindow : public ScratchMainWindowTest {
protected:
    TWindow* DrivenWindow() override { return TCfgForm::Current(); }
    void SetUp() override {
        ScratchMainWindowTest::SetUp();
        const std::wstring decoders = folders->program() + L"Plugins\\";
        ZrCreateFolders(decoders.c_str(), true);
        CopyFileW((EnvironmentText(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_decoder.gix").c_str(),
                  (decoders + L"first.gix").c_str(), FALSE);
        WriteBytes(decoders + L"first.gix.recipe", "exts=.cnt\nsettings=1\n");
    }
    void CloseWindow() {
        if (TCfgForm::Current())
            Click(L"btnCancel");
        ASSERT_TRUE(PumpUntil([] { return TCfgForm::Current() == nullptr; }));
    }
    std::wstring SelectedCaption() {
        HWND tree = Control(L"TreeView");
        return NodeText(tree, TreeView_GetSelection(tree));
    }
    // The colour the memo shows at a point of its client area.
    COLORREF MemoPixel(int x, int y) {
        HWND memo = Control(L"Memo");
        TBitmap shot;
        if (!ZrCaptureWindow(memo, &shot))
            return CLR_INVALID;
        RECT outer = {};
        POINT client = {0, 0};
        GetWindowRect(memo, &outer);
        ClientToScreen(memo, &client);
        const uint8_t* row = shot.ScanLine(y + client.y - outer.top);
        if (!row)
            return CLR_INVALID;
        const uint8_t* pixel = row + 4 * (x + client.x - outer.left);
        return RGB(pixel[2], pixel[1], pixel[0]);
    }
};

// One main window per process (its close runs once): one test walks the ways in.
TEST_F(PluginSettingsFromTheMainWindow, TheMenuTheDialogAndAPlugInsSectionOpenIt) {
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(PumpUntil(
        [] { return ZrDecoderManager && ZrDecoderManager->FindForFile(L".cnt") != nullptr; },
        10000));
    Settle(300);

    TMenuItem* menu = form->FindMenuItem(L"miGix");
    ASSERT_NE(menu, nullptr);
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(menu->Command(), 0), 0);
    Settle(50);
    ASSERT_NE(TCfgForm::Current(), nullptr) << "プラグイン設定 opens the window";
    EXPECT_EQ(GetWindow(TCfgForm::Current()->Handle(), GW_OWNER), form->Handle());
    CloseWindow();

    form->ShowSettingsDialog();
    ASSERT_NE(TCfgDlg::Current(), nullptr);
    SendMessageW(TCfgDlg::Current()->FindControl(L"btnGix")->Handle(), BM_CLICK, 0, 0);
    Settle(50);
    ASSERT_NE(TCfgForm::Current(), nullptr) << "the dialog's button opens the window";
    CloseWindow();
    TCfgDlg::Current()->Close();
    Settle(50);

    const std::wstring path = ZrDecoderManager->FindForFile(L".cnt")->GetRelativePath();
    form->ShowPluginSettingsAt(path, L"Playback");
    ASSERT_NE(TCfgForm::Current(), nullptr);
    EXPECT_EQ(SelectedCaption(), L"再生");
    TValueEditor* editor =
        static_cast<TValueEditor*>(TCfgForm::Current()->FindControl(L"ValLstEditor"));
    EXPECT_GE(editor->FindRow(L"Gain"), 0);
    CloseWindow();

    // A double click on the plug-in row of the song's information opens the
    // window at the plug-in's first section, its sections listed.
    const std::wstring song = folders->root() + L"song.cnt";
    WriteBytes(song, "song");
    form->ProcessCommandLine((L"\"" + song + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentItem() == song; }, 10000));
    int row = 1;
    while (row < TFrmMIDI::InfoRowCount && form->InfoRowLabel(row) != L"プラグイン")
        ++row;
    ASSERT_LT(row, TFrmMIDI::InfoRowCount);
    HWND value = form->FindControl(L"lbValue" + std::to_wstring(row))->Handle();
    PostMessageW(value, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(value, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    PostMessageW(value, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(value, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(PumpUntil([] { return TCfgForm::Current() != nullptr; }));
    Settle(50);
    HWND tree = Control(L"TreeView");
    HTREEITEM plugin = TreeView_GetParent(tree, TreeView_GetSelection(tree));
    EXPECT_EQ(NodeText(tree, plugin), L"**first.gix");
    EXPECT_EQ(SelectedCaption(), L"%ORVANPLAY%");
    EXPECT_TRUE(TreeView_GetItemState(tree, plugin, TVIS_EXPANDED) & TVIS_EXPANDED);
    Screenshot(L"plugin_settings_expanded.png");

    // The document look applied in the settings dialog reaches the memo at once.
    form->ShowSettingsDialog(0);
    ASSERT_NE(TCfgDlg::Current(), nullptr);
    HWND back = TCfgDlg::Current()->FindControl(L"cmbDocColBk")->Handle();
    // 黄色 is the eighth entry, after 自動: Home, then seven times down.
    SetFocus(back);
    PostMessageW(back, WM_KEYDOWN, VK_HOME, 1);
    for (int i = 0; i < 7; ++i)
        PostMessageW(back, WM_KEYDOWN, VK_DOWN, 1);
    Settle(30);
    ASSERT_EQ(SendMessageW(back, CB_GETCURSEL, 0, 0), 7);
    PostClick(TCfgDlg::Current()->FindControl(L"btnApply")->Handle());
    Settle(30);
    TCfgDlg::Current()->Close();
    Settle(50);
    EXPECT_EQ(MemoPixel(2, 2), RGB(0xFF, 0xFF, 0x00));
    CloseWindow();

    form.reset();
}

// The window left open while the user plays on marks the plug-ins of the song
// playing now, not of the one that played when it opened; with the song
// stopped and its plug-in's file deleted, Refresh and a click on the in-use
// labels act on what the window still names, safely.
TEST_F(PluginSettingsFromTheMainWindow, TheInUseMarksFollowTheSongsWhileTheWindowStaysOpen) {
    const std::wstring decoders = folders->program() + L"Plugins\\";
    CopyFileW((EnvironmentText(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_decoder.gix").c_str(),
              (decoders + L"second.gix").c_str(), FALSE);
    // Songs of some minutes: the next one is not opened ahead meanwhile.
    WriteBytes(decoders + L"first.gix.recipe", "exts=.cnt\nsettings=1\nframes=20000000\n");
    WriteBytes(decoders + L"second.gix.recipe", "exts=.cn2\nframes=20000000\n");
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(PumpUntil(
        [] { return ZrDecoderManager && ZrDecoderManager->FindForFile(L".cn2") != nullptr; },
        10000));
    Settle(300);
    const std::wstring one = folders->root() + L"one.cnt";
    const std::wstring two = folders->root() + L"two.cn2";
    WriteBytes(one, "one");
    WriteBytes(two, "two");
    auto marked = [&](const wchar_t* caption) {
        HWND tree = Control(L"TreeView");
        for (HTREEITEM kind = TreeView_GetRoot(tree); kind;
             kind = TreeView_GetNextSibling(tree, kind))
            for (HTREEITEM item = TreeView_GetChild(tree, kind); item;
                 item = TreeView_GetNextSibling(tree, item))
                if (NodeText(tree, item) == caption)
                    return true;
        return false;
    };
    form->ProcessCommandLine((L"/na \"" + one + L"\" \"" + two + L"\"").c_str());
    ASSERT_TRUE(
        PumpUntil([&] { return form->CurrentItem() == one && form->PlayState() == 1; }, 10000));
    TMenuItem* menu = form->FindMenuItem(L"miGix");
    ASSERT_NE(menu, nullptr);
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(menu->Command(), 0), 0);
    Settle(50);
    ASSERT_NE(TCfgForm::Current(), nullptr);
    EXPECT_NE(Text(L"lbdecgix").find(L"first.gix"), std::wstring::npos)
        << testing::PrintToString(Text(L"lbdecgix"));
    EXPECT_TRUE(marked(L"**first.gix"));

    form->ProcessCommandLine(L"/next");
    ASSERT_TRUE(
        PumpUntil([&] { return form->CurrentItem() == two && form->PlayState() == 1; }, 10000));
    Settle(50);
    const std::wstring names = Text(L"lbdecgix");
    EXPECT_NE(names.find(L"second.gix"), std::wstring::npos) << testing::PrintToString(names);
    EXPECT_EQ(names.find(L"first.gix"), std::wstring::npos);
    EXPECT_TRUE(marked(L"**second.gix"));
    EXPECT_TRUE(marked(L"first.gix"));
    Screenshot(L"plugin_settings_second_song.png");

    // The song before was deleted meanwhile: nothing plays for the window.
    ScopedSeam<ZrMessageBoxApi> boxes(ZrMessageBoxes);
    ZrMessageBoxes.show = [](HWND, const wchar_t*, const wchar_t*, UINT) { return IDOK; };
    DeleteFileW(one.c_str());
    form->ProcessCommandLine(L"/prev");
    ASSERT_TRUE(PumpUntil([&] { return Text(L"lbdecgix").empty(); }, 5000));

    form->ProcessCommandLine((L"/na \"" + two + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return !Text(L"lbdecgix").empty(); }, 10000));
    ASSERT_NE(Text(L"lbdecgix").find(L"second.gix"), std::wstring::npos);
    form->ProcessCommandLine(L"/stop");
    Settle(50);
    DeleteFileW((decoders + L"second.gix").c_str());
    DeleteFileW((deviceFolder + L"zrwavout.gix").c_str());
    Click(L"btnRefresh");
    Settle(100);
    ASSERT_NE(TCfgForm::Current(), nullptr);
    for (const wchar_t* label : {L"lbcurgix", L"lbdecgix"}) {
        HWND at = Control(label);
        PostMessageW(at, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        PostMessageW(at, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        Settle(30);
    }
    EXPECT_NE(TCfgForm::Current(), nullptr);

    // Closing the song empties the marks and the names.
    form->ProcessCommandLine(L"/fileclose");
    Settle(50);
    EXPECT_EQ(Text(L"lbdecgix"), L"");
    CloseWindow();
    form.reset();
}

}  // namespace
