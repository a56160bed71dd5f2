// A track of a CUE sheet in the main window on the test display. Its own
// process: the screenshot needs the picture library, which a main window
// gives back for the rest of the process when it closes.
#include <windows.h>

#include <commctrl.h>

#include "settings/config/cfg_form.h"
#include "tests/app/main_form_support.h"
#include "tests/app/send_to_hooks.h"
#include "tests/base/shell/message_box_recorder.h"
#include "ui/screenshot.h"

namespace {

// What the shell was asked to run.
std::vector<std::wstring> launched;

HINSTANCE RecordLaunch(HWND, const wchar_t*, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t*, int) {
    launched.push_back(std::wstring(file) + L" " + (parameters ? parameters : L""));
    return reinterpret_cast<HINSTANCE>(33);
}

// A track of a CUE sheet: its rows come from the sheet (the track's title, the
// sheet's performer and album, the file it plays from where), its length is
// the track's. The path and plug-in rows carry their double-click hints until
// the first double-click on each; the path's opens the Explorer at the sheet,
// the plug-in's the plug-in settings at the plug-in.
TEST_F(MainForm, InfoRowsOfACueTrackAndTheDoubleClickHints) {
    const std::wstring folder = folders->root();
    ASSERT_TRUE(CopyFileW((Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc").c_str(),
                          (folder + L"s1.mpc").c_str(), FALSE));
    WriteBytes(folder + L"album.cue",
               "PERFORMER \"Cue Artist\"\r\nTITLE \"Cue Album\"\r\nFILE \"s1.mpc\" WAVE\r\n"
               "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
               "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:01:00\r\n");
    launched.clear();
    auto* const shell = zrShellExecute;
    zrShellExecute = RecordLaunch;
    MessageBoxRecorder boxes(IDYES);
    auto* form = new TFrmMIDI();
    form->ShowMain();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    const std::wstring track = folder + L"album.cue::0002";
    form->ProcessCommandLine((L"\"" + track + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return form->PlayState() == 1; }, 10000));
    Settle(100);
    EXPECT_TRUE(boxes.boxes.empty());

    const std::wstring expected[][2] = {
        {L"", track},
        {L"Title", L"Two"},
        {L"Artist", L"Cue Artist"},
        {L"Album", L"Cue Album Track 2/2"},
        {L"Refferenced File", L"s1.mpc>00:01:00"},
        {L"曲の長さ", L"0:01.100, 44100Hz, 64bit(float), stereo"},
        {L"プラグイン", L"zrmpc.gix - "},
        {L"", L""},
    };
    for (int k = 0; k < 8; ++k) {
        if (k > 0) {
            EXPECT_EQ(form->InfoRowLabel(k), expected[k][0]) << k;
        }
        EXPECT_EQ(form->InfoRowText(k).substr(0, expected[k][1].size()), expected[k][1]) << k;
    }
    EXPECT_EQ(form->FindControl(L"lbName4")->Text(), L"参照ファイル:");
    EXPECT_EQ(form->Caption(), L"Two - Orvane Player(x64) - ");
    EXPECT_TRUE(
        ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\main_window_cue.png").c_str()));

    const std::wstring plugin = form->InfoRowText(6);
    EXPECT_EQ(form->InfoRowHint(0), track + L"\r\nDoubleClick to folder");
    EXPECT_EQ(form->InfoRowHint(6), plugin + L"\r\nDoubleClick to plugin info");
    EXPECT_EQ(form->InfoRowHint(1), L"Two");
    auto doubleClick = [form](const wchar_t* name) {
        HWND label = form->FindControl(name)->Handle();
        SendMessageW(label, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    };
    doubleClick(L"lbValue0");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE(launched[0].find(L"/select, \"" + folder + L"album.cue\""), std::wstring::npos)
        << launched[0].c_str();
    EXPECT_EQ(form->InfoRowHint(0), track);
    EXPECT_EQ(form->InfoRowHint(6), plugin + L"\r\nDoubleClick to plugin info");
    // The plug-in settings, open at another plug-in, move to the one that
    // plays the song.
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(form->FindMenuItem(L"miGix")->Command(), 0),
                 0);
    TCfgForm* settings = TCfgForm::Current();
    ASSERT_NE(settings, nullptr);
    HWND tree = settings->FindControl(L"TreeView")->Handle();
    auto caption = [tree](HTREEITEM node) {
        wchar_t text[300] = {};
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = node;
        item.pszText = text;
        item.cchTextMax = 300;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return std::wstring(text);
    };
    for (HTREEITEM kind = TreeView_GetRoot(tree); kind;
         kind = TreeView_GetNextSibling(tree, kind)) {
        for (HTREEITEM node = TreeView_GetChild(tree, kind); node;
             node = TreeView_GetNextSibling(tree, node)) {
            if (caption(node).find(L"zrwavout.gix") != std::wstring::npos)
                TreeView_SelectItem(tree, node);
        }
    }
    ASSERT_NE(caption(TreeView_GetSelection(tree)).find(L"zrwavout.gix"), std::wstring::npos);
    doubleClick(L"lbValue6");
    EXPECT_EQ(form->InfoRowHint(6), plugin);
    EXPECT_EQ(TCfgForm::Current(), settings);
    EXPECT_EQ(caption(TreeView_GetSelection(tree)), L"**zrmpc.gix");

    // The whole sheet given stands for its tracks: both are listed (the one
    // listed before once) and the first plays, with no box; the hints stay
    // off for it.
    const std::wstring first = folder + L"album.cue::0001";
    form->ProcessCommandLine((L"\"" + folder + L"album.cue\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentItem() == first; }, 10000));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text.c_str();
    EXPECT_EQ(form->ListCount(), 2);
    EXPECT_EQ(form->Caption(), L"One - Orvane Player(x64) - ");
    EXPECT_EQ(form->InfoRowHint(0), first);
    EXPECT_EQ(form->InfoRowHint(6), form->InfoRowText(6));
    form->PrepareClose();
    delete form;
    zrShellExecute = shell;
}

}  // namespace
