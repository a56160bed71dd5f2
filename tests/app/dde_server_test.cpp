// The main window's DDE server in this process, driven by a real DDE client
// on a thread of its own (as a second start or another program): command
// lines are acknowledged at once even when what they do opens a box, and
// what the modal rule drops while a box is up.
#include <atomic>
#include <string>
#include <thread>

#include "tests/app/main_form_support.h"
#include "tests/tools/player_driver.h"

namespace {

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

}  // namespace
