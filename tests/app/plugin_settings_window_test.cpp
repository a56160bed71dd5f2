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

    form.reset();
}

}  // namespace
