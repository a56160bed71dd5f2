#include <gtest/gtest.h>

#include "base/text/string_table.h"
#include "tests/base/shell/message_box_recorder.h"
#include "ui/error_boxes.h"
#include "ui/screen.h"

namespace {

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
    ZrStringTableDestroy();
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
