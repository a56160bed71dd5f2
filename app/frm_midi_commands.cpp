// The main window's commands as the menus, the tool bar and the keys reach
// them: playback, play modes, effects, the play-list file dialogs, help and
// documents, and the send-to programs and outside tools.
#include <cwchar>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/frm_midi.h"
#include "app/frm_midi_menus.h"
#include "app/send_to.h"
#include "base/files/file_queries.h"
#include "gix/remote/help_topics.h"
#include "gix/remote/remote_help_client.h"
#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/settings/reg_key.h"
#include "base/settings/settings_paths.h"
#include "base/settings/settings_records.h"
#include "base/shell/file_dialog.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "gix/files/archive_paths.h"
#include "gix/host/config_store.h"
#include "gix/host/gix_system.h"
#include "gix/host/plugin_manager.h"
#include "gix/host/plugin_record.h"
#include "gix/remote/remote_pool.h"
#include "media/file_types.h"
#include "media/lyric_searcher.h"
#include "playback/device_store.h"
#include "resources/string_ids.h"
#include "settings/config/cfg_dlg.h"
#include "settings/config/frm_dev.h"
#include "ui/application.h"
#include "ui/error_boxes.h"
#include "ui/screen.h"

namespace {

const wchar_t Product[] = L"Orvane Player";
// How long, in milliseconds, the volume stands in the caption before the trayKeySeek timer fires.
constexpr int CaptionRestoreMs = 1000;
// Cache files larger than this are not carried over by the clean-up.
constexpr LONGLONG MaxKeptFileBytes = 0x2000000;

// A folder as a program's argument: without its closing separator, which
// would escape the closing quote of a quoted argument ("C:\a\" reaches the
// program as C:\a"); a drive's root keeps it.
std::wstring FolderArgument(std::wstring folder) {
    // The size test spares a drive's root: "C:\" has three characters and stays, while "C:\a\"
    // becomes "C:\a". At most one separator is removed.
    if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

// Puts the argument in place of the first "%s" of a string-table text. It is a plain replacement
// and not a printf call, so a percent sign inside a path is never read as a format. A text without
// the mark comes back unchanged.
std::wstring FormatText(UINT id, const std::wstring& argument) {
    std::wstring text = ZrTableText(id);
    const size_t mark = text.find(L"%s");
    if (mark != std::wstring::npos)
        text.replace(mark, 2, argument);
    return text;
}

bool CtrlHeld() {
    // The high bit of GetKeyState makes the SHORT negative while the key is down. The state
    // belongs to the message being handled, so it tells whether Ctrl was down when the command was
    // given.
    return GetKeyState(VK_CONTROL) < 0;
}

// The folder with its closing separator, so a file name can be appended directly: "C:\a\b.mp3"
// gives "C:\a\". A bare file name gives an empty string, which the save dialog tests for.
// ZrGetFileName must return a pointer into the same buffer for the subtraction to hold.
std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, ZrGetFileName(path.c_str()) - path.c_str());
}

// ";"-separated extensions as "*.ext;" patterns, leaving out wildcards.
void AppendPatterns(std::wstring* patterns, const wchar_t* extensions) {
    std::wstring list = extensions ? extensions : L"";
    size_t from = 0;
    // The bound is inclusive so that an extension after the last semicolon is still taken; the
    // step to end + 1 then passes the size and ends the loop. An empty list runs once and adds
    // nothing. ".mp3;.m?d;.wav" yields "*.mp3;*.wav;".
    while (from <= list.size()) {
        size_t end = list.find(L';', from);
        if (end == std::wstring::npos)
            end = list.size();
        const std::wstring ext = list.substr(from, end - from);
        if (!ext.empty() && ext.find_first_of(L"*?") == std::wstring::npos)
            *patterns += L"*" + ext + L";";
        from = end + 1;
    }
}

// The extensions a plug-in manager reports, as dialog patterns. The result is empty or ends in a
// semicolon, so the results of several managers can be joined as they are.
std::wstring ManagerPatterns(ZrGixManager* manager) {
    std::wstring patterns;
    if (!manager)
        return patterns;
    wchar_t* text = nullptr;
    // The manager hands over a buffer from malloc that the caller must free. The pointer may stay
    // null: AppendPatterns takes null as an empty list and free ignores it.
    manager->GetSupportedExts(&text);
    AppendPatterns(&patterns, text);
    free(text);
    return patterns;
}

// A filter list of name and pattern pairs for ZrFileDialog.
struct FilterList {
    std::wstring text;
    // Each part is closed by a real null character, so the text holds embedded nulls and has to be
    // built with the string's own length. The terminator that c_str() adds after the last pair
    // makes the double null that ends a Windows filter list.
    void Add(const wchar_t* name, const std::wstring& patterns) {
        text += name;
        text += L'\0';
        text += patterns;
        text += L'\0';
    }
};

// Whether the text survives a round trip through the ANSI code page.
// A file read whole, when it exists and is not larger than the limit.
struct KeptFile {
    std::wstring path;
    std::string bytes;
};

