// The device window over the real main window and zrwavout in a scratch
// program folder: its two devices listed and marked, a hardware probe by
// the plug-in's accepted depths, buffer and rate limits on Apply, the save
// prompt when leaving an edited node, and the MIDI port templates.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "app/frm_midi.h"
#include "gix/host/out_device_manager.h"
#include "playback/device_record.h"
#include "playback/device_store.h"
#include "playback/midi_out_settings.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/app/main_window_owner.h"
#include "tests/app/scratch_main_window.h"

namespace {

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

TEST_F(DeviceWindow, DevicesAndTemplatesAreShownEditedAndSaved) {
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDeviceManager && ZrDeviceManager->GetCount() > 0; }, 10000));
    Settle(300);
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
    EXPECT_TRUE(Enabled(L"btnDevOpen"));
    EXPECT_FALSE(Enabled(L"btnApply"));
    Screenshot(L"device_window.png");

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

    // The marks follow the main window's switches.
    form->ChangeWaveDevice(1, 0);
    EXPECT_EQ(Caption(Find(L"    **WAV file 2")), L"**WAV file 2");
    EXPECT_EQ(Caption(Find(L"    WAV file 1")), L"WAV file 1");
    form->SelectMidiTemplate(2, false);
    EXPECT_EQ(Caption(third), L"**TemplateC");

    // The device-change mode is the store's.
    Click(L"rb2");
    EXPECT_EQ(form->DeviceStore().deviceChangeAction, 2);

    Click(L"btnOK");
    Settle();
    EXPECT_EQ(TFrmDev::Current(), nullptr);
    form.reset();
}

}  // namespace
