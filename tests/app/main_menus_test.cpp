// The main window's menus in this process over zrmpc and zrwavout: every
// item's caption and shortcut as the user sees them, the commands sent as the
// menus send them (WM_COMMAND) and pressed as keys, the menus built when they
// open, the tray menu, the shell calls and the send-to programs (a recorder
// program of ours stands in for the outside program).
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "app/frm_midi.h"
#include "app/frm_midi_menus.h"
#include "app/play_list_view.h"
#include "app/send_to.h"
#include "media/lyric_searcher.h"
#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/settings/reg_key.h"
#include "base/settings/settings_paths.h"
#include "gix/host/gix_system.h"
#include "base/settings/settings_records.h"
#include "base/shell/message_box.h"
#include "settings/config/cfg_dlg.h"
#include "settings/config/frm_dev.h"
#include "settings/config/cfg_dlg_host.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "tests/app/main_form_support.h"
#include "tests/app/main_window_owner.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/app/send_to_hooks.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/midi/midi_out_recorder.h"
#include "tests/midi/smf_builder.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application.h"
#include "ui/page_control.h"
#include "ui/screenshot.h"
#include "ui/status_bar.h"

namespace {

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                                        static_cast<int>(text.size()), &wide[0],
                                                        static_cast<int>(wide.size()))));
    return wide;
}

// Scripted answers of the message boxes, and what they asked.
std::vector<int> boxAnswers;
std::vector<std::wstring> boxTexts;
int WINAPI AnswerBox(HWND, const wchar_t* text, const wchar_t*, UINT) {
    boxTexts.push_back(text);
    if (boxAnswers.empty())
        return IDNO;
    const int answer = boxAnswers.front();
    boxAnswers.erase(boxAnswers.begin());
    return answer;
}

struct ShellCall {
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    int show;
};
std::vector<ShellCall> shellCalls;
HINSTANCE RecordShell(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                      const wchar_t*, int show) {
    shellCalls.push_back(
        {verb ? verb : L"", file ? file : L"", parameters ? parameters : L"", show});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}
std::vector<SHELLEXECUTEINFOW> shellExCalls;
std::vector<std::wstring> shellExFiles;
BOOL RecordShellEx(SHELLEXECUTEINFOW* info) {
    shellExCalls.push_back(*info);
    shellExFiles.push_back(info->lpFile ? info->lpFile : L"");
    return TRUE;
}

class MainMenus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application.Initialize();
        ZrAppInit();
        menuFace = new JapaneseMenuFace();
        // MIDI songs play on recorded ports that outlive every sequencer.
        midiPorts = new MidiOutRecorder({L"Dev0"});
        midiPorts->realClock = true;
        savedBoxes = ZrMessageBoxes;
    }
    static void TearDownTestSuite() {
        ZrMessageBoxes = savedBoxes;
        delete midiPorts;
        delete menuFace;
        ZrAppDone();
    }
    // Each test starts as a first start does: no settings, a program folder
    // with zrmpc, zrwavout (writing into an empty folder) and the recorder
    // program only, the main window made afresh. What one test chose (a
    // device, a tempo, a send-to program, a file in the program's folder, a
    // menu item left disabled) is no other test's starting point.
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
        RearmLibraryBindings();  // the window of an earlier test released them
        folders = new HostFolders();
        const std::wstring program = folders->program();
        Copy(Env(L"ORVAN_ZRMPC"), program + L"Plugins\\zrmpc\\", L"zrmpc.gix");
        Copy(Env(L"ORVAN_ZRWAVOUT"), program + L"Device\\zrwavout\\", L"zrwavout.gix");
        Copy(Env(L"ORVAN_RECORDER"), program + L"tools\\", L"recorder.exe");
        std::string out;
        for (wchar_t c : program + L"out\\")
            out += static_cast<char>(c);
        ZrCreateFolders((program + L"out\\").c_str(), true);
        WriteBytes(program + L"Device\\zrwavout\\zrwavout.gix.recipe",
                   "depths=16\nfolder=" + out + "\n");
        ZrMessageBoxes.show = AnswerBox;
        boxAnswers.clear();
        boxTexts.clear();
        MakeForm();
    }
    // The main window as a start makes it, its plug-ins listed.
    static void MakeForm() {
        MainWindowPtr made = StartMainWindow();
        ASSERT_TRUE(made);
        form = made.release();
    }
    // A MIDI song of two minutes with a note every 30 s (a minute without a
    // note would end the song there, and a song that ends at once stops by
    // itself), written in the scratch folder.
    static std::wstring WriteTwoMinuteMidiSong() {
        TrackBuilder track;
        track.Tempo(0, 500000).Event(0, {0x90, 60, 100});
        for (int n = 0; n < 3; ++n)
            track.Event(480 * 60, {0x80, 60, 0}).Event(0, {0x90, 60, 100});
        track.Event(480 * 60, {0x80, 60, 0}).End();
        const Bytes bytes = Smf(0, 480, {track});
        const std::wstring song = folders->root() + L"two minutes.mid";
        WriteBytes(song, std::string(bytes.begin(), bytes.end()));
        return song;
    }
    // A test that failed half-way leaves nothing to the next one: no song
    // playing (the stop answers a device error box still up), the scripted
    // boxes and ports that open, no window, settings or files.
    void TearDown() override {
        if (form) {
            Command(L"miStop");
            ZrMessageBoxes.show = AnswerBox;
            form->PrepareClose();
            delete form;
            form = nullptr;
        }
        midiPorts->failOpen.clear();
        delete folders;
        folders = nullptr;
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
    }

    // The command of the item, as the menu sends it.
    static void Command(const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        ASSERT_NE(item, nullptr) << name;
        SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
    }
    // The menu opening as Windows tells its owner.
    static void Open(const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        ASSERT_NE(item, nullptr) << name;
        SendMessageW(form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item->Handle()), 0);
    }
    // A key pressed with the modifiers held, as the message loop meets it,
    // in the window that has the focus (the form when none is given).
    static void Press(WORD key, bool ctrl, bool alt, HWND to = nullptr) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_MENU] = alt ? 0x80 : 0;
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        PostMessageW(to ? to : form->Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0);
        Application.ProcessMessages();
        keys[VK_CONTROL] = 0;
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    }
    static void ShowPlayListPage() {
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        ASSERT_NE(pages, nullptr);
        pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
    }
    static std::wstring Fixture(const wchar_t* name) {
        return Env(L"ORVAN_APP_FIXTURES") + L"\\" + name;
    }
    // The list of the two songs, the first playing (s1.mpc lasts 2 s,
    // long.mpc 150 s).
    static void PlayTwoSongs(const wchar_t* first = L"s1.mpc",
                             const wchar_t* second = L"long.mpc") {
        form->ProcessCommandLine(
            (L"/clear \"" + Fixture(first) + L"\" \"" + Fixture(second) + L"\"").c_str());
        ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 10000));
    }

    static inline TFrmMIDI* form = nullptr;
    static inline HostFolders* folders = nullptr;
    static inline MidiOutRecorder* midiPorts = nullptr;
    static inline JapaneseMenuFace* menuFace = nullptr;
    static inline ZrMessageBoxApi savedBoxes = {};
};

