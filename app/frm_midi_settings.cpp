// The main window's side of the settings dialog: the setters through which
// applied values reach the settings record, the play controller and the
// engine, the stored tunables handed out at start-up, and the dialog itself.
#include <algorithm>
#include <cwchar>

#include "app/frm_midi.h"
#include "app/frm_midi_menus.h"
#include "app/send_to.h"
#include "base/files/zr_path.h"
#include "base/settings/settings_paths.h"
#include "base/settings/settings_records.h"
#include "base/shell/system_info.h"
#include "base/text/zr_string.h"
#include "gix/remote/help_topics.h"
#include "gix/remote/remote_help_client.h"
#include "media/file_types.h"
#include "media/lyric_searcher.h"
#include "media/sub_song_table.h"
#include "playback/decode_ahead_settings.h"
#include "playback/device_store.h"
#include "playback/midi_out_settings.h"
#include "playback/play_status.h"
#include "playback/wave_in_thread.h"
#include "settings/config/cfg_dlg.h"
#include "ui/hint.h"
#include "ui/application.h"

namespace {

// The tool-bar bitmap's button height limits; the width holds 24 buttons.
constexpr int kToolBarMinHeight = 24;
constexpr int kToolBarMaxHeight = 48;
// A bitmap 24 high must be 576 wide and one 48 high 1152 wide, since each button is as wide as it
// is high.
constexpr int kToolBarButtons = 24;

}  // namespace

// Filled through the overload that takes three pointers, so the values have a single source.
ZrEchoSetting TFrmMIDI::GetEcho() {
    ZrEchoSetting echo;
    GetEcho(&echo.on, &echo.timeMs, &echo.strength);
    return echo;
}

// The look is stored first and shown afterwards: ApplyListLook takes no argument, so the new
// values reach it through the options record.
void TFrmMIDI::SetListLook(const ZrListLook& look) {
    // An empty name keeps the font the play list shows now (ApplyListLook),
    // and stays empty: that font may be one drawn in place of a face that is
    // not installed, which stored would replace the user's face for good.
    ZrStrCpy(options.MxFont, look.fontName.substr(0, 128).c_str(), sizeof(options.MxFont));
    options.MxFontSize = look.fontSize;
    options.MxFontColor = look.textColour;
    options.MxBackColor = look.backColour;
    options.MxSelColor = look.selectionColour;
    options.MxSelBkColor = look.selectionBackColour;
    ApplyListLook();
    // An open plug-in window follows the list's font. It gets the stored name, already cut to 128
    // characters, not the one in the look; Current returns null while no such window exists.
    if (TCfgForm* plugins = TCfgForm::Current())
        plugins->SetFont(options.MxFont, options.MxFontSize);
    if (TFrmDev* devices = TFrmDev::Current())
        devices->SetFont(options.MxFont, options.MxFontSize);
}

// Counterpart of SetDocumentLook: a field added to the look has to be copied in both, or the
// dialog would show one value and store another.
ZrDocumentLook TFrmMIDI::GetDocumentLook() {
    ZrDocumentLook look;
    look.fontName = options.DocFontName;
    look.fontSize = options.DocFontSize;
    look.textColour = options.DocTextColor;
    look.backColour = options.DocBackColor;
    look.httpColour = options.HttpColor;
    look.mailColour = options.EmailColor;
    return look;
}

// The values go into the options before ApplyDocumentLook runs. CreatePageParts calls the same
// method once it has made the memo, so a look set earlier is applied then.
void TFrmMIDI::SetDocumentLook(const ZrDocumentLook& look) {
    ZrStrCpy(options.DocFontName, look.fontName.c_str(), sizeof(options.DocFontName));
    options.DocFontSize = look.fontSize;
    options.DocTextColor = look.textColour;
    options.DocBackColor = look.backColour;
    options.HttpColor = look.httpColour;
    options.EmailColor = look.mailColour;
    ApplyDocumentLook();
}

