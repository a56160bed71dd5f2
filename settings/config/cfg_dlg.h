#pragma once
// The settings dialog "環境設定": nine pages of the main window's, the play
// controller's and the engine's settings. At most one exists; it is shown
// non-modal over the main window and frees itself when closed. Its pages
// show the values in effect and push edited values back through the main
// window's setters (ZrCfgDlgHost) on Apply or OK; Cancel applies nothing.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "settings/config/cfg_dlg_host.h"
#include "settings/config/cfg_lists.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/memo.h"
#include "ui/page_control.h"
#include "ui/track_bar.h"

class TZrURLMemo;

// The pages, in tab order.
enum ZrCfgPage : int {
    ZrCfgPageView,
    ZrCfgPageView2,
    ZrCfgPagePriority,
    ZrCfgPageEffect,
    ZrCfgPagePath1,
    ZrCfgPagePath2,
    ZrCfgPageWrd,
    ZrCfgPageSendTo,
    ZrCfgPageOthers,
    ZrCfgPageCount
};

class TCfgDlg final : public TForm {
public:
    // The dialog, made when none exists (at the page that was active when the
    // last one closed), with page activated when it is not negative, shown.
    // Null when the window cannot be made.
    static TCfgDlg* Open(ZrCfgDlgHost& host, int page = -1);
    // The dialog while one exists (until it closes).
    static TCfgDlg* Current();

    // Activates a page with its help context.
    void ShowPage(int page);
    int ActivePageIndex() const;
    // Applies every page (the Apply button).
    void Apply();
    // Reloads every page from the values in effect (the Undo button).
    void Undo();

    ~TCfgDlg() override;

private:
    explicit TCfgDlg(ZrCfgDlgHost& host);
    bool Build();
    void BuildFrame();
    void BuildView(TTabSheet* sheet);
    void BuildView2(TTabSheet* sheet);
    void BuildPath1(TTabSheet* sheet);
    void BuildPath2(TTabSheet* sheet);
    void BuildWrd(TTabSheet* sheet);
    void BuildSendTo(TTabSheet* sheet);
    void BuildEffect(TTabSheet* sheet);
    void BuildPriority(TTabSheet* sheet);
    void BuildOthers(TTabSheet* sheet);
    // Fills the four font lists with the installed faces, once the pages
    // that hold them are built.
    void GetFontNames();
    void LoadView(bool defaults);
    void ApplyView();
    void ShowSample();
    void LoadPath2(bool defaults);
    void LoadWrd(bool defaults);
    void LoadSendTo(bool defaults);
    void ApplyPaths();
    void ApplyWrd();
    void ApplySendTo();
    // A picture button (any picture, or bitmaps only): the chosen file goes
    // into the edit; the dialog starts in the folder of the edit's file, else
    // in the sample folder under the program's folder.
    void PickPicture(TEdit* edit, bool anyPicture, const wchar_t* sampleFolder);
    // A button that opens the plug-in settings window at a plug-in's section.
    void AddPluginButton(TWindow* parent, const wchar_t* name, const wchar_t* plugin,
                         const wchar_t* section, int left, int top);
    // A button that pops up one of the main window's menus below itself.
    void AddMenuButton(TWindow* parent, const wchar_t* name, const std::wstring& text,
                       const wchar_t* menu, int left, int top, int width);
    void LoadView2(bool defaults);
    void LoadEffect(bool defaults);
    void LoadPriority(bool defaults);
    void ApplyPriority();
    void LoadOthers(bool defaults);
    void ApplyOthers();
    void ShowLevel(int bar);
    void UpdateMmcssEnabled();
    void ApplyView2();
    // True when a play limit changed.
    bool ApplyEffect();
    void ApplyEchoNow();
    // Enter in the edit applies the echo at once.
    void EnterAppliesEcho(TEdit* edit);
    // A control of a page changed: Apply and Undo are enabled unless a page
    // is loading.
    void Changed();
    void SetButtons(bool apply, bool undo);

    // The height of the dialog's buttons.
    static constexpr int kButtonHeight = 25;
    // How much wider the path and viewer pages are.
    static constexpr int kWideExtra = 220;
    // How much wider still the first path page is, so that its plug-in
    // texts are seen whole in the dialog's font.
    int path1Extra = 0;
    // Where every page's defaults button sits (on the wide pages kWideExtra
    // further right).
    static constexpr int kDefaultsLeft = 392;
    static constexpr int kDefaultsTop = 364;
    static constexpr int kDefaultsWidth = 120;