// Every item of the menu bar and the two list pop-ups, with the caption and
// the shortcut the user reads in the menu.
TEST_F(MainMenus, ItemsShowTheirCaptionsAndShortcuts) {
    const struct {
        const wchar_t* name;
        const wchar_t* caption;
        const wchar_t* shortCut;
    } items[] = {
        {L"miOpen", L"開く(&O)...", L"Ctrl+O"},
        {L"miSave", L"リストを上書き保存(&S)", L"Ctrl+S"},
        {L"miSaveAs", L"リストに名前をつけて保存(&A)...", L""},
        {L"miClose", L"リストを閉じる(&C)", L"Ctrl+N"},
        {L"miProp", L"プロパティ(&R)", L""},
        {L"miMMProp", L"マルチメディアのプロパティ(&M)", L""},
        {L"N42", L"設定フォルダの整理(&O)", L""},
        {L"miUninst", L"アンインストール用終了(&U)", L""},
        {L"miExit", L"Orvane Player の終了(&X)", L""},
        {L"miPlay", L"再生(&P)", L"Ctrl+P"},
        {L"miPause", L"一時停止／再開(&H)", L"Ctrl+H"},
        {L"miStop", L"停止(&E)", L"Ctrl+E"},
        {L"miFade", L"フェードアウト(&F)", L"Ctrl+Alt+F"},
        {L"miNext", L"次の曲(&N)", L"Alt+Right"},
        {L"miPrev", L"前の曲(&B)", L"Alt+Left"},
        {L"miSglRep", L"単曲リピート(&S)", L""},
        {L"miAllRep", L"全曲リピート(&R)", L""},
        {L"miSgl", L"単曲再生(&A)", L""},
        {L"miSeq", L"連続再生(&Q)", L""},
        {L"miRnd", L"ランダム再生(&R)", L""},
        {L"miMed", L"メドレー再生(&M)", L""},
        {L"miSkp", L"未再生の曲だけ再生(&K)", L""},
        {L"miEch", L"&Echo", L""},
        {L"miMid", L"&MIDI", L""},
        {L"miPM0", L" &Normal", L""},
        {L"miPM1", L" &Track17-32 to Port-B, 33-48 to Port-C...", L""},
        {L"miMov", L"&Video", L""},
        {L"mvAuto", L"自動（最小化時は音声のみ）(&A)", L""},
        {L"mvBoth", L"音声と映像(&B)", L""},
        {L"mvAudOnly", L"音声のみ(&M)", L""},
        {L"miTopMost", L"常に手前に表示(&T)", L""},
        {L"miTmp", L"&Tempo", L""},
        {L"miVol2", L"&Volume", L""},
        {L"miMax", L"Ma&x", L""},
        {L"miUp", L"&Up", L""},
        {L"miDown", L"&Down", L""},
        {L"miMute", L"&Mute", L""},
        {L"msiVol", L"&Visible", L""},
        {L"miRG", L"&ReplayGain", L""},
        {L"miDisG", L"&Disable", L""},
        {L"miTrkG", L"&TrackGain", L""},
        {L"miAlbG", L"&AlbumGain", L""},
        {L"miCF1", L"手動切替時クロスフェード(&C)", L""},
        {L"miCF2", L"自動切替時クロスフェード(&X)", L""},
        {L"miEchCfg", L"演奏設定(&C)", L""},
        {L"miLcd", L"液晶(&L)", L""},
        {L"miLcdCol", L"色(&C)", L""},
        {L"miLcdSiz", L"サイズ(&S)", L""},
        {L"miMini", L"常時 mini", L""},
        {L"miSpectrum", L"MIDI スペアナ(&A)", L""},
        {L"miFind", L"検索(&F)", L""},
        {L"miTaskTray", L"タスクトレイ(&T)", L""},
        {L"miVol", L"ボリューム(&V)", L""},
        {L"miFav", L"お気に入り(&F)", L""},
        {L"miWRD", L"&WRD", L"F11"},
        {L"miMedExpl", L"&Media エクスプローラ", L"F12"},
        {L"miRefresh", L"最新の情報に更新(&R)", L"F5"},
        {L"miCfg", L"環境設定(&C)...", L""},
        {L"miDev", L"デバイス設定(&D)...", L""},
        {L"miGix", L"プラグイン設定(&P)...", L""},
        {L"N29", L"関連付け設定(&A)...", L""},
        {L"A1", L"その他の設定(&O)", L""},
        {L"N53", L"ホットキー(&H)", L""},
        {L"M3U1", L"&M3U の保存形式", L""},
        {L"M3U2", L"拡張M3U(&E)", L""},
        {L"N51", L"相対パス(&R)", L""},
        {L"N52", L"ドライブレター省略(&D)", L""},
        {L"D2", L"既定値に戻す(&D)", L""},
        {L"miPlsTag", L"&PLS/TAG ファイル作成...", L""},
        {L"miVolCtrl", L"ボリュームコントロール(&V)", L""},
        {L"miCdpIni", L"&CDplayer.ini", L""},
        {L"miLyr", L"歌詞フォルダ(&L)", L""},
        {L"miCopy", L"コピー(&C)", L""},
        {L"N37", L"全てコピー(&A)", L""},
        {L"WAVE1", L"&WAVE Device", L""},
        {L"MIDI1", L"&MIDI Device", L""},
        {L"miCnt", L"目次(&C)", L""},
        {L"miTrb", L"トラブルシューティング(&T)", L""},
        {L"miFAQ", L"&FAQ", L""},
        {L"miDLL", L"&DLL", L""},
        {L"miPlg", L"プラグイン(&P)", L""},
        {L"miRdm", L"&Readme.txt", L""},
        {L"miHst", L"&History.txt", L""},
        {L"miPlgt", L"&Plugins\\Plugin.txt", L""},
        {L"miAbout", L"バージョン情報(&A)...", L""},
        // The play list's pop-up menu.
        {L"piDelSel", L"選択範囲(&D)", L"Del"},
        {L"piDelAll", L"すべて(リストを閉じる)(&C)", L"Ctrl+N"},
        {L"piDelMissing", L"存在しない曲(&E)", L""},
        {L"piCalcSelected", L"選択範囲(&S)", L"Shift+Enter"},
        {L"piCalcLength", L"未計算の曲(&L)", L"Ctrl+Enter"},
        {L"piReCalcLength", L"すべて(&A)", L"Ctrl+Shift+Enter"},
        {L"piBG", L"バックグラウンド(&B)", L""},
        {L"N64", L"しない(&N)", L""},
        {L"N65", L"表示領域のみ(&V)", L""},
        {L"N66", L"すべて(&A)", L""},
        {L"piSort", L"並べ替え(&S)", L""},
        {L"piPlsCol", L"カラム(&C)", L""},
        {L"MediaM2", L"Mediaエクスプローラ(&M)", L"Alt+M"},
        {L"piPlsProp", L"プロパティ(&R)", L"Alt+Enter"},
        {L"piPlsPlaying", L"再生中の曲に移動(&V)", L"Ins"},
        {L"piSglRep", L"単曲リピート(&S)", L""},
        {L"piAllRep", L"全曲リピート(&R)", L""},
        {L"piSgl", L"単曲再生(&A)", L""},
        {L"piSeq", L"連続再生(&Q)", L""},
        {L"piRnd", L"ランダム再生(&R)", L""},
        {L"piMed", L"メドレー再生(&M)", L""},
        {L"piSkp", L"未再生の曲だけ再生(&K)", L""},
        {L"piDone", L"再生済みにする(&C)", L""},
        {L"piNotYet", L"未再生にする(&U)", L""},
        {L"piDoneAll", L"すべて未再生にする(&F)", L"Ctrl+F2"},
        {L"piHPL", L"ヘルプ(&H)", L""},
        // The media explorer's pop-up menu.
        {L"piSinglePlay", L"再生(&S)", L""},
        {L"piAddAndPlay", L"追加＋再生(&P)", L"Ctrl+Enter"},
        {L"piAddToList", L"追加(&A)", L"Shift+Enter"},
        {L"piAddNew", L"新規に追加(&N)", L"Ctrl+Shift+Enter"},
        {L"piAddFav", L"お気に入りに追加(&D)", L"Ctrl+D"},
        {L"piProp", L"プロパティ(&R)", L"Alt+Enter"},
        {L"piMxPlaying", L"再生中の曲に移動(&V)", L"Ins"},
        {L"piRefresh", L"最新の情報に更新(&R)", L"F5"},
        {L"piMxCfg", L"設定(&C)", L""},
        {L"piRtAlw", L"タイトル: 常に取得", L""},
        {L"piRtArcOmt", L"タイトル: 圧縮ファイルは省略", L""},
        {L"piRtOmit", L"タイトル: 常に省略", L""},
        {L"piArcAll", L"圧縮ファイル: すべて検索", L""},
        {L"piArcLzh", L"圧縮ファイル: LZH/ZIP だけ検索", L""},
        {L"piArcOmt", L"圧縮ファイル: 検索しない", L""},
        {L"piArcFol", L"圧縮ファイルをフォルダ表示", L""},
        {L"piMultiLst", L"1ファイル複数曲を一覧表示", L""},
        {L"piMultiSong", L"1ファイル複数曲をフォルダ表示", L""},
        {L"piSubFol", L"サブフォルダ(1階層下)を検索", L""},
        {L"piRowSelect", L"行全体を選択", L""},
        {L"piAutColWid", L"カラム幅の自動調整", L""},
        {L"piDirWatch", L"フォルダの更新監視", L""},
        {L"piConfirm", L"新規に追加時確認", L""},
        {L"piDblClk", L"ダブルクリック時", L""},
        {L"psiSinglePlay", L"リストに追加しないで再生", L""},
        {L"psiAddAndPlay", L"リストに追加＋再生", L""},
        {L"piMxCol", L"カラム", L""},
        {L"D3", L"既定値に戻す(&D)", L""},
        {L"piHFV", L"ヘルプ(&H)", L""},
    };
    for (const auto& expected : items) {
        TMenuItem* item = form->FindMenuItem(expected.name);
        ASSERT_NE(item, nullptr) << expected.name;
        EXPECT_EQ(item->Caption(), expected.caption) << expected.name;
        EXPECT_EQ(ShortCutToText(item->ShortCut()), expected.shortCut) << expected.name;
        if (!item->Visible())
            continue;
        // What Windows shows: the caption, a tab and the shortcut.
        wchar_t shown[256] = L"";
        GetMenuStringW(item->ParentItem()->Handle(), item->Command(), shown, 256, MF_BYCOMMAND);
        std::wstring wanted = expected.caption;
        if (expected.shortCut[0])
            wanted += std::wstring(L"\t") + expected.shortCut;
        EXPECT_EQ(shown, wanted) << expected.name;
    }
    // The tag-file maker follows its setting; the association tool shows only
    // while its program exists.
    EXPECT_EQ(form->FindMenuItem(L"miPlsTag")->Visible(), form->Options().PLS2TAG != 0);
    Open(L"mnTool");
    EXPECT_FALSE(form->FindMenuItem(L"N29")->Visible());

    SetForegroundWindow(form->Handle());
    Settle(100);
    ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\main_window_menus.png").c_str());
}

