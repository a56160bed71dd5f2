#include "app/frm_midi.h"

#include <dde.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <cfloat>
#include <cwchar>
#include <utility>

#include "app/addable_paths.h"
#include "app/document_memo.h"
#include "app/explorer_views.h"
#include "app/frm_midi_menus.h"
#include "app/list_columns.h"
#include "base/threads/posted_blocks.h"
#include "app/send_to.h"
#include "base/files/command_line.h"
#include "base/files/file_queries.h"
#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/settings/reg_key.h"
#include "base/shell/message_box.h"
#include "base/shell/monitor_fit.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "gix/files/archive_paths.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/player_manager.h"
#include "gix/host/plugin_record.h"
#include "gix/remote/remote_pool.h"
#include "settings/config/cfg_dlg.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "playback/cd_toc_cache.h"
#include "playback/device_store.h"
#include "playback/decode_ahead_settings.h"
#include "playback/host_device_plugins.h"
#include "playback/play_status.h"
#include "playback/wave_in_thread.h"
#include "resources/string_ids.h"
#include "ui/application.h"
#include "ui/disabled_windows.h"
#include "ui/error_boxes.h"
#include "ui/screen.h"

TFrmMIDI* FrmMIDI = nullptr;
const wchar_t ZrMainFormClassName[] = L"TFrmMIDI";
// The clock of the repeat guard of hot keys and player keys.
DWORD (*zrKeyGuardTicks)() = GetTickCount;

namespace {

const wchar_t ProductName[] = L"Orvane Player";
constexpr UINT TrayIconId = 1;
constexpr int HotKeyCount = 7;
constexpr DWORD RepeatGuardMs = 50;
constexpr DWORD ListFollowPauseMs = 5000;
constexpr int TrayHideMs = 250;
constexpr int CaptionRestoreMs = 1000;
constexpr int KeySeekFirstMs = 100;
constexpr int KeySeekFastestMs = 75;
constexpr int32_t KeySeekStepMs = 1000;
constexpr int32_t KeySeekRepeatMs = 5000;
// How often waiting command lines look whether the player takes them.
constexpr int WaitingLinesLookMs = 50;

bool KeyHeld(int key) {
    return (GetAsyncKeyState(key) & 0xFFFF) >= 16;
}

// The string-table text of the program's own module.
std::wstring LoadText(UINT id) {
    const wchar_t* text = ZrLoadStr(static_cast<int>(id));
    return text ? text : L"";
}

std::wstring Format(UINT id, const wchar_t* argument) {
    const std::wstring format = LoadText(id);
    std::wstring text;
    const size_t mark = format.find(L"%s");
    if (mark == std::wstring::npos)
        return format;
    text = format.substr(0, mark) + argument + format.substr(mark + 2);
    return text;
}

// The item of a combined text ("songs.tar>in/a.mpc"): split at its first '>'.
ZrFileName ItemOf(const std::wstring& full) {
    ZrFileName item;
    item.FromFullName(full.c_str());
    return item;
}

}  // namespace

TFrmMIDI::AppReference::AppReference() {
    ZrAppInit();
}

TFrmMIDI::AppReference::~AppReference() {
    ZrAppDone();
}

TFrmMIDI::TFrmMIDI()
    : control(&controller, this), monitor(MonitorTick, this), trayKeySeek(TrayKeySeekTick, this),
      keepAwake(KeepAwakeTick, this), albumArtTimer(AlbumArtTick, this) {
    heardTags = new ZrMediaInfo(heardTagPool, sizeof(heardTagPool));
    shellIcons = std::make_unique<ZrShellIconWarmUp>();
    devicePlugIns =
        std::make_unique<ZrHostDevicePlugIns>(ZrDeviceManager, ZrDecoderManager, ZrPlayerManager);
    devices = std::make_unique<ZrDeviceStore>(devicePlugIns.get());

    // Floating-point faults of plug-ins and effects give infinities, not traps.
    unsigned int mask = 0;
    _controlfp_s(&mask, 0, 0);
    _controlfp_s(&mask, mask | _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW, _MCW_EM);

    TFormArgs args;
    args.className = ZrMainFormClassName;
    args.name = L"FrmMIDI";
    args.caption = ProductName;
    args.clientWidth = 520;
    args.clientHeight = 360;
    args.icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    if (!args.icon)
        args.icon = LoadIconW(nullptr, IDI_APPLICATION);
    Create(args);
    CreateInfoPanel();
    // After the press that asked for it has been handled.
    view.OnCalcSelected = [this]() {
        if (TMenuItem* item = FindMenuItem(L"piCalcSelected"))
            PostMessageW(Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
    };
    view.OnDblClick = [this](int) { PlaySelectedEntry(false); };
    view.OnKeyDown = [this](WORD key) {
        if (key != VK_RETURN)
            return false;
        PlaySelectedEntry(false);
        return true;
    };
    WatchJobsForClose();
    Realign();
    OnCloseQuery = [this]() { return FormCloseQuery(); };
    OnClose = [this](TCloseAction*) { FormClose(); };
    titleText = ProductName;

    // Previous and next are there while the list has entries, and the status
    // bar tells its count, state and times, whatever changed it (a restored
    // list, a command line, DDE, a drop, the explorer, a sort, a delete, a
    // move, a played mark).
    playList.OnArranged = [this]() {
        view.Refresh();
        UpdatePrevNext();
        UpdatePlaylistStatus(true);
    };
    playList.OnListChanged = [this]() {
        controller.DropPreOpened();
        view.Refresh();
        UpdatePrevNext();
        UpdatePlaylistStatus(true);
    };
    playList.OnLimitReached = [this]() { ReportListLimit(); };
    playList.OnFoldersTooDeep = [this](const std::wstring& first, int count) {
        ReportFoldersTooDeep(first, count);
    };

    LoadSettings();
    LoadSendTo();
    CreateMenus();
    if (options.LCDVisible)
        CreateLcd();
    FrmMIDI = this;
    ApplyInfoSettings();
    UpdateInfoPanel(false);
    shellIcons.reset();
    // The door is open before anything can find the window answering: a start
    // that finds it hands its command line over at once (it waits until the
    // start is done to be carried out).
    ZrStartDdeServer(this);
    PostMessageW(Handle(), ZrMsgAppCommand, ZrAppCommandStart, 0);
}

TFrmMIDI::~TFrmMIDI() {
    PrepareClose();
    // The windows that hold records of the plug-in managers and of the
    // settings go before them.
    delete TCfgDlg::Current();
    delete TCfgForm::Current();
    delete TFrmDev::Current();
    DestroyExplorerViews();
    controller.SetLCD(nullptr);
    controller.Close(true);
    controller.SetCallbacks(nullptr);
    DestroyWrdWindows();
    ZrStopDdeServer();
    if (toolBarBitmap)
        DeleteObject(toolBarBitmap);
    heardTags->Release();
}

void TFrmMIDI::LoadSettings() {
    options.LoadView();
    options.LoadMain();
    ZrArgList arguments(ZrGetCommandArgs());
    for (int n = 0;; ++n) {
        const wchar_t* argument = arguments.Get(n);
        if (!argument[0])
            break;
        if (ZrStrCmpI(argument, L"/tray") == 0)
            startInTray = true;
        if (argument[0] != L'/' || ZrStrNCmpI(argument, L"/mx", 3) == 0)
            startNamesItems = true;
    }
    int left = options.WindowPosLeft;
    int top = options.WindowPosTop;
    int width = options.WindowWidth;
    int height = options.WindowHeight;
    if (width > 0 && height > 0) {
        ZrFitToMonitor(left, top, width, height);
        if (startInTray)
            top = GetSystemMetrics(SM_CYSCREEN);
        SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!startInTray)
            KeepOnScreen();
    }
    if (options.MedleyTimeMS <= 10000)
        options.MedleyTimeMS = 10000;
    if (options.MedleyTimeMS > 300000)
        options.MedleyTimeMS = 300000;
    ApplyListLook();
    ApplyPlayListColumns();
}

