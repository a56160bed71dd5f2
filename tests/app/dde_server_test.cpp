// The main window's DDE server in this process, driven by a real DDE client
// on a thread of its own (as a second start or another program): command
// lines are acknowledged at once even when what they do opens a box, and
// what comes while a box is up waits for it to close.
#include <windows.h>

#include <dde.h>

#include <psapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/main_form_support.h"
#include "base/settings/reg_key.h"
#include "base/shell/dde_link.h"
#include "app/play_list.h"
#include "app/play_list_files.h"
#include "gix/host/unarc_manager.h"
#include "tests/tools/player_driver.h"
#include "tests/tools/raw_dde_client.h"

namespace {

HDDEDATA CALLBACK IgnoreEverything(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

// A request for item in a clipboard format, as another program makes it:
// the bytes of the answer; false when no data came.
bool RequestIn(const wchar_t* item, UINT format, std::string* bytes) {
    DWORD instance = 0;
    if (DdeInitializeW(&instance, IgnoreEverything, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return false;
    HSZ service = DdeCreateStringHandleW(instance, L"Orvane Player", CP_WINUNICODE);
    HSZ name = DdeCreateStringHandleW(instance, item, CP_WINUNICODE);
    bool answered = false;
    if (HCONV conversation = DdeConnect(instance, service, service, nullptr)) {
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, name, format, XTYP_REQUEST,
                                             5000, nullptr);
        if (data) {
            bytes->resize(DdeGetData(data, nullptr, 0, 0));
            DdeGetData(data, reinterpret_cast<BYTE*>(bytes->data()), DWORD(bytes->size()), 0);
            DdeFreeDataHandle(data);
            answered = true;
        }
        DdeDisconnect(conversation);
    }
    DdeFreeStringHandle(instance, name);
    DdeFreeStringHandle(instance, service);
    DdeUninitialize(instance);
    return answered;
}

// How many movable memory blocks this process can still have: its table of
// them is of fixed size (under Wine 65,536), and every block left allocated
// takes one place of it for good.
int FreeMovableBlocks() {
    std::vector<HGLOBAL> blocks;
    while (blocks.size() < 200000) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
        if (!block)
            break;
        blocks.push_back(block);
    }
    for (HGLOBAL block : blocks)
        GlobalFree(block);
    return static_cast<int>(blocks.size());
}

// The resident anonymous memory of this process in KB: under Wine the
// memory counters read 0, and its Unix process's status file tells.
double ResidentKb() {
    HANDLE file = CreateFileW(L"Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        PROCESS_MEMORY_COUNTERS_EX counters = {};
        counters.cb = sizeof(counters);
        GetProcessMemoryInfo(GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters));
        return static_cast<double>(counters.PrivateUsage) / 1024.0;
    }
    std::string text(8192, '\0');
    DWORD got = 0;
    if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr))
        got = 0;
    CloseHandle(file);
    text.resize(got);
    const size_t at = text.find("RssAnon:");
    return at == std::string::npos ? 0 : atof(text.c_str() + at + 8);
}

class DdeServer : public MainForm {
protected:
    // Runs the client on its own thread while this one takes the main
    // window's messages; false when it has not ended within the time.
    bool RunClient(const std::function<void()>& client, DWORD milliseconds) {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            client();
            done = true;
        });
        const bool ended = PumpUntil([&] { return done.load(); }, milliseconds);
        thread.join();
        return ended;
    }
};

