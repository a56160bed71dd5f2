// The main window in this process, closed and made again as the player's
// next start makes it: what the user chose in its menus is shown at the next
// start (the checked items, the play list view) and reaches the parts of the
// engine it drives (the play controller's sequencer settings, the settings
// the MIDI decoder plug-ins are given, the song-to-song logic); the play list
// remembered inside an archive is found again.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/frm_midi_menus.h"
#include "app/play_list_view.h"
#include "base/settings/reg_key.h"
#include "gix/host/decoder_manager.h"
#include "tests/app/main_form_support.h"

namespace {

std::string Ascii(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

int StoredInt(const wchar_t* name, const wchar_t* subkey = L"") {
    ZrRegKey key;
    if (!key.Open(subkey, false))
        return -12345;
    return key.GetInt(name, -12345);
}

std::wstring StoredText(const wchar_t* subkey, const wchar_t* name) {
    ZrRegKey key;
    wchar_t text[260] = {};
    if (key.Open(subkey, false))
        key.GetStr(name, text, sizeof(text));
    return text;
}

// A ustar archive of one file.
std::string TarOf(const std::string& name, const std::string& data) {
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    auto octal = [&](size_t at, size_t width, unsigned long long value) {
        char text[24];
        snprintf(text, sizeof(text), "%0*llo", int(width - 1), value);
        header.replace(at, width - 1, text);
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, data.size());
    octal(136, 12, 0);
    header[156] = '0';
    header.replace(257, 6, std::string("ustar\0", 6));
    header.replace(263, 2, "00");
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : header)
        sum += c;
    octal(148, 7, sum);
    std::string archive = header + data;
    archive.resize((archive.size() + 511) / 512 * 512 + 1024, '\0');
    return archive;
}

class MainFormRoundTrip : public MainForm {
protected:
    // A start of the main window: made, shown, its deferred start-up run.
    static TFrmMIDI* StartForm() {
        auto* form = new TFrmMIDI();
        form->ShowMain();
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000);
        Settle(200);
        return form;
    }
    // The normal close's saving, then the window goes.
    static void CloseForm(TFrmMIDI* form) {
        form->PrepareClose();
        delete form;
    }
    // The command of the item, as the menu sends it once it has opened.
    static void Command(TFrmMIDI* form, const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        ASSERT_NE(item, nullptr) << Ascii(name);
        SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
        Settle();
    }
    static void Open(TFrmMIDI* form, const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        ASSERT_NE(item, nullptr) << Ascii(name);
        SendMessageW(form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item->Handle()), 0);
    }
    static bool Checked(TFrmMIDI* form, const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        return item && item->Checked();
    }
    static TZrPlayListView* View(TFrmMIDI* form) {
        return dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    }
};