void TFrmMIDI::ShowMain() {
    // A mini window is never maximised.
    const bool maximised = options.IsZoomed && !startInTray && PageCtrl.ActivePage() != tsMin;
    ShowWindow(Handle(), maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(Handle());
}

void TFrmMIDI::PluginProgress(const wchar_t* relativePath, void* form) {
    auto* self = static_cast<TFrmMIDI*>(form);
    const std::wstring caption =
        LoadText(IDS_SEARCHING_PLUGINS) + L" - " + (relativePath ? relativePath : L"");
    SetWindowTextW(self->Handle(), caption.c_str());
    // Many plug-ins take a while: starts meanwhile hand their command lines
    // over within their time-out, and a probe whether the player answers is
    // answered.
    self->AnswerConversations();
}

void TFrmMIDI::DeferredStartup() {
    CreatePageParts(false);
    CreateInfoRows(false);
    if (!ZrFindGixRuntime(nullptr, 0, true)) {
        {
            // The box has no owner: the program's windows wait for it all the same.
            TDisabledWindows windows(nullptr);
            ZrMessageBoxes.show(nullptr, LoadText(IDS_PLUGIN_RUNTIME_MISSING).c_str(), L"Error",
                                MB_OK | MB_ICONERROR | MB_TOPMOST);
        }
        // Where the run time comes from, and the program's own notes on it.
        ZrShellOpen(nullptr, L"open", LoadText(IDS_PLUGIN_RUNTIME_URL).c_str(), nullptr,
                    SW_SHOWNORMAL);
        ZrShellOpen(nullptr, L"open", (std::wstring(ZrProgramFolder) + L"..\\readme.txt").c_str(),
                    nullptr, SW_SHOWNORMAL);
    }
    ZrBeginWaitCursor();
    SetWindowTextW(Handle(), LoadText(IDS_SEARCHING_PLUGINS).c_str());
    taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ZrGixSystemLoadPlugins(PluginProgress, this);
    for (int n = 0; ZrGixManagers[n]; ++n)
        ZrGixManagers[n]->SetHideTwins(options.DisableRevGixX64 != 0);
    ApplySettings();
    ShowStartPage();
    SetShowWrd(options.ShowWrd != 0);
    ProcessStartupCommandLine();
    UpdateTitle();
    if (lcd)
        lcd->Start();
    DragAcceptFiles(Handle(), TRUE);
    RegisterHotKeys();
    if (options.ResumePos > 0 && pending.full && pending.full[0])
        PlayFrom(options.ResumePos, 1000);
    startupState = -1;
    ZrEndWaitCursor();
    // The command lines handed over while the player started, in order.
    RunWaitingCommandLines();
}

// The LCD in its panel, with the colour, priority and spectrum settings and
// the display height in use (tall or small), handed to the controller; its
// drawing starts with the deferred start-up. The one made at start takes the
// height when the rows are first laid out.
void TFrmMIDI::CreateLcd() {
    lcd = std::make_unique<TZrLCD>();
    TWindowArgs place;
    place.parent = &lcdPanel;
    place.name = L"LCD";
    place.align = alClient;
    lcd->Create(place);
    lcd->OnMouseDown = [this](TMouseButton button, int x, int y) { mDwn(lcd.get(), button, x, y); };
    lcd->SetFontName(infoFont.Name().c_str());
    ZrLCDThread* thread = lcd->Thread();
    thread->SetColorScheme(options.LCDColor);
    thread->SetPriority(static_cast<unsigned>(options.LCD));
    thread->midiSpectrum = options.LCDSpectrum;
    if (IsIconic(Handle()))
        thread->SetHidden(true);
    ApplyCurrentDisplayHeight();
    controller.SetLCD(lcd.get());
    controller.SetAnalyzerEnabled(true);
}

void TFrmMIDI::SyncControlSettings() {
    ZrPlayControlSettings& settings = control.settings;
    settings.singlePlay = options.SinglePlay != 0;
    settings.singleRepeat = options.SingleRepeat != 0;
    settings.repeat = options.Repeat != 0;
    settings.crossFade = options.CrossFade != 0;
    settings.crossFade2 = options.CrossFade2 != 0;
    settings.continuous = options.Continuous;
    settings.fadeIn = options.FadeIn;
    settings.fadeOut = options.FadeOut;
    settings.medleyTimeMs = options.MedleyTimeMS;
    settings.playMode = playList.PlayMode();
    settings.skipPlayDone = playList.PlayedMarks();
}

// The settings handed out once at start-up, in the order the window's setters
// depend on: the tray icon, the video mode and window, the fades, the play
// list view, the MIDI modes, the effects, the tunables, the volume with its
// bar, the output device and the MIDI template (which takes the sequencer
// settings set before it to the decoder plug-ins).
void TFrmMIDI::ApplySettings() {
    if (options.ShowTaskTray)
        AddTrayIcon();
    else
        RemoveTrayIcon();
    SetVideoMode(options.Movie);
    controller.SetMovieWindowRect(options.MovWindowPosLeft, options.MovWindowPosTop,
                                  options.MovWidth, 0);
    controller.crossFadeIn = options.FadeIn;
    controller.crossFadeOut = options.FadeOut;
    controller.crossFadeOverlap = options.FadeOutStart;
    controller.SetLoop(options.SingleRepeat != 0);
    // A song opened alone played so in the session that opened it: this
    // one starts in the list's mode.
    options.SinglePlay = 0;
    playList.SetPlayMode(options.PlayMode >= 0 && options.PlayMode <= 3 ? options.PlayMode : 0,
                         options.SkipPlayDone != 0);
    ApplyPlayListColumns();
    SetBackgroundCalcMode(options.CalcLength);
    playList.m3uOptions = options.M3USaveFlag;
    controller.SetGsMapMode(options.MapMode);
    controller.SetPortMode(options.PortMode);
    options.EchoTime =
        options.EchoTime < 0 ? 0 : (options.EchoTime > 1000 ? 1000 : options.EchoTime);
    options.EchoIntensity =
        options.EchoIntensity < 0 ? 0 : (options.EchoIntensity > 75 ? 75 : options.EchoIntensity);
    controller.SetEcho(options.EchoOnOff ? options.EchoTime : 0, options.EchoIntensity * 10);
    controller.SetReplayGainMode(options.ReplayGain);
    ApplyStoredTunables();
    controller.SetVolume(options.VolValue);
    UpdateToolBarState();
    devices->Reload();
    ZrDeviceRecord record;
    if (devices->GetCurrent(&record))
        controller.SetDeviceRecord(record);
    SelectMidiTemplate(devices->currentTemplate, false);
    SyncControlSettings();
    LoadWrdPlacements();
}

void TFrmMIDI::ProcessStartupCommandLine() {
    const wchar_t* text = ZrGetCommandArgs();
    bool clear = false;
    bool playRestored = false;
    bool itemsNamed = false;
    ZrArgList arguments(text);
    for (int n = 0;; ++n) {
        const wchar_t* argument = arguments.Get(n);
        if (!argument[0])
            break;
        if (ZrStrCmpI(argument, L"/clear") == 0)
            clear = true;
        else if (ZrStrCmpI(argument, L"/tray") == 0)
            startInTray = true;
        else if (ZrStrCmpI(argument, L"/p") == 0 || ZrStrCmpI(argument, L"/play") == 0)
            playRestored = true;
        else if (argument[0] != L'/')
            itemsNamed = true;
    }
    if (clear)
        options.ListFile_u[0] = 0;
    else
        RestorePlayList();
    if (!itemsNamed && options.FileName[0]) {
        const ZrFileName song(options.FileName, options.ArchiveFileName);
        playList.SetPlaying(song);
        if (playRestored)
            OpenEntry(song, true, false, options.SinglePlay != 0);
        else
            pending = song;
    }
    if (!text || !text[0])
        return;
    // The start's own line comes before those handed over while it started.
    auto own = std::make_shared<WaitingCommandLine>();
    own->text = text;
    waitingLines.push_front(own);
    ReadWaitingLine(own);
    if (Application.ModalLevel() == 0 && !control.IsBusy() && !readingCommandLine &&
        !waitingLines.empty() && waitingLines.front() == own) {
        waitingLines.pop_front();
        if (own->line.quit)
            --waitingQuits;
        CarryOutCommandLine(*own);
    }
}

void TFrmMIDI::AfterSwitch() {
    AnswerConversations();
}

void TFrmMIDI::AnswerConversations() {
    Application.AnswerSentMessages();
    // Requests and executes arrive posted: the DDE conversations are answered
    // too (an execute only posts its command line, which waits for the one
    // read now). Nothing else is taken.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
        DispatchMessageW(&message);
}

void TFrmMIDI::ProcessCommandLine(const wchar_t* text) {
    if (closePrepared)
        return;
    // Its place in the order is taken before its switches act (a box one of
    // them opens lets later lines in).
    auto waiting = std::make_shared<WaitingCommandLine>();
    waiting->text = text ? text : L"";
    waitingLines.push_back(waiting);
    if (startupState < 0)
        ReadWaitingLine(waiting);
    RunWaitingCommandLines();
}

void TFrmMIDI::ReadWaitingLine(const std::shared_ptr<WaitingCommandLine>& waiting) {
    const bool ctrl = KeyHeld(VK_CONTROL);
    const bool shift = KeyHeld(VK_SHIFT);
    waiting->line.addToList = ctrl || shift ? true : options.OnDblClickSinglePlay == 0;
    waiting->clearByKeys = ctrl && shift;
    waiting->playByKeys = ctrl || !shift;
    const bool wasReading = readingCommandLine;
    readingCommandLine = true;
    ZrReadCommandLine(waiting->text.c_str(), &waiting->line, this);
    readingCommandLine = wasReading;
    waiting->read = true;
    waiting->text.clear();
    waiting->text.shrink_to_fit();
    if (waiting->line.quit)
        ++waitingQuits;
}

bool TFrmMIDI::CommandLinesMayRun() const {
    return startupState < 0 && !closePrepared && Application.ModalLevel() == 0 &&
           !control.IsBusy() && !readingCommandLine;
}

void TFrmMIDI::RunWaitingCommandLines() {
    if (runningWaitingLines)
        return;
    runningWaitingLines = true;
    while (!waitingLines.empty() && CommandLinesMayRun()) {
        const std::shared_ptr<WaitingCommandLine> waiting = waitingLines.front();
        if (!waiting->read) {
            ReadWaitingLine(waiting);
            continue;
        }
        waitingLines.pop_front();
        if (waiting->line.quit)
            --waitingQuits;
        CarryOutCommandLine(*waiting);
    }
    runningWaitingLines = false;
    if (waitingLines.empty() || closePrepared)
        waitingLinesTimer.Stop();
    else if (!waitingLinesTimer.interval)
        waitingLinesTimer.Start(WaitingLinesLookMs);
}

void TFrmMIDI::WaitingLinesTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    static_cast<TFrmMIDI*>(owner)->RunWaitingCommandLines();
}

