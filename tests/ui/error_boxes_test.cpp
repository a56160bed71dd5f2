#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/string_table.h"
#include "tests/base/shell/message_box_recorder.h"
#include "ui/error_boxes.h"
#include "ui/screen.h"

namespace {

std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    for (size_t at = 0;;) {
        const size_t end = text.find(L"\r\n", at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::wstring::npos)
            return lines;
        at = end + 2;
    }
}

TEST(ErrorBoxes, CaptionsIconAndDefaultCursor) {
    MessageBoxRecorder recorder(IDOK);
    Screen.SetCursor(crHourGlass);
    ZrErrorBox(L"Something failed", false);
    EXPECT_EQ(Screen.Cursor(), crDefault);
    ZrErrorBox(L"Cannot go on", true);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].caption, L"Error");
    EXPECT_EQ(recorder.boxes[0].text, L"Something failed");
    EXPECT_EQ(recorder.boxes[0].type, UINT(MB_ICONERROR));
    EXPECT_EQ(recorder.boxes[1].caption, L"Fatal Error");
}

TEST(ErrorBoxes, FileNotFoundNamesThePath) {
    ZrStringTableCreate();
    MessageBoxRecorder recorder(IDOK);
    ZrFileNotFoundBox(L"C:\\Music\\gone.mid");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, L"Error");
    const std::wstring& text = recorder.boxes[0].text;
    EXPECT_EQ(text.rfind(L"C:\\Music\\gone.mid\r\n\r\n", 0), 0u) << text.size();
    EXPECT_NE(text.find(L"\u898b\u3064\u304b\u308a\u307e\u305b\u3093"), std::wstring::npos);
    // A name of 6,000 characters: its lines and "…", and the box's words
    // after it, which the name pushed out of the text.
    ZrFileNotFoundBox((L"C:\\" + std::wstring(6000, L'z')).c_str());
    ASSERT_EQ(recorder.boxes.size(), 2u);
    const std::wstring& longer = recorder.boxes[1].text;
    EXPECT_EQ(longer.rfind(L"C:\\" + std::wstring(61, L'z') + L"\r\n", 0), 0u);
    EXPECT_NE(longer.find(L"\r\n\u2026\r\n"), std::wstring::npos);
    EXPECT_NE(longer.find(L"\u898b\u3064\u304b\u308a\u307e\u305b\u3093"), std::wstring::npos);
    ZrStringTableDestroy();
}

// A name as a box shows it: one that fits a line stays as it is; a longer
// one goes on in lines of at most 64 characters, broken after a separator in
// the line's second half where there is one, a character of two units kept
// whole; one of more than ten lines keeps its first five and its last four
// with "…" between. Put together again, the lines are the name (or its two
// ends). A name 6,000 characters long made a box 6,000 pixels wide.
TEST(ErrorBoxes, ANameInABoxKeepsToLinesThatFitTheScreen) {
    const std::wstring folder = L"C:\\Music\\" + std::wstring(70, L'a') + L"\\";
    const std::wstring chain = L"C:\\s.tar" + [] {
        std::wstring steps;
        for (int step = 0; step < 3000; ++step)
            steps += L">x" + std::to_wstring(step % 10);
        return steps;
    }();
    const std::wstring pair = L"\U0001F3B5";  // two units
    struct Case {
        const char* what;
        std::wstring name;
        std::vector<std::wstring> lines;
    } const cases[] = {
        {"short", L"C:\\Music\\song.mid", {L"C:\\Music\\song.mid"}},
        {"exactly a line", std::wstring(64, L'b'), {std::wstring(64, L'b')}},
        {"broken after a separator",
         L"C:\\Music\\" + std::wstring(50, L'c') + L"\\song.mid",
         {L"C:\\Music\\" + std::wstring(50, L'c') + L"\\", L"song.mid"}},
        {"no separator in the second half",
         folder + L"song.mid",
         {L"C:\\Music\\" + std::wstring(55, L'a'), std::wstring(15, L'a') + L"\\song.mid"}},
        {"a character of two units at the cut",
         std::wstring(63, L'd') + pair + L"e",
         {std::wstring(63, L'd'), pair + L"e"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(LinesOf(ZrNameForBox(test.name.c_str())), test.lines);
    }

    const std::vector<std::wstring> lines = LinesOf(ZrNameForBox(chain.c_str()));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[5], L"\u2026");
    for (const std::wstring& line : lines)
        EXPECT_LE(line.size(), 64u) << std::string(line.begin(), line.end());
    std::wstring head;
    std::wstring tail;
    for (size_t index = 0; index < lines.size(); ++index)
        (index < 5 ? head : tail) += index == 5 ? L"" : lines[index];
    EXPECT_EQ(chain.rfind(head, 0), 0u);
    EXPECT_EQ(chain.substr(chain.size() - tail.size()), tail);
    EXPECT_EQ(ZrNameForBox(nullptr), L"");
}

TEST(ScreenCursor, WaitCursorAndBack) {
    ZrBeginWaitCursor();
    EXPECT_EQ(Screen.Cursor(), crHourGlass);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    ZrSetCursor(crAppStart);
    EXPECT_EQ(Screen.Cursor(), crAppStart);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_APPSTARTING));
    ZrEndWaitCursor();
    EXPECT_EQ(Screen.Cursor(), crDefault);
}

}  // namespace
