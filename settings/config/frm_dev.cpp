/*
 * Runs the device settings window: a tree of wave devices and MIDI templates, and beside it the
 * page of the selected node. Build makes the controls, then FillTree fills the tree from the store
 * and selects a node; ShowNode answers by copying that node's stored values into its page. Edits
 * on a page stay in its controls and raise the modified flag until SaveWave or SaveMidi writes
 * them to the store and, where needed, has the host switch over. AskSave can hold back a change of
 * selection or a close. The loading counter, above zero while code fills controls, keeps those
 * writes from counting as edits.
 */
#include "settings/config/frm_dev.h"

#include <algorithm>
#include <cwchar>

#include "base/files/zr_path.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "gix/host/config_enumerator.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/out_device_record.h"
#include "gix/host/player_manager.h"
#include "gix/remote/remote_pool.h"
#include "midi/midi_out.h"
#include "playback/device_record.h"
#include "playback/device_store.h"
#include "playback/midi_out_settings.h"
#include "resources/string_ids.h"
#include "settings/config/cfg_lists.h"
#include "ui/application.h"
#include "ui/group_box.h"
#include "ui/screen.h"

namespace {

constexpr int kClientWidth = 676;
constexpr int kClientHeight = 468;
constexpr int kButtonHeight = 25;
// The tree and the pages beside it, the switch's line and the buttons' row.
constexpr int kPageHeight = 392;
constexpr int kSwitchTop = 406;
// Works out to 468 - 8 - 25 = 435, so the row of buttons keeps 8 pixels free below it.
constexpr int kButtonTop = kClientHeight - 8 - kButtonHeight;
constexpr int kPageLeft = 236;
// Works out to 676 - 236 - 8 = 432, with the same 8 pixel margin at the right edge as the tree has
// at the left.
constexpr int kPageWidth = kClientWidth - kPageLeft - 8;
constexpr int kWaveHelp = 50;
constexpr int kMidiHelp = 51;
// The most devices FillTree lists under one plug-in.
constexpr int kMaxDevicesShown = 16;
constexpr int kPortCount = 8;

// These are suggestions for an editable box: other numbers can be typed, and SaveWave brings them
// within the limits.
const std::vector<std::wstring> kBufferItems = {L"50",   L"100",  L"200",  L"300",  L"400",
                                                L"500",  L"600",  L"700",  L"800",  L"900",
                                                L"1000", L"1500", L"2000", L"3000", L"5000"};
const std::vector<std::wstring> kRateItems = {L"0",     L"44100",  L"48000", L"88200",
                                              L"96000", L"176400", L"192000"};
const std::vector<std::wstring> kResetItems = {
    L"GM SYSTEM ON",         L"GS RESET",      L"SYSTEM MODE SET", L"XG SYSTEM ON",
    L"SYSTEM MODE SET ONLY", L"GS RESET ONLY", L"送信しない"};
constexpr int kNoResetLine = 6;
const std::vector<std::wstring> kWaitItems = {L"0",   L"50",  L"75",  L"100", L"150", L"200",
                                              L"250", L"300", L"400", L"500", L"750", L"1000"};
const std::vector<std::wstring> kOffsetItems = {
    L"0",   L"50",  L"100", L"150", L"200", L"250", L"300",  L"350",  L"400", L"450",
    L"500", L"550", L"600", L"700", L"800", L"900", L"1000", L"1500", L"2000"};
const std::vector<std::wstring> kDeviceCountItems = {L"1 Device x 8 Port", L"2 Device x 4 Port",
                                                     L"4 Device x 2 Port", L"8 Device x 1 Port"};
// The number of devices for each line of kDeviceCountItems, in the same order. Each must divide
// kPortCount, since UpdatePortLabels shares the ports out evenly.
constexpr int kDeviceCounts[] = {1, 2, 4, 8};

// The process-wide window, the place of the last one, its selected node
// (none before the first window closed).
TFrmDev* window = nullptr;
ZrRememberedPlace place;
int lastNodeIndex = -1;

// Takes blanks and tabs off both ends; a text of nothing else gives an empty one. For "  ab " the
// first kept character is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are copied.
std::wstring Trimmed(const std::wstring& text) {
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return L"";
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// A combo box's number kept within its limits (fallback when none), written
// back into the box.
int32_t BoxNumber(TComboBox* box, int32_t fallback, int32_t low, int32_t high) {
    // The fallback stands in before the clamp, so it is held to the limits as well. With limits
    // 0..1000 and fallback 200, "5000" gives 1000 and an empty box gives 200.
    int32_t value = std::clamp(ZrTextToInt(box->Text(), fallback), low, high);
    box->SetText(std::to_wstring(value));
    return value;
}

// Replaces the whole list, so it can be called again on a box that already has items.
void Fill(TComboBox* box, const std::vector<std::wstring>& items) {
    box->Clear();
    for (const std::wstring& item : items)
        box->Add(item);
}

// Suggestions for a template name: a run of equally long device names that
// share a prefix gives that prefix, any other name itself.
std::vector<std::wstring> NameSuggestions(const std::vector<std::wstring>& names) {
    std::vector<std::wstring> suggestions;
    for (size_t i = 0; i < names.size();) {
        size_t end = i + 1;
        size_t common = names[i].size();
        // A run compares each name with its first one, not with its neighbour, and common can only
        // shrink. "Synth A" and "Synth B" are both 7 long and share 6 characters, "Synth ", which
        // is trimmed to "Synth". Equal lengths also keep the index shared within both names.
        while (end < names.size() && names[end].size() == names[i].size()) {
            size_t shared = 0;
            while (shared < common && towupper(names[end][shared]) == towupper(names[i][shared]))
                shared++;
            // A name with nothing in common ends the run and, as i moves to end, becomes the first
            // of the next one.
            if (shared == 0)
                break;
            common = shared;
            end++;
        }
        // A run of one keeps its full name. Suggestions that come out empty or were already given
        // are left out below.
        std::wstring suggestion = end > i + 1 ? names[i].substr(0, common) : names[i];
        suggestion = Trimmed(suggestion);
        if (!suggestion.empty() &&
            std::find(suggestions.begin(), suggestions.end(), suggestion) == suggestions.end())
            suggestions.push_back(suggestion);
        i = end;
    }
    return suggestions;
}

// Each argument replaces the first "%s" still in the string, so the arguments follow the order of
// the marks. Arguments beyond the last mark are dropped, and marks without an argument stay in the
// text.
std::wstring Format(int id, std::initializer_list<std::wstring> arguments) {
    std::wstring text = ZrLoadStr(id);
    for (const std::wstring& argument : arguments) {
        size_t mark = text.find(L"%s");
        if (mark == std::wstring::npos)
            break;
        text.replace(mark, 2, argument);
    }
    return text;
}

// Whether an output plug-in lists settings items.
bool OffersSettings(ZrDevGix* plugin) {
    // The plug-in writes its items into this enumerator, of which only the number of sections is
    // read. It is given up with Release rather than delete, and only after that number was taken.
    auto* items = new ZrGixConfigEnumerator();
    bool any = plugin->EnumConfig(items) != 0 && items->GetSectionCount() > 0;
    items->Release();
    return any;
}

}  // namespace

// Keeps to one window: while one is open it is shown again and brought to the front, and the host
// passed in is not used. A new window is entered in the window variable only once Build has
// succeeded, so Current gives null while it is being built and after a failure.
TFrmDev* TFrmDev::Open(ZrDevFormHost& host) {
    if (!window) {
        auto* made = new TFrmDev(host);
        if (!made->Build()) {
            delete made;
            return nullptr;
        }
        window = made;
    }
    window->Show();
    SetForegroundWindow(window->Handle());
    return window;
}

TFrmDev* TFrmDev::Current() {
    return window;
}

// Both initialisers read the parameter host, which hides the member of the same name, so the order
// in which the two members are declared does not matter here.
TFrmDev::TFrmDev(ZrDevFormHost& host) : host(host), store(host.DeviceStore()) {}

TFrmDev::~TFrmDev() {
    // OnClose has normally cleared the variable already, and another window may have been opened
    // since; the test keeps this one from wiping out the newer window's entry.
    if (window == this)
        window = nullptr;
    int index = 0;
    // Counts the rows above the selected one: the first root gives 0, and the first device under
    // the first plug-in gives 2. With every node open this equals the position in the order
    // FillTree builds. It has to be read before DestroyHandle, while the tree still exists.
    for (HTREEITEM item = tree.Selected(); item;) {
        // The selected node's absolute index, for the next window.
        HTREEITEM previous = TreeView_GetPrevVisible(tree.Handle(), item);
        item = previous;
        if (item)
            index++;
    }
    lastNodeIndex = index;
    for (int n = 0; ZrGixManagers[n]; n++)
        ZrGixManagers[n]->UnloadIdle(0);
    // The runners the window's queries started go with it.
    ZrShutdownRemotePool();
    // The window goes before its controls: destroyed with it in one call, they
    // are not taken down one by one, each redrawing what it leaves.
    DestroyHandle();
}

// Needs the controls Build makes, since it reads lDS and the radio buttons. An empty face keeps
// the present one, and a size of 0 or less gives the tree the size of the window's own font.
void TFrmDev::SetFont(const std::wstring& face, int size) {
    if (!face.empty())
        font.SetName(face);
    // The size goes to the tree, the window's list; the other controls keep
    // the window's own size, for which their places are made (a larger one
    // cuts their captions and runs them into each other).
    listFont.SetName(font.Name());
    listFont.SetSize(size > 0 ? size : font.Size());
    ZrRefreshFont(*this, font);
    tree.SetFont(&listFont);
    // The radio buttons sit centred on the line of their caption.
    const RECT line = lDS->BoundsRect();
    for (TRadioButton* radio : changeModes) {
        const RECT place = radio->BoundsRect();
        const int height = place.bottom - place.top;
        // Half the sum of the line's edges less the height gives the top: a caption from 409 to
        // 427 puts a 20 pixel high button at (409 + 427 - 20) / 2 = 408. Left edge and width stay
        // as they were.
        radio->SetBounds(place.left, (line.top + line.bottom - height) / 2,
                         place.right - place.left, height);
    }
}

// Makes the window and its controls in one go; false means the window itself could not be created,
// and Open then deletes the object. The counter stays up until every control exists, because the
// handlers set on the way reach for controls made later, such as the buttons SetModified enables.
bool TFrmDev::Build() {
    loading++;
    TFormArgs args = ZrSettingsFormArgs(L"TFrmDev", L"デバイス設定", host.HostForm(), false,
                                        kClientWidth, kClientHeight, font);
    // A fixed window: the system menu only, with nothing to minimise or maximise.
    args.borderIcons = biSystemMenu;
    args.helpContext = kWaveHelp;
    if (!Create(args))
        return false;

    TTreeViewArgs treeArgs;
    treeArgs.parent = this;
    treeArgs.name = L"TreeView";
    treeArgs.left = 8;
    treeArgs.top = 8;
    treeArgs.width = kPageLeft - 16;
    treeArgs.height = kPageHeight;
    treeArgs.showLines = false;
    treeArgs.showButtons = false;
    treeArgs.rowSelect = true;
    treeArgs.style = TVS_TRACKSELECT;
    tree.Create(treeArgs);
    // Asked while the old node is still selected, so AskSave saves the page being left. Cancel
    // there returns false and the selection stays. Changes made while loading go through without a
    // question.
    tree.OnChanging = [this](HTREEITEM, HTREEITEM) { return loading > 0 || AskSave(); };
    tree.OnChange = [this](HTREEITEM item) { ShowNode(item); };
    // The Delete key is taken here and goes no further; every other message returns false and is
    // left to the tree.
    tree.OnMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message == WM_KEYDOWN && wParam == VK_DELETE) {
            DeleteDevice();
            *result = 0;
            return true;
        }
        return false;
    };

    for (TPanel* page : {&wavePage, &midiPage}) {
        TPanelArgs pageArgs;
        pageArgs.parent = this;
        pageArgs.name = page == &wavePage ? L"tsWAVE" : L"tsMIDI";
        pageArgs.left = kPageLeft;
        pageArgs.top = 8;
        pageArgs.width = kPageWidth;
        pageArgs.height = kPageHeight;
        pageArgs.bevelOuter = bvNone;
        page->Create(pageArgs);
    }
    BuildWave();
    BuildMidi();
    midiPage.Hide();

    lDS = AddLabel(this, L"lDS", L"デバイス切り替え時：", 8, kSwitchTop, 120);
    const wchar_t* modes[] = {L"切り替え時の位置から再生", L"最初から再生", L"演奏停止"};
    const wchar_t* modeNames[] = {L"rb0", L"rb1", L"rb2"};
    const int modeLefts[] = {132, 320, 440};
    const int modeWidths[] = {184, 116, 100};
    for (int i = 0; i < 3; i++) {
        TRadioButtonArgs radio;
        radio.parent = this;
        radio.name = modeNames[i];
        radio.text = modes[i];
        radio.left = modeLefts[i];
        radio.top = kSwitchTop - 2;
        radio.width = modeWidths[i];
        radio.height = 20;
        radio.firstOfGroup = i == 0;
        changeModes[i] = Make<TRadioButton>(radio);
        // This choice goes to the store at the click. It is not part of a page, so Apply, Undo and
        // the question about saving do not concern it.
        changeModes[i]->OnClick = [this, i] { store.deviceChangeAction = i; };
    }

    TButton* refresh = AddButton(this, L"btnRef", L"最新の情報に更新", 8, kButtonTop, 130);
    refresh->OnClick = [this] { host.RefreshPlugins(); };
    struct ButtonInfo {
        const wchar_t* name;
        const wchar_t* caption;
        TButton** into;
    };
    TButton* help = nullptr;
    const ButtonInfo buttons[] = {
        {L"btnDevOpen", L"開く", &btnDevOpen},     {L"btnOK", L"OK", &btnOK},
        {L"btnCancel", L"キャンセル", &btnCancel}, {L"btnApply", L"適用", &btnApply},
        {L"btnUndo", L"元に戻す", &btnUndo},       {L"btnHlp", L"ヘルプ", &help},
    };
    // Six buttons of 80 pixels at a step of 84 start at 676 - 504 = 172, clear of the refresh
    // button, which ends at 138.
    int left = kClientWidth - 6 * 84;
    for (const ButtonInfo& info : buttons) {
        TButtonArgs button;
        button.parent = this;
        button.name = info.name;
        button.text = info.caption;
        button.left = left;
        button.top = kButtonTop;
        button.width = 80;
        button.height = kButtonHeight;
        button.isDefault = info.into == &btnOK;
        button.isCancel = info.into == &btnCancel;
        *info.into = Make<TButton>(button);
        left += 84;
    }
    // OK asks about unsaved edits rather than saving them unasked. The flag is down before Close,
    // so OnCloseQuery, which calls AskSave too, does not put the same question a second time.
    btnOK->OnClick = [this] {
        if (AskSave()) {
            SetModified(false);
            Close();
        }
    };
    // Cancel does not drop edits silently: Close leads to OnCloseQuery, and so to AskSave.
    btnCancel->OnClick = [this] { Close(); };
    btnApply->OnClick = [this] {
        const Node* node = SelectedNode();
        if (node && node->kind == NodeKind::device)
            SaveWave(false);
        else if (node && node->kind == NodeKind::templ)
            SaveMidi(false);
    };
    // Works like Apply but passes true, which makes the saved device or template the one in use
    // even if it was not before.
    btnDevOpen->OnClick = [this] {
        const Node* node = SelectedNode();
        if (node && node->kind == NodeKind::device)
            SaveWave(true);
        else if (node && node->kind == NodeKind::templ)
            SaveMidi(true);
    };
    // Loads the page again from the store, which overwrites the edits; ShowNode then lowers the
    // modified flag.
    btnUndo->OnClick = [this] { ShowNode(tree.Selected()); };
    help->OnClick = [this] { host.ShowHelp(HelpContext()); };

    OnCloseQuery = [this] { return AskSave(); };
    OnClose = [this](TCloseAction* action) {
        // A second close request while the first is under way must not keep the place or free the
        // window again, so it is answered with caNone.
        if (closing) {
            *action = caNone;
            return;
        }
        closing = true;
        place.Keep(*this);
        // Cleared at once and not only in the destructor, so that Open makes a new window from
        // here on instead of showing one that is about to be freed.
        if (window == this)
            window = nullptr;
        *action = caFree;
    };
    place.Apply(*this);
    // FillTree comes after every control exists, since selecting a node fills a page and sets the
    // buttons.
    loading--;
    FillTree();
    return true;
}

