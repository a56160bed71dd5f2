// The main window's menus: every item with its caption and shortcut, the
// handlers that prepare a menu when it opens, and the menus built on first
// use (tempo, MIDI map modes, video sizes, LCD colours, sort order).
#include <windowsx.h>

#include <cwchar>

#include "app/frm_midi.h"
#include "app/explorer_views.h"
#include "app/frm_midi_menus.h"
#include "app/send_to.h"
#include "base/files/zr_path.h"
#include "base/settings/app_options.h"
#include "base/text/string_table.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/out_device_record.h"
#include "gix/remote/help_topics.h"
#include "gix/remote/remote_help_client.h"
#include "playback/device_store.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "resources/string_ids.h"
#include "settings/config/cfg_dlg.h"
#include "ui/application.h"

namespace {

// The caption of the message box that asks before missing songs are removed.
const wchar_t Product[] = L"Orvane Player";

// Adds one item under parent and gives it the name by which FindMenuItem finds it later. A
// shortCut of 0 means no key, and an empty onClick suits items that only open a submenu. The
// returned pointer lets a call go on with SetRadioItem, SetVisible or OnPopup; it is not for the
// caller to delete, since the menu tree owns the item.
TMenuItem* Add(TMenuItem* parent, const wchar_t* name, const wchar_t* caption,
               TShortCut shortCut = 0, std::function<void(TMenuItem*)> onClick = {}) {
    TMenuItem* item = parent->Add(caption, std::move(onClick));
    item->name = name;
    if (shortCut)
        item->SetShortCut(shortCut);
    return item;
}

// A caption of a single hyphen makes a separator. It gets no name, so a separator that must be
// found later has to go through Add instead, as n46 does.
void Separator(TMenuItem* parent) {
    parent->Add(L"-");
}

// The radio items of one group among the children, checked by tag.
void CheckRadio(TMenuItem* item, bool on) {
    if (item)
        item->SetChecked(on);
}

}  // namespace

// Turns a missing string into an empty one. Building a std::wstring from a null pointer is
// undefined, so callers can use the result, or its c_str(), without a test of their own.
std::wstring ZrTableText(UINT id) {
    const wchar_t* text = ZrLoadStr(static_cast<int>(id));
    return text ? text : L"";
}

// Doubles each ampersand, because a menu takes a single one as the mark of the access key: "R&B"
// becomes "R&&B" and is drawn as "R&B" again. Null gives an empty string. Names that come from
// devices, plug-ins and row labels go through here before they join a caption.
std::wstring ZrMenuEscaped(const wchar_t* text) {
    std::wstring out;
    for (; text && *text; ++text) {
        if (*text == L'&')
            out += L'&';
        out += *text;
    }
    return out;
}

// Searches the four menus in a fixed order and returns the first match, or null when no menu has
// the name. A name used in two menus would therefore always yield the item of the earlier one, so
// item names must differ across the menus, not just within one.
TMenuItem* ZrFrmMenus::Find(const wchar_t* name) {
    if (TMenuItem* item = mainMenu.Find(name))
        return item;
    if (TMenuItem* item = pmPls.Find(name))
        return item;
    if (TMenuItem* item = pmFolView.Find(name))
        return item;
    return pmTray.Find(name);
}

// Null until CreateMenus has run, and also for an unknown name. The opening handlers below often
// use the result without a test, so renaming an item in CreateMenus means renaming it in them too.
TMenuItem* TFrmMIDI::FindMenuItem(const wchar_t* name) {
    return menus ? menus->Find(name) : nullptr;
}