// Commands that change a setting, sent as their menu items send them.
TEST_F(MainMenus, CommandsChangeTheirSettings) {
    const ZrOptions& o = form->Options();
    const struct {
        const wchar_t* name;
        std::function<int()> value;
        int after;  // -1: the value toggles
    } cases[] = {
        {L"miSglRep", [&] { return int(o.SingleRepeat); }, -1},
        {L"piSglRep", [&] { return int(o.SingleRepeat); }, -1},
        {L"miAllRep", [&] { return int(o.Repeat); }, -1},
        {L"piAllRep", [&] { return int(o.Repeat); }, -1},
        {L"miRnd", [&] { return o.PlayMode; }, 1},
        {L"miMed", [&] { return o.PlayMode; }, 2},
        {L"piSgl", [&] { return o.PlayMode; }, 3},
        {L"miSeq", [&] { return o.PlayMode; }, 0},
        {L"miSkp", [&] { return int(o.SkipPlayDone); }, -1},
        {L"piSkp", [&] { return int(o.SkipPlayDone); }, -1},
        {L"miCF1", [&] { return int(o.CrossFade); }, -1},
        {L"miCF2", [&] { return int(o.CrossFade2); }, -1},
        {L"miEch", [&] { return int(o.EchoOnOff); }, -1},
        {L"miTrkG", [&] { return o.ReplayGain; }, 1},
        {L"miDisG", [&] { return o.ReplayGain; }, 0},
        {L"miAlbG", [&] { return o.ReplayGain; }, 2},
        {L"miVol", [&] { return int(o.VolVisible); }, -1},
        {L"msiVol", [&] { return int(o.VolVisible); }, -1},
        {L"miFind", [&] { return int(o.FindVisible); }, -1},
        {L"miFav", [&] { return int(o.FavVisible); }, -1},
        {L"miSpectrum", [&] { return int(o.LCDSpectrum); }, -1},
        {L"miMini", [&] { return int(o.LCDMinimized); }, -1},
        {L"miLcd", [&] { return int(o.LCDVisible); }, -1},
        {L"miLcd", [&] { return int(o.LCDVisible); }, -1},
        {L"miTaskTray", [&] { return int(o.ShowTaskTray); }, -1},
        {L"miTaskTray", [&] { return int(o.ShowTaskTray); }, -1},
        {L"miWRD", [&] { return int(o.ShowWrd); }, -1},
        {L"mvBoth", [&] { return o.Movie; }, 1},
        {L"mvAudOnly", [&] { return o.Movie; }, 0},
        {L"mvAuto", [&] { return o.Movie; }, -1},
        {L"miTopMost", [&] { return int(o.MovTopMost); }, -1},
        {L"miPM1", [&] { return o.PortMode; }, 1},
        {L"miPM0", [&] { return o.PortMode; }, 0},
        {L"M3U2", [&] { return o.M3USaveFlag & 1; }, 1},
        {L"N51", [&] { return o.M3USaveFlag & 2; }, 2},
        {L"N52", [&] { return o.M3USaveFlag & 4; }, 4},
        {L"N53", [&] { return int(o.HotKeyEnable); }, -1},
        {L"N53", [&] { return int(o.HotKeyEnable); }, -1},
        {L"miMute", [&] { return o.VolValue; }, 0},
        {L"miUp", [&] { return o.VolValue; }, 5},
        {L"miUp", [&] { return o.VolValue; }, 10},
        {L"miDown", [&] { return o.VolValue; }, 5},
        {L"miMax", [&] { return o.VolValue; }, 100},
    };
    for (const auto& c : cases) {
        const int before = c.value();
        Command(c.name);
        const int wanted = c.after == -1 && c.name != std::wstring(L"mvAuto") ? !before : c.after;
        EXPECT_EQ(c.value(), wanted) << c.name;
    }
    // The volume step shows in the caption, and the caption comes back.
    wchar_t caption[256] = L"";
    GetWindowTextW(form->Handle(), caption, 256);
    EXPECT_NE(std::wstring(caption).find(L"(Vol=100)"), std::wstring::npos) << caption;
    EXPECT_TRUE(PumpUntil(
        [] {
            wchar_t text[256] = L"";
            GetWindowTextW(form->Handle(), text, 256);
            return std::wstring(text).find(L"(Vol=") == std::wstring::npos;
        },
        3000));

    // With the settings dialog open on its effect page, the echo goes
    // through its box.
    Command(L"miEchCfg");
    TCfgDlg* dialog = TCfgDlg::Current();
    ASSERT_NE(dialog, nullptr);
    TWindow* echoBox = dialog->FindControl(L"cbEcho");
    ASSERT_NE(echoBox, nullptr);
    const int echo = o.EchoOnOff;
    Command(L"miEch");
    EXPECT_NE(o.EchoOnOff, echo);
    EXPECT_EQ(SendMessageW(echoBox->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED, o.EchoOnOff != 0);
    dialog->Close();
    PumpUntil([] { return TCfgDlg::Current() == nullptr; }, 3000);

    // The defaults of the other settings come back after Yes only.
    boxAnswers = {IDNO, IDYES};
    Command(L"D2");
    EXPECT_EQ(o.M3USaveFlag, 7);
    Command(L"D2");
    EXPECT_EQ(o.M3USaveFlag, 0);
    EXPECT_EQ(boxTexts.size(), 2u);
}

// The menus that are made when they open check what is in use, and their
// items act.
TEST_F(MainMenus, MenusBuiltWhenOpenedActOnTheirItems) {
    const ZrOptions& o = form->Options();
    Open(L"miPlay2");
    EXPECT_EQ(form->FindMenuItem(L"miEch")->Checked(), o.EchoOnOff != 0);

    Open(L"miTmp");
    TMenuItem* tempo = form->FindMenuItem(L"miTmp");
    ASSERT_EQ(tempo->Count(), 18u);
    EXPECT_EQ(tempo->Items(0)->Caption(), L"&0 x2.0");
    EXPECT_EQ(tempo->Items(15)->Caption(), L"&F x0.5");
    EXPECT_TRUE(tempo->Items(8)->Checked());
    EXPECT_TRUE(tempo->Items(8)->Default());
    TMenuItem* pitch = tempo->Items(17);
    // zrwavout changes the pitch with the speed.
    EXPECT_EQ(pitch->Caption(), L"再生速度を変えずに音程を変更(&P)");
    ASSERT_EQ(pitch->Count(), 6u);
    EXPECT_EQ(pitch->Items(5)->Caption(), L"Quality Level &5");
    SendMessageW(form->Handle(), WM_COMMAND, tempo->Items(10)->Command(), 0);
    EXPECT_TRUE(tempo->Items(10)->Checked());
    EXPECT_FALSE(tempo->Items(8)->Checked());
    SendMessageW(form->Handle(), WM_COMMAND, pitch->Items(2)->Command(), 0);
    EXPECT_EQ(o.PitchScaler, 2);
    Open(L"miTmp");
    EXPECT_EQ(tempo->Count(), 18u) << "built once";

    Open(L"miMid");
    TMenuItem* midi = form->FindMenuItem(L"miMid");
    ASSERT_EQ(midi->Count(), 2u + 1u + 11u);
    EXPECT_EQ(midi->Items(3)->Caption(), L" &0 Normal");
    EXPECT_EQ(midi->Items(13)->Caption(), L" &A CM64 Emulation");
    EXPECT_TRUE(midi->Items(3)->Checked());
    SendMessageW(form->Handle(), WM_COMMAND, midi->Items(6)->Command(), 0);
    EXPECT_EQ(o.MapMode, 3);

    Open(L"miMov");
    TMenuItem* video = form->FindMenuItem(L"miMov");
    EXPECT_EQ(video->Items(4)->Caption(), L"&0 width=前回と同じ");
    EXPECT_EQ(video->Items(5)->Caption(), L"&1 width=320");
    EXPECT_EQ(video->Items(14)->Caption(), L"&K 50%");
    EXPECT_EQ(video->Items(18)->Caption(), L"&O 300%");
    EXPECT_TRUE(video->Items(4)->Checked());
    SendMessageW(form->Handle(), WM_COMMAND, video->Items(7)->Command(), 0);
    EXPECT_EQ(o.MovSize3, 640);

    Open(L"miLcdCol");
    TMenuItem* colors = form->FindMenuItem(L"miLcdCol");
    ASSERT_EQ(colors->Count(), 18u);
    EXPECT_EQ(colors->Items(3)->Caption(), L"&3 MIDI (XG)");
    SendMessageW(form->Handle(), WM_COMMAND, colors->Items(3)->Command(), 0);
    EXPECT_EQ(o.LCDColor, 1);

    // The display heights, named by the rows they reach.
    Open(L"miLcdSiz");
    TMenuItem* sizes = form->FindMenuItem(L"miLcdSiz");
    ASSERT_EQ(sizes->Count(), 9u);
    EXPECT_EQ(sizes->Items(0)->Caption(), L"mini");
    EXPECT_EQ(sizes->Items(2)->Caption().substr(0, 3), L"&2 ");
    SendMessageW(form->Handle(), WM_COMMAND, sizes->Items(2)->Command(), 0);
    EXPECT_EQ(o.LCDHeightIndex, 2);
    Open(L"miLcdSiz");
    EXPECT_TRUE(sizes->Items(2)->Checked());

    Open(L"miRG");
    EXPECT_TRUE(form->FindMenuItem(L"miAlbG")->Checked() == (o.ReplayGain == 2));

    // The device menus list zrwavout's devices and the MIDI templates.
    Open(L"mnTool");
    TMenuItem* wave = form->FindMenuItem(L"WAVE1");
    ASSERT_GE(wave->Count(), 2u);
    EXPECT_EQ(wave->Items(0)->Caption().substr(0, 3), L"&A ");
    EXPECT_EQ(wave->Items(1)->Caption().substr(0, 3), L"&B ");
    EXPECT_NE(wave->Items(0)->Caption().find(L": "), std::wstring::npos);
    TMenuItem* midiDevices = form->FindMenuItem(L"MIDI1");
    ASSERT_GE(midiDevices->Count(), 10u);
    EXPECT_EQ(midiDevices->Items(0)->Caption().substr(0, 3), L"&0 ");
    EXPECT_EQ(midiDevices->Items(9)->Caption().substr(0, 3), L"&9 ");

    // The second device while a song plays (its first device open): the
    // song goes on there.
    PlayTwoSongs();
    ASSERT_TRUE(PumpUntil([] { return form->PlayPosition() > 1000; }, 10000));
    SendMessageW(form->Handle(), WM_COMMAND, wave->Items(1)->Command(), 0);
    EXPECT_TRUE(
        PumpUntil([] { return FileExists(folders->program() + L"out\\zrwavout-2.wav"); }, 10000));
    EXPECT_EQ(form->PlayState(), 1);
    Open(L"mnTool");
    EXPECT_TRUE(form->FindMenuItem(L"WAVE1")->Items(1)->Checked());
    Command(L"miStop");
}

// Playback commands from the menus and as keys.
TEST_F(MainMenus, PlaybackCommandsAndTheirKeys) {
    if (form->Options().SkipPlayDone)
        Command(L"miSkp");
    PlayTwoSongs();
    Command(L"miPause");
    EXPECT_EQ(form->PlayState(), 2);
    Command(L"miPause");
    EXPECT_EQ(form->PlayState(), 1);
    Command(L"miNext");
    EXPECT_TRUE(PumpUntil([] { return form->CurrentItem() == Fixture(L"long.mpc"); }, 5000));
    Command(L"miPrev");
    EXPECT_TRUE(PumpUntil([] { return form->CurrentItem() == Fixture(L"s1.mpc"); }, 5000));
    Command(L"miStop");
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 3000));
    Command(L"miPlay");
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 5000));

    // The accelerators of the menu bar.
    Press('H', true, false);
    EXPECT_EQ(form->PlayState(), 2) << "Ctrl+H";
    Press('H', true, false);
    EXPECT_EQ(form->PlayState(), 1) << "Ctrl+H";
    Press(VK_RIGHT, false, true);
    EXPECT_TRUE(PumpUntil([] { return form->CurrentItem() == Fixture(L"long.mpc"); }, 5000))
        << "Alt+Right";
    Press(VK_LEFT, false, true);
    EXPECT_TRUE(PumpUntil([] { return form->CurrentItem() == Fixture(L"s1.mpc"); }, 5000))
        << "Alt+Left";
    const int wrd = form->Options().ShowWrd;
    Press(VK_F11, false, false);
    EXPECT_NE(form->Options().ShowWrd, wrd) << "F11";
    Press('E', true, false);
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 3000)) << "Ctrl+E";
    Press('P', true, false);
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 5000)) << "Ctrl+P";
    // F2 fades the song out to a stop, as the menu's fade-out does (the
    // window's own keys act while it is the foreground window).
    SetForegroundWindow(form->Handle());
    Press(VK_F2, false, false);
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 10000)) << "F2";
    Press('P', true, false);
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 5000)) << "Ctrl+P";

    // Closing the list asks first; No keeps it, Yes empties it (Ctrl+N).
    boxAnswers = {IDNO};
    Command(L"piDelAll");
    EXPECT_EQ(form->ListCount(), 2);
    boxAnswers = {IDYES};
    Press('N', true, false);
    EXPECT_EQ(form->ListCount(), 0);
    ASSERT_EQ(boxTexts.size(), 2u);
    EXPECT_EQ(boxTexts[1], L"演奏リストを閉じますか？");
    // The previous and next commands follow the list.
    EXPECT_FALSE(form->FindMenuItem(L"miNext")->Enabled());
    EXPECT_FALSE(form->FindMenuItem(L"miPrev")->Enabled());
    Command(L"miStop");
}