void TFrmMIDI::CarryOutCommandLine(WaitingCommandLine& waiting) {
    ZrCommandLine& line = waiting.line;
    const bool clearByKeys = waiting.clearByKeys;
    const bool playByKeys = waiting.playByKeys;
    line.clear = line.clear || clearByKeys;
    if (line.singleRepeat >= 0)
        SetSingleRepeat(line.singleRepeat != 0, true);
    if (line.quit) {
        control.StopPlayback();
        // Command lines sent from here on come after the close.
        closeAsked = PostMessageW(Handle(), WM_CLOSE, 0, 0) != FALSE;
        return;
    }
    if (line.clear)
        playList.Clear();
    const int32_t seekFade = line.seek == 0 ? 0 : 1000;
    const int count = line.items.items.count;
    if (count == 0) {
        if (line.seek >= 0)
            PlayFrom(line.seek, seekFade);
        else if (line.play == 2 || (line.play == 1 && controller.GetState() != 1))
            StartPlayback(-1);
        return;
    }
    const bool play = line.play >= 0 ? line.play != 0 : playByKeys;
    const ZrFileName& first = *line.items.Get(0);
    if (count == 1 && ZrIsPlayListExt(first.GetExt())) {
        OpenPlayList(first, true, play, false);
        if (line.seek >= 0)
            PlayFrom(line.seek, seekFade);
        return;
    }
    const wchar_t* ext = first.GetExt();
    const bool add = count >= 2 || line.folderOrArchive || line.addToList ||
                     (ZrIsArchivePath(ext) && !(first.member && first.member[0])) ||
                     ZrIsMultiSongFile(ext) || ZrIsCueFile(ext);
    if (add) {
        // The first song added opens without the loop; a song still playing
        // in a player plug-in after the addition is opened again to let it go.
        const bool loopingInPlugin = play && options.SingleRepeat && PlayerPluginPlaying();
        const std::wstring before = OpenedItem();
        if (play) {
            playList.OnFirstAdd = [this](const ZrFileName& entry) { OnFirstAdd(entry); };
            SetSingleRepeat(false, false);
        }
        if (line.seek >= 0)
            PlayFrom(line.seek, seekFade);
        playList.AddFiles(line.items, false);
        playList.OnFirstAdd = nullptr;
        if (loopingInPlugin && OpenedItem() == before && PlayerPluginPlaying())
            ReopenAfterPluginChange(false, nullptr);
        return;
    }
    // One item opened alone: only the modifier keys decide whether it plays.
    // A failed open leaves nothing open (and no pending song), so the seek
    // that still follows it plays nothing. Only such a song plays outside the
    // list's order: items that went into the list leave the list's mode (and
    // the status bar showing it) as it was.
    // A song that did not open leaves the one playing as it played.
    const uint8_t singleBefore = options.SinglePlay;
    options.SinglePlay = 1;
    control.settings.singlePlay = true;
    if (OpenEntry(first, true, false, options.SinglePlay != 0)) {
        if (line.seek >= 0)
            PlayFrom(line.seek, seekFade);
        else if (playByKeys)
            StartPlayback(0);
        return;
    }
    options.SinglePlay = singleBefore;
    control.settings.singlePlay = singleBefore != 0;
    UpdatePlaylistStatus(false);
    if (line.seek >= 0)
        PlayFrom(line.seek, seekFade);
}

bool TFrmMIDI::OpenEntry(const ZrFileName& item, bool reportErrors, bool play, bool singlePlay) {
    // Opening anything ends the pending song (shown, not opened) and its title.
    if (pending.full && pending.full[0]) {
        pending = ZrFileName();
        options.Title[0] = 0;
    }
    const bool opened = control.OpenEntry(item, reportErrors, play, singlePlay);
    UpdateWrdCaptions();
    if (opened)
        ShowWrdAfterOpen();
    return opened;
}

void TFrmMIDI::PlaySelectedEntry(bool properties) {
    if (properties || GetKeyState(VK_MENU) < 0) {
        ShowFileProperties(SelectedEntryPath());
        return;
    }
    const int selected = playList.Selected();
    const ZrPlayListItem* entry = selected >= 0 ? playList.Get(selected) : nullptr;
    if (!entry || control.OpenedWithin(ZrPlayRequestGuardMs))
        return;
    const ZrFileName item = entry->path;  // the open may rename the entry
    OpenEntry(item, true, true, false);
}

void TFrmMIDI::OnFirstAdd(const ZrFileName& entry) {
    playList.OnFirstAdd = nullptr;
    if (entry.full && entry.full[0])
        OpenEntry(entry, true, true, false);
}

bool TFrmMIDI::OpenPlayList(const ZrFileName& list, bool append, bool firstAdd, bool ask,
                            bool* refused) {
    if (refused)
        *refused = false;
    // While an addition runs no list is read (the list refuses it): nothing
    // to ask about.
    if (!append && ask && !playList.Busy() && !AskBeforeReplacingList()) {
        if (refused)
            *refused = true;
        return false;
    }
    if (firstAdd)
        playList.OnFirstAdd = [this](const ZrFileName& entry) { OnFirstAdd(entry); };
    const bool opened = playList.LoadList(list, append);
    playList.OnFirstAdd = nullptr;
    UpdatePrevNext();
    return opened;
}

void TFrmMIDI::StartPlayback(int32_t fadeInMs) {
    if (pending.full && pending.full[0]) {
        const ZrFileName song = pending;
        OpenEntry(song, false, false, options.SinglePlay != 0);
    } else if (!control.IsBusy() &&
               (!controller.IsOpen() ||
                (!options.SinglePlay && playList.IndexOf(controller.path) < 0))) {
        // Nothing open yet (songs added without playing), or the song open
        // was the list's and is no longer in it (the list closed or cleared,
        // its row deleted): the list plays, from the entry the mode takes
        // first, and goes on from there. A song opened alone plays again.
        ZrFileName entry;
        const int mode = playList.PlayMode();
        bool found = false;
        if (mode == ZrPlayModeRandom || mode == ZrPlayModeMedley)
            found = playList.GetRandom(&entry);
        else if (playList.Selected() < 0)
            found = playList.GetFirst(&entry);
        else if (const ZrPlayListItem* selected = playList.Get(playList.Selected())) {
            entry = selected->path;
            found = true;
        }
        if (found) {
            OpenEntry(entry, true, true, false);
            return;
        }
    }
    control.StartPlayback(fadeInMs, false);
}

void TFrmMIDI::PlayFrom(int32_t positionMs, int32_t fadeInMs) {
    if (control.IsBusy())
        return;
    if (pending.full && pending.full[0]) {
        const ZrFileName song = pending;
        OpenEntry(song, false, false, options.SinglePlay != 0);
    }
    if (!controller.IsOpen())
        return;
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    control.PlayFrom(positionMs, fadeInMs);
}

void TFrmMIDI::StepSong(bool forward) {
    if (playList.PlayMode() == ZrPlayModeSingle)
        return;
    // Asked for by the user: the list follows the song at once.
    view.lastInput = 0;
    ZrFileName item = pending.full && pending.full[0] ? pending : ItemOf(CurrentItem());
    ZrFileName next;
    bool found = false;
    if (playList.IndexOf(item) >= 0) {
        playList.SetPlaying(item);
        found = playList.GetNext(forward, &next);
        if (!found && options.Repeat) {
            if (playList.PlayedMarks()) {
                playList.ClearPlayedMarks(false);
                found = playList.GetNext(forward, &next);
            } else if (playList.PlayMode() == ZrPlayModeRandom ||
                       playList.PlayMode() == ZrPlayModeMedley) {
                found = playList.GetNext(forward, &next);
            } else {
                found = forward ? playList.GetFirst(&next) : playList.GetLast(&next);
            }
        }
    } else if (playList.PlayMode() == ZrPlayModeRandom || playList.PlayMode() == ZrPlayModeMedley) {
        found = playList.GetRandom(&next);
    } else if (playList.Selected() >= 0) {
        next = playList.Get(playList.Selected())->path;
        found = true;
    }
    if (found)
        OpenEntry(next, true, true, false);
}