// One row per value set from a menu: before the close the user's choice,
// after the next start the window's item and the engine's state.
TEST_F(MainFormRoundTrip, MenuChoicesReachTheWindowAndTheEngineAtTheNextStart) {
    TFrmMIDI* form = StartForm();
    ZrMediaPlayer* controller = form->PlayController();
    // The MIDI menu: map mode "88Map" (its fourth item) and the second port mode.
    Open(form, L"miMid");
    Command(form, L"mapMode3");
    Command(form, L"miPM1");
    EXPECT_EQ(controller->GetSeqSettings().mapMode, 3);
    // The play list menu: lengths in the background for every entry.
    Command(form, L"N66");
    // The column menu: the kind column hidden, the paths shown whole.
    TMenuItem* columns = form->FindMenuItem(L"piPlsCol");
    ASSERT_NE(columns, nullptr);
    Open(form, L"piPlsCol");
    ASSERT_EQ(columns->Count(), 9u);
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(columns->Items(3)->Command(), 0), 0);
    Open(form, L"piPlsCol");
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(columns->Items(6)->Command(), 0), 0);
    Settle();
    ASSERT_EQ(View(form)->ColumnWidth(3), 0);
    ASSERT_FALSE(View(form)->compactPaths);
    // The video menu: audio only.
    Open(form, L"miMov");
    Command(form, L"mvAudOnly");
    CloseForm(form);

    EXPECT_EQ(StoredText(L"Effect", L"MapMode"), L"88Map");
    EXPECT_EQ(StoredInt(L"PortMode", L"Effect"), 1);
    EXPECT_EQ(StoredInt(L"CalcLength"), 2);
    EXPECT_EQ(StoredInt(L"PlsFilePathCompact"), 0);
    EXPECT_EQ(StoredInt(L"Movie"), 0);

    form = StartForm();
    controller = form->PlayController();
    struct Row {
        const char* what;
        bool shown;
        bool applied;
    };
    Open(form, L"miMid");
    Open(form, L"miMov");
    SendMessageW(form->Handle(), WM_INITMENUPOPUP,
                 reinterpret_cast<WPARAM>(form->Menus().pmPls.Handle()), 0);
    Open(form, L"piPlsCol");
    TMenuItem* shownColumns = form->FindMenuItem(L"piPlsCol");
    const Row rows[] = {
        {"map mode (MapMode)", Checked(form, L"mapMode3"),
         controller->GetSeqSettings().mapMode == 3 && ZrDecoderManager &&
             ZrDecoderManager->GetSeqSettings().mapMode == 3},
        {"port mode (PortMode)", Checked(form, L"miPM1"),
         controller->GetSeqSettings().portMode == 1 && ZrDecoderManager &&
             ZrDecoderManager->GetSeqSettings().portMode == 1},
        {"background lengths (CalcLength)", Checked(form, L"N66"), form->BackgroundCalcMode() == 2},
        {"hidden column (ColWidthL)", !shownColumns->Items(3)->Checked(),
         View(form)->ColumnWidth(3) == 0 && View(form)->ColumnWidth(0) > 0},
        {"whole paths (PlsFilePathCompact)", !shownColumns->Items(6)->Checked(),
         !View(form)->compactPaths},
        {"audio only (Movie)", Checked(form, L"mvAudOnly"), form->Options().Movie == 0},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(row.shown) << row.what << " not shown";
        EXPECT_TRUE(row.applied) << row.what << " not applied";
    }
    // The checked map mode chosen again leaves it as it is; another one
    // reaches both.
    Open(form, L"miMid");
    Command(form, L"mapMode5");
    EXPECT_EQ(controller->GetSeqSettings().mapMode, 5);
    EXPECT_EQ(ZrDecoderManager->GetSeqSettings().mapMode, 5);
    CloseForm(form);
    EXPECT_EQ(StoredText(L"Effect", L"MapMode"), L"8850Map");
}

// A song opened from the list after one that played alone is not alone:
// the next toggle of a play switch must not make it so, and the song runs
// on into the list; the close keeps it so.
TEST_F(MainFormRoundTrip, ASongOpenedFromTheListAfterOnePlayedAloneRunsOnIntoTheList) {
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetInt(L"SinglePlay", 1);  // the last run ended with a song played alone
        key.SetInt(L"Repeat", 0);
    }
    TFrmMIDI* form = StartForm();
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    SendMessageW(form->Handle(), WM_DROPFILES,
                 WPARAM(DropOf({fixtures + L"s1.mpc", fixtures + L"s2.mpc"})), 0);
    ASSERT_TRUE(PumpUntil([&] { return form->PlayState() == 1; }, 10000));
    EXPECT_NE(form->CurrentItem().find(L"s1.mpc"), std::wstring::npos);
    // Repeat on and off again: the play switches are handed over anew.
    Command(form, L"miAllRep");
    Command(form, L"miAllRep");
    EXPECT_TRUE(
        PumpUntil([&] { return form->CurrentItem().find(L"s2.mpc") != std::wstring::npos; }, 20000))
        << "the list stopped after its first song";
    Command(form, L"miStop");
    CloseForm(form);
    EXPECT_EQ(StoredInt(L"SinglePlay"), 0);
}

// The remembered play list is a member of an archive ("lists.tar>a.m3u8"):
// the next start finds it again.
TEST_F(MainFormRoundTrip, ARememberedPlayListInsideAnArchiveIsFoundAgain) {
    Copy(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix",
         folders->program() + L"UnArc\\test\\", L"gix_test_unarc.gix");
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    const std::wstring archive = Output() + L"lists.tar";
    WriteBytes(archive,
               TarOf("a.m3u8", Ascii(fixtures) + "s1.mpc\r\n" + Ascii(fixtures) + "s2.mpc\r\n"));
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetStr(L"ListFile_u", (archive + L">a.m3u8").c_str());
    }
    TFrmMIDI* form = StartForm();
    EXPECT_TRUE(PumpUntil([&] { return form->ListCount() == 2; }, 10000))
        << "entries: " << form->ListCount();
    EXPECT_EQ(form->ListFileName(), archive + L">a.m3u8");
    CloseForm(form);
}

}  // namespace
