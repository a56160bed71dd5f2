// One face changed in the settings dialog changes that face alone: the info
// panel's face chosen and OK clicked as a user does leaves the play list's,
// the explorer's, the document viewer's and the menu bar's faces and sizes as
// they were, at once and after the next start. The info face's own followers
// (the info rows, the tabs, the status bar, the LCD's letters) take it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "app/frm_midi.h"
#include "base/settings/reg_key.h"
#include "settings/config/cfg_lists.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/settings/config/cfg_dlg_driver.h"
#include "tests/ui/layout_faults.h"
#include "ui/bitmap.h"

namespace {

const wchar_t kProgramKey[] = L"Software\\Tesmer's Soft\\ZrMIDI Player";

// A face as a control draws with it: name and cell height.
struct Face {
    std::wstring name;
    int height = 0;
    bool operator==(const Face& other) const {
        return name == other.name && height == other.height;
    }
};

std::ostream& operator<<(std::ostream& out, const Face& face) {
    return out << layout_faults::Narrow(face.name) << " " << face.height;
}

Face FaceOf(HWND control) {
    Face face;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW logical = {};
    if (!font || !GetObjectW(font, sizeof(logical), &logical)) {
        face.name = L"(no font)";
        return face;
    }
    face.name = logical.lfFaceName;
    face.height = logical.lfHeight;
    return face;
}

class MainFormFaces : public UiTest, public CfgDlgDriver {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ZrAppInit();
        RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
        folders = std::make_unique<HostFolders>();
    }
    void TearDown() override {
        folders.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
        ZrAppDone();
        UiTest::TearDown();
    }

    // A start of the main window as a first start has it (no faces stored
    // but the ones the test chose), every page shown once so that each has
    // its parts.
    TFrmMIDI* Start() {
        auto* form = new TFrmMIDI();
        form->ShowMain();
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        EXPECT_NE(pages, nullptr);
        for (int page : {0, 2, 1}) {
            if (pages)
                pages->SetActivePage(pages->Page(page));
            Settle(50);
        }
        EXPECT_TRUE(PumpUntil([form] { return form->FindControl(L"FolderView") != nullptr; }));
        Settle(200);
        return form;
    }
    static void Close(TFrmMIDI* form) {
        form->PrepareClose();
        delete form;
    }
    // The faces a user sees, by the control that shows them.
    static std::map<std::string, Face> Faces(TFrmMIDI* form) {
        std::map<std::string, Face> faces;
        auto handle = [form](const wchar_t* name) {
            TWindow* control = form->FindControl(name);
            return control ? control->Handle() : nullptr;
        };
        const struct {
            const char* what;
            HWND control;
        } shown[] = {
            {"play list", handle(L"view")},
            {"play list header", ListView_GetHeader(handle(L"view"))},
            {"folder tree", handle(L"FolderView")},
            {"file list", handle(L"FileView")},
            {"document viewer", form->DocumentMemo() ? form->DocumentMemo()->Handle() : nullptr},
            {"tabs", handle(L"PageCtrl")},
            {"status bar", handle(L"stBar")},
            {"info row", handle(L"lbName0")},
        };
        for (const auto& s : shown)
            faces[s.what] = FaceOf(s.control);
        MENUBARINFO bar = {};
        bar.cbSize = sizeof(bar);
        GetMenuBarInfo(form->Handle(), OBJID_MENU, 0, &bar);
        faces["menu bar"] = {L"", int(bar.rcBar.bottom - bar.rcBar.top)};
        return faces;
    }
    // The window as the screen shows it.
    static void Shot(TFrmMIDI* form, const wchar_t* name) {
        RECT place = {};
        GetWindowRect(form->Handle(), &place);
        TBitmap picture;
        if (ZrCaptureScreen(place, &picture))
            ZrSaveBitmapPng(picture, (ArtifactsFolder() + L"\\" + name + L".png").c_str());
    }
    static RECT LcdPlace(TFrmMIDI* form) {
        TWindow* lcd = form->FindControl(L"LCD");
        return lcd ? lcd->BoundsRect() : RECT{};
    }

    std::unique_ptr<HostFolders> folders;
};

// The faces of the play list, the explorer, the document viewer and the menu
// bar stay; the info face's own followers (the window's texts: the tabs,
// the status bar; the info rows) take it, and the LCD, as high as the rows
// it stands beside, is as large after the next start as at once.
TEST_F(MainFormFaces, OnlyTheInfoFaceChangesWhenOnlyItIsChosen) {
    const char* const followers[] = {"tabs", "status bar", "info row"};
    auto follows = [&](const std::string& what) {
        return std::find(std::begin(followers), std::end(followers), what) != std::end(followers);
    };
    TFrmMIDI* form = Start();
    const auto before = Faces(form);
    Shot(form, L"faces_before");
    for (const auto& [what, face] : before)
        EXPECT_NE(face.name, L"DejaVu Sans") << what;

    // The face chosen in its list's edit box and OK clicked.
    form->ShowSettingsDialog(ZrCfgPageView);
    ASSERT_NE(TCfgDlg::Current(), nullptr);
    TypeInto(Control(L"cmbInfFont"), L"DejaVu Sans");
    Settle(50);
    PostClick(Control(L"btnOK"));
    ASSERT_TRUE(PumpUntil([] { return TCfgDlg::Current() == nullptr; }, 5000));
    Settle(200);
    const auto after = Faces(form);
    const RECT lcdAfter = LcdPlace(form);
    Shot(form, L"faces_after_ok");
    Close(form);

    form = Start();
    const auto restarted = Faces(form);
    const RECT lcdRestarted = LcdPlace(form);
    Close(form);

    for (const auto& [what, face] : before) {
        if (follows(what)) {
            EXPECT_EQ(after.at(what).name, L"DejaVu Sans") << what;
            EXPECT_EQ(restarted.at(what).name, L"DejaVu Sans") << what << " after the start";
        } else {
            EXPECT_EQ(after.at(what), face) << what;
            EXPECT_EQ(restarted.at(what), face) << what << " after the start";
        }
    }
    EXPECT_EQ(lcdRestarted.right - lcdRestarted.left, lcdAfter.right - lcdAfter.left);
    EXPECT_EQ(lcdRestarted.bottom - lcdRestarted.top, lcdAfter.bottom - lcdAfter.top);
}

}  // namespace