// The stop command ends a MIDI song at once: one playing on its ports, and
// one whose ports cannot be opened while the real device error box is up
// (Cancel is answered for the user; the ports are tried first so that the
// second case opens them afresh).
TEST_F(MainMenus, StopEndsAMidiSongAtOnce) {
    const std::wstring song = WriteTwoMinuteMidiSong();
    auto box = [] { return OwnBox(L"MIDI Device Error"); };
    auto noteSent = [] {
        for (const MidiOutRecorder::Sent& sent : midiPorts->Messages())
            if (sent.bytes.size() == 3 && sent.bytes[0] == 0x90 && sent.bytes[2])
                return true;
        return false;
    };
    const struct {
        const char* what;
        bool portsOpen;
    } cases[] = {{"device box up", false}, {"ports open", true}};
    for (const auto& c : cases) {
        midiPorts->failOpen = c.portsOpen ? std::vector<int>{} : std::vector<int>{-1};
        midiPorts->Clear();
        ZrMessageBoxes = savedBoxes;
        form->ProcessCommandLine((L"/clear \"" + song + L"\"").c_str());
        // The start resets take a while on a loaded machine before the first
        // note goes out.
        if (c.portsOpen)
            ASSERT_TRUE(PumpUntil([&] { return form->PlayState() == 1 && noteSent(); }, 30000))
                << c.what;
        else
            ASSERT_TRUE(PumpUntil([&] { return box() && IsWindowVisible(box()); }, 30000))
                << c.what;
        EXPECT_EQ(form->PlayLength(), 120000) << c.what;
        // At once: the box is answered, not waited out (the stop would give up
        // after 10 s, the box after 15 s). Under Wine and a display without a
        // window manager a box takes about 2 s to go.
        const DWORD start = GetTickCount();
        Command(L"miStop");
        EXPECT_LT(GetTickCount() - start, 8000u) << c.what;
        EXPECT_TRUE(PumpUntil([] { return form->PlayState() != 1; }, 3000)) << c.what;
        EXPECT_EQ(box(), nullptr) << c.what;
        EXPECT_EQ(noteSent(), c.portsOpen) << c.what;
        ZrMessageBoxes.show = AnswerBox;
    }
}

// A click as the mouse gives it, without waiting: the menu's own loop,
// when one is up, takes it.
void MouseClick(POINT point) {
    INPUT input[3] = {};
    for (DWORD n = 0; n < 3; ++n) {
        input[n].type = INPUT_MOUSE;
        input[n].mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input[n].mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input[n].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    input[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    input[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    SendInput(3, input, sizeof(INPUT));
}

// The Play menu dropped down by a click on the menu bar, and 再生 clicked
// in it, with the mouse: offered (not greyed) and playing, whenever songs
// wait in the list: stopped, after the last song ended, at a start.
TEST_F(MainMenus, PlayFromThePlayMenuPlaysWhileStopped) {
    static MENUITEMINFOW playItem;
    static RECT playPlace;
    auto clickPlay = [](const char* what) {
        SetForegroundWindow(form->Handle());
        Settle(100);
        RECT bar = {};
        ASSERT_TRUE(GetMenuItemRect(form->Handle(), GetMenu(form->Handle()), 1, &bar)) << what;
        playItem = {};
        playPlace = {};
        // Looked at once the menu is up, then clicked where the item shows.
        const UINT_PTR look = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (playPlace.right > 0 || !menu || !IsWindowVisible(menu))
                return;
            HMENU items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
            playItem.cbSize = sizeof(playItem);
            playItem.fMask = MIIM_STATE | MIIM_ID;
            GetMenuItemInfoW(items, 0, TRUE, &playItem);
            GetMenuItemRect(nullptr, items, 0, &playPlace);
            MouseClick(
                {(playPlace.left + playPlace.right) / 2, (playPlace.top + playPlace.bottom) / 2});
        });
        MouseClick({(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2});
        PumpUntil([] { return playPlace.right > 0 && MenusUp() == 0; }, 5000);
        KillTimer(nullptr, look);
        if (MenusUp())
            EndMenu();
        ASSERT_GT(playPlace.right, 0) << what << ": the menu came up";
        EXPECT_EQ(playItem.wID, form->FindMenuItem(L"miPlay")->Command()) << what;
        EXPECT_EQ(playItem.fState & MFS_DISABLED, 0u) << what << ": 再生 is offered";
        EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 10000)) << what;
    };
    // Songs added without playing at a first start: nothing is open, the
    // list's first song plays.
    form->ProcessCommandLine(
        (L"/np /a \"" + Fixture(L"s1.mpc") + L"\" \"" + Fixture(L"s2.mpc") + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    clickPlay("songs added, nothing played");
    EXPECT_EQ(form->CurrentItem(), Fixture(L"s1.mpc"));
    Command(L"miStop");
    ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 3000));
    clickPlay("stopped");
    // To the list's end: the last song ends by itself (all repeat off).
    if (form->Options().Repeat)
        Command(L"miAllRep");
    Command(L"miNext");
    ASSERT_TRUE(PumpUntil([] { return form->CurrentItem() == Fixture(L"s2.mpc"); }, 5000));
    ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 15000));
    clickPlay("after the last song ended");
    Command(L"miStop");
    // The next start.
    form->PrepareClose();
    delete form;
    form = nullptr;
    MakeForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(PumpUntil([] { return form->ListCount() == 2; }, 5000));
    clickPlay("at the next start");
    Command(L"miStop");
}

// Single repeat on, then a command line that adds one song to play: single
// repeat goes off, the song plays once and the list goes on, for a MIDI song
// on the internal sequencer, a song of a decoder plug-in and a song of a
// player plug-in. The setting went off while the song took the loop along
// and played for ever.
TEST_F(MainMenus, ASongAddedToPlayEndsWithSingleRepeatTurnedOff) {
    // The player plug-in is listed as the window starts.
    form->PrepareClose();
    delete form;
    form = nullptr;
    Copy(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_player.gix",
         folders->program() + L"Player\\tply\\", L"gix_test_player.gix");
    WriteBytes(folders->program() + L"Player\\tply\\gix_test_player.gix.recipe",
               "exts=.tply\nlength=2500\n");
    MakeForm();
    ASSERT_NE(form, nullptr);
    TrackBuilder track;
    track.Tempo(0, 500000).Event(0, {0x90, 60, 100}).Event(1200, {0x80, 60, 0}).End();
    const Bytes midi = Smf(0, 480, {track});
    const std::wstring midiSong = folders->root() + L"short.mid";
    WriteBytes(midiSong, std::string(midi.begin(), midi.end()));
    const std::wstring pluginSong = folders->root() + L"short.tply";
    WriteBytes(pluginSong, "song");
    const std::wstring next = Fixture(L"s2.mpc");
    if (!form->Options().Repeat)
        Command(L"miAllRep");
    const struct {
        const char* what;
        std::wstring song;
    } cases[] = {
        {"MIDI song on the sequencer", midiSong},
        {"decoder plug-in's song", Fixture(L"s1.mpc")},
        {"player plug-in's song", pluginSong},
    };
    for (const auto& c : cases) {
        form->ProcessCommandLine((L"/stop /clear /np /a \"" + next + L"\"").c_str());
        ASSERT_EQ(form->ListCount(), 1) << c.what;
        form->ProcessCommandLine(L"/r1");
        ASSERT_EQ(form->Options().SingleRepeat, 1) << c.what;
        form->ProcessCommandLine((L"/a \"" + c.song + L"\"").c_str());
        EXPECT_EQ(form->Options().SingleRepeat, 0) << c.what;
        ASSERT_TRUE(PumpUntil([&] { return form->CurrentItem() == c.song; }, 10000)) << c.what;
        // The song ends and the list's other song follows (all repeat on).
        EXPECT_TRUE(
            PumpUntil([&] { return form->CurrentItem() == next && form->PlayState() == 1; }, 20000))
            << c.what << ": state " << form->PlayState();
    }
    Command(L"miStop");
}

// A MIDI map mode or port mode chosen from the menu bar while a MIDI song
// plays opens the song again, and it plays on from where it was
// ("OnDeviceChange" of a first start: on from the position).
TEST_F(MainMenus, AMidiModeChosenWhileAMidiSongPlaysGoesOn) {
    const std::wstring song = WriteTwoMinuteMidiSong();
    midiPorts->failOpen = {};
    midiPorts->Clear();
    form->ProcessCommandLine((L"/clear \"" + song + L"\"").c_str());
    ASSERT_TRUE(
        PumpUntil([] { return form->PlayState() == 1 && form->PlayPosition() > 1000; }, 30000));
    // エフェクト > MIDI > the item's letter.
    const struct {
        const char* what;
        WPARAM key;
        std::function<bool()> chosen;
    } rows[] = {
        {"map mode 3 88Map", '3', [] { return form->Options().MapMode == 3; }},
        {"port mode Track17-32", 'T', [] { return form->Options().PortMode == 1; }},
    };
    for (const auto& row : rows) {
        const uint32_t before = form->PlayPosition();
        SetForegroundWindow(form->Handle());
        ASSERT_TRUE(ChooseFromMenuBar(form->Handle(), 'E', {{'M'}, {row.key}})) << row.what;
        EXPECT_TRUE(row.chosen()) << row.what;
        // On from where it was (a seek the sequencer makes as it starts).
        EXPECT_TRUE(PumpUntil(
            [&] { return form->PlayState() == 1 && form->PlayPosition() + 500 >= before; }, 10000))
            << row.what << ": state " << form->PlayState() << " at " << form->PlayPosition()
            << " ms, was at " << before;
    }
    Command(L"miStop");
}