std::wstring TFrmMIDI::CurrentItem() {
    return control.SongWaiting() ? heardItem : OpenedItem();
}

std::wstring TFrmMIDI::OpenedItem() {
    return controller.IsOpen() && controller.path.full ? controller.path.full : L"";
}

std::wstring TFrmMIDI::TagValue(const wchar_t* name) {
    ZrMediaInfo* info = control.SongWaiting() ? heardTags
                        : controller.IsOpen() ? controller.GetMediaInfo()
                                              : nullptr;
    if (!info)
        return L"";
    wchar_t value[1024] = L"";
    info->GetValue(name, value, sizeof(value));
    return value;
}

// At-once switches.

void TFrmMIDI::Stop() {
    control.StopPlayback();
}

void TFrmMIDI::TogglePause() {
    control.TogglePause();
    keySeekTarget = 0;
    UpdateToolBarState();
}

void TFrmMIDI::CloseFile() {
    control.StopPlayback();
    controller.Close(false);
    UpdatePluginSettingsWindow();
    CollectAlbumArt();
    ShowSongDocuments();
    UpdateInfoPanel(true);
    view.Refresh();
}

void TFrmMIDI::FadeOut(int32_t ms) {
    control.FadeToStop(ms >= 0 ? ms : options.FadeOut);
}

