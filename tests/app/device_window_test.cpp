// The device window over the real main window and zrwavout in a scratch
// program folder: its two devices listed and marked, a hardware probe by
// the plug-in's accepted depths, buffer and rate limits on Apply, the save
// prompt when leaving an edited node, and the MIDI port templates.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/frm_midi.h"
#include "gix/host/config_store.h"
#include "gix/host/out_device_manager.h"
#include "playback/device_record.h"
#include "playback/device_store.h"
#include "playback/midi_out_settings.h"
#include "settings/config/cfg_lists.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/app/main_window_owner.h"
#include "tests/app/scratch_main_window.h"
#include "tests/ui/layout_faults.h"

namespace {

// The runners this process started that are still there.
int RunnerProcesses() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            _wcsicmp(entry.szExeFile, L"zrrungix.exe") == 0)
            ++count;
    CloseHandle(snapshot);
    return count;
}

// The face of the font a control draws with.
std::wstring FaceOf(HWND control) {
    LOGFONTW font = {};
    GetObjectW(HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font.lfFaceName;
}

class DeviceWindow : public ScratchMainWindowTest {
protected:
    TWindow* DrivenWindow() override { return TFrmDev::Current(); }
    void SetUp() override {
        ScratchMainWindowTest::SetUp();
        // The second device takes 32-bit float and 16-bit integer only.
        WriteBytes(deviceFolder + L"zrwavout.gix.recipe", "depths2=-32,16\n");
    }

    HWND Tree() { return Control(L"TreeView"); }
    std::wstring Caption(HTREEITEM item) { return NodeText(Tree(), item); }
    // Every node in tree order with its depth, as "  caption".
    void Walk(HTREEITEM item, int depth, std::vector<std::pair<HTREEITEM, std::wstring>>* out) {
        for (; item; item = TreeView_GetNextSibling(Tree(), item)) {
            out->push_back({item, std::wstring(depth * 2, L' ') + Caption(item)});
            Walk(TreeView_GetChild(Tree(), item), depth + 1, out);
        }
    }
    std::vector<std::pair<HTREEITEM, std::wstring>> Nodes() {
        std::vector<std::pair<HTREEITEM, std::wstring>> nodes;
        Walk(TreeView_GetRoot(Tree()), 0, &nodes);
        return nodes;
    }
    HTREEITEM Find(const std::wstring& caption) {
        for (const auto& [item, text] : Nodes())
            if (text == caption)
                return item;
        ADD_FAILURE() << "no node " << caption.size();
        return nullptr;
    }
    void SelectNode(HTREEITEM item) {
        SendMessageW(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        Settle(10);
    }
    HTREEITEM Selected() { return TreeView_GetSelection(Tree()); }
};

// F1 asks for the shown page's help: 50 on the WAVE page, 51 on the MIDI
// page, wherever the focus is in the window.
TEST_F(DeviceWindow, F1OpensTheShownPagesHelp) {
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDeviceManager && ZrDeviceManager->GetCount() > 0; }, 10000));
    Settle(300);
    form->ShowDeviceForm();
    ASSERT_NE(TFrmDev::Current(), nullptr);
    // The first window of the run opens on the device in use, with its
    // details.
    EXPECT_EQ(NodeText(Tree(), Selected()), L"**WAV file 1");
    EXPECT_EQ(Text(L"lbID"), L"wav1");
    EXPECT_EQ(Text(L"Label3"), L"デバイスを使用中です。");
    std::vector<int64_t> asked;
    const auto savedHelp = Application.OnHelp;
    Application.OnHelp = [&asked](WORD command, int64_t context) {
        if (command == HELP_CONTEXT)
            asked.push_back(context);
        return true;
    };
    const struct {
        const wchar_t* node;   // shown first; null: as the window opened
        const wchar_t* focus;  // the control F1 is pressed in
        int64_t context;
    } cases[] = {
        {nullptr, L"TreeView", 50},           {L"  midiOut", L"TreeView", 51},
        {L"    WAV file 2", L"TreeView", 50}, {L"    WAV file 2", L"cbBuf", 50},
        {L"MIDI Device", L"TreeView", 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        if (c.node)
            SelectNode(Find(c.node));
        asked.clear();
        HWND target = Control(c.focus);
        SetFocus(target);
        PostMessageW(target, WM_KEYDOWN, VK_F1, 1);
        PostMessageW(target, WM_KEYUP, VK_F1, 0xC0000001);
        Settle(20);
        EXPECT_EQ(asked, std::vector<int64_t>{c.context});
    }
    Application.OnHelp = savedHelp;
    form.reset();
}