void TFrmDev::BuildWave() {
    TWindow* page = &wavePage;
    AddLabel(page, nullptr, L"種類", 0, 4, 64);
    lbType = AddLabel(page, L"lbType", L"", 70, 4, kPageWidth - 70);
    AddLabel(page, nullptr, L"名称", 0, 28, 64);
    lDN = AddLabel(page, L"lDN", L"", 70, 28, kPageWidth - 70);
    AddLabel(page, nullptr, L"識別子", 0, 52, 64);
    lbID = AddLabel(page, L"lbID", L"", 70, 52, kPageWidth - 70);
    AddLabel(page, L"lBS", L"再生バッファサイズ(ms) 推奨値: 200～1000", 0, 84, kPageWidth);
    cbBuf = AddCombo(page, L"cbBuf", 0, 106, 120, true, kBufferItems);
    AddLabel(page, L"lSR", L"プラグインへの再生周波数要求(Hz) 0=default", 0, 136, kPageWidth);
    cbSR = AddCombo(page, L"cbSR", 0, 158, 120, true, kRateItems);

    TWindowArgs groupArgs;
    groupArgs.parent = page;
    groupArgs.name = L"GroupBox5";
    groupArgs.text = L"デバイスへの出力ビット数";
    groupArgs.left = 0;
    groupArgs.top = 190;
    groupArgs.width = kPageWidth;
    groupArgs.height = 130;
    TGroupBox* group = Make<TGroupBox>(groupArgs);
    const wchar_t* depthNames[] = {L"cb64f", L"cb32f", L"cb32i", L"cb24", L"cb16", L"cb8"};
    const wchar_t* depthCaptions[] = {L"64bit FLOAT", L"32bit FLOAT", L"32bit INT ",
                                      L"24bit INT",   L"16bit INT",   L"8bit UINT"};
    // Fills two columns of three from top to bottom: box 4 lands in column 1, row 1, at left 142
    // and top 52. The index is also the one of the record's allowed array, so captions and array
    // must keep the same order.
    for (int i = 0; i < ZrDepthCount; i++)
        depths[i] = AddCheck(group, depthNames[i], depthCaptions[i], 12 + (i / 3) * 130,
                             22 + (i % 3) * 30, 124);
    const wchar_t* presetNames[] = {L"btnStable", L"btnAvoidSkip", L"btnQlt", L"btnLatency"};
    const wchar_t* presetCaptions[] = {L"安定性重視", L"音飛び回避", L"音質重視", L"低レイテンシ"};
    for (int i = 0; i < 4; i++) {
        presets[i] =
            AddButton(group, presetNames[i], presetCaptions[i], kPageWidth - 140, 18 + i * 27, 128);
        // The index chooses the case in Preset, so a change in the order of these buttons has to
        // be made there as well.
        presets[i]->OnClick = [this, i] { Preset(i); };
    }
    btnCfg = AddButton(page, L"btnCfg", L"設定", 0, 330, 100);
    btnCfg->OnClick = [this] {
        const Node* node = SelectedNode();
        if (!node || node->kind != NodeKind::device)
            return;
        wchar_t section[400];
        // The section is put together from the device's name and id, which lets the settings open
        // at this device and not just at its plug-in. sizeof passes the buffer's size in bytes,
        // not in characters.
        ZrJoinDeviceName(section, sizeof(section), node->name.c_str(), node->id.c_str());
        host.ShowPluginSettingsAt(node->pluginPath, section);
    };
    TLabelArgs statusArgs;
    statusArgs.parent = page;
    statusArgs.name = L"Label3";
    statusArgs.left = 0;
    statusArgs.top = 362;
    statusArgs.width = kPageWidth;
    statusArgs.height = kPageHeight - 362;
    status = Make<TLabel>(statusArgs);
}