    // Control makers: the control lives as long as the dialog.
    TWindow* AddLabel(TWindow* parent, const std::wstring& text, int left, int top, int width);
    TWindow* AddGroup(TWindow* parent, const std::wstring& text, int left, int top, int width,
                      int height);
    TEdit* AddEdit(TWindow* parent, const wchar_t* name, int left, int top, int width,
                   int maxLength);
    TCheckBox* AddCheck(TWindow* parent, const wchar_t* name, const std::wstring& text, int left,
                        int top, int width);
    // ownerDraw: the font and colour lists, which draw their entries.
    TComboBox* AddCombo(TWindow* parent, const wchar_t* name, int left, int top, int width,
                        bool editable, bool ownerDraw = false);
    TButton* AddButton(TWindow* parent, const wchar_t* name, const std::wstring& text, int left,
                       int top, int width, int height = kButtonHeight);
    template <class Control, class Args>
    Control* Make(const Args& args) {
        return ZrMakeOwned<Control>(owned, args);
    }
    template <class Args>
    static Args Placed(TWindow* parent, const wchar_t* name, const std::wstring& text, int left,
                       int top, int width, int height) {
        return ZrPlaced<Args>(parent, name, text, left, top, width, height);
    }
    // A labelled number edit in a row of the effect page.
    TEdit* AddNumberRow(TWindow* parent, const wchar_t* name, const std::wstring& caption, int left,
                        int top, int captionWidth, int maxLength);
    // The width the text takes in the dialog's font.
    int TextWidth(const std::wstring& text);
    void Drag();

    ZrCfgDlgHost& host;
    int loading = 1;
    bool closing = false;
    TFont font;  // the dialog's font (the layer's default face)
    std::vector<std::unique_ptr<TWindow>> owned;
    TPageControl pages;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnApply = nullptr;
    TButton* btnUndo = nullptr;
    TButton* btnHlp = nullptr;

    // The media explorer and play list look, the icon and tool-bar bitmaps.
    TComboBox* cmbMxFont = nullptr;
    TComboBox* cmbMxSiz = nullptr;
    struct ColourBox {
        TComboBox* box;
        ZrColourList list;
    };
    ColourBox cmbMxCol{}, cmbMxColBk{}, cmbMxSel{}, cmbMxSelBk{};
    // The document viewer's look (shown in the sample memo) and the
    // information panel's.
    TComboBox* cmbDocFont = nullptr;
    TComboBox* cmbDocSiz = nullptr;
    ColourBox cmbDocCol{}, cmbDocColBk{}, cmbDocHttp{}, cmbDocMail{};
    TZrURLMemo* sample = nullptr;
    ZrDocumentLook sampleLook;  // what the sample shows
    TComboBox* cmbInfFont = nullptr;
    TComboBox* cmbInfSiz = nullptr;
    ColourBox cmbInfCol{}, cmbInfColBk{};
    TEdit* edSkin = nullptr;
    TCheckBox* cbScaling = nullptr;
    TCheckBox* cbAA = nullptr;
    TEdit* edAaInterval = nullptr;
    TCheckBox* cbTrackNo = nullptr;
    TCheckBox* cbDiscNo = nullptr;

    TEdit* edIco = nullptr;
    TEdit* edToolBar = nullptr;
    TCheckBox* cbExpl = nullptr;
    TCheckBox* cbVolCtrl = nullptr;

    // Priorities: the process, five threads (track bars in captioned groups)
    // and the decode-ahead length, the multimedia-class registration.
    struct PriorityBar {
        TWindow* group;
        TTrackBar* bar;
        int caption;  // string of the caption's prefix
        const wchar_t* const* levels;
    };
    PriorityBar priorityBars[6]{};
    TEdit* edPre = nullptr;
    TComboBox* cbMMCSS = nullptr;

    // Others: the multi-song extensions of the older plug-ins.
    TMemo* mMultiExt = nullptr;

    // Search paths: the lyric folder and the CD title file.
    TEdit* edLyr = nullptr;
    TEdit* edCdp = nullptr;

    // The external WRD viewer: its library and options.
    TEdit* edWRD = nullptr;
    TComboBox* cmbMwrdFont = nullptr;
    TCheckBox* cbFontX2[3]{};
    TEdit* edFontX2[3]{};
    TEdit* edOffset = nullptr;
    struct WrdFlag {
        TCheckBox* box;
        uint8_t ZrWrdViewerSettings::*field;
    };
    std::vector<WrdFlag> wrdFlags;

    // Send-to: name, path, file command and folder command of each program.
    TEdit* sendTo[3][4]{};

    // When each effect-menu button last popped its menu up (0 when the menu
    // was closed by a second click).
    std::vector<DWORD> menuShownAt;

    // Playback: echo, fades, play limits, devices, resume.
    TCheckBox* cbEcho = nullptr;
    TEdit* edEcBf = nullptr;
    TEdit* edInt = nullptr;
    TEdit* eFadeIn = nullptr;
    TEdit* eFadeOut = nullptr;
    TEdit* eFadeOutS = nullptr;
    TEdit* eContinuous = nullptr;
    TEdit* eMedley = nullptr;
    TEdit* eDefLen = nullptr;
    TEdit* eFade = nullptr;
    TEdit* eLoop = nullptr;
    TEdit* eSilence = nullptr;
    TEdit* eSilDB = nullptr;
    TEdit* eIgnLoopLen = nullptr;
    TEdit* eIgnOutro = nullptr;
    TCheckBox* cbfd = nullptr;
    TCheckBox* cbld = nullptr;
    TCheckBox* cbwi = nullptr;
    TCheckBox* cbwm = nullptr;
    TCheckBox* cbResPly = nullptr;
};