// Returns true only for a complete read; a file that is missing, locked by a writer, too large or
// cut short gives false, and the caller then does not keep it. On a failed read the output may
// already hold the path and a sized buffer, so it must not be used.
bool ReadKept(const std::wstring& path, KeptFile* out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    // A file of exactly MaxKeptFileBytes still passes. The limit also keeps the size within the
    // DWORD that ReadFile takes.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= MaxKeptFileBytes;
    if (ok) {
        out->path = path;
        out->bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file counts as read without a call, since there is no first byte to point at;
        // it is later written back as an empty file.
        ok = out->bytes.empty() ||
             (ReadFile(file, &out->bytes[0], static_cast<DWORD>(out->bytes.size()), &read,
                       nullptr) &&
              read == out->bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// The counterpart of ReadKept. The folder is created first because TidySettingsFolder has just
// deleted it. A file that cannot be created is passed over without a message.
void WriteKept(const KeptFile& kept) {
    ZrCreateFolders(
        kept.path.substr(0, ZrGetFileName(kept.path.c_str()) - kept.path.c_str()).c_str(), true);
    HANDLE file = CreateFileW(kept.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (!kept.bytes.empty())
        WriteFile(file, kept.bytes.data(), static_cast<DWORD>(kept.bytes.size()), &written,
                  nullptr);
    CloseHandle(file);
}

// Asks for the converted size only, with no output buffer; the call still reports whether a
// character had to be replaced by the default one. WC_NO_BEST_FIT_CHARS makes look-alike
// replacements count as lost too, since a path altered that way would no longer name the same
// file.
bool AnsiCanHold(const wchar_t* text) {
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lost);
    return !lost;
}

// The path named without "." and ".." (as the user reads it in a box); the
// path itself when it cannot be had.
std::wstring WithoutDots(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    // Zero means the call failed, and a value of MAX_PATH or more is the buffer size it would have
    // needed; in both cases the buffer holds no usable path.
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

}  // namespace

// A pending song comes before the current item, so a command given while a new song is on its way
// already refers to that one.
std::wstring TFrmMIDI::CurrentSongPath() {
    if (pending.full && pending.full[0])
        return pending.full;
    return CurrentItem();
}

// An empty string stands for no selection, for an entry the list cannot give and for an entry
// without a name, so callers have one case to test.
std::wstring TFrmMIDI::SelectedEntryPath() {
    const int selected = playList.Selected();
    const ZrPlayListItem* entry = selected >= 0 ? playList.Get(selected) : nullptr;
    return entry && entry->path.full ? entry->path.full : L"";
}

// Playback.

void TFrmMIDI::PlayCommand(bool fadeInWithCtrl) {
    // The fade-in time goes along only when the caller allows it and Ctrl is down; otherwise
    // StartPlayback gets -1.
    StartPlayback(fadeInWithCtrl && CtrlHeld() ? options.FadeIn : -1);
}

void TFrmMIDI::StopCommand(bool fadeOutWithCtrl) {
    if (fadeOutWithCtrl && CtrlHeld()) {
        FadeOut(-1);
        return;
    }
    control.StopPlayback();
    // The control can still be busy after the stop request. The buttons are switched off only when
    // it is not, so they stay usable while it is still at work.
    if (!control.IsBusy())
        EnableStopAndPause(false);
}

void TFrmMIDI::StepCommand(bool forward) {
    StepSong(forward);
    UpdatePrevNext();
}

// Previous and Next make sense only with entries in the list, so this has to run after each change
// of the list. Items and buttons are looked up by name, and those not found are passed over.
void TFrmMIDI::UpdatePrevNext() {
    const bool entries = playList.Count() > 0;
    for (const wchar_t* name : {L"miPrev", L"miNext", L"piPrev", L"piNext"}) {
        if (TMenuItem* item = FindMenuItem(name))
            item->SetEnabled(entries);
    }
    for (const wchar_t* name : {L"sbPrev", L"sbNext"}) {
        if (TSpeedButton* button = ToolButton(name))
            button->SetEnabled(entries);
    }
}

// Choosing a play mode ends single play. The list keeps its setting for played marks, which is
// handed back to it unchanged, as SetPlayMode takes both values together.
void TFrmMIDI::SetPlayModeCommand(int mode) {
    options.SinglePlay = 0;
    playList.SetPlayMode(mode, playList.PlayedMarks());
    options.PlayMode = mode;
    SyncControlSettings();
    UpdatePrevNext();
    UpdatePlaylistStatus(false);
    view.Invalidate();
}

void TFrmMIDI::ToggleSkipPlayed() {
    playList.SetPlayMode(playList.PlayMode(), !playList.PlayedMarks());
    // The option is read back from the list after the change, so the stored setting cannot differ
    // from what the list uses.
    options.SkipPlayDone = playList.PlayedMarks() ? 1 : 0;
    SyncControlSettings();
    UpdatePrevNext();
    UpdatePlaylistStatus(false);
    view.Invalidate();
}

// Two separate settings share this command. Repeating the list only flips an option, while
// repeating one song also has to reach the controller and goes through SetSingleRepeat.
void TFrmMIDI::ToggleRepeat(bool single) {
    if (!single) {
        options.Repeat = options.Repeat ? 0 : 1;
        SyncControlSettings();
        UpdatePlaylistStatus(false);
        return;
    }
    SetSingleRepeat(!options.SingleRepeat, true);
}

void TFrmMIDI::SetSingleRepeat(bool on, bool reopen) {
    // Compared before the option is overwritten. The controller is told in any case, but a song is
    // reopened only for a real change.
    const bool changed = (options.SingleRepeat != 0) != on;
    options.SingleRepeat = on ? 1 : 0;
    controller.SetLoop(on);
    SyncControlSettings();
    // Reopening interrupts the song, so it happens only when the caller permits it and a player
    // plug-in is playing. The option and the loop flag are already set by then, and the reopened
    // song finds the new values.
    if (changed && reopen && PlayerPluginPlaying())
        ReopenAfterPluginChange(false, nullptr);
    UpdatePlaylistStatus(false);
}

// True when the first playing plug-in belongs to the player manager and the sequencer is not the
// one playing. With nothing open, no plug-in or no player manager the answer is false.
bool TFrmMIDI::PlayerPluginPlaying() {
    ZrGix* playing = controller.IsOpen() ? controller.GetPlayingGix(0) : nullptr;
    return playing && ZrPlayerManager &&
           playing->GetManager() == reinterpret_cast<ZrGixManager*>(ZrPlayerManager) &&
           !controller.IsSequencerPlaying();
}

void TFrmMIDI::ToggleCrossFade(bool automatic) {
    // The reference picks one of two independent options, so switching one leaves the other alone.
    uint8_t& flag = automatic ? options.CrossFade2 : options.CrossFade;
    flag = flag ? 0 : 1;
    SyncControlSettings();
}

void TFrmMIDI::ShowPlayingEntry() {
    // A song inside an archive is named "songs.tar>in/a.mpc".
    ZrFileName item;
    item.FromFullName(CurrentSongPath().c_str());
    const int index = playList.IndexOf(item);
    // A song that is not in the list leaves the selection as it was. The list keeps its own
    // selected index beside the view's selection, so both are set.
    if (index >= 0) {
        playList.Select(index);
        view.SelectOnly(index);
    }
    view.Invalidate();
}

void TFrmMIDI::MarkSelected(bool played) {
    view.SetPlayedOfSelected(played);
}

// Effects.

// With the settings dialog open its echo box is clicked instead, and the
// dialog applies it.
void TFrmMIDI::ToggleEcho() {
    TCfgDlg* dialog = TCfgDlg::Current();
    TWindow* box = dialog ? dialog->FindControl(L"cbEcho") : nullptr;
    // A dialog whose echo box has no window yet is treated like no dialog, and the echo is then
    // switched directly.
    if (box && box->Handle()) {
        HWND button = box->Handle();
        const bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // BM_SETCHECK changes the box without telling its parent, so the click notification is
        // sent by hand afterwards. The order matters: a handler that reads the box must find the
        // new state.
        SendMessageW(button, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
        return;
    }
    // Only the on/off state flips; the stored time and intensity are passed on as they are.
    SetEcho(options.EchoOnOff == 0, options.EchoTime, options.EchoIntensity);
}

void TFrmMIDI::SetReplayGainCommand(int mode) {
    options.ReplayGain = mode;
    controller.SetReplayGainMode(mode);
}

void TFrmMIDI::VolumeCommand(TMenuItem* item) {
    const int32_t volume = controller.GetVolume();
    const std::wstring& name = item->name;
    // Up and down move to the next multiple of 5. Up turns 52 into 55 and 50 into 55; down turns
    // 52 into 50 and 50 into 45. At the ends the results 105 and -5 are brought back by
    // SetVolumeTo. Any other item name means silence.
    if (name == L"miUp")
        SetVolumeTo(volume + 5 - volume % 5);
    else if (name == L"miDown")
        SetVolumeTo(volume - (volume % 5 ? volume % 5 : 5));
    else if (name == L"miMax")
        SetVolumeTo(100);
    else
        SetVolumeTo(0);
}

void TFrmMIDI::SetVolumeTo(int32_t volume) {
    // Callers may overshoot; the range 0 to 100 is enforced here, before the value reaches the
    // controller and the options.
    volume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    controller.SetVolume(volume);
    options.VolValue = volume;
    UpdateToolBarState();
    // The caption is left alone until startupState has gone below zero, the same test ToggleLcd
    // uses before it starts the panel.
    if (startupState < 0) {
        wchar_t suffix[32];
        swprintf(suffix, 32, L"(Vol=%d)", volume);
        ShowTitleWith(suffix);
        // The timer is shared with seeking by key. While a seek target is set it is not restarted,
        // so the volume display does not disturb that seek.
        if (keySeekTarget == 0)
            trayKeySeek.Start(CaptionRestoreMs);
    }
}

void TFrmMIDI::SetTempoItem(TMenuItem* item) {
    // The speed is the number after the first five characters of the item's name, so the menu item
    // names are part of the logic. A renamed item needs a prefix of the same length, and text that
    // is no number would give 0.
    const int speed = _wtoi(item->name.c_str() + 5);
    controller.SetSpeed(speed, options.PitchScaler);
    item->SetChecked(true);
    UpdateToolBarState();
}

void TFrmMIDI::SetPitchQuality(int quality) {
    options.PitchScaler = quality;
    // The quality travels only together with a speed, so the current speed is sent again with it.
    controller.SetSpeed(controller.GetSpeed(), quality);
    TMenuItem* pitch = FindMenuItem(L"miPitch");
    // The quality doubles as the index of the item below miPitch. A value outside the menu still
    // reaches the option and the controller, but checks no item.
    if (pitch && quality >= 0 && static_cast<size_t>(quality) < pitch->Count())
        pitch->Items(static_cast<size_t>(quality))->SetChecked(true);
}

void TFrmMIDI::SetMapMode(int mode) {
    // Against the mode the sequencer has: the checked item is the stored
    // mode, which a click gives to the sequencer when it lacks it.
    if (mode == controller.GetSeqSettings().mapMode)
        return;
    // The sequencer stops its song as soon as it gets another map mode: the
    // song goes on by "OnDeviceChange" from the state and position it had
    // before.
    const int state = controller.GetState();
    const uint32_t position = controller.GetPosition();
    options.MapMode = mode;
    controller.SetGsMapMode(mode);
    // Selects the current template again after the mode has changed; SetPortModeCommand does the
    // same.
    SelectMidiTemplate(devices->currentTemplate, false);
    if (controller.IsSequencerPlaying()) {
        control.StopPlayback();
        ReopenAndContinue(false, nullptr, state, position);
    }
}

void TFrmMIDI::SetPortModeCommand(int mode) {
    // Taken before the option is overwritten. Unlike SetMapMode, the mode is sent even when it is
    // the same, and only the reopening depends on a change.
    const bool changed = mode != options.PortMode;
    options.PortMode = mode;
    controller.SetPortMode(mode);
    SelectMidiTemplate(devices->currentTemplate, false);
    if (changed && controller.IsSequencerPlaying())
        ReopenAfterPluginChange(false, nullptr);
}

// The video window's size items and "always on top"; without an item the
// remembered size item is applied again (after every open).
void TFrmMIDI::MovSize(TMenuItem* item) {
    if (item && item->name == L"miTopMost") {
        options.MovTopMost = options.MovTopMost ? 0 : 1;
        item->SetChecked(options.MovTopMost != 0);
        SetVideoMode(options.Movie);
        return;
    }
    if (item) {
        // The value follows the first seven characters of the item's name and may be negative. It
        // is stored before the video size is known, so a choice made without a video still takes
        // effect at the next open.
        options.MovSize3 = _wtoi(item->name.c_str() + 7);
        item->SetChecked(true);
    }
    int32_t width = 0;
    int32_t height = 0;
    controller.GetVideoSize(&width, &height);
    if (width <= 0 || height <= 0)
        return;
    // The sign tells the kind of size: above zero is a width in pixels, below zero a percentage of
    // the video's own size, and zero the width the window had last.
    const int tag = options.MovSize3;
    int newWidth = width;
    int newHeight = height;
    // For a video of 1920 by 1080, a tag of 640 gives 640 by 360. For one of 320 by 240, a tag of
    // -200 gives 640 by 480. MulDiv multiplies in 64 bits and rounds to the nearest.
    if (tag > 0) {
        newWidth = tag;
        newHeight = MulDiv(tag, height, width);
    } else if (tag < 0) {
        newWidth = MulDiv(width, -tag, 100);
        newHeight = MulDiv(height, -tag, 100);
    } else {
        int left = 0;
        int top = 0;
        int lastWidth = 0;
        int lastHeight = 0;
        controller.GetMovieWindowRect(&left, &top, &lastWidth, &lastHeight);
        // Only the last width is taken over; the height follows the present video's proportions,
        // which may differ from the last one's. Without a last width the video keeps its own size.
        if (lastWidth > 0) {
            newWidth = lastWidth;
            newHeight = MulDiv(lastWidth, height, width);
        }
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Shrinks to the primary screen in two steps, keeping the proportions. On a screen of 1920 by
    // 1080, 2560 by 1440 becomes 1920 by 1080 in the first step, and 1000 by 2160 becomes 500 by
    // 1080 in the second. Each step scales the other side before it overwrites the one it divides
    // by.
    if (newWidth > screenWidth) {
        newHeight = MulDiv(newHeight, screenWidth, newWidth);
        newWidth = screenWidth;
    }
    if (newHeight > screenHeight) {
        newWidth = MulDiv(newWidth, screenHeight, newHeight);
        newHeight = screenHeight;
    }
    controller.SetVideoWindowSize(newWidth, newHeight);
    SetVideoMode(options.Movie);
}

// View.

void TFrmMIDI::ToggleLcd() {
    if (lcd) {
        // The controller must let go of the panel before reset() destroys it, or it would be left
        // with a pointer to a dead object.
        controller.SetLCD(nullptr);
        controller.SetAnalyzerEnabled(false);
        lcd.reset();
        options.LCDVisible = 0;
    } else {
        options.LCDVisible = 1;
        CreateLcd();
        if (startupState < 0)
            lcd->Start();
    }
    // Posted and not sent, so the layout is done after this command has returned.
    PostMessageW(Handle(), ZrMsgRelayout, 0, 0);
}

void TFrmMIDI::ToggleLcdMinimized() {
    options.LCDMinimized = options.LCDMinimized ? 0 : 1;
    // The height of the index in use: in mini mode the panel has none, and
    // its 0 would be kept as the height to come back to.
    ApplyCurrentDisplayHeight();
}

void TFrmMIDI::ToggleSpectrum() {
    options.LCDSpectrum = options.LCDSpectrum ? 0 : 1;
    // The panel's thread has its own copy of the flag, so a visible panel is told directly.
    // Without a panel only the option changes.
    if (lcd)
        lcd->Thread()->midiSpectrum = options.LCDSpectrum;
}

void TFrmMIDI::ToggleFindBar() {
    options.FindVisible = options.FindVisible ? 0 : 1;
    ShowFindBar(options.FindVisible != 0);
}

void TFrmMIDI::ToggleFavorites() {
    options.FavVisible = options.FavVisible ? 0 : 1;
    PostMessageW(Handle(), ZrMsgRelayout, 0, 0);
    ShowFavoritesBar();
}

void TFrmMIDI::ToggleVolumeVisible() {
    options.VolVisible = options.VolVisible ? 0 : 1;
    PostMessageW(Handle(), ZrMsgRelayout, 0, 0);
}

void TFrmMIDI::ToggleTray() {
    if (trayShown)
        RemoveTrayIcon();
    else
        AddTrayIcon();
    // Taken from trayShown after the call and not simply inverted, so the option records the state
    // the icon really ended in.
    options.ShowTaskTray = trayShown ? 1 : 0;
}

// Other settings.

void TFrmMIDI::ToggleHotKeys() {
    // The keys are released while the old setting still stands; then the flag flips and
    // RegisterHotKeys runs for either value. Any stored value other than 1 counts as off and
    // becomes 1.
    UnregisterHotKeys();
    options.HotKeyEnable = options.HotKeyEnable == 1 ? 0 : 1;
    RegisterHotKeys();
}

void TFrmMIDI::ResetOtherSettings() {
    TModalScope modal;
    if (Application.MessageBox(ZrTableText(IDS_ASK_RESET_OTHER_SETTINGS).c_str(), Product,
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    options.M3USaveFlag = 0;
    // The list has its own copy of the M3U options, so it is cleared along with the stored flag.
    playList.m3uOptions = 0;
    UnregisterHotKeys();
    options.HotKeyEnable = 0;
}

void TFrmMIDI::ExitCommand() {
    // The request is dropped while the control is busy. Otherwise the close is posted, so the menu
    // or key handler that called this has finished before the window goes.
    if (!control.IsBusy())
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

// The play list file.

// The list emptied and its file forgotten (a later save asks for a name);
// false when the user keeps it or the player is busy. Before a new addition
// the question comes only when "ConfirmClearPlayList" asks for it.
bool TFrmMIDI::CloseListCommand(bool beforeAddNew) {
    if (control.IsBusy() || playList.Busy())
        return false;
    // An empty list stays as it is, with its name: nothing to close.
    if (playList.Count() == 0)
        return true;
    // Up to two questions can follow each other: whether to close the list, and whether to save
    // its changes. Turning the confirmation off for additions skips the first one only.
    if (!beforeAddNew || options.ConfirmClearPlayList) {
        TModalScope modal;
        if (Application.MessageBox(ZrTableText(IDS_ASK_CLOSE_PLAYLIST).c_str(), Product,
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    // A list with a file of its own would lose its changes for good: they
    // may be saved first, as before another list is opened or at the close.
    if (!AskToSaveNamedList())
        return false;
    ZrBeginWaitCursor();
    playList.Clear();
    // With the name and the modified flag cleared, the empty list counts as a new untitled one,
    // and neither save question comes up for it.
    playList.listFileName.clear();
    playList.modified = false;
    ZrEndWaitCursor();
    UpdatePrevNext();
    UpdatePlaylistStatus(true);
    view.Invalidate();
    return true;
}

// The changes of a list with a file name, before the list is closed. An
// untitled list has no file to lose changes to.
bool TFrmMIDI::AskToSaveNamedList() {
    // True means the caller may go on. While Windows is shutting down no box is shown, as it would
    // hold up the shutdown.
    if (!playList.modified || playList.listFileName.empty() || windowsShutdown)
        return true;
    return AskToSaveListChanges(playList.listFileName);
}

// A list about to be replaced by another whose changes were not saved.
bool TFrmMIDI::AskBeforeReplacingList() {
    // Unlike AskToSaveNamedList, this also asks for an untitled list, as long as it has entries.
    if (!playList.modified || playList.Count() == 0 || windowsShutdown)
        return true;
    return AskToSaveListChanges(playList.listFileName.empty() ? ZrTableText(IDS_UNTITLED)
                                                              : playList.listFileName);
}

// The list's changes saved (Yes, as the save command does: the list's format
// may need a new name), dropped (No), or the list kept (Cancel, false; also
// when the save did not happen).
bool TFrmMIDI::AskToSaveListChanges(const std::wstring& name) {
    TModalScope modal;
    const int answer =
        Application.MessageBox(FormatText(IDS_ASK_SAVE_PLAYLIST_CHANGES, name).c_str(), Product,
                               MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        SaveListCommand();
        // The return value of SaveListCommand is no guide here: it is true even when its file
        // dialog was cancelled. The modified flag shows whether the changes are still unsaved.
        return !playList.modified;
    }
    return true;
}

void TFrmMIDI::OpenListCommand() {
    if (control.IsBusy() || playList.Busy())
        return;
    if (playList.modified && !playList.listFileName.empty() && !windowsShutdown) {
        TModalScope modal;
        const int answer = Application.MessageBox(
            FormatText(IDS_ASK_SAVE_PLAYLIST_CHANGES, playList.listFileName).c_str(), Product,
            MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES) {
            OpenOrSaveListDialog(false);
            return;
        }
    }
    OpenOrSaveListDialog(true);
}

// Saves under the list's own name when its format can hold the list, else
// asks for a name.
bool TFrmMIDI::SaveListCommand() {
    if (control.IsBusy() || playList.Busy())
        return false;
    const std::wstring& name = playList.listFileName;
    // The name fits until an entry proves otherwise, and the loop stops at the first that does. An
    // M3U list cannot take a song inside an archive, and the two ANSI formats cannot take a path
    // outside the code page. A list without a name goes straight to the dialog.
    bool fits = !name.empty();
    if (fits) {
        const wchar_t* ext = ZrGetExt(name.c_str());
        const bool m3u = ZrIsM3uExt(ext);
        const bool ansi = ZrStrCmpI(ext, L".zrm") == 0 || ZrStrCmpI(ext, L".m3u") == 0;
        for (int n = 0; n < playList.Count() && fits; ++n) {
            const ZrFileName& path = playList.Get(n)->path;
            if (m3u && path.member && path.member[0])
                fits = false;
            if (ansi && path.full && !AnsiCanHold(path.full))
                fits = false;
        }
    }
    if (!fits) {
        OpenOrSaveListDialog(false);
        // True means only that the dialog was shown, not that a file was written.
        return true;
    }
    return SaveListFile(name);
}

bool TFrmMIDI::SaveListFile(const std::wstring& path) {
    // The list must have the current M3U options before it is written, since SavePlayList is given
    // nothing but the path.
    playList.m3uOptions = options.M3USaveFlag;
    if (!SavePlayList(path))
        return false;
    UpdatePlaylistStatus(false);
    return true;
}

void TFrmMIDI::OpenOrSaveListDialog(bool open) {
    if (control.IsBusy() || playList.Busy())
        return;
    TModalScope modal;
    ZrFileDialog dialog(Handle());
    // Large because a multiple selection returns the names of all chosen files in one buffer. The
    // size is handed to the dialog in bytes, not characters.
    wchar_t chosen[32768] = L"";
    if (open) {
        std::wstring media = ManagerPatterns(reinterpret_cast<ZrGixManager*>(ZrDecoderManager)) +
                             ManagerPatterns(reinterpret_cast<ZrGixManager*>(ZrPlayerManager)) +
                             ManagerPatterns(reinterpret_cast<ZrGixManager*>(ZrConverterManager));
        const std::wstring archives =
            ManagerPatterns(reinterpret_cast<ZrGixManager*>(ZrArchiveManager));
        FilterList filters;
        filters.Add(L"Playlist/Media/Archive Files(*.zrmu;*.mp3;*.zip; etc...)",
                    L"*.zrmu;*.zrm;*.m3u;*.m3u8;" + media + archives);
        filters.Add(L"Playlist Files(*.zrmu;*.zrm;*.m3u;*.m3u8)", L"*.zrmu;*.zrm;*.m3u;*.m3u8");
        filters.Add(L"CueSheet Files(*.cue)", L"*.cue");
        filters.Add(L"Media Files(*.mp3;*mid; etc...)", media);
        // The archive filter is left out when no archive plug-in reports an extension.
        if (!archives.empty())
            filters.Add(L"Archive Files(*.lzh;*zip; etc...)", archives);
        dialog.SetFilter(filters.text.c_str());
        dialog.SetDefaultExt(L".zrmu");
        dialog.SetFileName((FolderOf(options.DialogPath)).c_str());
        if (!dialog.Execute(true, chosen, sizeof(chosen), true))
            return;
        ZrFileNameList files;
        files.AddMultiSelect(chosen);
        if (files.items.count == 0)
            return;
        const ZrFileName& first = *files.Get(0);
        ZrStrCpy(options.DialogPath, first.full ? first.full : L"", sizeof(options.DialogPath));
        // The first file decides for the whole selection: a play list is opened and the other
        // chosen files are ignored, while anything else adds all of them to the present list.
        if (ZrIsPlayListExt(first.GetExt())) {
            OpenPlayList(first, false, true, false);
        } else {
            // The callback captures this window and is meant for this one addition. It is cleared
            // below so that later additions do not trigger it.
            playList.OnFirstAdd = [this](const ZrFileName& entry) { OnFirstAdd(entry); };
            playList.AddFiles(files, false);
        }
        playList.OnFirstAdd = nullptr;
        UpdatePrevNext();
        view.Invalidate();
        return;
    }
    // The suggested name is the list's own. An untitled list gets "untitled.zrmu" in the folder
    // used last, or in the program's folder when there is none. A name without a play-list
    // extension has ".zrmu" appended, not exchanged.
    std::wstring name = playList.listFileName;
    if (name.empty()) {
        std::wstring folder = FolderOf(options.DialogPath);
        if (folder.empty())
            folder = ZrProgramFolder;
        name = folder + L"untitled.zrmu";
    } else if (!ZrIsPlayListExt(ZrGetExt(name.c_str()))) {
        name += L".zrmu";
    }
    FilterList filters;
    filters.Add(L"Unicode Orvane PlayList(*.ZRMU)", L"*.zrmu");
    filters.Add(L"Ansi Orvane PlayList(*.ZRM)", L"*.zrm");
    filters.Add(L"Ansi M3U PlayList(*.M3U)", L"*.m3u");
    filters.Add(L"Utf-8 M3U PlayList (*.M3U8)", L"*.m3u8");
    dialog.SetFilter(filters.text.c_str());
    dialog.SetDefaultExt(L".zrmu");
    dialog.SetFileName(name.c_str());
    if (!dialog.Execute(false, chosen, sizeof(chosen), false))
        return;
    // The extension of the chosen name decides which losses to warn about, whatever filter was
    // picked in the dialog.
    const wchar_t* ext = ZrGetExt(chosen);
    const bool ansi = ZrStrCmpI(ext, L".zrm") == 0 || ZrStrCmpI(ext, L".m3u") == 0;
    bool members = false;
    bool lost = false;
    // Gathers both kinds of loss over the whole list first, so each question comes at most once
    // however many entries are affected. A name ending in ".m3u" can bring up both, and refusing
    // either one leaves without saving.
    for (int n = 0; n < playList.Count(); ++n) {
        const ZrFileName& path = playList.Get(n)->path;
        members = members || (path.member && path.member[0]);
        lost = lost || (ansi && path.full && !AnsiCanHold(path.full));
    }
    if (ZrIsM3uExt(ext) && members &&
        Application.MessageBox(ZrTableText(IDS_ASK_SAVE_M3U_WITH_ARCHIVE_MEMBERS).c_str(), Product,
                               MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (lost && Application.MessageBox(ZrTableText(IDS_ASK_SAVE_NON_ANSI_PLAYLIST).c_str(), Product,
                                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    SaveListFile(chosen);
    ZrStrCpy(options.DialogPath, chosen, sizeof(options.DialogPath));
}

// Help, documents and the maker's site.

void TFrmMIDI::HelpCommand(int context) {
    Application.HelpContext(context);
}

// Where the help file was not installed (it is made with a help compiler
// of its own), a box says so instead of a viewer that never opens.
void TFrmMIDI::ShowHelp(int context) {
    const std::wstring file = ZrHelpFilePath(ZrProgramFolder);
    if (!ZrFileExists(file.c_str())) {
        TModalScope modal;
        Application.MessageBox(FormatText(IDS_HELP_FILE_MISSING, file.c_str()).c_str(), Product,
                               MB_OK | MB_ICONINFORMATION);
        return;
    }
    ZrShowHelp(ZrHelpContextCommand, context);
}

// "&History.txt" is the folder above the program's, "&Plugins\Plugin.txt"
// the program's own.
void TFrmMIDI::OpenDocument(const std::wstring& caption) {
    // The menu caption itself names the file, and the leading "&" is what marks it as a document;
    // other captions are ignored.
    if (caption.empty() || caption[0] != L'&')
        return;
    std::wstring lower = caption;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    // The folder must end in a separator, since the rest is simply appended. From "C:\App\Bin\"
    // the caption "&History.txt" gives "C:\App\Bin\..\History.txt", which is cleaned to
    // "C:\App\History.txt". The lower-case copy serves only the test, so the box shows the name as
    // written.
    std::wstring path = ZrProgramFolder;
    if (lower.find(L"plugin") == std::wstring::npos)
        path += L"..\\";
    path = WithoutDots(path + caption.substr(1));
    if (ZrFileExists(path.c_str())) {
        ZrShellOpen(Handle(), L"open", path.c_str(), nullptr, SW_SHOWNORMAL);
        return;
    }
    // Not installed: said in a box rather than nothing happening.
    TModalScope modal;
    Application.MessageBox(FormatText(IDS_DOCUMENT_MISSING, path.c_str()).c_str(), Product,
                           MB_OK | MB_ICONINFORMATION);
}

void TFrmMIDI::OpenMakerSite() {
    ZrBeginWaitCursor();
    ZrShellOpen(Handle(), L"open", ZrMakerSiteAddress().c_str(), nullptr, SW_SHOWNORMAL);
    ZrEndWaitCursor();
}

void TFrmMIDI::Refresh(bool fromUser) {
    ZrBeginWaitCursor();
    // Only a refresh not asked for by the user searches for plug-ins again. The caption carries
    // the progress meanwhile, so the old text is saved first and put back once the plug-in
    // settings window is up to date.
    if (!fromUser) {
        wchar_t caption[512] = L"";
        GetWindowTextW(Handle(), caption, 512);
        SetWindowTextW(Handle(), ZrTableText(IDS_SEARCHING_PLUGINS).c_str());
        ZrShutdownRemotePool();
        // The array of managers ends with a null entry, as the loops in TidySettingsFolder and
        // UninstallExit also expect. Each manager gets this window as the context for the progress
        // callback.
        for (int n = 0; ZrGixManagers[n]; ++n)
            ZrGixManagers[n]->Rescan(PluginProgress, this);
        RefreshPluginSettingsWindow();
        SetWindowTextW(Handle(), caption);
    }
    ZrRestartLyricSearcher();
    if (menus) {
        FindMenuItem(L"WAVE1")->Clear();
        FindMenuItem(L"MIDI1")->Clear();
    }
    // The device window need not be open; only an open one has a tree to fill again.
    if (TFrmDev* deviceWindow = TFrmDev::Current())
        deviceWindow->FillTree();
    Invalidate();
    view.Invalidate();
    if (fromUser) {
        RefreshExplorers();
        UpdatePlaylistStatus(true);
    }
    ZrEndWaitCursor();
}

// Send-to programs and outside tools.

void TFrmMIDI::LoadSendTo() {
    sendTo = std::make_unique<ZrSendToProgram[]>(3);
    ZrRegKey key;
    const bool open = key.Open(L"SendTo", true);
    // The registry counts the records from 1 and the array from 0: "Name2", "Path2", "CmdFil2" and
    // "CmdFol2" belong to sendTo[1].
    for (int record = 1; record <= 3; ++record) {
        const wchar_t digit = static_cast<wchar_t>(L'0' + record);
        wchar_t name[256] = L"";
        wchar_t path[260] = L"";
        wchar_t fileCommand[256] = L"";
        wchar_t folderCommand[256] = L"";
        if (open) {
            key.GetStr((std::wstring(L"Name") + digit).c_str(), name, sizeof(name));
            key.GetStr((std::wstring(L"Path") + digit).c_str(), path, sizeof(path));
            key.GetStr((std::wstring(L"CmdFil") + digit).c_str(), fileCommand, sizeof(fileCommand));
            key.GetStr((std::wstring(L"CmdFol") + digit).c_str(), folderCommand,
                       sizeof(folderCommand));
        }
        // The path decides whether a record exists. Without one, or when the key could not be
        // opened, the first slot falls back to Explorer and the other two are blanked, which also
        // hides their menu items.
        if (path[0]) {
            SetSendToProgram(record - 1, name, path, fileCommand, folderCommand);
        } else if (record == 1) {
            const ZrSendToProgram explorer = ZrExplorerSendTo();
            SetSendToProgram(0, explorer.name.c_str(), explorer.path.c_str(),
                             explorer.fileCommand.c_str(), explorer.folderCommand.c_str());
        } else {
            SetSendToProgram(record - 1, L"", L"", L"", L"");
        }
    }
}

void TFrmMIDI::SaveSendTo() {
    // Programs that were never loaded are not saved, so the stored records are not overwritten
    // with blanks.
    if (!sendTo)
        return;
    ZrRegKey key;
    if (!key.Open(L"SendTo", true))
        return;
    for (int record = 1; record <= 3; ++record) {
        const wchar_t digit = static_cast<wchar_t>(L'0' + record);
        const ZrSendToProgram& program = sendTo[record - 1];
        key.SetStr((std::wstring(L"Name") + digit).c_str(), program.name.c_str());
        key.SetStr((std::wstring(L"Path") + digit).c_str(), program.path.c_str());
        key.SetStr((std::wstring(L"CmdFil") + digit).c_str(), program.fileCommand.c_str());
        key.SetStr((std::wstring(L"CmdFol") + digit).c_str(), program.folderCommand.c_str());
    }
}

// Stores one program and brings the tool button and menu items in line with it. A null text counts
// as empty, an index outside 0 to 2 is ignored, and the array is created when this is called
// before LoadSendTo.
void TFrmMIDI::SetSendToProgram(int index, const wchar_t* name, const wchar_t* path,
                                const wchar_t* fileCommand, const wchar_t* folderCommand) {
    if (index < 0 || index > 2)
        return;
    if (!sendTo)
        sendTo = std::make_unique<ZrSendToProgram[]>(3);
    ZrSendToProgram& program = sendTo[index];
    // Has to be compared before the new path is stored, as it later decides whether the button's
    // icon is drawn again.
    const bool samePath = program.path == (path ? path : L"");
    program.path = path ? path : L"";
    program.fileCommand = fileCommand ? fileCommand : L"";
    program.folderCommand = folderCommand ? folderCommand : L"";
    program.name = name ? name : L"";
    // A program without a name is called after its file: "C:\Tools\edit.exe" becomes "edit". A dot
    // at the very start is not taken for an extension, so the name cannot end up empty that way.
    if (program.name.empty() && !program.path.empty()) {
        program.name = ZrGetFileName(program.path.c_str());
        const size_t dot = program.name.find_last_of(L'.');
        if (dot != std::wstring::npos && dot > 0)
            program.name.resize(dot);
    }
    // Before the menus exist there is nothing to update, and the values are only stored.
    if (!menus)
        return;
    // Only the first program has a tool button, which is disabled when the program has no name.
    if (index == 0) {
        SetToolButtonHint(L"sbExpl", program.name);
        if (TSpeedButton* button = ToolButton(L"sbExpl"))
            button->SetEnabled(!program.name.empty());
        // The button shows the new program's icon (the same path keeps it).
        if (!samePath)
            SetButtonGlyphs();
    }
    static const wchar_t* const keys[3] = {L"(&F)", L"(&T)", L"(&G)"};
    // Escaped so that an "&" in the program's name is not taken as a menu key. The key letter is
    // fixed per slot, so the caption is never empty and the name itself decides below whether the
    // items show.
    const std::wstring caption = ZrMenuEscaped(program.name.c_str()) + keys[index];
    const std::wstring number = std::to_wstring(index + 1);
    for (const std::wstring& itemName : {L"piSdTo" + number, L"piPlsSdTo" + number}) {
        if (TMenuItem* item = FindMenuItem(itemName.c_str())) {
            item->SetCaption(caption);
            item->SetVisible(!program.name.empty());
            item->SetEnabled(!program.name.empty());
        }
    }
}

// A wrong index, or programs not yet loaded, gives a shared empty record, so callers need no null
// test. The reference points into the array and must not be kept across LoadSendTo, which replaces
// it.
const ZrSendToProgram& TFrmMIDI::GetSendToProgram(int index) const {
    static const ZrSendToProgram none;
    return sendTo && index >= 0 && index <= 2 ? sendTo[index] : none;
}

void TFrmMIDI::RunSendTo(int index, const std::wstring& path) {
    if (index >= 0 && index <= 2 && sendTo)
        ZrRunSendToProgram(sendTo[index], path.c_str());
}

void TFrmMIDI::SendToFirstProgram(const wchar_t* path) {
    RunSendTo(0, path ? path : L"");
}

void TFrmMIDI::ShowFileProperties(const std::wstring& path) {
    if (!path.empty())
        ZrShowFileProperties(Handle(), path.c_str());
}

void TFrmMIDI::OpenVolumeControl() {
    wchar_t system[MAX_PATH] = L"";
    GetSystemDirectoryW(system, MAX_PATH);
    // Newer Windows has sndvol.exe and older versions sndvol32.exe; the first one found is
    // started. When neither exists nothing happens.
    for (const wchar_t* program : {L"\\sndvol.exe", L"\\sndvol32.exe"}) {
        const std::wstring path = std::wstring(system) + program;
        if (ZrFileExists(path.c_str())) {
            ZrShellOpen(Handle(), L"open", path.c_str(), nullptr, SW_SHOWNORMAL);
            return;
        }
    }
}

// The current song's folder, or for the lyric the lyric file's folder, else
// the configured lyric folder, opened through send-to program 1.
void TFrmMIDI::OpenFolderOf(bool lyric) {
    std::wstring folder;
    if (lyric) {
        const ZrFileName file = controller.GetLyricFile();
        // A lyric inside an archive has no folder of its own on the disk, so the archive's folder
        // is taken.
        if (file.full && file.full[0])
            folder = FolderOf(file.container ? file.container : file.full);
        // Reached both without a lyric file and with one whose name holds no folder.
        if (folder.empty()) {
            wchar_t configured[MAX_PATH] = L"";
            ZrGetLyricFolder(configured, sizeof(configured));
            folder = configured;
        }
    } else {
        ZrFileName song;
        song.FromFullName(CurrentSongPath().c_str());
        if (song.container)
            folder = FolderOf(song.container);
    }
    // The folder still ends in its separator here; FolderArgument removes it so that it does not
    // escape the closing quote on the command line.
    if (!folder.empty())
        RunSendTo(0, FolderArgument(folder));
}

// Empty when the key, the value or the file itself is missing, so a caller can take an empty
// result as "not installed".
std::wstring TFrmMIDI::AssociationToolPath() {
    ZrRegKey key;
    wchar_t path[MAX_PATH] = L"";
    if (!key.Open(L"SearchPath", false) || !key.GetStr(L"zrmassoc", path, sizeof(path)))
        return L"";
    return path[0] && ZrFileExists(path) ? path : L"";
}

void TFrmMIDI::OpenAssociationTool() {
    const std::wstring path = AssociationToolPath();
    if (!path.empty())
        ZrShellOpen(nullptr, L"open", path.c_str(), L"", SW_SHOWNORMAL);
}

void TFrmMIDI::OpenCdPlayerIni() {
    ZrSearchPathOptions paths;
    paths.LoadSave(true);
    if (paths.cdplayer_ini[0] && ZrFileExists(paths.cdplayer_ini))
        ZrShellOpen(Handle(), L"open", paths.cdplayer_ini, nullptr, SW_SHOWNORMAL);
}

// The settings folder emptied but for the settings of the plug-ins that
// exist, the plug-in caches and the favourites.
void TFrmMIDI::TidySettingsFolder() {
    TModalScope modal;
    const std::wstring folder = ZrSettingsFolder;
    if (Application.MessageBox(FormatText(IDS_ASK_TIDY_SETTINGS_FOLDER, folder).c_str(), Product,
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    wchar_t caption[512] = L"";
    GetWindowTextW(Handle(), caption, 512);
    SetWindowTextW(Handle(), ZrTableText(IDS_TIDYING_SETTINGS_FOLDER).c_str());
    std::vector<ZrGixConfig*> configs;
    std::vector<KeptFile> kept;
    // Everything worth keeping is brought into memory before the folder is deleted: configurations
    // as objects, caches and favourites as bytes. A plug-in's configuration is fetched before the
    // plug-in is unloaded.
    for (int n = 0; ZrGixManagers[n]; ++n) {
        ZrGixManager* manager = ZrGixManagers[n];
        for (int index = 0; index < manager->GetCount(); ++index) {
            ZrGix* record = manager->GetAt(index);
            if (!record)
                continue;
            if (ZrGixConfig* config = record->GetConfig())
                configs.push_back(config);
            record->Unload();
        }
        // Both the 64-bit and the 32-bit cache are kept, whichever of the two this program itself
        // uses.
        for (uint32_t bits : {64u, 32u}) {
            wchar_t cache[MAX_PATH] = L"";
            ZrGetGixCacheFilePath(manager, cache, sizeof(cache), bits);
            KeptFile file;
            if (ReadKept(cache, &file))
                kept.push_back(std::move(file));
        }
    }
    wchar_t favorites[MAX_PATH] = L"";
    ZrGetFavoritesFile(favorites, sizeof(favorites), false);
    KeptFile favoritesFile;
    if (favorites[0] && ReadKept(favorites, &favoritesFile))
        kept.push_back(std::move(favoritesFile));
    // From here until the loops below are done, the settings exist only in memory, so nothing that
    // can return early belongs in between.
    ZrDeleteSettingsFolder();
    // Each configuration writes itself into the emptied folder and is then released, which ends
    // the reference taken by GetConfig above. Settings of plug-ins no longer present have no
    // object here and so are not written back.
    for (ZrGixConfig* config : configs) {
        config->Save();
        config->Release();
    }
    for (const KeptFile& file : kept)
        WriteKept(file);
    SetWindowTextW(Handle(), caption);
}

// Deletes every setting and ends the player; the close saves nothing.
void TFrmMIDI::UninstallExit() {
    TModalScope modal;
    const int answer = Application.MessageBox(
        FormatText(IDS_ASK_DELETE_SETTINGS_AND_EXIT, ZrSettingsFolder).c_str(), Product,
        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    // Cancel opens a help topic and leaves everything in place; No just returns. No is the default
    // button, so a stray Enter deletes nothing.
    if (answer == IDCANCEL) {
        HelpCommand(34);
        return;
    }
    if (answer != IDYES)
        return;
    // Playback ends, the song is closed and idle plug-ins are unloaded before anything is deleted,
    // so that they are not still at work on the settings being removed.
    control.StopPlayback();
    ClearAlbumArt();
    controller.Close(true);
    for (int n = 0; ZrGixManagers[n]; ++n)
        ZrGixManagers[n]->UnloadIdle(0);
    // Without this the plug-in caches could be written again at the close, into the folder deleted
    // just below.
    guard.writeCaches = false;
    ZrRegKey key;
    key.DeleteAllSettings();
    ZrDeleteSettingsFolder();
    Application.MessageBox(FormatText(IDS_SETTINGS_DELETED_REMOVE_FOLDER, ZrProgramFolder).c_str(),
                           Product, MB_OK | MB_ICONINFORMATION);
    // Shows the program's folder so that the user can remove it by hand. This still works after
    // the deletion because the send-to programs are held in memory.
    RunSendTo(0, FolderArgument(ZrProgramFolder));
    // Set before the message is posted, so the close handler finds the mode when it runs.
    closeMode = 2;
    PostMessageW(Handle(), WM_CLOSE, 0, 0);
}
