#pragma once
// The plug-in settings window "プラグイン設定": every plug-in of the five
// managers in a tree by kind, a plug-in's information, its settings sections
// edited in the value editor and applied through the plug-in, enabling and
// disabling, hiding 32-bit twins, and searching by name and extension. At
// most one exists; it is shown non-modal over the main window and frees
// itself when closed. Main thread only.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/header_control.h"
#include "ui/label.h"
#include "app/document_memo.h"
#include "base/files/zr_file_name.h"
#include "settings/config/cfg_dlg_host.h"
#include "settings/config/plugin_tree_painter.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/tree_view.h"
#include "ui/value_editor.h"

class ZrGix;
class ZrGixConfigEnumerator;
class ZrMediaPlayer;
class ZrOptions;
class ZrPluginChoice;
struct ZrGixConfigGroup;

// What the plug-in settings window needs of the main window.
class ZrCfgFormHost {
public:
    virtual ~ZrCfgFormHost() = default;
    virtual TForm* HostForm() = 0;
    // The settings record: the window's placement and the x86-twin option.
    virtual ZrOptions& Settings() = 0;
    // The play controller whose song the window marks; null when none.
    virtual ZrMediaPlayer* PlayController() = 0;
    // The song the main window shows without having opened it (the last song
    // restored at the start); empty when none.
    virtual ZrFileName PendingSong() = 0;
    // Stops the song (its output plug-in was disabled).
    virtual void StopPlaybackForPlugins() = 0;
    // Opens the song again after a plug-in change, unloading the plug-ins
    // first when asked; plugin is the changed one (null: the enable states).
    virtual void ReopenAfterPluginChange(bool releasePlugins, ZrGix* plugin) = 0;
    // Stores the x86-twin option and tells every manager.
    virtual void SetDisableX86Twins(bool disable) = 0;
    // Port A of the current MIDI port template (a plug-in path or a device).
    virtual std::wstring CurrentPortA() = 0;
    virtual void SelectMidiTemplate(int index, bool reopen) = 0;
    // Rescans the plug-ins (the window fills its tree again).
    virtual void RefreshPlugins() = 0;
    virtual void ShowHelp(int context) = 0;
    // Runs the first send-to program on a path (a plug-in's folder).
    virtual void SendToFirstProgram(const wchar_t* path) = 0;
    // The look of the main window's document viewer, its face as it shows it.
    virtual ZrDocumentLook DocumentViewerLook() = 0;
};

class TCfgForm final : public TForm {
public:
    // The window, made when none exists, shown; at the plug-in (its relative
    // path) and section when given.
    static TCfgForm* Open(ZrCfgFormHost& host, const std::wstring& relativePath = L"",
                          const std::wstring& section = L"");
    static TCfgForm* Current();
    ~TCfgForm() override;

    // Rebuilds the tree (after a rescan), keeping the selected plug-in.
    void FillTree(ZrGix* select = nullptr);
    // Selects a plug-in's node, and one of its sections when named.
    bool SelectPlugin(const std::wstring& relativePath, const std::wstring& section);
    // The plug-ins that serve the controller's song (none without one).
    void SetActivePlugins(ZrMediaPlayer* controller);
    // The list font (the main window's "MxFont", "MxFontSize"): the window's
    // controls take its face, the tree and the value editor (whose rows fit
    // it) its face and size, and the bottom row is laid out again for the
    // new captions. An empty name or a size below 1 keeps that part.
    void SetFont(const std::wstring& name, int size);
    // The memo's colours, link colours and font: the document viewer's.
    void SetDocumentLook(const ZrDocumentLook& look);
    // Above 0 while a plug-in's settings call runs: the main window does not close.
    int BusyCount() const { return busy; }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The record a tree node owns.
    struct Node {
        ZrGix* record = nullptr;
        ZrGixConfigEnumerator* items = nullptr;
        const ZrGixConfigGroup* section = nullptr;
        bool checked = false;
        ~Node();
    };