// A list file whose first song does not exist, added over DDE: its "not
// found" box opens from the addition. The sender is answered before the box
// opens, not when it is closed; a song added while the box is up waits for it
// (it was dropped); the list's entries and that song are all there once the
// box is answered, and the window is still up.
TEST_F(DdeServer, AnExecuteIsAnsweredAtOnceWhileTheBoxItOpensIsUp) {
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 20000));
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    const std::wstring list = Output() + L"first_missing.m3u";
    std::string text = "gone.mpc\n";
    for (const wchar_t* name : {L"s1.mpc", L"s2.mpc"}) {
        for (wchar_t c : fixtures + name)
            text += static_cast<char>(c);
        text += "\n";
    }
    WriteBytes(list, text);

    bool acknowledged = false;
    bool boxSeen = false;
    bool addAcknowledged = false;
    bool answered = false;
    bool boxStayed = false;
    std::wstring countDuringBox;
    std::wstring count;
    const bool ended = RunClient(
        [&] {
            acknowledged = player_driver::Execute((L"/a \"" + list + L"\"").c_str(), 10000);
            HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 30000);
            boxSeen = box != nullptr;
            if (!box)
                return;
            addAcknowledged =
                player_driver::Execute((L"/a /np \"" + fixtures + L"s3.mpc\"").c_str(), 10000);
            // The box stays, and the song waits for it.
            Sleep(500);
            boxStayed = IsWindow(box) != FALSE;
            player_driver::Request(L"ListCount", &countDuringBox, 5000);
            answered = player_driver::AnswerBox(player_driver::Caption(box).c_str(), IDOK, 10000);
            player_driver::WaitForAnswer(L"ListCount", L"4", 30000, &count);
        },
        120000);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(acknowledged) << "the execute was answered only once the box was closed";
    ASSERT_TRUE(boxSeen);
    EXPECT_TRUE(addAcknowledged);
    EXPECT_TRUE(boxStayed);
    EXPECT_NE(countDuringBox, L"4") << "the song was added while the box was up";
    EXPECT_TRUE(answered);
    EXPECT_EQ(count, L"4") << "the song added while the box was up was dropped";
    EXPECT_EQ(form->ListCount(), 4);
    Application.ProcessMessages();
    ASSERT_TRUE(IsWindow(form->Handle()));
    form->PrepareClose();
    delete form;
}

// A request is answered in ANSI text or UTF-16 text as asked; in any other
// format (the OEM code page's text, for one) there is no data rather than
// UTF-16 bytes under that format's number.
TEST_F(DdeServer, RequestsAreAnsweredInTheTwoTextFormatsOnly) {
    auto* form = new TFrmMIDI();
    struct Case {
        UINT format;
        bool answered;
        std::string bytes;
    } cases[] = {
        {CF_TEXT, true, std::string("Stop", 5)},
        {CF_UNICODETEXT, true, std::string("S\0t\0o\0p\0\0\0", 10)},
        {CF_OEMTEXT, false, ""},
        {CF_DIB, false, ""},
    };
    std::vector<bool> answered(std::size(cases));
    std::vector<std::string> bytes(std::size(cases));
    bool ready = false;
    const bool ended = RunClient(
        [&] {
            ready = player_driver::WaitForAnswer(L"Status", L"Stop", 30000);
            for (size_t i = 0; ready && i < std::size(cases); ++i)
                answered[i] = RequestIn(L"Status", cases[i].format, &bytes[i]);
        },
        60000);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(ready);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(answered[i], cases[i].answered) << cases[i].format;
        // The data may come in a block rounded up.
        EXPECT_EQ(bytes[i].substr(0, cases[i].bytes.size()), cases[i].bytes) << cases[i].format;
    }
    form->PrepareClose();
    delete form;
}