void TFrmMIDI::SetInfoPanelLook(const ZrInfoPanelLook& look) {
    options.Scaling = look.scaling ? 1 : 0;
    // Compared before the option is overwritten, and as booleans, because the option is a number.
    // Turning the art on or off collects it again; a change of font or colour alone does not.
    const bool albumArtChanged = (options.ShowAlbumArt != 0) != look.albumArt;
    options.ShowAlbumArt = look.albumArt ? 1 : 0;
    if (albumArtChanged)
        CollectAlbumArt();
    ZrStrCpy(options.InfoFont, look.fontName.c_str(), sizeof(options.InfoFont));
    options.InfoFontSize = look.fontSize;
    options.Color = look.textColour;
    options.BkColor = look.backColour;
    // "default.jpg" stands for the picture that comes with the program.
    wchar_t picture[MAX_PATH] = {};
    // The folder is ignored and so is the case: "C:\Pics\Default.JPG" selects the built-in picture
    // as well.
    if (ZrStrCmpI(ZrGetFileName(look.pictureFile.c_str()), L"default.jpg") == 0)
        ZrGetDefaultSkinImage(picture, sizeof(picture));
    else
        ZrStrCpy(picture, look.pictureFile.c_str(), sizeof(picture));
    // What is stored is the path found above, so for the built-in picture the option holds its
    // resolved file and not the bare name.
    ZrStrCpy(options.SkinFileName, picture, sizeof(options.SkinFileName));
    ApplyInfoLook();
    LayoutInfoRows();
    UpdateInfoPanel(false);
    InvalidateInfoBack();
}

void TFrmMIDI::RebuildInfoPanel() {
    UpdateInfoPanel(false);
}

void TFrmMIDI::GetWrdViewerSettings(ZrWrdViewerSettings* settings, bool defaults) {
    if (defaults)
        settings->SetDefaults();
    else
        ZrLoadDpwWrdSettings(settings);
}

// Apply is called on a local copy, because the caller's settings are const.
void TFrmMIDI::ApplyWrdViewerSettings(const ZrWrdViewerSettings& settings) {
    ZrWrdViewerSettings applied = settings;
    applied.Apply();
}

ZrSendToEntry TFrmMIDI::GetSendTo(int index) {
    const ZrSendToProgram& program = GetSendToProgram(index);
    return {program.name, program.path, program.fileCommand, program.folderCommand};
}

void TFrmMIDI::SetSendTo(int index, const ZrSendToEntry& entry) {
    SetSendToProgram(index, entry.name.c_str(), entry.path.c_str(), entry.fileCommand.c_str(),
                     entry.folderCommand.c_str());
}

