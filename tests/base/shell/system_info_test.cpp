/*
 * Checks small system queries against the running process and screen: setting the priority class,
 * looking up library versions and functions, and the colour depth.
 */
#include <gtest/gtest.h>

#include "base/shell/system_info.h"

namespace {

TEST(SystemInfo, PriorityClassFallsBackToNormal) {
    // The class belongs to the whole process, so it is saved here and restored at the end for the
    // tests that follow.
    DWORD before = GetPriorityClass(GetCurrentProcess());
    const struct {
        DWORD asked, set;
    } cases[] = {
        {12345, NORMAL_PRIORITY_CLASS},
        {BELOW_NORMAL_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS},
        {ABOVE_NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS},
        {IDLE_PRIORITY_CLASS, IDLE_PRIORITY_CLASS},
        {NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS},
    };
    // The return value must name the class really set, which the system then confirms; 12345 is no
    // valid class and ends as normal.
    for (const auto& c : cases) {
        EXPECT_EQ(ZrSetPriorityClass(c.asked), c.set);
        EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), c.set);
    }
    SetPriorityClass(GetCurrentProcess(), before);
}

TEST(SystemInfo, LibraryLookupsOfLoadedLibraries) {
    // Both are looked up once; load the libraries before the first call.
    ASSERT_NE(LoadLibraryW(L"comctl32.dll"), nullptr);
    ASSERT_NE(LoadLibraryW(L"uxtheme.dll"), nullptr);
    DWORD major = 0;
    DWORD version = ZrGetComctlVersion(&major);
    EXPECT_EQ(version, major);
    EXPECT_GE(version, 5u);
    EXPECT_NE(ZrGetSetWindowTheme(), nullptr);
    EXPECT_EQ(ZrGetSetWindowTheme(), ZrGetSetWindowTheme());
}

TEST(SystemInfo, ScreenBitsPerPixel) {
    EXPECT_GE(ZrGetScreenBitsPerPixel(), 16);
}

}  // namespace