    explicit TCfgForm(ZrCfgFormHost& host);
    bool Build(ZrGix* select);
    void BuildBottom(TPanel* bottom);
    // The bottom row after its captions changed font: each control as wide
    // as its caption needs, one after the other.
    void LayOutBottom();
    // The memo's summary of a kind node's plug-ins.
    void ShowKindSummary(HTREEITEM kind);
    // Gives the editor's current cell its in-place editor while another
    // control keeps the focus, so the first row shows how it is edited.
    void PrimeEditor();
    Node* NodeOf(HTREEITEM item) const;
    void ClearTree();
    bool Included(ZrGix* record, int kind, const std::wstring& search) const;
    bool Expand(HTREEITEM item);
    void ShowNode(HTREEITEM item);
    bool LeaveNode(HTREEITEM from, HTREEITEM to);
    void FillSection(Node* node);
    void FillInformation(Node* node, int kind);
    void ShowItemHelp(int row);
    int32_t ApplySectionValues(ZrGix* record, const ZrGixConfigGroup* section, bool defaults);
    int32_t CommitSection(Node* node);
    void ReadBack(Node* node);
    void AfterApply(ZrGix* record, int32_t result, ZrPluginChoice* choice);
    void ApplySection(HTREEITEM item, bool layoutCheck);
    void ApplyEnableStates();
    void RevertEnableStates();
    void ResetSectionToDefaults();
    void ResetPlugin(Node* node);
    void ResetAll(bool hostOnly);
    void BuildResetMenu();
    // Orders 0 and 1: the managers' order of use, ascending and descending;
    // 2 and 3: by name.
    void SortTree(int order);
    void RunAction(int row);
    void PickPath(int row);
    void ToggleBool(int row);
    static HIMAGELIST CreateCheckBoxImages();
    // The node's check box as its checked byte and its plug-in's load say.
    void SetBox(HTREEITEM item);
    // Plug-ins whose host settings differ from their defaults, and their
    // "%ORVANPLAY%" sections, in bold.
    void MarkHostSettings();
    void ToggleEnabled(HTREEITEM item);
    // An expand button only where children are (none on a leaf).
    void ShowButton(HTREEITEM item, bool children);
    void SetModified(bool values);
    void UpdateButtons();
    void BeginBusy();
    void EndBusy();
    bool InUse(const ZrGix* record) const;
    // Empties the in-use list, releasing its records.
    void ForgetInUse();
    std::wstring Caption(const Node& node) const;
    void SelectNextInUse();
    void DeleteSections(HTREEITEM plugin);
    // The sections of a plug-in not shown now listed again when the plug-in
    // lists other ones than its node holds.
    void ListSectionsAgain(ZrGix* record);
    const struct ZrGixConfigEntry* ItemOf(int row) const;
    Node* ShownSection() const;
    std::unique_ptr<ZrPluginChoice> Snapshot();
    // The play controller's file (empty without one).
    std::wstring ControllerPath();
    std::vector<HTREEITEM> PluginNodes() const;

    template <class Control, class Args>
    Control* Make(const Args& args) {
        auto control = std::make_unique<Control>();
        control->Create(args);
        Control* made = control.get();
        owned.push_back(std::move(control));
        return made;
    }

    ZrCfgFormHost& host;
    TFont font;
    TFont listFont;
    std::vector<std::unique_ptr<TWindow>> owned;
    std::vector<std::unique_ptr<Node>> nodes;
    TTreeView tree;
    TValueEditor editor;
    TZrMemo* memo = nullptr;
    // The document viewer's face, which the memo takes back after showing documents.
    std::wstring documentFace;
    THeaderControl* headCtrl = nullptr;
    TPopupMenu resetMenu;
    TEdit* eSch = nullptr;
    TCheckBox* cbPlatform = nullptr;
    TButton* btnApply = nullptr;
    TButton* btnUndo = nullptr;
    TButton* btnPfEnable = nullptr;
    TButton* btnPfDisable = nullptr;
    TLabel* label2 = nullptr;
    TButton* btnEnableAll = nullptr;
    TLabel* lbcurgix = nullptr;
    TLabel* lbdecgix = nullptr;
    TPanel* bottomPanel = nullptr;
    TPanel* left = nullptr;
    HIMAGELIST boxes = nullptr;
    ZrPluginTreePainter painter;
    HTREEITEM kinds[5] = {};
    HTREEITEM shown = nullptr;
    // The plug-ins serving the song, a reference held on each.
    std::vector<ZrGix*> inUse;
    int busy = 0;
    bool valuesModified = false;
    bool enableModified = false;
    bool filling = false;
    DWORD lastApply = 0;
};