// A fixed window with the system menu only: Alt+Space opens a system menu
// that offers to move and close the window, and neither to maximise nor to
// minimise it (the maximise item was once there and enabled, and did nothing);
// the caption has no such boxes.
TEST_F(DeviceWindow, SystemMenuOffersNeitherMaximiseNorMinimise) {
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDeviceManager && ZrDeviceManager->GetCount() > 0; }, 10000));
    Settle(300);
    form->ShowDeviceForm();
    ASSERT_NE(TFrmDev::Current(), nullptr);
    HWND window = TFrmDev::Current()->Handle();
    SetForegroundWindow(window);
    HWND tree = Tree();
    SetFocus(tree);
    Settle(50);
    const std::vector<std::wstring> items = MenuOpenedBy([tree] {
        PostMessageW(tree, WM_SYSKEYDOWN, VK_SPACE, 1 | (0x39 << 16) | (1 << 29));
        PostMessageW(tree, WM_SYSKEYUP, VK_SPACE, 1 | (0x39 << 16) | (1 << 29) | (3u << 30));
    });
    ASSERT_FALSE(items.empty()) << "Alt+Space opens the system menu";
    HMENU menu = GetSystemMenu(window, FALSE);
    ASSERT_NE(menu, nullptr);
    const struct {
        UINT command;
        bool offered;
    } cases[] = {
        {SC_MOVE, true},      {SC_CLOSE, true}, {SC_MAXIMIZE, false},
        {SC_MINIMIZE, false}, {SC_SIZE, false},
    };
    for (const auto& c : cases) {
        const UINT state = GetMenuState(menu, c.command, MF_BYCOMMAND);
        const bool offered = state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
        EXPECT_EQ(offered, c.offered) << std::hex << c.command;
    }
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    form.reset();
}