void TFrmMIDI::ShowInTray() {
    AddTrayIcon();
    if (!IsIconic(Handle()))
        PostMessageW(Handle(), ZrMsgAppCommand, ZrAppCommandMinimize, 0);
    if (startInTray) {
        int left = options.IsMinimized ? options.MinWindowPosLeft : options.WindowPosLeft;
        int top = options.IsMinimized ? options.MinWindowPosTop : options.WindowPosTop;
        RECT bounds;
        GetWindowRect(Handle(), &bounds);
        int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        ZrFitToMonitor(left, top, width, height);
        SetWindowPos(Handle(), nullptr, left, top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        startInTray = false;
    }
}

void TFrmMIDI::Restore() {
    PostMessageW(Handle(), ZrMsgAppCommand, ZrAppCommandRestore, 0);
}

void TFrmMIDI::ShowFolder(const wchar_t* folder) {
    ShowExplorerFolder(folder);
}

// The song-to-song logic's host.

void TFrmMIDI::MarkPlayed(const ZrFileName& item) {
    playList.MarkPlayed(playList.IndexOf(item), true);
    view.Refresh();
    // The played time shown counts the song now marked.
    UpdatePlaylistStatus(true);
}

void TFrmMIDI::SetCurrentEntry(const ZrFileName* item) {
    if (item) {
        playList.SetPlaying(*item);
        // The list follows the song unless the user works in it: it has the
        // focus and took a key, a click or a scroll in the last 5 s.
        const bool working =
            GetFocus() == view.Handle() && timeGetTime() - view.lastInput <= ListFollowPauseMs;
        view.SelectOnly(playList.Playing(), !working);
    } else {
        // The list's end: the status bar's position goes with the mark.
        playList.ClearPlaying();
        playList.Select(-1);
        UpdatePlaylistStatus(false);
    }
    view.Refresh();
}

void TFrmMIDI::PostAdvance(int reason) {
    PostMessageW(Handle(), ZrMsgAdvance, 0, reason);
}

void TFrmMIDI::SendAdvance(int reason) {
    SendMessageW(Handle(), ZrMsgAdvance, 0, reason);
}

void TFrmMIDI::StartMonitorTimer(uint32_t periodMs) {
    UpdateToolBarState();
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    monitor.Start(static_cast<int>(periodMs));
    int32_t width = 0;
    int32_t height = 0;
    controller.GetVideoSize(&width, &height);
    if ((width > 0 && height > 0) || WrdWindowsExist()) {
        keepAwake.Start(30000);
        SetThreadExecutionState(ES_DISPLAY_REQUIRED);
    } else {
        keepAwake.Stop();
    }
}

void TFrmMIDI::StopTimers() {
    monitor.Stop();
    keepAwake.Stop();
    if (keySeekTarget != 0) {
        trayKeySeek.Stop();
        keySeekTarget = 0;
    }
}

void TFrmMIDI::ShowPosition(uint32_t ms) {
    if (lengthUnknown == -1) {
        lengthUnknown = 0;
        // A length learnt since the open reaches the song's row too.
        UpdatePlayingEntry();
        UpdateInfoPanel(false);
    }
    if (keySeekTarget != 0)
        return;
    shownPosition = ms;
    ShowPositionText(ms);
    const int64_t length = control.ShownLength();
    const int bar = length > 0 ? static_cast<int>(static_cast<int64_t>(ms) * 1000 / length) : 0;
    // A repeating song handed over to its next run stays where it is heard
    // until that run is heard: the bar does not jump ahead of the sound.
    const bool repeatWaiting = options.SingleRepeat && controller.IsSongChangePending();
    if (controller.GetState() != 4 && !repeatWaiting) {
        ScrollBar.SetPosition(bar);
        scrollBarLast = bar;
    }
}

// While a song opens the modal counter is up: command lines and DDE act
// only on their at-once switches, the tray icon's clicks wait; the explorer's
// menu does not open from a right click (its items would act on the list
// and the player in the middle of the open).
void TFrmMIDI::OnOpenStarting() {
    Application.BeginModal();
    // The song heard now goes on being heard if the open hands over to the
    // next one without a gap: what it is answered for is kept.
    heardItem = OpenedItem();
    heardTags->Clear();
    if (ZrMediaInfo* info = controller.IsOpen() ? controller.GetMediaInfo() : nullptr)
        info->CopyTo(heardTags);
    if (explorer && explorer->popupMenu && !explorerMenuHeld) {
        explorerMenuHeld = explorer->popupMenu;
        SetExplorerPopupMenu(nullptr);
    }
}

void TFrmMIDI::OnStartStarting() {
    Application.BeginModal();
}

void TFrmMIDI::OnStartFinished() {
    Application.EndModal();
}

void TFrmMIDI::OnPreOpenStarting() {
    ZrBeginWaitCursor();
}

void TFrmMIDI::OnPreOpenFinished() {
    ZrEndWaitCursor();
}

void TFrmMIDI::OnLoading(const ZrFileName&) {
    SetWindowTextW(Handle(), L"Loading...");
    UpdateWindow(Handle());
    if (!loadingCursor) {
        ZrBeginWaitCursor();
        loadingCursor = true;
    }
}

void TFrmMIDI::OnOpenFinished() {
    if (loadingCursor) {
        ZrEndWaitCursor();
        loadingCursor = false;
    }
    // A video takes the size the user chose last.
    MovSize(nullptr);
    UpdateToolBarState();
    if (explorerMenuHeld) {
        SetExplorerPopupMenu(explorerMenuHeld);
        explorerMenuHeld = nullptr;
    }
    Application.EndModal();
}

// The panel shows what is open now: the song shown before the open (not
// opened, only shown) is no longer the one to play.
void TFrmMIDI::OnFileNotFound(const ZrFileName& item, bool report) {
    UpdatePluginSettingsWindow(true);
    if (report) {
        TModalScope modal;
        ZrFileNotFoundBox(item.full);
    }
    UpdateTitle();
}

// A failed open closed the song before: its documents and pictures go with it.
void TFrmMIDI::OnOpenFailed(const ZrFileName& item, bool report) {
    // A player that shows its own video window leaves none behind.
    controller.ShowVideoWindow(false);
    UnloadIdlePlugins();
    UpdateTitle();
    ShowSongDocuments();
    CollectAlbumArt();
    UpdatePluginSettingsWindow();
    if (!report)
        return;
    // No opens the maker's support page, Cancel the help.
    const int answer = Application.MessageBox(
        Format(IDS_CANNOT_PLAY_FILE, ZrNameForBox(item.full).c_str()).c_str(), L"Error",
        MB_YESNOCANCEL | MB_ICONERROR);
    if (answer == IDNO)
        OpenMakerSite();
    else if (answer == IDCANCEL)
        HelpCommand(35);
}

void TFrmMIDI::OnOpened(const ZrFileName& item) {
    pending = ZrFileName();
    // Whether this song plays alone, outside the list's order, is kept with
    // the settings: the next toggle of a play switch copies them back.
    options.SinglePlay = control.settings.singlePlay ? 1 : 0;
    UpdateToolBarState();
    ScrollBar.SetEnabled(true);
    CollectAlbumArt();
    ShowSongDocuments();
    // The plain entry of a file of several songs is now its first song's:
    // the song goes by that name from here on (its played mark, the next and
    // previous songs, the song saved at the close).
    ZrFileName nowNamed;
    if (playList.UpdateEntryFromPlayer(controller, item, &nowNamed) && !nowNamed.IsEqual(item))
        controller.path = nowNamed;
    UpdatePlaylistStatus(true);
    if (trayShown) {
        const wchar_t* title = controller.GetTitle();
        ZrStrCpy(tray.szTip, title ? title : L"", sizeof(tray.szTip));
        Shell_NotifyIconW(NIM_MODIFY, &tray);
    }
    UpdateTitle();
    // The chosen size of the video window, again for this song.
    MovSize(nullptr);
    UpdatePluginSettingsWindow();
    UnloadIdlePlugins();
}

// Every open, failed ones too, lets go of the plug-ins unused for 15 minutes.
void TFrmMIDI::UnloadIdlePlugins() {
    for (int n = 0; ZrGixManagers[n]; ++n)
        ZrGixManagers[n]->UnloadIdle(900000);
}

void TFrmMIDI::UpdatePlayingEntry() {
    // A song handed over without a gap is the row's once it is heard.
    if (!controller.IsOpen() || control.SongWaiting())
        return;
    ZrFileName nowNamed;
    if (!playList.UpdateEntryFromPlayer(controller, controller.path, &nowNamed))
        return;
    if (!nowNamed.IsEqual(controller.path))
        controller.path = nowNamed;
    view.Refresh();
}

void TFrmMIDI::OnPlayStarted() {
    UpdatePluginSettingsWindow();
}

void TFrmMIDI::OnPlaybackStopped() {
    UpdateToolBarState();
    keepAwake.Stop();
    SetThreadExecutionState(ES_CONTINUOUS);
    view.Refresh();
}

// Settings setters.

void TFrmMIDI::SetFadeTimes(const ZrFadeTimes& times) {
    options.FadeIn = times.fadeInMs;
    options.FadeOut = times.fadeOutMs;
    options.FadeOutStart = times.fadeOutStartMs;
    options.Continuous = times.continuousMs;
    options.CrossFade = times.crossFade;
    controller.crossFadeIn = times.fadeInMs;
    controller.crossFadeOut = times.fadeOutMs;
    controller.crossFadeOverlap = times.fadeOutStartMs;
    SyncControlSettings();
}

void TFrmMIDI::SetEcho(bool on, int32_t timeMs, int32_t strength) {
    options.EchoOnOff = on ? 1 : 0;
    options.EchoTime = timeMs < 0 ? 0 : (timeMs > 1000 ? 1000 : timeMs);
    options.EchoIntensity = strength < 0 ? 0 : (strength > 75 ? 75 : strength);
    controller.SetEcho(on ? options.EchoTime : 0, options.EchoIntensity * 10);
}

void TFrmMIDI::GetEcho(bool* on, int32_t* timeMs, int32_t* strength) const {
    *on = options.EchoOnOff != 0;
    *timeMs = options.EchoTime;
    *strength = options.EchoIntensity;
}

void TFrmMIDI::SetAlbumArtInterval(int32_t ms) {
    options.AaInterval = ms < 0 ? 0 : (ms > 600000 ? 600000 : ms);
    RestartAlbumArtTimer();
}

void TFrmMIDI::SetDisableX86Twins(bool disable) {
    options.DisableRevGixX64 = disable ? 1 : 0;
    for (int n = 0; ZrGixManagers[n]; ++n)
        ZrGixManagers[n]->SetHideTwins(disable);
}

void TFrmMIDI::SetVideoMode(int32_t mode) {
    const uint32_t period = control.MonitorPeriod();
    monitor.Stop();
    TModalScope modal;
    options.Movie = mode == 0 || mode == 1 ? mode : -1;
    if (options.Movie == 1)
        controller.SetMinimized(false);
    else if (options.Movie == 0)
        controller.SetMinimized(true);
    else
        controller.SetMinimized(IsIconic(Handle()) != FALSE);
    // The volume button shows at once whether the song open takes the volume.
    ColourVolumeCaption();
    if (period)
        monitor.Start(static_cast<int>(period));
}

void TFrmMIDI::ContinueAfterChange(int stateBefore, uint32_t positionBefore, bool fromStart) {
    if (stateBefore == 3 || stateBefore == 0)
        return;
    switch (devices->deviceChangeAction) {
    case 1: StartPlayback(fromStart ? 0 : -1); break;
    case 0:
        controller.Stop();
        PlayFrom(static_cast<int32_t>(positionBefore), positionBefore ? 1000 : 0);
        break;
    default: control.StopPlayback(); break;
    }
}

void TFrmMIDI::ChangeWaveDevice(int32_t device, int plugin) {
    const int state = controller.GetState();
    const uint32_t position = controller.GetPosition();
    ZrGix* playing = controller.IsOpen() ? controller.GetPlayingGix(0) : nullptr;
    const bool decoderSong =
        playing && static_cast<ZrGixManager*>(ZrDecoderManager) &&
        playing->GetManager() == static_cast<ZrGixManager*>(ZrDecoderManager) &&
        !controller.IsSequencerPlaying();
    const ZrDeviceRecord old = *controller.GetDeviceRecord();
    ZrDeviceRecord record;
    const bool found = devices->GetDevice(device, plugin, &record, false) != nullptr;
    devices->currentDevice = device;
    devices->currentPlugin = plugin;
    if (TFrmDev* form = TFrmDev::Current())
        form->UpdateDeviceNames();
    if (!decoderSong) {
        if (found)
            controller.SetDeviceRecord(record);
        return;
    }
    bool reopened = false;
    if (found) {
        controller.SetDeviceRecord(record);
        if (record.sampleRate == old.sampleRate) {
            controller.Stop();
        } else {
            controller.Reopen();
            reopened = true;
        }
    } else {
        controller.Stop();
    }
    ContinueAfterChange(state, position, true);
    if (reopened)
        UpdateTitle();
}

void TFrmMIDI::SelectMidiTemplate(int index, bool reopen) {
    ZrMidiOutSettings midiTemplate;
    if (!devices->GetMidiTemplate(index, &midiTemplate))
        return;
    controller.SetMidiSettings(nullptr, &midiTemplate);
    if (ZrDecoderManager)
        ZrDecoderManager->SetMidiSettings(&controller.GetSeqSettings(), &midiTemplate);
    devices->currentTemplate = index;
    if (TFrmDev* form = TFrmDev::Current())
        form->UpdateDeviceNames();
    if (reopen && controller.IsSequencerPlaying()) {
        controller.Reopen();
        UpdateTitle();
    }
}

void TFrmMIDI::ChangeMidiTemplate(int index) {
    if (index < 0 || index >= devices->templateCount)
        return;
    ZrBeginWaitCursor();
    const int state = controller.GetState();
    const uint32_t position = controller.GetPosition();
    SelectMidiTemplate(index, true);
    if (controller.IsSequencerPlaying())
        ContinueAfterChange(state, position, true);
    ZrEndWaitCursor();
}

void TFrmMIDI::ReopenAfterPluginChange(bool releasePlugins, ZrGix* plugin) {
    ReopenAndContinue(releasePlugins, plugin, controller.GetState(), controller.GetPosition());
}

void TFrmMIDI::ReopenAndContinue(bool releasePlugins, ZrGix* plugin, int state, uint32_t position) {
    if (releasePlugins) {
        // Busy: the play monitor, the user's commands and command lines from
        // outside wait while the song is closed and the plug-ins go.
        const bool wasBusy = control.IsBusy();
        control.SetBusy(true);
        if (plugin)
            plugin->AddRef();
        const ZrFileName item = ItemOf(OpenedItem());
        controller.Close(true);
        for (int n = 0; ZrGixManagers[n]; ++n)
            ZrGixManagers[n]->UnloadIdle(0);
        ZrShutdownRemotePool();
        if (plugin) {
            plugin->Release();
            plugin->Unload();
            ZrShutdownRemotePool();
        }
        control.SetBusy(wasBusy);
        if (item.full && item.full[0])
            OpenEntry(item, false, false, options.SinglePlay != 0);
    } else {
        controller.Reopen();
        UpdateTitle();
    }
    ContinueAfterChange(state, position, false);
}

// Close.

bool TFrmMIDI::FormCloseQuery() {
    if (TCfgForm* plugins = TCfgForm::Current(); plugins && plugins->BusyCount() > 0) {
        closeAsked = false;
        return false;  // a plug-in's settings call is running
    }
    // Windows asks whether the session may end: nothing is asked and nothing
    // waited for; the close comes with the session's end (nothing below it
    // runs on afterwards), or the player goes on when the end is cancelled.
    if (windowsShutdown)
        return true;
    closeAsked = true;
    if (!closeAfterJobs.ReadyToClose())
        return false;
    if (closeMode == 0 && playList.modified && !playList.listFileName.empty() && !windowsShutdown) {
        const int answer = Application.MessageBox(
            Format(IDS_ASK_SAVE_PLAYLIST_CHANGES, playList.listFileName.c_str()).c_str(),
            ProductName, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Yes saves as the save command does (the list's format may need a
        // new name); the close goes on only when the changes are saved.
        if (answer == IDYES)
            SaveListCommand();
        if (answer == IDCANCEL || (answer == IDYES && playList.modified)) {
            closeAsked = false;
            return false;
        }
    }
    return true;
}

void TFrmMIDI::FormClose() {
    PrepareClose();
    ZrRegKey key;
    if (key.Open(L"", false))
        key.SetInt(L"ExitSuccess", 1);
}

void TFrmMIDI::PrepareClose() {
    if (closePrepared)
        return;
    closePrepared = true;
    // Whatever still waits goes with the window (a close waits for them;
    // the end of the session does not). Their senders were told that their
    // lines were taken: the files they name go into the list saved below.
    waitingLinesTimer.Stop();
    const std::deque<std::shared_ptr<WaitingCommandLine>> waiting = std::move(waitingLines);
    waitingLines.clear();
    waitingQuits = 0;
    const std::vector<std::wstring> posted = ZrTakePostedDdeCommandLines();
    if (closeMode == 0) {
        options.VolValue = controller.GetVolume();
        // Closed while the next song waits to be heard (the last seconds of
        // a song), the song saved is that next one: the position heard is
        // not its position, and it starts from its beginning.
        options.ResumePos = controller.GetState() == 1 && !control.SongWaiting()
                                ? static_cast<int32_t>(controller.GetPosition())
                                : 0;
    }
    trayKeySeek.Stop();
    // The tag-file maker and the plug-in settings window go first: the
    // latter keeps its place in the settings saved below.
    tagMaker.reset();
    delete TCfgForm::Current();
    Application.OnHelp = nullptr;
    if (FrmMIDI == this)
        FrmMIDI = nullptr;
    ZrSetDdeServerHost(nullptr);
    playList.OnFirstAdd = nullptr;
    playList.OnListChanged = nullptr;
    playList.OnArranged = nullptr;
    playList.OnLimitReached = nullptr;
    playList.OnFoldersTooDeep = nullptr;
    if (lengthProbe)
        lengthProbe->SetMode(0);
    UnregisterHotKeys();
    control.StopPlayback();
    if (closeMode == 0) {
        SaveSettings();
        SaveExplorerSettings();
        devices->Save();
        SaveWrdPlacements();
        // The files below go into the cache folder, which a first run has
        // not made yet.
        ZrCreateFolders((std::wstring(ZrSettingsFolder) + L"cache").c_str(), true);
        // The session's end comes while an addition runs, and its loop never
        // returns: the songs added so far are the list kept, as a close that
        // waits for the addition to stop keeps them.
        playList.EndAddition();
        KeepFilesOfLines(waiting, posted);
        SavePlayListState();
        SaveFavorites();
        SaveSendTo();
    }
    DestroyExplorerViews();
    RemoveTrayIcon();
    albumArtTimer.Stop();
    albumArt.Clear();
    controller.Close(true);
    playList.Clear();
    ZrDeleteTempFolder();
}

void TFrmMIDI::KeepFilesOfLines(const std::deque<std::shared_ptr<WaitingCommandLine>>& waiting,
                                const std::vector<std::wstring>& posted) {
    // Added without a window of progress: nothing else runs at the end.
    ZrAddProgress* progress = std::exchange(playList.addProgress, nullptr);
    auto keep = [this](ZrCommandLine& line) {
        const int count = line.items.items.count;
        // A quit's files go with it; an addition stopped by the end of the
        // session takes no more.
        if (line.quit || count == 0 || playList.Busy())
            return;
        const ZrFileName& first = *line.items.Get(0);
        if (count == 1 && ZrIsPlayListExt(first.GetExt()))
            playList.LoadList(first, true);
        else
            playList.AddFiles(line.items, false);
    };
    for (const std::shared_ptr<WaitingCommandLine>& line : waiting) {
        if (line->read) {
            keep(line->line);
            continue;
        }
        ZrCommandLine unread;
        ZrReadCommandLine(line->text.c_str(), &unread, nullptr);
        keep(unread);
    }
    for (const std::wstring& text : posted) {
        ZrCommandLine line;
        ZrReadCommandLine(text.c_str(), &line, nullptr);
        keep(line);
    }
    playList.addProgress = progress;
}

void TFrmMIDI::SaveSettings() {
    const ZrFileName current = ItemOf(CurrentItem());
    const ZrFileName& item = pending.full && pending.full[0] ? pending : current;
    ZrStrCpy(options.FileName, item.container ? item.container : L"", sizeof(options.FileName));
    ZrStrCpy(options.ArchiveFileName, item.member ? item.member : L"",
             sizeof(options.ArchiveFileName));
    // A song shown but not opened keeps the title its row shows.
    const wchar_t* playing = controller.IsOpen() ? controller.GetTitle() : nullptr;
    const std::wstring title =
        playing && playing[0] ? std::wstring(playing) : infoRows[1].text.substr(0, 128);
    ZrStrCpy(options.Title, title.c_str(), sizeof(options.Title));
    ZrStrCpy(options.ListFile_u,
             ZrIsPlayListExt(ZrGetExt(playList.listFileName.c_str()))
                 ? playList.listFileName.c_str()
                 : L"",
             sizeof(options.ListFile_u));
    ReadPlayListColumns();
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(Handle(), &placement)) {
        RECT work = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const RECT& normal = placement.rcNormalPosition;
        // In mini mode the window is the mini one; the normal window's
        // place stays as mini mode kept it.
        if (options.IsMinimized) {
            options.MinWindowPosLeft = normal.left + work.left;
            options.MinWindowPosTop = normal.top + work.top;
            options.MinWindowPosWidth = normal.right - normal.left;
        } else {
            options.WindowPosLeft = normal.left + work.left;
            options.WindowPosTop = normal.top + work.top;
            options.WindowWidth = normal.right - normal.left;
            options.WindowHeight = normal.bottom - normal.top;
        }
    }
    for (int page = 0; page < PageCtrl.PageCount(); ++page) {
        if (PageCtrl.Page(page) == PageCtrl.ActivePage())
            options.ActivePage = page;
    }
    options.IsZoomed = IsZoomed(Handle()) ? 1 : 0;
    options.ShowTaskTray = trayShown ? 1 : 0;
    options.LCDVisible = lcd ? 1 : 0;
    options.SkipPlayDone = playList.PlayedMarks() ? 1 : 0;
    options.PlayMode = playList.PlayMode();
    options.PortMode = controller.GetSeqSettings().portMode;
    options.Process = static_cast<int32_t>(GetPriorityClass(GetCurrentProcess()));
    options.Preload = ZrGetDecoderPriority();
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    options.DefaultLengthMS = limits.DefaultLengthMS;
    options.DefaultFadeOut = limits.DefaultFadeOut;
    options.DefaultLoopCount = limits.DefaultLoopCount;
    options.LoopFlags = limits.LoopFlags;
    options.SilenceMS = limits.SilenceMS;
    options.SilenceDB = limits.SilenceDB;
    options.IgnoreLoopLength = limits.IgnoreLoopLength;
    options.IgnoreOutro = limits.IgnoreOutro;
    options.WaveIn = ZrWaveInDisabled ? 1 : 0;
    options.PreloadBufSizeMS = ZrGetDecodeAheadMs();
    int movieLeft = 0;
    int movieTop = 0;
    int movieWidth = 0;
    int movieHeight = 0;
    controller.GetMovieWindowRect(&movieLeft, &movieTop, &movieWidth, &movieHeight);
    options.MovWindowPosLeft = movieLeft;
    options.MovWindowPosTop = movieTop;
    options.MovWidth = movieWidth;
    options.Save();
}

// Window messages.

void TFrmMIDI::OnAppCommand(WPARAM command, LPARAM lParam) {
    switch (command) {
    case ZrAppCommandStart:
        if (startupState >= 0)
            DeferredStartup();
        break;
    case ZrAppCommandMinimize: Minimize(); break;
    case ZrAppCommandRestore: RestoreWindow(lParam != 0); break;
    default: break;
    }
}

void TFrmMIDI::Minimize() {
    minimisedSteps = true;
    controller.SetAnalyzerEnabled(false);
    if (options.Movie == -1)
        controller.SetMinimized(true);
    // The LCD's thread sleeps until the window comes back.
    if (lcd)
        lcd->Thread()->SetHidden(true);
    if (!IsIconic(Handle()))
        ShowWindow(Handle(), SW_MINIMIZE);
    if (trayShown && IsWindowVisible(Handle()))
        trayKeySeek.Start(TrayHideMs);
}

void TFrmMIDI::RestoreWindow(bool toFront) {
    minimisedSteps = false;
    // The spectrum moves again, and the LCD redraws the whole panel.
    controller.SetAnalyzerEnabled(lcd != nullptr);
    if (options.Movie == -1)
        controller.SetMinimized(false);
    if (lcd)
        lcd->Thread()->SetHidden(false);
    if (IsIconic(Handle()) || !IsWindowVisible(Handle())) {
        ShowWindow(Handle(), SW_SHOWNA);
        ShowWindow(Handle(), SW_RESTORE);
        if (toFront)
            SetForegroundWindow(Handle());
    }
}

void TFrmMIDI::AddTrayIcon() {
    if (trayShown)
        return;
    tray = {};
    tray.cbSize = sizeof(tray);
    tray.hWnd = Handle();
    tray.uID = TrayIconId;
    tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tray.uCallbackMessage = ZrMsgTrayIcon;
    tray.hIcon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 16, 16, LR_SHARED));
    if (!tray.hIcon)
        tray.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    trayShown = true;
    Shell_NotifyIconW(NIM_ADD, &tray);
    const wchar_t* title = controller.IsOpen() ? controller.GetTitle() : nullptr;
    ZrStrCpy(tray.szTip, title ? title : L"", sizeof(tray.szTip));
    Shell_NotifyIconW(NIM_MODIFY, &tray);
}