int PlugInCount() {
    int count = 0;
    for (int n = 0; ZrGixManagers[n]; ++n)
        count += ZrGixManagers[n]->GetCount();
    return count;
}

BOOL CALLBACK CountTreeNodes(HWND window, LPARAM count) {
    wchar_t className[32] = L"";
    GetClassNameW(window, className, 32);
    if (wcscmp(className, WC_TREEVIEWW) == 0)
        *reinterpret_cast<int*>(count) += TreeView_GetCount(window);
    return TRUE;
}

// The refresh command. Asked by the user (key, menu bar, explorer menu) it
// re-reads the explorer tree (a folder made meanwhile shows, the folder
// watcher being off) and the play list's status bar; asked by the device
// window's button it looks for the plug-ins again (one copied in meanwhile
// is found) and the device window lists the new plug-in's devices. Either
// way the device menus are made again when next opened.
TEST_F(MainMenus, RefreshRereadsTheViewsOrLooksForThePlugInsAgain) {
    const std::wstring root = folders->root();
    const std::wstring music = root + L"refreshed";
    ZrCreateFolders(music.c_str(), true);
    form->ProcessCommandLine((L"/mx:\"" + music + L"\"").c_str());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return form->ExplorerTree() && !form->ExplorerTree()->IsBusy() &&
                   form->ExplorerTree()->GetSelectedPath() == music;
        },
        10000));
    TZrFolderView& tree = *form->ExplorerTree();
    tree.SetDirWatch(false);
    ShowPlayListPage();
    auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
    ASSERT_NE(status, nullptr);
    Command(L"miDev");
    TFrmDev* deviceWindow = TFrmDev::Current();
    ASSERT_NE(deviceWindow, nullptr);
    auto deviceNodes = [&] {
        int count = 0;
        EnumChildWindows(deviceWindow->Handle(), CountTreeNodes, reinterpret_cast<LPARAM>(&count));
        return count;
    };
    // Folders beside the one shown, as the refreshed tree lists them.
    auto listed = [&](const std::wstring& path) {
        const HTREEITEM parent = tree.ParentOf(tree.Selected());
        for (HTREEITEM node = tree.FirstChild(parent); node; node = tree.NextSibling(node))
            if (tree.GetNodePath(node) == path)
                return true;
        return false;
    };
    const std::wstring program = folders->program();
    Copy(Env(L"ORVAN_ZRMPC"), program + L"Plugins\\extra\\", L"extra.gix");
    Copy(Env(L"ORVAN_ZRWAVOUT"), program + L"Device\\extra\\", L"extra.gix");

    const struct {
        const char* what;
        std::function<void()> run;
        bool fromUser;
    } cases[] = {
        {"F5", [] { Press(VK_F5, false, false); }, true},
        {"miRefresh", [] { Command(L"miRefresh"); }, true},
        {"piRefresh", [] { Command(L"piRefresh"); }, true},
        {"device window's button",
         [&] {
             TWindow* button = deviceWindow->FindControl(L"btnRef");
             ASSERT_NE(button, nullptr);
             SendMessageW(button->Handle(), BM_CLICK, 0, 0);
         },
         false},
    };
    int made = 0;
    for (const auto& c : cases) {
        const std::wstring fresh = root + L"fresh" + std::to_wstring(++made);
        ZrCreateFolders(fresh.c_str(), true);
        const int plugIns = PlugInCount();
        const int nodes = deviceNodes();
        Open(L"mnTool");
        const DWORD menuRead = GetTickCount();
        ASSERT_GT(form->FindMenuItem(L"WAVE1")->Count(), 0u) << c.what;
        // The device lists are read again at most once a second: the device
        // window shows a new plug-in's devices when the menu's reading is
        // that old.
        if (!c.fromUser)
            PumpUntil([&] { return GetTickCount() - menuRead > 1100; }, 2000);
        status->SetPanelText(0, L"stale");
        c.run();
        EXPECT_TRUE(PumpUntil([&] { return !tree.IsBusy(); }, 10000)) << c.what;
        EXPECT_EQ(form->FindMenuItem(L"WAVE1")->Count(), 0u) << c.what;
        EXPECT_EQ(form->FindMenuItem(L"MIDI1")->Count(), 0u) << c.what;
        EXPECT_EQ(tree.GetSelectedPath(), music) << c.what;
        EXPECT_EQ(listed(fresh), c.fromUser) << c.what;
        EXPECT_EQ(status->PanelText(0) != L"stale", c.fromUser) << c.what;
        EXPECT_EQ(PlugInCount(), plugIns + (c.fromUser ? 0 : 2)) << c.what;
        EXPECT_EQ(deviceNodes() > nodes, !c.fromUser) << c.what;
    }
    deviceWindow->Close();
    PumpUntil([] { return TFrmDev::Current() == nullptr; }, 3000);
}

// Saving under the list's own name writes the M3U choices of the other
// settings menu and shows the list as saved in the status bar.
TEST_F(MainMenus, SaveWritesTheListWithTheM3uChoices) {
    const std::wstring folder = folders->root() + L"m3u\\";
    Copy(Fixture(L"s1.mpc"), folder, L"s1.mpc");
    const std::wstring list = folder + L"list.m3u";
    std::string song;
    for (wchar_t c : folder + L"s1.mpc")
        song += static_cast<char>(c);
    WriteBytes(list, song + "\r\n");
    form->ProcessCommandLine((L"/clear \"" + list + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return form->ListCount() == 1; }, 10000));
    ASSERT_EQ(form->ListFileName(), list);
    ShowPlayListPage();
    auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
    ASSERT_NE(status, nullptr);
    boxAnswers = {IDYES};
    Command(L"D2");
    const struct {
        const wchar_t* item;  // the choice turned on for this save; null: none
        std::string written;
    } cases[] = {
        {nullptr, song + "\r\n"},
        {L"M3U2", "#EXTM3U\r\n#EXTINF:"},
        {L"N51", "s1.mpc\r\n"},
        {L"N52", song.substr(2) + "\r\n"},
    };
    for (const auto& c : cases) {
        if (c.item)
            Command(c.item);
        status->SetPanelText(1, L"updated");
        Press('S', true, false);
        const std::string text = ReadBytes(list);
        EXPECT_EQ(text.substr(0, c.written.size()), c.written) << text;
        EXPECT_EQ(status->PanelText(1), L"") << text;
        if (c.item)
            Command(c.item);
    }
    EXPECT_EQ(form->Options().M3USaveFlag, 0);

    // The list changed: opening another asks to save it first, and Cancel
    // leaves it as it is.
    auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    ASSERT_NE(view, nullptr);
    view->SelectOnly(0);
    view->DeleteSelected();
    boxAnswers = {IDCANCEL};
    boxTexts.clear();
    Command(L"miOpen");
    EXPECT_EQ(boxTexts, std::vector<std::wstring>{L"演奏リスト\r\n" + list +
                                                  L"\r\n\r\nの変更を保存しますか？"});
    EXPECT_EQ(form->ListFileName(), list);
}