TEST_F(DeviceWindow, DevicesAndTemplatesAreShownEditedAndSaved) {
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDeviceManager && ZrDeviceManager->GetCount() > 0; }, 10000));
    Settle(300);
    // zrwavout answers the window's questions from the runner.
    ZrDeviceManager->GetAt(0)->ApplyConfig(ZrGixHostSection, L"AlwaysViaExe", 1, 0.0, L"");
    form->ShowDeviceForm();
    ASSERT_NE(TFrmDev::Current(), nullptr);
    form->ShowDeviceForm();
    EXPECT_EQ(DrivenWindow(), TFrmDev::Current()) << "one window at a time";

    // The plug-in with its two devices; the current one is marked.
    std::vector<std::wstring> captions;
    for (const auto& node : Nodes())
        captions.push_back(node.second);
    ASSERT_GE(captions.size(), 6u);
    EXPECT_EQ(captions[0], L"WAVE Device");
    EXPECT_EQ(captions[1], L"  WAV file");
    EXPECT_EQ(captions[2], L"    **WAV file 1");
    EXPECT_EQ(captions[3], L"    WAV file 2");
    EXPECT_EQ(captions[4], L"MIDI Device");
    EXPECT_EQ(captions[5], L"  midiOut");

    HTREEITEM second = Find(L"    WAV file 2");
    SelectNode(second);
    EXPECT_NE(Text(L"lbType").find(L"zrwavout.gix"), std::wstring::npos);
    EXPECT_EQ(Text(L"lbID"), L"wav2");
    EXPECT_EQ(Text(L"Label3"), L"デバイスは使用可能です。");
    // The mouse resting on the name or the id shows it whole.
    SetForegroundWindow(TFrmDev::Current()->Handle());
    ASSERT_FALSE(Text(L"lDN").empty());
    EXPECT_TRUE(MouseRestShowsHint(Control(L"lDN"), Text(L"lDN")));
    EXPECT_TRUE(MouseRestShowsHint(Control(L"lbID"), L"wav2"));
    EXPECT_TRUE(Enabled(L"btnDevOpen"));
    EXPECT_FALSE(Enabled(L"btnApply"));
    Screenshot(L"device_window.png");
    EXPECT_EQ(LayoutFaults(TFrmDev::Current()->Handle()), std::vector<std::string>{});

    // The probe: the device's accepted depths, after the user agrees.
    {
        MessageBoxRecorder boxes(IDYES);
        Click(L"btnQlt");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find(L"WAV file 2"), std::wstring::npos);
    }
    const struct {
        const wchar_t* box;
        bool on;
    } probed[] = {{L"cb64f", false}, {L"cb32f", true}, {L"cb32i", false},
                  {L"cb24", false},  {L"cb16", true},  {L"cb8", false}};
    for (const auto& depth : probed)
        EXPECT_EQ(Checked(depth.box), depth.on) << std::wstring(depth.box).size();
    EXPECT_TRUE(Enabled(L"btnApply"));

    // Apply keeps the buffer and the rate within their limits.
    Type(L"cbBuf", L"20");
    Type(L"cbSR", L"300000");
    Click(L"btnApply");
    EXPECT_EQ(Text(L"cbBuf"), L"25");
    EXPECT_EQ(Text(L"cbSR"), L"192000");
    ZrDeviceRecord* stored = nullptr;
    ZrDeviceRecord* first = form->DeviceStore().GetDevice(0, 0, nullptr, false);
    ASSERT_NE(first, nullptr);
    form->DeviceStore().FindDevice(L"WAV file 2", L"wav2", first->pluginPath, &stored);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->bufferMs, 25);
    EXPECT_EQ(stored->sampleRate, 192000);
    EXPECT_EQ(stored->allowed[ZrDepthFloat32], 1);
    EXPECT_EQ(stored->allowed[ZrDepthInt24], 0);
    EXPECT_FALSE(Enabled(L"btnApply"));

    // Leaving an edited node asks once; Cancel stays, No moves on unsaved.
    Click(L"btnLatency");
    EXPECT_EQ(Text(L"cbBuf"), L"200");
    {
        MessageBoxRecorder boxes(IDCANCEL);
        SelectNode(Find(L"    **WAV file 1"));
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(Selected(), second);
    }
    {
        MessageBoxRecorder boxes(IDNO);
        SelectNode(Find(L"    **WAV file 1"));
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(Selected(), second);
    }
    EXPECT_EQ(stored->bufferMs, 25);

    // A port template: a device named twice keeps its first port; an empty
    // name on the third template saves as "TemplateC"; without several
    // devices one is stored whatever the count list shows.
    HTREEITEM midiOut = Find(L"  midiOut");
    HTREEITEM third = TreeView_GetNextSibling(
        Tree(), TreeView_GetNextSibling(Tree(), TreeView_GetChild(Tree(), midiOut)));
    ASSERT_NE(third, nullptr);
    SelectNode(third);
    EXPECT_EQ(LayoutFaults(TFrmDev::Current()->Handle()), std::vector<std::string>{});
    Screenshot(L"device_window_midi.png");
    // The reset's label gives its advice when the mouse rests on it.
    EXPECT_TRUE(MouseRestShowsHint(Control(L"lR"),
                                   L"意味がわからない場合は SYSTEM MODE SET を選択して下さい。"));
    Type(L"cbTmplName", L"  ");
    Type(L"cbDev1", L"Synth");
    Type(L"cbDev3", L"Synth");
    Click(L"cbMulDev");
    Choose(L"cbNumDev", 2);  // 4 devices x 2 ports
    EXPECT_EQ(Text(L"pC"), L"Device2: Port-A");
    EXPECT_EQ(Text(L"pH"), L"Device4: Port-B");
    Click(L"cbMulDev");
    EXPECT_EQ(Text(L"pC"), L"Device1: Port-C");
    Click(L"btnApply");
    ZrMidiOutSettings midiTemplate;
    ASSERT_NE(form->DeviceStore().GetMidiTemplate(2, &midiTemplate), nullptr);
    EXPECT_STREQ(midiTemplate.TemplateName, L"TemplateC");
    EXPECT_STREQ(midiTemplate.GetPort(0), L"Synth");
    EXPECT_STREQ(midiTemplate.GetPort(2), L"");
    EXPECT_EQ(Text(L"cbDev3"), L"");
    EXPECT_EQ(midiTemplate.NumDevice, 1);
    EXPECT_EQ(Caption(third), L"TemplateC");

    // The marks and the shown device's status follow a switch made from the
    // main window's menu: ツール(&T), &WAVE Device, its second device.
    SelectNode(Find(L"    WAV file 2"));
    EXPECT_EQ(Text(L"Label3"), L"デバイスは使用可能です。");
    ASSERT_TRUE(ChooseFromMenuBar(form->Handle(), 'T', {{'W'}, {VK_DOWN, VK_RETURN}}));
    EXPECT_EQ(Caption(Find(L"    **WAV file 2")), L"**WAV file 2");
    EXPECT_EQ(Caption(Find(L"    WAV file 1")), L"WAV file 1");
    EXPECT_EQ(Text(L"Label3"), L"デバイスを使用中です。");
    form->SelectMidiTemplate(2, false);
    EXPECT_EQ(Caption(third), L"**TemplateC");

    // The device-change mode is the store's.
    Click(L"rb2");
    EXPECT_EQ(form->DeviceStore().deviceChangeAction, 2);

    // A list font applied in the settings dialog reaches the window.
    std::wstring face;
    for (const std::wstring& installed : ZrFontFamilies(SHIFTJIS_CHARSET))
        if (face.empty() && installed != FaceOf(Control(L"lDS")))
            face = installed;
    ASSERT_FALSE(face.empty());
    form->ShowSettingsDialog(1);
    ASSERT_NE(TCfgDlg::Current(), nullptr);
    TypeInto(TCfgDlg::Current()->FindControl(L"cmbMxFont")->Handle(), face);
    // And its size, three down from 9.
    HWND size = TCfgDlg::Current()->FindControl(L"cmbMxSiz")->Handle();
    SetFocus(size);
    for (int i = 0; i < 3; i++) {
        PostMessageW(size, WM_KEYDOWN, VK_DOWN, 1);
        PostMessageW(size, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    Settle(10);
    wchar_t chosen[8] = {};
    GetWindowTextW(size, chosen, 8);
    ASSERT_STREQ(chosen, L"12");
    PostClick(TCfgDlg::Current()->FindControl(L"btnApply")->Handle());
    Settle(20);
    EXPECT_EQ(FaceOf(Control(L"lDS")), face);
    EXPECT_EQ(FaceOf(Control(L"cbBuf")), face);
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    // The size is the tree's; the other controls keep the window's, for
    // which they are placed.
    const auto heightOf = [this](const wchar_t* name) {
        LOGFONTW font = {};
        GetObjectW(HGDIOBJ(SendMessageW(Control(name), WM_GETFONT, 0, 0)), sizeof(font), &font);
        return font.lfHeight;
    };
    EXPECT_EQ(FaceOf(Tree()), face);
    EXPECT_EQ(heightOf(L"TreeView"), height);
    EXPECT_NE(heightOf(L"lDS"), height);
    Screenshot(L"device_window_list_font.png");
    // The switch's caption and its choices are seen whole in the new face,
    // side by side, the choices centred on the caption's line.
    std::vector<std::string> faults;
    const RECT line = layout_faults::PlaceOf(Control(L"lDS"));
    RECT before = line;
    for (const wchar_t* name : {L"rb0", L"rb1", L"rb2"}) {
        HWND choice = Control(name);
        layout_faults::CheckCaption(choice, &faults);
        const RECT place = layout_faults::PlaceOf(choice);
        EXPECT_GE(place.left, before.right) << layout_faults::Narrow(name);
        EXPECT_LE(std::abs((place.top + place.bottom) - (line.top + line.bottom)), 1)
            << layout_faults::Narrow(name);
        before = place;
    }
    layout_faults::CheckCaption(Control(L"lDS"), &faults);
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(LayoutFaults(TFrmDev::Current()->Handle()), std::vector<std::string>{});
    TCfgDlg::Current()->Close();
    Settle(10);

    // Closing the window ends the runners its questions started.
    EXPECT_GT(RunnerProcesses(), 0);
    PostClick(Control(L"btnOK"));
    Settle();
    EXPECT_EQ(TFrmDev::Current(), nullptr);
    EXPECT_TRUE(PumpUntil([] { return RunnerProcesses() == 0; }, 10000));
    form.reset();
}

}  // namespace