void TFrmMIDI::RemoveTrayIcon() {
    if (!trayShown)
        return;
    Shell_NotifyIconW(NIM_DELETE, &tray);
    trayShown = false;
}

void TFrmMIDI::OnTrayIcon(LPARAM mouseMessage) {
    if (Application.ModalLevel() != 0)
        return;
    switch (mouseMessage) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (GetTickCount() - lastTrayMenu >= 500) {
            SetForegroundWindow(Handle());
            POINT at = {};
            GetCursorPos(&at);
            menus->pmTray.Popup(at.x, at.y, this);
            lastTrayMenu = GetTickCount();
            PostMessageW(Handle(), WM_NULL, 0, 0);
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (!IsWindowVisible(Handle()))
            ShowWindow(Handle(), SW_SHOWNA);
        ShowWindow(Handle(), SW_RESTORE);
        break;
    default: break;
    }
}

void TFrmMIDI::RegisterHotKeys() {
    if (options.HotKeyEnable != 1)
        return;
    static const UINT keys[HotKeyCount] = {'P', 'H', 'E', 'B', 'N', 'K', 'F'};
    for (int id = 0; id < HotKeyCount; ++id)
        RegisterHotKey(Handle(), id, MOD_CONTROL | MOD_SHIFT, keys[id]);
    hotKeysRegistered = true;
}

