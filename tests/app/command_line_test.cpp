// The player's command lines: the time syntax of "/seek:" and "/fadeout:",
// the switches (collected, or acting at once in their order) and the items
// that name existing files, folders and archive members.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/files/folders.h"
#include "tests/gix/host/host_test_support.h"

namespace {

// A result of -1 means the text is refused; other results are milliseconds. Parts weigh 60 to the
// next: 1:02:03.5 is 3600 + 120 + 3.5 seconds, so 3723500. A fraction below a millisecond is cut,
// not rounded: 0.0015 s is 1.5 ms and gives 1. The "ms" unit is refused after a colon, and
// 999999999:00 is refused because its milliseconds do not fit an int32_t.
TEST(ParseTime, ReadsSecondsMinutesAndHours) {
    struct Case {
        const wchar_t* text;
        int32_t ms;
    } cases[] = {
        {L"90", 90000},        {L"1:30", 90000}, {L"1:02:03.5", 3723500},
        {L"2500ms", 2500},     {L"90s", 90000},  {L"0", 0},
        {L"0.0015", 1},        {L"1:20ms", -1},  {L"", -1},
        {L"abc", -1},          {L"-5", -1},      {L"1:-5", -1},
        {L"x:30", -1},         {L"1:2:3:4", -1}, {L"10min", -1},
        {L"999999999:00", -1}, {L"inf", -1},     {L"nan", -1},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ZrParseTime(test.text), test.ms)
            << std::string(test.text, test.text + wcslen(test.text));
    // Null stands apart from the table because the failure message there calls wcslen on the row's
    // text.
    EXPECT_EQ(ZrParseTime(nullptr), -1);
}

// Records the at-once switches in their order.
class Recorder : public ZrCommandLineActions {
public:
    void Stop() override { calls.push_back(L"stop"); }
    void TogglePause() override { calls.push_back(L"pause"); }
    void Next() override { calls.push_back(L"next"); }
    void Previous() override { calls.push_back(L"prev"); }
    void CloseFile() override { calls.push_back(L"fileclose"); }
    // The time is kept in the text, so a row can tell a bare "/fadeout" or an unreadable time (-1)
    // from "/fadeout:2.5" (2500).
    void FadeOut(int32_t ms) override { calls.push_back(L"fadeout " + std::to_wstring(ms)); }
    void ShowInTray() override { calls.push_back(L"tray"); }
    void Restore() override { calls.push_back(L"restore"); }
    // The folder must not be null, as a std::wstring is built from it. An empty folder leaves "mx
    // " with its trailing blank, which is what the rows for a bare "/mx" expect.
    void ShowFolder(const wchar_t* folder) override {
        calls.push_back(L"mx " + std::wstring(folder));
    }
    std::vector<std::wstring> calls;
};

// For play, singleRepeat and seek, -1 means that no switch set them, which keeps "/nr1" (0) apart
// from silence. The last of opposing switches wins: "/np /p /np" ends at 0, and "/a /na" leaves
// addToList false. Switches match in either case, and quotes around a whole switch are dropped.
TEST(ReadCommandLine, SwitchesSetValuesOrActAtOnceInOrder) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> calls;
        int play;
        int singleRepeat;
        int32_t seek;
        bool quit;
        bool clear;
        bool addToList;
    } cases[] = {
        {L"/STOP /Pause /next /prev /fileclose",
         {L"stop", L"pause", L"next", L"prev", L"fileclose"},
         -1,
         -1,
         -1,
         false,
         false,
         false},
        {L"/play", {}, 2, -1, -1, false, false, false},
        {L"/p", {}, 1, -1, -1, false, false, false},
        {L"/np /p /np", {}, 0, -1, -1, false, false, false},
        {L"/a", {}, -1, -1, -1, false, false, true},
        {L"/a /na", {}, -1, -1, -1, false, false, false},
        {L"/r1", {}, -1, 1, -1, false, false, false},
        {L"/nr1", {}, -1, 0, -1, false, false, false},
        {L"/quit /clear", {}, -1, -1, -1, true, true, false},
        {L"/seek:1:30", {}, -1, -1, 90000, false, false, false},
        {L"/seek:bad", {}, -1, -1, -1, false, false, false},
        {L"/seek", {}, -1, -1, -1, false, false, false},
        {L"/fadeout /fadeout:2.5 /fadeout:bad /fadeoutx",
         {L"fadeout -1", L"fadeout 2500", L"fadeout -1"},
         -1,
         -1,
         -1,
         false,
         false,
         false},
        {L"/tray /restore /noactivate", {L"tray", L"restore"}, -1, -1, -1, false, false, false},
        {L"/mx /mx:C:\\Music \"/mx:\"C:\\My Music\"\"",
         {L"mx ", L"mx C:\\Music", L"mx "},
         -1,
         -1,
         -1,
         false,
         false,
         false},
        {L"\"/stop\" /unknown", {L"stop"}, -1, -1, -1, false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.text, test.text + wcslen(test.text)));
        // A new recorder and a new line for each row, so the values checked come from that row's
        // text alone.
        Recorder recorder;
        ZrCommandLine line;
        ZrReadCommandLine(test.text, &line, &recorder);
        EXPECT_EQ(recorder.calls, test.calls);
        EXPECT_EQ(line.play, test.play);
        EXPECT_EQ(line.singleRepeat, test.singleRepeat);
        EXPECT_EQ(line.seek, test.seek);
        EXPECT_EQ(line.quit, test.quit);
        EXPECT_EQ(line.clear, test.clear);
        EXPECT_EQ(line.addToList, test.addToList);
        // No row names an existing file, and an unknown switch such as "/fadeoutx" must not turn
        // into an item either.
        EXPECT_EQ(line.items.items.count, 0);
    }
}

