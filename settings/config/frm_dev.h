#pragma once
// The device window "デバイス設定": every output-device plug-in with its
// devices (buffer length, requested rate, allowed depths, presets and a
// hardware probe) and the MIDI port templates, edited in place in the main
// window's device store. At most one exists; it is shown non-modal over the
// main window and frees itself when closed. Main thread only.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/config/cfg_lists.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/radio_button.h"
#include "ui/tree_view.h"

class ZrDeviceRecord;
class ZrDeviceStore;

// What the device window needs of the main window.
class ZrDevFormHost {
public:
    virtual ~ZrDevFormHost() = default;
    virtual TForm* HostForm() = 0;
    virtual ZrDeviceStore& DeviceStore() = 0;
    // Switches the output to a device (its index in its plug-in's list) of
    // an output plug-in (its index in the manager).
    virtual void ChangeWaveDevice(int32_t device, int plugin) = 0;
    // Switches to template index, reopening the playing MIDI song.
    virtual void ChangeMidiTemplate(int index) = 0;
    // Takes template index again without reopening.
    virtual void SelectMidiTemplate(int index, bool reopen) = 0;
    // The template menu's entries show the new names.
    virtual void UpdateTemplateMenu() = 0;
    // Stops playback (before the hardware is probed).
    virtual void StopForProbe() = 0;
    // Rescans the plug-ins (the window fills its tree again).
    virtual void RefreshPlugins() = 0;
    virtual void ShowHelp(int context) = 0;
    virtual void ShowPluginSettingsAt(const std::wstring& relativePath,
                                      const std::wstring& section) = 0;
};

class TFrmDev final : public TForm {
public:
    // The window, made when none exists, shown.
    static TFrmDev* Open(ZrDevFormHost& host);
    static TFrmDev* Current();
    ~TFrmDev() override;

    // Fills the tree from the store (after a refresh or a device change).
    void FillTree();
    // Retitles the device and template nodes (current and absent marks) and
    // shows the selected node again.
    void UpdateDeviceNames();
    // The main window's list font: its face for the window, its face and
    // size for the tree (an empty face or a size of 0 keeps what they have).
    void SetFont(const std::wstring& face, int size);

private:
    enum class NodeKind {
        group,
        plugin,
        device,
        templ
    };
    struct Node {
        NodeKind kind;
        std::wstring name{};
        std::wstring id{};
        std::wstring pluginPath{};
        int templateIndex = -1;
    };

    explicit TFrmDev(ZrDevFormHost& host);
    bool Build();
    void BuildWave();
    void BuildMidi();
    HTREEITEM AddNode(HTREEITEM parent, const std::wstring& caption, Node node);
    const Node* NodeOf(HTREEITEM item) const;
    const Node* SelectedNode() const { return NodeOf(tree.Selected()); }
    ZrDeviceRecord* StoredRecord(const Node& node);
    // Whether the record, or the node's stored record, is the output in use.
    bool IsCurrentDevice(const ZrDeviceRecord& record);
    bool IsCurrentDevice(const Node& node);
    void ShowNode(HTREEITEM item);
    void ShowDevice(const Node& node);
    void ClearWave();
    void FillMidiPorts(bool midiOut);
    void ShowTemplate(int index);
    void UpdatePortLabels();
    std::wstring TemplateText(int index);
    void Preset(int which);
    void SaveWave(bool open);
    void SaveMidi(bool open);
    // The save prompt: true when the change or close may go on.
    bool AskSave();
    void DeleteDevice();
    void Modified();
    void SetModified(bool value);
    int NumDevice() const;

    TLabel* AddLabel(TWindow* parent, const wchar_t* name, const std::wstring& text, int left,
                     int top, int width);
    TComboBox* AddCombo(TWindow* parent, const wchar_t* name, int left, int top, int width,
                        bool editable, const std::vector<std::wstring>& items);
    TCheckBox* AddCheck(TWindow* parent, const wchar_t* name, const std::wstring& text, int left,
                        int top, int width);
    TButton* AddButton(TWindow* parent, const wchar_t* name, const std::wstring& text, int left,
                       int top, int width);
    template <class Control, class Args>
    Control* Make(const Args& args) {
        return ZrMakeOwned<Control>(owned, args);
    }

    ZrDevFormHost& host;
    ZrDeviceStore& store;
    int loading = 0;
    bool modified = false;
    bool closing = false;
    TFont font;
    TFont listFont;
    std::vector<std::unique_ptr<TWindow>> owned;
    std::vector<std::unique_ptr<Node>> nodes;
    TTreeView tree;
    HTREEITEM waveRoot = nullptr;
    HTREEITEM midiRoot = nullptr;
    HTREEITEM midiGroups[3] = {};
    TPanel wavePage;
    TPanel midiPage;

    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnApply = nullptr;
    TButton* btnUndo = nullptr;
    TButton* btnDevOpen = nullptr;
    TRadioButton* changeModes[3] = {};
    TLabel* lDS = nullptr;

    TLabel* lbType = nullptr;
    TLabel* lDN = nullptr;
    TLabel* lbID = nullptr;
    TLabel* status = nullptr;
    TComboBox* cbBuf = nullptr;
    TComboBox* cbSR = nullptr;
    TCheckBox* depths[6] = {};
    TButton* presets[4] = {};
    TButton* btnCfg = nullptr;

    TComboBox* cbTmplName = nullptr;
    TLabel* portLabels[8] = {};
    TComboBox* ports[8] = {};
    TComboBox* cbReset = nullptr;
    TComboBox* cbWait = nullptr;
    TComboBox* cbOffset = nullptr;
    TCheckBox* cbmrst = nullptr;
    TCheckBox* cbMulDev = nullptr;
    TComboBox* cbNumDev = nullptr;
    TButton* btnGix = nullptr;
    int shownTemplate = -1;
};