void TFrmMIDI::UnregisterHotKeys() {
    if (!hotKeysRegistered)
        return;
    for (int id = 0; id < HotKeyCount; ++id)
        UnregisterHotKey(Handle(), id);
    hotKeysRegistered = false;
}

void TFrmMIDI::OnHotKey(WPARAM id) {
    const DWORD now = zrKeyGuardTicks();
    if (now - lastHotKey < RepeatGuardMs)
        return;
    switch (id) {
    case 0: StartPlayback(options.FadeIn); break;
    case 1: TogglePause(); break;
    case 2: control.StopPlayback(); break;
    case 3: StepSong(false); break;
    case 4: StepSong(true); break;
    case 5:
        if (IsIconic(Handle()))
            PostMessageW(Handle(), ZrMsgAppCommand, ZrAppCommandRestore, 1);
        else
            PostMessageW(Handle(), ZrMsgAppCommand, ZrAppCommandMinimize, 0);
        break;
    case 6: FadeOut(-1); break;
    default: return;
    }
    lastHotKey = now;
}

void TFrmMIDI::OnDropFiles(HDROP drop) {
    // Any program may post the message with any number: a number that is no
    // drop of this process is neither read nor freed.
    if (!ZrIsDropHandle(drop))
        return;
    if (control.IsBusy()) {
        DragFinish(drop);
        return;
    }
    // A box is up (one a drop opened, too): the drop is refused with a
    // sound, as the window refuses a click meanwhile; carried out under the
    // box it would stack boxes and act on a list the box still asks about.
    if (Application.ModalLevel() > 0) {
        MessageBeep(MB_OK);
        DragFinish(drop);
        return;
    }
    DropFiles(drop);
    DragFinish(drop);
}

// The files dropped on the window, by the keys held: none plays them (added
// to the list unless "OnDblClickSinglePlay"), Alt opens the first in the
// media explorer, Ctrl adds and plays, Shift adds, Ctrl+Shift empties the
// list first as "new" does (a refused close ends the drop).
void TFrmMIDI::DropFiles(HDROP drop) {
    const bool ctrl = KeyHeld(VK_CONTROL);
    const bool shift = KeyHeld(VK_SHIFT);
    const bool alt = KeyHeld(VK_MENU);
    const bool play = ctrl || shift ? ctrl : true;
    const bool add = ctrl || shift ? true : options.OnDblClickSinglePlay == 0;
    const bool clearFirst = ctrl && shift;
    const int count = ZrDragQueryCount(drop);
    wchar_t path[MAX_PATH * 2];
    if (alt && !ctrl && !shift) {
        if (count > 0) {
            ZrDragQueryFile(drop, 0, path, sizeof(path));
            ShowExplorerFolder(path);
            PageCtrl.SetActivePage(tsFolderView);
        }
        return;
    }
    // The handler lets go of itself at the first entry added; a drop that
    // added nothing takes it away, or the next addition (a command line's
    // "/np" among them) would play.
    auto firstAdds = [this](bool on) {
        playList.OnFirstAdd = on ? [this](const ZrFileName& entry) { OnFirstAdd(entry); }
                                 : std::function<void(const ZrFileName&)>();
    };
    if (count == 1 && play) {
        ZrDragQueryFile(drop, 0, path, sizeof(path));
        const wchar_t* ext = ZrGetExt(path);
        if (ZrIsPlayListExt(ext)) {
            // A list file that is not there is said so, before any question
            // about the list it would replace.
            if (!ZrFileExists(path) && !ZrFolderExists(path)) {
                ZrFileNotFoundBox(path);
                return;
            }
            if (clearFirst && !CloseListCommand(true))
                return;
            bool refused = false;
            if (OpenPlayList(ZrFileName(path), add, true, true, &refused) || refused)
                return;
        } else if (ZrFileExists(path) && ZrIsSupportedExt(ext) && !ZrIsMultiSongFile(ext) &&
                   !ZrIsCueFile(ext)) {
            if (clearFirst && !CloseListCommand(true))
                return;
            if (add) {
                ZrFileNameList one;
                one.AddPath(path);
                firstAdds(true);
                playList.AddFiles(one, false);
                firstAdds(false);
                UpdatePrevNext();
            } else {
                OpenEntry(ZrFileName(path), true, true, true);
            }
            return;
        }
    }
    ZrFileNameList collected;
    for (int n = 0; n < count; ++n) {
        ZrDragQueryFile(drop, n, path, sizeof(path));
        const wchar_t* ext = ZrGetExt(path);
        if (ZrFolderExists(path) || ZrIsSupportedExt(ext) || ZrIsArchivePath(ext))
            collected.AddPath(path);
    }
    if (collected.items.count == 0 || !ZrCheckAddablePaths(collected))
        return;
    if (clearFirst && !CloseListCommand(true))
        return;
    firstAdds(play);
    playList.AddFiles(collected, false);
    firstAdds(false);
    UpdatePrevNext();
}

// The window's own keys, whichever of its controls has the focus; the key
// is used up when it acted.
bool TFrmMIDI::FormShortCut(TShortCut key) {
    const DWORD now = zrKeyGuardTicks();
    if (now - lastKey < RepeatGuardMs || GetForegroundWindow() != Handle())
        return false;
    const WORD virtualKey = key & 0xFF;
    // The find box takes its letters and numbers; only F3 finds from there.
    if (menus && GetFocus() == menus->edFind.Handle() && virtualKey != VK_F3)
        return false;
    const bool shift = (key & scShift) != 0;
    switch (virtualKey) {
    case 'F':
    case 'D':
        if (!shift) {
            // Ctrl+F alone opens the find bar.
            if (virtualKey != 'F' || (key & (scCtrl | scAlt)) != scCtrl)
                return false;
            options.FindVisible = 1;
            ShowFindBar(true);
            if (menus && menus->edFind.Visible())
                ::SetFocus(menus->edFind.Handle());
            return true;
        }
        if (explorer)
            FavDriveClick(virtualKey == 'F' ? &explorer->sbFav : &explorer->sbDrv);
        break;
    case VK_NUMPAD5: StartPlayback(KeyHeld(VK_CONTROL) ? options.FadeIn : -1); break;
    case VK_NUMPAD3: StopCommand(true); break;
    case VK_NUMPAD1: TogglePause(); break;
    case VK_NUMPAD6: StepCommand(true); break;
    case VK_NUMPAD4: StepCommand(false); break;
    case VK_NUMPAD8: VolumeCommand(FindMenuItem(L"miUp")); break;
    case VK_NUMPAD2: VolumeCommand(FindMenuItem(L"miDown")); break;
    case VK_F3: FindCommand(); break;
    case VK_F2:
        // F2 alone fades the song out as the menu's fade-out does (Ctrl+F2
        // belongs to the play list).
        if (key != VK_F2)
            return false;
        FadeOut(-1);
        break;
    case VK_NUMPAD7: KeySeekStep(-1); break;
    case VK_NUMPAD9: KeySeekStep(1); break;
    default: return false;
    }
    lastKey = now;
    return true;
}