void TFrmDev::BuildMidi() {
    TWindow* page = &midiPage;
    AddLabel(page, L"lT", L"Template Name", 0, 4, 104);
    cbTmplName = AddCombo(page, L"cbTmplName", 110, 2, kPageWidth - 110, true, {});
    // Keeps typed names to 255 characters.
    SendMessageW(cbTmplName->Handle(), CB_LIMITTEXT, 255, 0);
    for (int i = 0; i < kPortCount; i++) {
        wchar_t name[8];
        // Gives the names pA..pH, and below cbDev1..cbDev8; the longest has 6 characters and fits
        // the 8 with its end mark.
        swprintf(name, 8, L"p%c", L'A' + i);
        portLabels[i] = AddLabel(page, name, L"", 0, 36 + i * 26, 108);
        swprintf(name, 8, L"cbDev%d", i + 1);
        ports[i] = AddCombo(page, name, 110, 34 + i * 26, kPageWidth - 110, true, {});
    }
    AddLabel(page, L"lR", L"演奏開始前に送信するリセット", 0, 252, 220)
        ->SetHint(L"意味がわからない場合は SYSTEM MODE SET を選択して下さい。");
    cbReset = AddCombo(page, L"cbReset", 230, 250, 200, false, kResetItems);
    AddLabel(page, L"lW", L"リセット送信後のウェイト(ms)", 0, 278, 220);
    cbWait = AddCombo(page, L"cbWait", 230, 276, 100, true, kWaitItems);
    AddLabel(page, L"lO", L"遅延時間（ソフトウェア音源使用時は 400ms 推奨）", 0, 304, 300);
    cbOffset = AddCombo(page, L"cbOffset", 310, 302, 100, true, kOffsetItems);
    cbmrst = AddCheck(page, L"cbmrst", L"midiOutReset を使う（演奏停止時に音が止まらない場合）", 0,
                      330, kPageWidth);
    cbMulDev = AddCheck(page, L"cbMulDev", L"マルチデバイス再生", 0, 358, 150);
    cbNumDev = AddCombo(page, L"cbNumDev", 156, 356, 150, false, kDeviceCountItems);
    // Takes the place of the handler AddCheck set, so it has to call Modified itself. The same
    // goes for cbNumDev below and the handler from AddCombo.
    cbMulDev->OnClick = [this] {
        UpdatePortLabels();
        Modified();
    };
    cbNumDev->OnChange = [this] {
        UpdatePortLabels();
        Modified();
    };
    btnGix = AddButton(page, L"btnGix", L"プラグイン情報", 316, 355, 110);
    btnGix->OnClick = [this] {
        const Node* node = SelectedNode();
        if (!node || node->kind != NodeKind::templ)
            return;
        wchar_t name[260];
        store.GetMidiTemplateName(node->templateIndex, name, sizeof(name));
        // Finds the plug-in behind a template by name: the template's name must begin with the
        // plug-in's file name, case included. Decoders are searched before players and the first
        // match is shown; a manager that is null is passed over.
        for (ZrGixManager* manager : {static_cast<ZrGixManager*>(ZrDecoderManager),
                                      static_cast<ZrGixManager*>(ZrPlayerManager)}) {
            for (int i = 0; manager && i < manager->GetCount(); i++) {
                ZrGix* record = manager->GetAt(i);
                std::wstring file = ZrGetFileName(record->GetRelativePath());
                if (std::wstring(name).rfind(file, 0) == 0) {
                    host.ShowPluginSettingsAt(record->GetRelativePath(), L"");
                    return;
                }
            }
        }
    };
}

