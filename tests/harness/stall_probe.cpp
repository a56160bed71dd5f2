// A test that never ends by itself: the stall watch must end its program,
// naming the test and the box it left up.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <thread>

TEST(StallProbe, ABoxNobodyAnswers) {
#ifdef _WIN32
    MessageBoxW(nullptr, L"nobody answers", L"Stall probe", MB_OK);
#endif
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