// Builds the four menus and hooks them to the window. Items whose state can change get it from an
// OnPopup handler when their menu opens, not here. The submenus for tempo, map modes, video sizes,
// LCD colours and sort order start without those entries and are filled on first opening. The
// hooks at the end, such as SetMenu and the send-to programs, come last because they work on items
// that must already exist.
void TFrmMIDI::CreateMenus() {
    // The form owns the menus through this pointer, while the list view and the main window are
    // handed plain addresses inside the object. It must therefore stay alive for as long as they
    // use them.
    menus = std::make_unique<ZrFrmMenus>();
    TMainMenu& bar = menus->mainMenu;

    // File.
    TMenuItem* file = Add(&bar, L"mnFile", L"ファイル(&F)");
    // A capital letter can serve directly as the key code, because the Windows virtual-key codes
    // of A to Z equal their upper-case characters. The modifier flags are combined with it by OR.
    Add(file, L"miOpen", L"開く(&O)...", scCtrl | 'O', [this](TMenuItem*) { OpenListCommand(); });
    Add(file, L"miSave", L"リストを上書き保存(&S)", scCtrl | 'S',
        [this](TMenuItem*) { SaveListCommand(); });
    Add(file, L"miSaveAs", L"リストに名前をつけて保存(&A)...", 0,
        [this](TMenuItem*) { OpenOrSaveListDialog(false); });
    Add(file, L"miClose", L"リストを閉じる(&C)", scCtrl | 'N',
        [this](TMenuItem*) { CloseListCommand(false); });
    Separator(file);
    Add(file, L"miProp", L"プロパティ(&R)", 0,
        [this](TMenuItem*) { ShowFileProperties(CurrentSongPath()); });
    Add(file, L"miMMProp", L"マルチメディアのプロパティ(&M)", 0, [this](TMenuItem*) {
        ZrShellOpen(Handle(), L"open", L"control.exe", L"mmsys.cpl", SW_SHOWNA);
    });
    Separator(file);
    Add(file, L"N42", L"設定フォルダの整理(&O)", 0, [this](TMenuItem*) { TidySettingsFolder(); });
    Add(file, L"miUninst", L"アンインストール用終了(&U)", 0,
        [this](TMenuItem*) { UninstallExit(); });
    Separator(file);
    Add(file, L"miExit", L"Orvane Player の終了(&X)", 0, [this](TMenuItem*) { ExitCommand(); });

    // Play.
    TMenuItem* play = Add(&bar, L"mnPlay", L"再生(&P)");
    play->OnPopup = [this](TMenuItem*) { CheckPlayMenu(); };
    Add(play, L"miPlay", L"再生(&P)", scCtrl | 'P', [this](TMenuItem*) { PlayCommand(false); });
    Add(play, L"miPause", L"一時停止／再開(&H)", scCtrl | 'H',
        [this](TMenuItem*) { TogglePause(); });
    Add(play, L"miStop", L"停止(&E)", scCtrl | 'E', [this](TMenuItem*) { StopCommand(false); });
    Add(play, L"miFade", L"フェードアウト(&F)", scCtrl | scAlt | 'F',
        [this](TMenuItem*) { FadeOut(-1); });
    Separator(play);
    Add(play, L"miNext", L"次の曲(&N)", scAlt | VK_RIGHT,
        [this](TMenuItem*) { StepCommand(true); });
    Add(play, L"miPrev", L"前の曲(&B)", scAlt | VK_LEFT,
        [this](TMenuItem*) { StepCommand(false); });
    Separator(play);
    Add(play, L"miSglRep", L"単曲リピート(&S)", 0, [this](TMenuItem*) { ToggleRepeat(true); });
    Add(play, L"miAllRep", L"全曲リピート(&R)", 0, [this](TMenuItem*) { ToggleRepeat(false); });
    Separator(play);
    // This table serves twice: for the Play menu just below and, further down, for the play list's
    // pop-up menu, which takes the modes and captions by position. A change of order here must be
    // made in listModes as well.
    const struct {
        const wchar_t* name;
        const wchar_t* caption;
        int mode;
    } modes[] = {{L"miSgl", L"単曲再生(&A)", ZrPlayModeSingle},
                 {L"miSeq", L"連続再生(&Q)", ZrPlayModeSequential},
                 {L"miRnd", L"ランダム再生(&R)", ZrPlayModeRandom},
                 {L"miMed", L"メドレー再生(&M)", ZrPlayModeMedley}};
    for (const auto& mode : modes) {
        // Copied so that the handler can capture it by value. The handler runs long after the loop
        // and this function have ended, when a reference to the table entry would dangle.
        const int value = mode.mode;
        Add(play, mode.name, mode.caption, 0, [this, value](TMenuItem*) {
            SetPlayModeCommand(value);
        })->SetRadioItem(true, 1);
    }
    Separator(play);
    Add(play, L"miSkp", L"未再生の曲だけ再生(&K)", 0, [this](TMenuItem*) { ToggleSkipPlayed(); });

    // Effects.
    TMenuItem* effects = Add(&bar, L"miPlay2", L"エフェクト(&E)");
    effects->OnPopup = [this](TMenuItem*) { CheckEffectMenu(); };
    Add(effects, L"miEch", L"&Echo", 0, [this](TMenuItem*) { ToggleEcho(); });
    TMenuItem* midi = Add(effects, L"miMid", L"&MIDI");
    // The two port items added below are fixed. The handler appends a separator and the map modes
    // after them on first opening, and sets the check marks of both groups each time.
    midi->OnPopup = [this](TMenuItem*) { BuildMapModeItems(); };
    Add(midi, L"miPM0", L" &Normal", 0, [this](TMenuItem*) {
        SetPortModeCommand(0);
    })->SetRadioItem(true, 3);
    Add(midi, L"miPM1", L" &Track17-32 to Port-B, 33-48 to Port-C...", 0, [this](TMenuItem*) {
        SetPortModeCommand(1);
    })->SetRadioItem(true, 3);
    TMenuItem* video = Add(effects, L"miMov", L"&Video");
    video->OnPopup = [this](TMenuItem*) { BuildVideoSizeItems(); };
    // The three items hand over -1, 1 and 0. BuildVideoSizeItems reads the same values back from
    // options.Movie when it sets the check mark, with anything other than 0 and 1 shown as the
    // automatic item.
    Add(video, L"mvAuto", L"自動（最小化時は音声のみ）(&A)", 0, [this](TMenuItem*) {
        SetVideoMode(-1);
    })->SetRadioItem(true, 4);
    Add(video, L"mvBoth", L"音声と映像(&B)", 0, [this](TMenuItem*) {
        SetVideoMode(1);
    })->SetRadioItem(true, 4);
    Add(video, L"mvAudOnly", L"音声のみ(&M)", 0, [this](TMenuItem*) {
        SetVideoMode(0);
    })->SetRadioItem(true, 4);
    Separator(video);
    // Shares its handler with the size items, which are inserted above it later. The clicked item
    // is passed along, as it is the only thing that tells the handler which entry was chosen.
    Add(video, L"miTopMost", L"常に手前に表示(&T)", 0, [this](TMenuItem* item) { MovSize(item); });
    TMenuItem* tempo = Add(effects, L"miTmp", L"&Tempo");
    tempo->OnPopup = [this](TMenuItem*) { BuildTempoMenu(); };
    TMenuItem* volume = Add(effects, L"miVol2", L"&Volume");
    for (const wchar_t* name : {L"miMax", L"miUp", L"miDown", L"miMute"}) {
        // The caption is picked from the letters after "mi". Two names go on with M, so the fourth
        // character decides between them: miMax gives "Ma&x", and miMute falls through to the last
        // case.
        const wchar_t* caption = name[2] == L'M' && name[3] == L'a' ? L"Ma&x"
                                 : name[2] == L'U'                  ? L"&Up"
                                 : name[2] == L'D'                  ? L"&Down"
                                                                    : L"&Mute";
        Add(volume, name, caption, 0, [this](TMenuItem* item) { VolumeCommand(item); });
    }
    Separator(volume);
    Add(volume, L"msiVol", L"&Visible", 0, [this](TMenuItem*) { ToggleVolumeVisible(); });
    TMenuItem* gain = Add(effects, L"miRG", L"&ReplayGain");
    gain->OnPopup = [this](TMenuItem*) { CheckReplayGainMenu(); };
    const wchar_t* gains[] = {L"miDisG", L"miTrkG", L"miAlbG"};
    const wchar_t* gainCaptions[] = {L"&Disable", L"&TrackGain", L"&AlbumGain"};
    // The position in the arrays is the value stored as the ReplayGain option, 0 to 2.
    // CheckReplayGainMenu indexes its own copy of the names with that option, so both arrays must
    // keep the same order.
    for (int mode = 0; mode < 3; ++mode) {
        Add(gain, gains[mode], gainCaptions[mode], 0, [this, mode](TMenuItem*) {
            SetReplayGainCommand(mode);
        })->SetRadioItem(true, 5);
    }
    Separator(effects);
    Add(effects, L"miCF1", L"手動切替時クロスフェード(&C)", 0,
        [this](TMenuItem*) { ToggleCrossFade(false); });
    Add(effects, L"miCF2", L"自動切替時クロスフェード(&X)", 0,
        [this](TMenuItem*) { ToggleCrossFade(true); });
    Separator(effects);
    Add(effects, L"miEchCfg", L"演奏設定(&C)", 0,
        [this](TMenuItem*) { ShowSettingsDialog(ZrCfgPageEffect); });

    // View.
    TMenuItem* viewMenu = Add(&bar, L"mnView", L"表示(&V)");
    viewMenu->OnPopup = [this](TMenuItem*) { CheckViewMenu(); };
    Add(viewMenu, L"miLcd", L"液晶(&L)", 0, [this](TMenuItem*) { ToggleLcd(); });
    TMenuItem* colors = Add(viewMenu, L"miLcdCol", L"色(&C)");
    colors->OnPopup = [this](TMenuItem*) { BuildLcdColorMenu(); };
    TMenuItem* sizes = Add(viewMenu, L"miLcdSiz", L"サイズ(&S)");
    sizes->OnPopup = [this](TMenuItem* menu) { FillLcdSizeMenu(menu); };
    Add(viewMenu, L"miMini", L"常時 mini", 0, [this](TMenuItem*) { ToggleLcdMinimized(); });
    Add(viewMenu, L"miSpectrum", L"MIDI スペアナ(&A)", 0, [this](TMenuItem*) { ToggleSpectrum(); });
    Separator(viewMenu);
    Add(viewMenu, L"miFind", L"検索(&F)", 0, [this](TMenuItem*) { ToggleFindBar(); });
    Add(viewMenu, L"miTaskTray", L"タスクトレイ(&T)", 0, [this](TMenuItem*) { ToggleTray(); });
    Add(viewMenu, L"miVol", L"ボリューム(&V)", 0, [this](TMenuItem*) { ToggleVolumeVisible(); });
    Add(viewMenu, L"miFav", L"お気に入り(&F)", 0, [this](TMenuItem*) { ToggleFavorites(); });
    Add(viewMenu, L"miWRD", L"&WRD", VK_F11, [this](TMenuItem*) { SetShowWrd(!options.ShowWrd); });
    Add(viewMenu, L"miMedExpl", L"&Media エクスプローラ", VK_F12,
        [this](TMenuItem*) { ShowDetachedExplorer(); });
    Separator(viewMenu);
    Add(viewMenu, L"miRefresh", L"最新の情報に更新(&R)", VK_F5,
        [this](TMenuItem*) { Refresh(true); });

    // Tools.
    TMenuItem* tools = Add(&bar, L"mnTool", L"ツール(&T)");
    tools->OnPopup = [this](TMenuItem*) { ToolMenuPopup(); };
    Add(tools, L"miCfg", L"環境設定(&C)...", 0, [this](TMenuItem*) { ShowSettingsDialog(-1); });
    Add(tools, L"miDev", L"デバイス設定(&D)...", 0, [this](TMenuItem*) { ShowDeviceForm(); });
    Add(tools, L"miGix", L"プラグイン設定(&P)...", 0, [this](TMenuItem*) { ShowPluginSettings(); });
    Add(tools, L"N29", L"関連付け設定(&A)...", 0, [this](TMenuItem*) { OpenAssociationTool(); });
    TMenuItem* others = Add(tools, L"A1", L"その他の設定(&O)");
    others->OnPopup = [this](TMenuItem*) { CheckOtherSettingsMenu(); };
    Add(others, L"N53", L"ホットキー(&H)", 0, [this](TMenuItem*) { ToggleHotKeys(); });
    TMenuItem* m3u = Add(others, L"M3U1", L"&M3U の保存形式");
    const wchar_t* m3uItems[] = {L"M3U2", L"N51", L"N52"};
    const wchar_t* m3uCaptions[] = {L"拡張M3U(&E)", L"相対パス(&R)", L"ドライブレター省略(&D)"};
    // Each item flips one bit of the flag and leaves the others alone: with the flag at 5, the
    // item for bit 1 makes it 7, and a second click makes it 5 again. The play list holds its own
    // copy of the flag, which has to be renewed after each change.
    for (int bit = 0; bit < 3; ++bit) {
        Add(m3u, m3uItems[bit], m3uCaptions[bit], 0, [this, bit](TMenuItem*) {
            options.M3USaveFlag ^= 1 << bit;
            playList.m3uOptions = options.M3USaveFlag;
        });
    }
    Separator(others);
    Add(others, L"D2", L"既定値に戻す(&D)", 0, [this](TMenuItem*) { ResetOtherSettings(); });
    Separator(tools);
    TMenuItem* tagMaker = Add(tools, L"miPlsTag", L"&PLS/TAG ファイル作成...", 0,
                              [this](TMenuItem*) { ShowTagMaker(); });
    // Decided once, from the option as it stands while the menus are built. ToolMenuPopup does not
    // look at this item again.
    tagMaker->SetVisible(options.PLS2TAG != 0);
    tagMaker->SetEnabled(options.PLS2TAG != 0);
    Add(tools, L"miVolCtrl", L"ボリュームコントロール(&V)", 0,
        [this](TMenuItem*) { OpenVolumeControl(); });
    Add(tools, L"miCdpIni", L"&CDplayer.ini", 0, [this](TMenuItem*) { OpenCdPlayerIni(); });
    Add(tools, L"miLyr", L"歌詞フォルダ(&L)", 0, [this](TMenuItem*) { OpenFolderOf(true); });
    TMenuItem* copy = Add(tools, L"miCopy", L"コピー(&C)");
    copy->OnPopup = [this](TMenuItem* menu) { FillInfoMenu(menu); };
    Add(copy, L"N37", L"全てコピー(&A)", 0, [this](TMenuItem* item) { CopyClick(item); });
    Separator(tools);
    Add(tools, L"WAVE1", L"&WAVE Device")->OnPopup = [this](TMenuItem*) { BuildWaveDeviceMenu(); };
    Add(tools, L"MIDI1", L"&MIDI Device")->OnPopup = [this](TMenuItem*) { BuildMidiDeviceMenu(); };

    // Help.
    TMenuItem* help = Add(&bar, L"mnHelp", L"ヘルプ(&H)");
    // The number is the help context given to HelpCommand. The pop-up menus of the play list and
    // the explorer use the same command with numbers of their own.
    const struct {
        const wchar_t* name;
        const wchar_t* caption;
        int context;
    } helpItems[] = {{L"miCnt", L"目次(&C)", 0},
                     {L"miTrb", L"トラブルシューティング(&T)", 40},
                     {L"miFAQ", L"&FAQ", 41},
                     {L"miDLL", L"&DLL", 42},
                     {L"miPlg", L"プラグイン(&P)", 43}};
    for (const auto& entry : helpItems) {
        const int context = entry.context;
        Add(help, entry.name, entry.caption, 0,
            [this, context](TMenuItem*) { HelpCommand(context); });
    }
    Separator(help);
    // The caption is data here as well as text: the handler passes it to OpenDocument to say which
    // file to open. Rewording or translating a caption would change the document that is asked
    // for.
    for (const wchar_t* name : {L"miRdm", L"miHst", L"miPlgt"}) {
        const wchar_t* caption = name[2] == L'R'   ? L"&Readme.txt"
                                 : name[2] == L'H' ? L"&History.txt"
                                                   : L"&Plugins\\Plugin.txt";
        Add(help, name, caption, 0, [this](TMenuItem* item) { OpenDocument(item->Caption()); });
    }
    Separator(help);
    Add(help, L"zr", L"Tesmer's Soft のホームページ(&W)", 0,
        [this](TMenuItem*) { OpenMakerSite(); });
    Add(help, L"miAbout", L"バージョン情報(&A)...", 0, [this](TMenuItem*) {
        TModalScope modal;
        ShowAboutBox();
    });

    // The play list's pop-up menu.
    TPopupMenu& list = menus->pmPls;
    list.name = L"pmPls";
    list.OnPopup = [this](TMenuItem*) { PlayListMenuPopup(); };
    view.popupMenu = &list;
    // The first handler that returns true takes the key and the rest are not asked. The order
    // matters because the menus share keys: Shift+Enter calculates lengths in the play list but
    // adds a file in the explorer, and Insert and F5 also occur more than once. PlayListShortCut
    // declines unless the focus is in the list, which leaves the key to the others.
    OnShortCut = [this](TShortCut key) {
        return PlayListShortCut(key) || ExplorerShortCut(key) || FormShortCut(key);
    };
    TMenuItem* remove = Add(&list, L"piDel", L"削除(&D)");
    // Previous and next depend on what is in the list, so they are brought up to date after a
    // deletion. The item for missing songs does the same.
    Add(remove, L"piDelSel", L"選択範囲(&D)", VK_DELETE, [this](TMenuItem*) {
        DeleteSelectedEntries();
        UpdatePrevNext();
    });
    Add(remove, L"piDelAll", L"すべて(リストを閉じる)(&C)", scCtrl | 'N',
        [this](TMenuItem*) { CloseListCommand(false); });
    Add(remove, L"piDelMissing", L"存在しない曲(&E)", 0, [this](TMenuItem*) {
        // Stays in force until the handler returns, so it covers the question and also the removal
        // that may follow.
        TModalScope modal;
        // The second button, No, is the default, so pressing Enter without reading removes
        // nothing.
        if (Application.MessageBox(ZrTableText(IDS_ASK_REMOVE_MISSING_SONGS).c_str(), Product,
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            RemoveMissingEntries();
        UpdatePrevNext();
    });
    TMenuItem* calc = Add(&list, L"piCalc", L"曲の長さを計算(&L)");
    // The argument selects the songs to calculate: 0 the selected ones, 1 those without a length
    // yet, 2 the whole list.
    Add(calc, L"piCalcSelected", L"選択範囲(&S)", scShift | VK_RETURN,
        [this](TMenuItem*) { CalcLengths(0); });
    Add(calc, L"piCalcLength", L"未計算の曲(&L)", scCtrl | VK_RETURN,
        [this](TMenuItem*) { CalcLengths(1); });
    Add(calc, L"piReCalcLength", L"すべて(&A)", scCtrl | scShift | VK_RETURN,
        [this](TMenuItem*) { CalcLengths(2); });
    TMenuItem* background = Add(calc, L"piBG", L"バックグラウンド(&B)");
    const wchar_t* bgItems[] = {L"N64", L"N65", L"N66"};
    const wchar_t* bgCaptions[] = {L"しない(&N)", L"表示領域のみ(&V)", L"すべて(&A)"};
    // The loop index is the background mode itself. PlayListMenuPopup uses the value of
    // BackgroundCalcMode as an index into the same three names, so the order must stay equal in
    // both places.
    for (int mode = 0; mode < 3; ++mode) {
        Add(background, bgItems[mode], bgCaptions[mode], 0, [this, mode](TMenuItem*) {
            SetBackgroundCalcMode(mode);
        })->SetRadioItem(true, 6);
    }
    Add(&list, L"piSort", L"並べ替え(&S)");
    Add(&list, L"piPlsCol", L"カラム(&C)")->OnPopup = [this](TMenuItem* menu) {
        FillPlayListColumnMenu(menu);
    };
    TMenuItem* send = Add(&list, L"piSend", L"送る(&T)");
    Add(send, L"MediaM2", L"Mediaエクスプローラ(&M)", scAlt | 'M', [this](TMenuItem*) {
        // Get is called only when something is selected, since a negative Selected means no
        // selection. Without an entry, or with one that has no container path, the command does
        // nothing.
        const ZrPlayListItem* entry =
            playList.Selected() >= 0 ? playList.Get(playList.Selected()) : nullptr;
        if (!entry || !entry->path.container)
            return;
        std::wstring folder = entry->path.container;
        // Cuts the path off where the file name begins. The name is a pointer into the same
        // buffer, so the difference is the length of the folder part: for "C:\Music\a.mid" the
        // name starts at 9, which leaves "C:\Music\".
        folder.resize(ZrGetFileName(folder.c_str()) - folder.c_str());
        ShowExplorerViews(folder.c_str());
    });
    const wchar_t* sendItems[] = {L"piPlsSdTo1", L"piPlsSdTo2", L"piPlsSdTo3"};
    const TShortCut sendKeys[] = {scAlt | 'F', scAlt | 'T', scAlt | 'G'};
    // These start hidden and without a caption, because the programs behind them are settings. The
    // keys are shared with the three send items of the explorer's menu, and SetSendToProgram is
    // called for each index once both sets exist.
    for (int index = 0; index < 3; ++index) {
        Add(send, sendItems[index], L"", sendKeys[index], [this, index](TMenuItem*) {
            RunSendTo(index, SelectedEntryPath());
        })->SetVisible(false);
    }
    Add(send, L"piPlsProp", L"プロパティ(&R)", scAlt | VK_RETURN,
        [this](TMenuItem*) { PlaySelectedEntry(true); });
    Add(&list, L"piPlsPlaying", L"再生中の曲に移動(&V)", VK_INSERT,
        [this](TMenuItem*) { ShowPlayingEntry(); });
    Separator(&list);
    Add(&list, L"piSglRep", L"単曲リピート(&S)", 0, [this](TMenuItem*) { ToggleRepeat(true); });
    Add(&list, L"piAllRep", L"全曲リピート(&R)", 0, [this](TMenuItem*) { ToggleRepeat(false); });
    Separator(&list);
    const wchar_t* listModes[] = {L"piSgl", L"piSeq", L"piRnd", L"piMed"};
    // Pairs each name with the entry of modes at the same position, so that both menus show the
    // same captions and set the same values. The names must follow the order single, sequential,
    // random, medley.
    for (int n = 0; n < 4; ++n) {
        const int value = modes[n].mode;
        Add(&list, listModes[n], modes[n].caption, 0, [this, value](TMenuItem*) {
            SetPlayModeCommand(value);
        })->SetRadioItem(true, 1);
    }
    Add(&list, L"piSkp", L"未再生の曲だけ再生(&K)", 0, [this](TMenuItem*) { ToggleSkipPlayed(); });
    Separator(&list);
    Add(&list, L"piDone", L"再生済みにする(&C)", 0, [this](TMenuItem*) { MarkSelected(true); });
    Add(&list, L"piNotYet", L"未再生にする(&U)", 0, [this](TMenuItem*) { MarkSelected(false); });
    Add(&list, L"piDoneAll", L"すべて未再生にする(&F)", scCtrl | VK_F2, [this](TMenuItem*) {
        // Clearing the marks changes only the play list's data here, so the view is told to
        // repaint itself as well.
        playList.ClearPlayedMarks(true);
        view.Invalidate();
    });
    Separator(&list);
    Add(&list, L"piHPL", L"ヘルプ(&H)", 0, [this](TMenuItem*) { HelpCommand(31); });

    // The media explorer's pop-up menu.
    TPopupMenu& folders = menus->pmFolView;
    folders.name = L"pmFolView";
    folders.OnPopup = [this](TMenuItem*) { pmFolViewPopup(); };
    Add(&folders, L"piSinglePlay", L"再生(&S)", 0, [this](TMenuItem*) { piSinglePlayClk(); });
    Add(&folders, L"piAddAndPlay", L"追加＋再生(&P)", scCtrl | VK_RETURN,
        [this](TMenuItem*) { piAddToListClk(ExplorerAddAndPlay); });
    Add(&folders, L"piAddToList", L"追加(&A)", scShift | VK_RETURN,
        [this](TMenuItem*) { piAddToListClk(ExplorerAddToList); });
    Add(&folders, L"piAddNew", ZrTableText(IDS_ADD_AS_NEW).c_str(), scCtrl | scShift | VK_RETURN,
        [this](TMenuItem*) { piAddToListClk(ExplorerAddNew); });
    Add(&folders, L"piAddFav", L"お気に入りに追加(&D)", scCtrl | 'D',
        [this](TMenuItem*) { AddFavorite(); });
    // Added by name rather than through Separator, so that FindMenuItem can reach this one line of
    // the menu.
    Add(&folders, L"n46", L"-");
    const wchar_t* folderSendItems[] = {L"piSdTo1", L"piSdTo2", L"piSdTo3"};
    for (int index = 0; index < 3; ++index) {
        Add(&folders, folderSendItems[index], L"", sendKeys[index], [this, index](TMenuItem*) {
            RunSendTo(index, ExplorerItemPath());
        })->SetVisible(false);
    }
    Add(&folders, L"piProp", L"プロパティ(&R)", scAlt | VK_RETURN,
        [this](TMenuItem*) { ShowFileProperties(ExplorerItemPath()); });
    Separator(&folders);
    Add(&folders, L"piMxPlaying", L"再生中の曲に移動(&V)", VK_INSERT, [this](TMenuItem*) {
        const std::wstring song = CurrentSongPath();
        // With no current song, or a path without a folder part, the folder comes out empty and
        // the command does nothing.
        std::wstring folder = song;
        folder.resize(ZrGetFileName(song.c_str()) - song.c_str());
        if (!folder.empty())
            ShowExplorerViews(folder.c_str());
    });
    Add(&folders, L"piRefresh", L"最新の情報に更新(&R)", VK_F5,
        [this](TMenuItem*) { Refresh(true); });
    TMenuItem* explorerSettings = Add(&folders, L"piMxCfg", L"設定(&C)");
    explorerSettings->OnPopup = [this](TMenuItem* menu) { piMxCfgClk(menu); };
    // A group above 0 makes the item a radio item among those with the same number: 7 for titles,
    // 8 for archives. Group 0 leaves an ordinary item, and a name starting with a hyphen stands
    // for a separator. All items share one handler that gets just the clicked item, so the names
    // here cannot be changed on their own.
    const struct {
        const wchar_t* name;
        const wchar_t* caption;
        int group;
    } explorerItems[] = {{L"piRtAlw", L"タイトル: 常に取得", 7},
                         {L"piRtArcOmt", L"タイトル: 圧縮ファイルは省略", 7},
                         {L"piRtOmit", L"タイトル: 常に省略", 7},
                         {L"-", L"-", 0},
                         {L"piArcAll", L"圧縮ファイル: すべて検索", 8},
                         {L"piArcLzh", L"圧縮ファイル: LZH/ZIP だけ検索", 8},
                         {L"piArcOmt", L"圧縮ファイル: 検索しない", 8},
                         {L"-", L"-", 0},
                         {L"piArcFol", L"圧縮ファイルをフォルダ表示", 0},
                         {L"piMultiLst", L"1ファイル複数曲を一覧表示", 0},
                         {L"piMultiSong", L"1ファイル複数曲をフォルダ表示", 0},
                         {L"piSubFol", L"サブフォルダ(1階層下)を検索", 0},
                         {L"piRowSelect", L"行全体を選択", 0},
                         {L"piAutColWid", L"カラム幅の自動調整", 0},
                         {L"piDirWatch", L"フォルダの更新監視", 0},
                         {L"piConfirm", L"新規に追加時確認", 0}};
    for (const auto& entry : explorerItems) {
        if (entry.name[0] == L'-') {
            Separator(explorerSettings);
            continue;
        }
        TMenuItem* item = Add(explorerSettings, entry.name, entry.caption, 0,
                              [this](TMenuItem* clicked) { piArcAllClk(clicked); });
        if (entry.group)
            item->SetRadioItem(true, entry.group);
    }
    TMenuItem* doubleClick = Add(explorerSettings, L"piDblClk", L"ダブルクリック時");
    Add(doubleClick, L"psiSinglePlay", L"リストに追加しないで再生", 0, [this](TMenuItem* clicked) {
        piArcAllClk(clicked);
    })->SetRadioItem(true, 9);
    Add(doubleClick, L"psiAddAndPlay", L"リストに追加＋再生", 0, [this](TMenuItem* clicked) {
        piArcAllClk(clicked);
    })->SetRadioItem(true, 9);
    Add(explorerSettings, L"piMxCol", L"カラム");
    Separator(explorerSettings);
    Add(explorerSettings, L"D3", L"既定値に戻す(&D)", 0,
        [this](TMenuItem* clicked) { piArcAllClk(clicked); });
    // The favourites window's page for its own view, else the explorer's.
    Add(&folders, L"piHFV", L"ヘルプ(&H)", 0, [this](TMenuItem*) {
        HelpCommand(ExplorerPopupState().component == ZrExplorerPopupState::Favorites ? 36 : 30);
    });

    // The tray icon's menu: the information items go above the first item.
    TPopupMenu& tray = menus->pmTray;
    tray.OnPopup = [this](TMenuItem*) { OnTrayMenuPopup(); };
    Separator(&tray);
    Add(&tray, L"piPlay", L"再生(&P)", 0, [this](TMenuItem*) { PlayCommand(true); });
    Add(&tray, L"piPause", L"一時停止／再開(&H)", 0, [this](TMenuItem*) { TogglePause(); });
    Add(&tray, L"piStop", L"停止(&E)", 0, [this](TMenuItem*) { StopCommand(true); });
    Add(&tray, L"piPrev", L"前の曲(&B)", 0, [this](TMenuItem*) { StepCommand(false); });
    Add(&tray, L"piNext", L"次の曲(&N)", 0, [this](TMenuItem*) { StepCommand(true); });
    Separator(&tray);
    Add(&tray, L"MediaM1", L"&Media エクスプローラ", 0,
        [this](TMenuItem*) { ShowDetachedExplorer(); });
    // The caption is only a starting value; OnTrayMenuPopup sets it from the window's state each
    // time the menu opens. The handler tests the state again at the click, and posts the command
    // instead of sending it, so that the menu handler has returned before the window is restored
    // or minimized.
    Add(&tray, L"piRestore", ZrTableText(IDS_MENU_MINIMIZE).c_str(), 0, [this](TMenuItem*) {
        PostMessageW(Handle(), ZrMsgAppCommand,
                     IsIconic(Handle()) ? ZrAppCommandRestore : ZrAppCommandMinimize,
                     IsIconic(Handle()) ? 1 : 0);
    });
    Separator(&tray);
    Add(&tray, L"piExit", L"終了(&X)", 0, [this](TMenuItem*) { ExitCommand(); });

    // Help contexts asked through the application reach the help file.
    Application.OnHelp = [this](WORD command, int64_t data) {
        if (command != HELP_CONTEXT)
            return false;
        // Like a box, the help keeps command lines from outside to their
        // at-once switches while it opens.
        TModalScope modal;
        ShowHelp(static_cast<int>(data));
        return true;
    };
    Application.HintHidePause = 3500;
    // Gives the play list its first copy of the M3U flag. Later changes are copied by the menu
    // items that flip the bits.
    playList.m3uOptions = options.M3USaveFlag;
    SetMenu(&bar);
    CreateToolBar();
    // Passes each stored send-to program back through its setter now that the items exist. Run
    // before both pop-up menus were built, this would find no items to work on.
    for (int index = 0; index < 3; ++index)
        SetSendToProgram(index, GetSendToProgram(index).name.c_str(),
                         GetSendToProgram(index).path.c_str(),
                         GetSendToProgram(index).fileCommand.c_str(),
                         GetSendToProgram(index).folderCommand.c_str());
    UpdatePrevNext();
}

// Menu opening handlers.

void TFrmMIDI::CheckPlayMenu() {
    // The same settings appear in the main menu and in the play list's menu under names that
    // differ only in the prefix, so one pass per prefix covers both: "mi" with "Rnd" is miRnd, and
    // "pi" with "Rnd" is piRnd.
    for (const wchar_t* prefix : {L"mi", L"pi"}) {
        const std::wstring p = prefix;
        CheckRadio(FindMenuItem((p + L"SglRep").c_str()), options.SingleRepeat != 0);
        CheckRadio(FindMenuItem((p + L"AllRep").c_str()), options.Repeat != 0);
        // Indexed by the play mode's value, so this order must follow the numbers of the
        // ZrPlayMode constants. It is not the order in which the items stand in the menus.
        const wchar_t* names[] = {L"Seq", L"Rnd", L"Med", L"Sgl"};
        // A song opened alone plays as in single mode until a song of the
        // list opens: the menu says so, as the status bar does.
        const int mode = options.SinglePlay ? ZrPlayModeSingle : playList.PlayMode();
        // Only the item of the current mode is set and none is cleared here, which leaves it to
        // the radio group to drop the former mark. A mode outside 0 to 3 changes nothing.
        if (mode >= 0 && mode < 4)
            CheckRadio(FindMenuItem((p + names[mode]).c_str()), true);
        CheckRadio(FindMenuItem((p + L"Skp").c_str()), playList.PlayedMarks());
    }
}

// The last item, msiVol, sits one level deeper in the volume submenu, which has no opening
// handler. It is set here, when the menu above it opens.
void TFrmMIDI::CheckEffectMenu() {
    FindMenuItem(L"miEch")->SetChecked(options.EchoOnOff != 0);
    FindMenuItem(L"miCF1")->SetChecked(options.CrossFade != 0);
    FindMenuItem(L"miCF2")->SetChecked(options.CrossFade2 != 0);
    FindMenuItem(L"msiVol")->SetChecked(options.VolVisible != 0);
}

void TFrmMIDI::CheckReplayGainMenu() {
    const wchar_t* names[] = {L"miDisG", L"miTrkG", L"miAlbG"};
    // The option is used as an array index, so a value outside 0 to 2 is ignored and the marks
    // stay as they were.
    if (options.ReplayGain >= 0 && options.ReplayGain < 3)
        FindMenuItem(names[options.ReplayGain])->SetChecked(true);
}

void TFrmMIDI::CheckViewMenu() {
    // The display, the tray icon and the detached explorer are judged by what exists or is shown
    // at the moment, the other items by their options. The explorer needs three tests in this
    // order, because neither it nor its detached window need exist.
    FindMenuItem(L"miLcd")->SetChecked(lcd != nullptr);
    FindMenuItem(L"miMini")->SetChecked(options.LCDMinimized != 0);
    FindMenuItem(L"miTaskTray")->SetChecked(trayShown);
    FindMenuItem(L"miFind")->SetChecked(options.FindVisible != 0);
    FindMenuItem(L"miVol")->SetChecked(options.VolVisible != 0);
    FindMenuItem(L"miFav")->SetChecked(options.FavVisible != 0);
    FindMenuItem(L"miWRD")->SetChecked(options.ShowWrd != 0);
    FindMenuItem(L"miSpectrum")->SetChecked(options.LCDSpectrum != 0);
    FindMenuItem(L"miMedExpl")
        ->SetChecked(explorer && explorer->detached && explorer->detached->Visible());
}

void TFrmMIDI::ToolMenuPopup() {
    // Both device menus are filled as soon as Tools opens, before the user reaches them, and again
    // by their own handlers when they open themselves.
    BuildWaveDeviceMenu();
    BuildMidiDeviceMenu();
    // The item for file associations is of use only with its tool, so an empty path hides and
    // disables it. The test is repeated at each opening.
    const bool tool = !AssociationToolPath().empty();
    TMenuItem* association = FindMenuItem(L"N29");
    association->SetVisible(tool);
    association->SetEnabled(tool);
}

void TFrmMIDI::CheckOtherSettingsMenu() {
    FindMenuItem(L"N53")->SetChecked(options.HotKeyEnable == 1);
    // The masks 1, 2 and 4 match the bits 0, 1 and 2 that the three items flip. A flag of 5 checks
    // M3U2 and N52 and leaves N51 unchecked.
    FindMenuItem(L"M3U2")->SetChecked((options.M3USaveFlag & 1) != 0);
    FindMenuItem(L"N51")->SetChecked((options.M3USaveFlag & 2) != 0);
    FindMenuItem(L"N52")->SetChecked((options.M3USaveFlag & 4) != 0);
}

void TFrmMIDI::PlayListMenuPopup() {
    // Opened from the button, the menu shrinks to a few entries; opened otherwise, it is shown
    // whole. The choice is made anew each time, which also undoes the hiding from the time before.
    ShowPlayListMenuItems(!menus->fromButton);
    CheckPlayMenu();
    const bool entries = playList.Count() > 0;
    // Deleting the selection needs a selected entry, while the other two items need just a list
    // that is not empty.
    FindMenuItem(L"piDelSel")->SetEnabled(playList.Selected() >= 0);
    FindMenuItem(L"piDelAll")->SetEnabled(entries);
    FindMenuItem(L"piDelMissing")->SetEnabled(entries);
    const int mode = BackgroundCalcMode();
    const wchar_t* bgItems[] = {L"N64", L"N65", L"N66"};
    if (mode >= 0 && mode < 3)
        FindMenuItem(bgItems[mode])->SetChecked(true);
    // Built on the first opening only; the flag keeps the entries from being added a second time.
    if (!menus->sortBuilt) {
        menus->sortBuilt = true;
        TMenuItem* sort = FindMenuItem(L"piSort");
        const wchar_t* captions[] = {L"&0 既定", L"&1 タイトル", L"&2 アーティスト",
                                     L"&3 長さ", L"&4 種類",     L"&5 ファイルパス"};
        for (int n = 0; n < 6; ++n) {
            // Columns count from 0, and the first entry stands before them with -1 for the default
            // order. Title is therefore column 0 and the file path column 4.
            const int column = n - 1;
            sort->Add(captions[n], [this, column](TMenuItem*) { SortList(column); });
        }
        Separator(sort);
        sort->Add(L"既定の並び順に設定(&G)", [this](TMenuItem*) { MakeOrderDefault(); });
    }
}

// Sets the visibility of each direct child of the play list's menu. With whole false, only the
// length calculation and the columns remain, and of the calculation only its background submenu.
// With whole true everything on these levels is shown again. Items in other submenus are not
// touched, so send items without a program stay hidden.
void TFrmMIDI::ShowPlayListMenuItems(bool whole) {
    TMenuItem& list = menus->pmPls;
    for (size_t n = 0; n < list.Count(); ++n) {
        TMenuItem* item = list.Items(n);
        item->SetVisible(whole || item->name == L"piCalc" || item->name == L"piPlsCol");
    }
    TMenuItem* calc = FindMenuItem(L"piCalc");
    for (size_t n = 0; n < calc->Count(); ++n)
        calc->Items(n)->SetVisible(whole || calc->Items(n)->name == L"piBG");
}

bool TFrmMIDI::PlayListShortCut(TShortCut key) {
    // The menu's keys count only while the list or a window inside it has the focus. Otherwise
    // Delete or Shift+Enter pressed elsewhere, for example in an edit field, would act on the play
    // list.
    const HWND focus = GetFocus();
    if (!menus || !view.Handle() || !focus ||
        (focus != view.Handle() && !IsChild(view.Handle(), focus)))
        return false;
    TMenuItem* item = menus->pmPls.FindShortCut(key);
    if (!item)
        return false;
    // Runs the same handler as a click in the menu. Returning true tells the chain in OnShortCut
    // that the key is used up.
    item->Click();
    return true;
}

void TFrmMIDI::OnTrayMenuPopup() {
    FindMenuItem(L"piRestore")
        ->SetCaption(ZrTableText(IsIconic(Handle()) ? IDS_MENU_RESTORE : IDS_MENU_MINIMIZE));
    FillInfoMenu(&menus->pmTray);
}

// The dynamic menus.

void TFrmMIDI::BuildWaveDeviceMenu() {
    // Lists the devices of all loaded plug-ins, one radio item each. The menu is emptied and
    // filled anew each time, so the plug-in and device numbers that the handlers capture belong to
    // the list as it was at this opening.
    TMenuItem* menu = FindMenuItem(L"WAVE1");
    menu->Clear();
    devices->Refresh();
    // Without a device manager the menu simply stays empty, as it has been cleared already.
    if (!ZrDeviceManager)
        return;
    // Counts across all plug-ins and not within one, so the access letters run on from one
    // plug-in's devices to those of the next.
    int running = 0;
    for (int plugin = 0; plugin < ZrDeviceManager->GetCount(); ++plugin) {
        // An empty place among the plug-ins is skipped, and the loop goes on with the next number.
        if (!ZrDeviceManager->GetAt(plugin))
            continue;
        wchar_t pluginName[260] = L"";
        ZrDeviceManager->GetDisplayNameAt(plugin, pluginName, sizeof(pluginName));
        for (int device = 0; device < ZrRememberedDevicesPerPlugIn; ++device) {
            ZrDeviceRecord record;
            wchar_t deviceName[260] = L"";
            // The first device that is missing or has no name ends this plug-in's list, so devices
            // are expected without gaps from 0 on. The order of the tests matters, since the name
            // is read from the record that GetDevice fills.
            if (!devices->GetDevice(device, plugin, &record, false) ||
                !record.GetDisplayName(deviceName, sizeof(deviceName))[0])
                break;
            std::wstring caption = L"&";
            caption += static_cast<wchar_t>(L'A' + running % 25);
            caption += L" " + ZrMenuEscaped(pluginName) + L": " + ZrMenuEscaped(deviceName);
            TMenuItem* item = menu->Add(caption, [this, device, plugin](TMenuItem*) {
                // UpdateWindow has waiting repaints done at once, so the area that the closed menu
                // uncovered is drawn before the device change begins.
                UpdateWindow(Handle());
                ChangeWaveDevice(device, plugin);
            });
            item->SetRadioItem(true, 1);
            if (plugin == devices->currentPlugin && device == devices->currentDevice)
                item->SetChecked(true);
            ++running;
        }
    }
}

// Lists the MIDI templates, made anew at each opening, with the current one checked.
void TFrmMIDI::BuildMidiDeviceMenu() {
    TMenuItem* menu = FindMenuItem(L"MIDI1");
    menu->Clear();
    devices->BuildMidiTemplates();
    for (int index = 0; index < devices->templateCount; ++index) {
        wchar_t name[260] = L"";
        devices->GetMidiTemplateName(index, name, sizeof(name));
        // Access keys run through 0 to 9 and then A to Z, and start over after 36: template 12
        // gets C, template 35 gets Z and template 36 gets 0 again.
        const int key = index % 36;
        std::wstring caption = L"&";
        caption += static_cast<wchar_t>(key < 10 ? L'0' + key : L'A' + key - 10);
        caption += L" " + ZrMenuEscaped(name);
        TMenuItem* item =
            menu->Add(caption, [this, index](TMenuItem*) { ChangeMidiTemplate(index); });
        item->SetRadioItem(true, 2);
        // A template without a name is added but hidden, so the item's position in the menu
        // remains the template's index.
        item->SetVisible(name[0] != 0);
        if (index == devices->currentTemplate)
            item->SetChecked(true);
    }
}

// Adds the speeds and the pitch submenu on first opening. The caption of the pitch submenu is
// renewed each time, because it depends on the device in use, which may have changed in between.
void TFrmMIDI::BuildTempoMenu() {
    TMenuItem* menu = FindMenuItem(L"miTmp");
    if (!menus->tempoBuilt) {
        menus->tempoBuilt = true;
        // Matched by position with ZrTempoSpeeds, so the two must keep the same order and length.
        // The table gives each item its name, such as tempo100 for the normal speed, and the
        // caption is only what the user sees.
        const wchar_t* captions[16] = {L"&0 x2.0",  L"&1 x1.5",  L"&2 x1.4", L"&3 x1.3",
                                       L"&4 x1.25", L"&5 x1.2",  L"&6 x1.1", L"&7 x1.05",
                                       L"&8 x1.0",  L"&9 x0.95", L"&A x0.9", L"&B x0.8",
                                       L"&C x0.75", L"&D x0.7",  L"&E x0.6", L"&F x0.5"};
        for (int n = 0; n < 16; ++n) {
            TMenuItem* item =
                menu->Add(captions[n], [this](TMenuItem* clicked) { SetTempoItem(clicked); });
            item->name = L"tempo" + std::to_wstring(ZrTempoSpeeds[n]);
            item->SetRadioItem(true, 10);
            if (ZrTempoSpeeds[n] == 100) {
                item->SetChecked(true);
                item->SetDefault(true);
            }
        }
        Separator(menu);
        TMenuItem* pitch = menu->Add(ZrTableText(IDS_MENU_SPEED_KEEPING_PITCH));
        pitch->name = L"miPitch";
        // Quality 0 turns the function off, and 1 to 5 are the levels. The mark is set here from
        // the option, but only in this first-use block.
        for (int quality = 0; quality <= 5; ++quality) {
            const std::wstring caption =
                quality == 0 ? L"&Disable" : L"Quality Level &" + std::to_wstring(quality);
            TMenuItem* item =
                pitch->Add(caption, [this, quality](TMenuItem*) { SetPitchQuality(quality); });
            item->SetRadioItem(true, 11);
            item->SetChecked(quality == options.PitchScaler);
        }
    }
    // Devices that change the speed keeping the pitch say so in bit 1 of
    // their flags; the others change the pitch keeping the speed.
    auto* device = ZrDeviceManager && devices->currentPlugin >= 0 &&
                           devices->currentPlugin < ZrDeviceManager->GetCount()
                       ? static_cast<ZrDevGix*>(ZrDeviceManager->GetAt(devices->currentPlugin))
                       : nullptr;
    // With no current plug-in, or a number outside the manager's range, the device is null and the
    // caption for changing the speed is used.
    const bool keepsPitch = !device || (device->GetDeviceFlags() & 2) != 0;
    FindMenuItem(L"miPitch")
        ->SetCaption(
            ZrTableText(keepsPitch ? IDS_MENU_SPEED_KEEPING_PITCH : IDS_MENU_PITCH_KEEPING_SPEED));
}

// Adds the map modes below the two port items on first opening, then marks the current entry of
// each group.
void TFrmMIDI::BuildMapModeItems() {
    TMenuItem* menu = FindMenuItem(L"miMid");
    if (!menus->mapModesBuilt) {
        menus->mapModesBuilt = true;
        Separator(menu);
        for (int mode = 0; mode < kZrMapModeCount; ++mode) {
            std::wstring caption = L" &";
            // The access key continues with letters after 9, so mode 10 gets A.
            caption += static_cast<wchar_t>(mode < 10 ? L'0' + mode : L'A' + mode - 10);
            caption += L" ";
            caption += ZrMapModeNames[mode];
            TMenuItem* item = menu->Add(caption, [this, mode](TMenuItem*) { SetMapMode(mode); });
            item->name = L"mapMode" + std::to_wstring(mode);
            // The group number differs from the 3 of the port items in the same menu, so that one
            // port item and one map mode can be checked side by side.
            item->SetRadioItem(true, 12);
            if (mode == 0)
                item->SetDefault(true);
        }
    }
    // A stored mode outside the table is shown as mode 0, which also ensures that the name looked
    // up next exists. The option itself is not altered.
    const int mode =
        options.MapMode >= 0 && options.MapMode < kZrMapModeCount ? options.MapMode : 0;
    FindMenuItem((L"mapMode" + std::to_wstring(mode)).c_str())->SetChecked(true);
    FindMenuItem(options.PortMode == 1 ? L"miPM1" : L"miPM0")->SetChecked(true);
}

// Sets the marks for the video mode and the topmost item at each opening. The size entries are
// made on the first one, when the screen and video widths are read to decide which sizes are
// enabled.
void TFrmMIDI::BuildVideoSizeItems() {
    TMenuItem* menu = FindMenuItem(L"miMov");
    FindMenuItem(L"miTopMost")->SetChecked(options.MovTopMost != 0);
    const wchar_t* modes[] = {L"mvAudOnly", L"mvBoth", L"mvAuto"};
    // Maps the option to an index: 0 is sound only, 1 sound and picture, and any other value, such
    // as the -1 of the automatic item, takes the last name.
    FindMenuItem(modes[options.Movie == 0 ? 0 : options.Movie == 1 ? 1 : 2])->SetChecked(true);
    if (!menus->videoSizesBuilt) {
        menus->videoSizesBuilt = true;
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        // The menu starts with three mode items and a separator, so place 4 is just above
        // miTopMost. Since at moves on with each insertion, the sizes appear in the order of the
        // calls and push miTopMost down.
        size_t at = 4;
        // The tag becomes part of the item's name and is also the form in which the choice is
        // stored: a positive number is a width in pixels, a negative one a percentage, and 0 the
        // size used last. For example, movSize640 is a width and movSize-50 is half size.
        auto insert = [&](const std::wstring& caption, int tag, bool enabled) {
            auto item = std::make_unique<TMenuItem>(
                caption, [this](TMenuItem* clicked) { MovSize(clicked); });
            item->name = L"movSize" + std::to_wstring(tag);
            item->SetRadioItem(true, 13);
            item->SetEnabled(enabled);
            menu->Insert(at++, std::move(item));
        };
        wchar_t caption[64];
        swprintf(caption, 64, L"&%c width=%ls", L'0', L"前回と同じ");
        insert(caption, 0, true);
        const int widths[] = {320, 480, 640, 800, 1024, 1280, 1600, 1760, 1920};
        for (int n = 0; n < 9; ++n) {
            swprintf(caption, 64, L"&%c width=%d", L'1' + n, widths[n]);
            // Widths greater than the screen are listed but disabled: on a screen 1366 wide, 1280
            // can be chosen and 1600 cannot.
            insert(caption, widths[n], widths[n] <= screenWidth);
        }
        const int percents[] = {50, 100, 150, 200, 300};
        int32_t videoWidth = 0;
        int32_t videoHeight = 0;
        controller.GetVideoSize(&videoWidth, &videoHeight);
        for (int n = 0; n < 5; ++n) {
            // The digits are used up by the widths, so the percentages take the access keys K to
            // O.
            swprintf(caption, 64, L"&%c %d%c", L'K' + n, percents[n], L'%');
            // An unknown video width, 0 or less, leaves all percentages enabled. Otherwise the
            // scaled width must fit the screen: a video 800 wide at 300 percent needs 2400 and is
            // disabled on a screen of 1920.
            insert(caption, -percents[n],
                   videoWidth <= 0 || videoWidth * percents[n] / 100 <= screenWidth);
        }
        // The separator before miTopMost. It goes through the same helper and so ends up with the
        // name movSize1, which the check of the stored size below has to rule out.
        insert(L"-", 1, true);
    }
    TMenuItem* chosen = FindMenuItem((L"movSize" + std::to_wstring(options.MovSize3)).c_str());
    // A stored size with no item, or the 1 that would find the separator, is put back to 0. That
    // item is always built, so chosen is not null when it is checked.
    if (!chosen || options.MovSize3 == 1) {
        options.MovSize3 = 0;
        chosen = FindMenuItem(L"movSize0");
    }
    chosen->SetChecked(true);
}

void TFrmMIDI::BuildLcdColorMenu() {
    TMenuItem* menu = FindMenuItem(L"miLcdCol");
    if (!menus->lcdColorsBuilt) {
        menus->lcdColorsBuilt = true;
        // The code and not the position is what is stored and passed to the display; the two
        // differ, as the first entry has code 16. Entries can be rearranged freely as long as each
        // keeps its code, because the item names are formed from it.
        const struct {
            const wchar_t* caption;
            int code;
        } colors[] = {{L"&0 Auto", 16},
                      {L"&1 Random", 17},
                      {L"&2 MIDI (GS)", 0},
                      {L"&3 MIDI (XG)", 1},
                      {L"&4 MIDI (GM)", 3},
                      {L"&5 MIDI (KORG)", 2},
                      {L"&6 MIDI (Unknown Module)", 4},
                      {L"&7 MPEG Audio", 5},
                      {L"&8 Windows Media", 6},
                      {L"&9 Ogg Vorbis", 7},
                      {L"&A Lossy Audio", 10},
                      {L"&B Lossless Audio", 11},
                      {L"&C CD Digital Audio", 13},
                      {L"&D Module Music", 8},
                      {L"&E Game Music", 9},
                      {L"&F Legacy Computer Music", 12},
                      {L"&G Audio", 14},
                      {L"&H Video", 15}};
        for (const auto& color : colors) {
            const int code = color.code;
            TMenuItem* item = menu->Add(color.caption, [this, code](TMenuItem*) {
                // The choice is stored even when there is no display at the moment, and passed on
                // at once only when there is one.
                options.LCDColor = code;
                if (lcd)
                    lcd->Thread()->SetColorScheme(code);
            });
            item->name = L"lcdColor" + std::to_wstring(code);
            item->SetRadioItem(true, 14);
            if (code == 16)
                item->SetDefault(true);
        }
    }
    // A stored code without an entry finds no item, and the marks are left as they are.
    if (TMenuItem* item = FindMenuItem((L"lcdColor" + std::to_wstring(options.LCDColor)).c_str()))
        item->SetChecked(true);
}

// The display heights: item k sets height k, named by the row it reaches
// ("mini" for none); the item of the present height is checked.
void TFrmMIDI::FillLcdSizeMenu(TMenuItem* menu) {
    // The nine items are made once, without text. The loop below gives them captions and marks at
    // each opening, since the heights and row labels can change.
    if (menu->Count() == 0) {
        for (int k = 0; k < 9; ++k) {
            // Only the position is captured. The height is read from the table at the click, so
            // the item follows later changes of the table.
            TMenuItem* item =
                menu->Add(L"", [this, k](TMenuItem*) { SetDisplayHeight(heights.h[k]); });
            item->SetRadioItem(true, 15);
        }
    }
    const int present = Panel.Height();
    for (int k = 0; k < 9; ++k) {
        TMenuItem* item = menu->Items(static_cast<size_t>(k));
        const int height = heights.h[k];
        item->SetCaption(height == 0 ? L"mini"
                                     : L"&" + std::to_wstring(k) + L" " +
                                           ZrMenuEscaped(InfoRowLabel(k).c_str()));
        item->SetChecked(height == present);
    }
}

// A right click (or the menu key) on the info panel shows its copy menu; on
// the tool bar and the LCD, the View menu. False for any other window.
bool TFrmMIDI::PanelContextMenu(HWND window, LPARAM at) {
    if (!menus || !window)
        return false;
    // True for the control itself and for any window inside it, since the click may land on a
    // child window. A control that does not exist, or has no window yet, never matches.
    auto within = [window](TWindow* control) {
        return control && control->Handle() &&
               (window == control->Handle() || IsChild(control->Handle(), window));
    };
    TMenuItem* panelMenu = nullptr;
    if (within(&Panel)) {
        panelMenu = FindMenuItem(L"miCopy");
        // The menu is shown straight from here and not through Tools, so its information items are
        // filled in first.
        FillInfoMenu(panelMenu);
    } else if (within(&tbPanel) || within(&lcdPanel)) {
        panelMenu = FindMenuItem(L"mnView");
    }
    if (!panelMenu)
        return false;
    // These macros keep the sign, which matters on monitors to the left of or above the main one:
    // an x of -100 read as an unsigned word would become 65436.
    POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // From the keyboard (-1, -1): at the corner of the control that has the
    // focus (the request may come from a parent that passed it on).
    if (point.x == -1 && point.y == -1) {
        HWND focus = GetFocus();
        // The focused control is used only if it is the requesting window or lies inside it.
        // Otherwise the menu opens at the requesting window itself, 8 pixels in from its upper
        // left corner.
        HWND control = focus && (focus == window || IsChild(window, focus)) ? focus : window;
        RECT place = {};
        GetWindowRect(control, &place);
        point = {place.left + 8, place.top + 8};
    }
    // The owner has to be the foreground window, or the menu might stay open when the user clicks
    // elsewhere.
    SetForegroundWindow(Handle());
    // Returns only after the menu has closed. Without TPM_RETURNCMD the choice is not returned but
    // reaches the main window as a command message, like one from the menu bar.
    TrackPopupMenuEx(panelMenu->Handle(), TPM_LEFTALIGN | TPM_LEFTBUTTON, point.x, point.y,
                     Handle(), nullptr);
    // An empty message that makes the owner's message loop turn once more after the menu, the
    // usual companion of the SetForegroundWindow call above.
    PostMessageW(Handle(), WM_NULL, 0, 0);
    return true;
}
