// Column widths and order of a report list view to and from their texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "app/list_columns.h"

namespace {

class ListColumns : public testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        view = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 400, 200, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(view, nullptr);
        for (int n = 0; n < 4; ++n) {
            std::wstring caption = L"Column " + std::to_wstring(n);
            LVCOLUMNW column = {};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = 50 + n;
            column.pszText = caption.data();
            SendMessageW(view, LVM_INSERTCOLUMNW, n, reinterpret_cast<LPARAM>(&column));
        }
    }
    void TearDown() override { DestroyWindow(view); }
    std::wstring Read(int capacity = 128) {
        wchar_t widths[256] = L"";
        wchar_t order[256] = L"";
        ZrReadListColumns(view, widths, capacity, order, capacity);
        return std::wstring(widths) + L"|" + order;
    }
    HWND view = nullptr;
};

TEST_F(ListColumns, OrderOnlyWhenEveryIndexComesOnce) {
    struct Case {
        const wchar_t* order;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"3,2,1,0", L"3,2,1,0"},
        {L"1,0,3,2,9,9", L"1,0,3,2"},  // numbers after the fourth are not read
        {L"1,1,2,3", L"0,1,2,3"},      // repeated
        {L"0,1,2,4", L"0,1,2,3"},      // out of range
        {L"2,1,0", L"0,1,2,3"},        // too few
        {L"0,x,1,2", L"0,1,2,3"},      // not a number
    };
    for (const Case& c : cases) {
        ZrApplyListColumns(view, L"60,61,62,63", L"");
        ZrApplyListColumns(view, L"60,61,62,63", c.order);
        EXPECT_EQ(Read(), std::wstring(L"60,61,62,63|") + c.expected) << c.order;
    }
}

TEST_F(ListColumns, WidthsSetOrFittedToTheirHeaders) {
    ZrApplyListColumns(view, L"70,-5,abc", L"");
    EXPECT_EQ(Read(), L"70,51,52,53|0,1,2,3") << "bad numbers leave their columns";
    // All zeros, or an empty text: every column fits its header, the same
    // width for the same caption length.
    for (const wchar_t* widths : {L"0,0,0,0", L""}) {
        ZrApplyListColumns(view, L"5,5,5,5", L"");
        ZrApplyListColumns(view, widths, L"");
        const int first = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0));
        EXPECT_GT(first, 5) << widths;
        EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 2, 0), first) << widths;
    }
    // The texts are cut to the buffer: 16 bytes hold 7 characters.
    ZrApplyListColumns(view, L"100,101,102,103", L"3,2,1,0");
    EXPECT_EQ(Read(16), L"100,101|3,2,1,0");
}

}  // namespace