// The tree item carries a bare pointer to its Node. Each Node is allocated on its own, so the
// pointer stays good while the vector grows; it ends when FillTree clears nodes.
HTREEITEM TFrmDev::AddNode(HTREEITEM parent, const std::wstring& caption, Node node) {
    nodes.push_back(std::make_unique<Node>(std::move(node)));
    return tree.Add(parent, caption, reinterpret_cast<LPARAM>(nodes.back().get()));
}

const TFrmDev::Node* TFrmDev::NodeOf(HTREEITEM item) const {
    return item ? reinterpret_cast<const Node*>(tree.Data(item)) : nullptr;
}

// Builds the tree anew from the store and selects a node, which also shows its page. Pointers to
// nodes and tree items taken before the call are no longer valid after it.
void TFrmDev::FillTree() {
    loading++;
    // The tree is emptied first, while the nodes its items point to still exist.
    tree.Clear();
    nodes.clear();
    waveRoot = AddNode(nullptr, L"WAVE Device", {NodeKind::group});
    midiRoot = AddNode(nullptr, L"MIDI Device", {NodeKind::group});
    const wchar_t* groups[] = {L"midiOut", L"Decoder", L"Player"};
    for (int i = 0; i < 3; i++)
        midiGroups[i] = AddNode(midiRoot, groups[i], {NodeKind::group});
    store.Refresh();
    for (int plugin = 0; ZrDeviceManager && plugin < ZrDeviceManager->GetCount(); plugin++) {
        ZrDevGix* record = ZrDeviceManager->GetAt(plugin);
        if (!record || !record->IsUsable())
            continue;
        const wchar_t* display = record->GetDisplayName();
        if (!display || !display[0])
            break;
        HTREEITEM pluginNode =
            AddNode(waveRoot, display, {NodeKind::plugin, L"", L"", record->GetRelativePath()});
        // Stops at the first index the store has no device for, or after 16 devices.
        for (int device = 0; device < kMaxDevicesShown; device++) {
            ZrDeviceRecord found;
            if (!store.GetDevice(device, plugin, &found, false))
                break;
            wchar_t name[300];
            found.GetDisplayName(name, sizeof(name));
            AddNode(pluginNode, name,
                    {NodeKind::device, found.deviceName, found.deviceId, found.pluginPath});
        }
    }
    // Must come before the loop, which goes by templateCount.
    store.BuildMidiTemplates();
    for (int i = 0; i < store.templateCount; i++) {
        ZrMidiOutSettings midiTemplate;
        if (!store.GetMidiTemplate(i, &midiTemplate))
            continue;
        // The result is an index into midiGroups: 0 midiOut, 1 Decoder, 2 Player. The clamp keeps
        // any other value inside the array.
        int group = std::clamp(midiTemplate.PlayerChoice(), 0, 2);
        // The node keeps the template's index in the store, which may differ from its place in the
        // tree, as templates are spread over three groups and unreadable ones are skipped.
        AddNode(midiGroups[group], TemplateText(i), {NodeKind::templ, L"", L"", L"", i});
    }
    // Every node open, the remembered one selected.
    std::vector<HTREEITEM> order;
    for (HTREEITEM root : {waveRoot, midiRoot}) {
        std::vector<HTREEITEM> stack{root};
        while (!stack.empty()) {
            HTREEITEM item = stack.back();
            stack.pop_back();
            order.push_back(item);
            tree.Expand(item, true);
            std::vector<HTREEITEM> children;
            for (HTREEITEM child = tree.FirstChild(item); child; child = tree.NextSibling(child))
                children.push_back(child);
            // Children go on the stack last one first, so the first child is taken next and order
            // lists the items as the open tree shows them from top to bottom. The index the
            // destructor counted is valid only for this order.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    loading--;
    // The first window of a run opens on the device in use, its details shown.
    int index = 0;
    if (lastNodeIndex >= 0) {
        // Devices or templates may have gone since the index was taken, so it is held to the nodes
        // there are now.
        index = std::clamp(lastNodeIndex, 0, int(order.size()) - 1);
    } else {
        for (size_t at = 0; at < order.size(); at++) {
            const Node* node = NodeOf(order[at]);
            if (node && node->kind == NodeKind::device && IsCurrentDevice(*node)) {
                index = int(at);
                break;
            }
        }
    }
    tree.Select(order[index]);
    // Selecting a node far down may scroll the tree; this brings the first root back into view.
    TreeView_EnsureVisible(tree.Handle(), waveRoot);
    // The device nodes were added without marks; this call puts "**" and "!!" before their names
    // and shows the selected page again.
    UpdateDeviceNames();
    for (int i = 0; i < 3; i++)
        changeModes[i]->SetChecked(store.deviceChangeAction == i);
}

// The name as the tree shows it, with "**" before the template in use.
std::wstring TFrmDev::TemplateText(int index) {
    wchar_t name[300];
    store.GetMidiTemplateName(index, name, sizeof(name));
    return (index == store.currentTemplate ? L"**" : L"") + std::wstring(name);
}

// Renews the captions in place, so selection and nodes stay as they are. It ends by loading the
// selected page from the store, which discards edits not yet saved: SaveWave and SaveMidi
// therefore store their values before they call it.
void TFrmDev::UpdateDeviceNames() {
    for (HTREEITEM root = TreeView_GetRoot(tree.Handle()); root; root = tree.NextSibling(root)) {
        std::vector<HTREEITEM> pending{root};
        while (!pending.empty()) {
            HTREEITEM item = pending.back();
            pending.pop_back();
            for (HTREEITEM child = tree.FirstChild(item); child; child = tree.NextSibling(child))
                pending.push_back(child);
            const Node* node = NodeOf(item);
            if (!node)
                continue;
            if (node->kind == NodeKind::templ) {
                tree.SetCaption(item, TemplateText(node->templateIndex));
            } else if (node->kind == NodeKind::device) {
                ZrDeviceRecord* record = nullptr;
                int at = store.FindDevice(node->name.c_str(), node->id.c_str(),
                                          node->pluginPath.c_str(), &record);
                if (!record)
                    continue;
                wchar_t name[300];
                record->GetDisplayName(name, sizeof(name));
                const bool isCurrent = IsCurrentDevice(*record);
                // Being in use outranks being absent: "!!" appears only for a device that is not
                // the current one and that the store does not find or that has no device number. A
                // node without a record keeps its caption.
                const wchar_t* mark =
                    isCurrent ? L"**" : (at < 0 || record->deviceNumber < 0 ? L"!!" : L"");
                tree.SetCaption(item, mark + std::wstring(name));
            }
        }
    }
    // The page follows too (its status says which device is in use).
    ShowNode(tree.Selected());
}

bool TFrmDev::IsCurrentDevice(const ZrDeviceRecord& record) {
    ZrDeviceRecord current;
    // Plug-in paths are compared without regard to case, names and ids exactly. The wstring made
    // on one side has the characters compared rather than two addresses.
    return store.GetCurrent(&current) && ZrStrCmpI(current.pluginPath, record.pluginPath) == 0 &&
           current.deviceName == std::wstring(record.deviceName) &&
           current.deviceId == std::wstring(record.deviceId);
}

// Goes through the stored record, so a device the store no longer holds does not count as current.
bool TFrmDev::IsCurrentDevice(const Node& node) {
    const ZrDeviceRecord* record = StoredRecord(node);
    return record && IsCurrentDevice(*record);
}

// Gives the store's own record, not a copy: what SaveWave writes through the pointer is thereby
// stored. Null when the device is not found, which callers must check.
ZrDeviceRecord* TFrmDev::StoredRecord(const Node& node) {
    ZrDeviceRecord* record = nullptr;
    store.FindDevice(node.name.c_str(), node.id.c_str(), node.pluginPath.c_str(), &record);
    return record;
}

// Chooses the page by the kind of node and loads it from the store. Because the modified flag is
// lowered at the end, anything the controls held before is lost; a caller that wants to keep it
// must save first.
void TFrmDev::ShowNode(HTREEITEM item) {
    loading++;
    const Node* node = NodeOf(item);
    // midi can be true only with a node, so the code below may use node without a further test.
    bool midi = node && (node->kind == NodeKind::templ || item == midiRoot ||
                         std::find(std::begin(midiGroups), std::end(midiGroups), item) !=
                             std::end(midiGroups));
    wavePage.SetVisible(!midi);
    midiPage.SetVisible(midi);
    // F1 follows the shown page too.
    SetHelpContext(midi ? kMidiHelp : kWaveHelp);
    // Stays -1 unless ShowTemplate finds the template.
    shownTemplate = -1;
    if (midi) {
        if (node->kind == NodeKind::templ)
            ShowTemplate(node->templateIndex);
        else
            FillMidiPorts(false);
    } else if (node && node->kind == NodeKind::device) {
        ShowDevice(*node);
    } else {
        ClearWave();
    }
    loading--;
    SetModified(false);
}

// Empties the wave page and disables what can be edited. ShowDevice starts from this state, so
// whatever it does not enable stays disabled.
void TFrmDev::ClearWave() {
    for (TLabel* label : {lbType, lDN, lbID, status})
        label->SetText(L"");
    // The name and the id may be longer than their labels: their hints show
    // them whole.
    lDN->SetHint(L"");
    lbID->SetHint(L"");
    cbBuf->SetText(L"");
    cbSR->SetText(L"");
    for (TWindow* control : std::initializer_list<TWindow*>{cbBuf, cbSR, btnCfg})
        control->SetEnabled(false);
    for (TCheckBox* box : depths) {
        box->SetChecked(false);
        box->SetEnabled(false);
    }
    for (TButton* button : presets)
        button->SetEnabled(false);
    btnDevOpen->SetEnabled(false);
}

// Fills the page even for a device without a stored record, but then leaves its edits, depths and
// presets disabled. The plug-in may be missing too: gix is then null and only its path shows in
// the type line.
void TFrmDev::ShowDevice(const Node& node) {
    ClearWave();
    int plugin = store.PluginIndexOf(node.pluginPath.c_str());
    ZrDevGix* gix = ZrDeviceManager && plugin >= 0 ? ZrDeviceManager->GetAt(plugin) : nullptr;
    std::wstring display = gix ? gix->GetDisplayName() : L"";
    lbType->SetText(display + L" (" + node.pluginPath + L")");
    ZrDeviceRecord* record = StoredRecord(node);
    ZrDeviceRecord fresh;
    fresh.Init(node.pluginPath.c_str());
    const ZrDeviceRecord& shown = record ? *record : fresh;
    wchar_t name[300];
    shown.GetDisplayName(name, sizeof(name));
    lDN->SetText(record ? name : node.name);
    lDN->SetHint(lDN->Text());
    lbID->SetText(node.id);
    lbID->SetHint(node.id);
    Fill(cbBuf, kBufferItems);
    if (record) {
        cbBuf->SetText(std::to_wstring(record->bufferMs));
        cbSR->SetText(std::to_wstring(uint32_t(record->sampleRate)));
        for (int i = 0; i < ZrDepthCount; i++)
            depths[i]->SetChecked(record->allowed[i] != 0);
    }
    for (TWindow* control : std::initializer_list<TWindow*>{cbBuf, cbSR})
        control->SetEnabled(record != nullptr);
    for (TCheckBox* box : depths)
        box->SetEnabled(record != nullptr);
    for (TButton* button : presets)
        button->SetEnabled(record != nullptr);
    btnCfg->SetEnabled(gix && OffersSettings(gix));
    // Present means that the stored record has a device number and the store also finds the device
    // by name, id and path. Either one alone is not enough to open it.
    const bool present =
        record && record->deviceNumber >= 0 &&
        store.IndexOfDevice(node.name.c_str(), node.id.c_str(), node.pluginPath.c_str()) >= 0;
    // Must follow the loop that enables all presets, since it overrides it for this one: preset 2
    // probes the device itself and needs it to be there.
    presets[2]->SetEnabled(present);
    btnDevOpen->SetEnabled(present);
    ZrDeviceRecord current;
    bool isCurrent = record && store.GetCurrent(&current) &&
                     ZrStrCmpI(current.pluginPath, record->pluginPath) == 0 &&
                     current.deviceName == std::wstring(record->deviceName) &&
                     current.deviceId == std::wstring(record->deviceId);
    // Absence is tested first, so a current device that is gone is reported as absent, not as in
    // use.
    int message = !present ? IDS_DEVICE_ABSENT : isCurrent ? IDS_DEVICE_IN_USE : IDS_DEVICE_USABLE;
    status->SetText(ZrLoadStr(message));
}

// With true the boxes offer the MIDI outputs of the system and can be edited. With false they are
// blanked and disabled, for the group nodes and for plug-in templates, whose values ShowTemplate
// then sets for reading only.
void TFrmDev::FillMidiPorts(bool midiOut) {
    for (TComboBox* box : ports)
        box->Clear();
    cbTmplName->Clear();
    if (midiOut) {
        wchar_t** list = nullptr;
        int count = ZrMidiOutGetDeviceNames(&list);
        std::vector<std::wstring> names;
        for (int i = 0; i < count && list[i]; i++)
            names.push_back(list[i]);
        // The names were copied into strings above, so the list can be freed before they are used.
        if (list)
            ZrMidiOutFreeDeviceNames(list);
        for (const std::wstring& suggestion : NameSuggestions(names))
            cbTmplName->Add(suggestion);
        for (int port = 0; port < kPortCount; port++) {
            // The empty line lets a port go without a device; port A does not offer one.
            if (port > 0)
                ports[port]->Add(L"");
            for (const std::wstring& name : names)
                ports[port]->Add(name);
        }
    } else {
        cbReset->SetItemIndex(0);
        cbWait->SetText(L"");
        cbOffset->SetText(L"");
        cbNumDev->SetItemIndex(0);
        cbTmplName->SetText(L"");
        for (TComboBox* box : ports)
            box->SetText(L"");
    }
    for (TWindow* control :
         std::initializer_list<TWindow*>{cbTmplName, cbReset, cbWait, cbOffset, cbmrst, cbMulDev})
        control->SetEnabled(midiOut);
    for (TComboBox* box : ports)
        box->SetEnabled(midiOut);
    cbNumDev->SetEnabled(midiOut && cbMulDev->Checked());
    btnGix->SetEnabled(false);
}

// Shows a template from a copy of its settings, so nothing here changes the store. FillMidiPorts
// has to run first, as it clears the boxes the values go into.
void TFrmDev::ShowTemplate(int index) {
    ZrMidiOutSettings midiTemplate;
    if (!store.GetMidiTemplate(index, &midiTemplate))
        return;
    shownTemplate = index;
    const bool plugin = midiTemplate.PlayerChoice() != 0;
    FillMidiPorts(!plugin);
    for (int port = 0; port < kPortCount; port++) {
        if (plugin)
            ports[port]->Add(midiTemplate.GetPort(port));
        ports[port]->SetText(midiTemplate.GetPort(port));
    }
    wchar_t name[300];
    store.GetMidiTemplateName(index, name, sizeof(name));
    cbTmplName->SetText(plugin ? name : midiTemplate.TemplateName);
    cbReset->SetItemIndex(
        midiTemplate.Reset >= 1 && midiTemplate.Reset <= 6 ? midiTemplate.Reset - 1 : kNoResetLine);
    cbWait->SetText(std::to_wstring(midiTemplate.ResetWait));
    cbOffset->SetText(std::to_wstring(midiTemplate.Offset));
    int line = 0;
    for (int i = 0; i < 4; i++)
        if (kDeviceCounts[i] == midiTemplate.NumDevice)
            line = i;
    cbNumDev->SetItemIndex(line);
    cbMulDev->SetChecked(midiTemplate.NumDevice != 1);
    cbmrst->SetChecked(midiTemplate.midiOutReset != 0);
    cbNumDev->SetEnabled(!plugin && cbMulDev->Checked());
    btnGix->SetEnabled(plugin);
    // Comes last because it reads the count back from the two controls set above.
    UpdatePortLabels();
}

int TFrmDev::NumDevice() const {
    if (!cbMulDev->Checked())
        return 1;
    int line = cbNumDev->ItemIndex();
    return kDeviceCounts[line >= 0 && line < 4 ? line : 0];
}

void TFrmDev::UpdatePortLabels() {
    const int devices = NumDevice();
    const int portsPerDevice = kPortCount / devices;
    for (int i = 0; i < kPortCount; i++) {
        wchar_t text[32];
        // With 2 devices each has 4 ports, so i = 5 reads "Device2: Port-B" (5 / 4 = 1, 5 % 4 =
        // 1). With 8 devices every line reads Port-A.
        swprintf(text, 32, L"Device%c: Port-%c", L'1' + i / portsPerDevice,
                 L'A' + i % portsPerDevice);
        portLabels[i]->SetText(text);
    }
    cbNumDev->SetEnabled(cbMulDev->Enabled() && cbMulDev->Checked());
}

// Changes only the controls; the record follows when the page is saved. The early returns leave
// the modified flag alone, so a refused probe does not count as an edit.
void TFrmDev::Preset(int which) {
    const Node* node = SelectedNode();
    ZrDeviceRecord* record = node && node->kind == NodeKind::device ? StoredRecord(*node) : nullptr;
    if (!record)
        return;
    switch (which) {
    case 0: {
        // A freshly initialised record supplies the default depths. The buffer size is left as it
        // stands.
        ZrDeviceRecord fresh;
        fresh.Init(record->pluginPath);
        for (int i = 0; i < ZrDepthCount; i++)
            depths[i]->SetChecked(fresh.allowed[i] != 0);
        cbSR->SetText(L"0");
        break;
    }
    case 1: cbBuf->SetText(L"1000"); break;
    case 3: cbBuf->SetText(L"200"); break;
    case 2: {
        int plugin = store.PluginIndexOf(record->pluginPath);
        ZrDevGix* gix = ZrDeviceManager && plugin >= 0 ? ZrDeviceManager->GetAt(plugin) : nullptr;
        if (!gix)
            return;
        std::wstring question = L"\"" + std::wstring(gix->GetDisplayName()) + L": " +
                                record->deviceName + L"\"\n\n" + ZrLoadStr(IDS_ASK_PROBE_DEVICE);
        if (Application.MessageBox(question.c_str(), L"", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        ZrBeginWaitCursor();
        // Comes before the probe, and only after the user has agreed, since it interrupts the
        // host.
        host.StopForProbe();
        // Starts as all zeros, so a depth the probe does not report ends up unticked.
        uint8_t accepted[ZrProbedDepthCount] = {};
        gix->ProbeFormats(record->deviceName, record->deviceId, accepted);
        ZrEndWaitCursor();
        for (int i = 0; i < ZrDepthCount; i++)
            depths[i]->SetChecked(accepted[i] != 0);
        cbSR->SetText(L"0");
        break;
    }
    default: return;
    }
    SetModified(true);
}

// Writes the page into the stored record. The device is changed over when open is true, and also
// when it is already the one in use, so that its new settings take effect; for other devices the
// values are just kept.
void TFrmDev::SaveWave(bool open) {
    const Node* node = SelectedNode();
    ZrDeviceRecord* record = node && node->kind == NodeKind::device ? StoredRecord(*node) : nullptr;
    if (!record)
        return;
    // BoxNumber writes the corrected numbers back into the boxes, which must not raise the
    // modified flag.
    loading++;
    record->bufferMs = BoxNumber(cbBuf, 1000, ZrDeviceMinBufferMs, ZrDeviceMaxBufferMs);
    record->sampleRate = BoxNumber(cbSR, 0, 0, ZrDeviceMaxSampleRate);
    record->bits = -64;
    for (int i = 0; i < ZrDepthCount; i++)
        record->allowed[i] = depths[i]->Checked() ? 1 : 0;
    loading--;
    ZrDeviceRecord current;
    bool isCurrent = store.GetCurrent(&current) &&
                     ZrStrCmpI(current.pluginPath, record->pluginPath) == 0 &&
                     current.deviceName == std::wstring(record->deviceName) &&
                     current.deviceId == std::wstring(record->deviceId);
    if (open || isCurrent) {
        int plugin = store.PluginIndexOf(record->pluginPath);
        int device = store.IndexOfDevice(record->deviceName, record->deviceId, record->pluginPath);
        // The record is complete by now, so the host changes over with the new values.
        host.ChangeWaveDevice(device, plugin);
        UpdateDeviceNames();
        ShowNode(tree.Selected());
    }
    SetModified(false);
}

void TFrmDev::SaveMidi(bool open) {
    const Node* node = SelectedNode();
    if (!node || node->kind != NodeKind::templ)
        return;
    const int index = node->templateIndex;
    // Called without a struct to fill, this gives the store's own settings, which are edited in
    // place below; before keeps the old ones for the comparison.
    ZrMidiOutSettings* stored = store.GetMidiTemplate(index, nullptr);
    if (!stored)
        return;
    ZrMidiOutSettings before;
    before.Assign(stored);
    loading++;
    std::wstring name = Trimmed(cbTmplName->Text());
    // A blank name is replaced by one made from the index: template 2 becomes "TemplateC".
    if (name.empty())
        name = std::wstring(L"Template") + wchar_t(L'A' + index);
    ZrStrCpy(stored->TemplateName, name.c_str(), sizeof(stored->TemplateName));
    for (int port = 0; port < kPortCount; port++) {
        std::wstring text = ports[port]->Text();
        // A device may serve one port only, and the first port that names it keeps it: A, A, B is
        // stored as A, empty, B. Empty ports may repeat.
        for (int earlier = 0; earlier < port; earlier++) {
            if (!text.empty() && ports[earlier]->Text() == text) {
                ports[port]->SetText(L"");
                text.clear();
            }
        }
        stored->SetPort(port, text.c_str());
    }
    int line = cbReset->ItemIndex();
    stored->Reset = line < 0 ? 3 : (line < kNoResetLine ? line + 1 : 0);
    stored->ResetWait = BoxNumber(cbWait, 200, 0, 1000);
    stored->Offset = BoxNumber(cbOffset, 0, 0, 2000);
    stored->NumDevice = NumDevice();
    stored->midiOutReset = cbmrst->Checked() ? 1 : 0;
    loading--;
    // The name may have changed, so the menu is renewed even when the template is not in use.
    host.UpdateTemplateMenu();
    if (open || index == store.currentTemplate) {
        // The full change is made on request or when the settings really differ; saving the
        // current template unchanged only selects it again.
        if (open || stored->Differs(&before))
            host.ChangeMidiTemplate(index);
        else
            host.SelectMidiTemplate(index, false);
    }
    UpdateDeviceNames();
    SetModified(false);
    loading++;
    // Shows what was stored, including the replaced name, the cleared ports and the corrected
    // numbers.
    ShowTemplate(index);
    loading--;
}

// Returns false only for Cancel, which callers take as a sign to stay. With nothing modified, or
// on a node that has nothing to save, it returns true without asking. After No the edits are still
// in the controls, but the flag is down and the next ShowNode overwrites them.
bool TFrmDev::AskSave() {
    const Node* node = SelectedNode();
    if (!modified || !node || (node->kind != NodeKind::device && node->kind != NodeKind::templ))
        return true;
    std::wstring question;
    if (node->kind == NodeKind::device) {
        int plugin = store.PluginIndexOf(node->pluginPath.c_str());
        ZrDevGix* gix = ZrDeviceManager && plugin >= 0 ? ZrDeviceManager->GetAt(plugin) : nullptr;
        std::wstring display = gix ? gix->GetDisplayName() : L"";
        question = Format(IDS_ASK_SAVE_DEVICE,
                          {display + L" (" + node->pluginPath + L")", node->name, node->id});
    } else {
        // Uses the name as typed, which may not be the stored one yet.
        question = Format(IDS_ASK_SAVE_TEMPLATE, {cbTmplName->Text()});
    }
    TModalScope modal;
    // The third button, Cancel, is the default, so a hasty Enter neither saves nor discards.
    int answer = Application.MessageBox(question.c_str(), L"",
                                        MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        // Saves with false: answering Yes does not put a device or template into use that was not
        // so before.
        if (node->kind == NodeKind::device)
            SaveWave(false);
        else
            SaveMidi(false);
    }
    SetModified(false);
    return true;
}

// Removes the stored settings of a device that is no longer there. One that is present is refused
// with a message, and on nodes other than devices the key does nothing.
void TFrmDev::DeleteDevice() {
    const Node* node = SelectedNode();
    ZrDeviceRecord* record = node && node->kind == NodeKind::device ? StoredRecord(*node) : nullptr;
    if (!record)
        return;
    if (store.IndexOfDevice(node->name.c_str(), node->id.c_str(), node->pluginPath.c_str()) >= 0 &&
        record->deviceNumber >= 0) {
        Application.MessageBox(Format(IDS_DEVICE_PRESENT_NOT_DELETED, {node->name}).c_str(), L"",
                               MB_OK | MB_ICONERROR);
        return;
    }
    if (Application.MessageBox(Format(IDS_ASK_DELETE_DEVICE, {node->name}).c_str(), L"",
                               MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDOK)
        return;
    // A copy is handed over because record points into the store, whose contents the removal
    // changes.
    ZrDeviceRecord removed = *record;
    store.RemoveDevice(removed);
    FillTree();
}

// The handlers of the controls come here, so that changes made by code while loading is raised are
// not taken for the user's.
void TFrmDev::Modified() {
    if (loading == 0)
        SetModified(true);
}

// Sets the flag whatever the loading counter says, and lets Apply and Undo follow it. Both buttons
// must exist by then.
void TFrmDev::SetModified(bool value) {
    modified = value;
    btnApply->SetEnabled(value);
    btnUndo->SetEnabled(value);
}

TLabel* TFrmDev::AddLabel(TWindow* parent, const wchar_t* name, const std::wstring& text, int left,
                          int top, int width) {
    // The 3 pixels bring the caption level with a box placed at the same top. With noPrefix an "&"
    // in a device name is shown as it is instead of marking an access key.
    auto args = ZrPlaced<TLabelArgs>(parent, name, text, left, top + 3, width, 18);
    args.noPrefix = true;
    return Make<TLabel>(args);
}

TComboBox* TFrmDev::AddCombo(TWindow* parent, const wchar_t* name, int left, int top, int width,
                             bool editable, const std::vector<std::wstring>& items) {
    auto args = ZrPlaced<TComboBoxArgs>(parent, name, L"", left, top, width, 24);
    args.dropDownList = !editable;
    args.dropDownHeight = 260;
    TComboBox* box = Make<TComboBox>(args);
    // The list is filled before the handler is set, so filling it cannot report an edit.
    Fill(box, items);
    box->OnChange = [this] { Modified(); };
    return box;
}

TCheckBox* TFrmDev::AddCheck(TWindow* parent, const wchar_t* name, const std::wstring& text,
                             int left, int top, int width) {
    TCheckBox* box =
        Make<TCheckBox>(ZrPlaced<TCheckBoxArgs>(parent, name, text, left, top, width, 20));
    box->OnClick = [this] { Modified(); };
    return box;
}

// Sets no handler, unlike AddCombo and AddCheck: the caller gives the button its OnClick, and
// pressing one is not an edit in itself.
TButton* TFrmDev::AddButton(TWindow* parent, const wchar_t* name, const std::wstring& text,
                            int left, int top, int width) {
    return Make<TButton>(
        ZrPlaced<TButtonArgs>(parent, name, text, left, top, width, kButtonHeight));
}