// A client that connects once and asks several items in that one
// conversation gets each item's own answer, and no data for an item that
// has none. The second request failed and the third got the second's answer:
// each request was answered twice, with its data and an acknowledgement.
TEST_F(DdeServer, EveryRequestOfOneConversationGetsItsOwnAnswer) {
    auto* form = new TFrmMIDI();
    const struct {
        const wchar_t* item;
        bool answered;
        const wchar_t* answer;
    } rows[] = {
        {L"Status", true, L"Stop"},  {L"ListCount", true, L"0"}, {L"Status", true, L"Stop"},
        {L"Title", false, L""},      {L"Length", true, L"-1"},   {L"ListCount", true, L"0"},
        {L"Version", true, nullptr}, {L"Status", true, L"Stop"},
    };
    std::vector<bool> answered(std::size(rows));
    std::vector<std::wstring> answers(std::size(rows));
    bool ready = false;
    const bool ended = RunClient(
        [&] {
            ready = player_driver::WaitForAnswer(L"Status", L"Stop", 30000);
            ZrDdeLink link;
            link.Connect(nullptr, L"Orvane Player", L"Orvane Player");
            for (size_t i = 0; ready && i < std::size(rows); ++i) {
                wchar_t* text = nullptr;
                answered[i] = link.Request(&text, rows[i].item, 5000);
                answers[i] = text ? text : L"";
                free(text);
            }
            link.Disconnect();
        },
        90000);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(ready);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answered[i], rows[i].answered)
            << std::string(answers[i].begin(), answers[i].end());
        if (rows[i].answer) {
            EXPECT_EQ(answers[i], rows[i].answer);
        }
    }
    EXPECT_NE(answers[6].find(L"0.1"), std::wstring::npos);
    form->PrepareClose();
    delete form;
}

// The extension items answer from their plug-in managers: "SupportExt" the
// songs' extensions (decoders, players), "SupportArc" the archive manager's,
// as another program reads them (UTF-16 text).
TEST_F(DdeServer, TheExtensionItemsAnswerTheirManagersLists) {
    Copy(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix",
         folders->program() + L"UnArc\\test\\", L"gix_test_unarc.gix");
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrArchiveManager && ZrArchiveManager->GetCount() > 0; }, 10000));
    std::string songs;
    std::string archives;
    bool ready = false;
    const bool ended = RunClient(
        [&] {
            ready = player_driver::WaitForAnswer(L"Status", L"Stop", 30000) &&
                    RequestIn(L"SupportExt", CF_UNICODETEXT, &songs) &&
                    RequestIn(L"SupportArc", CF_UNICODETEXT, &archives);
        },
        60000);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(ready);
    auto text = [](const std::string& bytes) {
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                            wcsnlen(reinterpret_cast<const wchar_t*>(bytes.data()),
                                    bytes.size() / sizeof(wchar_t)));
    };
    const struct {
        const char* item;
        std::wstring answer;
        const wchar_t* holds;
        const wchar_t* lacks;
    } rows[] = {
        {"SupportExt", text(songs), L"mpc", L"tar"},
        {"SupportArc", text(archives), L"tar", L"mpc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        std::wstring folded = row.answer;
        for (wchar_t& c : folded)
            c = wchar_t(towlower(c));
        const std::string shown(row.answer.begin(), row.answer.end());
        EXPECT_NE(folded.find(row.holds), std::wstring::npos) << shown;
        EXPECT_EQ(folded.find(row.lacks), std::wstring::npos) << shown;
    }
    form->PrepareClose();
    delete form;
}

// A command line handed over while the player still starts (before its
// plug-ins are loaded and the last run's list is restored) waits for the
// start: the restored list, then the song. Carried out at once, the song was
// added before the restore, which replaced the list.
TEST_F(DdeServer, ACommandLineTakenWhileThePlayerStartsWaitsForTheStart) {
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    const std::wstring list = Output() + L"last.m3u";
    const std::wstring restored = fixtures + L"s1.mpc";
    WriteBytes(list, std::string(restored.begin(), restored.end()) + "\r\n");
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetStr(L"ListFile_u", list.c_str());
    }
    auto* form = new TFrmMIDI();
    // As a hand-over's line runs when a loop of messages turns during the start.
    form->ProcessCommandLine((L"/a /np \"" + fixtures + L"s2.mpc\"").c_str());
    EXPECT_EQ(form->ListCount(), 0) << "carried out before the start";
    EXPECT_TRUE(PumpUntil([&] { return form->ListCount() == 2; }, 20000)) << form->ListCount();
    Application.ProcessMessages();
    EXPECT_EQ(form->ListCount(), 2);
    EXPECT_EQ(form->ListFileName(), list);
    form->PrepareClose();
    delete form;
}

