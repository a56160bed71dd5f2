/*
 * Checks how a command line is split into arguments that keep their quotes, and that the process's
 * own arguments are given as a pointer into the system's command line text.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "base/files/command_line.h"

namespace {

TEST(ArgList, SplitsAtBlanksOutsideQuotes) {
    const struct {
        const wchar_t* text;
        std::vector<const wchar_t*> arguments;
    } cases[] = {
        {L"/seek:1000 \"C:\\My Music\\a.mid\"", {L"/seek:1000", L"\"C:\\My Music\\a.mid\""}},
        {L"   a    b  ", {L"a", L"b"}},
        {L"x\"y z\"w v", {L"x\"y z\"w", L"v"}},
        {L"\"open", {L"\"open"}},
        {L"", {}},
        {L"    ", {}},
    };
    for (const auto& c : cases) {
        ZrArgList list(c.text);
        for (size_t i = 0; i < c.arguments.size(); ++i)
            EXPECT_STREQ(list.Get(int(i)), c.arguments[i]) << c.text << " " << i;
        // The index after the last argument gives an empty text, not null, which also shows that
        // no further argument was split off.
        EXPECT_STREQ(list.Get(int(c.arguments.size())), L"") << c.text;
    }
}

TEST(ArgList, SetReplacesAndNegativeIndexIsTheFirst) {
    ZrArgList list;
    EXPECT_STREQ(list.Get(0), L"");
    list.Set(L"/play /next");
    EXPECT_STREQ(list.Get(-3), L"/play");
    list.Set(L"/stop");
    EXPECT_STREQ(list.Get(0), L"/stop");
    EXPECT_STREQ(list.Get(1), L"");
}

TEST(CommandArgs, PointsIntoTheProcessCommandLine) {
    const wchar_t* arguments = ZrGetCommandArgs();
    const wchar_t* line = GetCommandLineW();
    ASSERT_NE(arguments, nullptr);
    EXPECT_GE(arguments, line);
    // Equality is allowed because a program started without arguments gets the address of the
    // line's terminator.
    EXPECT_LE(arguments, line + wcslen(line));
    EXPECT_NE(arguments[0], L' ');
}

}  // namespace