class CommandLineItems : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test processes that run at the same time out of each other's
        // folder. The root ends in a backslash, so names are appended to it directly.
        root = std::wstring(temp) + L"orvan_cmd_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        ZrCreateFolders((root + L"My Songs").c_str(), true);
        WriteBytes(root + L"My Songs\\song.mpc", "x");
        // One byte is enough: the container only has to exist, and its member is named in the
        // result without a real archive behind it.
        WriteBytes(root + L"pack.zip", "x");
    }
    // The root's closing backslash is cut off before the folder is named for deletion.
    void TearDown() override { ZrDeleteFolderTree(root.substr(0, root.size() - 1).c_str(), true); }
    std::wstring root;
};

TEST_F(CommandLineItems, NameExistingFilesFoldersAndArchiveMembers) {
    // Six items, of which three count: the quoted song, the quoted folder and the member of
    // pack.zip. The missing file and the member of a missing archive are left out, and the last
    // item, whose quote is never closed, adds nothing although its file exists.
    const std::wstring text = L"\"" + root + L"My Songs\\song.mpc\" \"" + root + L"My Songs\" " +
                              root + L"pack.zip>dir\\sub\\song.mid " + root + L"missing.mpc " +
                              root + L"missing.zip>a.mid \"" + root + L"My Songs\\song.mpc";
    ZrCommandLine line;
    // The actions may be null here, as the text holds no switch that acts at once.
    ZrReadCommandLine(text.c_str(), &line, nullptr);
    // An assertion that stops the test, since the lines below read entries 0 to 2.
    ASSERT_EQ(line.items.items.count, 3);
    EXPECT_EQ(std::wstring(line.items.Get(0)->full), root + L"My Songs\\song.mpc");
    EXPECT_EQ(std::wstring(line.items.Get(1)->full), root + L"My Songs");
    EXPECT_EQ(std::wstring(line.items.Get(2)->container), root + L"pack.zip");
    // The member's backslashes come back as forward slashes, while the container keeps its own.
    EXPECT_EQ(std::wstring(line.items.Get(2)->member), L"dir/sub/song.mid");
    // A folder was named (no archive plug-in is loaded here).
    EXPECT_TRUE(line.folderOrArchive);
}

// Text after the closing quote is dropped, so "a b"c gives a b. Without a closing quote the
// argument is returned whole, its opening quote included.
TEST(UnquoteArgument, TakesTheTextUpToTheClosingQuote) {
    struct Case {
        const wchar_t* argument;
        const wchar_t* text;
    } cases[] = {
        {L"\"a b\"", L"a b"}, {L"\"a b\"c", L"a b"}, {L"\"open", L"\"open"},
        {L"plain", L"plain"}, {L"\"\"", L""},
    };
    for (const Case& test : cases) {
        wchar_t buffer[64];
        // The size is passed in bytes, not characters: 128 for these 64.
        ZrUnquoteArgument(test.argument, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, test.text);
    }
}

}  // namespace
