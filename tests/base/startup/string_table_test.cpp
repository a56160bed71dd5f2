/*
 * Checks a cache of numbered texts: asking again for a number must give the same pointer, also
 * after the entries have grown and when eight threads ask at once. Three tests use a local
 * ZrStringTable, while the thread test goes through the shared one between ZrStringTableCreate and
 * ZrStringTableDestroy.
 */
#include <gtest/gtest.h>

#include <process.h>

#include <vector>

#include "base/string_table.h"

namespace {

TEST(StringTable, CachesEachTextOnce)
{
    ZrStringTable table;
    const wchar_t* first = table.Get(119);
    EXPECT_NE(wcsstr(first, L"%s"), nullptr);
    EXPECT_NE(wcsstr(first, L"\u898b\u3064\u304b\u308a\u307e\u305b\u3093"), nullptr);
    EXPECT_EQ(table.Get(119), first);
    EXPECT_EQ(table.Count(), 1);
}

TEST(StringTable, MissingNumberGivesACachedEmptyText)
{
    ZrStringTable table;
    const wchar_t* missing = table.Get(65000);
    EXPECT_STREQ(missing, L"");
    EXPECT_EQ(table.Get(65000), missing);
    EXPECT_EQ(table.Count(), 1);
}

TEST(StringTable, GrowingTheEntriesKeepsTheTexts)
{
    ZrStringTable table;
    EXPECT_EQ(table.Capacity(), 16);
    std::vector<const wchar_t*> texts;
    // Number 119 and the numbers 60001 to 60015 make sixteen different entries, exactly the first
    // capacity; 169 is then the seventeenth and forces the step to 32.
    for (int number = 0; number < 16; ++number)
        texts.push_back(table.Get(number == 0 ? 119 : 60000 + number));
    EXPECT_EQ(table.Capacity(), 16);
    texts.push_back(table.Get(169));
    EXPECT_EQ(table.Capacity(), 32);
    EXPECT_EQ(table.Count(), 17);
    for (int number = 0; number < 16; ++number)
        EXPECT_EQ(table.Get(number == 0 ? 119 : 60000 + number), texts[number]);
    EXPECT_EQ(table.Get(169), texts[16]);
    EXPECT_EQ(table.Count(), 17);
}

TEST(StringTable, ThreadsShareOneEntryPerNumber)
{
    ZrStringTableCreate();
    static const wchar_t* seen[8][40];
    std::vector<HANDLE> threads;
    for (intptr_t t = 0; t < 8; ++t)
        threads.push_back(reinterpret_cast<HANDLE>(_beginthreadex(
            nullptr, 0,
            [](void* index) -> unsigned {
                // Odd n ask for 119, even n for 59000 to 59038, so all threads compete for the
                // same 21 numbers.
                for (int n = 0; n < 40; ++n)
                    seen[intptr_t(index)][n] = ZrLoadStr(n % 2 ? 119 : 59000 + n);
                return 0;
            },
            reinterpret_cast<void*>(t), 0, nullptr)));
    WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    for (int t = 1; t < 8; ++t)
        for (int n = 0; n < 40; ++n)
            EXPECT_EQ(seen[t][n], seen[0][n]);
    ZrStringTableDestroy();
    // Without the shared table a lookup gives an empty text, not null.
    EXPECT_STREQ(ZrLoadStr(119), L"");
}

} // namespace
