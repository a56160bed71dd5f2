// The help client against the help viewer of the x64 runner, which records
// every page it is asked for in the file that ORVAN_TEST_HELP_LOG names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "gix/abi/gix_unknown.h"
#include "gix/remote/help_topics.h"
#include "gix/remote/remote_channel.h"
#include "gix/remote/remote_help_client.h"
#include "tests/gix/host/host_test_support.h"

namespace {

// Fixture that gives each test a freshly initialised application and remote layer and an empty
// viewer log. The log name carries the process id, so test programs running at the same time do
// not share a file, while tests within one program do.
class HelpClient : public ::testing::Test {
protected:
    void SetUp() override {
        ZrAppInit();
        ZrRemoteInit();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        log =
            std::wstring(temp) + L"orvan_help_" + std::to_wstring(GetCurrentProcessId()) + L".log";
        // Tests of one program share this name, and Windows reuses process ids, so lines of an
        // earlier run could otherwise mix with the ones a test compares.
        DeleteFileW(log.c_str());
        // Set before any request, because a process started later takes its environment from this
        // one at its start.
        SetEnvironmentVariableW(L"ORVAN_TEST_HELP_LOG", log.c_str());
    }
    void TearDown() override {
        // The client goes first, then the log, and ZrRemoteDone and ZrAppDone undo SetUp in
        // reverse order. Clearing both variables keeps one test's settings from reaching the next.
        ZrReleaseHelpClient();
        SetEnvironmentVariableW(L"ORVAN_TEST_HELP_LOG", nullptr);
        SetEnvironmentVariableW(L"ORVAN_TEST_HELP_NOT_READY", nullptr);
        DeleteFileW(log.c_str());
        ZrRemoteDone();
        ZrAppDone();
    }
    // The viewer's record: one line a command, each "<runner> <what>".
    std::vector<std::string> Lines() const { return ReadLines(log); }
    static std::string Line(DWORD runner, const std::string& what) {
        return std::to_string(runner) + " " + what;
    }
    // The folder is narrowed one character at a time, which keeps only ASCII text intact. The rest
    // is appended directly, with no separator put in between.
    static std::string Address(const char* page) {
        const std::wstring folder = ZrProgramFolder;
        return std::string(folder.begin(), folder.end()) + "../ORVANPLAY.CHM::/_RESOURCE/" + page;
    }

    std::wstring log;
};

TEST_F(HelpClient, TheFirstRequestStartsTheViewerAndLaterOnesReuseIt) {
    ZrShowHelp(ZrHelpContextCommand, 103);
    // Taken while the client lives, since the id reads 0 once the client is released.
    const DWORD runner = ZrHelpRunnerId();
    ASSERT_NE(runner, 0u);
    // A context without a page of its own shows the main page; another
    // command shows nothing.
    ZrShowHelp(ZrHelpContextCommand, 7);
    // Context 103 has a page, as the first request shows, so the missing line in the log is due to
    // the command alone.
    ZrShowHelp(2, 103);
    ZrShowHelp(ZrHelpContextCommand, 44);
    EXPECT_EQ(ZrHelpRunnerId(), runner);
    // Released before the log is read, because the expected record ends with the viewer's "close"
    // line.
    ZrReleaseHelpClient();
    EXPECT_EQ(ZrHelpRunnerId(), 0u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           Line(runner, "ready"),
                           Line(runner, "show " + Address("ConfigurePlaying.html")),
                           Line(runner, "show " + Address("main.html")),
                           Line(runner, "show " + Address("menuHelp.html#about")),
                           Line(runner, "close"),
                       }));
}

TEST_F(HelpClient, AfterTheViewersRunnerEndedTheNextRequestStartsANewOne) {
    ZrShowHelp(ZrHelpContextCommand, 0);
    const DWORD first = ZrHelpRunnerId();
    ASSERT_NE(first, 0u);
    // TerminateProcess needs the first right, the wait below needs SYNCHRONIZE.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    // TerminateProcess only starts the ending and returns, so without this wait the next request
    // could still find the old runner alive.
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
    ZrShowHelp(ZrHelpContextCommand, 41);
    const DWORD second = ZrHelpRunnerId();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The first runner has no "close" line because it was killed, and the second has none because
    // its client is released only in TearDown.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           Line(first, "ready"),
                           Line(first, "show " + Address("index.html")),
                           Line(second, "ready"),
                           Line(second, "show " + Address("FAQ.html")),
                       }));
}

TEST_F(HelpClient, AViewerThatDoesNotGetReadyLeavesNoClientAndShowsNothing) {
    SetEnvironmentVariableW(L"ORVAN_TEST_HELP_NOT_READY", L"1");
    ZrShowHelp(ZrHelpContextCommand, 103);
    EXPECT_EQ(ZrHelpRunnerId(), 0u);
    // The client let go of closes the viewer it started.
    const std::vector<std::string> lines = Lines();
    // An ASSERT, as the lines are indexed below. The runner id reads 0 here, so only the text
    // after the id can be checked.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" not ready"), std::string::npos);
    EXPECT_NE(lines[1].find(" close"), std::string::npos);
}

}  // namespace