// The pop-up menus as a user opens them: a right click on a row or a node
// (WM_RBUTTONDOWN/UP), Shift+F10 and the menu key with the focus on the view.
// The views sit on tab sheets, through which Wine's DefWindowProc passes the
// request on naming the sheet: each view opens its own menu.
TEST_F(MainMenus, PopUpMenusOpenOnARightClickShiftF10AndTheMenuKey) {
    PlayTwoSongs(L"long.mpc", L"s1.mpc");
    const std::wstring songs = Env(L"ORVAN_APP_FIXTURES");
    form->ProcessCommandLine((L"/mx:\"" + songs + L"\"").c_str());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return form->ExplorerTree() && !form->ExplorerTree()->IsBusy() &&
                   form->ExplorerTree()->GetSelectedPath() == songs &&
                   form->ExplorerList()->ItemCount() > 1;
        },
        20000));
    auto* list = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    ASSERT_NE(list, nullptr);
    TZrFileView* files = form->ExplorerList();
    TZrFolderView* tree = form->ExplorerTree();
    auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    ASSERT_NE(pages, nullptr);
    auto showPage = [&](const wchar_t* name) {
        pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(name)));
        Settle(100);
    };
    auto rowCentre = [](TListView* view, int row) {
        const RECT rect = view->RowRect(row);
        return POINT{rect.left + 30, (rect.top + rect.bottom) / 2};
    };
    HTREEITEM parentNode = tree->ParentOf(tree->Selected());
    ASSERT_NE(parentNode, nullptr);
    HTREEITEM grandparentNode = tree->ParentOf(parentNode);
    ASSERT_NE(grandparentNode, nullptr);
    // In the node's row, within the narrow tree's client area.
    auto nodeCentre = [&](HTREEITEM node) {
        RECT rect = {};
        TreeView_GetItemRect(tree->Handle(), node, &rect, FALSE);
        return POINT{tree->ClientRect().right / 2, (rect.top + rect.bottom) / 2};
    };
    // What tells the menus apart: an item only the play list's has, one only
    // the explorer's has.
    const std::wstring listItem = L"再生済みにする(&C)";
    const std::wstring explorerItem = L"最新の情報に更新(&R)";
    auto has = [](const std::vector<std::wstring>& captions, const std::wstring& caption) {
        for (const std::wstring& shown : captions)
            if (shown.compare(0, caption.size(), caption) == 0)
                return true;
        return false;
    };
    auto rightClickRow = [&](TListView* view, int row) {
        const POINT at = rowCentre(view, row);
        return MenuOpenedByRightClick(view->Handle(), at.x, at.y);
    };
    const struct {
        const char* what;
        const wchar_t* page;
        std::function<std::vector<std::wstring>()> input;
        TWindow* view;
        const std::wstring& item;
        std::function<bool()> selected;  // what the menu acts on
    } cases[] = {
        {"right click on the play list's second row", L"tsPlayList",
         [&] { return rightClickRow(list, 1); }, list, listItem,
         [&] { return list->Selection() == std::vector<int>{1}; }},
        {"Shift+F10 on the play list", L"tsPlayList",
         [&] { return MenuOpenedByKey(list->Handle(), MenuKey::ShiftF10); }, list, listItem,
         [&] { return list->Selection() == std::vector<int>{1}; }},
        {"menu key on the play list", L"tsPlayList",
         [&] { return MenuOpenedByKey(list->Handle(), MenuKey::Apps); }, list, listItem,
         [&] { return list->Selection() == std::vector<int>{1}; }},
        {"right click on the explorer's first row", L"tsFolderView",
         [&] { return rightClickRow(files, 0); }, files, explorerItem,
         [&] { return files->SelCount() == 1 && files->NextSelected(-1) == 0; }},
        {"Shift+F10 on the explorer's list", L"tsFolderView",
         [&] { return MenuOpenedByKey(files->Handle(), MenuKey::ShiftF10); }, files, explorerItem,
         [&] { return files->NextSelected(-1) == 0; }},
        {"menu key on the explorer's tree", L"tsFolderView",
         [&] { return MenuOpenedByKey(tree->Handle(), MenuKey::Apps); }, tree, explorerItem,
         [&] { return tree->GetSelectedPath() == songs; }},
        {"right click on the explorer's parent folder", L"tsFolderView",
         [&] {
             const POINT at = nodeCentre(parentNode);
             return MenuOpenedByRightClick(tree->Handle(), at.x, at.y);
         },
         tree, explorerItem, [&] { return tree->Selected() == parentNode; }},
        {"right click on the folder above it, the mouse moving while the button is down",
         L"tsFolderView",
         [&] {
             const POINT at = nodeCentre(grandparentNode);
             return MenuOpenedByRightClick(tree->Handle(), at.x, at.y,
                                           GetSystemMetrics(SM_CXDRAG) + 2);
         },
         tree, explorerItem, [&] { return tree->Selected() == grandparentNode; }},
    };
    for (const auto& c : cases) {
        showPage(c.page);
        bool selectedAtPopup = false;
        TPopupMenu& menu = c.view == list ? form->Menus().pmPls : form->Menus().pmFolView;
        auto prepare = menu.OnPopup;
        menu.OnPopup = [&](TMenuItem* item) {
            selectedAtPopup = c.selected();
            prepare(item);
        };
        const std::vector<std::wstring> captions = c.input();
        menu.OnPopup = prepare;
        EXPECT_TRUE(has(captions, c.item)) << c.what;
        EXPECT_EQ(menu.PopupComponent(), c.view) << c.what;
        EXPECT_TRUE(selectedAtPopup) << c.what;
    }
    ShowPlayListPage();
}

// The play list's menu from the settings dialog's button shows its length
// and column items only; a right click in the list shows it whole again.
TEST_F(MainMenus, PlayListMenuFromAButtonShowsOnlyItsLengthAndColumnItems) {
    static std::vector<std::wstring> shownItems;
    static std::vector<std::wstring> shownCalcItems;
    static int menuRows = 0;
    static std::wstring picture;
    auto inspectSoon = [] {
        shownItems.clear();
        shownCalcItems.clear();
        menuRows = 0;
        SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu)) {
                TMenuItem& list = form->Menus().pmPls;
                menuRows = GetMenuItemCount(list.Handle());
                for (size_t n = 0; n < list.Count(); ++n)
                    if (list.Items(n)->Visible())
                        shownItems.push_back(list.Items(n)->name);
                TMenuItem* calc = form->FindMenuItem(L"piCalc");
                for (size_t n = 0; n < calc->Count(); ++n)
                    if (calc->Items(n)->Visible())
                        shownCalcItems.push_back(calc->Items(n)->name);
                if (!picture.empty())
                    ZrSaveWindowPng(menu, (ArtifactsFolder() + picture).c_str());
            }
            EndMenu();
        });
    };
    form->ShowSettingsDialog(ZrCfgPageOthers);
    TCfgDlg* dialog = TCfgDlg::Current();
    ASSERT_NE(dialog, nullptr);
    TWindow* button = dialog->FindControl(L"btnPls");
    ASSERT_NE(button, nullptr);
    picture = L"\\play_list_menu_from_button.png";
    inspectSoon();
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
    Application.ProcessMessages();
    EXPECT_EQ(shownItems, (std::vector<std::wstring>{L"piCalc", L"piPlsCol"}));
    EXPECT_EQ(shownCalcItems, (std::vector<std::wstring>{L"piBG"}));
    EXPECT_EQ(menuRows, 2);
    dialog->Close();
    PumpUntil([] { return TCfgDlg::Current() == nullptr; }, 3000);
    // Its items are there again for their shortcuts.
    EXPECT_TRUE(form->FindMenuItem(L"piPlsPlaying")->Visible());

    picture.clear();
    inspectSoon();
    TWindow* list = form->FindControl(L"view");
    ASSERT_NE(list, nullptr);
    ShowPlayListPage();
    PostRightClick(list->Handle(), 40, list->ClientRect().bottom / 2);
    PumpUntil([] { return menuRows > 0; }, 5000);
    EXPECT_EQ(menuRows, int(form->Menus().pmPls.Count()));
    EXPECT_EQ(shownCalcItems.size(), form->FindMenuItem(L"piCalc")->Count());
}

// The play list menu's shortcuts act while the list has the focus, and only
// then.
TEST_F(MainMenus, PlayListShortcutsActWhileTheListHasTheFocus) {
    // The long song plays throughout: the short one would end on a loaded
    // machine before the cases are through.
    auto playTwoSongs = [] { PlayTwoSongs(L"long.mpc", L"s1.mpc"); };
    playTwoSongs();
    auto* list = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    ASSERT_NE(list, nullptr);
    ShowPlayListPage();
    const std::wstring second = Fixture(L"s1.mpc");
    auto savedEx = zrShellExecuteEx;
    zrShellExecuteEx = RecordShellEx;
    const struct {
        const char* what;
        WORD key;
        bool alt;
        TWindow* focus;
        std::function<bool()> acted;
    } cases[] = {
        {"Ins", VK_INSERT, false, list, [&] { return list->Selection() == std::vector<int>{0}; }},
        {"Alt+Enter", VK_RETURN, true, list,
         [&] { return shellExFiles == std::vector<std::wstring>{second}; }},
        {"Ins elsewhere", VK_INSERT, false, form,
         [&] { return list->Selection() == std::vector<int>{0}; }},
        {"Alt+Enter elsewhere", VK_RETURN, true, form, [] { return !shellExFiles.empty(); }},
        {"Del", VK_DELETE, false, list, [] { return form->ListCount() == 1; }},
        {"Alt+M", 'M', true, list,
         [&] {
             return form->ExplorerTree() &&
                    form->ExplorerTree()->GetSelectedPath() + L"\\s1.mpc" == second;
         }},
    };
    for (const auto& c : cases) {
        if (form->ListCount() < 2)
            playTwoSongs();
        list->SelectOnly(1);
        shellExFiles.clear();
        c.focus->SetFocus();
        Press(c.key, false, c.alt, c.focus->Handle());
        EXPECT_EQ(PumpUntil(c.acted, c.focus == list ? 5000 : 300), c.focus == list) << c.what;
    }
    // The file menu's properties are the playing song's, not the selected one's.
    shellExFiles.clear();
    Command(L"miProp");
    EXPECT_EQ(shellExFiles, std::vector<std::wstring>{Fixture(L"long.mpc")});
    zrShellExecuteEx = savedEx;

    // Songs whose files have gone leave the list after Yes.
    const std::wstring gone = folders->root() + L"gone\\";
    Copy(Fixture(L"s1.mpc"), gone, L"gone.mpc");
    form->ProcessCommandLine(
        (L"/clear \"" + Fixture(L"s1.mpc") + L"\" \"" + gone + L"gone.mpc\"").c_str());
    ASSERT_TRUE(PumpUntil([] { return form->ListCount() == 2; }, 10000));
    ASSERT_TRUE(DeleteFileW((gone + L"gone.mpc").c_str()));
    boxAnswers = {IDNO, IDYES};
    boxTexts.clear();
    for (int expected : {2, 1}) {
        Open(L"pmPls");  // the menu as it opens: its items enabled by the list
        Command(L"piDelMissing");
        EXPECT_TRUE(PumpUntil([&] { return form->ListCount() == expected; }, 10000));
    }
    const std::wstring question = L"ファイルが存在しない曲を全て削除しますか？";
    EXPECT_EQ(boxTexts, (std::vector<std::wstring>{question, question}));
    Command(L"miStop");
}

// The tray icon's menu: shown at a click, its restore item named by the
// window's state; a second click within 500 ms shows nothing.
TEST_F(MainMenus, TrayMenuShowsOnceForTwoQuickClicks) {
    static int shown = 0;
    static std::wstring restoreCaption;
    shown = 0;
    restoreCaption.clear();
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (menu && IsWindowVisible(menu)) {
            ++shown;
            restoreCaption = form->FindMenuItem(L"piRestore")->Caption();
            ZrSaveWindowPng(menu, (ArtifactsFolder() + L"\\tray_menu.png").c_str());
        }
        EndMenu();
    });
    SendMessageW(form->Handle(), ZrMsgTrayIcon, 1, WM_RBUTTONUP);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(restoreCaption, L"最小化(&M)");
    SendMessageW(form->Handle(), ZrMsgTrayIcon, 1, WM_RBUTTONUP);
    EXPECT_EQ(shown, 1);
    // A right click in the play list opens its menu, prepared for the list.
    static bool listMenuShown = false;
    listMenuShown = false;
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HWND menu = FindWindowW(L"#32768", nullptr);
        listMenuShown = menu && IsWindowVisible(menu);
        EndMenu();
    });
    TWindow* list = form->FindControl(L"view");
    ASSERT_NE(list, nullptr);
    ShowPlayListPage();
    PostRightClick(list->Handle(), 40, list->ClientRect().bottom / 2);
    PumpUntil([] { return listMenuShown; }, 5000);
    EXPECT_TRUE(listMenuShown);
    EXPECT_EQ(form->FindMenuItem(L"piDelAll")->Enabled(), form->ListCount() > 0);
    EXPECT_EQ(form->FindMenuItem(L"piSort")->Count(), 8u) << "the sort menu is made once";

    // The tray menu's own items act as the play menu's.
    PlayTwoSongs();
    Command(L"piPause");
    EXPECT_EQ(form->PlayState(), 2);
    Command(L"piStop");
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 3000));
}