// A request that comes before the player has started (its plug-ins loaded,
// the last run's list restored) gets no data: the list is not there yet,
// and the count it gave then, 0, was wrong. Once started, the request is
// answered.
TEST_F(DdeServer, ARequestBeforeTheStartGetsNoData) {
    const std::wstring restored = Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc";
    const std::wstring list = Output() + L"last.m3u";
    WriteBytes(list, std::string(restored.begin(), restored.end()) + "\r\n");
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetStr(L"ListFile_u", list.c_str());
    }
    auto* form = new TFrmMIDI();
    // Only the conversations are answered, as a start that lets them through
    // while it loads its plug-ins does; the start itself waits.
    std::atomic<bool> done{false};
    bool early = true;
    std::wstring answer;
    std::thread client([&] {
        early = player_driver::Request(L"ListCount", &answer, 5000);
        done = true;
    });
    while (!done) {
        Application.AnswerSentMessages();
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(1);
    }
    client.join();
    EXPECT_FALSE(early) << "answered " << std::string(answer.begin(), answer.end());
    bool later = false;
    ASSERT_TRUE(
        RunClient([&] { later = player_driver::WaitForAnswer(L"ListCount", L"1", 30000); }, 60000));
    EXPECT_TRUE(later);
    form->PrepareClose();
    delete form;
}

// The song of the last run, shown at a start and not yet opened, is the one
// "FileName" names while the player stands stopped, as the caption names it.
TEST_F(DdeServer, TheSongRememberedAtAStartIsTheFileNameAnswered) {
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\s2.mpc";
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetStr(L"FileName", song.c_str());
        key.SetStr(L"Title", L"Second Song");
    }
    auto* form = new TFrmMIDI();
    std::wstring fileName;
    bool stopped = false;
    bool answered = false;
    const bool ended = RunClient(
        [&] {
            stopped = player_driver::WaitForAnswer(L"Status", L"Stop", 30000);
            answered = stopped && player_driver::Request(L"FileName", &fileName, 5000);
        },
        60000);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(answered);
    EXPECT_EQ(fileName, song);
    wchar_t caption[256] = {};
    GetWindowTextW(form->Handle(), caption, 256);
    EXPECT_EQ(std::wstring(caption).find(L"Second Song"), 0u) << caption;
    form->PrepareClose();
    delete form;
}

// While a box is up, command lines wait, at most ZrWaitingCommandLinesMax of them: the next one is
// not acknowledged (its sender knows it was not taken) rather than kept
// without bound. Once the box is closed they are carried out and the door
// takes lines again.
TEST_F(DdeServer, AtMostTheLimitOfCommandLinesWaitForABox) {
    constexpr int Sent = ZrWaitingCommandLinesMax + 2;
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 20000));
    Application.ProcessMessages();
    form->ProcessCommandLine(L"/nr1");
    ASSERT_EQ(form->Options().SingleRepeat, 0);
    std::vector<bool> taken;
    {
        TModalScope box;
        ASSERT_TRUE(RunClient(
            [&] {
                for (int n = 0; n < Sent; ++n)
                    taken.push_back(player_driver::Execute(L"/r1", 5000));
            },
            120000));
        Application.ProcessMessages();
        EXPECT_EQ(form->Options().SingleRepeat, 0) << "carried out while the box was up";
    }
    ASSERT_EQ(taken.size(), static_cast<size_t>(Sent));
    for (int n = 0; n < Sent; ++n)
        EXPECT_EQ(taken[n], n < ZrWaitingCommandLinesMax) << n;
    EXPECT_TRUE(PumpUntil([&] { return form->Options().SingleRepeat == 1; }, 5000));
    bool again = false;
    ASSERT_TRUE(RunClient([&] { again = player_driver::Execute(L"/nr1", 5000); }, 30000));
    EXPECT_TRUE(again) << "the door stayed shut after the box";
    EXPECT_TRUE(PumpUntil([&] { return form->Options().SingleRepeat == 0; }, 5000));
    form->PrepareClose();
    delete form;
}