void TFrmMIDI::KeySeekStep(int direction) {
    if (keySeekTarget != 0 || direction == 0)
        return;
    const int64_t length = controller.GetLength();
    int64_t target = static_cast<int64_t>(controller.GetPosition()) +
                     (direction > 0 ? KeySeekStepMs : -KeySeekStepMs);
    if (target > length)
        target = length;
    keySeekTarget = target <= 0 ? -1 : static_cast<int32_t>(target);
    trayKeySeek.Start(KeySeekFirstMs);
    shownPosition = keySeekTarget > 0 ? static_cast<uint32_t>(keySeekTarget) : 0;
    ShowPositionText(shownPosition);
}

void TFrmMIDI::TrayKeySeekTick(void* owner, UINT, ZrWindowTimer* timer, DWORD) {
    auto* self = static_cast<TFrmMIDI*>(owner);
    if (timer->interval == TrayHideMs) {
        timer->Stop();
        if (self->trayShown && IsIconic(self->Handle()))
            ShowWindow(self->Handle(), SW_HIDE);
        return;
    }
    // The bar tells its level where the level's button is not shown.
    self->menus->tbVol.SetShowHint(self->options.LCDMinimized ||
                                   self->heights.h[3] >= self->lcdPanel.Height());
    SetWindowTextW(self->Handle(), self->titleText.c_str());
    if (self->keySeekTarget == 0) {
        timer->Stop();
        return;
    }
    const bool back = GetKeyState(VK_NUMPAD7) < 0;
    const bool forward = GetKeyState(VK_NUMPAD9) < 0;
    if (!back && !forward) {
        const int32_t target = self->keySeekTarget > 0 ? self->keySeekTarget : 0;
        self->keySeekTarget = 0;
        timer->Stop();
        self->PlayFrom(target, KeyHeld(VK_CONTROL) ? self->options.FadeIn : (target ? 1000 : 0));
        return;
    }
    int64_t target = (self->keySeekTarget > 0 ? self->keySeekTarget : 0) +
                     static_cast<int64_t>(back ? -KeySeekRepeatMs : KeySeekRepeatMs);
    const int64_t length = self->controller.GetLength();
    if (target > length)
        target = length;
    self->keySeekTarget = target <= 0 ? -1 : static_cast<int32_t>(target);
    const int period = timer->interval <= 90 ? KeySeekFastestMs : timer->interval - 15;
    timer->Start(period);
    self->shownPosition = self->keySeekTarget > 0 ? static_cast<uint32_t>(self->keySeekTarget) : 0;
    self->ShowPositionText(self->shownPosition);
}

void TFrmMIDI::MonitorTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    static_cast<TFrmMIDI*>(owner)->control.PlayMonitorTick();
}

void TFrmMIDI::KeepAwakeTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    if (static_cast<TFrmMIDI*>(owner)->controller.GetState() == 1)
        SetThreadExecutionState(ES_DISPLAY_REQUIRED);
}

// The column block of 0x806C: the explorer file list's widths and order
// texts, each in a field of 256 bytes.
namespace {
constexpr size_t ColumnBlockBytes = 1596;
constexpr size_t ColumnWidthsAt = 520;
constexpr size_t ColumnOrderAt = 776;
constexpr int ColumnFieldBytes = 256;

wchar_t* ColumnField(void* block, size_t at) {
    return reinterpret_cast<wchar_t*>(static_cast<char*>(block) + at);
}
}  // namespace

// Explorer started again: the tray icon is added anew, and the list columns
// are put back as they are now once the new task bar has settled.
void TFrmMIDI::OnTaskbarCreated() {
    if (Application.Terminated())
        return;
    if (trayShown) {
        RemoveTrayIcon();
        AddTrayIcon();
    }
    void* block = nullptr;
    if (ExplorerList() && (block = ZrNewPostedBlock(ColumnBlockBytes)) != nullptr)
        ZrReadListColumns(ExplorerList()->Handle(), ColumnField(block, ColumnWidthsAt),
                          ColumnFieldBytes, ColumnField(block, ColumnOrderAt), ColumnFieldBytes);
    ZrReadListColumns(view.Handle(), options.ColWidthL, sizeof(options.ColWidthL),
                      options.PlsColOrder, sizeof(options.PlsColOrder));
    if (!PostMessageW(Handle(), ZrMsgRestoreColumns, 0, reinterpret_cast<LPARAM>(block)) && block)
        ZrDropPostedBlock(block);
}

void TFrmMIDI::OnRestoreColumns(LPARAM lParam) {
    ZrApplyListColumns(view.Handle(), options.ColWidthL, options.PlsColOrder);
    // Only a block this process posted is read.
    void* block = reinterpret_cast<void*>(lParam);
    if (!ZrTakePostedBlock(block))
        return;
    const wchar_t* widths = ColumnField(block, ColumnWidthsAt);
    const wchar_t* order = ColumnField(block, ColumnOrderAt);
    if (TZrFileView* list = ExplorerList())
        ZrApplyListColumns(list->Handle(), widths, order);
    if (explorer && explorer->detached)
        ZrApplyListColumns(explorer->detached->List().Handle(), widths, order);
    ZrFreePostedBlock(block);
}

LRESULT TFrmMIDI::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == taskbarCreated && taskbarCreated != 0) {
        OnTaskbarCreated();
        return 0;
    }
    switch (message) {
    case ZrMsgAppCommand: OnAppCommand(wParam, lParam); return 0;
    case ZrMsgAdvance: control.OnAdvance(static_cast<int>(lParam)); return 0;
    case ZrMsgTrayIcon: OnTrayIcon(lParam); return 0;
    case ZrMsgHideToTray:
        if (trayShown && IsIconic(Handle()))
            ShowWindow(Handle(), SW_HIDE);
        return 0;
    case ZrMsgOpenFolder: OnOpenFolder(wParam, lParam); return 0;
    case ZrMsgRestoreColumns: OnRestoreColumns(lParam); return 0;
    case ZrMsgRelayout:
        Realign();
        Relayout();
        view.Refresh();
        return 0;
    case WM_GETMINMAXINFO: {
        const LRESULT result = TForm::WndProc(message, wParam, lParam);
        MinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return result;
    }
    case WM_QUERYENDSESSION: {
        windowsShutdown = true;
        const LRESULT mayEnd = TForm::WndProc(message, wParam, lParam);
        // Windows sends the end right after its round of questions. A
        // question that no end follows (another program said no, the system
        // gave up) leaves the session going on: the flag goes at the next turn
        // of the loop, and later closes ask again. The end itself asks
        // nothing, whenever it comes.
        if (!mayEnd)
            windowsShutdown = false;
        else
            PostMessageW(Handle(), ZrMsgSessionGoesOn, 0, 0);
        return mayEnd;
    }
    case ZrMsgSessionGoesOn: windowsShutdown = false; return 0;
    case WM_ENDSESSION:
        // Cancelled by the user or another program: later closes ask again.
        if (!wParam)
            windowsShutdown = false;
        break;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_DEVICECHANGE:
        ZrCDOnDeviceChange(wParam, lParam);
        ExplorerDeviceChange(wParam, lParam);
        break;
    case WM_HOTKEY: OnHotKey(wParam); return 0;
    case WM_MOUSEWHEEL:
        // Passed on by the controls under the pointer that do not scroll.
        if (VolumeWheel(wParam, lParam))
            return 0;
        break;
    case WM_CONTEXTMENU:
        if (PanelContextMenu(reinterpret_cast<HWND>(wParam), lParam))
            return 0;
        break;
    case WM_SIZE: {
        // The window's own state decides, not the message: any program can
        // post one that says "minimised" or "restored".
        const bool iconic = IsIconic(Handle()) != FALSE;
        if (wParam == SIZE_MINIMIZED && iconic)
            PostMessageW(Handle(), ZrMsgAppCommand, ZrAppCommandMinimize, 0);
        else if (startupState < 0)
            PostMessageW(Handle(), ZrMsgRelayout, 0, 0);
        // Back from minimised other than by the restore command (the tray
        // icon's double click, Maximise on the task bar's button): the
        // window's restore steps still run, or the LCD would stay asleep.
        if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && !iconic && minimisedSteps) {
            minimisedSteps = false;
            PostMessageW(Handle(), ZrMsgAppCommand, ZrAppCommandRestore, 0);
        }
        view.Refresh();
        break;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_RESTORE)
            PostMessageW(Handle(), ZrMsgAppCommand, ZrAppCommandRestore, 0);
        break;
    default: break;
    }
    return TForm::WndProc(message, wParam, lParam);
}
