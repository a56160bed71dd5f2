/*
 * Checks the table of numbered program texts: its caching and growth, its use by several threads,
 * and the wording of chosen texts. Most tests use a local ZrStringTable and read its entry count
 * and capacity through ZrStringTableTestAccess. The thread test uses the shared table instead,
 * which must be created before ZrLoadStr can give texts and is destroyed at the end.
 */
#include <gtest/gtest.h>

#include <process.h>

#include <string>
#include <vector>

#include "base/text/string_table.h"
#include "tests/base/text/string_table_test_access.h"

namespace {

using Access = ZrStringTableTestAccess;

TEST(StringTable, CachesEachTextOnce) {
    ZrStringTable table;
    const wchar_t* first = table.Get(119);
    EXPECT_NE(wcsstr(first, L"%s"), nullptr);
    EXPECT_NE(wcsstr(first, L"\u898b\u3064\u304b\u308a\u307e\u305b\u3093"), nullptr);
    EXPECT_EQ(table.Get(119), first);
    EXPECT_EQ(Access::Count(table), 1);
}

// The empty text takes an entry of its own, so asking again neither adds one nor changes the
// pointer.
TEST(StringTable, MissingNumberGivesACachedEmptyText) {
    ZrStringTable table;
    const wchar_t* missing = table.Get(65000);
    EXPECT_STREQ(missing, L"");
    EXPECT_EQ(table.Get(65000), missing);
    EXPECT_EQ(Access::Count(table), 1);
}

TEST(StringTable, GrowingTheEntriesKeepsTheTexts) {
    ZrStringTable table;
    EXPECT_EQ(Access::Capacity(table), 16);
    std::vector<const wchar_t*> texts;
    // Sixteen different numbers, 119 and 60001 to 60015, fill the table without growing it. Only
    // the next one doubles the capacity.
    for (int number = 0; number < 16; ++number)
        texts.push_back(table.Get(number == 0 ? 119 : 60000 + number));
    EXPECT_EQ(Access::Capacity(table), 16);
    texts.push_back(table.Get(169));
    EXPECT_EQ(Access::Capacity(table), 32);
    EXPECT_EQ(Access::Count(table), 17);
    for (int number = 0; number < 16; ++number)
        EXPECT_EQ(table.Get(number == 0 ? 119 : 60000 + number), texts[number]);
    EXPECT_EQ(table.Get(169), texts[16]);
    EXPECT_EQ(Access::Count(table), 17);
}

TEST(StringTable, ThreadsShareOneEntryPerNumber) {
    ZrStringTableCreate();
    // Static, so that the thread function can use it without a capture; a lambda with captures
    // would not convert to the function pointer _beginthreadex takes.
    static const wchar_t* seen[8][40];
    std::vector<HANDLE> threads;
    for (intptr_t t = 0; t < 8; ++t)
        threads.push_back(reinterpret_cast<HANDLE>(_beginthreadex(
            nullptr, 0,
            [](void* index) -> unsigned {
                for (int n = 0; n < 40; ++n)
                    seen[intptr_t(index)][n] = ZrLoadStr(n % 2 ? 119 : 59000 + n);
                return 0;
            },
            reinterpret_cast<void*>(t), 0, nullptr)));
    WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    // Addresses are compared, not characters, so a second entry for the same number would show up.
    for (int t = 1; t < 8; ++t)
        for (int n = 0; n < 40; ++n)
            EXPECT_EQ(seen[t][n], seen[0][n]);
    ZrStringTableDestroy();
    EXPECT_STREQ(ZrLoadStr(119), L"");
}

TEST(StringTable, ProgramTexts) {
    ZrStringTable table;
    const struct {
        int number;
        const wchar_t* text;
    } quoted[] = {
        {1, L"\u8ffd\u52a0\uff0b\u518d\u751f(&P)"},
        {52, L"(\u7121\u984c)"},
        {116, L"\u6f14\u594f\u30ea\u30b9\u30c8\r\n%"
              L"s\r\n\r\n\u306e\u5909\u66f4\u3092\u4fdd\u5b58\u3057\u307e\u3059\u304b\uff1f"},
        {119, L"%s\r\n\r\n\u304c\u898b\u3064\u304b\u308a\u307e\u305b\u3093\u3002"
              L"\u30d5\u30a1\u30a4\u30eb\u306f\u524a\u9664\u307e\u305f\u306f\u79fb\u52d5"
              L"\u3055\u308c\u307e\u3057\u305f\u3002"},
        {167, L"\u30d7\u30e9\u30b0\u30a4\u30f3\u3092\u691c\u7d22\u3057\u3066\u3044\u307e\u3059..."},
    };
    for (const auto& c : quoted)
        EXPECT_STREQ(table.Get(c.number), c.text) << c.number;

    // Texts formatted with one path.
    for (int number : {116, 119, 120, 121, 124, 125, 138})
        EXPECT_NE(wcsstr(table.Get(number), L"%s"), nullptr) << number;

    // The play-list header: 25 comment lines joined by CR LF.
    std::wstring header = table.Get(39);
    // Starts at 1 because the last line has no line end behind it: 24 separators make 25 lines.
    // The check for a final ';' confirms that nothing follows that line.
    int lines = 1;
    for (size_t at = 0; (at = header.find(L"\r\n", at)) != std::wstring::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 25);
    EXPECT_EQ(header.front(), L';');
    EXPECT_EQ(header.back(), L';');
}

}  // namespace
