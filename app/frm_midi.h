// The main window TFrmMIDI: the hub of the player. It embeds the play
// controller and the settings, starts the plug-in system at construction and
// loads the plug-ins in its deferred start-up (message 0x8064 with wParam 0),
// turns command lines, DDE transactions, window messages, the tray icon, hot
// keys and dropped files into calls on the song-to-song logic and the play
// list, and saves and releases everything in a fixed order at close.
//
// Order of the process-wide objects: the plug-in system guard is the first
// member (its construction starts the plug-in system, its destruction after
// every other member ends it); the DDE server lives from the deferred start-up
// to the destructor; the main-form pointer (FrmMIDI) is published at the end
// of construction and cleared by the once-only PrepareClose, after which the
// DDE server answers nothing. Main thread only.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/album_art_list.h"
#include "app/command_line.h"
#include "app/dde_server.h"
#include "app/info_panel.h"
#include "app/zr_image_list.h"
#include "app/play_control.h"
#include "app/play_list.h"
#include "app/play_list_form.h"
#include "app/play_list_view.h"
#include "app/frm_tag.h"
#include "app/play_list_length.h"
#include "base/settings/app_options.h"
#include "base/threads/window_timer.h"
#include "gix/host/gix_system.h"
#include "midi/lcd_control.h"
#include "playback/media_player.h"
#include "settings/config/cfg_dlg_host.h"
#include "settings/config/cfg_form.h"
#include "settings/config/frm_dev.h"
#include "ui/close_after_jobs.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/menu.h"
#include "ui/paint_box.h"
#include "ui/panel.h"
#include "wrd/wrd_form.h"
#include "wrd/wrd_viewer_link.h"
#include "ui/scroll_bar.h"
#include "ui/scroll_box.h"
#include "ui/splitter.h"
#include "ui/status_bar.h"

class TZrMemo;
class ZrMediaInfo;
class ZrDeviceStore;
class ZrExplorerOptions;
class TFrmFav;
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
class TWindow;
class TZrFileView;
class TZrFolderView;
struct ZrExplorerViews;
struct ZrFrmMenus;
struct ZrSendToProgram;
class ZrGix;
class ZrHostDevicePlugIns;
class ZrShellIconWarmUp;

// The main window's own messages (WM_APP based).
enum ZrMainFormMessage : UINT {
    ZrMsgAppCommand = WM_APP + 100,      // 0x8064: wParam 0 start-up, 6 minimise, 9 restore
    ZrMsgAdvance = WM_APP + 101,         // 0x8065: move on in the play list (ZrAdvanceReason)
    ZrMsgTrayIcon = WM_APP + 103,        // 0x8067: tray icon callback
    ZrMsgHideToTray = WM_APP + 104,      // 0x8068
    ZrMsgOpenFolder = WM_APP + 105,      // 0x8069: lParam a posted block with the folder
    ZrMsgRelayout = WM_APP + 107,        // 0x806B
    ZrMsgRestoreColumns = WM_APP + 108,  // 0x806C: lParam a posted column block or null
    // Posted by the session's end question: no end came after it.
    ZrMsgSessionGoesOn = WM_APP + 110,  // 0x806E
};

// wParam of ZrMsgAppCommand.
enum ZrAppCommand : WPARAM {
    ZrAppCommandStart = 0,
    ZrAppCommandMinimize = 6,
    ZrAppCommandRestore = 9,
};

// The registered window class of the main window, by which other programs
// (and a second start) find it.
extern const wchar_t ZrMainFormClassName[];