// The tool bar: its buttons with their hints side by side, its size from the
// bitmap, the buttons' commands and the drop-down menu that a quick second
// click does not show again.
TEST_F(MainMenus, ToolBarButtonsHintsSizesAndCommands) {
    const struct {
        const wchar_t* name;
        const wchar_t* hint;
        int width;
    } buttons[] = {
        {L"sbOpen", L"開く", 24},
        {L"sbSave", L"リストを保存", 24},
        {L"sp1", L"", 4},
        {L"sbPlay", L"再生(+Ctrl でフェードイン)", 24},
        {L"sbPause", L"一時停止／再開", 24},
        {L"sbStop", L"停止(+Ctrl  でフェードアウト)", 24},
        {L"sbPrev", L"前の曲", 24},
        {L"sbNext", L"次の曲", 24},
        {L"sp2", L"", 4},
        {L"sbTmp", L"テンポ", 24},
        {L"sbTmpT", L"テンポ", 12},
        {L"sbEff", L"エフェクト", 12},
        {L"sp3", L"", 4},
        {L"sbExpl", L"Explorer", 24},
        {L"sbVolCtrl", L"ボリュームコントロール", 24},
        {L"sbProp", L"プロパティ", 24},
        {L"sp4", L"", 4},
        {L"sbDev", L"デバイス設定", 24},
        {L"sbDevT", L"WAVEデバイス", 12},
        {L"sbMidDevT", L"MIDIデバイス", 12},
    };
    int left = 1;
    for (const auto& expected : buttons) {
        TSpeedButton* button = form->ToolButton(expected.name);
        ASSERT_NE(button, nullptr) << expected.name;
        EXPECT_EQ(form->ToolButtonHint(expected.name), expected.hint) << expected.name;
        const RECT place = button->BoundsRect();
        EXPECT_EQ(place.left, left) << expected.name;
        EXPECT_EQ(place.right - place.left, expected.width) << expected.name;
        EXPECT_EQ(place.bottom - place.top, 26) << expected.name;
        left = place.right + 1;
    }
    TWindow* bar = form->FindControl(L"tbPanel");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Height(), 32);
    EXPECT_EQ(form->ToolButtonHint(L"sbFind"), L"検索(F3)");
    EXPECT_EQ(form->ToolButtonHint(L"sbFindClose"), L"検索バーを閉じる");

    // A bitmap of 24 pictures of 30 x 30 makes the bar higher; one of the
    // wrong width falls back to the program's own of 24.
    const std::wstring good = folders->root() + L"tool30.bmp";
    const std::wstring bad = folders->root() + L"tool700.bmp";
    WriteToolBarBitmap(good, 720, 30);
    WriteToolBarBitmap(bad, 700, 30);
    // The favourites bar is as high as a button.
    form->ShowExplorerViews(nullptr);
    TWindow* favourites = form->FindControl(L"FavPanel");
    ASSERT_NE(favourites, nullptr);
    EXPECT_EQ(favourites->Height(), 26);
    form->SetToolBarBitmap(good, false, false);
    EXPECT_EQ(form->ToolBarButtonSize(), 30);
    EXPECT_EQ(bar->Height(), 34);
    EXPECT_EQ(form->ToolButton(L"sbOpen")->Height(), 32);
    EXPECT_EQ(favourites->Height(), 32);
    EXPECT_EQ(form->FindControl(L"sbDrv")->Height(), 32);
    form->SetToolBarBitmap(bad, false, false);
    EXPECT_EQ(form->ToolBarButtonSize(), 24);
    EXPECT_EQ(bar->Height(), 32);
    EXPECT_EQ(favourites->Height(), 26);
    form->SetToolBarBitmap(L"", false, false);

    // Buttons act as the user clicks them.
    auto click = [](const wchar_t* name) {
        HWND button = form->ToolButton(name)->Handle();
        SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    };
    PlayTwoSongs();
    EXPECT_TRUE(form->ToolButton(L"sbStop")->Enabled());
    click(L"sbPause");
    EXPECT_EQ(form->PlayState(), 2);
    click(L"sbPause");
    EXPECT_EQ(form->PlayState(), 1);
    click(L"sbStop");
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 3000));
    EXPECT_FALSE(form->ToolButton(L"sbStop")->Enabled());

    // The tempo's drop-down: a second click right after the menu closed
    // shows nothing; the tempo button brings the speed back to 100 %.
    static int menusShown = 0;
    menusShown = 0;
    auto endMenuSoon = [] {
        SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu))
                ++menusShown;
            EndMenu();
        });
    };
    endMenuSoon();
    click(L"sbTmpT");
    EXPECT_EQ(menusShown, 1);
    click(L"sbTmpT");
    Settle(250);
    EXPECT_EQ(menusShown, 1) << "the quick second click showed the menu again";
    Sleep(600);
    endMenuSoon();
    click(L"sbTmpT");
    EXPECT_EQ(menusShown, 2);
    TMenuItem* tempo = form->FindMenuItem(L"miTmp");
    SendMessageW(form->Handle(), WM_COMMAND, tempo->Items(0)->Command(), 0);
    EXPECT_TRUE(tempo->Items(0)->Checked());
    click(L"sbTmp");
    EXPECT_TRUE(tempo->Items(8)->Checked());
}

// Commands that hand over to the shell or to help.
TEST_F(MainMenus, ShellAndHelpCommands) {
    auto saved = zrShellExecute;
    zrShellExecute = RecordShell;
    const std::wstring program = folders->program();
    // The folder above the program's, as the user reads it: no "..".
    const std::wstring parent = folders->root();
    WriteBytes(parent + L"Readme.txt", "read me");
    ZrCreateFolders((program + L"Plugins").c_str(), true);
    WriteBytes(program + L"Plugins\\Plugin.txt", "plug-ins");
    const std::wstring tool = program + L"tools\\recorder.exe";
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"SearchPath", true));
        key.SetStr(L"zrmassoc", tool.c_str());
    }
    // The CD title file and the lyric folder that the search paths name.
    const std::wstring cdTitles = folders->root() + L"cdplayer.ini";
    WriteBytes(cdTitles, "[cd]\r\n");
    ZrSearchPathOptions paths;
    paths.LoadSave(true);
    wcsncpy(paths.cdplayer_ini, cdTitles.c_str(), 259);
    paths.LoadSave(false);
    const std::wstring lyrics = folders->root() + L"lyrics";
    ZrCreateFolders(lyrics.c_str(), true);
    ZrSetLyricFolder((lyrics + L"\\").c_str());
    wchar_t system[MAX_PATH] = L"";
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring volumeControl;
    for (const wchar_t* name : {L"\\sndvol32.exe", L"\\sndvol.exe"})
        if (FileExists(system + std::wstring(name)))
            volumeControl = system + std::wstring(name);
    // The association tool's item is there once the menu saw its program.
    Open(L"mnTool");
    const struct {
        const wchar_t* name;
        std::wstring file;  // empty: nothing is run
        std::wstring parameters;
        int show;
    } cases[] = {
        {L"miMMProp", L"control.exe", L"mmsys.cpl", SW_SHOWNA},
        {L"miRdm", parent + L"Readme.txt", L"", SW_SHOWNORMAL},
        {L"miPlgt", program + L"Plugins\\Plugin.txt", L"", SW_SHOWNORMAL},
        {L"miHst", L"", L"", 0},  // not installed: a box says so
        {L"N29", tool, L"", SW_SHOWNORMAL},
        {L"zr", L"https://orvanplay.example.org/", L"", SW_SHOWNORMAL},
        {L"miCdpIni", cdTitles, L"", SW_SHOWNORMAL},
        {L"miLyr", form->GetSendToProgram(0).path, L"\"" + lyrics + L"\"", SW_SHOWNORMAL},
        {L"miVolCtrl", volumeControl, L"", SW_SHOWNORMAL},
    };
    for (const auto& c : cases) {
        shellCalls.clear();
        MessageBoxRecorder boxes(IDOK);
        Command(c.name);
        if (c.file.empty()) {
            EXPECT_TRUE(shellCalls.empty()) << c.name;
            // A document that was not installed is named in a box.
            if (std::wstring(c.name) == L"miHst") {
                ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
                EXPECT_EQ(boxes.boxes[0].text, parent + L"History.txt\r\n\r\nが見つかりません。");
            }
            continue;
        }
        EXPECT_TRUE(boxes.boxes.empty()) << c.name;
        ASSERT_EQ(shellCalls.size(), 1u) << c.name;
        EXPECT_EQ(shellCalls[0].verb, L"open") << c.name;
        EXPECT_EQ(shellCalls[0].file, c.file) << c.name;
        EXPECT_EQ(shellCalls[0].parameters, c.parameters) << c.name;
        EXPECT_EQ(shellCalls[0].show, c.show) << c.name;
    }
    Open(L"mnTool");
    EXPECT_TRUE(form->FindMenuItem(L"N29")->Visible());
    zrShellExecute = saved;

    // Without a help file beside the program, each help item says so in a
    // box instead of doing nothing.
    for (const wchar_t* name : {L"miCnt", L"miTrb", L"miFAQ", L"miDLL", L"miPlg"}) {
        MessageBoxRecorder boxes(IDOK);
        Command(name);
        ASSERT_EQ(boxes.boxes.size(), 1u) << std::string(name, name + wcslen(name));
        EXPECT_EQ(boxes.boxes[0].caption, L"Orvane Player");
        EXPECT_EQ(boxes.boxes[0].text.find(L"ヘルプファイルがありません。\r\n\r\n" + parent +
                                           L"ORVANPLAY.CHM\r\n"),
                  0u);
    }

    std::vector<int64_t> contexts;
    auto savedHelp = Application.OnHelp;
    Application.OnHelp = [&](WORD command, int64_t data) {
        if (command == HELP_CONTEXT)
            contexts.push_back(data);
        return true;
    };
    for (const wchar_t* name :
         {L"miCnt", L"miTrb", L"miFAQ", L"miDLL", L"miPlg", L"piHPL", L"piHFV"})
        Command(name);
    Application.OnHelp = savedHelp;
    EXPECT_EQ(contexts, (std::vector<int64_t>{0, 40, 41, 42, 43, 31, 30}));
}