// A program that holds one conversation and asks the player's state again
// and again (a status display asks every second, tens of thousands of times
// a day), or sends command lines over it, gets every answer, and nothing of
// the answers stays behind in the player: its movable blocks and its memory
// are where they were, and a request and an execute are taken afterwards.
// Each answer to a request, and each execute, left a block allocated in the
// player, and after 65,536 of them every request and execute failed. The
// count here is short (ORVAN_DDE_REQUESTS sets it; the bench asks 100,000 of
// the started player).
TEST_F(DdeServer, TransactionsOnOneConversationLeaveNothingBehind) {
    const wchar_t* given = _wgetenv(L"ORVAN_DDE_REQUESTS");
    const int count = given ? _wtoi(given) : 2000;
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 20000));
    bool ready = false;
    ASSERT_TRUE(RunClient(
        [&] {
            ready = player_driver::WaitForAnswer(L"Status", L"Stop", 30000);
            // The first transactions of a conversation set up what later
            // ones reuse.
            player_driver::RawDdeClient client;
            std::string bytes;
            ready = ready && client.Connect() &&
                    client.Request(L"SupportExt", CF_UNICODETEXT, &bytes, 5000) &&
                    player_driver::Execute(L"/nr1", 5000);
        },
        60000));
    ASSERT_TRUE(ready);
    // The answers that count: each request's the same list of extensions.
    std::string extensions;
    const struct {
        const char* name;
        std::function<int()> send;  // the transactions answered
    } rows[] = {
        {"requests of a client without the library",
         [&] {
             player_driver::RawDdeClient client;
             int answered = 0;
             std::string bytes;
             const bool connected = client.Connect();
             for (int n = 0; connected && n < count; ++n) {
                 if (client.Request(L"SupportExt", CF_UNICODETEXT, &bytes, 5000) &&
                     (extensions.empty() || bytes == extensions)) {
                     extensions = bytes;
                     ++answered;
                 }
             }
             return answered;
         }},
        {"executes of the library's client",
         [&] {
             ZrDdeLink link;
             link.Connect(nullptr, L"Orvane Player", L"Orvane Player");
             int answered = 0;
             for (int n = 0; n < count; ++n)
                 answered += link.Execute(L"/nr1", 5000) ? 1 : 0;
             link.Disconnect();
             return answered;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Application.ProcessMessages();
        const int freeBefore = FreeMovableBlocks();
        const double residentBefore = ResidentKb();
        int answered = 0;
        const DWORD start = GetTickCount();
        ASSERT_TRUE(RunClient([&] { answered = row.send(); }, 600000));
        const DWORD took = GetTickCount() - start;
        Application.ProcessMessages();
        const int freeAfter = FreeMovableBlocks();
        const double residentAfter = ResidentKb();
        std::cout << row.name << ": " << count << " in " << took << " ms; movable blocks free "
                  << freeBefore << " -> " << freeAfter << "; resident " << residentBefore << " -> "
                  << residentAfter << " KB\n";
        EXPECT_EQ(answered, count);
        // A few blocks may be another part's, at work meanwhile.
        EXPECT_GE(freeAfter, freeBefore - 16) << "blocks left allocated by the answers";
        EXPECT_LT(residentAfter - residentBefore, 2048.0) << "memory kept by the answers";
    }
    EXPECT_GT(extensions.size(), 2u) << "no extensions";

    bool requested = false;
    bool executed = false;
    std::wstring listCount;
    ASSERT_TRUE(RunClient(
        [&] {
            requested = player_driver::Request(L"ListCount", &listCount, 5000);
            executed = player_driver::Execute(L"/r1", 5000);
        },
        60000));
    EXPECT_TRUE(requested);
    EXPECT_EQ(listCount, L"0");
    EXPECT_TRUE(executed);
    EXPECT_TRUE(PumpUntil([&] { return form->Options().SingleRepeat == 1; }, 5000));
    form->PrepareClose();
    delete form;
}

// A request that names as the window to answer another window than the
// conversation's partner (another window of the client, the player's own
// main window) is not answered: the answer is a block that no client frees,
// and named the player's own window, two (the block and the copy that the
// post made). The partner is answered as before, and nothing stays behind.
TEST_F(DdeServer, OnlyTheConversationsPartnerIsAnswered) {
    constexpr int Rounds = 500;
    auto* form = new TFrmMIDI();
    bool ready = false;
    ASSERT_TRUE(RunClient(
        [&] {
            ready = player_driver::WaitForAnswer(L"Status", L"Stop", 30000);
            player_driver::RawDdeClient client;
            std::string bytes;
            ready = ready && client.Connect() &&
                    client.Request(L"Status", CF_UNICODETEXT, &bytes, 5000);
        },
        60000));
    ASSERT_TRUE(ready);
    Application.ProcessMessages();
    const int freeBefore = FreeMovableBlocks();
    enum class Named {
        Partner,
        Bystander,
        MainWindow
    };
    const struct {
        const char* name;
        Named named;
        bool answered;
    } rows[] = {
        {"partner", Named::Partner, true},
        {"another window of the client", Named::Bystander, false},
        {"the player's main window", Named::MainWindow, false},
        {"partner again", Named::Partner, true},
    };
    const HWND mainWindow = form->Handle();
    std::vector<int> answers(std::size(rows));
    bool connected = false;
    ASSERT_TRUE(RunClient(
        [&] {
            player_driver::RawDdeClient client;
            connected = client.Connect();
            for (size_t i = 0; connected && i < std::size(rows); ++i) {
                const HWND named = rows[i].named == Named::Partner     ? nullptr
                                   : rows[i].named == Named::Bystander ? client.Bystander()
                                                                       : mainWindow;
                // A refusal would come at once, an answer within the time.
                const DWORD wait = rows[i].answered ? 5000 : 200;
                for (int n = 0; n < (rows[i].answered ? 1 : Rounds); ++n) {
                    std::string bytes;
                    if (client.Request(L"Status", CF_UNICODETEXT, &bytes, n == 0 ? wait : 0, named))
                        ++answers[i];
                }
            }
        },
        120000));
    ASSERT_TRUE(connected);
    // The last unanswered requests have been taken by the player.
    PumpUntil([] { return false; }, 300);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(answers[i], rows[i].answered ? 1 : 0) << rows[i].name;
    Application.ProcessMessages();
    EXPECT_GE(FreeMovableBlocks(), freeBefore - 16) << "blocks left allocated by the answers";
    form->PrepareClose();
    delete form;
}

// A command line acknowledged and still on its way to the window when the
// program ends with the session (the close runs before the loop gets to the
// line): its file is in the list saved. The sender had been told the line
// was taken, and the line went with the window.
TEST_F(DdeServer, ALineTakenAndNotYetRunIsInTheListSavedAtTheEnd) {
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc";
    DeleteFileW(ZrWorkingListPath().c_str());
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(PumpUntil([&] { return form->Started(); }, 20000));
    Application.ProcessMessages();
    // Only the conversation is answered, as a window that gets the end of
    // the session before the loop turns again.
    std::atomic<bool> done{false};
    bool taken = false;
    std::thread client([&] {
        taken = player_driver::Execute((L"/a /np \"" + song + L"\"").c_str(), 5000);
        done = true;
    });
    while (!done) {
        Application.AnswerSentMessages();
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(1);
    }
    client.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(form->ListCount(), 0);
    form->PrepareClose();
    ZrPlayList kept;
    ASSERT_TRUE(kept.LoadList(ZrFileName(ZrWorkingListPath().c_str()), false));
    ASSERT_EQ(kept.Count(), 1) << "the file handed over is in no list";
    EXPECT_EQ(std::wstring(kept.Get(0)->path.full), song);
    delete form;
}

}  // namespace