// An effect item's menu is brought up to date by its parent's handler first;
// every menu's own handler runs as it opens.
void TFrmMIDI::PopupMenuBelow(const wchar_t* menu, const RECT& below) {
    // An unknown name, or an item without a menu handle of its own, shows nothing and leaves
    // fromButton untouched.
    TMenuItem* item = FindMenuItem(menu);
    if (!item || !item->Handle())
        return;
    if (TMenuItem* parent = item->ParentItem(); parent && parent->OnPopup)
        parent->OnPopup(parent);
    // The menu belongs to the window whose button asked for it (the settings
    // dialog): made the foreground window, the main window it keeps disabled
    // would take the activation from it and the menu would close at once.
    HWND owner = GetActiveWindow();
    // GetActiveWindow gives null when no window of this thread is active. In that case, or when
    // the window is not one of the program's own TWindow objects, the main window owns the menu.
    if (!owner || !TWindow::FromHandle(owner))
        owner = Handle();
    SetForegroundWindow(owner);
    // TrackPopupMenuEx returns after the menu has closed, so the flag stays set for as long as the
    // menu is up, including while its opening handlers run.
    menus->fromButton = true;
    ZrHintsQuiet quiet(owner);
    // The position is in screen coordinates, the button's lower left corner: for a rectangle of
    // left 100, top 20, right 180, bottom 44 the menu opens at 100, 44. Without TPM_RETURNCMD the
    // choice reaches the owner as a WM_COMMAND message.
    TrackPopupMenuEx(item->Handle(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, below.left, below.bottom,
                     owner, nullptr);
    menus->fromButton = false;
    ShowPlayListMenuItems(true);
    // WM_NULL does nothing in itself; posted after a tracked menu, it makes the owner's queue turn
    // once more so that the menu is dismissed properly.
    PostMessageW(owner, WM_NULL, 0, 0);
}

void TFrmMIDI::ShowDeviceForm() {
    // Asked before Open, which may create the form. A form that already existed keeps the font
    // that SetListLook gave it.
    const bool made = TFrmDev::Current() == nullptr;
    TFrmDev* form = TFrmDev::Open(*this);
    if (!form)
        return;
    if (made)
        form->SetFont(options.MxFont, options.MxFontSize);
    // A place left beyond the screen's edge comes back within reach.
    const RECT place = form->BoundsRect();
    // On a 1920 by 1080 primary screen the limits are 1870 and 1030: a form at 2000, 100 moves to
    // 1870, 100 and keeps its size, so at least 50 pixels remain in reach.
    const int right = GetSystemMetrics(SM_CXSCREEN) - 50;
    const int bottom = GetSystemMetrics(SM_CYSCREEN) - 50;
    if (place.left > right || place.top > bottom)
        form->SetBounds(std::min<int>(place.left, right), std::min<int>(place.top, bottom),
                        place.right - place.left, place.bottom - place.top);
    Application.RestoreTopMosts();
}

void TFrmMIDI::UpdateTemplateMenu() {
    BuildMidiDeviceMenu();
}

void TFrmMIDI::StopForProbe() {
    control.StopPlayback();
}

void TFrmMIDI::RefreshPlugins() {
    Refresh(false);
}

void TFrmMIDI::SetToolBarBitmap(const std::wstring& file, bool explorerIcon, bool volumeIcon) {
    // This has to be worked out before the options are overwritten below, or the settings would
    // always look the same.
    const bool sameSettings = file == options.ToolBar && (options.UseExpl != 0) == explorerIcon &&
                              (options.UseVolCtrl != 0) == volumeIcon;
    // With no bitmap held yet, as on the first call, the load goes ahead even when the settings
    // match. A file changed on disk under the same name is not read again.
    if (toolBarBitmap && sameSettings)
        return;
    if (toolBarBitmap)
        DeleteObject(toolBarBitmap);
    toolBarBitmap = nullptr;
    ZrStrCpy(options.ToolBar, file.c_str(), sizeof(options.ToolBar));
    options.UseExpl = explorerIcon ? 1 : 0;
    options.UseVolCtrl = volumeIcon ? 1 : 0;
    BITMAP shape = {};
    if (!file.empty()) {
        toolBarBitmap = static_cast<HBITMAP>(
            LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        // The order of the tests matters: GetObjectW fills shape before its height and width are
        // read. A picture 32 high passes when it is 768 wide; a refused one is deleted here and
        // the built-in bitmap takes its place.
        if (toolBarBitmap &&
            (!GetObjectW(toolBarBitmap, sizeof(shape), &shape) ||
             shape.bmHeight < kToolBarMinHeight || shape.bmHeight > kToolBarMaxHeight ||
             shape.bmWidth != kToolBarButtons * shape.bmHeight)) {
            DeleteObject(toolBarBitmap);
            toolBarBitmap = nullptr;
        }
    }
    toolBarButtonSize = kToolBarMinHeight;
    if (toolBarBitmap) {
        toolBarButtonSize = shape.bmHeight;
    } else {
        // The option keeps the name of a file that failed to load, so a second call with the same
        // settings returns early with this bitmap in use.
        toolBarBitmap = static_cast<HBITMAP>(
            LoadImageW(GetModuleHandleW(nullptr), L"IDB_TOOLBAR", IMAGE_BITMAP, 0, 0, 0));
    }
    ApplyToolBarBitmap();
}

// The play list's view asks for the image list through its ImageSource callback, so the new icons
// are loaded before the windows are told.
void TFrmMIDI::SetIconFile(const std::wstring& file) {
    ZrStrCpy(options.Icons, file.c_str(), sizeof(options.Icons));
    iconList.Load(options.Icons);
    ApplyExplorerIcons();
}

void TFrmMIDI::SetSequencerPriority(int32_t level) {
    options.MIDI = level;
    controller.SetSequencerPriority(level);
}

void TFrmMIDI::SetPlayerPriority(int32_t level) {
    options.Decode = level;
    controller.SetPlayerPriority(level);
}

// Without an LCD object the level is just stored; ApplyStoredTunables hands it to the thread at
// start-up if there is one by then.
void TFrmMIDI::SetLcdPriority(int32_t level) {
    options.LCD = level;
    if (lcd)
        lcd->Thread()->SetPriority(static_cast<unsigned>(level));
}

void TFrmMIDI::SetMmcss(int32_t task, int32_t level) {
    options.MMCSSMode = task;
    options.MMCSSPrior = level;
    controller.SetMmcss(task, level);
}

void TFrmMIDI::ShowSettingsDialog(int page) {
    TCfgDlg::Open(*this, page);
}

// The stored tunables that live outside the window, handed out once at
// start-up: multi-song extensions, priorities, play limits, decode-ahead,
// wave-in capture, the sequencer's release and the search paths.
void TFrmMIDI::ApplyStoredTunables() {
    // An empty setting is passed as null rather than as an empty string.
    ZrSetMultiSongExts(options.MultiSongExts[0] ? options.MultiSongExts : nullptr);
    controller.SetPlayerPriority(options.Decode);
    controller.SetSequencerPriority(options.MIDI);
    if (lcd)
        lcd->Thread()->SetPriority(static_cast<unsigned>(options.LCD));
    ZrSetDecoderPriority(options.Preload);
    // Zero means no stored choice: the process keeps the priority class it was started with.
    if (options.Process)
        ZrSetPriorityClass(static_cast<DWORD>(options.Process));
    controller.SetMmcss(options.MMCSSMode, options.MMCSSPrior);
    ZrPlayLimits limits;
    limits.DefaultLengthMS = options.DefaultLengthMS;
    limits.DefaultFadeOut = options.DefaultFadeOut;
    limits.DefaultLoopCount = options.DefaultLoopCount;
    limits.LoopFlags = options.LoopFlags;
    limits.SilenceMS = options.SilenceMS;
    limits.SilenceDB = options.SilenceDB;
    limits.IgnoreLoopLength = options.IgnoreLoopLength;
    limits.IgnoreOutro = options.IgnoreOutro;
    ZrSetPlayLimits(limits);
    ZrWaveInDisabled = options.WaveIn ? 1 : 0;
    ZrSetDecodeAheadMs(options.PreloadBufSizeMS);
    ZrMediaPlayer::SetReleaseSequencer(options.MidiDeviceClose != 0);
    // The search paths are not part of the options record. They are read into this local object
    // first and then handed on from it.
    ZrSearchPathOptions paths;
    paths.LoadSave(true);
    ZrSetLyricFolder(paths.Lyric);
    ZrStrCpy(ZrCdTitleFilePath, paths.cdplayer_ini, sizeof(ZrCdTitleFilePath));
}

void TFrmMIDI::ShowPluginSettings() {
    ShowPluginSettingsAt(L"", L"");
}

// Refreshes a window that is already open and never opens one, unlike ShowPluginSettingsAt.
void TFrmMIDI::RefreshPluginSettingsWindow() {
    if (TCfgForm* form = TCfgForm::Current())
        form->FillTree();
}

// A null controller tells the window that no plug-in is active.
void TFrmMIDI::UpdatePluginSettingsWindow(bool nothingPlays) {
    if (TCfgForm* form = TCfgForm::Current())
        form->SetActivePlugins(nothingPlays ? nullptr : &controller);
}

void TFrmMIDI::ShowPluginSettingsAt(const std::wstring& relativePath, const std::wstring& section) {
    if (TCfgForm* form = TCfgForm::Open(*this, relativePath, section))
        form->SetActivePlugins(&controller);
}

void TFrmMIDI::StopPlaybackForPlugins() {
    control.StopPlayback();
}

// The first port of the current template. The result is empty when the template cannot be read or
// has no such port; the null test is needed because a wstring must not be built from a null
// pointer.
std::wstring TFrmMIDI::CurrentPortA() {
    ZrMidiOutSettings midiTemplate;
    if (!devices->GetMidiTemplate(devices->currentTemplate, &midiTemplate))
        return L"";
    const wchar_t* port = midiTemplate.GetPort(0);
    return port ? port : L"";
}
