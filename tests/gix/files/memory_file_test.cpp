// The host's file over memory.
#include "gix/files/memory_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/gix/files/host_file_test_support.h"

namespace {

// Checks the file object that reads from memory instead of disk. Given a pointer to constant bytes
// it works on the caller's memory; given the address of a pointer it owns the block, allocating it
// if that pointer is null. Seeks are held between 0 and the size, where the disk file refuses
// them.
TEST(ZrGixMemoryFile, SeeksStopAtBothEndsAndAnUnknownOriginCountsFromTheStart) {
    const char bytes[] = "0123456789";
    ZrGixMemoryFile* file = new ZrGixMemoryFile(bytes, 10, L"C:\\music/inner\\song.mid");
    struct Case {
        int64_t offset;
        uint32_t origin;
        int64_t position;
    };
    // Each row starts where the last one ended: 4 + 3 = 7, then 7 - 20 stops at 0. Adding
    // INT64_MAX to the end, 10, would overflow, yet the result must be 10.
    const Case cases[] = {
        {-5, GixSeekBegin, 0},
        {4, GixSeekBegin, 4},
        {3, GixSeekCurrent, 7},
        {-20, GixSeekCurrent, 0},
        {10, GixSeekEnd, 10},
        {-2, GixSeekEnd, 8},
        {6, 9, 6},
        {INT64_MAX, GixSeekEnd, 10},
        {INT64_MIN, GixSeekEnd, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file->Seek(c.offset, c.origin), c.position) << c.offset << " " << c.origin;

    EXPECT_EQ(file->Seek(7, GixSeekBegin), 7);
    // Only three bytes are left from position 7, so a read of five gives three.
    EXPECT_EQ(ReadText(file, 5), "789");
    EXPECT_EQ(ReadText(file, 5), "");
    EXPECT_EQ(file->GetSize(), 10);

    wchar_t name[16];
    // The name starts after the last separator of either kind.
    EXPECT_EQ(file->GetFileName(name, sizeof(name)), 18u);
    EXPECT_STREQ(name, L"song.mid");
    const void* data = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(file->GetBuffer(&data, &size), 1u);
    // The same address, not a copy: the array has to outlive the object.
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(size, 10u);
    IGixFile* clone = reinterpret_cast<IGixFile*>(1);
    EXPECT_EQ(file->Clone(&clone), 0u);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(file->Release(), 0u);
}

TEST(ZrGixMemoryFile, AnEmptyFileHasAnEmptyBufferAndNoDataHasNone) {
    const char byte = 0;
    // A pointer that is not null counts as a buffer even with size 0.
    ZrGixMemoryFile* empty = new ZrGixMemoryFile(&byte, 0, L"empty.bin");
    const void* data = nullptr;
    uint64_t size = 9;
    EXPECT_EQ(empty->GetBuffer(&data, &size), 1u);
    EXPECT_EQ(data, &byte);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(empty->Release(), 0u);

    // The cast picks the constructor for constant bytes. Without data the size of 5 counts as 0,
    // so the seek to 3 stops at 0.
    ZrGixMemoryFile* none = new ZrGixMemoryFile(static_cast<const void*>(nullptr), 5, nullptr);
    EXPECT_EQ(none->GetBuffer(&data, &size), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(none->Read(&size, 1), 0u);
    EXPECT_EQ(none->Seek(3, GixSeekBegin), 0);
    wchar_t name[4] = L"abc";
    // A null path gives an empty name, whose final null alone takes 2 bytes.
    EXPECT_EQ(none->GetFileName(name, sizeof(name)), 2u);
    EXPECT_STREQ(name, L"");
    EXPECT_EQ(none->Release(), 0u);
}

TEST(ZrGixMemoryFile, OwnsABlockItAllocatesOrAdopts) {
    void* buffer = nullptr;
    ZrGixMemoryFile* made = new ZrGixMemoryFile(&buffer, 3, L"made.bin");
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, "abc", 3);
    EXPECT_EQ(ReadText(made, 8), "abc");
    EXPECT_EQ(made->Release(), 0u);

    // Comes from malloc because the object frees it; the test must not free it as well.
    void* adopted = std::malloc(2);
    std::memcpy(adopted, "xy", 2);
    ZrGixMemoryFile* owner = new ZrGixMemoryFile(&adopted, 2, L"adopted.bin");
    EXPECT_EQ(ReadText(owner, 8), "xy");
    EXPECT_EQ(owner->Release(), 0u);  // frees the block (the heap checks under Wine)
}

}  // namespace
