/*
 * Checks the shortening of paths at two levels: the single step that takes one character out of a
 * text in place, and the loops that repeat it until the text fits a width. The step is tested by
 * running it to its end and by a table of single steps. The fitting functions are tested by
 * character count, by pixels on a device context, and against a list view's own measure, where the
 * test rebuilds the expected text from the same step function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/shell/path_compact.h"

#include <commctrl.h>

namespace {

// Collects the text after each successful step, without the starting path. The loop ends because a
// step that succeeds shortens the text, and one that can't returns false. The path must fit
// MAX_PATH with its terminator.
std::vector<std::wstring> AllSteps(const wchar_t* path) {
    std::vector<std::wstring> steps;
    wchar_t text[MAX_PATH];
    wcscpy(text, path);
    while (ZrCompactStep(text))
        steps.push_back(text);
    return steps;
}

TEST(CompactStep, EatsFoldersBehindDotsAndKeepsTheFileNameLongest) {
    std::vector<std::wstring> steps = AllSteps(L"C:\\Music\\Artist\\Album\\song.mp3");
    std::wstring previous = L"C:\\Music\\Artist\\Album\\song.mp3";
    for (const auto& step : steps) {
        EXPECT_EQ(step.size() + 1, previous.size()) << step;
        previous = step;
    }
    // The folder next to the root is eaten from its front, and once it is gone its backslash goes
    // too: 29, 28, then 27 characters from a path of 30.
    const std::vector<std::wstring> expected = {
        L"C:\\...c\\Artist\\Album\\song.mp3",
        L"C:\\...\\Artist\\Album\\song.mp3",
        L"C:\\...Artist\\Album\\song.mp3",
    };
    ASSERT_GE(steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(steps[i], expected[i]);
    // Gives the index of a step, or -1 if the text never came up. As the first index is checked to
    // be 0 or more, each EXPECT_GT below also proves that its later text did come up.
    auto at = [&](const wchar_t* text) {
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i] == text)
                return int(i);
        return -1;
    };
    EXPECT_GE(at(L"C:\\...\\song.mp3"), 0);
    EXPECT_GT(at(L"C:\\...song.mp3"), at(L"C:\\...\\song.mp3"));
    EXPECT_GT(at(L"C:...song.mp3"), at(L"C:\\...song.mp3"));
    EXPECT_GT(at(L"...song.mp3"), at(L"C:...song.mp3"));
    EXPECT_EQ(steps.back(), L"...");
}

// Single steps on short or odd texts: a lone folder gives way to dots, a separator can go by
// itself, and a plain name loses its first character.
TEST(CompactStep, Cases) {
    const struct {
        const wchar_t* before;
        const wchar_t* after;  // null: no step possible
    } cases[] = {
        {L"\\\\server\\share\\dir\\f", L"\\\\server\\...e\\dir\\f"},
        {L"C:\\a\\b", nullptr},
        {L"C:\\ab\\c", L"C:\\..."},
        {L"dir\\file", L"dirfile"},
        {L"abcd", L"bcd"},
        {L"...ab", L"...b"},
        {L"abc", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        wchar_t text[64];
        wcscpy(text, c.before);
        EXPECT_EQ(ZrCompactStep(text), c.after != nullptr) << c.before;
        // A refused step must leave the text as it was, so it is then compared with its own
        // starting value.
        EXPECT_STREQ(text, c.after ? c.after : c.before);
    }
}

TEST(CompactForWidth, ShortensUntilItFits) {
    wchar_t text[MAX_PATH] = L"C:\\Music\\Artist\\Album\\song.mp3";
    // Without a view the width counts characters: 14 steps of one character take the path from 30
    // to 16.
    ZrCompactForListView(text, nullptr, 16);
    EXPECT_EQ(wcslen(text), 16u);

    HDC dc = CreateCompatibleDC(nullptr);
    wcscpy(text, L"C:\\Music\\Artist\\Album\\song.mp3");
    SIZE whole;
    GetTextExtentPoint32W(dc, text, int(wcslen(text)), &whole);
    ZrCompactForDC(text, dc, whole.cx / 2);
    SIZE shortened;
    GetTextExtentPoint32W(dc, text, int(wcslen(text)), &shortened);
    EXPECT_LE(shortened.cx, whole.cx / 2);
    EXPECT_LT(wcslen(text), 30u);
    // Even a width of 0 ends the loop when no step is left, so "abc" comes back whole.
    wcscpy(text, L"abc");
    EXPECT_STREQ(ZrCompactForDC(text, dc, 0), L"abc");
    DeleteDC(dc);
}

// With a list view the text is shortened exactly as far as the view's own
// measure (LVM_GETSTRINGWIDTHW, less 16 pixels) asks, in the view's font,
// also a font set on it later and with Japanese names, on a device context
// made for the call and on one the caller keeps across the fonts.
TEST(CompactForWidth, ListViewShortensAsFarAsItsOwnMeasureAsks) {
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    HWND view = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(view);
    // The reference result: measure with the view, take one step if it is too wide, and repeat. A
    // width of 100 leaves 84 pixels for the text. The step shortens the characters in place
    // without changing the string's size, so resize must follow, or the old size would spoil both
    // the next call and the final comparison.
    const auto byListView = [view](std::wstring text, int width) {
        while (SendMessageW(view, LVM_GETSTRINGWIDTHW, 0, LPARAM(text.c_str())) > width - 16 &&
               ZrCompactStep(text.data()))
            text.resize(wcslen(text.c_str()));
        return text;
    };
    const wchar_t* paths[] = {
        L"C:\\Music\\Artist\\Album\\song.mp3",
        L"C:\\音楽\\アーティスト名\\アルバム名\\一曲目の歌.mpc",
        L"\\\\server\\share\\folder\\sub folder\\file name.mpc",
        L"D:\\WWWWWWWW\\iiiiiiii\\WWWWWWWW\\iiiiiiii.mpc",
        L"archive.zip>inside\\member.mid",
    };
    HFONT big = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    HFONT small =
        CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    HDC kept = CreateCompatibleDC(nullptr);
    // The null entry comes first so that the view is measured with its initial font before any
    // WM_SETFONT.
    for (HFONT font : {HFONT(nullptr), big, small}) {
        if (font)
            SendMessageW(view, WM_SETFONT, WPARAM(font), FALSE);
        const char* face = !font ? "" : font == big ? " in a big font" : " in a small font";
        for (HDC measure : {HDC(nullptr), kept}) {
            for (const wchar_t* path : paths) {
                // Width 0 asks for less than nothing (-16 pixels), which drives the shortening to
                // its last possible step.
                for (int width : {0, 30, 60, 100, 150, 220, 400}) {
                    wchar_t text[MAX_PATH];
                    wcscpy(text, path);
                    ZrCompactForListView(text, view, width, measure);
                    EXPECT_EQ(std::wstring(text), byListView(path, width))
                        << path << " at " << width << face << (measure ? " on a kept DC" : "");
                }
            }
        }
    }
    // The kept device context holds none of the view's fonts after a call.
    EXPECT_EQ(GetCurrentObject(kept, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    DeleteDC(kept);
    // The view goes before the fonts, because WM_SETFONT does not hand over ownership and the view
    // still uses the small one.
    DestroyWindow(view);
    DeleteObject(big);
    DeleteObject(small);
}

}  // namespace
