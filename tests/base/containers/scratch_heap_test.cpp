/*
 * Checks that memory comes from the caller's buffer while it fits, from elsewhere once it does
 * not, and from the buffer's start again after Reset.
 */
#include <gtest/gtest.h>

#include "base/containers/scratch_heap.h"

namespace {

TEST(ScratchHeap, OverflowsIntoItsHeapAndResetFreesTheBuffer) {
    char buffer[16];
    ZrScratchHeap heap(buffer, sizeof(buffer));
    char* first = static_cast<char*>(heap.Alloc(10));
    EXPECT_EQ(first, buffer);
    // 10 of the 16 bytes are taken, so another 10 cannot fit and must lie outside the buffer.
    char* second = static_cast<char*>(heap.Alloc(10));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second < buffer || second >= buffer + sizeof(buffer));
    memset(second, 1, 10);
    heap.Reset();
    EXPECT_EQ(heap.Alloc(16), buffer);
}

TEST(ScratchHeap, StrDupCopiesIntoTheBufferThenTheHeap) {
    char buffer[32];
    ZrScratchHeap heap(buffer, sizeof(buffer));
    wchar_t* a = heap.StrDup(L"abcdefghij");  // 22 bytes
    EXPECT_EQ(reinterpret_cast<char*>(a), buffer);
    // 16 letters and the terminator take 34 bytes, more than the whole buffer.
    wchar_t* b = heap.StrDup(L"klmnopqrstuvwxyz");
    EXPECT_STREQ(a, L"abcdefghij");
    EXPECT_STREQ(b, L"klmnopqrstuvwxyz");
    EXPECT_NE(reinterpret_cast<char*>(b), buffer + 22);
}

}  // namespace
