#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/shell/path_compact.h"

namespace {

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
    const std::vector<std::wstring> expected = {
        L"C:\\...c\\Artist\\Album\\song.mp3",
        L"C:\\...\\Artist\\Album\\song.mp3",
        L"C:\\...Artist\\Album\\song.mp3",
    };
    ASSERT_GE(steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(steps[i], expected[i]);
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
        EXPECT_STREQ(text, c.after ? c.after : c.before);
    }
}

TEST(CompactForWidth, ShortensUntilItFits) {
    wchar_t text[MAX_PATH] = L"C:\\Music\\Artist\\Album\\song.mp3";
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
    wcscpy(text, L"abc");
    EXPECT_STREQ(ZrCompactForDC(text, dc, 0), L"abc");
    DeleteDC(dc);
}

}  // namespace
