// The main window's DDE server in this process, driven by a real DDE client
// on a thread of its own (as a second start or another program): command
// lines are acknowledged at once even when what they do opens a box, and
// what the modal rule drops while a box is up.
#include <atomic>
#include <cstring>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/main_form_support.h"
#include "gix/host/unarc_manager.h"
#include "tests/tools/player_driver.h"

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
// opens, not when it is closed; a "/quit" sent while the box is up is dropped
// (the modal rule); the list's entries are all there once it is answered, and
// the window is still up.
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
    bool quitAcknowledged = false;
    bool answered = false;
    std::wstring count;
    const bool ended = RunClient(
        [&] {
            acknowledged = player_driver::Execute((L"/a \"" + list + L"\"").c_str(), 10000);
            HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 30000);
            boxSeen = box != nullptr;
            if (!box)
                return;
            quitAcknowledged = player_driver::Execute(L"/quit", 10000);
            answered = player_driver::AnswerBox(player_driver::Caption(box).c_str(), IDOK, 10000);
            player_driver::WaitForAnswer(L"ListCount", L"3", 30000, &count);
        },
        120000);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(acknowledged) << "the execute was answered only once the box was closed";
    ASSERT_TRUE(boxSeen);
    EXPECT_TRUE(quitAcknowledged);
    EXPECT_TRUE(answered);
    EXPECT_EQ(count, L"3");
    EXPECT_EQ(form->ListCount(), 3);
    // The client's last request was answered after everything the quit could
    // have posted: the window still stands.
    Application.ProcessMessages();
    ASSERT_TRUE(IsWindow(form->Handle())) << "the quit sent while the box was up closed the window";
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

}  // namespace