// The settings folder clean-up, answered Yes: every file of the settings
// folder goes but the plug-in caches and the favourites, which come back with
// their bytes; the mark beside a cache of a library being loaded goes too (a
// mark that stayed would keep that library failed at every start).
TEST_F(MainMenus, SettingsFolderCleanUpKeepsOnlyThePlugInCachesAndTheFavourites) {
    const std::wstring settings = ZrSettingsFolder;
    ASSERT_EQ(settings, folders->settings());
    ZrCreateFolders((settings + L"cache").c_str(), true);
    std::vector<std::pair<std::wstring, std::string>> kept;
    for (int n = 0; ZrGixManagers[n]; ++n) {
        for (uint32_t bits : {64u, 32u}) {
            wchar_t cache[MAX_PATH] = L"";
            ZrGetGixCacheFilePath(ZrGixManagers[n], cache, sizeof(cache), bits);
            kept.push_back({cache, "cache " + std::to_string(n) + " " + std::to_string(bits)});
        }
    }
    wchar_t favorites[MAX_PATH] = L"";
    ZrGetFavoritesFile(favorites, sizeof(favorites), false);
    kept.push_back({favorites, "favourites"});
    for (const auto& file : kept)
        WriteBytes(file.first, file.second);
    wchar_t marks[MAX_PATH] = L"";
    ZrChangeExt(marks, kept[0].first.c_str(), L".loading", sizeof(marks));
    const std::wstring gone[] = {marks, settings + L"cache\\default.zrmu", settings + L"other.txt"};
    for (const std::wstring& file : gone)
        WriteBytes(file, "gone");

    MessageBoxRecorder boxes(IDYES);
    Command(L"N42");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(settings), std::wstring::npos);
    for (const auto& file : kept)
        EXPECT_EQ(ReadBytes(file.first), file.second) << file.first;
    for (const std::wstring& file : gone)
        EXPECT_FALSE(FileExists(file)) << file;
}

// The tag-file maker's command shows its window, and the same one again.
TEST_F(MainMenus, TagMakerCommandShowsItsWindow) {
    // As the item is when its setting is on.
    form->FindMenuItem(L"miPlsTag")->SetEnabled(true);
    Command(L"miPlsTag");
    HWND window = FindWindowW(L"TFrmTag", nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    Command(L"miPlsTag");
    EXPECT_EQ(FindWindowW(L"TFrmTag", nullptr), window);
    ShowWindow(window, SW_HIDE);
    form->FindMenuItem(L"miPlsTag")->SetEnabled(form->Options().PLS2TAG != 0);
}

// Send-to parameters: the file command for a file, the folder command for a
// folder or a file without its own command; a path no file can have runs
// nothing.
TEST_F(MainMenus, SendToParametersForFilesAndFolders) {
    const std::wstring root = folders->root();
    const std::wstring file = root + L"a song.mpc";
    WriteBytes(file, "x");
    const std::wstring folder = root.substr(0, root.size() - 1);
    ZrSendToProgram both = {L"p", L"p.exe", L"/select, \"%1\"", L"\"%1\""};
    ZrSendToProgram folderOnly = {L"p", L"p.exe", L"", L"-d %1"};
    ZrSendToProgram fileOnly = {L"p", L"p.exe", L"-f %1 %1", L""};
    ZrSendToProgram none = {L"p", L"p.exe", L"", L""};
    const struct {
        const ZrSendToProgram* record;
        std::wstring path;
        bool run;
        std::wstring parameters;
    } cases[] = {
        {&both, file, true, L"/select, \"" + file + L"\""},
        {&both, file + L"::3", true, L"/select, \"" + file + L"\""},
        {&both, folder, true, L"\"" + folder + L"\""},
        {&folderOnly, file, true, L"-d \"" + folder + L"\""},
        {&fileOnly, file, true, L"-f \"" + file + L"\" \"" + file + L"\""},
        {&fileOnly, folder, false, L""},
        {&both, root + L"missing.mpc", false, L""},
        {&both, file + L"\" -evil \"", false, L""},
        {&none, file, true, L""},
    };
    for (const auto& c : cases) {
        std::wstring parameters = L"unchanged";
        EXPECT_EQ(ZrSendToParameters(*c.record, c.path.c_str(), &parameters), c.run) << c.path;
        EXPECT_EQ(parameters, c.parameters) << c.path;
    }

    // The built-in first program: the Explorer with the file selected.
    const ZrSendToProgram& first = form->GetSendToProgram(0);
    EXPECT_EQ(first.name, L"Explorer");
    EXPECT_EQ(first.path.substr(first.path.size() - 13), L"\\explorer.exe");
    EXPECT_EQ(first.fileCommand, L"/select, \"%1\"");
    EXPECT_EQ(first.folderCommand, L"\"%1\"");
    EXPECT_FALSE(form->FindMenuItem(L"piPlsSdTo2")->Visible());
}

// A send-to program from the play list's menu gets the selected song; the
// records are kept in the registry at the close.
TEST_F(MainMenus, SendToProgramReceivesTheSelectedSong) {
    const std::wstring recorder = folders->program() + L"tools\\recorder.exe";
    const std::wstring log = recorder + L".log";
    DeleteFileW(log.c_str());
    form->SetSendToProgram(1, L"", recorder.c_str(), L"-file %1", L"-folder \"%1\"");
    form->SetSendToProgram(2, L"Tag & Go", (recorder + L".missing").c_str(), L"%1", L"");
    EXPECT_EQ(form->GetSendToProgram(1).name, L"recorder");
    TMenuItem* second = form->FindMenuItem(L"piPlsSdTo2");
    EXPECT_EQ(second->Caption(), L"recorder(&T)");
    EXPECT_TRUE(second->Visible());
    EXPECT_EQ(form->FindMenuItem(L"piSdTo3")->Caption(), L"Tag && Go(&G)");

    PlayTwoSongs();
    Command(L"piPlsSdTo2");
    ASSERT_TRUE(PumpUntil([&] { return !ReadBytes(log).empty(); }, 10000));
    const std::wstring line = Utf8ToWide(ReadBytes(log));
    EXPECT_NE(line.find(L"-file \"" + Fixture(L"s1.mpc") + L"\""), std::wstring::npos) << line;
    // A program that is not there is not run.
    shellCalls.clear();
    auto saved = zrShellExecute;
    zrShellExecute = RecordShell;
    Command(L"piPlsSdTo3");
    zrShellExecute = saved;
    EXPECT_TRUE(shellCalls.empty());
    Command(L"miStop");

    // Properties: a CD track becomes its .cda file, a missing file and a
    // shell name go to the shell's sheet.
    auto savedEx = zrShellExecuteEx;
    zrShellExecuteEx = RecordShellEx;
    shellExCalls.clear();
    shellExFiles.clear();
    ZrShowFileProperties(form->Handle(), L"D:\\::AudioCD::3");
    ZrShowFileProperties(form->Handle(), L"C:\\no such\\song.mpc");
    ZrShowFileProperties(form->Handle(), L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    ZrShowFileProperties(form->Handle(), (Fixture(L"s1.mpc") + L"::2").c_str());
    zrShellExecuteEx = savedEx;
    ASSERT_EQ(shellExCalls.size(), 4u);
    EXPECT_EQ(shellExFiles[0], L"D:\\Track03.cda");
    EXPECT_EQ(shellExFiles[1], L"C:\\no such\\song.mpc");
    EXPECT_EQ(shellExCalls[1].fMask, ULONG(SEE_MASK_INVOKEIDLIST | SEE_MASK_FLAG_NO_UI));
    EXPECT_EQ(shellExCalls[2].fMask, ULONG(SEE_MASK_FLAG_NO_UI));
    EXPECT_EQ(shellExFiles[3], Fixture(L"s1.mpc"));
    EXPECT_EQ(std::wstring(shellExCalls[3].lpVerb ? L"properties" : L""), L"properties");

    // The tag library's sheet for an existing file, when the library is in
    // the program's folder; without it the shell's sheet.
    const std::wstring library = folders->program() + L"mp3infp.dll";
    shellExCalls.clear();
    zrShellExecuteEx = RecordShellEx;
    ZrShowFileProperties(form->Handle(), Fixture(L"s1.mpc").c_str());
    EXPECT_EQ(shellExCalls.size(), 1u) << "no library in the program's folder";
    ASSERT_TRUE(CopyFileW(Env(L"ORVAN_MP3INFP").c_str(), library.c_str(), FALSE));
    ZrShowFileProperties(form->Handle(), (Fixture(L"s1.mpc") + L"::2").c_str());
    zrShellExecuteEx = savedEx;
    EXPECT_EQ(shellExCalls.size(), 1u) << "the library showed the sheet";
    EXPECT_EQ(Utf8ToWide(ReadBytes(library + L".log")), L"1 " + Fixture(L"s1.mpc") + L"\n");
    EXPECT_FALSE(FileExists(Env(L"ORVAN_MP3INFP") + L".log"));

    // The close writes the three records under Name1..3 and the others.
    form->PrepareClose();
    delete form;
    form = nullptr;
    ZrRegKey key;
    ASSERT_TRUE(key.Open(L"SendTo", false));
    wchar_t text[260] = L"";
    EXPECT_STREQ(key.GetStr(L"Name1", text, sizeof(text)), L"Explorer");
    EXPECT_STREQ(key.GetStr(L"Path2", text, sizeof(text)), recorder.c_str());
    EXPECT_STREQ(key.GetStr(L"CmdFil2", text, sizeof(text)), L"-file %1");
    EXPECT_STREQ(key.GetStr(L"CmdFol2", text, sizeof(text)), L"-folder \"%1\"");
    EXPECT_STREQ(key.GetStr(L"Name3", text, sizeof(text)), L"Tag & Go");
    EXPECT_STREQ(key.GetStr(L"Name0", text, sizeof(text)), L"");
}

}  // namespace