class TFrmMIDI final : public TForm,
                       public ZrPlayControlHost,
                       public ZrDdeServerHost,
                       public ZrCommandLineActions,
                       public ZrCfgDlgHost,
                       public ZrDevFormHost,
                       public ZrCfgFormHost {
public:
    TFrmMIDI();
    ~TFrmMIDI() override;
    TFrmMIDI(const TFrmMIDI&) = delete;
    TFrmMIDI& operator=(const TFrmMIDI&) = delete;

    // Shows the window as the message loop's start does (hidden in the tray
    // when started with "/tray").
    void ShowMain();

    // ZrDdeServerHost and the command lines.
    // Reads the command line at once (its at-once switches act) and carries
    // out the rest when the player may take it: after its start, with no box
    // or long operation up and nothing opening, after the lines before it.
    void ProcessCommandLine(const wchar_t* text) override;
    // A "/quit" that waits closes the door as a close under way does.
    bool Closing() override { return closeAsked || closePrepared || waitingQuits > 0; }
    int WaitingCommandLines() override { return static_cast<int>(waitingLines.size()); }
    bool Started() override { return startupState < 0; }
    int PlayState() override { return controller.GetState(); }
    uint32_t PlayPosition() override { return controller.GetPosition(); }
    // The song heard answers, as the position and the caption do: after a
    // hand-over without a gap the song before, until the new one is heard.
    int64_t PlayLength() override { return control.ShownLength(); }
    // The song heard (see PlayLength); OpenedItem the controller's song.
    std::wstring CurrentItem() override;
    std::wstring OpenedItem();
    // The song remembered from the last run while it waits to be opened (the
    // caption, the info panel and the list name it), else CurrentItem.
    std::wstring CurrentSongPath() override;
    int ListCount() override { return playList.Count(); }
    std::wstring ListFileName() override { return playList.listFileName; }
    std::wstring TagValue(const wchar_t* name) override;

    // The once-only shut-down work (also the uninstall exit's).
    void PrepareClose();

    // Settings setters (the settings windows change the settings only
    // through these): each stores, clamps and passes the value on.
    void SetFadeTimes(const ZrFadeTimes& times) override;
    // Time clamped to 0..1000 ms, strength to 0..75 %.
    void SetEcho(bool on, int32_t timeMs, int32_t strength) override;
    void GetEcho(bool* on, int32_t* timeMs, int32_t* strength) const;
    void SetAlbumArtInterval(int32_t ms) override;
    void SetDisableX86Twins(bool disable) override;
    // -1 automatic, 0 audio only, 1 audio and video.
    void SetVideoMode(int32_t mode);
    const ZrOptions& Options() const { return options; }

    // The settings dialog's side (app/frm_midi_settings.cpp).
    TForm* HostForm() override { return this; }
    ZrOptions& Settings() override { return options; }
    ZrEchoSetting GetEcho() override;
    void SetListLook(const ZrListLook& look) override;
    void SetToolBarBitmap(const std::wstring& file, bool explorerIcon, bool volumeIcon) override;
    void SetIconFile(const std::wstring& file) override;
    void SetSequencerPriority(int32_t level) override;
    void SetPlayerPriority(int32_t level) override;
    void SetLcdPriority(int32_t level) override;
    void SetMmcss(int32_t task, int32_t level) override;
    ZrDocumentLook GetDocumentLook() override;
    ZrDocumentLook DocumentViewerLook() override;
    void SetDocumentLook(const ZrDocumentLook& look) override;
    void SetInfoPanelLook(const ZrInfoPanelLook& look) override;
    void RebuildInfoPanel() override;
    ZrSendToEntry GetSendTo(int index) override;
    void SetSendTo(int index, const ZrSendToEntry& entry) override;
    void GetWrdViewerSettings(ZrWrdViewerSettings* settings, bool defaults) override;
    void ApplyWrdViewerSettings(const ZrWrdViewerSettings& settings) override;
    void PopupMenuBelow(const wchar_t* menu, const RECT& below) override;
    void ShowPluginSettingsAt(const std::wstring& relativePath,
                              const std::wstring& section) override;
    void ReopenCurrentSong() override { ReopenAfterPluginChange(false, nullptr); }
    // The device window's side (app/frm_midi_settings.cpp).
    ZrDeviceStore& DeviceStore() override { return *devices; }
    void UpdateTemplateMenu() override;
    void StopForProbe() override;
    void RefreshPlugins() override;
    void ShowHelp(int context) override;
    // The settings dialog (made when none exists), at page when it is not
    // negative (ZrCfgPage).
    void ShowSettingsDialog(int page = -1);
    // "ShowWrd": installs (or removes) the WRD callbacks in the controller and
    // shows (or hides) the WRD windows.
    void SetShowWrd(bool on);
    // Shows or hides every WRD window and the outside viewer's.
    void ShowWrdWindows(bool shown);
    // The tool bar's glyphs (null when none could be loaded) and the button
    // size they give.
    HBITMAP ToolBarBitmap() const { return toolBarBitmap; }
    int ToolBarButtonSize() const { return toolBarButtonSize; }

    // Output device and MIDI template changes, and the reopen after a
    // plug-in change; each continues as "OnDeviceChange" says.
    void ChangeWaveDevice(int32_t device, int plugin) override;
    void SelectMidiTemplate(int index, bool reopen) override;
    void ChangeMidiTemplate(int index) override;
    void ReopenAfterPluginChange(bool releasePlugins, ZrGix* plugin) override;
    // The plug-in settings window's side (app/frm_midi_settings.cpp).
    ZrMediaPlayer* PlayController() override { return &controller; }
    ZrFileName PendingSong() override { return pending; }
    void StopPlaybackForPlugins() override;
    std::wstring CurrentPortA() override;

    int closeMode = 0;  // 0 normal, 2 uninstall exit

    // The info panel, the window's layout and title (frm_midi_info.cpp).
    static constexpr int InfoRowCount = 9;
    // The rows shown with nothing open: the path and the title.
    static constexpr int ShownInfoRows = 2;
    // Rebuilds the info rows and the title text; the caption too when asked.
    void UpdateInfoPanel(bool setCaption);
    // Places the rows, computes the display heights and lays the window out.
    void LayoutInfoRows();
    // Places every control of the window (also message ZrMsgRelayout).
    void Relayout();
    // Snaps and applies a display height (0 in mini mode).
    void SetDisplayHeight(int height);
    void SwitchMiniMode(bool on);
    // The window, placed where a stored place put it (the size it took may
    // differ from the stored one), moved onto the nearest monitor's work area
    // when too little of it is there.
    void KeepOnScreen();
    // Row 0's value: the path compacted to the info panel's width.
    void ShowPathLabel();
    // The album art's place in pb1; false when no picture is shown.
    bool AlbumArtRect(RECT* rect, RECT* square = nullptr);
    std::wstring FormatAlbumLine(const std::wstring& album, const std::wstring& trackNumber,
                                 const std::wstring& trackTotal, const std::wstring& discNumber,
                                 const std::wstring& discTotal) const;
    // The row's label text and value text (row 0: the full path).
    const std::wstring& InfoRowLabel(int row) const { return infoRows[row].label; }
    const std::wstring& InfoRowText(int row) const { return infoRows[row].text; }
    const std::wstring& TitleText() const { return titleText; }
    // The hint a row's value shows when the mouse rests on it.
    std::wstring InfoRowHint(int row) const;
    // The caption: the kept title text, cut from its end until it fits the
    // caption bar with the suffix after it.
    void ShowTitleWith(const std::wstring& suffix);
    const ZrDisplayHeights& DisplayHeights() const { return heights; }
    // The play list page's status bar (only while that page is shown): list
    // name, changed and sorted marks, play mode, times (recomputed when
    // asked) and position.
    void UpdatePlaylistStatus(bool withTimes);
    // The about box, modal.
    void ShowAboutBox();
    // The document tab's viewer.
    TZrMemo* DocumentMemo() const { return docMemo.get(); }
    // The play list rows' icons ("Icons", else the program's own).
    HIMAGELIST IconImageList() const { return iconList.Handle(); }

    // The media explorer page: its views made on first use, then the folder
    // (else the saved one, else the program folder) opened in the tree.
    void ShowExplorerViews(const wchar_t* folder);
    // The explorer page's views; null before they are made.
    TZrFolderView* ExplorerTree() const;
    TZrFileView* ExplorerList() const;
    // The detached explorer's file list, null when that window is not open.
    TZrFileView* DetachedExplorerList() const;
    // The explorer's add commands on the focused view's selection (the tree's
    // or a favourite's folder, else the file list's rows).
    enum ZrExplorerAdd {
        ExplorerAddAndPlay,
        ExplorerAddToList,
        ExplorerAddNew
    };
    void piAddToListClk(ZrExplorerAdd how);
    // Plays the file list's one playable row without the list, else adds
    // the selection and plays its first entry.
    void piSinglePlayClk();
    // Adds the selected row (else the tree's folder) to the favourites and
    // shows the favourites window when it was added.
    void AddFavorite();
    // Fills menu with at most 32 favourites, a separator and the entry that
    // shows the favourites window (made on first use).
    void FillFavoritesMenu(TMenuItem* menu);
    void ShowFavoritesWindow();
    // One entry per drive, opening its root in the tree.
    void FillDriveMenu(TMenuItem* menu);
    // The detached media explorer: shown and brought to the front, made first
    // when there is none.
    void ShowDetachedExplorer();
    // Menus and commands (frm_midi_menus.cpp, frm_midi_commands.cpp): the
    // main menu, the play list's, the media explorer's and the tray icon's
    // pop-up menus; every item is found by its name.
    ZrFrmMenus& Menus() { return *menus; }
    TMenuItem* FindMenuItem(const wchar_t* name);
    void OpenOrSaveListDialog(bool open);
    void BuildWaveDeviceMenu();
    void BuildMidiDeviceMenu();
    // Enables the previous and next commands while the list has entries.
    void UpdatePrevNext();
    // The refresh command. Asked from a menu or key it also re-reads the
    // explorer trees and the play list's status bar; asked by the plug-in
    // and device windows (not from the user) it first rescans the plug-ins.
    void Refresh(bool fromUser);
    // The tool bar (frm_midi_toolbar.cpp): a button by name, its hint.
    TSpeedButton* ToolButton(const wchar_t* name);
    std::wstring ToolButtonHint(const wchar_t* name);
    void SetButtonGlyphs();
    void SetFavoritesBarGlyphs();
    void SetToolBarButtonSize(int size);
    void ShowDropDownMenu(TMenuItem* menu, TWindow* button);
    void FindCommand();
    // Pause, stop, tempo and volume shown as the player stands.
    void UpdateToolBarState();

    // Send-to programs and outside tools: index 0..2.
    void SetSendToProgram(int index, const wchar_t* name, const wchar_t* path,
                          const wchar_t* fileCommand, const wchar_t* folderCommand);
    const ZrSendToProgram& GetSendToProgram(int index) const;
    void SendToFirstProgram(const wchar_t* path) override;

    // Windows of other areas that the menus open.
    void ShowDeviceForm() override;
    void ShowPluginSettings();
    void ShowTagMaker();
    // Fills the plug-in settings window again (after a rescan) when it exists.
    void RefreshPluginSettingsWindow();
    // The plug-in settings window, when open, marks the plug-ins that serve
    // the song now (none when nothing plays).
    void UpdatePluginSettingsWindow(bool nothingPlays = false);
    // The copy menu's and the tray menu's information items at the top of
    // menu, and the copy of one of them (or of all).
    void FillInfoMenu(TMenuItem* menu);
    void CopyClick(TMenuItem* item);
    // The LCD size menu's items, checked by the present height.
    void FillLcdSizeMenu(TMenuItem* menu);
    // The info panel's copy menu or the View menu for a request from the
    // panels (WM_CONTEXTMENU's window and point); false for other windows.
    bool PanelContextMenu(HWND window, LPARAM at);
    // A wheel turned with the pointer over the volume bar, its level button
    // or the LCD (WM_MOUSEWHEEL's parameters) moves the volume bar; false
    // elsewhere.
    bool VolumeWheel(WPARAM wParam, LPARAM lParam);
    // The play list's commands that act on its view.
    void DeleteSelectedEntries();
    void RemoveMissingEntries();
    // 0 the selection, 1 the entries without a length, 2 all.
    void CalcLengths(int which);
    // A modal job of the play list's progress window (not while an addition runs).
    void RunPlayListJob(int kind, const std::vector<int>& rows, bool recomputeAll);
    // The view's background mode to the length probe.
    void ApplyBackgroundCalcMode();
    int BackgroundCalcMode();
    void SetBackgroundCalcMode(int mode);
    // The play list's column widths and order and its compact paths, from
    // the settings and back into them.
    void ApplyPlayListColumns();
    void ReadPlayListColumns();
    // -1 the order of addition, else the column.
    void SortList(int column);
    void MakeOrderDefault();
    void FillPlayListColumnMenu(TMenuItem* menu);
    // The media explorer pop-up menu's commands.
    void pmFolViewPopup();
    void piMxCfgClk(TMenuItem* menu);
    void piArcAllClk(TMenuItem* item);
    // The explorer item the send-to and properties items act on.
    std::wstring ExplorerItemPath();
    // What the explorer pop-up menu acts on: the view the user worked in last
    // and its selection.
    struct ZrExplorerPopupState {
        enum Component {
            None,
            Tree,
            List,
            Favorites
        } component = None;
        int selected = 0;             // rows of the list, or 1 for a tree node or favourite
        bool singlePlayable = false;  // one row that plays alone (not a play list)
        bool singlePlayList = false;  // one row that is a play-list file
        bool singleFolder = false;    // one row that is a folder or other enterable row
    };
    ZrExplorerPopupState ExplorerPopupState() const;
    // The "MediaExplorer" settings; setting them stores them and applies them
    // to the page's explorer and the detached one (the folder watcher too).
    void GetExplorerSettings(ZrExplorerOptions* settings) const;
    void SetExplorerSettings(const ZrExplorerOptions& settings);
    // Rebuilds both explorers' trees, keeping their folders.
    void RefreshExplorers();
    // Find on the explorer page: the focused view (tree, else the file list),
    // else the tree, selects the next match; false when there is none.
    bool FindInExplorer(const wchar_t* text);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Construction and start-up.
    void LoadSettings();
    void DeferredStartup();
    void ApplySettings();
    void ApplyStoredTunables();
    void ProcessStartupCommandLine();
    // A command line taken and not yet carried out: one handed over while the
    // player started (read once the start is done: the plug-ins say which
    // files are archives, and the restored list would replace its songs), or
    // one whose at-once switches acted while a box or a long operation was up
    // or a song opened.
    struct WaitingCommandLine {
        std::wstring text;
        bool read = false;
        ZrCommandLine line;
        bool clearByKeys = false;
        bool playByKeys = false;
    };
    // Reads a waiting line with the modifier keys held now; its at-once
    // switches act.
    void ReadWaitingLine(const std::shared_ptr<WaitingCommandLine>& waiting);
    void CarryOutCommandLine(WaitingCommandLine& waiting);
    // The files of lines taken and not carried out (those waiting, those
    // still posted by the door) added to the list, for a close that ends
    // the program without carrying them out.
    void KeepFilesOfLines(const std::deque<std::shared_ptr<WaitingCommandLine>>& waiting,
                          const std::vector<std::wstring>& posted);
    bool CommandLinesMayRun() const;
    // Carries out the waiting lines in order while the player may take them;
    // a timer looks again while some wait.
    void RunWaitingCommandLines();
    static void WaitingLinesTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    static void PluginProgress(const wchar_t* relativePath, void* form);
    // Close: whether the window may close (also asked when the session
    // ends), then the close itself (PrepareClose, the normal end recorded).
    bool FormCloseQuery();
    void FormClose();
    void SaveSettings();

    // Playback commands of the window.
    bool OpenEntry(const ZrFileName& item, bool reportErrors, bool play, bool singlePlay);
    void StartPlayback(int32_t fadeInMs);
    void PlayFrom(int32_t positionMs, int32_t fadeInMs);
    void StepSong(bool forward);
    // The play list's double click and Enter: the selected entry plays (not
    // again within 100 ms of an open); with Alt held, or for the properties
    // item, its properties show instead.
    void PlaySelectedEntry(bool properties);
    void OnFirstAdd(const ZrFileName& entry);
    // A play list file added to the list (append) or made the list under
    // its name; firstAdd plays the first entry added; ask lets the user save
    // the changes of a list about to be replaced first. False when the file
    // could not be read or the user kept the list (*refused then true).
    bool OpenPlayList(const ZrFileName& list, bool append, bool firstAdd, bool ask,
                      bool* refused = nullptr);

    // The play list kept between runs and its file (frm_midi_playlist.cpp).
    void RestorePlayList();
    // The list the working list, its state or the remembered list file holds.
    void RestoreStoredList();
    void SavePlayListState();
    // A working list that was there but could not be read at the start
    // (another program held it): it stays as it is at the close unless the
    // list changed since, which the list's print at the start tells.
    bool storedListKept = false;
    uint64_t storedListPrint = 0;
    // Saves the list under its name; a failure is reported, false.
    bool SavePlayList(const std::wstring& path);
    void ReportListLimit();
    // Folders an addition left out because their paths are too long.
    void ReportFoldersTooDeep(const std::wstring& first, int count);
    // The play list page's view and status bar with the rows' icons, the
    // document page's viewer and the progress window of additions to the
    // list: none of them is seen before a click or a song needs it. Only the
    // start page's are made before the window is first shown (startPageOnly);
    // the others at the start of the deferred start-up, before anything in it
    // can reach them.
    void CreatePageParts(bool startPageOnly);
    // The jobs that run in loops of messages below the window's own, where a
    // close would free what they work on: an addition to the list or a job
    // of the list's progress window, the tag-file maker's measurement (both
    // told to stop), the filling of the explorer's file list and the
    // switches of a command line and the open of a song (they end by
    // themselves; a close sent by another program comes between two switches
    // or while the open's error box is up). A close waits for them
    // (closeAfterJobs).
    void WatchJobsForClose();

    // ZrCommandLineActions: the switches that act at once.
    void Stop() override;
    void TogglePause() override;
    void Next() override { StepSong(true); }
    void Previous() override { StepSong(false); }
    void CloseFile() override;
    void FadeOut(int32_t ms) override;
    void ShowInTray() override;
    void Restore() override;
    void ShowFolder(const wchar_t* folder) override;
    // Other programs get their answers (a second start's hand-over, a
    // WM_NULL probe) between the switches of a long command line.
    void AfterSwitch() override;
    // Answers what other programs sent (a probe whether the player answers)
    // and the DDE conversations (requests, hand-overs), taking nothing else:
    // for long work that lets no other command in.
    void AnswerConversations();

    // ZrPlayControlHost.
    bool NextEntry(ZrFileName* out) override { return playList.GetNext(true, out); }
    bool NextEntryAfter(const ZrFileName& item, ZrFileName* out) override {
        return playList.GetNextAfter(item, out);
    }
    bool FirstEntry(ZrFileName* out) override { return playList.GetFirst(out); }
    bool IsInList(const ZrFileName& item) override { return playList.IndexOf(item) >= 0; }
    void MarkPlayed(const ZrFileName& item) override;
    void ClearPlayedMarks() override { playList.ClearPlayedMarks(false); }
    void SetCurrentEntry(const ZrFileName* item) override;
    void PostAdvance(int reason) override;
    void SendAdvance(int reason) override;
    void StartMonitorTimer(uint32_t periodMs) override;
    void StopTimers() override;
    void ShowPosition(uint32_t ms) override;
    void OnOpenStarting() override;
    void OnLoading(const ZrFileName& item) override;
    void OnOpenFinished() override;
    void OnStartStarting() override;
    void OnStartFinished() override;
    void OnPreOpenStarting() override;
    void OnPreOpenFinished() override;
    void OnFileNotFound(const ZrFileName& item, bool report) override;
    void OnOpenFailed(const ZrFileName& item, bool report) override;
    void OnOpened(const ZrFileName& item) override;
    void OnPlayStarted() override;
    void OnPlaybackStopped() override;
    // The playing song's row takes what the controller knows of it now.
    void UpdatePlayingEntry();
    void UnloadIdlePlugins();

    // The media explorer page.
    void ShowStartPage();
    bool CreateExplorerViews(const ZrExplorerOptions& settings);
    void ApplyExplorerOptions(const ZrExplorerOptions& settings);
    // The list look of the settings ("MxFont", its size and colours) on the
    // play list view and every explorer view that exists.
    void ApplyListLook();
    // The row icons (companion images) to the explorer file lists that exist.
    void ApplyExplorerIcons();
    void ShowExplorerFolder(const wchar_t* folder);
    void OnOpenFolder(WPARAM watch, LPARAM block);
    void SaveExplorerSettings();
    // Writes the tree's folder and the list's order into the settings record.
    void KeepExplorerPlace();
    // Into the favourites file, when the favourites window was made.
    void SaveFavorites();
    void DestroyExplorerViews();
    void CloseDetachedExplorer();
    // The favourites bar above the explorer's tree, shown by "FavVisible".
    void ShowFavoritesBar();
    // The explorer pop-up menu of every explorer view (the page's, the
    // favourites window's and the detached window's), now and later.
    void SetExplorerPopupMenu(TPopupMenu* menu);
    bool ViewKeyPress(TZrFileView* list, WORD key);
    void ViewDblClick(TZrFileView* list, int row);
    TZrFileView* ActiveExplorerList() const;
    TZrFolderView* ActiveExplorerTree() const;
    TFrmFav* FavoritesWindow();
    void FavDriveClick(TSpeedButton* button);
    void ExplorerDeviceChange(WPARAM event, LPARAM data);

    // Window messages.
    void OnAppCommand(WPARAM command, LPARAM lParam);
    void OnTaskbarCreated();
    void OnRestoreColumns(LPARAM block);
    void Minimize();
    void RestoreWindow(bool toFront);
    void AddTrayIcon();
    void RemoveTrayIcon();
    void OnTrayIcon(LPARAM mouseMessage);
    void RegisterHotKeys();
    void UnregisterHotKeys();
    void OnHotKey(WPARAM id);
    void OnDropFiles(HDROP drop);
    void DropFiles(HDROP drop);
    bool FormShortCut(TShortCut key);
    void KeySeekStep(int direction);
    void UpdateTitle() { UpdateInfoPanel(true); }
    // Info panel and layout (frm_midi_info.cpp).
    void CreateInfoPanel();
    // The info rows' labels. The first two, shown with nothing open or a
    // pending song, are made before the window is first shown (shownOnly);
    // the others, hidden until an open song has tags for them, at the start
    // of the deferred start-up. The settings' look given before they exist
    // is theirs from the start; their texts, places and hints come with the
    // next refresh of the rows, which shows them.
    void CreateInfoRows(bool shownOnly);
    void ApplyInfoSettings();
    void ApplyInfoLook();
    void ApplyFormFont();
    // The play list page's status bar as high as the window's font needs.
    void FitStatusBar();
    void ApplyDocumentLook();
    std::wstring LengthRowText();
    int InfoRowHeight();
    void PlaceInfoRows();
    bool LcdInPanel() const;
    int MiniHeight();
    int MiniWidth();
    SIZE FrameSize();
    void PlaceInForm(TWindow* control, RECT place);
    void PlaceFindBar();
    int ToolBarButtonsRight();
    // The skin picture and the album art as pb1 shows them (its client
    // coordinates); under a row label, into the label's context.
    void PaintInfoBack(HDC dc);
    void PaintInfoBackUnder(TLabel& label, HDC dc);
    // pb1 and the rows that show it between their texts drawn again.
    void InvalidateInfoBack();
    // A left press on the window's panels, labels, pages and LCD: the
    // album art moves on when it was clicked, and the window is dragged.
    void mDwn(TWindow* sender, TMouseButton button, int x, int y);
    void PathDoubleClick();
    void PluginDoubleClick();
    // Lets go of the song's pictures (and the folder they came from).
    void ClearAlbumArt();
    // The favourites bar: as high as a tool-bar button, its buttons inside.
    void PlaceFavPanel();
    void SetInfoHint(int row, const std::wstring& hint);
    bool SplitterVCanResize(int& size);
    void SVMoved(int size);
    void PageCtrlChange();
    // The focus to the control of the page shown (the tabs on the mini page).
    void FocusShownPage();
    void FitVolumeThumb(TWindow* volume);
    void CollectAlbumArt();
    void ShowSongDocuments();
    void RestartAlbumArtTimer();
    void ShowPositionText(uint32_t ms);
    void ScrollBarScroll(int code, int position);
    void MinMaxInfo(MINMAXINFO* info);
    static void AlbumArtTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    void SyncControlSettings();
    void CreateLcd();
    // The display height of "LCDHeightIndex" applied again (none in mini
    // mode), once the heights are known.
    void ApplyCurrentDisplayHeight();
    // After a device or plug-in change: play on from the position, from the
    // start (without fade-in after a device change), or stop, by
    // "OnDeviceChange".
    void ContinueAfterChange(int stateBefore, uint32_t positionBefore, bool fromStart);
    // Opens the song again (unloading the plug-ins first when asked) and
    // goes on by "OnDeviceChange" from the state and position it had.
    void ReopenAndContinue(bool releasePlugins, ZrGix* plugin, int state, uint32_t position);

    // Menus and commands.
    void CreateMenus();
    void CreateToolBar();
    void ApplyToolBarBitmap();
    void SetToolButtonHint(const wchar_t* name, const std::wstring& hint);
    void ToolButtonClick(const std::wstring& name);
    void ShowFindBar(bool show);
    void EnableStopAndPause(bool on);
    void ColourVolumeCaption();
    // The play list's or the media explorer's menu for a right click (or
    // the menu key) in its views; false for other windows.
    void CheckPlayMenu();
    void CheckEffectMenu();
    void CheckReplayGainMenu();
    void CheckViewMenu();
    void ToolMenuPopup();
    void CheckOtherSettingsMenu();
    void PlayListMenuPopup();
    // The play list's menu as a button shows it (its length and column items
    // only) or whole.
    void ShowPlayListMenuItems(bool whole);
    // A shortcut of the play list's menu while the list has the focus: its
    // item runs; false when it is none of them.
    bool PlayListShortCut(TShortCut key);
    // A shortcut of the media explorer's menu while one of its views (the
    // page's, the favourites window's, the detached window's) has the
    // focus: its item runs as the menu would offer it for that view; false
    // when it is none of them.
    bool ExplorerShortCut(TShortCut key);
    void SetReplayGainCommand(int mode);
    void ToggleCrossFade(bool automatic);
    void ToggleVolumeVisible();
    void ToggleLcdMinimized();
    void ToggleSpectrum();
    void ToggleFindBar();
    void ToggleFavorites();
    void OpenCdPlayerIni();
    void MarkSelected(bool played);
    void ShowPlayingEntry();
    std::wstring SelectedEntryPath();
    void TidySettingsFolder();
    void UninstallExit();
    void PlayCommand(bool fadeInWithCtrl);
    void StopCommand(bool fadeOutWithCtrl);
    void StepCommand(bool forward);
    void SetPlayModeCommand(int mode);
    void ToggleSkipPlayed();
    void ToggleRepeat(bool single);
    // "SingleRepeat" and the play controller's loop, always together. A
    // player plug-in takes the loop only as it opens a song: the song
    // playing in one is opened again when reopen is set (the caller that
    // opens another song at once does without).
    void SetSingleRepeat(bool on, bool reopen);
    // Whether the song open plays in a player plug-in, which takes a loop
    // only as it opens the song.
    bool PlayerPluginPlaying();
    void ToggleEcho();
    void VolumeCommand(TMenuItem* item);
    void SetVolumeTo(int32_t volume);
    void BuildTempoMenu();
    void SetTempoItem(TMenuItem* item);
    void SetPitchQuality(int quality);
    void BuildMapModeItems();
    void SetMapMode(int mode);
    void SetPortModeCommand(int mode);
    void BuildVideoSizeItems();
    void MovSize(TMenuItem* item);
    void ToggleLcd();
    void BuildLcdColorMenu();
    void ToggleTray();
    // Empties the list after asking (before "new" only when
    // "ConfirmClearPlayList"); false when it stays (No, or busy).
    bool CloseListCommand(bool beforeAddNew);
    bool AskToSaveNamedList();
    bool AskBeforeReplacingList();
    bool AskToSaveListChanges(const std::wstring& name);
    bool SaveListCommand();
    // Writes the list under path with the M3U choices of the settings and
    // shows the saved state in the status bar; false (the user told) when
    // the file could not be written.
    bool SaveListFile(const std::wstring& path);
    void OpenListCommand();
    void ShowFileProperties(const std::wstring& path);
    void HelpCommand(int context);
    void OpenDocument(const std::wstring& caption);
    void OpenMakerSite();
    void OpenVolumeControl();
    void OpenFolderOf(bool lyric);
    void OpenAssociationTool();
    std::wstring AssociationToolPath();
    void ToggleHotKeys();
    void ResetOtherSettings();
    void ExitCommand();
    void OnTrayMenuPopup();
    void LoadSendTo();
    void SaveSendTo();
    void RunSendTo(int index, const std::wstring& path);

    static void MonitorTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    static void TrayKeySeekTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    static void KeepAwakeTick(void* owner, UINT, ZrWindowTimer*, DWORD);

    // The WRD windows (frm_midi_wrd.cpp): the controller's callbacks, and
    // where opening a song, the settings and the close touch them.
    static void OnOpenWrd(IGixFile* song, IGixFile* midi, IGixFolder* folder,
                          const ZrTempoMap* tempo, int32_t kind, void* form);
    static void OnSongStarted(ZrPlayStatus* status, void* form);
    static void OnStopping(void* form);
    static void OnCloseWrd(int32_t kind, void* form);
    void UpdateWrdCaptions();
    void ShowWrdAfterOpen();
    bool WrdWindowsExist() const;
    void LoadWrdPlacements();
    void SaveWrdPlacements();
    void DestroyWrdWindows();

    // The first member: the plug-in system lives as long as the form.
    ZrGixSystemGuard guard;
    struct AppReference {
        AppReference();
        ~AppReference();
    } appReference;
    ZrMediaPlayer controller;
    ZrPlayControl control;
    // The song heard when the last open started, with its tags: what is
    // answered for the song still heard while a handed-over one waits.
    std::wstring heardItem;
    unsigned char heardTagPool[512];
    ZrMediaInfo* heardTags = nullptr;  // owned (one reference)
    ZrWindowTimer monitor;
    ZrWindowTimer trayKeySeek;
    ZrWindowTimer keepAwake;
    ZrOptions options;
    std::unique_ptr<ZrHostDevicePlugIns> devicePlugIns;
    std::unique_ptr<ZrDeviceStore> devices;
    ZrPlayList playList;
    ZrFileName pending;  // shown but not opened (the song restored at start-up)

    // The window from the top: the tool bar, the display area (LCD, info
    // rows over the skin and album art) with its splitter, the position label
    // and bar, and the pages.
    TPanel tbPanel;
    TPanel Panel;
    TSplitter SplitterV;
    TScrollBox ScrollBox;
    TPaintBox pb1;
    struct InfoRow {
        TLabel name;
        TLabel value;
        std::wstring label;  // the row's label text
        std::wstring text;   // the row's value text
    };
    InfoRow infoRows[InfoRowCount];
    TLabel lbCurPos;
    TScrollBar ScrollBar;
    TPageControl PageCtrl;
    TTabSheet* tsFolderView = nullptr;
    TTabSheet* tsPlayList = nullptr;
    TTabSheet* tsDoc = nullptr;
    TTabSheet* tsMin = nullptr;
    TStatusBar stBar;
    std::wstring statusTimes;  // the play list's times as last computed
    TFont infoFont;
    TFont uiFont;  // the position label's and the tabs'
    ZrDisplayHeights heights;
    int valueLeft = 0;
    int pluginRow = -1;
    bool startNamesItems = false;  // the start-up command line names something to show
    // The double-click hints go once the user has double-clicked the row.
    bool folderHintDone = false;
    bool pluginHintDone = false;
    int scrollBarLast = 0;
    int lengthUnknown = 0;  // -1: the next position display updates the panel
    ZrAlbumArtList albumArt;
    int albumArtIndex = 0;
    ZrWindowTimer albumArtTimer;
    ZrGraphic skin;
    std::unique_ptr<TZrMemo> docMemo;
    ZrImageList iconList;
    // The play list on its page.
    TZrPlayListView view{playList};
    // The progress of long additions to the list.
    TPlayListForm listJob;
    // The LCD's panel, placed in the display area or in the tool bar; the
    // LCD exists while its menu item ("LCDVisible") is on.
    TPanel lcdPanel;
    std::unique_ptr<TZrLCD> lcd;
    NOTIFYICONDATAW tray = {};
    bool trayShown = false;
    // Minimised with the analyser off and the LCD asleep, until the window
    // comes back (by whatever way it comes back).
    bool minimisedSteps = false;
    int startupState = 0;  // negative once the deferred start-up ran
    UINT taskbarCreated = 0;
    bool startInTray = false;
    // Windows asked whether the session may end; cleared when it goes on
    // (the end cancelled, or no end after the question).
    bool windowsShutdown = false;
    bool hotKeysRegistered = false;
    int32_t keySeekTarget = 0;
    uint32_t shownPosition = 0;
    bool loadingCursor = false;  // the hourglass of an open is on
    // The explorer's menu, taken off its views while a song opens.
    TPopupMenu* explorerMenuHeld = nullptr;
    DWORD lastHotKey = 0;
    DWORD lastKey = 0;
    DWORD lastTrayMenu = 0;
    std::wstring titleText;  // the kept window title
    HBITMAP toolBarBitmap = nullptr;
    int toolBarButtonSize = 24;

    // The media explorer page's views (made on first use).
    std::unique_ptr<ZrExplorerViews> explorer;

    // At most one of each WRD kind: Sherry WRD, Neo WRD, the outside viewer.
    std::unique_ptr<TWRDForm> wrdSherry;
    std::unique_ptr<TWRDForm> wrdNeo;
    std::unique_ptr<ZrWrdViewerLink> wrdLink;
    bool wrdViewerFailed = false;  // the outside viewer refused the last song

    std::unique_ptr<ZrFrmMenus> menus;
    std::unique_ptr<ZrSendToProgram[]> sendTo;
    bool closePrepared = false;  // PrepareClose ran for this window
    // A close was asked for ("/quit", Alt+F4, a close sent by another
    // program) and not given up (Cancel to the save question, a plug-in's
    // settings call running); one put off for running jobs still comes.
    bool closeAsked = false;
    TCloseAfterJobs closeAfterJobs{*this};
    // The list's modal job (lengths, missing files) while it runs.
    TPlayListForm* modalListJob = nullptr;
    // A command line's switches are read (a close waits for them).
    bool readingCommandLine = false;
    // The command lines taken and not yet carried out, in the order they came
    // (a close waits for them); those of them that ask to quit; whether they
    // are being carried out.
    std::deque<std::shared_ptr<WaitingCommandLine>> waitingLines;
    int waitingQuits = 0;
    bool runningWaitingLines = false;
    ZrWindowTimer waitingLinesTimer{WaitingLinesTick, this};

    // The shell's icons warmed up beside the window's making, until the tool
    // bar's pictures ask for one.
    std::unique_ptr<ZrShellIconWarmUp> shellIcons;
    // The song-list and tag-file maker (made on first use).
    std::unique_ptr<TFrmTag> tagMaker;
    // The lengths found in the background (made when a mode is first set).
    std::unique_ptr<ZrPlayListLengthProbe> lengthProbe;
};

// The main form while it exists (null before its construction ends and after
// PrepareClose).
extern TFrmMIDI* FrmMIDI;
